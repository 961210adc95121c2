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

// Writes B.c, B.h (after a Yes for each that exists), the bootloader header
// when chosen, then B.pjt, each through a temporary file; false after a
// refusal or an error (shown, naming the file).
bool WriteProjectFiles(Teskwizard& wizard, const std::string& base);

}  // namespace wiz
