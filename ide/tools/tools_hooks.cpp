#include "tools_hooks.h"

#include <QApplication>

#include "calibration_dialog.h"
#include "coddump.h"
#include "disassembly_dialog.h"
#include "file_viewers.h"
#include "filetoc_dialog.h"
#include "hex_document.h"
#include "kx_chipr.h"
#include "platform/paths.h"
#include "selpart_dialog.h"
#include "sxwiz_dialog.h"
#include "tesk_hooks.h"
#include "tesk_programs.h"
#include "tesk_settings.h"
#include "teskdll.h"
#include "text_documents.h"
#include "utility.h"

namespace tools {

namespace {

// The families whose compiler libraries are installed.
kx::DeviceSet InstalledFamilies() {
  kx::DeviceSet families = 0;
  for (const shell::CompilerChoice& c : shell::AvailableCompilers(
           [](const std::string& code) { return plat::FileExists(kx::CompilerLibraryPath(code)); }))
    families |= kx::FamilyBit(kx::FamilyIndexOf(c.code));
  return families;
}

}  // namespace

void InstallShellHooks() {
  shell::ToolDialogHooks& t = shell::ToolDialogs();
  t.ShowDisassemblerDialog = [] { return tools_qt::ShowDisassemblerDialog(QApplication::activeWindow()); };
  t.ShowCalibrationDialog = [](const std::string& projectBase) {
    return tools_qt::ShowCalibrationDialog(InstalledFamilies(), projectBase, QApplication::activeWindow());
  };
  t.ShowFileToC = [] { return tools_qt::ShowFileToC(QApplication::activeWindow()); };
  t.RunSxProjectWizard = [] { return tools_qt::RunSxProjectWizard(QApplication::activeWindow()); };
  t.DumpCodFile = [](const std::string& cod, const std::string& dump, const std::string& list, bool verbose) {
    std::string error;
    if (!DumpCodFile(cod, dump, list, verbose, error)) kx::ShowErrorDialog(error);
  };
  shell::Hooks().SelectTargetChip = [](uint8_t families) {
    return tools_qt::SelectTargetChip(families, QApplication::activeWindow());
  };
  // The HEX document joins the editor's own kinds, after them.
  if (editor::FileViewers().empty()) editor::RegisterEditorFileViewers();
  tools_qt::RegisterHexFileViewer();
}

}  // namespace tools
