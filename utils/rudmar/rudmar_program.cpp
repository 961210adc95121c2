/*
 * Passes the command line's file to the window; without a file it succeeds and opens nothing.
 */
#include "rudmar_program.h"

#include "rudmar_core.h"
#include "rudmar_window.h"

namespace rudmar {

bool OpenStartFile(TForm3& window, const std::vector<std::string>& arguments) {
  const StartFile start = ParseCommandLine(arguments);
  return start.path.empty() || window.OpenFile(start.path, start.format);
}

}  // namespace rudmar
