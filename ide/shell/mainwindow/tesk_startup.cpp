/*
 * Splits the command line into switches and files, writes a checkpoint trace and works out when
 * the update tool is due. AnchorFileArguments runs each argument through ParseCommandLine, so both
 * agree on what a file is. The trace is one shared object, and its level and path must be set
 * before a checkpoint reaches the disk. The update schedule is decoded from the settings first and
 * then tested against the present day count.
 */
#include "tesk_startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tesk_hex.h"

namespace shell {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  for (const std::string& argument : arguments) {
    const std::string upper = plat::UpperCase(argument);
    // Tested apart from the chain below, so this switch also lands in files; AnchorFileArguments
    // has to allow for that.
    if (upper == "+CLEAR_SETTINGS") line.clearSettings = true;
    if (upper == "+DEBUGLOG") {
      line.debugLevel = StartupDebugLevel::DriverLog;
    } else if (upper == "+DEBUG") {
      line.debugLevel = StartupDebugLevel::Trace;
    } else if (upper == "-TOOLBAR") {
      line.debugLevel = StartupDebugLevel::Toolbar;
    } else if (upper.compare(0, 11, "PRINTLINES=") == 0) {
      long long value = 0;
      line.printLinesGiven = true;
      // At most two characters count, so PRINTLINES=250 gives 25; a negative number gives 0.
      line.printLines = plat::ParseInteger(argument.substr(11, 2), value) && value >= 0 ? int(value) : 0;
    } else if (upper == "+FORCE_NEW") {
      line.forceNewInstance = true;
    } else {
      line.files.push_back(argument);
    }
  }
  return line;
}

std::vector<std::string> AnchorFileArguments(const std::vector<std::string>& arguments, const std::string& folder) {
  std::vector<std::string> anchored;
  for (const std::string& argument : arguments) {
    const CommandLine alone = ParseCommandLine({argument});
    // +CLEAR_SETTINGS must stay as typed, since a folder in front would stop it matching as a
    // switch.
    const bool relativeFile = !alone.files.empty() && !alone.clearSettings && !argument.empty() &&
                              !plat::IsAbsolutePath(argument);
    anchored.push_back(relativeFile ? plat::JoinPath(folder, argument) : argument);
  }
  return anchored;
}

namespace {
bool IsProject(const std::string& file) {
  const std::string upper = plat::UpperCase(file);
  // The length test comes first, as size() - 4 would wrap round on a shorter name.
  return upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".PJT") == 0;
}
}  // namespace

std::vector<std::string> ProjectsFirst(const std::vector<std::string>& files) {
  std::vector<std::string> ordered;
  for (const std::string& f : files)
    if (IsProject(f)) ordered.push_back(f);
  for (const std::string& f : files)
    if (!IsProject(f)) ordered.push_back(f);
  return ordered;
}

namespace {
// Opens for writing without following a symbolic link at the last step.
bool AppendTo(const std::string& path, const std::string& line, bool truncate) {
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) return false;
  const std::string text = line + "\n";
  const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  ::close(fd);
  return ok;
}
}  // namespace

void StartupTrace::SetLevel(StartupDebugLevel level, const std::string& path) {
  level_ = level;
  path_ = path;
  if (level == StartupDebugLevel::Trace) AppendTo(path_, "TESK debug file", true);
}

void StartupTrace::Checkpoint(const std::string& text) const {
  if (level_ == StartupDebugLevel::Trace) AppendTo(path_, text, false);
}

StartupTrace& Trace() {
  static StartupTrace trace;
  return trace;
}

std::string StartupTracePath() { return kx::GetUserDataDir() + "teskdbg.txt"; }

UpdateSchedule ReadDownloadOptions(const plat::IniFile& settings) {
  UpdateSchedule schedule;
  if (!settings.SectionExists("VIX-DOWNLOAD-OPTIONS")) return schedule;
  std::string bytes;
  // The length is checked here because the fixed offsets read below reach up to byte 47.
  if (!DecodeHexText(settings.ReadString("VIX-DOWNLOAD-OPTIONS", "AUTO-RUN-SETTINGS"), bytes) || bytes.size() < 48) {
    schedule.kind = 3;  // unreadable: never
    return schedule;
  }
  // The cast keeps a byte of 128 or more positive; UpdateDue treats such a kind as never.
  schedule.kind = uint8_t(bytes[8]);
  std::memcpy(&schedule.lastRun, bytes.data() + 40, sizeof(double));
  // An infinite last run would otherwise make the daily, weekly and monthly kinds due at each
  // start.
  if (!std::isfinite(schedule.lastRun)) schedule.kind = 3;
  return schedule;
}

bool UpdateDue(const UpdateSchedule& schedule, double now) {
  // The distance counts both ways, so a last run dated in the future can fall due too. At 6.5 days
  // kind 0 is due and kind 1 is not.
  const double days = std::fabs(now - schedule.lastRun);
  switch (schedule.kind) {
    case 0: return days >= 1;
    case 1: return days >= 7;
    case 2: return days >= 30;
    case 4: return true;
    default: return false;
  }
}

}  // namespace shell
