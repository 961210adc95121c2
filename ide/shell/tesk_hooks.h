#pragma once
// What later parts of the IDE plug into the shell: the debugger front end,
// the tool dialogs and the toolbar form. Until a part is installed its
// commands stay disabled and the debugger reports that it is not enabled.
#include <functional>
#include <string>

namespace plat {
class IniFile;
}

namespace shell {

struct ShellHooks {
  // Debugger front end.
  std::function<bool()> DebuggerEnabled;  // empty: never enabled
  std::function<void()> EnableDebugger;   // empty: the Enable command stays disabled
  std::function<void()> DisableDebugger;
  // Tool dialogs: Editor Properties, user tools, project options, Find in Files.
  std::function<void()> ShowEditorProperties, ShowUserTools, ShowProjectOptions, ShowFindInFiles;
  // The toolbar form: a desktop's toolbar layout in desktops.ini.
  std::function<void(plat::IniFile& desktops, const std::string& desktop)> SaveToolbars, LoadToolbars;
};
ShellHooks& Hooks();
bool DebuggerEnabled();

}  // namespace shell
