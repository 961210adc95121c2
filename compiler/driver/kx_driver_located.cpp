// Located data (#BIT, #BYTE, #WORD, #LOCATE) and the ROM directives.
#include "kx_driver_decl.h"
#include "kx_driver_links.h"
#include "kx_ids_decl.h"
#include "kx_read_diag.h"
#include "kx_read_tokens.h"

namespace lusk {

namespace {

void Take() {
  uint8_t code, status;
  uint32_t value;
  ADVANCE_TOKEN(code, value, status);
}

// NAME [=] (variable | address); the address is a constant expression.
void CompileLocatedData(uint8_t size_kind, uint8_t& status) {
  if (CURRENT_TOKEN() != kTokIdentifier) return SET_STATUS_HERE(status, 22);
  const uint16_t name = uint16_t(CURRENT_TOKEN_VALUE());
  Take();
  if (CURRENT_TOKEN() == kOpAssign) Take();
  uint16_t target = 0;
  uint32_t address = 0;
  if (CURRENT_TOKEN() == kTokIdentifier && FIND_SYMBOL(uint16_t(CURRENT_TOKEN_VALUE()), true, 0, false) != 0) {
    target = uint16_t(CURRENT_TOKEN_VALUE());
    Take();
  } else if (CURRENT_TOKEN() == kTokInteger && size_kind != 1) {
    address = CURRENT_TOKEN_VALUE();
    Take();
  } else {
    address = uint32_t(DriverHooks().parse_constant_expression(status));
    if (status != STATUS_NO_ERROR) return;
  }
  DECLARE_LOCATED_VARIABLE(size_kind, name, target, status, address);
  if (status == STATUS_NO_ERROR && CURRENT_TOKEN() == kTokSemicolon) Take();
}

}  // namespace

void COMPILE_PLACEMENT_DIRECTIVE(uint8_t code, uint8_t& status) {
  const uint32_t value = CURRENT_TOKEN_VALUE();
  Take();
  if (code == kTokLocated) return CompileLocatedData(uint8_t(value), status);
  DriverHooks().rom_directive(code, value, status);
}

}  // namespace lusk
