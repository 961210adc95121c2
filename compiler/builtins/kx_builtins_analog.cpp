// The comparator, the voltage reference and the A/D converter:
// SETUP_COMPARATOR, SETUP_VREF, SETUP_ADC_PORTS/SETUP_PORT_A, SETUP_ADC,
// SET_ADC_CHANNEL, READ_ADC and ADC_DONE, each emitted in line. Registers,
// bits and pins come from the device model; the arguments are the constants
// of the device header, one byte (or bit group) for each register written.
#include <bit>
#include <string>

#include "builtins/kx_builtins_code.h"
#include "builtins/kx_builtins_delay.h"
#include "builtins/kx_builtins_frame.h"
#include "builtins/kx_builtins_pins.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_chips_periph.h"
#include "frontend/kx_read_diag.h"

namespace lusk {

namespace {

using code::ArgumentByte;
using code::Code;
using code::LowByte;
using code::Register;
using code::Scratch;

// Comparator types of the device model's list.
enum : uint8_t {
  kCmpOneUnit = 6,
  kCmpPortD = 7,
  kCmpPortF = 8,
  kCmpPic10 = 10,
  kCmpTypeI = 11,
  kCmpTypeJ = 12,
  kCmpTypeK = 13,
  kCmp91x = 14,
  kCmp506 = 15,
  kCmp616 = 17,
  kCmp88x = 18,
  kCmpPic12 = 19,
  kCmpK20 = 20,
  kCmp87J11 = 21
};
// The device without a GO/DONE bit whose converter sits in register 159.
constexpr uint16_t kAdc14000 = 14000;
constexpr uint16_t kAdc14000Control = 159;
void Marker(EXPR_RECORD& r) { EMIT_RESULT_IN_W(r, TC_BYTE); }

void RequireConstant(const OPERAND_RECORD& v) {
  if (v.kind != OK_CONST) throw Ecerror(kNotConstant, "");
}

void SetBit(Code& c, uint16_t reg, int bit, bool on) { c.Bit(on ? IC_BSF : IC_BCF, Register(reg), bit); }

void Direction(EXPR_RECORD& r, uint16_t pin, bool input) {
  if (PIN_EXISTS(uint16_t(pin / 8), uint8_t(pin % 8))) SET_PIN_DIRECTION(r, pin, input);
}

// W := reg AND keep; reg := W OR x (MOVWF alone when x is 0).
void MergeBits(Code& c, uint16_t reg, uint8_t keep, uint8_t x) {
  c.F(IC_MOVF_W, Register(reg));
  c.Literal(IC_ANDLW, keep);
  if (x != 0) c.Literal(IC_IORLW, x);
  c.F(IC_MOVWF, Register(reg));
}

// The bits `mask` of reg from x: one bit instruction a bit for masks of up
// to four bits, a whole byte for 255 (when `whole_byte`), else a merge.
void WriteMaskedBits(Code& c, uint16_t reg, uint8_t mask, uint8_t x, bool whole_byte) {
  x &= mask;
  if (std::popcount(mask) < 5) {
    for (int i = 0; i < 8; ++i)
      if (mask & (1u << i)) SetBit(c, reg, i, (x >> i) & 1);
  } else if (mask == 255 && whole_byte) {
    c.Literal(IC_MOVLW, x);
    c.F(IC_MOVWF, Register(reg));
  } else {
    MergeBits(c, reg, uint8_t(mask ^ 0xFF), x);
  }
}

// The bits `mask` of reg from x (WriteMaskedBits), in the bank of reg:
// ANSEL of the parts that select banks with MOVLB lies in bank 1.
void WriteMaskedBitsInBank(Code& c, uint16_t reg, uint8_t mask, uint8_t x, bool whole_byte) {
  code::InBankOf(c, reg, [&] { WriteMaskedBits(c, reg, mask, x, whole_byte); });
}

// For each register letter of a bit layout (the last letter in the
// lowest byte), the bits of its mask byte from the same byte of v.
void WriteLetteredBits(Code& c, const std::string& letters, uint64_t mask, uint32_t v, bool whole_byte) {
  for (size_t k = 0; k < letters.size(); ++k) {
    const unsigned place = unsigned(letters.size() - 1 - k);
    const uint8_t m = uint8_t(mask >> (8 * place));
    WriteMaskedBitsInBank(c, ADC_REGISTER(letters[k]), m, uint8_t(v >> (8 * place)), whole_byte);
  }
}

// ---- SETUP_COMPARATOR --------------------------------------------------------

// The comparator's pins: IOR sets direction bits (inputs), AND clears them
// (outputs), through the port's own direction code.
void ComparatorPins(EXPR_RECORD& r, uint16_t port_register, uint8_t ior, uint8_t and_mask) {
  if (ior == 0 && and_mask == 255) return;
  MODIFY_PORT_TRIS(r, port_register, ior, and_mask);
}

void InputsOfNibbles(EXPR_RECORD& r, int nibbles, uint16_t first_pin, uint16_t second_pin) {
  for (int i = 0; i < 4; ++i) {
    if (nibbles & (1 << i)) Direction(r, uint16_t(first_pin + i), true);
    if (nibbles & (1 << (4 + i))) Direction(r, uint16_t(second_pin + i), true);
  }
}

void Comparator88x(EXPR_RECORD& r, Code& c, int32_t v) {
  c.Move(Register(263), OPERAND_CONST(ArgumentByte(v, 0)));
  c.Move(Register(264), OPERAND_CONST(ArgumentByte(v, 1)));
  c.Move(Register(265), OPERAND_CONST(ArgumentByte(v, 3)));
  if (v == 0) return;
  if (ArgumentByte(v, 1) & 0x20) Direction(r, 45, false);
  if (ArgumentByte(v, 0) & 0x20) Direction(r, 44, false);
  InputsOfNibbles(r, ArgumentByte(v, 2), 40, 48);
}

void Comparator87J11(EXPR_RECORD& r, Code& c, int32_t v) {
  c.Move(Register(4050), OPERAND_CONST(ArgumentByte(v, 0)));
  c.Move(Register(4049), OPERAND_CONST(ArgumentByte(v, 1)));
  if (v == 0) return;
  if (ArgumentByte(v, 0) & 0x40) Direction(r, 82, false);
  if (ArgumentByte(v, 1) & 0x40) Direction(r, 81, false);
}

void ComparatorK20(EXPR_RECORD& r, Code& c, int32_t v) {
  SetBit(c, 3961, 5, ArgumentByte(v, 0) & 0x40);
  SetBit(c, 3961, 4, ArgumentByte(v, 1) & 0x40);
  c.Move(Register(3963), OPERAND_CONST(ArgumentByte(v, 1)));
  c.Move(Register(3962), OPERAND_CONST(ArgumentByte(v, 0)));
  if (v != 1028 && v != 0) ComparatorPins(r, 6, uint8_t(ArgumentByte(v, 2)), uint8_t(ArgumentByte(v, 3)));
}

void ComparatorPic12(EXPR_RECORD& r, Code& c, int32_t v) {
  c.Move(Register(26), OPERAND_CONST(ArgumentByte(v, 0)));
  c.Move(Register(28), OPERAND_CONST(ArgumentByte(v, 2)));
  if (v != 0 && (ArgumentByte(v, 0) & 0x20)) Direction(r, 42, false);
}

void Comparator616(EXPR_RECORD& r, Code& c, int32_t v) {
  c.Move(Register(26), OPERAND_CONST(ArgumentByte(v, 0)));
  c.Move(Register(27), OPERAND_CONST(ArgumentByte(v, 1)));
  c.Move(Register(28), OPERAND_CONST(ArgumentByte(v, 2) & 0x1F));
  c.Move(Register(154), OPERAND_CONST(ArgumentByte(v, 2) & 0xC0));
  c.Move(Register(153), OPERAND_CONST(ArgumentByte(v, 3)));
  if (v == 0) return;
  if (ArgumentByte(v, 0) & 0x20) Direction(r, 42, false);
  if (ArgumentByte(v, 1) & 0x20) Direction(r, 60, false);
}

void Comparator91x(Code& c, int32_t v) {
  c.Move(Register(281), OPERAND_CONST(ArgumentByte(v, 0)));
  c.Move(Register(282), OPERAND_CONST(ArgumentByte(v, 1)));
  c.Move(Register(414), OPERAND_CONST(ArgumentByte(v, 2)));
  c.Move(Register(283), OPERAND_CONST(ArgumentByte(v, 3)));
}

// Two comparators at 8 and 11 (the 16F506 kind): the header's value is
// XORed with the registers' off state, so 0 leaves both off with their
// outputs disconnected. Bits 24-31 select the port B pins, 16-23 those of
// port C (bit 19: the second comparator's output pin).
void Comparator506(EXPR_RECORD& r, Code& c, int32_t v) {
  const uint32_t x = uint32_t(v) ^ 0x0F0F6171u;
  c.Move(Register(8), OPERAND_CONST(int32_t(x & 0xFF)));
  c.Move(Register(11), OPERAND_CONST(int32_t((x >> 8) & 0xFF)));
  if (v == 0) return;
  ComparatorPins(r, 6, uint8_t(x >> 28), uint8_t(((x >> 24) & 0x0F) | 0xF0));
  ComparatorPins(r, 7, uint8_t((x >> 20) & 0x0F), uint8_t(((x >> 16) & 0x0F) | ((x & 0x80000) ? 0xF0 : 0xE8)));
}

// The types with one control register CM (7): b0 to CM, then the pins:
// IOR b2 (inputs) and AND b1 (outputs) on the comparator's port.
void ComparatorAtCm(EXPR_RECORD& r, Code& c, uint8_t type, OPERAND_RECORD v) {
  const uint16_t cm = COMPARATOR_CONTROL_REG();
  const bool constant = v.kind == OK_CONST;
  int32_t value = constant ? v.value : 0;
  if (constant && type >= kCmpTypeI && type <= kCmpTypeK) {
    c.Move(Register(type == kCmpTypeK ? 151 : 26), OPERAND_CONST(ArgumentByte(value, 3)));
    value &= 0xFFFFFF;
  }
  if (constant) v = OPERAND_CONST(ArgumentByte(value, 0) ^ (type == kCmpPic10 ? 0x20 : 0));
  c.Move(Register(cm), LowByte(v));
  if (constant) {
    const uint8_t ior = uint8_t(ArgumentByte(value, 2)), and_mask = uint8_t(ArgumentByte(value, 1));
    if (type == 5) {
      c.Move(Register(uint16_t(cm + 1)), OPERAND_CONST(ArgumentByte(value, 1)));
      c.Move(Register(uint16_t(cm + 2)), OPERAND_CONST(((uint32_t(value) >> 28) & 0x0F) ^ 1));
    }
    if (type == kCmpPortD) {
      ComparatorPins(r, PORT_REGISTER('D'), ior, 255);
      ComparatorPins(r, PORT_REGISTER('E'), 0, and_mask);
    } else {
      ComparatorPins(r, type == kCmpPortF ? PORT_REGISTER('F') : PORT_REGISTER('B'), ior, and_mask);
    }
  }
  OPERAND_RECORD ten = OPERAND_CONST(10);
  GEN_DELAY_US(r, &ten);
  c.F(IC_MOVF_W, Register(cm));
}

void SetupComparatorHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count < 1) throw Ecerror(kBadBuiltinParameters, "");
  Code c(r);
  const uint8_t type = DEVICE_COMPARATOR();
  const OPERAND_RECORD& v = a[0];
  switch (type) {
    case kCmp88x:
      RequireConstant(v);
      Comparator88x(r, c, v.value);
      break;
    case kCmp87J11:
      RequireConstant(v);
      Comparator87J11(r, c, v.value);
      break;
    case kCmpK20:
      RequireConstant(v);
      ComparatorK20(r, c, v.value);
      break;
    case kCmpPic12:
      RequireConstant(v);
      ComparatorPic12(r, c, v.value);
      break;
    case kCmp616:
      RequireConstant(v);
      Comparator616(r, c, v.value);
      break;
    case kCmp91x:
      RequireConstant(v);
      Comparator91x(c, v.value);
      break;
    case kCmp506:
      RequireConstant(v);
      Comparator506(r, c, v.value);
      break;
    default: ComparatorAtCm(r, c, type, v); break;
  }
  Marker(r);
}

// ---- SETUP_VREF --------------------------------------------------------------

// The pin named by the two characters after the comma that ends at `comma`.
uint16_t PinAfter(const std::string& text, size_t comma) {
  return comma == std::string::npos ? 0 : PIN_BIT_ADDRESS(text.substr(comma + 1, 2));
}

void SetupVrefHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count < 1) throw Ecerror(kBadBuiltinParameters, "");
  const OPERAND_RECORD& v = a[0];
  Code c(r);
  const uint16_t reg = VREF_REGISTER();
  c.Move(Register(reg), LowByte(v));
  std::string text;
  DEVICE_VREF_TEXT(text);
  const int32_t value = v.kind == OK_CONST ? v.value : 0;
  if (text.find("K20") != std::string::npos || text.find("785") != std::string::npos) {
    c.Move(Register(uint16_t(reg - 1)),
           v.kind == OK_CONST ? OPERAND_CONST(ArgumentByte(value, 1)) : code::ByteOf(v, 1));
  } else if (text.find("two") != std::string::npos) {
    const size_t first = text.find(',');
    const size_t second = first == std::string::npos ? first : text.find(',', first + 1);
    if (value & 0x10) Direction(r, PinAfter(text, first), true);
    if (value & 0x20) Direction(r, PinAfter(text, second), true);
  } else if (text.find("OE") != std::string::npos && (value & 0x40)) {
    Direction(r, PinAfter(text, text.find(',')), true);
  }
  Marker(r);
}

// ---- SETUP_ADC_PORTS, SETUP_ADC ---------------------------------------------

// The converter of device 14000: register 159 keeps the bits `keep` and
// takes v's.
void Merge14000(Code& c, uint8_t keep, const OPERAND_RECORD& v) {
  c.F(IC_MOVF_W, Register(kAdc14000Control));
  c.Literal(IC_ANDLW, keep);
  if (v.kind == OK_CONST) c.Literal(IC_IORLW, v.value);
  else c.F(IC_IORWF_W, LowByte(v));
  c.F(IC_MOVWF, Register(kAdc14000Control));
}

void SetupAdcPortsHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count < 1) throw Ecerror(kBadBuiltinParameters, "");
  Code c(r);
  if (DEVICE_ID() == kAdc14000) {
    Merge14000(c, 240, a[0]);
    return EMIT_RESULT_IN_W(r, TC_BYTE);
  }
  if (a[0].kind != OK_CONST) throw Ecerror(kExpectingNumeric, "");
  std::string letters;
  bool invert_s = false;
  const uint64_t mask = ADC_PORT_BITS(letters, invert_s);
  uint32_t v = uint32_t(a[0].value) ^ ADC_PORT_INVERTED_BITS();
  if (invert_s) {
    for (size_t k = 0; k < letters.size(); ++k) {
      if (letters[k] != 'S') continue;
      const unsigned place = unsigned(letters.size() - 1 - k);
      v ^= uint32_t(((mask >> (8 * place)) & 0xFF) << (8 * place));
    }
  }
  WriteLetteredBits(c, letters, mask, v, true);
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

void SetupAdcHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count < 1) throw Ecerror(kBadBuiltinParameters, "");
  Code c(r);
  const OPERAND_RECORD& v = a[0];
  if (ADC_GO_DONE_BIT() == 0) {
    Merge14000(c, 15, v);
    return EMIT_RESULT_IN_W(r, TC_BYTE);
  }
  RequireConstant(v);
  const uint16_t control = ADC_CONTROL0_REG();
  if (v.value == 0) {
    SetBit(c, control, 0, false);
    return EMIT_RESULT_IN_W(r, TC_BYTE);
  }
  std::string letters;
  const uint64_t mask = ADC_CLOCK_BITS(letters);
  WriteLetteredBits(c, letters, mask, uint32_t(v.value), false);
  if (const uint16_t format = ADC_RESULT_FORMAT_BIT(); format != 0) {
    const uint8_t resolution = ADC_RESOLUTION();
    SetBit(c, uint16_t(format / 8), format % 8, resolution != 8 && resolution != 16);
  }
  SetBit(c, control, 0, true);
  if (DEVICE_ONLY_3V()) {
    const uint16_t go = ADC_GO_DONE_BIT(), loop = NEW_LABEL();
    SetBit(c, control, 7, true);
    SetBit(c, uint16_t(go / 8), go % 8, true);
    c.Label(loop);
    c.Bit(IC_BTFSC, Register(uint16_t(go / 8)), go % 8);
    c.Goto(loop);
    SetBit(c, control, 7, false);
  }
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

// ---- SET_ADC_CHANNEL ---------------------------------------------------------

[[noreturn]] void InvalidChannel(int32_t channel) {
  throw Ecerror(kBadBuiltinParameters, "Invalid channel \"" + std::to_string(channel) + "\"");
}

// Grouped channels: each argument's code is register G's low byte and
// register 0's high byte; argument i must be of group i.
void GroupedChannels(Code& c, const OPERAND_RECORD* a, uint8_t count) {
  static const uint16_t kCodes[] = {0x0100, 0x0500, 0x0900, 0x0D00, 0x0101, 0x0510, 0x0904, 0x0D40, 0x0102};
  uint8_t low = 0;
  for (uint8_t i = 0; i < count && i < 4; ++i) {
    if (a[i].kind != OK_CONST) throw Ecerror(kNotConstant, "");
    const int32_t channel = a[i].value;
    if (channel < 0 || channel > 8) InvalidChannel(channel);
    const uint16_t code = kCodes[channel];
    if (count == 1) {
      c.Move(Register(ADC_REGISTER('G')), OPERAND_CONST(code & 0xFF));
      c.Move(Register(ADC_REGISTER('0')), OPERAND_CONST(code >> 8));
      return;
    }
    if ((code >> 10) != i)
      throw Ecerror(kBadBuiltinParameters,
                    "Channel " + std::to_string(channel) + " not in group " + std::string(1, char('A' + i)));
    low = uint8_t(low | (code & 0xFF));
    c.Move(Register(ADC_REGISTER('G')), OPERAND_CONST(low));
  }
}

// The bits of the first ADC register the channel field leaves alone.
uint8_t ChannelKeepMask(uint8_t lsb) {
  switch (lsb) {
    case 0: return 0;
    case 1: return 197;
    case 2: {
      const uint8_t channels = DEVICE_ADC_CHANNELS();
      return channels <= 4 ? 243 : channels >= 8 ? 195 : 227;
    }
    case 3: return 199;
    default: return 15;
  }
}

void SetAdcChannelHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  if (count < 1) throw Ecerror(kBadBuiltinParameters, "");
  Code c(r);
  const uint8_t n = ADC_CHANNEL_LSB();
  if (n == 5) {
    GroupedChannels(c, a, count);
    return EMIT_RESULT_IN_W(r, TC_BYTE);
  }
  const uint8_t keep = ChannelKeepMask(n);
  if (a[0].kind == OK_CONST) {
    int32_t channel = a[0].value;
    if (DEVICE_ADC_CHANNELS() < 8) channel = channel > 43 ? (channel == 45 ? 4 : (channel & 7) + 5) : channel & 7;
    else channel &= 15;
    const int field = n == 1 ? (((channel >> 2) & 2) | ((channel << 3) & 0x38)) : channel << n;
    // A channel beyond the register's channel field would change the bits
    // beside it (clock or pin selection).
    const bool cut = a[0].value <= 43 && channel != a[0].value;
    if (a[0].value < 0 || cut || (field & keep & 0xFF) != 0 || field > 255) InvalidChannel(a[0].value);
    c.Literal(IC_MOVLW, field);
  } else {
    // s2 := c shifted left (3 places for the split field), the carry's
    // bits cut off by the mask that follows.
    c.Move(OPERAND_W(), LowByte(a[0]));
    c.F(IC_MOVWF, Scratch(2));
    for (int i = 0; i < (n == 1 ? 3 : n); ++i) c.F(IC_RLF_F, Scratch(2));
    if (n == 1) {
      c.Bit(IC_BTFSC, Scratch(2), 6);
      c.Bit(IC_BSF, Scratch(2), 1);
      c.Literal(IC_MOVLW, 58);
      c.F(IC_ANDWF_W, Scratch(2));
    } else {
      c.F(IC_MOVF_W, Scratch(2));
      c.Literal(IC_ANDLW, uint8_t(~keep));
    }
  }
  c.F(IC_MOVWF, Scratch(2));
  const uint16_t control = ADC_CONTROL0_REG();
  c.F(IC_MOVF_W, Register(control));
  c.Literal(IC_ANDLW, keep);
  c.F(IC_IORWF_W, Scratch(2));
  c.F(IC_MOVWF, Register(control));
  EMIT_RESULT_IN_W(r, TC_BYTE);
}

// ---- READ_ADC, ADC_DONE ------------------------------------------------------

constexpr int kStart = 1, kWait = 2, kRead = 4;

void ReadAdcHandler(EXPR_RECORD& r, OPERAND_RECORD* a, uint8_t count, uint16_t) {
  int32_t mode = kStart | kWait | kRead;
  if (count >= 1) {
    RequireConstant(a[0]);
    mode = a[0].value;
  }
  const uint16_t go = ADC_GO_DONE_BIT();
  if (go == 0) return EMIT_RESULT_IN_W(r, TC_WORD);
  Code c(r);
  const OPERAND_RECORD go_register = Register(uint16_t(go / 8));
  if (mode & kStart) c.Bit(IC_BSF, go_register, go % 8);
  if (mode & kWait) {
    const uint16_t loop = NEW_LABEL();
    c.Label(loop);
    c.Bit(IC_BTFSC, go_register, go % 8);
    c.Goto(loop);
  }
  if (!(mode & kRead)) return;
  const uint8_t resolution = ADC_RESOLUTION();
  if (resolution != 8) c.Move(Scratch(4), Register(ADC_RESULT_HIGH_REG()));
  if (resolution == 8) c.F(IC_MOVF_W, Register(ADC_RESULT_HIGH_REG()));
  else if (ADC_RESULT_FORMAT_BIT() != 0) c.F(IC_MOVF_W, Register(ADC_RESULT_LOW_REG()));
  else c.Literal(IC_MOVLW, 0);
  EMIT_RESULT_IN_W(r, resolution == 8 ? TC_BYTE : TC_WORD);
}

// True when the conversion has finished (GO/DONE clear).
void AdcDoneHandler(EXPR_RECORD& r, OPERAND_RECORD*, uint8_t, uint16_t) {
  const uint16_t go = ADC_GO_DONE_BIT();
  OP_RECORD& test = r.operations[NEW_OP(r)];
  test.op_code = OP_NOT_BIT_TEST;
  test.operand1 = OPERAND_ADDR_TYPED(uint16_t(go / 8), TC_BIT);
  test.operand1.bit = uint8_t(go % 8);
  test.operand2 = OPERAND_LABEL(NEW_LABEL());
  test.operand3 = OPERAND_LABEL(NEW_LABEL());
}

void AddTimerAdc(const std::string& name, BUILTIN_HANDLER handler, uint16_t count_code, std::function<bool()> present) {
  BUILTIN_REGISTRATION r;
  r.name = name;
  r.handler = handler;
  r.count_code = count_code;
  r.present = std::move(present);
  ADD_BUILTIN_REGISTRATION(BuiltinGroup::TimerAdc, r);
}

}  // namespace

void InstallAnalogBuiltins() {
  const auto comparator = [] { return DEVICE_COMPARATOR() != 0; };
  const auto adc = [] { return DEVICE_ADC_CHANNELS() != 0; };
  AddTimerAdc("SETUP_COMPARATOR", SetupComparatorHandler, 1, comparator);
  AddTimerAdc("SETUP_PORT_A", SetupAdcPortsHandler, 1, adc);
  AddTimerAdc("SETUP_ADC_PORTS", SetupAdcPortsHandler, 1, adc);
  AddTimerAdc("SETUP_ADC", SetupAdcHandler, 1, adc);
  BUILTIN_REGISTRATION channel;
  channel.name = "SET_ADC_CHANNEL";
  channel.handler = SetAdcChannelHandler;
  channel.count_code = 1;
  channel.present = [] { return DEVICE_ADC_CHANNELS() != 0 && ADC_CHANNEL_LSB() != 5; };
  ADD_BUILTIN_REGISTRATION(BuiltinGroup::TimerAdc, channel);
  channel.count_code = 65;
  channel.present = [] { return DEVICE_ADC_CHANNELS() != 0 && ADC_CHANNEL_LSB() == 5; };
  ADD_BUILTIN_REGISTRATION(BuiltinGroup::TimerAdc, channel);
  AddTimerAdc("READ_ADC", ReadAdcHandler, 16, adc);
  AddTimerAdc("ADC_DONE", AdcDoneHandler, 0, adc);
  AddTimerAdc("SETUP_VREF", SetupVrefHandler, 1, [] {
    std::string text;
    DEVICE_VREF_TEXT(text);
    return !text.empty() && text != "None";
  });
}

}  // namespace lusk
