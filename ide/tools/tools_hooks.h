#pragma once
// The tool dialogs' side of the shell's hooks (shell::Hooks() and
// shell::ToolDialogs()) and their commands in the main window.

namespace tools {

// Fills the tool dialogs' hooks: SelectTargetChip of shell::Hooks(), and
// ShowDisassemblerDialog, ShowCalibrationDialog, ShowFileToC, DumpCodFile,
// RunSxProjectWizard, ShowDataSheet, ShowValidFuses, ShowValidInterrupts,
// ShowSupportInfo and ShowGenerateDocumentation of shell::ToolDialogs();
// registers the HEX, call tree and statistics documents for ".HEX", ".TRE"
// and ".STA" files; adds the tool dialogs' installer, which gives every main
// window made afterwards the commands of the user tools and Find in Files.
// The other hooks of both tables (Editor Properties, user
// tools, Find in Files, Project Options and its helpers, Compare Files)
// stay empty until their dialogs are built: the shell then keeps its own
// dialog or default, or the command disabled. Called once by tesk before
// its main window is made.
void InstallShellHooks();

}  // namespace tools
