// SPI streams in software. Each #use spi adds a numbered stream (from 1,
// at most 32), puts its pins into their idle state in the start-up code
// and builds the stream's transfer routine, which shifts data out on DO
// and in from DI around each clock edge, with the clock phases timed in
// instruction cycles; SPI_XFER calls it. The 12-bit core has no
// synchronous serial port: a request for one is refused.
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
#include "frontend/kx_ids_init.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_image_options.h"

namespace lusk {

namespace {

using code::Code;
using code::Register;
using code::Scratch;

constexpr size_t kSpiStreamLimit = 32;
constexpr int32_t kLongestPhase = 750;
constexpr int kSpiOptimiserControl = 6;

struct SPI_STREAM_RECORD {
  bool master = true, sample_rise = false, lsb_first = false, hardware = false, no_init = false;
  int32_t clock_high = 0, clock_low = 0, sample_delay = 0, enable_delay = 0;
  uint16_t di = 0, dout = 0, clk = 0, enable = 0, load = 0, diagnostic = 0;
  uint8_t bits = 32, samples = 1, load_active = 1, idle = 0, enable_active = 1;
  std::string name;
  uint16_t routine = 0;
};

struct SpiState {
  std::vector<SPI_STREAM_RECORD> streams;  // stream n at n - 1
  uint8_t current = 0;
  uint8_t hardware_requests = 0;
};

SpiState& Spi() {
  static SpiState state;
  return state;
}

[[noreturn]] void NoHardware() {
  ++Spi().hardware_requests;
  throw Ecerror(kOptionInvalid, "Chip does not have H/W SSP");
}

[[noreturn]] void BadSpiOption(const std::string& why, const std::string& word) {
  throw Ecerror(kOptionInvalid, why + word);
}

int DataBytes(uint8_t bits) { return bits <= 8 ? 1 : bits <= 16 ? 2 : 4; }
TYPE_CODE DataType(uint8_t bits) { return bits <= 8 ? TC_BYTE : bits <= 16 ? TC_WORD : TC_DWORD; }
// The register the routine leaves its value in: scratch byte 2 for one or
// two bytes, scratch byte 1 for four.
uint16_t ResultRegister(uint8_t bits) { return uint16_t(Scratch(DataBytes(bits) == 4 ? 1 : 2).value); }

// ---- the options of #use spi ----------------------------------------------

// Instruction cycles of t microseconds at the clock; 0 is refused.
int32_t CyclesOf(double t, const std::string& word) {
  if (t <= 0) BadSpiOption("Must not be 0: ", word);
  return int32_t(std::lround(double(LIBRARY_STATE().clock_frequency) / 4.0 * t / 1000000.0));
}

int32_t Limited(int32_t cycles, const char* why, const std::string& word) {
  if (cycles > kLongestPhase) BadSpiOption(why, word);
  return cycles;
}

void ApplyMode(SPI_STREAM_RECORD& r, int32_t mode, const std::string& word) {
  if (mode != 0 && mode != 1 && mode != 2 && mode != 3 && mode != 10 && mode != 11) BadSpiOption("Invalid Mode: ", word);
  r.idle = mode == 0 || mode == 1 ? 0 : 1;
  r.sample_rise = mode == 0 || mode == 3 || mode == 11;
}

uint8_t Level(int32_t v, const std::string& word) {
  if (v > 1 || v < 0) BadSpiOption("Expect 0 or 1: ", word);
  return uint8_t(v != 0);
}

void ApplySpiValue(SPI_STREAM_RECORD& r, const std::string& word, std::string& text, uint8_t n) {
  if (word == "STREAM") {
    std::string value;
    char stop = 0;
    SCAN_OPTION_VALUE(text, ",)", stop, value);
    if (value.empty() || !(std::isalpha(uint8_t(value[0])) || value[0] == '_')) BadSpiOption("Bad Option: ", word);
    r.name = value.substr(0, 32);
    DEFINE_CONSTANT_NAME(r.name, n);
    if (stop == ')') text = ")" + text;
    return;
  }
  const int32_t v = PARSE_OPTION_NUMBER(text, ",)");
  if (word == "DI") r.di = uint16_t(v);
  else if (word == "DO") r.dout = uint16_t(v);
  else if (word == "CLK") r.clk = uint16_t(v);
  else if (word == "ENABLE") r.enable = uint16_t(v);
  else if (word == "LOAD") r.load = uint16_t(v);
  else if (word == "DIAGNOSTIC") r.diagnostic = uint16_t(v);
  else if (word == "MODE") ApplyMode(r, v, word);
  else if (word == "BITS") {
    if (v < 1 || v > 32) BadSpiOption("Must be 1-32 bits: ", word);
    r.bits = uint8_t(v);
  } else if (word == "LOAD_ACTIVE") r.load_active = Level(v, word);
  else if (word == "ENABLE_ACTIVE") r.enable_active = Level(v, word);
  else if (word == "IDLE") r.idle = Level(v, word);
  else if (word == "SAMPLE_COUNT") {
    if (v < 1 || v > 255 || v % 2 == 0) BadSpiOption("Need odd number of samples: ", word);
    r.samples = uint8_t(v);
  } else if (word == "BAUD") {
    if (v <= 0) BadSpiOption("Must not be 0: ", word);
    const int32_t half = int32_t(std::lround(double(LIBRARY_STATE().clock_frequency) / 4.0 / v)) / 2;
    r.clock_high = r.clock_low = Limited(half, "Baud too slow: ", word);
  } else if (word == "CLOCK_HIGH" || word == "CLOCK_LOW") {
    const int32_t t = Limited(CyclesOf(v, word), "Baud too slow: ", word);
    int32_t& mine = word == "CLOCK_HIGH" ? r.clock_high : r.clock_low;
    int32_t& other = word == "CLOCK_HIGH" ? r.clock_low : r.clock_high;
    mine = t;
    if (other == 0) other = t;
  } else if (word == "SAMPLE_DELAY") r.sample_delay = Limited(CyclesOf(v, word), "Delay too long: ", word);
  else if (word == "ENABLE_DELAY") r.enable_delay = Limited(CyclesOf(v, word), "Delay too long: ", word);
  else BadSpiOption("Bad Option: ", word);
}

void SetSspPins(SPI_STREAM_RECORD& r, unsigned unit) {
  r.di = SSP_PIN(unit, 'I');
  r.dout = SSP_PIN(unit, 'O');
  r.clk = SSP_PIN(unit, 'C');
  r.hardware = true;
}

void ApplySpiFlag(SPI_STREAM_RECORD& r, const std::string& word) {
  if (word == "FORCE_HW") r.hardware = true;
  else if (word == "FORCE_SW") r.hardware = false;
  else if (word == "SLAVE") r.master = false;
  else if (word == "MASTER") r.master = true;
  else if (word == "SAMPLE_RISE") r.sample_rise = true;
  else if (word == "SAMPLE_FALL") r.sample_rise = false;
  else if (word == "LSB_FIRST") r.lsb_first = true;
  else if (word == "MSB_FIRST") r.lsb_first = false;
  else if (word == "NOINIT") r.no_init = true;
  else if (word == "SPI1") SetSspPins(r, 1);
  else if (word == "SPI2") SetSspPins(r, 2);
  else BadSpiOption("Bad Option: ", word);
}

void ReadSpiOptions(SPI_STREAM_RECORD& r, std::string text, uint8_t n) {
  bool closed = false;
  while (!text.empty() && !closed) {
    std::string word;
    char stop = 0;
    SCAN_OPTION_VALUE(text, "=,)", stop, word);
    if (stop == '=') {
      ApplySpiValue(r, word, text, n);
      if (!text.empty() && text[0] == ')') text.erase(0, 1), closed = true;
    } else {
      if (!word.empty()) ApplySpiFlag(r, word);
      closed = stop == ')';
    }
  }
  if (!closed) throw Ecerror(kExpectingCloseParen, "");
  CHECK_OPTION_END(text);
}

// ---- the transfer routine -------------------------------------------------

void DrivePin(EXPR_RECORD& r, uint16_t pin, bool high) {
  if (pin == 0) return;
  if (high) OUTPUT_HIGH_PIN(r, pin);
  else OUTPUT_LOW_PIN(r, pin);
}

void PinBit(Code& c, INSTRUCTION_CODE code, uint16_t pin) {
  const uint16_t mapped = MAP_BIT_ADDRESS(pin);
  c.Bit(code, OPERAND_ADDR(uint16_t(mapped / 8)), mapped % 8);
}

class Transfer {
 public:
  Transfer(Code& c, uint16_t routine, const SPI_STREAM_RECORD& s)
      : c_(c), s_(s), size_(DataBytes(s.bits)), shift_(8 * DataBytes(s.bits) - s.bits) {
    data_ = code::Parameter(routine, 1, DataType(s.bits));
    count_ = code::Parameter(routine, 2, TC_BYTE);
    result_ = Register(ResultRegister(s.bits));
  }

  void Build() {
    EMIT_CGEN(c_.record(), kSpiOptimiserControl, 1);
    bit_counter_ = c_.Temporary(TC_BYTE);
    delay_counter_ = c_.Temporary(TC_BYTE);
    if (s_.samples > 2) vote_ = c_.Temporary(TC_BYTE), sample_counter_ = c_.Temporary(TC_BYTE);
    if (!s_.lsb_first && shift_ > 0) ShiftBytes(data_, shift_, false);
    SetUpPins();
    Phases();
    c_.Move(bit_counter_, count_);
    const uint16_t loop = NEW_LABEL();
    c_.Label(loop);
    const bool sample_first = s_.sample_rise == (s_.idle == 0);
    // Each phase runs from its clock edge to the next: the edge's own
    // instruction, the wait, and the bit handling inside the phase (with
    // DECFSZ and GOTO for the phase that closes the loop).
    if (sample_first) {
      PutBit();
      Clock(true);
      Delay(active_, 1 + sample_cost_);
      Sample();
      Clock(false);
      Delay(idle_, 1 + out_cost_ + 3);
    } else {
      Clock(true);
      Delay(active_, 1 + out_cost_);
      PutBit();
      Clock(false);
      Delay(idle_, 1 + sample_cost_ + 3);
      Sample();
    }
    c_.F(IC_DECFSZ_F, bit_counter_);
    c_.Goto(loop);
    Finish();
    if (s_.lsb_first && shift_ > 0 && s_.di != 0) ShiftBytes(result_, shift_, true);
  }

 private:
  // The active and idle phase lengths, and what the bit handling in each costs.
  void Phases() {
    active_ = s_.idle == 0 ? s_.clock_high : s_.clock_low;
    idle_ = s_.idle == 0 ? s_.clock_low : s_.clock_high;
    out_cost_ = s_.dout != 0 ? size_ + 4 : 0;
    sample_cost_ = s_.di != 0 ? size_ + 4 + (s_.diagnostic != 0 ? 2 : 0) : 0;
    if (s_.samples > 2 && s_.di != 0) {
      int32_t& phase = s_.sample_rise == (s_.idle == 0) ? active_ : idle_;
      share_ = phase / (s_.samples + 1);
      // CLRF, the counter's MOVLW and MOVWF, then per sample four tests,
      // the rest of the share and the loop's DECFSZ and GOTO (the last
      // DECFSZ skips the GOTO).
      sample_cost_ += 2 + s_.samples * std::max(share_, int32_t(7));
    }
  }

  // Each of the bytes shifted `places` times: RLF from the lowest, or RRF
  // from the highest.
  void ShiftBytes(const OPERAND_RECORD& f, int places, bool right) {
    const uint16_t loop = NEW_LABEL();
    c_.Literal(IC_MOVLW, places);
    c_.F(IC_MOVWF, delay_counter_);
    c_.Label(loop);
    ShiftOnce(f, right);
    c_.F(IC_DECFSZ_F, delay_counter_);
    c_.Goto(loop);
  }

  void ShiftOnce(const OPERAND_RECORD& f, bool right) {
    for (int k = 0; k < size_; ++k) c_.F(right ? IC_RRF_F : IC_RLF_F, code::ByteOf(f, right ? size_ - 1 - k : k));
  }

  void SetUpPins() {
    EXPR_RECORD& r = c_.record();
    if (s_.di != 0) SET_PIN_DIRECTION(r, s_.di, true);
    if (s_.dout != 0) SET_PIN_DIRECTION(r, s_.dout, false);
    if (s_.master) DrivePin(r, s_.clk, s_.idle != 0);
    else if (s_.clk != 0) SET_PIN_DIRECTION(r, s_.clk, true);
    DrivePin(r, s_.load, s_.load_active == 0);
    DrivePin(r, s_.diagnostic, false);
    if (s_.master) {
      DrivePin(r, s_.enable, s_.enable_active != 0);
      Delay(s_.enable_delay, 0);
    } else if (s_.enable != 0) {
      SET_PIN_DIRECTION(r, s_.enable, true);
    }
  }

  // The clock to its active (true) or idle level; a slave waits for it.
  void Clock(bool active) {
    const bool high = active == (s_.idle == 0);
    if (s_.master) return PinBit(c_, high ? IC_BSF : IC_BCF, s_.clk);
    if (s_.enable != 0) WaitWhile(s_.enable, s_.enable_active == 0);
    WaitWhile(s_.clk, !high);
  }

  // L: BTFSC/BTFSS pin; GOTO L - loops while the pin is at `level`.
  void WaitWhile(uint16_t pin, bool level) {
    const uint16_t loop = NEW_LABEL();
    c_.Label(loop);
    PinBit(c_, level ? IC_BTFSC : IC_BTFSS, pin);
    c_.Goto(loop);
  }

  int TopBit() const { return 8 * size_ - 1; }

  void PutBit() {
    if (s_.dout == 0) return;
    const OPERAND_RECORD byte = code::ByteOf(data_, s_.lsb_first ? 0 : size_ - 1);
    const int bit = s_.lsb_first ? 0 : 7;
    c_.Bit(IC_BTFSS, byte, bit);
    PinBit(c_, IC_BCF, s_.dout);
    c_.Bit(IC_BTFSC, byte, bit);
    PinBit(c_, IC_BSF, s_.dout);
    ShiftOnce(data_, s_.lsb_first);
  }

  void Sample() {
    if (s_.di == 0) return;
    ShiftOnce(result_, s_.lsb_first);
    if (s_.diagnostic != 0) PinBit(c_, IC_BSF, s_.diagnostic);
    const OPERAND_RECORD byte = code::ByteOf(result_, s_.lsb_first ? size_ - 1 : 0);
    const int bit = s_.lsb_first ? 7 : 0;
    if (s_.samples > 2) {
      Vote();
      c_.Bit(IC_BTFSS, vote_, 7);
      c_.Bit(IC_BCF, byte, bit);
      c_.Bit(IC_BTFSC, vote_, 7);
      c_.Bit(IC_BSF, byte, bit);
    } else {
      PinBit(c_, IC_BTFSS, s_.di);
      c_.Bit(IC_BCF, byte, bit);
      PinBit(c_, IC_BTFSC, s_.di);
      c_.Bit(IC_BSF, byte, bit);
    }
    if (s_.diagnostic != 0) PinBit(c_, IC_BCF, s_.diagnostic);
  }

  // The vote of the samples: each high level counts down, each low one up,
  // so bit 7 is set when more samples were high.
  void Vote() {
    const uint16_t loop = NEW_LABEL();
    c_.F(IC_CLRF, vote_);
    c_.Literal(IC_MOVLW, s_.samples);
    c_.F(IC_MOVWF, sample_counter_);
    c_.Label(loop);
    PinBit(c_, IC_BTFSC, s_.di);
    c_.F(IC_DECF_F, vote_);
    PinBit(c_, IC_BTFSS, s_.di);
    c_.F(IC_INCF_F, vote_);
    Delay(share_, 7);
    c_.F(IC_DECFSZ_F, sample_counter_);
    c_.Goto(loop);
  }

  // A wait of n cycles less the cost c the surrounding code already takes
  // (master only).
  void Delay(int32_t n, int32_t cost) {
    if (!s_.master || n <= cost) return;
    const int32_t d = n - cost;
    if (d <= 4) return Wait(d);
    // MOVLW k; MOVWF; L: DECFSZ; GOTO L takes 3k + 1 cycles.
    const int32_t k = (d - 1) / 3;
    const uint16_t loop = NEW_LABEL();
    c_.Literal(IC_MOVLW, k);
    c_.F(IC_MOVWF, delay_counter_);
    c_.Label(loop);
    c_.F(IC_DECFSZ_F, delay_counter_);
    c_.Goto(loop);
    Wait(d - (3 * k + 1));
  }

  // An in-line wait that keeps the optimiser off for the rest of the routine.
  void Wait(int32_t cycles) {
    if (cycles <= 0) return;
    EMIT_DELAY_CYCLES(c_.record(), cycles);
    EMIT_CGEN(c_.record(), kSpiOptimiserControl, 1);
  }

  void Finish() {
    EXPR_RECORD& r = c_.record();
    if (s_.master) Delay(s_.enable_delay & 0xFF, 3);
    if (s_.enable != 0) DrivePin(r, s_.enable, s_.enable_active == 0);
    if (s_.load != 0) {
      DrivePin(r, s_.load, s_.load_active != 0);
      DrivePin(r, s_.load, s_.load_active == 0);
    }
  }

  Code& c_;
  const SPI_STREAM_RECORD& s_;
  const int size_, shift_;
  OPERAND_RECORD data_, count_, result_, bit_counter_, delay_counter_, vote_, sample_counter_;
  int32_t active_ = 0, idle_ = 0, out_cost_ = 0, sample_cost_ = 0, share_ = 0;
};

void BuildTransferRoutine(SPI_STREAM_RECORD& s, uint8_t n, uint32_t line) {
  const SPI_STREAM_RECORD copy = s;
  const TYPE_CODE type = DataType(s.bits);
  s.routine = code::LIBRARY_ROUTINE(
      "SPI_XFER_" + std::to_string(n), s.di != 0 ? type : TYPE_CODE(0), 1, type, 1, TC_BYTE,
      [&copy](Code& c, uint16_t routine) { Transfer(c, routine, copy).Build(); }, line);
}

// The pins' idle levels in the start-up code. ENABLE and LOAD start
// inactive: a device selected from power-up would miss the select edge
// that starts its first transfer.
void AppendInitCode(const SPI_STREAM_RECORD& s) {
  EXPR_RECORD init;
  EXPR_INIT(init);
  if (s.di != 0) SET_PIN_DIRECTION(init, s.di, true);
  if (s.dout != 0) SET_PIN_DIRECTION(init, s.dout, false);
  DrivePin(init, s.clk, s.idle != 0);
  DrivePin(init, s.enable, s.enable_active == 0);
  DrivePin(init, s.load, s.load_active == 0);
  DrivePin(init, s.diagnostic, false);
  if (init.op_count > 0) APPEND_INIT_CODE(init);
}

// ---- SPI_XFER -------------------------------------------------------------

// SPI_XFER ([stream,] [data [, bits]]): the stream's routine with the data
// (0 without) and the bit count (the stream's without); its value is the
// word received.
void GenSpiXfer(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  SpiState& state = Spi();
  if (count >= 2) {
    if (a[0].kind != OK_CONST || a[0].value < 1 || a[0].value > int32_t(state.streams.size()))
      throw Ecerror(kBadStream, "");
    state.current = uint8_t(a[0].value);
    ++a, --count;
  }
  if (state.hardware_requests > 1) NoHardware();
  if (state.current < 1 || state.current > state.streams.size()) throw Ecerror(kBadStream, "");
  const SPI_STREAM_RECORD& s = state.streams[state.current - 1];
  const TYPE_CODE type = DataType(s.bits);
  const OPERAND_RECORD data = count >= 1 ? a[0] : OPERAND_CONST_TYPED(0, type);
  const OPERAND_RECORD bits = count >= 2 ? a[1] : OPERAND_CONST_TYPED(s.bits, TC_BYTE);
  EMIT_FUNCTION_CALL(r, s.routine, data, OPERAND_NONE(), bits);
  NEW_OP(r);
  r.operations[r.op_count].operand1 =
      s.di != 0 ? OPERAND_ADDR_TYPED(ResultRegister(s.bits), type) : OPERAND_CONST_TYPED(0, TC_BYTE);
}

}  // namespace

void USE_SPI_DIRECTIVE(const std::string& options, uint32_t line) {
  SpiState& state = Spi();
  if (state.streams.size() >= kSpiStreamLimit) throw Ecerror(kLimitReached, "SPI streams");
  state.streams.emplace_back();
  const uint8_t n = uint8_t(state.streams.size());
  state.current = n;
  SPI_STREAM_RECORD& s = state.streams.back();
  ReadSpiOptions(s, options, n);
  if (LIBRARY_STATE().clock_frequency == 0) throw Ecerror(kNeedsUseDelay, "");
  if (s.idle == 1) std::swap(s.clock_high, s.clock_low);
  if (!IS_BUILTIN_HANDLER(GenSpiXfer)) REGISTER_BUILTIN_EX(GenSpiXfer, "SPI_XFER", 48, 0, "");
  if (s.hardware) NoHardware();
  AppendInitCode(s);
  BuildTransferRoutine(s, n, line);
}

void InstallSpiBuiltins() {
  SET_USE_HANDLER("SPI",
                  [](const std::string&, const std::string& rest, uint32_t line) { USE_SPI_DIRECTIVE(rest, line); });
  ADD_LIBRARY_RESET([] { Spi() = SpiState{}; });
}

}  // namespace lusk
