#include "desktop.h"

#include <list>

#include "platform/process.h"

namespace tools {

bool StartDesktopProgram(const std::string& program, const std::vector<std::string>& args, std::string& error) {
  // The programs started so far; those that have ended are let go.
  static std::list<plat::Process> started;
  started.remove_if([](plat::Process& p) { return !p.Running(); });
  plat::Process& process = started.emplace_back();
  if (process.Start(program, args)) return true;
  error = "ERROR: " + process.Error().substr(0, 100);
  started.pop_back();
  return false;
}

bool OpenWithDesktop(const std::string& file, std::string& error) {
  return StartDesktopProgram("xdg-open", {file}, error);
}

}  // namespace tools
