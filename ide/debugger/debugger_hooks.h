#pragma once
// The debugger front end's side of the shell's hooks (shell::Hooks()).

namespace debugger {

// Fills the debugger's hooks: DebuggerEnabled, TargetHalted,
// AdjustBreakpointLines, EnableDebugger and DisableDebugger. Called once by
// tesk before its main window is made; a hook left empty keeps its command
// disabled.
void InstallShellHooks();

}  // namespace debugger
