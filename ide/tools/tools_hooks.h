#pragma once
// The tool dialogs' side of the shell's hooks (shell::Hooks() and
// shell::ToolDialogs()) and their commands in the main window.

namespace tools {

// Fills the tool dialogs' hooks: of shell::Hooks() SelectTargetChip,
// ShowProjectOptions and its helpers, and Find in Files (CreateFindInFiles,
// ShowFindInFiles, ShowFindDialog); of shell::ToolDialogs()
// ShowDisassemblerDialog, ShowCalibrationDialog, ShowFileToC, DumpCodFile,
// RunSxProjectWizard, ShowDataSheet, ShowValidFuses, ShowValidInterrupts,
// ShowSupportInfo, ShowGenerateDocumentation, CompareFiles and the user
// tools'; the editor's formatter; registers the HEX, call tree and
// statistics documents for ".HEX", ".TRE" and ".STA" files; adds the tool
// dialogs' installer, which gives every main window made afterwards the
// commands of the user tools and Find in Files. Editor Properties is no
// tool dialog: the main window shows the editor's own. Called once by tesk
// before its main window is made.
void InstallShellHooks();

}  // namespace tools
