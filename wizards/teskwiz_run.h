#pragma once
// The whole run of the 8-bit wizard: the hand-back keys, the project-file
// question, the modal dialog and the generated files.
#include <functional>
#include <string>

#include "teskwiz_core.h"

namespace wiz {

struct RunResult {
  std::string projectFile;  // MAIN_NAME
  std::string cFile;        // empty when nothing was written
};

// `showDialog` shows the dialog modally; true when it ended with OK.
RunResult RunWizard(Teskwizard& wizard, const std::function<bool()>& showDialog);

// True when `path` does not exist or the user answers Yes to replacing it.
bool MayReplace(const std::string& path, const char* caption);
// Writes one generated file through a temporary file; false after an
// error, shown naming the file.
bool WriteProjectFile(const std::string& path, const std::string& text);

}  // namespace wiz
