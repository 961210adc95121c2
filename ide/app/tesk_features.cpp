/*
 * Installs the IDE's features in one fixed order, the Qt services first and the shell's features
 * last.
 */
#include "tesk_features.h"

#include "debugger_commands.h"
#include "debugger_hooks.h"
#include "qt_services.h"
#include "tools_hooks.h"

namespace tesk {

void InstallFeatures() {
  kxui::InstallQtServices();
  debugger::InstallShellHooks();
  debugger::InstallCommands();
  tools::InstallShellHooks();
  InstallShellFeatures();
}

}  // namespace tesk
