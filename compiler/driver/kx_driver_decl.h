#pragma once
// The compile driver's walk over the token stream: the top-level loop,
// declarations, typedefs, address spaces, function heads and bodies and
// the #CDEBUG directive.
#include <cstdint>

#include "gen/kx_gen_types.h"

namespace lusk {

// Token codes the driver dispatches on.
enum DriverToken : uint8_t {
  kTokAuto = 2, kTokBank = 3, kTokRegister = 4, kTokVolatile = 5, kTokOverload = 6, kTokExtern = 7,
  kTokStatic = 8, kTokReadOnlyWord = 10, kTokConst = 11, kTokFirstType = 12, kTokLastType = 32, kTokVoidWord = 33,
  kTokAddressmod = 34, kTokTypedefWord = 35, kTokCdebug = 100, kTokInline = 101, kTokSeparate = 102,
  kTokInterrupt = 103, kTokLocated = 108, kTokRom = 109, kTokFillRom = 110, kTokReserve = 111, kTokOrg = 112,
  kTokGreater = 82, kTokLess = 84, kTokOpenParen = 88, kTokCloseParen = 89, kTokOpenBracket = 90, kTokOpenBrace = 92,
  kTokCloseBrace = 93, kTokStar = 66, kTokComma = 96, kTokSemicolon = 99,
};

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
