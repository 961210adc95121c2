#pragma once
// The debugger front end's side of the shell's hooks: shell::Hooks() and the
// main window's DebugHooks().

namespace debugger {

// Fills the debugger's hooks: DebuggerEnabled, TargetHalted, EnableDebugger,
// DisableDebugger, ReloadAfterCompile and the Debug window the main window
// makes. Called once by tesk before its main window is made.
void InstallShellHooks();

}  // namespace debugger
