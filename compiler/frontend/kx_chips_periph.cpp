/*
 * Turns small numbers in the current part's record into register addresses, bit masks and pins. A
 * field's number picks an entry from the descriptor list of the same label, a comma-separated item
 * is taken from that entry, and the item is read as a hex address, a pin name or a bit
 * specification. Bit specifications become masks with one byte per register, plus a string of
 * letters naming those registers. Nothing is cached, so each answer follows the part selected at
 * the time of the call. Zero is the usual answer for something the part does not have.
 */
#include "frontend/kx_chips_periph.h"

#include <map>

#include "frontend/kx_chips.h"

namespace lusk {

namespace {

// Entries are separated by '|' and found by position: the number in the device record is the
// index. Inserting, removing or reordering entries would therefore change what existing records
// mean. Entry 0 stands for "none" in each list.
const std::map<std::string, std::string> kLists = {
    {"ADC Regs", "n/a|1F,9F,9D,9E,1E|FC2,FC1,FC0,FC3,FC4,FB9|8,88,0,9,89|1F,9F,91,9E,1E,93|1F,9F,9B,9E,1E|1F,0,9F,9E,1E|1F,9F,11E,9E,1E,11F|7,0,0,8,8|8,0,0,9,9|9,0,0,A,A|1F,9F,188,9E,1E,189|FC2,FC1,FC0,FC3,FC4,F7E,F7F|FC2,FC1,0,FC3,FC4,1FC1,1FC2|9D,9E,190,9B,9C,18C,18D,18F|1F,9F,185,9E,1E,186,189|9,0,0,A,A,0,2A"},
    {"Clock Select", "n/a|C0:6-7|C1:6,C0:6-7|C0:6-7|C2:0-2|C1:4-6|S:4-6|C1:4-7|C2:0-5|C1:6,C0:6-7,C2:3-5|C0:2-5,C2:0-6,C3:0-7|C0:4-5|C1:0-5"},
    {"Pins Select", "n/a|C1:0-6|C0:6-7,~C1:0-6|C1:0-5_AFH|C1:0-5_ABE|S:0-7,C0:6|C1:0-2_GP|C1:0-2_AE|C1:0-1|S:0-6,C1:4-5|C1:0-3_AE|S:0-7,C1:4-5|S:0-5,C1:4-6|C0:6,S:0-3|C1:0-3_AD|S0:0-7,S1:0,C1:6-7|S:0-7,C0:5-6|S:0-7,S1:0-3,C0:6|C0:6-7|C0:6-71|C1:0-4|S0:0-7,S1:0-5,C1:4-5|C1:0-5_AFH1|C1:0-5_AFH2|not used|S0:0-7,S1:0-4,C1:4-5|C0:6-7,S0:0-7,S1:0-7I|S:0-5|S0:0-5,S1:0-5,S2:0-7,C2:0-2,C1:4-6|S0:0-7,S1:0-7,C2:0-2,C1:4-6|S:0-7"},
    {"CCP Regs", "None|17,1D,97|15,1D,97|FBD,FBA,FB7,F73,F70|F68,F65|FBB,FB6,FB1,F73,F70|293,29A,313,31A,31E"},
    {"SSP Pins", "None|C3,C4,C5,A5|B4,B1,B2,B5|B2,B4,B5,B1|C6,C7,C4,A5|C6/D0,C7/D1|C3,C4,C5,F7|B1,B0,C7,A5|C5/D3,C4/D2,C7/D1,C6,SSP_RC/SSP_RD|C3/D6,C4/D5,C5/D4,F7/D7|B6,B4,C7,C6|C3/D0,C4/D1,C5/D2,A5/D3"},
    {"Voltage Ref", "None|99 Basic|9D w/OE,A2|9F w/OE,A2|9B two_levels,A2,A3|FB5 w/OE,A2|FB5 w/OE RSS,F5|9B w/OE,B0|99 785|118 6xx|99 6xx|185 Basic|19 PIC12F609615|FB5 PIC18K20|0C w/OE,A2|87J11|97 Basic|9D FVRCON"},
    {"Flash access", "none|PIC16 2/2|PIC16A 8/8|F87-F88 8/64|PIC18 8/64|PIC18 Read Only|PIC18 64/64|PIC18 8/32|PIC18 32/64|PIC16 Read Only|PIC18 64/1024|PIC16 8/32|PIC16 16/32|PIC18 16/64"},
};

// Offsets in the device record of two runs of eight one-byte pin fields, one byte per unit: 1608
// to 1615 for capture and 1616 to 1623 for compare.
constexpr size_t kCapturePins = 1608, kComparePins = 1616;

// The label names both the record field and its list, so the two must be spelled alike. A number
// past the end of the list gives an empty text, since VARIANT_TEXT then leaves it as it was.
std::string EntryOf(const char* label) {
  std::string text;
  VARIANT_TEXT(DEVICE_FIELD(label), DESCRIPTOR_LIST(label), text);
  return text;
}

std::string ItemOf(const char* label, unsigned k) {
  std::string item;
  VARIANT_ITEM(k, EntryOf(label), item);
  return item;
}

uint32_t HexValue(const std::string& text) {
  // Eight digits are the most that fit 32 bits. Longer text, empty text or any character that is
  // not a hex digit gives 0, which callers take as no register.
  if (text.empty() || text.size() > 8) return 0;
  uint32_t v = 0;
  for (char c : text) {
    const int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (d < 0) return 0;
    v = v * 16 + uint32_t(d);
  }
  return v;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The letter an item's register part selects; 0 when it names none.
char ItemLetter(const std::string& item, size_t& colon) {
  colon = item.find(':');
  if (colon == std::string::npos || colon == 0) return 0;
  const std::string head = item.substr(0, colon);
  if (head == "S") return 'S';
  // S0, S1, S2 and S3 become 'S', 's', 'p' and 'q', so every register has a one-character name; a
  // plain S is the same register as S0.
  if (head.size() == 2 && head[0] == 'S' && head[1] >= '0' && head[1] <= '3') return "Sspq"[head[1] - '0'];
  if (head.size() == 2 && head[0] == 'C' && IsDigit(head[1])) return head[1];
  return 0;
}

// Bits "a" or "a-b" after the colon: single digits, 0..7.
uint8_t ItemBits(const std::string& bits) {
  if (bits.empty() || !IsDigit(bits[0])) return 0;
  // Digits above 7 are clamped to 7 and a reversed range gives the same mask: "4-6" sets bits 4, 5
  // and 6, which is 0x70.
  const int a = std::min(bits[0] - '0', 7);
  int b = a;
  if (bits.size() >= 3 && bits[1] == '-' && IsDigit(bits[2])) b = std::min(bits[2] - '0', 7);
  uint8_t mask = 0;
  for (int i = std::min(a, b); i <= std::max(a, b); ++i) mask = uint8_t(mask | (1u << i));
  return mask;
}

// Drops the registers whose mask byte is zero from the letters and the mask.
uint64_t Compact(uint64_t mask, std::string& letters) {
  // Works from the last letter, which owns the lowest byte, and inserts kept letters at the front,
  // so letters and bytes stay in step. With letters "3S210", mask 0x7000 has only the byte of '1'
  // set and becomes 0x70 with letters "1".
  uint64_t out = 0;
  std::string kept;
  unsigned shift = 0;
  for (size_t k = 0; k < letters.size(); ++k) {
    const char letter = letters[letters.size() - 1 - k];
    const uint64_t byte = (mask >> (8 * k)) & 0xFF;
    if (byte == 0) continue;
    out |= byte << shift;
    shift += 8;
    kept.insert(kept.begin(), letter);
  }
  letters = kept;
  return out;
}

uint16_t PinField(const char* label) {
  const uint32_t code = DEVICE_FIELD(label);
  return code == 0 ? 0 : PIN_CODE_ADDRESS(uint8_t(code));
}

}  // namespace

const std::string& DESCRIPTOR_LIST(const std::string& label) {
  // A static empty string, because the function returns a reference that must outlive the call.
  static const std::string none;
  auto it = kLists.find(label);
  return it == kLists.end() ? none : it->second;
}

void VARIANT_TEXT(unsigned n, const std::string& list, std::string& text) {
  size_t start = 0;
  for (unsigned i = 0; i < n; ++i) {
    start = list.find('|', start);
    if (start == std::string::npos) return;
    ++start;
  }
  const size_t end = list.find('|', start);
  text = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void VARIANT_ITEM(unsigned k, const std::string& entry, std::string& text) {
  size_t start = 0;
  for (unsigned i = 0; i < k; ++i) {
    start = entry.find(',', start);
    if (start == std::string::npos) {
      // An absent item reads like a written "0": HexValue turns it into 0 and SSP_PIN tests for it
      // by name.
      text = "0";
      return;
    }
    ++start;
  }
  const size_t end = entry.find(',', start);
  text = entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

uint64_t BIT_SPEC_MASK(const std::string& entry, const std::string& order, bool active_low_only) {
  // Catches "n/a" and "not used", which hold no bit items.
  if (entry.empty() || entry[0] == 'n') return 0;
  // A suffix such as "_AFH" is cut off, as it is not part of the bits. The added comma ends the
  // last item, so the loop needs no separate case for it.
  const std::string text = entry.substr(0, entry.find('_')) + ",";
  uint64_t mask = 0;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) {
    std::string item = text.substr(start, comma - start);
    const bool low = !item.empty() && item[0] == '~';
    // The '~' is removed in both modes, so a full mask includes the inverted items too; with
    // active_low_only set, the others are skipped.
    if (low) item.erase(0, 1);
    if (active_low_only && !low) continue;
    size_t colon;
    const char letter = ItemLetter(item, colon);
    const size_t p = letter ? order.find(letter) : std::string::npos;
    if (p == std::string::npos) continue;
    // The last letter of the order gets byte 0, the one before it byte 1. In "3S210",
    // "C1:6,C0:6-7" gives 0x40 in byte 1 and 0xC0 in byte 0, so 0x40C0. Places from 8 up would
    // shift outside the 64-bit mask.
    const unsigned place = unsigned(order.size() - (p + 1));
    if (place >= 8) continue;
    mask |= uint64_t(ItemBits(item.substr(colon + 1))) << (8 * place);
  }
  return mask;
}

// Takes the same letters that the mask functions return, so a caller can go from a mask byte to
// its register. 'L' and 'H' are the result registers.
uint16_t ADC_REGISTER(char letter) {
  switch (letter) {
    case '0': return uint16_t(HexValue(ItemOf("ADC Regs", 0)));
    case '1': return uint16_t(HexValue(ItemOf("ADC Regs", 1)));
    case '2': return uint16_t(HexValue(ItemOf("ADC Regs", 2)));
    case 'L': return uint16_t(HexValue(ItemOf("ADC Regs", 3)));
    case 'H': return uint16_t(HexValue(ItemOf("ADC Regs", 4)));
    case 's': return uint16_t(HexValue(ItemOf("ADC Regs", 5)));
    case 'S': {
      if (DEVICE_ADC_CONTINUOUS()) return 0xFB8;
      const std::string seventh = ItemOf("ADC Regs", 6);
      // Without a seventh item of at least two characters the third item serves: "1F,9F,9B,9E,1E"
      // gives 0x9B, while an entry ending in "F7E,F7F" gives 0xF7F.
      return uint16_t(HexValue(seventh.size() >= 2 ? seventh : ItemOf("ADC Regs", 2)));
    }
    case 'p': return uint16_t(HexValue(ItemOf("ADC Regs", 6)));
    case 'q': return uint16_t(HexValue(ItemOf("ADC Regs", 7)));
    case '3': return 0xF9A;
    case 'G': return 0xF99;
    default: return 0;
  }
}

uint16_t ADC_CONTROL0_REG() { return ADC_REGISTER('0'); }
uint16_t ADC_CONTROL1_REG() { return ADC_REGISTER('1'); }
uint16_t ADC_CONTROL2_REG() { return ADC_REGISTER('2'); }
uint16_t ADC_RESULT_LOW_REG() { return ADC_REGISTER('L'); }
uint16_t ADC_RESULT_HIGH_REG() { return ADC_REGISTER('H'); }

uint16_t ADC_GO_DONE_BIT() {
  const uint32_t bit = DEVICE_FIELD("Go/Done Bit");
  // A bit address is the register times 8 plus the bit: bit 2 of register 0x1F is 31 * 8 + 2 =
  // 250. A field of 0 means there is no such bit.
  return bit == 0 ? 0 : uint16_t(ADC_CONTROL0_REG() * 8 + bit);
}

uint8_t ADC_CHANNEL_LSB() { return uint8_t(DEVICE_FIELD("Channel LSB")); }

uint16_t ADC_RESULT_FORMAT_BIT() {
  // The field picks which control register holds the format bit, bit 7 in each case.
  switch (DEVICE_FIELD("Result Format")) {
    case 1: return uint16_t(ADC_CONTROL2_REG() * 8 + 7);
    case 2: return uint16_t(ADC_CONTROL1_REG() * 8 + 7);
    case 3: return uint16_t(ADC_CONTROL0_REG() * 8 + 7);
    default: return 0;
  }
}

uint64_t ADC_CLOCK_BITS(std::string& letters) {
  letters.clear();
  if (DEVICE_FIELD("Clock Select") == 0) return 0;
  letters = "3S210";
  // The letters serve first as the byte order and are then cut down to the registers in use; entry
  // "C1:6,C0:6-7" returns 0x40C0 with letters "10".
  return Compact(BIT_SPEC_MASK(EntryOf("Clock Select"), letters, false), letters);
}

uint64_t ADC_PORT_BITS(std::string& letters, bool& flag) {
  letters.clear();
  flag = false;
  if (DEVICE_FIELD("Pins Select") == 0) return 0;
  std::string entry = EntryOf("Pins Select");
  if (!entry.empty() && (entry.back() == 'I' || entry.back() == 'i')) {
    entry.pop_back();
    flag = true;
  }
  letters = "qps201S";
  return Compact(BIT_SPEC_MASK(entry, letters, false), letters);
}

uint32_t ADC_PORT_INVERTED_BITS() {
  if (DEVICE_FIELD("Pins Select") == 0) return 0;
  // Only the mask is returned, without letters: "C0:6-7,~C1:0-6" gives 0x7F, the bits of C1 alone.
  std::string letters = "s201S";
  return uint32_t(Compact(BIT_SPEC_MASK(EntryOf("Pins Select"), letters, true), letters));
}

uint16_t CCP_REGISTER(unsigned unit) {
  if (unit == 0 || DEVICE_FIELD("CCP Regs") == 0) return 0;
  // Units count from 1 and items from 0. With entry "15,1D,97" unit 3 gives 0x97 and unit 4 gives
  // 0.
  return uint16_t(HexValue(ItemOf("CCP Regs", unit - 1)));
}

uint16_t SSP_PIN(unsigned unit, char pin) {
  const char* const kPins = "CIOS";
  // The place of the letter in "CIOS" is the item number. The length of 4 keeps the closing null
  // character from matching.
  const char* at = std::char_traits<char>::find(kPins, 4, pin);
  if (!at || DEVICE_FIELD("SSP Pins") == 0 || (unit != 1 && unit != 2)) return 0;
  const std::string item = ItemOf("SSP Pins", unsigned(at - kPins));
  const size_t slash = item.find('/');
  // A slash separates the pins of the two units: "C6/D0" is C6 for unit 1 and D0 for unit 2.
  // Without a slash, unit 2 has no pin.
  std::string name = unit == 1 ? item.substr(0, slash) : (slash == std::string::npos ? "" : item.substr(slash + 1));
  if (name.size() < 2 || name == "0") return 0;
  return PIN_BIT_ADDRESS(name);
}

uint16_t TIMER_REGISTER(unsigned timer, char part) {
  if (DEVICE_FIELD("Timer Regs") == 1) return 0;
  const bool enhanced = DEVICE_SETTINGS().enhanced_core;
  if (timer == 0 && part == 'L') return enhanced ? 21 : 1;
  if (timer == 0 && part == 'H') return enhanced ? 0 : 2;
  if (timer != 4 && timer != 6) return 0;
  // For timers 4 and 6 the other two registers lie just below the control register: timer 4 has
  // 'L' at 0x415, 'P' at 0x416 and 'C' at 0x417.
  const uint16_t control = timer == 4 ? 0x417 : 0x41E;
  switch (part) {
    case 'C': return control;
    case 'L': return uint16_t(control - 2);
    case 'P': return uint16_t(control - 1);
    default: return 0;
  }
}

uint16_t VREF_REGISTER() {
  const std::string entry = EntryOf("Voltage Ref");
  const size_t blank = entry.find(' ');
  // Entries without a register number ("None", "87J11") give no register.
  return blank == std::string::npos ? 0 : uint16_t(HexValue(entry.substr(0, blank)));
}

void DEVICE_VREF_TEXT(std::string& text) { text = EntryOf("Voltage Ref"); }

namespace {

uint16_t FlashNumber(bool after) {
  const std::string entry = EntryOf("Flash access");
  const size_t slash = entry.find('/');
  if (slash == std::string::npos) return 0;
  // Takes the digits that touch the slash. In "F87-F88 8/64" the scan to the left stops at the
  // blank, giving 8 before and 64 after. Entries without a slash, such as "PIC18 Read Only", give
  // 0.
  size_t a = slash, b = slash;
  if (after) {
    b = a = slash + 1;
    while (b < entry.size() && IsDigit(entry[b])) ++b;
  } else {
    while (a > 0 && IsDigit(entry[a - 1])) --a;
  }
  // With no digits beside the slash the text would be empty, and std::stoul throws on that.
  return a == b ? 0 : uint16_t(std::stoul(entry.substr(a, b - a)));
}

}  // namespace

uint16_t FLASH_WRITE_SIZE() { return FlashNumber(false); }
uint16_t FLASH_ERASE_SIZE() { return FlashNumber(true); }

uint8_t UART_COUNT() {
  uint8_t n = 0;
  for (const char* label : {"Xmit #1", "Xmit #2", "Xmit #3", "Xmit #4"})
    if (DEVICE_FIELD(label) != 0) ++n;
  return n;
}

uint16_t UART_PIN(unsigned unit, char which) {
  // Any letter other than 'X' asks for the receive pin.
  const bool tx = which == 'X';
  // Unit 11 stands for the alternate pins of unit 1.
  if (unit == 11) return PinField(tx ? "Alt Xmit #1" : "Alt Rcv #1");
  if (unit < 1 || unit > 4) return 0;
  // The label is built from a single digit, which the range check above guarantees.
  const std::string label = std::string(tx ? "Xmit #" : "Rcv #") + char('0' + unit);
  return PinField(label.c_str());
}

bool IS_HARDWARE_UART_PINS(uint16_t transmit, uint16_t receive) {
  // Both pins must belong to the same unit; transmit of one unit with receive of another is no
  // match.
  for (unsigned unit : {1u, 2u, 3u, 4u, 11u})
    if (UART_PIN(unit, 'X') == transmit && UART_PIN(unit, 'R') == receive) return true;
  return false;
}

uint8_t IC_OC_COUNT(char which) {
  const size_t base = which == 'I' ? kCapturePins : kComparePins;
  uint8_t count = 0;
  for (unsigned n = 1; n <= 8; ++n)
    if (CURRENT_DEVICE().U8(base + n - 1) != 0) count = uint8_t(n);
  return count;
}

uint8_t IC_OC_PIN(unsigned unit, char which) {
  if (unit < 1 || unit > 8) return 0;
  const uint8_t field = CURRENT_DEVICE().U8((which == 'I' ? kCapturePins : kComparePins) + unit - 1);
  // Zero is tested before the offset is added, so a missing pin stays 0 instead of becoming 39; a
  // field of 1 gives 40.
  return field == 0 ? 0 : uint8_t(field + 39);
}

}  // namespace lusk
