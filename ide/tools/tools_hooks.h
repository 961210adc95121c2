#pragma once
// The tool dialogs' side of the shell's hooks (shell::Hooks() and
// shell::ToolDialogs()).

namespace tools {

// Fills the tool dialogs' hooks: ShowEditorProperties, ShowUserTools,
// ShowFindInFiles, SelectTargetChip, ShowProjectOptions and the project-option
// helpers ReadProjectFileFormats, ReadProjectDefines and WriteProjectProcessor
// of shell::Hooks(), and the dialogs of shell::ToolDialogs() (disassembler,
// calibration, data sheet, fuses, interrupts, COD dump, Compare Files,
// support information, the SX wizard, documentation, user tools). Called
// once by tesk before its main window is made; a hook left empty keeps the
// shell's own dialog or default, or its command disabled.
void InstallShellHooks();

}  // namespace tools
