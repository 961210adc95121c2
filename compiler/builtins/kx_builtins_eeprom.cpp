// The data EEPROM of the 12-bit parts that carry one (self-written flash
// data memory: EECON at 0x21, EEDATA at 0x25, EEADR at 0x26):
// READ_EEPROM, WRITE_EEPROM and ERASE_EEPROM, emitted in line. A write or
// an erase first waits for the one still running, which would otherwise
// ignore the new request.
#include <functional>

#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_frame.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_read_diag.h"

namespace lusk {

namespace {

using code::Code;
using code::LowByte;
using code::Register;

constexpr uint16_t kEecon = 0x21, kEedata = 0x25, kEeadr = 0x26;
constexpr int kEepromRead = 0, kWrite = 1, kWriteEnable = 2, kRowErase = 4;

void WaitForWrite(Code& c) {
  const uint16_t loop = NEW_LABEL();
  c.Label(loop);
  code::InBankOf(c, kEecon, [&] {
    c.Bit(IC_BTFSC, Register(kEecon), kWrite);
    c.Goto(loop);
  });
}

// reg := the low byte of v, then `rest`, all on registers of the bank of
// the flash data memory (bank 1). On the parts that select that bank with
// MOVLB, v passes through W while bank 0 is still selected: it may be a
// variable of bank 0.
void LoadThen(Code& c, uint16_t reg, const OPERAND_RECORD& v, const std::function<void()>& rest) {
  if (!SELECTS_BANK_WITH_MOVLB()) {
    c.Move(Register(reg), LowByte(v));
    return rest();
  }
  c.Move(OPERAND_W(), LowByte(v));
  code::InBankOf(c, reg, [&] {
    c.F(IC_MOVWF, Register(reg));
    rest();
  });
}

void Nop(Code& c) { EMIT_MACH_CODE(c.record(), IC_NOP, OK_NONE, 0, 0); }

void ReadEepromHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count < 1) throw Ecerror(kBadBuiltinParameters, "");
  Code c(r);
  LoadThen(c, kEeadr, a[0], [&] {
    c.Bit(IC_BSF, Register(kEecon), kEepromRead);
    Nop(c);
    c.Move(OPERAND_W(), Register(kEedata));
  });
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

void WriteEepromHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count < 2) throw Ecerror(kBadBuiltinParameters, "");
  Code c(r);
  WaitForWrite(c);
  LoadThen(c, kEeadr, a[0], [] {});
  LoadThen(c, kEedata, a[1], [&] {
    c.Bit(IC_BSF, Register(kEecon), kWriteEnable);
    c.Bit(IC_BSF, Register(kEecon), kWrite);
    Nop(c);
    Nop(c);
  });
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

void EraseEepromHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count < 1) throw Ecerror(kBadBuiltinParameters, "");
  Code c(r);
  WaitForWrite(c);
  LoadThen(c, kEeadr, a[0], [&] {
    c.Bit(IC_BSF, Register(kEecon), kRowErase);
    c.Bit(IC_BSF, Register(kEecon), kWriteEnable);
    c.Bit(IC_BSF, Register(kEecon), kWrite);
  });
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

}  // namespace

void InstallEepromBuiltins() {
  ADD_BUILTIN(BuiltinGroup::Eeprom, "READ_EEPROM", ReadEepromHandler, 1);
  ADD_BUILTIN(BuiltinGroup::Eeprom, "WRITE_EEPROM", WriteEepromHandler, 2);
  ADD_BUILTIN(BuiltinGroup::Eeprom, "ERASE_EEPROM", EraseEepromHandler, 1);
}

}  // namespace lusk
