/*
 * Answers getenv queries about the target device and the compiler with a piece of source text.
 * InstallGetenv hooks GETENV_FROM_TEXT into the front end; it checks that the argument is one
 * quoted string and passes the upper-cased key to GETENV_VALUE. That function compares fixed keys
 * and leaves those with an argument, such as a pin or fuse name, to PrefixedValue. Numbers and
 * flags come back as decimal text, strings with their quotes.
 */
#include "output/kx_out_getenv.h"

#include <array>

#include "backend/kx_ins_image.h"
#include "base/kx_base_services.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_chips_periph.h"
#include "frontend/kx_int.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_links.h"
#include "platform/text.h"

namespace lusk {

namespace {

std::string Flag(bool on) { return on ? "1" : "0"; }
std::string Number(uint32_t value) { return std::to_string(value); }

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text after `prefix` when the key starts with it.
bool After(const std::string& key, const char* prefix, std::string& rest) {
  const std::string p(prefix);
  if (!key.starts_with(p)) return false;
  rest = key.substr(p.size());
  return true;
}

bool OneDigit(const std::string& text, char low, char high, unsigned& digit) {
  // Exactly one character is accepted, so "12" fails; `digit` is then left as it was.
  if (text.size() != 1 || text[0] < low || text[0] > high) return false;
  digit = unsigned(text[0] - '0');
  return true;
}

// "UART" or "SPI", an optional unit digit 1 or 2, then one of the pin
// suffixes: "PIN_" and the pin's name.
bool UnitPin(const std::string& key, const char* prefix, const std::array<const char*, 3>& suffixes,
             const std::array<char, 3>& pins, std::string& result) {
  std::string rest;
  if (!After(key, prefix, rest)) return false;
  // Without a digit unit 1 is meant: UART_RX and UART1_RX give the same pin.
  unsigned unit = 1;
  if (!rest.empty() && (rest[0] == '1' || rest[0] == '2')) {
    unit = unsigned(rest[0] - '0');
    rest.erase(0, 1);
  }
  // A null suffix ends a list shorter than three, as the UART one is.
  for (size_t k = 0; k < suffixes.size() && suffixes[k]; ++k) {
    if (rest != suffixes[k]) continue;
    const uint16_t pin = prefix[0] == 'U' ? UART_PIN(unit, pins[k]) : SSP_PIN(unit, pins[k]);
    result = "PIN_" + PIN_NAME(pin);
    return true;
  }
  return false;
}

// The rules that take an argument after a fixed prefix.
bool PrefixedValue(const std::string& key, std::string& result) {
  std::string rest;
  unsigned digit = 0;
  // The comma expression stores the text and then returns true. State 2 means set, and for the
  // next rule a state above 0 means valid.
  if (After(key, "FUSE_SET:", rest)) return result = Flag(FUSE_STATE(rest) == 2), true;
  if (After(key, "FUSE_VALID:", rest)) return result = Flag(FUSE_STATE(rest) > 0), true;
  if (After(key, "INT:", rest))
    return result = Flag(INTERRUPTS().FIND_INTERRUPT(rest, DeviceInterruptSet()) != 255), true;
  // A rest that is not a single digit falls through to later rules: ICD leaves "D" here and is
  // answered in GETENV_VALUE.
  if ((After(key, "IC", rest) || After(key, "OC", rest)) && OneDigit(rest, '1', '9', digit))
    return result = Flag(IC_OC_PIN(digit, key[0]) != 0), true;
  if (After(key, "CCP", rest) && OneDigit(rest, '1', '9', digit)) return result = Flag(DEVICE_HAS_CCP(digit)), true;
  // Has to stand before the general SFR: rule, which would take these keys too. SFR:CCPR1 matches
  // here; SFR:CCPR1L has a rest of two characters and goes on to that rule.
  if (After(key, "SFR:CCPR", rest) && OneDigit(rest, '0', '9', digit))
    return result = Number(uint32_t(CCP_REGISTER(digit)) - 2), true;
  if (After(key, "SFR:", rest)) return result = SFR_ADDRESS_TEXT(rest.substr(0, 20)), true;
  if (After(key, "BIT:", rest)) return result = SFR_BIT_TEXT(rest.substr(0, 20)), true;
  if (After(key, "PIN:", rest) && rest.size() == 2 && rest[0] >= 'A' && rest[0] <= 'K' && rest[1] >= '0' &&
      rest[1] <= '7') {
    // A letter the part has no port of must not borrow another port's
    // register (parts that name their ports keep the fixed numbers free).
    const uint16_t reg = PORT_REGISTER(rest[0]);
    // The register is turned back into a letter and must give the one asked for before the pin
    // itself is checked.
    return result = Flag(PORT_LETTER(reg) == rest[0] && PIN_EXISTS(reg, uint8_t(rest[1] - '0'))), true;
  }
  return UnitPin(key, "UART", {"_RX", "_TX", nullptr}, {'R', 'X', 0}, result) ||
         UnitPin(key, "SPI", {"_DI", "_DO", "_CLK"}, {'I', 'O', 'C'}, result);
}

}  // namespace

std::string GETENV_VALUE(const std::string& key) {
  std::string result;
  if (key == "ID") return Number(ID_VALUE());
  // The quotes are part of the result, which makes it a string constant in the source.
  if (key == "DEVICE") return "\"" + DEVICE_NAME() + "\"";
  if (key == "CLOCK") return Number(Builtins().OscillatorFrequency());
  if (key == "SCRATCH") return Number(SCRATCH_START());
  if (key == "STACK") return Number(HARDWARE_STACK_LEVELS());
  if (key == "PROGRAM_MEMORY") return Number(ROM_SIZE());
  // The size is held in units of 16 bytes: 16 units give 256.
  if (key == "DATA_EEPROM") return Number(16u * DEVICE_DATA_EE_SIZE16());
  if (key == "SPI") return Flag(DEVICE_HAS_SPI());
  // Only the low seven bits are reported, here and in the other masked answers: 0x81 gives 1.
  if (key == "USB") return Number(DEVICE_USB() & 0x7F);
  if (key == "CAN") return Number(DEVICE_CAN() & 0x7F);
  if (key == "I2C_SLAVE") return Flag(DEVICE_I2C_SLAVE() != 0);
  if (key == "I2C_MASTER") return Number(DEVICE_I2C_MASTER() & 0x7F);
  if (key == "PSP") return Flag(DEVICE_PSP() != 0);
  if (key == "COMP") return Flag(DEVICE_COMPARATOR() != 0);
  if (key == "VREF") {
    DEVICE_VREF_TEXT(result);
    // The part has a reference unless its text is exactly "None".
    return Flag(result != "None");
  }
  if (key == "LCD") return Number(DEVICE_DIRECT_LCD());
  if (key == "UART") return Number(UART_COUNT());
  if (key == "AUART") return Number(DEVICE_UART_9BIT() & 0x7F);
  if (key == "IC" || key == "OC") return Number(IC_OC_COUNT(key[0]));
  // Comes after the bare IC and OC keys, which carry no unit digit; a key no prefix rule accepts
  // continues below.
  if (PrefixedValue(key, result)) return result;
  if (key == "TIMER0") return "1";
  // Position 5 is the digit behind TIMER, so TIMER2 asks for timer 2.
  if (key == "TIMER1" || key == "TIMER2" || key == "TIMER3")
    return Number(DEVICE_HAS_TIMER(unsigned(key[5] - '0')) & 0x7F);
  if (key == "ICD") return Flag(ICD_MODE());
  if (key == "ADC_CHANNELS") return Number(DEVICE_ADC_CHANNELS());
  if (key == "ADC_RESOLUTION") return Number(ADC_RESOLUTION());
  if (key == "READ_PROGRAM") return Flag(DEVICE_FLASH_ACCESS() != 0);
  if (key == "FLASH_WRITE_SIZE") return Number(FLASH_WRITE_SIZE());
  if (key == "FLASH_ERASE_SIZE") return Number(FLASH_ERASE_SIZE());
  if (key == "BYTES_PER_ADDRESS") return "2";
  if (key == "BITS_PER_INSTRUCTION") return "12";
  if (key == "RAM") return Number(RAM_BYTES_RESERVED());
  if (key == "VERSION" || key == "VERSION_STRING") {
    COMPILER_VERSION(result);
    return key == "VERSION" ? result : "\"" + result + "\"";
  }
  // An unknown key yields 0 without a diagnostic, the same text as a feature the part lacks.
  return "0";
}

std::string GETENV_FROM_TEXT(const std::string& argument) {
  size_t at = 0;
  while (at < argument.size() && Blank(argument[at])) ++at;
  // An argument that does not open with a quote, an empty one included, is reported as not
  // constant. Each failure here still returns "0", so the caller has text to go on with.
  if (at >= argument.size() || argument[at] != '"') {
    REPORT_SOURCE_ERROR(kNotConstant, kPosReading);
    return "0";
  }
  const size_t start = ++at;
  while (at < argument.size() && argument[at] != '"' && uint8_t(argument[at]) >= 32) ++at;
  // The scan also stops at a character below 32, so a tab or line end inside the quotes is
  // reported like a missing closing quote.
  if (at >= argument.size() || argument[at] != '"') {
    REPORT_SOURCE_ERROR(kStringTooLong, kPosReading);
    return "0";
  }
  const std::string key = argument.substr(start, at - start);
  for (++at; at < argument.size() && Blank(argument[at]);) ++at;
  // Only blanks may follow the closing quote: "CLOCK" + 1 is an error.
  if (at < argument.size()) {
    REPORT_SOURCE_ERROR(kExpectingCommaOrCloseParen, kPosReading);
    return "0";
  }
  // The rules compare upper-case keys, so the source may write "clock" or "Clock".
  return GETENV_VALUE(plat::UpperCase(key));
}

void InstallGetenv() { FrontEndHooks().getenv_text = GETENV_FROM_TEXT; }

}  // namespace lusk
