/*
 * Keeps the communication log on disk. StartLog writes a header as a fresh file and reopens it for
 * appending, after which Line, Sent and Received add one time-stamped record per call until
 * FinishLog writes the trailer and closes the file. While active_ is false those three drop their
 * input, so tracing may run with no log open. Sent and Received pass raw link bytes through
 * DecodeRecord first. GetDebugLog creates the shared object and registers it as the trace sink in
 * the same step.
 */
#include "icd_log.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "icd_errors.h"
#include "icd_host.h"
#include "kx_dirs.h"
#include "platform/datetime.h"
#include "platform/safe_file.h"
#include "utility.h"

namespace icd {

namespace {

std::string DateTimeText(double dateTime) {
  plat::CivilTime t = plat::DecodeDateTime(dateTime);
  return Format("%.2d/%.2d/%.4d %.2d:%.2d:%.2d", t.month, t.day, t.year, t.hour, t.minute, t.second);
}

// The file holding this code: the driver library (or the test program).
std::string OwnFile() {
  Dl_info info{};
  // dladdr finds the module that contains this function's address, so inside a shared library this
  // gives the library's path and not the host program's.
  if (dladdr(reinterpret_cast<void*>(&OwnFile), &info) && info.dli_fname) return info.dli_fname;
  return "";
}

std::string LibraryLine() {
  std::string path = OwnFile();
  std::string version = "???";
  kx::GetFileVersionText(path, version);
  struct stat s{};
  std::string date;
  if (stat(path.c_str(), &s) == 0) {
    plat::CivilTime t = plat::DecodeDateTime(plat::DateTimeFromUnix(double(s.st_mtime)));
    date = Format("%.2d/%.2d/%.4d %.2d:%.2d:%.2d", t.month, t.day, t.year, t.hour, t.minute, t.second);
  }
  return path + "\t Version: " + version + "   " + date;
}

}  // namespace

TDebugLog::~TDebugLog() {
  FinishLog();
  SetTraceSink(nullptr);
}

void TDebugLog::StartLog(const std::string& path) {
  FinishLog();
  // A new log replaces the last one whole; its lines are then added.
  const std::string head = "******VIXICD.DLL communication log file******\nLog created: " +
                           DateTimeText(DriverClock().NowDateTime()) + "\n" + LibraryLine() + "\n\n\n";
  std::string error;
  file_.clear();
  if (plat::WriteFileAtomically(path, head, error, 0644, false))
    file_.open(path, std::ios::out | std::ios::app | std::ios::binary);
  if (!file_.is_open()) Raise<EICDException>("Cannot create the log file " + path);
  active_ = true;
  startMs_ = DriverClock().NowMs();
}

void TDebugLog::FinishLog() {
  if (!active_) return;
  file_ << "\n\nLog finished: " << DateTimeText(DriverClock().NowDateTime()) << "\n"
        << "***************End of log********************\n";
  file_.close();
  active_ = false;
}

void TDebugLog::Record(const std::string& content) {
  file_ << ElapsedStamp(DriverClock().NowMs() - startMs_) << ":\t" << content << "\n";
  // Flushing after each record keeps the lines already written if the host process dies before
  // FinishLog.
  file_.flush();
}

void TDebugLog::Line(const std::string& text) {
  if (active_ && !text.empty()) Record(text);
}

void TDebugLog::Sent(const std::string& bytes) {
  if (active_ && !bytes.empty()) Record(DecodeRecord(bytes, true));
}

void TDebugLog::Received(const std::string& bytes) {
  if (active_ && !bytes.empty()) Record(DecodeRecord(bytes, false));
}

TDebugLog& GetDebugLog() {
  // The object is never deleted, so the sink pointer stays valid during static destruction. Its
  // destructor therefore does not run at exit, and the trailer depends on a FinishLog call.
  static TDebugLog* log = [] {
    auto* created = new TDebugLog;
    SetTraceSink(created);
    return created;
  }();
  return *log;
}

std::string DefaultLogPath() {
  std::string name =
      std::filesystem::path(OwnFile()).filename().string().rfind("vixicd", 0) == 0 ? "caldralog.txt" : "mirelolog.txt";
  std::string folder = HostFolder();
  if (access(folder.c_str(), W_OK) != 0) folder = kx::GetUserDataDir();
  return folder + "/" + name;
}

bool StartLogBody() {
  GetDebugLog().StartLog(DefaultLogPath());
  return true;
}

bool FinishLogBody() {
  GetDebugLog().FinishLog();
  return true;
}

}  // namespace icd
