#pragma once
// The compile driver's walk over the token stream: the top-level loop,
// declarations, typedefs, address spaces, function heads and bodies and
// the #CDEBUG directive.
#include <cstdint>

#include "frontend/kx_read_token_codes.h"
#include "gen/kx_gen_types.h"

namespace lusk {

void COMPILE_TOP_LEVEL(uint8_t& status);
void COMPILE_DECLARATIONS(uint8_t& status);
void COMPILE_DECLARATION(uint8_t& status, bool typedef_mode);
void COMPILE_TYPEDEF(uint8_t& status);
void COMPILE_ADDRESSMOD(uint8_t& status);
void COMPILE_CDEBUG();
// Located data and the ROM directives (#BIT ... #ORG), by token code.
void COMPILE_PLACEMENT_DIRECTIVE(uint8_t code, uint8_t& status);

// Per-function state while a body is compiled (read by the statements).
struct FunctionState {
  bool void_function = false;
  bool value_return_seen = false;
  bool emit = true;
  uint16_t return_label = 0;
  uint16_t symbol = 0;
};
FunctionState& CurrentFunction();

}  // namespace lusk
