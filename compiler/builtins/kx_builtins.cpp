/*
 * Fills the built-in registrations family by family, then makes the one shared frame the default
 * library.
 */
#include "builtins/kx_builtins_frame.h"

#include "builtins/kx_builtins_printf.h"
#include "builtins/kx_builtins_rs232.h"

namespace lusk {

BuiltinFrame& BUILTIN_FRAME() {
  // Constructed on the first call; later calls return this same object.
  static BuiltinFrame frame;
  return frame;
}

void InstallBuiltinLibrary() {
  // Must precede the installers, whose registrations it would otherwise drop.
  CLEAR_BUILTIN_REGISTRATIONS();
  InstallArithmeticBuiltins();
  InstallCopyBuiltins();
  InstallBitBuiltins();
  InstallShiftBuiltins();
  InstallControlBuiltins();
  InstallDelayBuiltins();
  InstallIoBuiltins();
  InstallTimerBuiltins();
  InstallAnalogBuiltins();
  InstallEepromBuiltins();
  InstallSpiBuiltins();
  InstallI2cBuiltins();
  InstallRtosBuiltins();
  InstallRs232Builtins();
  InstallPrintfBuiltins();
  // The frame is static, so the pointer stays valid after this returns.
  SetDefaultBuiltinLibrary(&BUILTIN_FRAME());
}

}  // namespace lusk
