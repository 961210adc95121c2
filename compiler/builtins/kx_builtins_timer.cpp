// Timer 0, the watchdog and the cause of the last reset: SETUP_TIMER_0,
// SETUP_COUNTERS, SETUP_WDT, RESTART_WDT, GET_RTCC/GET_TIMER0,
// SET_RTCC/SET_TIMER0 and RESTART_CAUSE, each emitted in line. Their
// arguments are the option-register values of the device header.
#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_frame.h"
#include "builtins/kx_builtins_pins.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_read.h"
#include "frontend/kx_read_diag.h"

namespace lusk {

namespace {

using code::ArgumentByte;
using code::Code;
using code::LowByte;
using code::Register;
using code::Scratch;
using code::Status;

constexpr uint16_t kTimer0Number = 1;
// SETUP_WDT's variant when SETUP_COUNTERS hands its value over.
constexpr uint16_t kFromSetupCounters = 4660;
// STATUS bits: power-down and time-out.
constexpr int kPowerDown = 3, kTimeOut = 4;
// Code-generator directive 4: a read of a register that changes by itself.
constexpr int32_t kTimerVolatileRead = 4;

void TimerMarker(EXPR_RECORD& r) { EMIT_RESULT_IN_W(r, TC_BYTE); }

void GetTimer0Handler(EXPR_RECORD& r, OPERAND_RECORD*, uint8_t, uint16_t) {
  EMIT_CGEN(r, kTimerVolatileRead, 1);
  EMIT_MOVE(r, OPERAND_W(), Register(kTimer0Number));
  EMIT_CGEN(r, kTimerVolatileRead, 0);
  TimerMarker(r);
}

void SetTimer0Handler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count < 1) throw Ecerror(kBadBuiltinParameters, "");
  EMIT_MOVE(r, Register(kTimer0Number), LowByte(a[0]));
  TimerMarker(r);
}

// SETUP_TIMER_0 (v): the option register := v.
void SetupTimer0Handler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count < 1) throw Ecerror(kBadBuiltinParameters, "");
  EMIT_MOVE(r, OPERAND_W(), LowByte(a[0]));
  LOAD_OPTION(r);
}

void RestartWdtHandler(EXPR_RECORD& r, OPERAND_RECORD*, uint8_t, uint16_t) {
  MARK_WDT_USED();
  EMIT_MACH_CODE(r, IC_CLRWDT, OK_NONE, 0, 0);
  TimerMarker(r);
}

// SETUP_WDT (v): on parts with a watchdog control register, v 0 and
// 0x4000 switch the watchdog (bit 0), other values set the register from
// b1; then the option value b0, if any, is loaded with the prescaler
// first handed to the watchdog and timer 0 and the watchdog cleared, so
// that the hand-over cannot reset the part.
void SetupWdtHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t variant) {
  if (count < 1) throw Ecerror(kBadBuiltinParameters, "");
  OPERAND_RECORD v = a[0];
  Code c(r);
  const uint16_t control = WDT_CONTROL_REG();
  if (control != 0) {
    if (v.kind != OK_CONST) throw Ecerror(kNotConstant, "");
    if (v.value == 0 || v.value == 0x4000) {
      c.Bit(v.value == 0 ? IC_BCF : IC_BSF, Register(control), 0);
      return TimerMarker(r);
    }
    int32_t value = v.value;
    if (ArgumentByte(value, 1) == 64) value = ArgumentByte(value, 0) | 0x900;
    value &= 0x3FFF;
    const int high = value / 256;
    c.Move(Register(control), OPERAND_CONST(high != 0 ? high : 9));
    v = OPERAND_CONST(ArgumentByte(value, 0));
    if (v.value == 0) return TimerMarker(r);
  }
  if (v.kind == OK_CONST && (v.value & 0x0F) == 8 && variant != kFromSetupCounters) v = OPERAND_CONST(0);
  c.Move(Scratch(1), LowByte(v));
  c.F(IC_CLRF, Register(kTimer0Number));
  c.Literal(IC_MOVLW, 15);
  EMIT_MACH_CODE(r, IC_OPTION, OK_NONE, 0, 0);
  EMIT_MACH_CODE(r, IC_CLRWDT, OK_NONE, 0, 0);
  c.F(IC_MOVF_W, Scratch(1));
  LOAD_OPTION(r);
  TimerMarker(r);
}

// SETUP_COUNTERS (timer source, prescaler): their OR goes to SETUP_WDT; a
// value that names no watchdog rate gets the timer's own prescaler.
void SetupCountersHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count < 2) throw Ecerror(kBadBuiltinParameters, "");
  OPERAND_RECORD value[1];
  if (a[0].kind == OK_CONST && a[1].kind == OK_CONST) {
    int32_t v = a[0].value | a[1].value;
    if ((v & 0xFF08) == 0) v |= 0x0800;
    value[0] = OPERAND_CONST_TYPED(v, TC_WORD);
  } else {
    Code c(r);
    c.Move(OPERAND_W(), LowByte(a[0]));
    c.Move(Scratch(2), OPERAND_W());
    c.Move(OPERAND_W(), LowByte(a[1]));
    c.F(IC_IORWF_W, Scratch(2));
    c.F(IC_MOVWF, Scratch(2));
    value[0] = Scratch(2);
  }
  SetupWdtHandler(r, value, 1, kFromSetupCounters);
}

// RESTART_CAUSE: the time-out and power-down bits of STATUS (with the
// wake-up flags on the parts that have them, which are then cleared), the
// low bits set; the value is one of the header's cause constants.
void RestartCauseHandler(EXPR_RECORD& r, OPERAND_RECORD*, uint8_t, uint16_t) {
  Code c(r);
  const uint16_t id = DEVICE_ID();
  const bool wake_flags = id >= 200 && id <= 206;
  EMIT_OP(r, OP_BIT_AND, OPERAND_W(), Status(), OPERAND_CONST(wake_flags ? 216 : 24));
  if (wake_flags) {
    c.Bit(IC_BCF, Status(), 6);
    c.Bit(IC_BCF, Status(), 7);
  }
  if (DEVICE_POWER_ON_RESET() == 0 || DEVICE_FAMILY() == COMPILER_FAMILY())
    EMIT_OP(r, OP_BIT_OR, OPERAND_W(), OPERAND_W(), OPERAND_CONST(3));
  c.Bit(IC_BSF, Status(), kPowerDown);
  c.Bit(IC_BSF, Status(), kTimeOut);
  TimerMarker(r);
}

}  // namespace

void InstallTimerBuiltins() {
  ADD_BUILTIN(BuiltinGroup::TimerAdc, "SETUP_COUNTERS", SetupCountersHandler, 2);
  ADD_BUILTIN(BuiltinGroup::TimerAdc, "SETUP_WDT", SetupWdtHandler, 1);
  ADD_BUILTIN(BuiltinGroup::TimerAdc, "RESTART_CAUSE", RestartCauseHandler, 0);
  ADD_BUILTIN(BuiltinGroup::TimerAdc, "RESTART_WDT", RestartWdtHandler, 0);
  ADD_BUILTIN(BuiltinGroup::TimerAdc, "GET_RTCC", GetTimer0Handler, 0);
  ADD_BUILTIN(BuiltinGroup::TimerAdc, "SET_RTCC", SetTimer0Handler, 1);
  ADD_BUILTIN(BuiltinGroup::TimerAdc, "GET_TIMER0", GetTimer0Handler, 0);
  ADD_BUILTIN(BuiltinGroup::TimerAdc, "SET_TIMER0", SetTimer0Handler, 1);
  ADD_BUILTIN(BuiltinGroup::TimerAdc, "SETUP_TIMER_0", SetupTimer0Handler, 1);
}

}  // namespace lusk
