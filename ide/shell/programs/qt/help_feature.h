#pragma once
// The help commands in the main window.
namespace shell_qt {

class Tfteskmain;

// The Help menu's commands, F1 on a hinted button, the error list or the
// word at the cursor, and the help files that follow the compiler box; the
// programs installer runs it.
void InstallHelpCommands(Tfteskmain& main);

}  // namespace shell_qt
