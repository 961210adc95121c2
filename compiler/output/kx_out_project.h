#pragma once
// The project file (.pjt) beside the output: made from the template of the
// installation for a new project, updated in place for an existing one, so
// that the development environment finds the processor, the options, the
// source and the linked units.
#include <functional>
#include <string>

namespace lusk {

// `project` is the project path without its extension; `extension` the
// source file's.
void WRITE_PROJECT_FILE(const std::string& project, const std::string& extension);
// A template line with its %-codes replaced by `code`'s text for the
// letter; the scan goes on after each inserted text, so a text holding
// "%" is kept as it is.
std::string SUBSTITUTE_TEMPLATE_LINE(const std::string& line, const std::function<std::string(char)>& code);

}  // namespace lusk
