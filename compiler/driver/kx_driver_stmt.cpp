#include "kx_driver_stmt.h"

#include "kx_driver_decl.h"
#include "kx_driver_links.h"
#include "kx_read_diag.h"
#include "kx_read_tokens.h"

namespace lusk {

namespace {

void Take() {
  uint8_t code, status;
  uint32_t value;
  ADVANCE_TOKEN(code, value, status);
}

}  // namespace

void COMPILE_STATEMENT(uint8_t& status, bool emit, uint16_t break_label, uint16_t continue_label) {
  if (status != STATUS_NO_ERROR) return;
  switch (CURRENT_TOKEN() & 0x7F) {
    case kTokSemicolon:
      Take();
      return;
    case kTokOpenBrace:
      Take();
      while (status == STATUS_NO_ERROR && CURRENT_TOKEN() != kTokCloseBrace && CURRENT_TOKEN() != kTokEndOfFile)
        COMPILE_STATEMENT(status, emit, break_label, continue_label);
      if (status != STATUS_NO_ERROR) return;
      if (CURRENT_TOKEN() != kTokCloseBrace) return SET_STATUS_HERE(status, 68);
      Take();
      return;
    default:
      DriverHooks().parse_expression_statement(status);
  }
}

}  // namespace lusk
