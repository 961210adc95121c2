#pragma once
// The debugger's Enable and Disable commands in the main window, with the
// debugging desktop and the editors' active line they leave.

namespace debugger {

// Adds the debugger's commands to every main window made afterwards; a
// window made while the shell's Enable or Disable hook is empty keeps that
// command without a handler.
void InstallCommands();

}  // namespace debugger
