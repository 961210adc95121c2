#pragma once
// A real program run with the watcher of program_probe.cpp preloaded: the
// test names what to press and reads what the program showed.
#include <string>
#include <vector>

namespace testsupport {

struct ProbedRun {
  int exitCode = -1;
  std::string output;               // the program's stdout and stderr
  std::vector<std::string> events;  // the watcher's lines
  // Whether a line of the watcher begins with `start` (and holds `part`
  // after it).
  bool Has(const std::string& start, const std::string& part = "") const;
  // The number of rows a "rows NAME COUNT" line gives, -1 without one.
  int Rows(const std::string& name) const;
  // The watcher's lines and the program's output, for a failure message.
  std::string Log() const;
  // The window stacked on top when a "^" step noted the stacking, and the
  // number of the program's windows stacked then (0 when none was noted).
  std::string TopWindow() const;
  int StackedWindows() const;
};

// Runs `args` (args[0] a path) in `folder` (its files go there), pressing
// `steps` (see program_probe.cpp), under a time limit of `timeoutSeconds`.
ProbedRun RunProbed(const std::vector<std::string>& args, const std::vector<std::string>& steps,
                    const std::string& folder, int timeoutSeconds = 60);

// The tests' one X session with a window manager, started at the first
// call (it sets DISPLAY); false with the reason where none can start.
bool StartDisplay(std::string& error);
// `args` run as RunProbed does, as a user starts the program on that
// display: on the X server (QT_QPA_PLATFORM=xcb), its user settings in
// `folder`/config.
ProbedRun RunOnDisplay(std::vector<std::string> args, const std::vector<std::string>& steps,
                       const std::string& folder, int timeoutSeconds = 60);

}  // namespace testsupport
