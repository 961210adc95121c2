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
  // Whether a line of the watcher begins with `start`.
  bool Has(const std::string& start) const;
  // The window stacked on top when a "^" step noted the stacking, and the
  // number of the program's windows stacked then (0 when none was noted).
  std::string TopWindow() const;
  int StackedWindows() const;
};

// Runs `args` (args[0] a path) in `folder` (its files go there), pressing
// `steps` (see program_probe.cpp), under a time limit of `timeoutSeconds`.
ProbedRun RunProbed(const std::vector<std::string>& args, const std::vector<std::string>& steps,
                    const std::string& folder, int timeoutSeconds = 60);

}  // namespace testsupport
