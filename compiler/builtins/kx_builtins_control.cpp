// Processor control and addresses: SLEEP, SLEEP_ULPWU, LABEL_ADDRESS,
// GOTO_ADDRESS, _VA_ARG and OFFSETOFBIT, each emitted in line.
#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_frame.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_type_helpers.h"

namespace lusk {

namespace {

using code::Code;
using code::Scratch;

constexpr int kLowPowerBit = 7;

bool HasLowPowerSleep() { return DEVICE_LOW_POWER_REG() != 0; }

// SLEEP ([mode]): on parts with a low-power control register a mode other
// than 0 selects low-power sleep (bit 7 of the watchdog control register).
void SleepHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  Code c(r);
  if (HasLowPowerSleep()) {
    const bool low_power = count > 0 && !(a[0].kind == OK_CONST && a[0].value == 0);
    if (count > 0 && a[0].kind != OK_CONST) throw Ecerror(kExpectingNumeric, "");
    c.Bit(low_power ? IC_BSF : IC_BCF, code::Register(WDT_CONTROL_REG()), kLowPowerBit);
  }
  EMIT_MACH_CODE(r, IC_SLEEP, OK_NONE, 0, 0);
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

// SLEEP_ULPWU (time): the wake-up sequence is left to the program; the
// call only yields W.
void SleepUlpwuHandler(EXPR_RECORD& r, OPERAND_RECORD*, uint8_t, uint16_t) { EMIT_RESULT_IN_W(r, TC_BYTE); }

// LABEL_ADDRESS (label): the program address of a label, a function or a
// constant table, 16-bit in W (high byte in scratch byte 4).
void LabelAddressHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count < 1 || a[0].kind != OK_LAB) throw Ecerror(kBadBuiltinParameters, "");
  EMIT_MACH_CODE(r, IC_MOVPHW, OK_LAB, a[0].value, 0);
  EMIT_MOVE(r, Scratch(4), OPERAND_W());
  EMIT_MACH_CODE(r, IC_MOVPLW, OK_LAB, a[0].value, 0);
  EMIT_RESULT_IN_W(r, TC_WORD);
}

// GOTO_ADDRESS (address): a jump to a program address.
void GotoAddressHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count < 1) throw Ecerror(kBadBuiltinParameters, "");
  EMIT_OP(r, OP_GOTO, a[0], OPERAND_NONE(), OPERAND_NONE());
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

// _VA_ARG (p): p points at the size byte an argument list stores ahead of
// each argument (the argument's size plus one); p steps past the argument
// and the value points at the argument's bytes.
void VaArgHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count < 1) throw Ecerror(kBadBuiltinParameters, "");
  OPERAND_RECORD p = a[0];
  if (p.kind != OK_VAR && p.kind != OK_ADDR && p.kind != OK_DYN) throw Ecerror(kExpectingLvalue, "");
  p.type = TC_BYTE;
  Code c(r);
  // The old p stays in scratch byte 1: selecting p's bank may change FSR.
  c.Move(OPERAND_W(), p);
  c.F(IC_MOVWF, Scratch(1));
  c.F(IC_MOVWF, code::Fsr());
  c.F(IC_MOVF_W, code::Indf());
  c.F(IC_ADDWF_F, p);
  c.F(IC_INCF_W, Scratch(1));
  EMIT_RESULT_IN_W(r, TC_BYTE_POINTER);
}

// OFFSETOFBIT (structure, member): the member's bit offset, which the call
// parser has found; 16-bit from 256 on.
void OffsetOfBitHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count < 2 || a[1].kind != OK_CONST) throw Ecerror(kBadBuiltinParameters, "");
  TYPE_CODE type = a[0].type;
  if (!RESOLVE_TYPE_IS_STRUCT(type)) throw Ecerror(kExpectingStructOrUnion, "");
  const int32_t offset = a[1].value;
  r.operations[NEW_OP(r)].operand1 = OPERAND_CONST_TYPED(offset, offset >= 256 ? TC_WORD : TC_BYTE);
}

}  // namespace

void InstallControlBuiltins() {
  BUILTIN_REGISTRATION ulpwu;
  ulpwu.name = "SLEEP_ULPWU";
  ulpwu.handler = SleepUlpwuHandler;
  ulpwu.count_code = 1;
  ulpwu.present = [] { return DEVICE_ULP_WAKEUP() != 0; };
  ADD_BUILTIN_REGISTRATION(BuiltinGroup::Misc, ulpwu);
  // SLEEP takes an optional mode only where the part can sleep in low power.
  BUILTIN_REGISTRATION sleep;
  sleep.name = "SLEEP";
  sleep.handler = SleepHandler;
  sleep.count_code = 16;
  sleep.present = HasLowPowerSleep;
  ADD_BUILTIN_REGISTRATION(BuiltinGroup::Misc, sleep);
  sleep.count_code = 0;
  sleep.present = [] { return !HasLowPowerSleep(); };
  ADD_BUILTIN_REGISTRATION(BuiltinGroup::Misc, sleep);
  ADD_BUILTIN(BuiltinGroup::Misc, "LABEL_ADDRESS", LabelAddressHandler, 251);
  ADD_BUILTIN(BuiltinGroup::Misc, "GOTO_ADDRESS", GotoAddressHandler, 1);
  ADD_BUILTIN(BuiltinGroup::Misc, "_VA_ARG", VaArgHandler, 1);
  ADD_BUILTIN(BuiltinGroup::Misc, "OFFSETOFBIT", OffsetOfBitHandler, 250);
}

}  // namespace lusk
