// The connection configuration through the control program `icd`.
#include <atomic>
#include <thread>

#include "export_bodies.h"
#include "export_frame.h"
#include "icd_bodies.h"
#include "icd_errors.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

namespace icd {

// Starts the control program on a thread of its own and waits for its end
// while the caller's thread keeps the host responsive.
class TCaldraLauncher {
 public:
  bool Run(const std::string& folder, std::string& errorText) {
    programPath_ = plat::JoinPath(folder, "icd");
    succeeded_ = true;
    std::thread worker([this] { Execute(); });
    while (!terminated_) WaitWithMessages(1000);
    worker.join();
    errorText = launchError_.substr(0, 255);
    return succeeded_;
  }

 private:
  void Execute() {
    succeeded_ = true;
    plat::Process process;
    if (process.Start(plat::FullPath(programPath_), {}, plat::FolderOf(plat::ExecutablePath()))) {
      process.Wait();
    } else {
      launchError_ = "Could not start the program";
      succeeded_ = false;
    }
    terminated_ = true;
  }

  std::string programPath_;
  std::string launchError_;
  std::atomic<bool> succeeded_{true};
  std::atomic<bool> terminated_{false};
};

bool LaunchControlProgram(const std::string& hostFolder, TLaunchConnection* connection, const ErrText& err) {
  RefuseWhileAnotherExportRuns();  // the port goes to the control program meanwhile
  std::string folder = plat::ToInternalPath(hostFolder);
  // A close leaves the rate unset; the reopened port keeps the session's.
  int32_t baud = Link().port ? Link().port->Baud() : 0;
  if (Link().port) Link().port->Close();
  TCaldraLauncher launcher;
  std::string launchError;
  if (!launcher.Run(folder, launchError)) {
    err.Set("Could not run " + plat::JoinPath(folder, "icd") + ": " + launchError);
    return false;
  }
  if (Link().port) {
    if (!Link().port->Reopen()) {
      err.Set("Error reopening the port: " + Link().port->LastErrorText());
      return false;
    }
    Link().port->SetBaud(baud);
  }
  plat::IniFile ini(plat::JoinPath(folder, "caldra.ini"));
  if (connection) {
    connection->baudRate = uint32_t(ini.ReadInteger("CONNECTION", "Baud", 19200));
    connection->comPort = uint32_t(ini.ReadInteger("CONNECTION", "Port", 1));
  }
  return true;
}

}  // namespace icd
