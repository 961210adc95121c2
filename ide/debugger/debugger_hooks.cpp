#include "debugger_hooks.h"

#include "tesk_hooks.h"

namespace debugger {

// No debugger is built yet: every debugger hook stays empty.
void InstallShellHooks() {}

}  // namespace debugger
