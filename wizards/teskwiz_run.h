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

// Before anything else: a device database that cannot be used (missing,
// cut short, not a database) is named in a message, the hand-back is
// cleared (LAST-STATUS false, no LAST-FILE) and the result is true; the
// run must then end. No other file is touched.
bool RefuseUnusableDatabase(const Teskwizard& wizard);

// The run after the application is up; `showDialog(core)` shows the dialog
// modally and is true when it ended with OK. The exit code: 1 when the
// device database was refused, else 0.
template <typename Core, typename ShowDialog>
int WizardProgram(WizardFolders folders, ShowDialog showDialog) {
  Core core(std::move(folders));
  if (RefuseUnusableDatabase(core)) return 1;
  core.FormCreate();
  RunWizard(core, [&] { return showDialog(core); });
  core.FormDestroy();
  return 0;
}

// True when `path` does not exist or the user answers Yes to replacing it.
bool MayReplace(const std::string& path, const char* caption);
// Writes one generated file through a temporary file; false after an
// error, shown naming the file.
bool WriteProjectFile(const std::string& path, const std::string& text);

}  // namespace wiz
