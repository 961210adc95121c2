/*
 * Runs a program under a preloaded watcher by passing the watcher its orders in environment
 * variables, then reads its log into a list of lines that the query methods search by prefix.
 * RunOnDisplay only extends the arguments and goes on through RunProbed. The variables are set for
 * this whole process while the child runs, so two runs must not overlap in threads.
 */
#include "probed_run.h"

#include <stdlib.h>

#include <iomanip>
#include <sstream>

#include "run_tool.h"
#include "temp_dir.h"
#include "x_session.h"

namespace testsupport {

bool ProbedRun::Has(const std::string& start, const std::string& part) const {
  for (const std::string& line : events)
    if (line.rfind(start, 0) == 0 && line.find(part, start.size()) != std::string::npos) return true;
  return false;
}

namespace {

// The names of the last "stacked" line, bottom first.
std::vector<std::string> Stacked(const std::vector<std::string>& events) {
  std::vector<std::string> names;
  for (const std::string& line : events) {
    if (line.rfind("stacked", 0) != 0) continue;
    names.clear();
    // Skips the seven letters of "stacked". std::quoted takes a bare word or a quoted title as one
    // name: stacked main "Save as" gives main and Save as.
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

int ProbedRun::Rows(const std::string& name) const {
  // The closing space keeps a search for "list" from matching "rows list2 5".
  const std::string start = "rows " + name + " ";
  for (const std::string& line : events)
    if (line.rfind(start, 0) == 0) return std::stoi(line.substr(start.size()));
  return -1;
}

std::string ProbedRun::Log() const {
  std::string log;
  for (const std::string& line : events) log += line + "\n";
  return log + output;
}

ProbedRun RunProbed(const std::vector<std::string>& args, const std::vector<std::string>& steps,
                    const std::string& folder, int timeoutSeconds) {
  const std::string log = folder + "/probe.log", output = folder + "/probe.out";
  std::string joined;
  // The watcher splits at ';', so a step cannot contain one.
  for (const std::string& step : steps) joined += step + ";";
  setenv("LD_PRELOAD", SUITE_TEST_DIR "/program_probe.so", 1);
  setenv("PROGRAM_PROBE_LOG", log.c_str(), 1);
  setenv("PROGRAM_PROBE_STEPS", joined.c_str(), 1);
  ProbedRun run;
  run.exitCode = RunCaptured(args, output, timeoutSeconds);
  // Programs started later by this process must not load the watcher.
  for (const char* name : {"LD_PRELOAD", "PROGRAM_PROBE_LOG", "PROGRAM_PROBE_STEPS"}) unsetenv(name);
  run.output = ReadFile(output);
  std::istringstream lines(ReadFile(log));
  for (std::string line; std::getline(lines, line);) run.events.push_back(line);
  return run;
}

bool StartDisplay(std::string& error) {
  static XSession session;
  // Tried once per process: after a failure later calls return false again without a new attempt.
  static const bool started = session.Start();
  error = session.Error();
  return started;
}

ProbedRun RunOnDisplay(std::vector<std::string> args, const std::vector<std::string>& steps,
                       const std::string& folder, int timeoutSeconds) {
  args.insert(args.begin(), {"env", "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + folder + "/config"});
  return RunProbed(args, steps, folder, timeoutSeconds);
}

}  // namespace testsupport
