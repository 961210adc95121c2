/*
 * Holds the shell's single hook table, created on first use.
 */
#include "tesk_hooks.h"

namespace shell {

ShellHooks& Hooks() {
  static ShellHooks hooks;
  return hooks;
}

bool DebuggerEnabled() { return Hooks().DebuggerEnabled && Hooks().DebuggerEnabled(); }

}  // namespace shell
