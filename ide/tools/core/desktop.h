#pragma once
// Handing work to the desktop: opening a document with its handler and
// composing mail in the user's mail program. Programs start with an
// argument list, never through a shell, and are not waited for.
#include <string>
#include <vector>

namespace tools {

// Starts `program` with `args`; false with "ERROR: " + the reason (at most
// 100 characters of it) when it cannot be started.
bool StartDesktopProgram(const std::string& program, const std::vector<std::string>& args, std::string& error);
// Opens `file` with the desktop's handler (xdg-open, the file as its one
// argument).
bool OpenWithDesktop(const std::string& file, std::string& error);

}  // namespace tools
