// The install table of the built-in library: one line per module.
#include "builtins/kx_builtins_delay.h"
#include "builtins/kx_builtins_frame.h"
#include "builtins/kx_builtins_pins.h"

namespace lusk {

void InstallBuiltinLibrary() {
  InstallDelayBuiltins();
  InstallIoBuiltins();
}

}  // namespace lusk
