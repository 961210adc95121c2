#include "desktop.h"

#include "platform/process.h"

namespace tools {

bool StartDesktopProgram(const std::string& program, const std::vector<std::string>& args, std::string& error) {
  // The program runs on its own; it is reaped when it ends.
  plat::Process process;
  if (process.Start(program, args)) return true;
  error = "ERROR: " + process.Error().substr(0, 100);
  return false;
}

bool OpenWithDesktop(const std::string& file, std::string& error) {
  return StartDesktopProgram("xdg-open", {file}, error);
}

}  // namespace tools
