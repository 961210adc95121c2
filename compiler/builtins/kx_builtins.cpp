#include "kx_builtins.h"

#include "frontend/kx_read_diag.h"

namespace lusk {

namespace {
BuiltinLibrary default_library;
BuiltinLibrary* current_library = &default_library;
}  // namespace

void BuiltinLibrary::USE_DIRECTIVE(const std::string& text, uint32_t) {
  std::string word = text.substr(0, text.find_first_of("(,"));
  throw Ecerror(88, "\"" + word + "\"");
}

BuiltinLibrary& Builtins() { return *current_library; }
void SetBuiltinLibrary(BuiltinLibrary* library) { current_library = library ? library : &default_library; }

}  // namespace lusk
