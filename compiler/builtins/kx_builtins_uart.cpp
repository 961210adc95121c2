// The software UART routines of a serial stream. Both are cycle-counted:
// the code of one bit, branches included, is counted as it is written, and
// one delay block per routine makes up the rest of the bit time T. The
// block returns to the right place through flag bits of the bit counter,
// so a routine needs no stack level beyond its own call.
//
// Transmit counter flags: 7 start bit done, 6 data bit, 5 parity bit,
// 4 extra stop bit. Receive counter (scratch byte 1) flags: 7 half-bit
// start wait, 6 data bit, 5 parity or debugger bit. The received value is
// left in scratch byte 2 (the ninth bit in scratch byte 3 with LONG_DATA).
#include <algorithm>
#include <cmath>
#include <string>

#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_delay.h"
#include "builtins/kx_builtins_frame.h"
#include "builtins/kx_builtins_pins.h"
#include "builtins/kx_builtins_rs232.h"
#include "expr/kx_expr_calls.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"
#include "gen/kx_gen_build.h"

namespace lusk {

namespace {

using code::Code;
using code::Scratch;
using code::Status;

constexpr int kUartOptimiserControl = 6, kBankControl = 1;
constexpr int kMbusWait = 43, kMbusEchoWait = 42, kMbusBudget = 134;
constexpr int kLongPassTx = 771, kLongPassRx = 774, kStartPasses = 85;
constexpr int32_t kTxBudgetLimit = 196605, kRxBudgetLimit = 197370, kBudgetFloor = 5;
constexpr int kFlagStart = 7, kFlagData = 6, kFlagParity = 5, kFlagStop = 4;
constexpr int kErrorNinth = 7, kErrorFlag = 6;
constexpr int32_t kShortWait = 6;  // the longest in-line wait without a counter

OPERAND_RECORD Errors() {
  int32_t& var = LIBRARY_STATE().rs232_errors_var;
  if (var == -1) var = DECLARE_GLOBAL_VARIABLE(ADD_ID("rs232_errors"), 0, TC_BYTE);
  return OPERAND_VAR(var, TC_BYTE);
}

bool ErrorsDeclared() { return LIBRARY_STATE().rs232_errors_var != -1; }

OPERAND_RECORD MbusError() {
  const uint16_t name = ADD_ID("MBUS_ERROR");
  const uint16_t existing = LOOKUP_SYMBOL(name);
  return OPERAND_VAR(existing ? existing : DECLARE_GLOBAL_VARIABLE(name, 0, TC_BYTE), TC_BYTE);
}

// A bit instruction on a pin (a bit address).
void UartPinBit(Code& c, INSTRUCTION_CODE code, uint16_t pin) {
  const uint16_t mapped = MAP_BIT_ADDRESS(pin);
  c.Bit(code, OPERAND_ADDR(uint16_t(mapped / 8)), mapped % 8);
}

// An in-line wait that keeps the optimiser off for the rest of the routine.
void Wait(Code& c, int32_t cycles) {
  if (cycles <= 0) return;
  EMIT_DELAY_CYCLES(c.record(), cycles);
  EMIT_CGEN(c.record(), kUartOptimiserControl, 1);
}

// MOVLW n; MOVWF f; L: DECFSZ f,F; GOTO L.
void CountDownBy(Code& c, const OPERAND_RECORD& f, int n) {
  const uint16_t loop = NEW_LABEL();
  c.Literal(IC_MOVLW, n);
  c.F(IC_MOVWF, f);
  c.Label(loop);
  c.F(IC_DECFSZ_F, f);
  c.Goto(loop);
}

// BTFSC f.bit; GOTO label.
void JumpIfSet(Code& c, const OPERAND_RECORD& f, int bit, uint16_t label) {
  c.Bit(IC_BTFSC, f, bit);
  c.Goto(label);
}

void Empty(Code& c) { EMIT_MACH_CODE(c.record(), IC_EMPTY, OK_NONE, 0, 0); }

// ---- transmit -------------------------------------------------------------

class Transmitter {
 public:
  Transmitter(Code& c, uint16_t routine, const RS232_STREAM_RECORD& s)
      : c_(c),
        s_(s),
        invert_(s.normal_polarity == 0),
        parity_(s.parity != 'N'),
        nine_(s.bits == 9),
        mm_(s.multi_master_pre != 0),
        t_(int32_t(RS232_BIT_CYCLES(s))) {
    param_ = code::Parameter(routine, 1, s.long_data ? TC_WORD : TC_BYTE);
    // Shifting a copy in scratch byte 3 keeps the shifts off a banked
    // parameter at fast rates; with parity the copy would be taken again
    // for every bit, so the parameter itself is shifted then.
    copy_ = std::lround(double(s.clock) / s.baud) < 105 && EXTRA_SCRATCH_NEEDED() && !parity_ && !nine_;
  }

  void Build() {
    Labels();
    Head();
    DataBits();
    Tail();
    DelayBlock();
    Dispatch();
  }

 private:
  void Labels() {
    for (uint16_t* l : {&end_, &pad_, &first_, &next_, &sent_, &delay_, &back_, &cont_, &par_, &stop_, &stopback_})
      *l = NEW_LABEL();
  }

  // Level writes of XMIT: `one` the level of a 1 bit (the idle level).
  void Drive(bool one) { UartPinBit(c_, one != invert_ ? IC_BSF : IC_BCF, s_.xmit); }

  void MbusWait(int n) { CountDownBy(c_, Scratch(1), n); }

  void Head() {
    EMIT_CGEN(c_.record(), kUartOptimiserControl, 1);
    if (mm_) JumpIfSet(c_, Errors(), kErrorFlag, end_);
    if (parity_) par_reg_ = c_.Temporary(TC_BYTE), c_.F(IC_CLRF, par_reg_);
    if (s_.enable != 0xFFFF) OUTPUT_HIGH_PIN(c_.record(), s_.enable);
    if (invert_) OUTPUT_HIGH_PIN(c_.record(), s_.xmit);
    else OUTPUT_LOW_PIN(c_.record(), s_.xmit);
    if (s_.mbus5) MbusWait(kMbusWait);
    cnt_ = c_.Temporary(TC_BYTE);
    c_.Literal(IC_MOVLW, s_.bits);
    c_.F(IC_MOVWF, cnt_);
    if (t_ >= 10) Wait(c_, 3);
    c_.Bit(IC_BSF, cnt_, kFlagStart);
    c_.Goto(pad_);
    c_.Label(first_);
    c_.Bit(IC_BCF, cnt_, kFlagStart);
    p_ += 1;
  }

  void NextBitIntoCarry() {
    if (parity_) {
      c_.Label(next_);
      c_.F(IC_MOVF_W, code::ByteOf(param_, 0));
      c_.F(IC_XORWF_F, par_reg_);
      p_ += 2;
    }
    if (nine_) {
      if (!parity_) c_.Label(next_);
      if (s_.long_data) c_.F(IC_RRF_W, code::ByteOf(param_, 1));
      else c_.F(IC_RLF_W, Errors());
      c_.F(IC_DECFSZ_W, cnt_);
      c_.F(IC_RRF_F, code::ByteOf(param_, 0));
      p_ += 3;
      EMIT_CGEN(c_.record(), kBankControl, 0);
      return;
    }
    if (copy_) {
      c_.F(IC_MOVF_W, code::ByteOf(param_, 0));
      c_.F(IC_MOVWF, Scratch(3));
      c_.Label(next_);
      c_.F(IC_RRF_F, Scratch(3));
    } else {
      if (!parity_) c_.Label(next_);
      c_.F(IC_RRF_F, code::ByteOf(param_, 0));
    }
    p_ += 1;
    EMIT_CGEN(c_.record(), kBankControl, 0);
    EMIT_CGEN(c_.record(), kBankControl, 0);
  }

  // A bit on a line that floats high: a 0 drives the pin low, a 1 makes
  // it an input. `skip_on_one` skips the jump for a 0 bit. Both ways take
  // the same cycles, the pin's direction changing on the same cycle; the
  // cycles are returned.
  int FloatingBit(INSTRUCTION_CODE skip_on_one, const OPERAND_RECORD& f, int bit) {
    const uint16_t one = NEW_LABEL(), out = NEW_LABEL();
    c_.Bit(skip_on_one, f, bit);
    c_.Goto(one);
    UartPinBit(c_, IC_BCF, s_.xmit);
    const uint16_t before = c_.record().op_count;
    SET_PIN_DIRECTION(c_.record(), s_.xmit, false);
    direction_ops_ = c_.record().op_count - before;
    c_.Goto(out);
    c_.Label(one);
    SET_PIN_DIRECTION(c_.record(), s_.xmit, true);
    Wait(c_, 2);
    c_.Label(out);
    return 5 + direction_ops_;
  }

  void OutputBit() {
    const OPERAND_RECORD status = Status();
    if (s_.float_high) {
      p_ += FloatingBit(invert_ ? IC_BTFSS : IC_BTFSC, status, code::kCarry);
    } else if (s_.mbus5) {
      const uint16_t one = NEW_LABEL(), out = NEW_LABEL(), lb = NEW_LABEL(), lc = NEW_LABEL();
      c_.Bit(IC_BTFSC, status, code::kCarry);
      c_.Goto(one);
      SET_PIN_DIRECTION(c_.record(), s_.xmit, false);
      UartPinBit(c_, IC_BCF, s_.xmit);
      c_.Literal(IC_MOVLW, kMbusWait);
      c_.F(IC_MOVWF, Scratch(1));
      c_.Label(lb);
      c_.F(IC_DECFSZ_F, Scratch(1));
      c_.Goto(lb);
      c_.Goto(out);
      c_.Label(one);
      SET_PIN_DIRECTION(c_.record(), s_.xmit, true);
      c_.Literal(IC_MOVLW, kMbusEchoWait);
      c_.F(IC_MOVWF, Scratch(1));
      c_.Label(lc);
      c_.F(IC_DECFSZ_F, Scratch(1));
      c_.Goto(lc);
      UartPinBit(c_, IC_BTFSC, s_.xmit);
      c_.Goto(out);
      c_.F(IC_INCF_F, MbusError());
      c_.Literal(IC_MOVLW, 1);
      c_.F(IC_MOVWF, cnt_);
      c_.Label(out);
      p_ += 4;
    } else {
      c_.Bit(IC_BTFSC, status, code::kCarry);
      Drive(true);
      c_.Bit(IC_BTFSS, status, code::kCarry);
      Drive(false);
      p_ += 4;
    }
  }

  // The read-back of a 1 sent on a shared line: RETURN low means another
  // sender pulled it, which ends the character with rs232_errors.6 set.
  // Both ways through take five cycles, so that a 0 bit lasts as long as
  // a 1 bit.
  void CollisionCheck(uint16_t go_on) {
    const uint16_t low = NEW_LABEL();
    if (s_.float_high) SKIP_IF_PIN_FLOATING(c_.record(), s_.xmit);
    else UartPinBit(c_, IC_BTFSS, s_.xmit);
    c_.Goto(low);
    UartPinBit(c_, IC_BTFSC, s_.return_pin);
    c_.Goto(go_on);
    c_.Bit(IC_BSF, Errors(), kErrorFlag);
    c_.Goto(end_);
    c_.Label(low);
    c_.F(IC_NOP, OPERAND_NONE());
    c_.F(IC_NOP, OPERAND_NONE());
    p_ += 5;
  }

  void DataBits() {
    NextBitIntoCarry();
    OutputBit();
    if (mm_) CollisionCheck(sent_);
    c_.Label(sent_);
    c_.Bit(IC_BSF, cnt_, kFlagData);
    c_.Goto(delay_);
    c_.Label(back_);
    c_.Bit(IC_BCF, cnt_, kFlagData);
    p_ += 3;
    if (s_.float_high || mm_) CollisionCheck(cont_);
    c_.Label(cont_);
    c_.F(IC_DECFSZ_F, cnt_);
    c_.Goto(next_);
    p_ += 3;
  }

  // The parity bit, a data bit's time after the last data bit; the stop
  // level follows it a bit's time later, as it follows a data bit.
  void ParityBit() {
    const bool even = s_.parity == 'E';
    if (!s_.mbus5) Wait(c_, 1);  // the data bits' path is a cycle longer
    int cycles = 4;
    if (s_.float_high) {
      // The parity bit in par.0 (even parity; odd: its complement) is the
      // level, sent as the data bits are.
      cycles = FloatingBit(even != invert_ ? IC_BTFSC : IC_BTFSS, par_reg_, 0);
    } else {
      c_.Bit(even ? IC_BTFSC : IC_BTFSS, par_reg_, 0);
      Drive(true);
      c_.Bit(even ? IC_BTFSS : IC_BTFSC, par_reg_, 0);
      Drive(false);
    }
    if (s_.mbus5) MbusWait(kMbusWait);
    c_.Bit(IC_BSF, cnt_, kFlagParity);
    c_.Goto(delay_);
    c_.Label(par_);
    c_.Bit(IC_BCF, cnt_, kFlagParity);
    // From the parity bit's output to the stop level: its block, the jump
    // into the delay, the dispatch past the other flags (two more with
    // extra stop bits) and the BCF above, plus T - p - 5 in the delay.
    if (!s_.mbus5) {
      const int edge = s_.float_high ? direction_ops_ + 1 : 0;
      const int path = cycles + 3 + 7 + (s_.stop > 1 ? 2 : 0) + 1 + (s_.float_high ? direction_ops_ - 1 : 0);
      Wait(c_, edge + p_ + 6 - path);
    }
  }

  void Tail() {
    if (copy_) {
      c_.F(IC_MOVF_W, Scratch(3));
      c_.F(IC_MOVWF, code::ByteOf(param_, 0));
    }
    if (t_ >= 10) Wait(c_, 3);
    if (s_.mbus5) SET_PIN_DIRECTION(c_.record(), s_.xmit, false);
    if (parity_) ParityBit();
    // Without parity the stop level comes after the last data bit's skip
    // out of the loop; nine bits (two more cycles in the loop) and a
    // floating line (whose edges come later in the bit) wait for it.
    else if (!s_.mbus5) Wait(c_, (nine_ ? 2 : 0) + (s_.float_high ? 2 : 0));
    if (s_.float_high) SET_PIN_DIRECTION(c_.record(), s_.xmit, !invert_);
    else Drive(true);
    if (s_.stop > 1) {
      c_.Literal(IC_MOVLW, s_.stop - 1);
      c_.F(IC_MOVWF, cnt_);
      c_.Label(stop_);
      c_.Bit(IC_BSF, cnt_, kFlagStop);
      c_.Goto(delay_);
      c_.Label(stopback_);
      c_.Bit(IC_BCF, cnt_, kFlagStop);
      // Each pass a bit's time: the data bits' path less the 9 cycles of
      // this loop's own.
      if (!s_.mbus5) Wait(c_, p_ - 9);
      c_.F(IC_DECFSZ_F, cnt_);
      c_.Goto(stop_);
    }
    c_.Label(pad_);
    if (!s_.mbus5) {
      // The start bit's path to the first data bit's output, made a data
      // bit's: its fixed part is 12 cycles (the floating line's edge comes
      // later in the output block), the parity sum and the copy into the
      // third scratch byte run on it, and a ninth bit's two extra cycles.
      const int start_path = 12 + (parity_ ? 2 : 0) + (copy_ ? 2 : 0) + (nine_ ? 2 : 0) +
                             (s_.float_high ? direction_ops_ : 0);
      if (p_ - start_path > 0) Wait(c_, p_ - start_path);
      else Empty(c_);
    } else if (p_ - 17 > 3) {
      const uint16_t lg = NEW_LABEL();
      c_.Literal(IC_MOVLW, (p_ - 17) / 3);
      c_.F(IC_MOVWF, Scratch(2));
      c_.Label(lg);
      c_.F(IC_DECFSZ_F, Scratch(2));
      c_.Goto(lg);
    } else {
      Empty(c_);
    }
  }

  void DelayBlock() {
    int32_t d = t_ - p_;
    if (s_.mbus5) d -= kMbusBudget;
    if (s_.restart_wdt) d -= 1;
    if (d > kTxBudgetLimit || d < kBudgetFloor) throw Ecerror(kBaudRateOutOfRange, "");
    d -= 5;
    c_.Label(delay_);
    if (d > kLongPassTx) {
      d -= 1;
      const int32_t n = d / kLongPassTx;
      const uint16_t outer = NEW_LABEL(), inner = NEW_LABEL();
      c_.Literal(IC_MOVLW, n);
      c_.F(IC_MOVWF, Scratch(1));
      c_.Label(outer);
      c_.F(IC_CLRF, Scratch(2));
      c_.Label(inner);
      c_.F(IC_DECFSZ_F, Scratch(2));
      c_.Goto(inner);
      c_.F(IC_DECFSZ_F, Scratch(1));
      c_.Goto(outer);
      d -= kLongPassTx * n;
    }
    if (d > 5) {
      d -= 2;
      const int32_t s = d / 3;
      CountDownBy(c_, Scratch(2), s);
      Wait(c_, d + 1 - 3 * s);
    } else {
      Wait(c_, d);
    }
    if (s_.restart_wdt) c_.F(IC_CLRWDT, OPERAND_NONE());
  }

  void Dispatch() {
    JumpIfSet(c_, cnt_, kFlagStart, first_);
    JumpIfSet(c_, cnt_, kFlagData, back_);
    if (s_.stop > 1) JumpIfSet(c_, cnt_, kFlagStop, stopback_);
    if (parity_) JumpIfSet(c_, cnt_, kFlagParity, par_);
    if (s_.mbus5) {
      SET_PIN_DIRECTION(c_.record(), s_.xmit, true);
      Empty(c_);
    }
    if (s_.enable != 0xFFFF) OUTPUT_LOW_PIN(c_.record(), s_.enable);
    c_.Label(end_);
    EMIT_CGEN(c_.record(), kUartOptimiserControl, 0);
  }

  Code& c_;
  const RS232_STREAM_RECORD& s_;
  const bool invert_, parity_, nine_, mm_;
  const int32_t t_;
  bool copy_ = false;
  int32_t p_ = 0;
  int direction_ops_ = 0;  // instructions of a direction change of XMIT
  OPERAND_RECORD param_, cnt_, par_reg_;
  uint16_t end_ = 0, pad_ = 0, first_ = 0, next_ = 0, sent_ = 0, delay_ = 0, back_ = 0, cont_ = 0, par_ = 0, stop_ = 0,
           stopback_ = 0;
};

// ---- receive -------------------------------------------------------------

class Receiver {
 public:
  Receiver(Code& c, const RS232_STREAM_RECORD& s)
      : c_(c), s_(s), invert_(s.normal_polarity == 0), t_(int32_t(RS232_BIT_CYCLES(s))) {
    // Nine bits are shifted into `data` (the third scratch byte takes the
    // ninth bit with LONG_DATA), so the copy is for eight bits or fewer.
    fast_ = s.baud > 64000 && EXTRA_SCRATCH_NEEDED() && s.bits != 9;
    save_fsr_ = IS_14BIT_OR_PIC18() && int64_t(s.clock / 4) / s.baud - 20 > 775;
    extra_bit_ = s.parity != 'N' || (s.debugger && ICD_MODE());
  }

  void Build() {
    for (uint16_t* l : {&wait_, &half_, &bit_, &got_, &back_, &par_, &delay_, &end_}) *l = NEW_LABEL();
    EMIT_CGEN(c_.record(), kUartOptimiserControl, 1);
    if (save_fsr_) c_.Move(Scratch(2), code::Fsr());
    if (s_.debugger && ICD_MODE())
      EMIT_FUNCTION_CALL(c_.record(), s_.putchar_routine, OPERAND_CONST(1), OPERAND_NONE(), OPERAND_NONE());
    WaitForStart();
    Sample();
    Finish();
    DelayBlock();
    Dispatch();
  }

 private:
  // The line's level of a start bit skips (BTFSC normally, BTFSS inverted).
  INSTRUCTION_CODE SkipOnStart() const { return invert_ ? IC_BTFSS : IC_BTFSC; }

  void TimeoutPoll() {
    // The polls of one tenth of a bit time each, at least one.
    const double m = std::max(1.0, std::nearbyint(double(s_.timeout) * 1000.0 * s_.baud / 100000.0));
    TYPE_CODE type = TC_BYTE;
    int bytes = 1;
    if (m > 65535) type = TC_DWORD, bytes = 4;
    else if (m > 255) type = TC_WORD, bytes = 2;
    const uint32_t count = uint32_t(std::min(m, 4294967295.0));
    tc_ = c_.Temporary(type);
    // The bytes count down in nested DECFSZ loops, each outer byte once
    // more than its own value; each byte gets its extra count on its own,
    // without a carry into the next (a carry out of a byte of 0xFF would
    // add 256 polls).
    for (int k = 0; k < bytes; ++k) {
      const int extra = bytes > 1 ? 1 : 0;
      c_.Literal(IC_MOVLW, int((count >> (8 * k)) + extra) & 0xFF);
      c_.F(IC_MOVWF, code::ByteOf(tc_, k));
    }
    if (ErrorsDeclared()) c_.Bit(IC_BSF, Errors(), kErrorFlag);
    tc_bytes_ = bytes;
  }

  void WaitForStart() {
    if (s_.timeout) TimeoutPoll();
    SET_PIN_INPUT(c_.record(), s_.rcv);
    c_.Label(wait_);
    if (s_.restart_wdt) c_.F(IC_CLRWDT, OPERAND_NONE());
    if (s_.timeout) {
      const uint16_t poll = NEW_LABEL();
      OPERAND_RECORD us = OPERAND_CONST(int32_t(std::max<uint32_t>(1, 100000 / s_.baud)));
      GEN_DELAY_US(c_.record(), &us);
      EMIT_CGEN(c_.record(), kUartOptimiserControl, 1);
      for (int k = 0; k < tc_bytes_; ++k) {
        c_.F(IC_DECFSZ_F, code::ByteOf(tc_, k));
        c_.Goto(poll);
      }
      if (ErrorsDeclared()) c_.F(IC_CLRF, Errors());
      c_.F(IC_CLRF, Scratch(2));
      c_.Goto(end_);
      c_.Label(poll);
    }
    UartPinBit(c_, SkipOnStart(), s_.rcv);
    c_.Goto(wait_);
    c_.Literal(IC_MOVLW, s_.bits);
    c_.F(IC_MOVWF, Scratch(1));
    data_ = c_.Temporary(TC_BYTE);
    c_.F(IC_CLRF, data_);
    if (!s_.sample_early) {
      c_.Bit(IC_BSF, Scratch(1), kFlagStart);
      c_.Goto(delay_);
    }
    c_.Label(half_);
    c_.Bit(IC_BCF, Scratch(1), kFlagStart);
    c_.Goto(delay_);
  }

  void Sample() {
    if (s_.bits == 9) {
      const uint16_t eight = NEW_LABEL();
      c_.Label(bit_);
      c_.F(IC_DECFSZ_W, Scratch(1));
      c_.Goto(eight);
      c_.Bit(IC_BCF, Errors(), kErrorNinth);
      if (s_.long_data) c_.F(IC_CLRF, Scratch(3));
      UartPinBit(c_, invert_ ? IC_BTFSS : IC_BTFSC, s_.rcv);
      c_.Bit(IC_BSF, Errors(), kErrorNinth);
      if (s_.long_data) {
        c_.Bit(IC_BTFSC, Errors(), kErrorNinth);
        c_.F(IC_INCF_F, Scratch(3));
      }
      c_.Goto(got_);
      c_.Label(eight);
      c_.Bit(IC_BCF, Status(), code::kCarry);
      c_.F(IC_RRF_F, data_);
      UartPinBit(c_, invert_ ? IC_BTFSS : IC_BTFSC, s_.rcv);
      c_.Bit(IC_BSF, data_, 7);
      // Three cycles more than the eight-bit sample (DECFSZ, GOTO).
      q_ += 3;
    } else {
      if (fast_) {
        c_.F(IC_MOVF_W, data_);
        c_.F(IC_MOVWF, Scratch(3));
      }
      c_.Label(bit_);
      c_.Bit(IC_BCF, Status(), code::kCarry);
      UartPinBit(c_, invert_ ? IC_BTFSS : IC_BTFSC, s_.rcv);
      c_.Bit(IC_BSF, Status(), code::kCarry);
      c_.F(IC_RRF_F, fast_ ? Scratch(3) : data_);
    }
    c_.Label(got_);
    c_.Bit(IC_BSF, Scratch(1), kFlagData);
    c_.Goto(delay_);
    c_.Label(back_);
    c_.Bit(IC_BCF, Scratch(1), kFlagData);
    c_.F(IC_DECFSZ_F, Scratch(1));
    c_.Goto(bit_);
    if (extra_bit_) {
      c_.Bit(IC_BSF, Scratch(1), kFlagParity);
      c_.Goto(delay_);
      c_.Label(par_);
      c_.Bit(IC_BCF, Scratch(1), kFlagParity);
    }
  }

  void Finish() {
    if (save_fsr_) c_.Move(code::Fsr(), Scratch(2));
    c_.F(IC_MOVF_W, fast_ ? Scratch(3) : data_);
    c_.F(IC_MOVWF, Scratch(2));
    for (int k = s_.bits; k < 8; ++k) {
      c_.F(IC_RRF_F, Scratch(2));
      q_ += 1;
    }
    // A Word value of fewer than nine bits has a high byte of 0.
    if (s_.long_data && s_.bits != 9) c_.F(IC_CLRF, Scratch(3));
    c_.Goto(end_);
  }

  void DelayBlock() {
    int32_t r = t_ - q_;
    if (r > kRxBudgetLimit || r < kBudgetFloor) throw Ecerror(kBaudRateOutOfRange, "");
    c_.Label(delay_);
    if (r >= kLongPassRx + 1) {
      r -= 1;
      const int32_t n = r / kLongPassRx;
      const OPERAND_RECORD passes = c_.Temporary(TC_BYTE);
      const uint16_t outer = NEW_LABEL(), inner = NEW_LABEL();
      c_.Literal(IC_MOVLW, n);
      c_.F(IC_MOVWF, passes);
      c_.Label(outer);
      c_.Literal(IC_MOVLW, 0);
      c_.Bit(IC_BTFSC, Scratch(1), kFlagStart);
      c_.Literal(IC_MOVLW, kStartPasses);
      c_.F(IC_MOVWF, Scratch(2));
      c_.Label(inner);
      c_.F(IC_DECFSZ_F, Scratch(2));
      c_.Goto(inner);
      c_.F(IC_DECFSZ_F, passes);
      c_.Goto(outer);
      r -= kLongPassRx * n;
    }
    r -= 5;
    if (r > 9) {
      r -= 3;
      const int32_t s = r / 3;
      const uint16_t loop = NEW_LABEL();
      c_.Literal(IC_MOVLW, s);
      c_.Bit(IC_BTFSC, Scratch(1), kFlagStart);
      // The start bit's shortened wait is at least one pass: a jump to the
      // sampling from here would keep the start flag set, and every later
      // wait would jump there too, without end.
      c_.Literal(IC_MOVLW, std::max<int32_t>(1, r / 11));
      c_.F(IC_MOVWF, Scratch(2));
      c_.Label(loop);
      c_.F(IC_DECFSZ_F, Scratch(2));
      c_.Goto(loop);
      r -= 3 * s;
    }
    // Short waits only: a longer one counts in scratch byte 1, the bit
    // counter here.
    for (; r > 0; r -= std::min<int32_t>(r, kShortWait)) Wait(c_, std::min<int32_t>(r, kShortWait));
  }

  void Dispatch() {
    JumpIfSet(c_, Scratch(1), kFlagStart, half_);
    JumpIfSet(c_, Scratch(1), kFlagData, back_);
    if (extra_bit_) JumpIfSet(c_, Scratch(1), kFlagParity, par_);
    c_.Goto(bit_);
    c_.Label(end_);
    EMIT_CGEN(c_.record(), kUartOptimiserControl, 0);
  }

  Code& c_;
  const RS232_STREAM_RECORD& s_;
  const bool invert_;
  const int32_t t_;
  bool fast_ = false, save_fsr_ = false, extra_bit_ = false;
  int32_t q_ = 11;
  int tc_bytes_ = 0;
  OPERAND_RECORD tc_, data_;
  uint16_t wait_ = 0, half_ = 0, bit_ = 0, got_ = 0, back_ = 0, par_ = 0, delay_ = 0, end_ = 0;
};

std::string StreamSuffix() { return std::to_string(CURRENT_RS232_STREAM_NUMBER()) + "_"; }

bool HasPins(const RS232_STREAM_RECORD& s) { return s.xmit != 0 || s.rcv != 0; }

}  // namespace

void BUILD_PUTCHAR_ROUTINE(uint32_t line) {
  RS232_STREAM_RECORD& s = CURRENT_RS232_STREAM();
  if (s.float_high || s.bits == 9 || s.multi_master_pre || s.timeout) Errors();
  if (s.mbus5) MbusError();
  s.signature = StreamSuffix();
  const TYPE_CODE type = s.long_data ? TC_WORD : TC_BYTE;
  const RS232_STREAM_RECORD copy = s;
  s.putchar_routine = code::LIBRARY_ROUTINE(
      "PUTCHAR_" + StreamSuffix(), 0, 1, type, 0, TC_BYTE,
      [&copy, type](Code& c, uint16_t routine) {
        if (!HasPins(copy)) return c.F(IC_MOVF_W, code::Parameter(routine, 1, type));
        Transmitter(c, routine, copy).Build();
      },
      line);
  if (!HasPins(s)) LIBRARY_STATE().putc_routine = s.putchar_routine;
}

void BUILD_GETCH_ROUTINE(uint32_t line) {
  RS232_STREAM_RECORD& s = CURRENT_RS232_STREAM();
  if (s.bits == 9 || s.timeout) Errors();
  // A Word value comes back in scratch bytes 2 and 3.
  if (s.long_data) NEED_EXTRA_SCRATCH();
  const RS232_STREAM_RECORD copy = s;
  s.getch_routine = code::LIBRARY_ROUTINE(
      "GETCH_" + StreamSuffix() + (s.restart_wdt ? "_R" : ""), s.long_data ? TC_WORD : TC_BYTE, 0, TC_BYTE, 0, TC_BYTE,
      [&copy](Code& c, uint16_t) {
        if (!HasPins(copy)) {
          c.F(IC_NOP, OPERAND_NONE());
          return c.F(IC_MOVWF, Scratch(2));
        }
        Receiver(c, copy).Build();
      },
      line);
  if (!HasPins(s)) LIBRARY_STATE().getc_routine = s.getch_routine;
}

}  // namespace lusk
