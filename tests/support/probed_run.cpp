#include "probed_run.h"

#include <stdlib.h>

#include <iomanip>
#include <sstream>

#include "run_tool.h"
#include "temp_dir.h"

namespace testsupport {

bool ProbedRun::Has(const std::string& start) const {
  for (const std::string& line : events)
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

namespace {

// The names of the last "stacked" line, bottom first.
std::vector<std::string> Stacked(const std::vector<std::string>& events) {
  std::vector<std::string> names;
  for (const std::string& line : events) {
    if (line.rfind("stacked", 0) != 0) continue;
    names.clear();
    std::istringstream words(line.substr(7));
    for (std::string name; words >> std::quoted(name);) names.push_back(name);
  }
  return names;
}

}  // namespace

std::string ProbedRun::TopWindow() const {
  const std::vector<std::string> names = Stacked(events);
  return names.empty() ? "" : names.back();
}

int ProbedRun::StackedWindows() const { return int(Stacked(events).size()); }

ProbedRun RunProbed(const std::vector<std::string>& args, const std::vector<std::string>& steps,
                    const std::string& folder, int timeoutSeconds) {
  const std::string log = folder + "/probe.log", output = folder + "/probe.out";
  std::string joined;
  for (const std::string& step : steps) joined += step + ";";
  setenv("LD_PRELOAD", SUITE_TEST_DIR "/program_probe.so", 1);
  setenv("PROGRAM_PROBE_LOG", log.c_str(), 1);
  setenv("PROGRAM_PROBE_STEPS", joined.c_str(), 1);
  ProbedRun run;
  run.exitCode = RunCaptured(args, output, timeoutSeconds);
  for (const char* name : {"LD_PRELOAD", "PROGRAM_PROBE_LOG", "PROGRAM_PROBE_STEPS"}) unsetenv(name);
  run.output = ReadFile(output);
  std::istringstream lines(ReadFile(log));
  for (std::string line; std::getline(lines, line);) run.events.push_back(line);
  return run;
}

}  // namespace testsupport
