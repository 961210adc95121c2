/*
 * Loads the first command-line argument through the window's session, after converting its path;
 * further arguments are ignored.
 */
#include "strovan_program.h"

#include "platform/paths.h"
#include "strovan_window.h"

namespace strovan {

bool OpenStartFile(TForm1& window, const std::vector<std::string>& arguments) {
  return arguments.empty() || window.Session().OpenFile(plat::ToInternalPath(arguments.front()));
}

}  // namespace strovan
