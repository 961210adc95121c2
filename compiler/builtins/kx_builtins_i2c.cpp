// I2C streams in software. Each #use i2c adds a numbered stream (from 1)
// on two pins, master or slave, and builds the stream's byte routines
// (write and read, with bit delays worked out from the clock); start and
// stop conditions are emitted in line. A line is released either by making
// its pin an input (float high, the default, for buses with pull-ups) or
// by driving it high. The 12-bit core has no synchronous serial port, so
// the hardware state query is refused.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_delay.h"
#include "builtins/kx_builtins_frame.h"
#include "builtins/kx_builtins_pins.h"
#include "expr/kx_expr_calls.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_builtin_table.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_chips_periph.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_image_options.h"
#include "frontend/kx_read_macros.h"

namespace lusk {

namespace {

using code::Code;
using code::Register;
using code::Scratch;

constexpr size_t kStreamLimit = 255;
constexpr int kOptimiserControl = 6;

struct I2C_STREAM_RECORD {
  bool master = true, restart_wdt = false, stretch = true, multi_master = false, float_high = true, open = false,
       smbus = false;
  uint8_t address = 0;
  uint16_t scl = 40, sda = 41;
  uint32_t speed = 100000;
  std::string name;
  uint16_t read_routine = 0, write_routine = 0;
};

struct I2cState {
  std::vector<I2C_STREAM_RECORD> streams;  // stream n at n - 1
  uint8_t current = 0;
  int32_t bus_collision = -1;  // the multi-master collision variable's symbol
};

I2cState& I2c() {
  static I2cState state;
  return state;
}

I2C_STREAM_RECORD& Current() { return I2c().streams.at(I2c().current - 1); }

// Generators set the pin layer's I2C mode while they emit (every port
// through its direction shadow).
class PinModeScope {
 public:
  PinModeScope() : saved_(I2C_PIN_MODE()) { I2C_PIN_MODE() = 1; }
  ~PinModeScope() { I2C_PIN_MODE() = saved_; }

 private:
  uint8_t saved_;
};

// ---- the options of #use i2c -------------------------------------------------

[[noreturn]] void BadOption(const std::string& word) { throw Ecerror(kOptionInvalid, "Bad Option: " + word); }

uint32_t Speed(std::string& text, bool has_value, uint32_t fallback, const std::string& word) {
  if (!has_value) return fallback;
  const int32_t v = PARSE_OPTION_NUMBER(text, ",)");
  if (v <= 0) throw Ecerror(kUseValueOutOfRange, "Must not be 0: " + word);
  return uint32_t(v);
}

void ApplyOption(I2C_STREAM_RECORD& r, const std::string& word, bool has_value, std::string& text, uint8_t n) {
  const auto number = [&] { return PARSE_OPTION_NUMBER(text, ",)"); };
  if (word == "SCL" && has_value) r.scl = uint16_t(number());
  else if (word == "SDA" && has_value) r.sda = uint16_t(number());
  else if (word == "ADDRESS" && has_value) r.address = uint8_t(number());
  else if (word == "RESTART_WDT") r.restart_wdt = true;
  else if (word == "MASTER") r.master = true;
  else if (word == "NOFLOAT_HIGH") r.float_high = false;
  else if (word == "SMBUS") r.smbus = true;
  else if (word == "MULTI_MASTER") r.master = r.multi_master = true;
  else if (word == "SLAVE") r.master = false;
  else if ((word == "DATA_HOLD" || word == "ADDRESS_HOLD" || word == "SDA_HOLD") && DEVICE_ADV_SSP() > 1) {
  } else if (word == "FAST") r.speed = Speed(text, has_value, 400000, word);
  else if (word == "SLOW") r.speed = Speed(text, has_value, 100000, word);
  else if (word == "I2C1") r.sda = SSP_PIN(1, 'I'), r.scl = SSP_PIN(1, 'C');
  else if (word == "I2C2") r.sda = SSP_PIN(2, 'I'), r.scl = SSP_PIN(2, 'C');
  else if (word == "MASK" && has_value && !r.master && DEVICE_I2C_SLAVE() > 1) number();
  else if (word == "NO_STRETCH") r.stretch = false;
  else if (word == "NOFORCE_SW" || word == "FORCE_HW" || word == "FORCE_SW") {
  } else if (word == "STREAM" && has_value) {
    std::string value;
    char stop = 0;
    SCAN_OPTION_VALUE(text, ",)", stop, value);
    if (value.empty() || !(std::isalpha(uint8_t(value[0])) || value[0] == '_')) BadOption(word);
    r.name = value.substr(0, 32);
    DEFINE_CONSTANT_NAME(r.name, n);
    if (stop == ')') text = ")" + text;
  } else {
    BadOption(word);
  }
}

void ReadI2cOptions(I2C_STREAM_RECORD& r, std::string text, uint8_t n) {
  bool closed = false;
  while (!text.empty() && !closed) {
    std::string word;
    char stop = 0;
    SCAN_OPTION_VALUE(text, "=,)", stop, word);
    if (word.empty() && stop != '=') {
      closed = stop == ')';
      continue;
    }
    ApplyOption(r, word, stop == '=', text, n);
    if (stop == ')') closed = true;
    else if (stop == '=' && !text.empty() && text[0] == ')') text.erase(0, 1), closed = true;
  }
  if (!closed) throw Ecerror(kExpectingCloseParen, "");
  CHECK_OPTION_END(text);
}

// ---- code of one stream ---------------------------------------------------------

class I2cCode {
 public:
  I2cCode(Code& c, const I2C_STREAM_RECORD& s) : c_(c), s_(s) {}

  void PinBit(INSTRUCTION_CODE code, uint16_t pin) {
    const uint16_t mapped = MAP_BIT_ADDRESS(pin);
    c_.Bit(code, OPERAND_ADDR(uint16_t(mapped / 8)), mapped % 8);
  }

  // A line released (1, floating high or driven high) or pulled low (0).
  void DrivePin(uint16_t pin, bool level) {
    if (s_.float_high) SET_PIN_DIRECTION(c_.record(), pin, level);
    else PinBit(level ? IC_BSF : IC_BCF, pin);
  }
  // Whether driving a line takes more than one instruction.
  bool DriveIsLong() const { return s_.float_high; }

  // A wait that makes the master's clock phase around it last at least
  // half a bit time, and at least the bus's shortest low phase (4.7 us in
  // standard mode, 1.3 us in fast mode; the high minimums are shorter), so
  // that the clock never runs above the asked rate. Every phase of the
  // master routines holds one; of the phase's own instructions only the
  // fewest any phase has are counted: the level change that ends it and
  // at least a DECFSZ and GOTO, or two skip tests, or a CLRF and a test.
  // 'H' and 'L' name the place in the routines.
  void BitDelay(char) {
    constexpr int32_t kFewestPhaseCycles = 4;
    const double clock = double(LIBRARY_STATE().clock_frequency);
    const double shortest_low_us = s_.speed > 100000 ? 1.3 : 4.7;
    const double half = std::max(clock / (double(s_.speed) * 8.0), shortest_low_us * clock / 4e6);
    WaitAtLeast(int32_t(std::ceil(half - 1e-9)) - kFewestPhaseCycles);
  }

  // The slave's hold of the clock after a byte: half a bit time less the
  // code around it.
  void SlaveHold() {
    const double half = double(LIBRARY_STATE().clock_frequency) / (double(s_.speed) * 8.0);
    WaitAtLeast(std::max(int32_t(std::lround(half)) - 13, int32_t(1)));
  }

  // At least c instruction cycles (with CLRWDT in them under restart_wdt).
  void WaitAtLeast(int32_t c) {
    if (c <= 0) return;
    if (!s_.restart_wdt) {
      if (c < 7) return Wait(c);
      return Countdown(std::min((c + 1) / 3, 255), false);  // 3n + 1 cycles
    }
    if (c >= 7) return Countdown(std::min((c + 2) / 4, 255), true);  // 4n + 1 cycles
    EMIT_MACH_CODE(c_.record(), IC_CLRWDT, OK_NONE, 0, 0);
    Wait(c - 1);
  }

  // L: BTFSS pin (BTFSC for low); GOTO L - waits for the level.
  void WaitFor(uint16_t pin, bool high) {
    const uint16_t loop = NEW_LABEL();
    c_.Label(loop);
    PinBit(high ? IC_BTFSS : IC_BTFSC, pin);
    c_.Goto(loop);
  }

  // SCL released, then (with clock stretching) waited for.
  void ReleaseClock() {
    DrivePin(s_.scl, true);
    if (s_.stretch) WaitFor(s_.scl, true);
  }

  void ClockLow() {
    PinBit(IC_BCF, s_.scl);
    DrivePin(s_.scl, false);
  }

  void MasterWrite(const OPERAND_RECORD& byte) {
    const OPERAND_RECORD count = Scratch(2);
    const uint16_t loop = NEW_LABEL(), end = NEW_LABEL();
    c_.Literal(IC_MOVLW, 8);
    c_.F(IC_MOVWF, count);
    c_.Label(loop);
    BitDelay('H');
    ClockLow();
    BitDelay('L');
    c_.F(IC_RLF_F, byte);
    PinBit(IC_BCF, s_.sda);
    if (DriveIsLong() || s_.multi_master) {
      const uint16_t zero = NEW_LABEL(), sent = NEW_LABEL();
      c_.Bit(IC_BTFSS, code::Status(), code::kCarry);
      c_.Goto(zero);
      DrivePin(s_.sda, true);
      if (s_.multi_master) {
        BitDelay('H');
        PinBit(IC_BTFSC, s_.sda);
        c_.Goto(sent);
        c_.Literal(IC_MOVLW, 2);
        c_.F(IC_MOVWF, count);
        DrivePin(s_.scl, true);
        DrivePin(s_.sda, true);
        c_.Goto(end);
      }
      c_.Goto(sent);
      c_.Label(zero);
      DrivePin(s_.sda, false);
      c_.Label(sent);
      EMIT_MACH_CODE(c_.record(), IC_NOP, OK_NONE, 0, 0);
    } else {
      c_.Bit(IC_BTFSC, code::Status(), code::kCarry);
      DrivePin(s_.sda, true);
      c_.Bit(IC_BTFSS, code::Status(), code::kCarry);
      DrivePin(s_.sda, false);
    }
    if (s_.smbus) {
      EMIT_MACH_CODE(c_.record(), IC_NOP, OK_NONE, 0, 0);
      if (LIBRARY_STATE().clock_frequency > 15000000) EMIT_MACH_CODE(c_.record(), IC_NOP, OK_NONE, 0, 0);
    }
    ReleaseClock();
    c_.F(IC_DECFSZ_F, count);
    c_.Goto(loop);
    // The acknowledge bit.
    BitDelay('H');
    ClockLow();
    EMIT_MACH_CODE(c_.record(), IC_NOP, OK_NONE, 0, 0);
    DrivePin(s_.sda, true);
    BitDelay('L');
    BitDelay('L');
    ReleaseClock();
    c_.F(IC_CLRF, count);
    BitDelay('L');
    PinBit(IC_BTFSC, s_.sda);
    c_.Bit(IC_BSF, count, 0);
    ClockLow();
    PinBit(IC_BCF, s_.sda);
    DrivePin(s_.sda, false);
    if (!s_.multi_master) return;
    c_.Label(end);  // a lost arbitration comes here
    EMIT_MACH_CODE(c_.record(), IC_NOP, OK_NONE, 0, 0);
  }

  void MasterRead() {
    const OPERAND_RECORD count = c_.Temporary(TC_BYTE), keep = c_.Temporary(TC_BYTE);
    const uint16_t loop = NEW_LABEL();
    c_.Move(keep, Scratch(1));
    c_.Literal(IC_MOVLW, 8);
    c_.F(IC_MOVWF, count);
    c_.Label(loop);
    DrivePin(s_.sda, true);
    BitDelay('L');
    ReleaseClock();
    PinBit(IC_BTFSC, s_.sda);
    c_.Bit(IC_BSF, code::Status(), code::kCarry);
    PinBit(IC_BTFSS, s_.sda);
    c_.Bit(IC_BCF, code::Status(), code::kCarry);
    c_.F(IC_RLF_F, Scratch(2));
    BitDelay('H');
    DrivePin(s_.scl, false);
    PinBit(IC_BCF, s_.scl);
    c_.F(IC_DECFSZ_F, count);
    c_.Goto(loop);
    // The acknowledge: a flag not 0 pulls SDA low.
    DrivePin(s_.sda, true);
    BitDelay('L');
    if (s_.float_high) PinBit(IC_BCF, s_.sda);
    c_.F(IC_MOVF_F, keep);
    if (!DriveIsLong()) {
      c_.Bit(IC_BTFSS, code::Status(), code::kZero);
      DrivePin(s_.sda, false);
    } else {
      const uint16_t done = NEW_LABEL();
      c_.Bit(IC_BTFSC, code::Status(), code::kZero);
      c_.Goto(done);
      DrivePin(s_.sda, false);
      c_.Label(done);
      EMIT_MACH_CODE(c_.record(), IC_NOP, OK_NONE, 0, 0);
    }
    ReleaseClock();
    BitDelay('H');
    ClockLow();
    BitDelay('L');
    PinBit(IC_BCF, s_.sda);
    DrivePin(s_.sda, false);
  }

  // L: BTFSC SCL; GOTO L - waits while SCL is high.
  void WaitClockLow() { WaitFor(s_.scl, false); }

  void SlaveWrite(const OPERAND_RECORD& byte) {
    const OPERAND_RECORD count = Scratch(2);
    const uint16_t loop = NEW_LABEL();
    c_.Literal(IC_MOVLW, 8);
    c_.F(IC_MOVWF, count);
    DrivePin(s_.scl, true);
    DrivePin(s_.sda, false);
    c_.Label(loop);
    WaitClockLow();
    c_.F(IC_RLF_F, byte);
    c_.Bit(IC_BTFSC, code::Status(), code::kCarry);
    PinBit(IC_BSF, s_.sda);
    c_.Bit(IC_BTFSS, code::Status(), code::kCarry);
    PinBit(IC_BCF, s_.sda);
    WaitFor(s_.scl, true);
    c_.F(IC_DECFSZ_F, count);
    c_.Goto(loop);
    WaitClockLow();
    if (!s_.float_high) DrivePin(s_.sda, true);
    SET_PIN_DIRECTION(c_.record(), s_.sda, true);
    WaitFor(s_.scl, true);
    c_.F(IC_CLRF, count);
    PinBit(IC_BTFSC, s_.sda);
    c_.Bit(IC_BSF, count, 0);
    SlaveHold();
    DrivePin(s_.scl, false);
    PinBit(IC_BCF, s_.scl);
  }

  void SlaveRead() {
    const OPERAND_RECORD count = c_.Temporary(TC_BYTE);
    const uint16_t loop = NEW_LABEL();
    c_.Literal(IC_MOVLW, 8);
    c_.F(IC_MOVWF, count);
    DrivePin(s_.scl, true);
    DrivePin(s_.sda, true);
    c_.Label(loop);
    WaitClockLow();
    WaitFor(s_.scl, true);
    PinBit(IC_BTFSC, s_.sda);
    c_.Bit(IC_BSF, code::Status(), code::kCarry);
    PinBit(IC_BTFSS, s_.sda);
    c_.Bit(IC_BCF, code::Status(), code::kCarry);
    c_.F(IC_RLF_F, Scratch(2));
    c_.F(IC_DECFSZ_F, count);
    c_.Goto(loop);
    WaitClockLow();
    DrivePin(s_.sda, false);
    PinBit(IC_BCF, s_.sda);
    WaitFor(s_.scl, true);
    SlaveHold();
    DrivePin(s_.scl, false);
    PinBit(IC_BCF, s_.scl);
  }

  void Start(bool open) {
    if (!s_.master) {
      DrivePin(s_.scl, true);
      DrivePin(s_.sda, true);
      WaitFor(s_.sda, true);
      const uint16_t high = NEW_LABEL();
      c_.Label(high);
      PinBit(IC_BTFSS, s_.scl);
      c_.Goto(high);
      PinBit(IC_BTFSC, s_.scl);
      c_.Goto(high);
      OUTPUT_LOW_PIN(c_.record(), s_.scl);
      return;
    }
    DrivePin(s_.sda, true);
    BitDelay('H');
    DrivePin(s_.scl, true);
    BitDelay('L');
    if (s_.multi_master && s_.stretch && !open) BusFreeWait();
    if (open) WaitFor(s_.scl, true);
    PinBit(IC_BCF, s_.sda);
    DrivePin(s_.sda, false);
    BitDelay('H');
    ClockLow();
    if (s_.multi_master) {
      c_.Literal(IC_MOVLW, 0);
      c_.F(IC_MOVWF, OPERAND_VAR(I2c().bus_collision, TC_BYTE));
    }
  }

  // Both lines high for a while before a start on a shared bus.
  void BusFreeWait() {
    const uint16_t again = NEW_LABEL(), test = NEW_LABEL();
    const double n = double(LIBRARY_STATE().clock_frequency) / (double(s_.speed) * 28.0);
    c_.Label(again);
    c_.Literal(IC_MOVLW, int(std::lround(n)));
    c_.F(IC_MOVWF, Scratch(1));
    c_.Label(test);
    PinBit(IC_BTFSS, s_.scl);
    c_.Goto(again);
    PinBit(IC_BTFSS, s_.sda);
    c_.Goto(again);
    c_.F(IC_DECFSZ_F, Scratch(1));
    c_.Goto(test);
  }

  void Stop() {
    if (!s_.master) {
      DrivePin(s_.scl, true);
      DrivePin(s_.sda, true);
      return;
    }
    DrivePin(s_.sda, false);
    EMIT_MACH_CODE(c_.record(), IC_NOP, OK_NONE, 0, 0);
    BitDelay('L');
    DrivePin(s_.scl, true);
    if (s_.stretch) WaitFor(s_.scl, true);
    BitDelay('H');
    Wait(3);
    DrivePin(s_.sda, true);
    BitDelay('H');
  }

 private:
  void Wait(int32_t cycles) {
    if (cycles <= 0) return;
    EMIT_DELAY_CYCLES(c_.record(), cycles);
    EMIT_CGEN(c_.record(), kOptimiserControl, 1);
  }

  // MOVLW n; MOVWF s1; L: [CLRWDT;] DECFSZ s1,F; GOTO L.
  void Countdown(int n, bool clear_watchdog) {
    const uint16_t loop = NEW_LABEL();
    c_.Literal(IC_MOVLW, n);
    c_.F(IC_MOVWF, Scratch(1));
    c_.Label(loop);
    if (clear_watchdog) EMIT_MACH_CODE(c_.record(), IC_CLRWDT, OK_NONE, 0, 0);
    c_.F(IC_DECFSZ_F, Scratch(1));
    c_.Goto(loop);
  }

  Code& c_;
  const I2C_STREAM_RECORD& s_;
};

// ---- the routines and built-ins -------------------------------------------------

void BuildRoutines(I2C_STREAM_RECORD& s, uint8_t n, uint32_t line) {
  const I2C_STREAM_RECORD copy = s;
  s.write_routine = code::LIBRARY_ROUTINE(
      "I2C_WRITE_" + std::to_string(n), TC_BYTE, 1, TC_BYTE, 0, TC_BYTE,
      [&copy](Code& c, uint16_t routine) {
        PinModeScope scope;
        EMIT_CGEN(c.record(), kOptimiserControl, 1);
        I2cCode i2c(c, copy);
        const OPERAND_RECORD byte = code::Parameter(routine, 1, TC_BYTE);
        if (copy.master) i2c.MasterWrite(byte);
        else i2c.SlaveWrite(byte);
        c.F(IC_MOVF_W, Scratch(2));
      },
      line);
  s.read_routine = code::LIBRARY_ROUTINE(
      "I2C_READ_" + std::to_string(n), TC_BYTE, 0, TC_BYTE, 0, TC_BYTE,
      [&copy](Code& c, uint16_t) {
        PinModeScope scope;
        EMIT_CGEN(c.record(), kOptimiserControl, 1);
        I2cCode i2c(c, copy);
        if (copy.master) i2c.MasterRead();
        else i2c.SlaveRead();
        c.F(IC_MOVF_W, Scratch(2));
      },
      line);
}

// A stream argument: a constant from 1 to the stream count, made current.
void SelectStream(const OPERAND_RECORD& stream) {
  if (stream.kind != OK_CONST || stream.value < 1 || stream.value > int32_t(I2c().streams.size()))
    throw Ecerror(kBadStream, "");
  I2c().current = uint8_t(stream.value);
}

void RequireStream() {
  if (I2c().current == 0) throw Ecerror(kBadStream, "");
}

void GenI2cStart(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count >= 1) SelectStream(a[0]);
  RequireStream();
  I2C_STREAM_RECORD& s = Current();
  if (count >= 2 && a[1].kind == OK_CONST && a[1].value != 0) s.open = a[1].value == 2;
  PinModeScope scope;
  Code c(r);
  I2cCode(c, s).Start(s.open);
  s.open = true;
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

void GenI2cStop(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count >= 1) SelectStream(a[0]);
  RequireStream();
  I2C_STREAM_RECORD& s = Current();
  PinModeScope scope;
  Code c(r);
  I2cCode(c, s).Stop();
  s.open = false;
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

void GenI2cRead(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count >= 2) SelectStream(a[0]);
  RequireStream();
  const OPERAND_RECORD ack = count >= 2 ? a[1] : count == 1 ? a[0] : OPERAND_CONST(1);
  EMIT_MOVE(r, Scratch(1), code::LowByte(ack));
  EMIT_FUNCTION_CALL(r, Current().read_routine, OPERAND_NONE(), OPERAND_W_TYPED(TC_BYTE), OPERAND_NONE());
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

void GenI2cWrite(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count >= 2) SelectStream(a[0]), ++a;
  RequireStream();
  EMIT_FUNCTION_CALL(r, Current().write_routine, a[0], OPERAND_W_TYPED(TC_BYTE), OPERAND_NONE());
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

// The state of a hardware slave port, which no 12-bit part has.
void GenI2cIsrState(EXPR_RECORD&, OPERAND_RECORD*, uint8_t, uint16_t) {
  throw Ecerror(kOptionInvalid, "Chip does not have H/W SSP");
}

void GenI2cSlaveAddr(EXPR_RECORD&, OPERAND_RECORD*, uint8_t, uint16_t) {}

void RegisterI2cBuiltins(bool slave) {
  if (!IS_BUILTIN_HANDLER(GenI2cRead)) {
    REGISTER_BUILTIN_EX(GenI2cRead, "I2C_READ", 32, 0, "");
    REGISTER_BUILTIN_EX(GenI2cWrite, "I2C_WRITE", 33, 0, "");
    REGISTER_BUILTIN_EX(GenI2cStart, "I2C_START", 32, 0, "");
    REGISTER_BUILTIN_EX(GenI2cStop, "I2C_STOP", 16, 0, "");
    REGISTER_BUILTIN_EX(GenI2cIsrState, "I2C_ISR_STATE", 16, 0, "");
  }
  if (slave && !IS_BUILTIN_HANDLER(GenI2cSlaveAddr)) REGISTER_BUILTIN_EX(GenI2cSlaveAddr, "I2C_SLAVEADDR", 33, 0, "");
}

// A slave address the bus reserves, on the parts whose ids say so.
void CheckSlaveAddress(const I2C_STREAM_RECORD& s) {
  const uint16_t id = DEVICE_ID();
  const int tail = id % 100;
  const bool flagged = tail == 10 || tail == 20 || tail == 22 || tail == 25 || tail == 80;
  if (!s.master && id > 999 && (s.address < 16 || s.address > 240) && flagged) {
    SET_ERROR_DETAIL("Address is reserved");
    REPORT_DIAGNOSTIC(kOptionMayBeWrong, kPosToken);
  }
}

}  // namespace

void USE_I2C_DIRECTIVE(const std::string& options, uint32_t line) {
  I2cState& state = I2c();
  if (state.streams.size() >= kStreamLimit) throw Ecerror(kLimitReached, "I2C streams");
  state.streams.emplace_back();
  const uint8_t n = uint8_t(state.streams.size());
  state.current = n;
  I2C_STREAM_RECORD& s = state.streams.back();
  ReadI2cOptions(s, options, n);
  CheckSlaveAddress(s);
  RegisterI2cBuiltins(!s.master);
  if (s.multi_master && state.bus_collision == -1)
    state.bus_collision = DECLARE_GLOBAL_VARIABLE(ADD_ID("@i2C[STDI2C].BUSCOL"), 3, TC_BYTE);
  BuildRoutines(s, n, line);
}

void InstallI2cBuiltins() {
  SET_USE_HANDLER("I2C",
                  [](const std::string&, const std::string& rest, uint32_t line) { USE_I2C_DIRECTIVE(rest, line); });
  ADD_LIBRARY_RESET([] { I2c() = I2cState{}; });
}

}  // namespace lusk
