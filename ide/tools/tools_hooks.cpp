#include "tools_hooks.h"

#include "tesk_hooks.h"
#include "tesk_programs.h"

namespace tools {

// No tool dialog is built yet: every tool hook stays empty.
void InstallShellHooks() {}

}  // namespace tools
