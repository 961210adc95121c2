// The driver's option lines for the host's settings grid, and the
// connection configuration through the control program `icd`.
#include <atomic>
#include <thread>

#include "icd_bodies.h"
#include "icd_errors.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

namespace icd {

namespace {

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

// The unit the port setting names among the listed units, and the serial
// number text the setting gives; an entry past the list is no unit.
const TIcdDeviceEntry* CurrentUnit(const std::string& setting, std::string& serialText) {
  const std::vector<TIcdDeviceEntry>& units = Driver().unitList;
  size_t hash = setting.find('#');
  size_t entry = 0;
  serialText.clear();
  if (hash != std::string::npos) {
    serialText = setting.substr(hash + 1);
    entry = UnitBySerial(setting, units).value_or(0);
  } else if (!setting.empty() && setting.back() >= '1' && setting.back() <= '9') {
    entry = size_t(setting.back() - '0');
  }
  return entry < units.size() ? &units[entry] : nullptr;
}

std::string PortLine() {
  std::string serialText;
  const TIcdDeviceEntry* unit = CurrentUnit(Driver().portSetting, serialText);
  if (serialText.empty()) serialText = unit ? plat::Trim(EntrySerial(*unit)) : std::string();
  else serialText = "#" + serialText;
  std::string value = plat::Trim((unit ? EntryDescription(*unit) : std::string()) + " " + serialText);
  if (value.empty()) return std::string();
  std::string choices;
  for (const TIcdDeviceEntry& e : Driver().unitList) choices += EntryDescription(e) + " #" + EntrySerial(e) + ",";
  if (!choices.empty()) choices.pop_back();
  return "Port;L;" + choices + ";" + value + ";PC USB communications device to be used for the ICD";
}

}  // namespace

bool GetOptionsBody(TOptionLine* lines, int32_t* count) {
  int32_t added = 0;
  if (count) *count = 0;
  auto add = [&](const std::string& line) {
    if (lines) WriteText(&lines[added].length, 255, line);
    ++added;
  };
  try {
    ResyncUnit();
  } catch (const std::exception&) {
    return false;
  }
  DriverState& d = Driver();
  add("ICD F/W;SR;;" + d.firmwareVersion);
  add("Processor;SR;;" + d.targetName);
  ReadSessionSettings();
  std::string port = PortLine();
  if (!port.empty()) add(port);
  add("Baud Rate;I;;" + std::to_string(d.linkBaudRate) + ";Speed for the serial communications from the PC to the ICD");
  add("CPU Fuse Warning;B;;True;Warns when the CCP2MX is set to Microprocessor mode");
  add("Low Voltage Warning;B;;True;Warns when the current settings are not compatible with 3V programming");
  add(std::string("Halt Peripherals;B;;") + TrueFalse(d.haltPeripherals) + ";Halt peripherals on reset");
  add(std::string("Use External Oscillator;B;;") + TrueFalse(d.useExternalOscillator) + ";Only Measure Speed On Reset");
  if (count) *count = added;
  return true;
}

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
  DriverState& d = Driver();
  std::string folder = plat::ToInternalPath(hostFolder);
  // A close leaves the rate unset; the reopened port keeps the session's.
  int32_t baud = d.port ? d.port->Baud() : 0;
  if (d.port) d.port->Close();
  TCaldraLauncher launcher;
  std::string launchError;
  if (!launcher.Run(folder, launchError)) {
    err.Set("Could not run " + plat::JoinPath(folder, "icd") + ": " + launchError);
    return false;
  }
  if (d.port) {
    if (!d.port->Reopen()) {
      err.Set("Error reopening the port: " + d.port->LastErrorText());
      return false;
    }
    d.port->SetBaud(baud);
  }
  plat::IniFile ini(plat::JoinPath(folder, "caldra.ini"));
  if (connection) {
    connection->baudRate = uint32_t(ini.ReadInteger("CONNECTION", "Baud", 19200));
    connection->comPort = uint32_t(ini.ReadInteger("CONNECTION", "Port", 1));
  }
  return true;
}

}  // namespace icd
