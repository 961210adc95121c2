// Digital I/O. Before a pin is driven or read, its port's mode decides the
// direction code: none in fast I/O, the fixed direction in fixed I/O, one
// bit of the TRIS shadow changed and reloaded in standard I/O. A port that
// no directive names settles into standard I/O at its first use.
#include "builtins/kx_builtins_pins.h"

#include <array>

#include "builtins/kx_builtins_frame.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_ids_init.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_image_options.h"
#include "frontend/kx_read_macros.h"
#include "gen/kx_gen_build.h"
#include "shape/kx_gen_shape.h"

namespace lusk {

namespace {

constexpr char kFirstLetter = '@', kLastLetter = 'K';
constexpr uint16_t kDirectionBitRegister = 144;  // pins set their direction on themselves
constexpr uint16_t kSlewRegister = 3960;
constexpr uint16_t kPinScratch = 4097;
// The weak pull-up enable bits (active low): OPTION_REG's on the 14-bit
// core, INTCON2's on PIC18; on the 12-bit core bit 6 of OPTION.
constexpr uint16_t kOptionRegister = 0x81, kIntcon2 = 0xFF1;
constexpr int kPullupBit = 7, kClassicPullupBit = 6;
constexpr uint8_t kPic18Family = 3;

struct IoState {
  std::array<PORT_IO_ENTRY, kLastLetter - kFirstLetter + 1> ports{};
  uint8_t i2c_pin_mode = 0;
  int32_t option_shadow = -1;  // symbol entry of "@OPTION", -1 until declared
};

IoState& PinState() {
  static IoState state;
  return state;
}

bool Classic() { return !IS_14BIT_OR_PIC18(); }

// A port handled through a shadow: every port of the 12-bit core, and
// port C of parts with that erratum.
bool ShadowRule(char letter) { return Classic() || (letter == 'C' && DEVICE_HAS_ERRATUM(1)); }

bool PortExists(char letter) {
  return letter >= 'A' && letter <= kLastLetter && letter != 'I' && PORT_EXISTS(PORT_REGISTER(letter));
}

// The shadow variable of the port, declared at its first use.
OPERAND_RECORD Shadow(char letter) {
  PORT_IO_ENTRY& port = PORT_IO_STATE(letter);
  if (port.shadow_name == -1) {
    const uint16_t name = ADD_ID(std::string("@TRIS_") + letter);
    port.shadow_name = name;
    // Every pin an input until told otherwise: set at the front of the
    // start-up code, before the pin set-ups of the directives that use it,
    // not among the variables' initial values, which come after them.
    port.shadow = DECLARE_GLOBAL_BYTE_ARRAY("@TRIS_" + std::string(1, letter), 1);
    EXPR_RECORD init;
    EXPR_INIT(init);
    EMIT_MOVE(init, OPERAND_VAR(port.shadow, TC_BYTE), OPERAND_CONST(255));
    APPEND_INIT_CODE(init);
  }
  return OPERAND_VAR(port.shadow, TC_BYTE);
}

void Settle(char letter) {
  PORT_IO_ENTRY& port = PORT_IO_STATE(letter);
  if (letter <= kFirstLetter || port.mode != kIoUndecided) return;
  port.mode = ShadowRule(letter) ? kIoStandard : kIoStandardNoCode;
}

bool ThroughShadow(char letter) { return PORT_IO_STATE(letter).mode == kIoStandard || (PinState().i2c_pin_mode && Classic()); }

bool FixedCode(char letter) { return PORT_IO_STATE(letter).mode == kIoFixed && !(PinState().i2c_pin_mode && !Classic()); }

// TRIS reaches ports up to C on parts with the instruction, and every port
// of the 12-bit core.
bool TrisReaches(char letter) { return (letter <= 'C' && DEVICE_HAS_TRIS()) || Classic(); }

void Tris(EXPR_RECORD& r, char letter) { EMIT_MACH_CODE(r, IC_TRIS, OK_CONST, PORT_REGISTER(letter), 0); }

OPERAND_RECORD RegisterBit(uint16_t bit_address) {
  OPERAND_RECORD bit = OPERAND_ADDR_TYPED(uint16_t(bit_address / 8), TC_BIT);
  bit.bit = uint8_t(bit_address % 8);
  return bit;
}

void BitInstruction(EXPR_RECORD& r, INSTRUCTION_CODE code, uint16_t bit_address) {
  const uint16_t mapped = MAP_BIT_ADDRESS(bit_address);
  EMIT_MACH_CODE_BIT(r, code, OPERAND_ADDR(uint16_t(mapped / 8)), mapped % 8);
}

// A BIT TEST on the bit: its first label is taken when the bit is 0.
void ConditionResult(EXPR_RECORD& r, uint16_t bit_address) {
  OP_RECORD& test = r.operations[NEW_OP(r)];
  test.op_code = OP_BIT_TEST;
  test.operand1 = RegisterBit(MAP_BIT_ADDRESS(bit_address));
  test.operand2 = OPERAND_LABEL(NEW_LABEL());
  test.operand3 = OPERAND_LABEL(NEW_LABEL());
}

void ResultMarker(EXPR_RECORD& r) { EMIT_RESULT_IN_W(r, TC_BYTE); }

uint16_t ConstantPin(const OPERAND_RECORD& a) { return uint16_t(a.value); }

// A pin held in a variable: its register and bit mask, worked out at run
// time. The pin's port is chosen among the part's ports by comparison,
// each with the direction code of its own mode; the level reaches the port
// register in one write. (A bit-array access would go through FSR, whose
// bit 7 this core ignores: a direction register "128 above the port" would
// be the port itself.)
struct RuntimePin {
  OPERAND_RECORD reg, mask, inverse;
};

OPERAND_RECORD Temp(EXPR_RECORD& r) {
  uint8_t status = STATUS_NO_ERROR;
  const uint8_t t = ALLOC_TEMP(r, TC_BYTE, status);
  if (status != STATUS_NO_ERROR) throw Ecerror(status, "");
  return OPERAND_TEMP_TYPED(t, TC_BYTE);
}

void Free(EXPR_RECORD& r, const OPERAND_RECORD& temp) { FREE_TEMP(r, temp.value, TC_BYTE); }

RuntimePin LoadPin(EXPR_RECORD& r, const OPERAND_RECORD& pin) {
  if (pin.kind != OK_VAR && pin.kind != OK_DYN && pin.kind != OK_ADDR) throw Ecerror(kExpectingConstantOrVariable, "");
  OPERAND_RECORD low = pin;
  low.type = TC_BYTE;
  const RuntimePin p{Temp(r), Temp(r), Temp(r)};
  EMIT_OP(r, OP_BIT_AND, p.inverse, low, OPERAND_CONST(7));
  EMIT_OP(r, OP_SHIFT_LEFT, p.mask, OPERAND_CONST(1), p.inverse);
  EMIT_OP(r, OP_XOR, p.inverse, p.mask, OPERAND_CONST(0xFF));
  EMIT_OP(r, OP_SHIFT_RIGHT, p.reg, low, OPERAND_CONST(3));
  return p;
}

void FreePin(EXPR_RECORD& r, const RuntimePin& p) {
  Free(r, p.inverse);
  Free(r, p.mask);
  Free(r, p.reg);
}

// A test op after a compare: `when_true` follows, `otherwise` is jumped to.
void TestAfterCompare(EXPR_RECORD& r, uint16_t otherwise, uint16_t when_true) {
  OP_RECORD& test = r.operations[NEW_OP(r)];
  test.op_code = OP_BIT_TEST;
  test.operand1 = OPERAND_NONE();
  test.operand2 = OPERAND_LABEL(otherwise);
  test.operand3 = OPERAND_LABEL(when_true);
}

// `body` for the port whose register the pin names, in a branch per port.
template <typename Body>
void ForPinPort(EXPR_RECORD& r, const RuntimePin& p, Body body) {
  for (char letter = 'A'; letter <= kLastLetter; ++letter) {
    if (!PortExists(letter)) continue;
    const uint16_t here = NEW_LABEL(), next = NEW_LABEL();
    EMIT_OP(r, OP_EQUAL, OPERAND_W(), p.reg, OPERAND_CONST(PORT_REGISTER(letter)));
    TestAfterCompare(r, next, here);
    EMIT_LABEL(r, here);
    body(letter);
    EMIT_LABEL(r, next);
  }
}

void RuntimeDirection(EXPR_RECORD& r, char letter, const RuntimePin& p, bool input) {
  Settle(letter);
  if (ThroughShadow(letter)) {
    const OPERAND_RECORD shadow = Shadow(letter);
    if (input) EMIT_OP(r, OP_BIT_OR, shadow, shadow, p.mask);
    else EMIT_OP(r, OP_BIT_AND, shadow, shadow, p.inverse);
    EMIT_MOVE(r, OPERAND_W(), shadow);
    if (TrisReaches(letter)) Tris(r, letter);
  } else if (FixedCode(letter) && TrisReaches(letter)) {
    EMIT_MACH_CODE(r, IC_MOVLW, OK_CONST, PORT_IO_STATE(letter).fixed, 0);
    Tris(r, letter);
  }
}

OPERAND_RECORD PortRegister(char letter) { return OPERAND_ADDR_TYPED(MAP_REGISTER(PORT_REGISTER(letter)), TC_BYTE); }

// The level, then the pin made an output. `value` is a constant or a byte
// whose being non-zero drives the pin high.
void WriteRuntimePin(EXPR_RECORD& r, const OPERAND_RECORD& pin, const OPERAND_RECORD& value) {
  const RuntimePin p = LoadPin(r, pin);
  const OPERAND_RECORD level = Temp(r), latch = Temp(r);
  if (value.kind == OK_CONST) {
    EMIT_MOVE(r, level, value.value != 0 ? p.mask : OPERAND_CONST(0));
  } else {
    const uint16_t high = NEW_LABEL(), low = NEW_LABEL(), done = NEW_LABEL();
    EMIT_OP(r, OP_NOT_EQUAL, OPERAND_W(), value, OPERAND_CONST(0));
    TestAfterCompare(r, low, high);
    EMIT_LABEL(r, high);
    EMIT_MOVE(r, level, p.mask);
    EMIT_GOTO(r, done);
    EMIT_LABEL(r, low);
    EMIT_MOVE(r, level, OPERAND_CONST(0));
    EMIT_LABEL(r, done);
  }
  ForPinPort(r, p, [&](char letter) {
    EMIT_OP(r, OP_BIT_AND, latch, PortRegister(letter), p.inverse);
    EMIT_OP(r, OP_BIT_OR, PortRegister(letter), latch, level);
    RuntimeDirection(r, letter, p, false);
  });
  Free(r, latch);
  Free(r, level);
  FreePin(r, p);
}

// The pin made an input and read: a condition on the bit. The byte the
// condition tests stays reserved for the rest of the expression.
void ReadRuntimePin(EXPR_RECORD& r, const OPERAND_RECORD& pin) {
  const RuntimePin p = LoadPin(r, pin);
  const OPERAND_RECORD seen = Temp(r);
  EMIT_MOVE(r, seen, OPERAND_CONST(0));
  ForPinPort(r, p, [&](char letter) {
    RuntimeDirection(r, letter, p, true);
    EMIT_OP(r, OP_BIT_AND, seen, PortRegister(letter), p.mask);
  });
  FreePin(r, p);
  EMIT_OP(r, OP_NOT_EQUAL, OPERAND_W(), seen, OPERAND_CONST(0));
  TestAfterCompare(r, NEW_LABEL(), NEW_LABEL());
}

void RequireConstantPin(EXPR_RECORD& r, const OPERAND_RECORD& a) {
  if (a.kind != OK_CONST) {
    ResultMarker(r);
    throw Ecerror(kNotConstant, "");
  }
}

void DriveHigh(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t, uint16_t) {
  if (a[0].kind == OK_CONST) OUTPUT_HIGH_PIN(r, ConstantPin(a[0]));
  else WriteRuntimePin(r, a[0], OPERAND_CONST(1));
  ResultMarker(r);
}

void DriveLow(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t, uint16_t) {
  if (a[0].kind == OK_CONST) OUTPUT_LOW_PIN(r, ConstantPin(a[0]));
  else WriteRuntimePin(r, a[0], OPERAND_CONST(0));
  ResultMarker(r);
}

void ReadPin(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t, uint16_t) {
  if (a[0].kind != OK_CONST) return ReadRuntimePin(r, a[0]);
  SET_PIN_INPUT(r, ConstantPin(a[0]));
  ConditionResult(r, ConstantPin(a[0]));
}

void ReadPinState(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t, uint16_t) {
  if (a[0].kind != OK_CONST) throw Ecerror(kNotConstant, "");
  ConditionResult(r, ConstantPin(a[0]));
}

void Toggle(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t, uint16_t) {
  RequireConstantPin(r, a[0]);
  const uint16_t pin = ConstantPin(a[0]);
  SET_PIN_DIRECTION(r, pin, false);
  const OPERAND_RECORD bit = RegisterBit(MAP_BIT_ADDRESS(pin));
  EMIT_OP(r, OP_BIT_NBIT, bit, bit, OPERAND_W());
  ResultMarker(r);
}

// The direction of one pin set even in fast I/O; the port keeps its mode.
void DirectionOverride(EXPR_RECORD& r, uint16_t pin, bool input) {
  PORT_IO_ENTRY& port = PORT_IO_STATE(PORT_LETTER(pin / 8));
  const uint8_t mode = port.mode;
  if (mode < kIoFixed) port.mode = kIoStandard;
  SET_PIN_DIRECTION(r, pin, input);
  port.mode = mode;
  ResultMarker(r);
}

void Float(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t variant) {
  if (a[0].kind != OK_CONST) return ReadPin(r, a, count, variant);
  DirectionOverride(r, ConstantPin(a[0]), true);
}

void Drive(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t, uint16_t) {
  RequireConstantPin(r, a[0]);
  DirectionOverride(r, ConstantPin(a[0]), false);
}

// A pin held in a variable: the condition becomes a byte value first.
void OutputRuntimeBit(EXPR_RECORD& r, const OPERAND_RECORD& pin, const OP_RECORD& condition) {
  if (condition.op_code == OP_NOP && condition.operand1.kind == OK_CONST)
    return WriteRuntimePin(r, pin, OPERAND_CONST(condition.operand1.value != 0));
  uint8_t status = STATUS_NO_ERROR;
  EXPR_TO_VALUE(r, status);
  if (status != STATUS_NO_ERROR) throw Ecerror(status, "");
  OPERAND_RECORD value = r.operations[r.op_count].operand1;
  const OPERAND_RECORD held = Temp(r);
  EMIT_MOVE(r, held, value);
  WriteRuntimePin(r, pin, held);
  Free(r, held);
}

// The level is written before the direction is set.
void OutputBit(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t, uint16_t) {
  const OP_RECORD condition = r.operations[r.op_count];
  if (a[0].kind != OK_CONST) return OutputRuntimeBit(r, a[0], condition);
  const uint16_t pin = ConstantPin(a[0]);
  const uint16_t end = NEW_LABEL();
  if (condition.op_code == OP_NOP) {
    BitInstruction(r, condition.operand1.value != 0 ? IC_BSF : IC_BCF, pin);
  } else {
    EMIT_LABEL(r, uint16_t(condition.operand2.value));
    BitInstruction(r, IC_BCF, pin);
    EMIT_GOTO(r, end);
    EMIT_LABEL(r, uint16_t(condition.operand3.value));
    BitInstruction(r, IC_BSF, pin);
  }
  EMIT_LABEL(r, end);
  SET_PIN_DIRECTION(r, pin, false);
}

void WritePort(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t, uint16_t letter) {
  const uint16_t port = PORT_REGISTER(char(letter));
  SET_PORT_TRIS(r, port, 0);
  EMIT_MOVE(r, OPERAND_ADDR_TYPED(MAP_REGISTER(port), TC_BYTE), a[0]);
  ResultMarker(r);
}

void ReadPort(EXPR_RECORD& r, OPERAND_RECORD*, uint8_t, uint16_t letter) {
  const uint16_t port = PORT_REGISTER(char(letter));
  SET_PORT_TRIS(r, port, 255);
  EMIT_MOVE(r, OPERAND_W(), OPERAND_ADDR_TYPED(MAP_REGISTER(port), TC_BYTE));
  ResultMarker(r);
}

// The shadow follows every TRIS written, so that GET_TRIS_x reads it back
// in any mode.
void SetTris(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t, uint16_t variant) {
  const char letter = char(variant);
  EMIT_MOVE(r, OPERAND_W(), a[0]);
  // TRIS names the port's own register (5 .. 9 for ports A .. E on most
  // parts; 6 .. 8 for A .. C where port A follows OSCCAL).
  if ((letter <= 'C' && DEVICE_HAS_TRIS()) || Classic())
    EMIT_MACH_CODE(r, IC_TRIS, OK_CONST, PORT_REGISTER(letter), 0);
  else EMIT_MACH_CODE(r, IC_MOVWF, OK_ADDR, TRIS_REGISTER(letter), 0);
  if (!ShadowRule(letter)) return;
  PORT_IO_ENTRY& port = PORT_IO_STATE(letter);
  if (port.mode == kIoUndecided) port.mode = kIoStandard;
  EMIT_MOVE(r, Shadow(letter), OPERAND_W());
}

void GetTris(EXPR_RECORD& r, OPERAND_RECORD*, uint8_t, uint16_t variant) {
  const char letter = char(variant);
  PORT_IO_ENTRY& port = PORT_IO_STATE(letter);
  if (port.mode == kIoUndecided && ShadowRule(letter)) port.mode = kIoStandard;
  const bool shadow =
      port.mode == kIoStandard || Classic() || (letter == 'C' && DEVICE_HAS_ERRATUM(1) && port.mode != kIoFast);
  EMIT_MOVE(r, OPERAND_W(), shadow ? Shadow(letter) : OPERAND_ADDR_TYPED(TRIS_REGISTER(letter), TC_BYTE));
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

void SlowSlew(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t, uint16_t mask) {
  const OPERAND_RECORD slew = OPERAND_ADDR_TYPED(kSlewRegister, TC_BYTE);
  if (a[0].value <= 0) EMIT_OP(r, OP_BIT_AND, slew, slew, OPERAND_CONST(mask ^ 0xFF));
  else EMIT_OP(r, OP_BIT_OR, slew, slew, OPERAND_CONST(mask));
}

// Port E without pin 7 keeps its upper direction bits: only bits 0..2 are
// written.
void SetTrisELowBits(EXPR_RECORD& r, const OPERAND_RECORD& value) {
  const uint16_t tris = TRIS_REGISTER('E');
  if (value.kind == OK_CONST) {
    for (int bit = 0; bit < 3; ++bit)
      EMIT_MACH_CODE_BIT(r, (value.value >> bit) & 1 ? IC_BSF : IC_BCF, OPERAND_ADDR(tris), bit);
    return;
  }
  EMIT_MACH_CODE(r, IC_MOVF_W, OK_ADDR, tris, 0);
  EMIT_MACH_CODE(r, IC_ANDLW, OK_CONST, 248, 0);
  EMIT_MOVE(r, OPERAND_ADDR_TYPED(kPinScratch, TC_BYTE), OPERAND_W());
  EMIT_MOVE(r, OPERAND_W(), value);
  EMIT_MACH_CODE(r, IC_ANDLW, OK_CONST, 7, 0);
  EMIT_MACH_CODE(r, IC_IORWF_W, OK_ADDR, kPinScratch, 0);
  EMIT_MACH_CODE(r, IC_MOVWF, OK_ADDR, tris, 0);
}

bool PortEWithoutPin7() { return PortExists('E') && !PIN_EXISTS(PORT_REGISTER('E'), 7); }

void SetTrisE(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t letter) {
  if (PortEWithoutPin7()) return SetTrisELowBits(r, a[0]);
  SetTris(r, a, count, letter);
}

void WritePortE(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t letter) {
  if (!PortEWithoutPin7()) return WritePort(r, a, count, letter);
  if (PORT_IO_STATE('E').mode != kIoFast) SetTrisELowBits(r, OPERAND_CONST(0));
  EMIT_MOVE(r, OPERAND_ADDR_TYPED(MAP_REGISTER(PORT_REGISTER('E')), TC_BYTE), a[0]);
  ResultMarker(r);
}

void ReadPortE(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t letter) {
  if (!PortEWithoutPin7()) return ReadPort(r, a, count, letter);
  if (PORT_IO_STATE('E').mode != kIoFast) SetTrisELowBits(r, OPERAND_CONST(7));
  EMIT_MOVE(r, OPERAND_W(), OPERAND_ADDR_TYPED(MAP_REGISTER(PORT_REGISTER('E')), TC_BYTE));
  ResultMarker(r);
}

[[noreturn]] void NotAPort(const std::string& word) { throw Ecerror(kOptionInvalid, "Not a valid port: " + word); }

void FixedIo(std::string text) {
  std::string word;
  char stop = 0;
  SCAN_OPTION_VALUE(text, "=", stop, word);
  const char letter = word.empty() ? 0 : word[0];
  if (word.size() < 2 || word.substr(1) != "_OUTPUTS" || !PortExists(letter)) NotAPort(word);
  PORT_IO_ENTRY& port = PORT_IO_STATE(letter);
  port.fixed = 255;
  port.mode = kIoFixed;
  bool closed = !text.empty() && text[0] == ')';
  if (closed) text.erase(0, 1);
  while (!closed && !text.empty()) {
    const int32_t pin = PARSE_OPTION_NUMBER(text, ",)");
    if (PORT_LETTER(uint16_t(pin / 8)) != letter) throw Ecerror(kUseValueOutOfRange, "Not a valid pin: " + word);
    port.fixed = uint16_t(port.fixed & (255 - (1 << (pin & 7))));
    if (text == ")") text.clear(), closed = true;
  }
  if (!closed) throw Ecerror(kExpectingCloseParen, "");
  // Bit 4 of a port E without that pin stays an output.
  if (letter == 'E' && !PIN_EXISTS(PORT_REGISTER('E'), 4)) port.fixed &= 0xEF;
  CHECK_OPTION_END(text);
}

// Standard I/O goes through the shadows on this core, also for ALL: a
// port without direction code would never make a pin an output.
uint8_t StandardMode(char letter) { return ShadowRule(letter) ? kIoStandard : kIoStandardNoCode; }

void StandardIo(std::string text) {
  std::string word;
  char stop = 0;
  SCAN_OPTION_VALUE(text, ")", stop, word);
  if (word == "ALL") {
    for (char letter = kFirstLetter; letter <= kLastLetter; ++letter) {
      PORT_IO_ENTRY& port = PORT_IO_STATE(letter);
      port.fixed = 255;
      port.mode = letter > kFirstLetter ? StandardMode(letter) : uint8_t(kIoStandardNoCode);
    }
  } else {
    const char letter = word.empty() ? 0 : word[0];
    if (!PortExists(letter)) NotAPort(word);
    PORT_IO_STATE(letter).fixed = 255;
    PORT_IO_STATE(letter).mode = StandardMode(letter);
  }
  CHECK_OPTION_END(text);
}

void FastIo(std::string text) {
  std::string word;
  char stop = 0;
  SCAN_OPTION_VALUE(text, ")", stop, word);
  if (word.empty()) word.assign(1, ' ');
  if (word == "ALL") {
    for (char letter = kFirstLetter; letter <= kLastLetter; ++letter) {
      PORT_IO_STATE(letter).fixed = 255;
      PORT_IO_STATE(letter).mode = kIoFast;
    }
  } else {
    if (word.size() > 2) text = word.substr(1);
    if (!PortExists(word[0])) NotAPort(word);
    PORT_IO_STATE(word[0]).fixed = 255;
    PORT_IO_STATE(word[0]).mode = kIoFast;
  }
  CHECK_OPTION_END(text);
}

void RegisterBuiltin(const char* name, BUILTIN_HANDLER handler, uint16_t count_code, uint16_t variant = 0,
              std::function<bool()> present = {}) {
  ADD_BUILTIN_REGISTRATION(BuiltinGroup::Io, {name, handler, count_code, variant, "", std::move(present)});
}

// The port families, A to K without I, each only on parts with the port.
void RegisterPortFamily(const std::string& prefix, BUILTIN_HANDLER handler, BUILTIN_HANDLER port_e,
                        uint16_t count_code) {
  for (char letter = 'A'; letter <= kLastLetter; ++letter) {
    if (letter == 'I') continue;
    const std::string name = prefix + letter;
    ADD_BUILTIN_REGISTRATION(BuiltinGroup::Io, {name, letter == 'E' ? port_e : handler, count_code, uint16_t(letter),
                                                "", [letter] { return PortExists(letter); }});
  }
}

// The device database's "Pullups" entry: the ports it names.
bool HasPullups(char letter) {
  static const char* const kPorts[] = {"", "A", "B", "AB", "BDE", "BDEJ", "BDEJ", "BDE", "A", "BE"};
  const uint32_t entry = DEVICE_FIELD("Pullups");
  return entry < std::size(kPorts) && std::string(kPorts[entry]).find(letter) != std::string::npos;
}

// The copy of the 12-bit core's write-only OPTION register kept on parts
// with pull-ups, so that the pull-up switch leaves timer 0's bits alone:
// at start-up the register's reset value, with timer 0's clock taken off
// the pin on the 10F20x parts as their start-up code does.
OPERAND_RECORD OptionShadow() {
  if (PinState().option_shadow == -1) {
    ADD_ID("@OPTION");
    PinState().option_shadow = DECLARE_GLOBAL_BYTE_ARRAY("@OPTION", 1);
    EXPR_RECORD init;
    EXPR_INIT(init);
    const uint16_t id = DEVICE_ID();
    const int start = id >= 200 && id <= 206 ? 0xDF : 0xFF;
    EMIT_MOVE(init, OPERAND_VAR(uint16_t(PinState().option_shadow), TC_BYTE), OPERAND_CONST(start));
    APPEND_INIT_CODE(init);
  }
  return OPERAND_VAR(uint16_t(PinState().option_shadow), TC_BYTE);
}

bool OptionShadowKept() { return Classic() && (HasPullups('A') || HasPullups('B')); }

// PORT_A_PULLUPS / PORT_B_PULLUPS (TRUE or FALSE).
void Pullups(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t letter) {
  if (count < 1) throw Ecerror(kBadBuiltinParameters, "");
  if (a[0].kind != OK_CONST) throw Ecerror(kNotConstant, "");
  if (!HasPullups(char(letter)))
    throw Ecerror(kBadBuiltinParameters, std::string("port ") + char(letter) + " has no pull-ups on this part");
  const INSTRUCTION_CODE code = a[0].value != 0 ? IC_BCF : IC_BSF;
  if (Classic()) {
    const OPERAND_RECORD shadow = OptionShadow();
    EMIT_MACH_CODE_BIT(r, code, shadow, kClassicPullupBit);
    EMIT_MOVE(r, OPERAND_W(), shadow);
    EMIT_MACH_CODE(r, IC_OPTION, OK_NONE, 0, 0);
  } else {
    const uint16_t reg = DEVICE_FAMILY() == kPic18Family ? kIntcon2 : kOptionRegister;
    EMIT_MACH_CODE_BIT(r, code, OPERAND_ADDR(reg), kPullupBit);
  }
  ResultMarker(r);
}

void RegisterPullups() {
  RegisterBuiltin("PORT_A_PULLUPS", Pullups, 1, 'A');
  RegisterBuiltin("PORT_B_PULLUPS", Pullups, 1, 'B');
}


}  // namespace

void LOAD_OPTION(EXPR_RECORD& r) {
  if (OptionShadowKept()) EMIT_MOVE(r, OptionShadow(), OPERAND_W());
  EMIT_MACH_CODE(r, IC_OPTION, OK_NONE, 0, 0);
}

PORT_IO_ENTRY& PORT_IO_STATE(char letter) {
  if (letter < kFirstLetter || letter > kLastLetter) letter = kFirstLetter;
  return PinState().ports[size_t(letter - kFirstLetter)];
}

uint8_t& I2C_PIN_MODE() { return PinState().i2c_pin_mode; }

void SET_PIN_DIRECTION(EXPR_RECORD& r, uint16_t pin, bool input) {
  if (pin / 8 == kDirectionBitRegister) return BitInstruction(r, input ? IC_BSF : IC_BCF, pin);
  const char letter = PORT_LETTER(uint16_t(pin / 8));
  if (letter <= kFirstLetter) return;
  Settle(letter);
  if (ThroughShadow(letter)) {
    const OPERAND_RECORD shadow = Shadow(letter);
    EMIT_MACH_CODE_BIT(r, input ? IC_BSF : IC_BCF, shadow, pin & 7);
    EMIT_MACH_CODE_OPERAND(r, IC_MOVF_W, shadow);
    if (TrisReaches(letter)) Tris(r, letter);
  } else if (FixedCode(letter) && TrisReaches(letter)) {
    EMIT_MACH_CODE(r, IC_MOVLW, OK_CONST, PORT_IO_STATE(letter).fixed, 0);
    Tris(r, letter);
  }
}

void SET_PIN_INPUT(EXPR_RECORD& r, uint16_t pin) { SET_PIN_DIRECTION(r, pin, true); }

void OUTPUT_LOW_PIN(EXPR_RECORD& r, uint16_t pin) {
  if (pin & 0x8000) return BitInstruction(r, IC_BCF, uint16_t(pin - 0x8000));
  SET_PIN_DIRECTION(r, pin, false);
  BitInstruction(r, IC_BCF, pin);
}

void OUTPUT_HIGH_PIN(EXPR_RECORD& r, uint16_t pin) {
  if (pin & 0x8000) return BitInstruction(r, IC_BSF, uint16_t(pin - 0x8000));
  SET_PIN_DIRECTION(r, pin, false);
  BitInstruction(r, IC_BSF, pin);
}

void SKIP_IF_PIN_FLOATING(EXPR_RECORD& r, uint16_t pin) {
  const char letter = PORT_LETTER(uint16_t(pin / 8));
  if (letter <= kFirstLetter) return;
  Settle(letter);
  if (ThroughShadow(letter)) EMIT_MACH_CODE_BIT(r, IC_BTFSS, Shadow(letter), pin & 7);
}

void SET_PORT_TRIS(EXPR_RECORD& r, uint16_t port_register, uint8_t value) {
  const char letter = PORT_LETTER(port_register);
  if (letter <= kFirstLetter) return;
  Settle(letter);
  if (ThroughShadow(letter)) {
    EMIT_MOVE(r, OPERAND_W(), OPERAND_CONST(value));
    EMIT_MOVE(r, Shadow(letter), OPERAND_W());
    if (TrisReaches(letter)) Tris(r, letter);
  } else if (FixedCode(letter) && TrisReaches(letter)) {
    EMIT_MACH_CODE(r, IC_MOVLW, OK_CONST, PORT_IO_STATE(letter).fixed, 0);
    Tris(r, letter);
  }
}

void MODIFY_PORT_TRIS(EXPR_RECORD& r, uint16_t port_register, uint8_t ior_mask, uint8_t and_mask) {
  const char letter = PORT_LETTER(port_register);
  if (letter <= kFirstLetter) return;
  Settle(letter);
  if (!ThroughShadow(letter)) return;
  const OPERAND_RECORD shadow = Shadow(letter);
  EMIT_MOVE(r, OPERAND_W(), shadow);
  if (ior_mask != 0) EMIT_MACH_CODE(r, IC_IORLW, OK_CONST, ior_mask, 0);
  if (and_mask != 255) EMIT_MACH_CODE(r, IC_ANDLW, OK_CONST, and_mask, 0);
  EMIT_MOVE(r, shadow, OPERAND_W());
  Tris(r, letter);
}

void USE_IO_MODE_DIRECTIVE(const std::string& options, const std::string& word) {
  if (word == "FIXED_IO") FixedIo(options);
  else if (word == "STANDARD_IO") StandardIo(options);
  else FastIo(options);
}

void InstallIoBuiltins() {
  RegisterBuiltin("OUTPUT_HIGH", DriveHigh, 1);
  RegisterBuiltin("OUTPUT_LOW", DriveLow, 1);
  RegisterBuiltin("INPUT", ReadPin, 1);
  RegisterBuiltin("INPUT_STATE", ReadPinState, 1);
  RegisterBuiltin("OUTPUT_FLOAT", Float, 1);
  RegisterBuiltin("OUTPUT_DRIVE", Drive, 1);
  RegisterBuiltin("OUTPUT_BIT", OutputBit, 252);
  RegisterBuiltin("OUTPUT_TOGGLE", Toggle, 1);
  RegisterPortFamily("OUTPUT_", WritePort, WritePortE, 1);
  RegisterPortFamily("INPUT_", ReadPort, ReadPortE, 0);
  RegisterPortFamily("SET_TRIS_", SetTris, SetTrisE, 1);
  RegisterPortFamily("GET_TRIS_", GetTris, GetTris, 0);
  const char* slew[] = {"SET_SLOW_SLEW_A", "SET_SLOW_SLEW_B", "SET_SLOW_SLEW_C", "SET_SLOW_SLEW_D", "SET_SLOW_SLEW_E"};
  for (int k = 0; k < 5; ++k) {
    const char letter = char('A' + k);
    RegisterBuiltin(slew[k], SlowSlew, 1, uint16_t(1 << k), [letter] { return DEVICE_SLEW_CONTROL() && PortExists(letter); });
  }
  RegisterPullups();
  for (const char* word : {"FIXED_IO", "STANDARD_IO", "FAST_IO"})
    SET_USE_HANDLER(word,
                    [](const std::string& w, const std::string& rest, uint32_t) { USE_IO_MODE_DIRECTIVE(rest, w); });
  ADD_LIBRARY_RESET([] { PinState() = IoState{}; });
}

}  // namespace lusk
