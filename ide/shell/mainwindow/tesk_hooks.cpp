/*
 * Holds the shell's two hook tables as function-local statics, each built empty on first use, and
 * falls back to the default readers where a hook is not installed.
 */
#include "tesk_hooks.h"

namespace shell {

ShellHooks& Hooks() {
  static ShellHooks hooks;
  return hooks;
}

ToolDialogHooks& ToolDialogs() {
  static ToolDialogHooks hooks;
  return hooks;
}

// Calling an empty std::function throws, so it is tested first.
bool DebuggerEnabled() { return Hooks().DebuggerEnabled && Hooks().DebuggerEnabled(); }

FileFormats ProjectFileFormats(const std::string& projectFile, const std::string& settingsFile, bool quist) {
  return Hooks().ReadProjectFileFormats ? Hooks().ReadProjectFileFormats(projectFile, settingsFile, quist)
                                        : ReadProjectFileFormats(projectFile, settingsFile, quist);
}

std::string ProjectDefines(const std::string& projectFile) {
  return Hooks().ReadProjectDefines ? Hooks().ReadProjectDefines(projectFile) : ReadProjectDefines(projectFile);
}

}  // namespace shell
