#pragma once
// The IDE's start: its command line, the start-up trace and the schedule of
// the update tool.
#include <string>
#include <vector>

namespace plat {
class IniFile;
}

namespace shell {

enum class StartupDebugLevel { None = 0, Trace = 1, Toolbar = 2, DriverLog = 3 };

struct CommandLine {
  std::vector<std::string> files;  // the arguments that are not switches, in order, as typed
  bool forceNewInstance = false;
  StartupDebugLevel debugLevel = StartupDebugLevel::None;
  bool printLinesGiven = false;
  int printLines = 0;
  bool clearSettings = false;  // "+CLEAR_SETTINGS" anywhere (it is a file name too)
};

// Reads the arguments after the program's name. The switches match in any
// letter case; "PRINTLINES=" takes the two characters after the '=' (not a
// number: the value stays 0).
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);
// The arguments with each relative file name made absolute from `folder`,
// the folder the IDE was started in (switches and absolute names as they
// are): opening a file moves the current folder to the file's, and a running
// IDE handed the arguments works in a folder of its own.
std::vector<std::string> AnchorFileArguments(const std::vector<std::string>& arguments, const std::string& folder);
// The files, projects (".PJT") first, then the others, each group in order.
std::vector<std::string> ProjectsFirst(const std::vector<std::string>& files);

// The start-up trace: a plain text file in the per-user folder, one
// checkpoint a line, written only at level 1. It is never written through
// a symbolic link.
class StartupTrace {
 public:
  // Sets the level; level 1 (re)creates the file with "TESK debug file".
  void SetLevel(StartupDebugLevel level, const std::string& path);
  bool IsLevel(StartupDebugLevel level) const { return level_ == level; }
  void Checkpoint(const std::string& text) const;
  const std::string& Path() const { return path_; }

 private:
  StartupDebugLevel level_ = StartupDebugLevel::None;
  std::string path_;
};
StartupTrace& Trace();
// The trace file's place: the per-user folder's "teskdbg.txt".
std::string StartupTracePath();

// The update tool's schedule ([VIX-DOWNLOAD-OPTIONS] AUTO-RUN-SETTINGS, 48
// bytes as hexadecimal pairs: byte 8 the kind, bytes 40..47 the last run as
// a day count double).
struct UpdateSchedule {
  int kind = 1;  // 0 daily, 1 weekly, 2 monthly, 3 never, 4 every start
  double lastRun = 0;
};
UpdateSchedule ReadDownloadOptions(const plat::IniFile& settings);
// Whether the tool is due at `now`; kinds above 4 never run.
bool UpdateDue(const UpdateSchedule& schedule, double now);

}  // namespace shell
