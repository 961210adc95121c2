#pragma once
// The tool dialogs' side of the shell's hooks (shell::Hooks() and
// shell::ToolDialogs()).

namespace tools {

// Fills the tool dialogs' hooks: SelectTargetChip of shell::Hooks(), and
// ShowDisassemblerDialog, ShowCalibrationDialog, ShowFileToC, DumpCodFile
// and RunSxProjectWizard of shell::ToolDialogs(); registers the HEX
// document for ".HEX" files. The other hooks of both tables (Editor
// Properties, user tools, Find in Files, Project Options and its helpers,
// data sheet, fuses, interrupts, Compare Files, support information,
// documentation) stay
// empty until their dialogs are built: the shell then keeps its own dialog
// or default, or the command disabled. Called once by tesk before its main
// window is made.
void InstallShellHooks();

}  // namespace tools
