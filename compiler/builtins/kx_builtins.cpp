#include "builtins/kx_builtins.h"

#include "builtins/kx_builtins_frame.h"
#include "builtins/kx_builtins_printf.h"
#include "builtins/kx_builtins_rs232.h"
#include "frontend/kx_read_diag.h"

namespace lusk {

namespace {
BuiltinFrame default_library;
BuiltinLibrary* current_library = &default_library;
}  // namespace

void BuiltinLibrary::USE_DIRECTIVE(const std::string& text, uint32_t) {
  std::string word = text.substr(0, text.find_first_of("(,"));
  throw Ecerror(kLibraryNotFound, "\"" + word + "\"");
}

uint16_t BuiltinLibrary::BUILTIN_INFO(uint16_t name_id, std::string& kinds, uint8_t& status) {
  kinds.clear();
  SET_ERROR_SUBJECT(std::to_string(name_id));
  status = kUndefinedIdentifier;
  return 0;
}

void InstallBuiltinLibrary() {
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
}

BuiltinLibrary& Builtins() { return *current_library; }
void SetBuiltinLibrary(BuiltinLibrary* library) { current_library = library ? library : &default_library; }

}  // namespace lusk
