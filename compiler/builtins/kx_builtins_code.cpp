/*
 * Builds multi-byte arithmetic, bank-selected access and shared routines out of single
 * instructions appended to an expression record. Multi-byte work runs from the lowest byte up,
 * because each step reads the STATUS bit left by the step below. Routine bodies are written
 * through a Code wrapped around the record handed to the build callback.
 */
#include "builtins/kx_builtins_code.h"

#include "backend/kx_prc_generated.h"
#include "builtins/kx_builtins_frame.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_read_diag.h"

namespace lusk::code {

void Code::Negate(const OPERAND_RECORD& f, int bytes) {
  for (int k = 0; k < bytes; ++k) F(IC_COMF_F, ByteOf(f, k));
  F(IC_INCF_F, ByteOf(f, 0));
  // Z is still set only while every lower byte has wrapped to 0, so the increment ripples no
  // further than needed: 0x0100 complements to 0xFEFF, the low byte becomes 0x00, and the high
  // byte goes to 0xFF, giving 0xFF00.
  for (int k = 1; k < bytes; ++k) {
    Bit(IC_BTFSC, Status(), kZero);
    F(IC_INCF_F, ByteOf(f, k));
  }
}

void InBankOf(Code& c, uint16_t reg, const std::function<void()>& body) {
  // Direct addresses of a bank; MOVLB's word without its bank; the code
  // generator's directive that takes registers by their place in the bank.
  constexpr uint16_t kBankSize = 32, kMovlb = 0x010;
  constexpr int32_t kRawAddresses = 3;
  if (reg < kBankSize || !SELECTS_BANK_WITH_MOVLB()) return body();
  EMIT_CGEN(c.record(), kRawAddresses, 1);
  // Register 44 gives bank 1, hence the word 0x011.
  EMIT_MACH_CODE(c.record(), IC_DATA, OK_CONST, kMovlb | reg / kBankSize, 0);
  body();
  EMIT_MACH_CODE(c.record(), IC_DATA, OK_CONST, kMovlb, 0);
  EMIT_CGEN(c.record(), kRawAddresses, 0);
}

namespace {

// Adds or subtracts byte pairs; a carry (or borrow) from the byte below
// goes into the next pair's source byte.
void CarryChain(Code& c, const BytePairs& low_first, INSTRUCTION_CODE operation, INSTRUCTION_CODE carry_test) {
  bool first = true;
  for (const auto& [to, from] : low_first) {
    c.F(IC_MOVF_W, from);
    if (!first) {
      c.Bit(carry_test, Status(), kCarry);
      // MOVF and INCFSZ leave C alone. A source of 0xFF plus the carry wraps to 0 and skips the
      // operation: adding or subtracting 256 leaves this byte unchanged, and C already holds the
      // right carry or borrow for the next pair.
      c.F(IC_INCFSZ_W, from);
    }
    c.F(operation, to);
    first = false;
  }
}

}  // namespace

void SubtractBytes(Code& c, const BytePairs& low_first) { CarryChain(c, low_first, IC_SUBWF_F, IC_BTFSS); }
void AddBytes(Code& c, const BytePairs& low_first) { CarryChain(c, low_first, IC_ADDWF_F, IC_BTFSC); }

OPERAND_RECORD Code::Temporary(TYPE_CODE type) {
  uint8_t status = STATUS_NO_ERROR;
  const uint8_t temp = ALLOC_TEMP(record_, type, status);
  // The caller must free the temporary.
  if (status != STATUS_NO_ERROR) throw Ecerror(status, "");
  return OPERAND_TEMP_TYPED(temp, type);
}

uint16_t LIBRARY_ROUTINE(const std::string& base, TYPE_CODE result, uint8_t count1, TYPE_CODE type1, uint8_t count2,
                         TYPE_CODE type2, const std::function<void(Code& body, uint16_t routine)>& build, uint32_t line,
                         bool separate) {
  const auto declare = [&](uint16_t name) {
    const uint16_t entry = DECLARE_INTERNAL_FUNCTION_MIXED(name, result, count1, type1, count2, type2);
    // The attribute is written both ways, so an entry that already had it set loses it when
    // `separate` is false.
    if (separate) ENTRY(entry).attributes |= Attr(kAttrSeparate);
    else ENTRY(entry).attributes &= ~Attr(kAttrSeparate);
    return entry;
  };
  const auto body = [&](EXPR_RECORD& record, uint16_t entry) {
    Code code(record);
    build(code, entry);
  };
  return DEFINE_LIBRARY_ROUTINE(base, "", declare, body, line ? line : LIBRARY_STATE().device_line_scr);
}

}  // namespace lusk::code
