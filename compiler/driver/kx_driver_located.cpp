// Located data (#BIT, #BYTE, #WORD, #LOCATE), #RESERVE and the hand-over of
// the ROM directives (#ROM, #FILL_ROM, #ORG) to the back end.
#include <cmath>
#include <cstdio>

#include "backend/kx_prc.h"
#include "driver/kx_driver_decl.h"
#include "driver/kx_driver_stmt.h"
#include "driver/kx_driver_rom.h"
#include "expr/kx_expr.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_tokens.h"
#include "kx_float.h"
#include "optimize/kx_const_prop.h"

namespace lusk {

namespace {

// The size kind arrives as the value of the directive token. Kinds other than the locate and word
// ones count as one byte in the bank check of LOCATE_DIRECTIVE.
constexpr uint8_t kBitKind = 1;
constexpr uint8_t kLocateKind = 0;
constexpr uint8_t kWordKind = 16;
constexpr uint32_t kBankBytes = 32;

// A real constant n.b of a located-data directive: the address n and the
// bit b (b has one or two fraction digits).
void SplitReal(double value, uint32_t& whole, uint8_t& bit) {
  // The small bias makes up for reals stored slightly below their decimal value. With one digit,
  // 5.3 gives trunc(5.36) = 5 and then trunc(0.36 * 10) = 3.
  whole = uint32_t(std::trunc(value + 0.06));
  // Two digits need a scale of 100 and a smaller bias: 5.12 gives trunc(0.126 * 100) = 12.
  if (GET_FRACTION_DIGITS() == 2)
    bit = uint8_t(std::trunc((value - std::trunc(value + 0.006) + 0.006) * 100));
  else
    bit = uint8_t(std::trunc((value - whole + 0.06) * 10));
}

// Decodes the current token, so it has to run before TAKE_TOKEN moves past the number.
double RealValue() { return kx::MCHP_FLOAT32_TO_REAL(CURRENT_TOKEN_VALUE()); }

std::string Hex3(uint32_t address) {
  // Pads to at least three digits, so 32 becomes "020"; the buffer also holds the eight digits of
  // the largest address.
  char text[16];
  std::snprintf(text, sizeof text, "%03X", address);
  return text;
}

// Reserves one RAM byte for the allocator; a byte that cannot be taken
// sets the detail and status 90 (the rest go on).
void ReserveByte(uint32_t address, uint8_t& status) {
  if (RESERVE_RAM_BYTE(address) == 0) return;
  std::string why = " is reserved by the compiler";
  // The ICD test comes before the range test, so its text is used when both would apply.
  if (ICD_RESERVED_RAM(address))
    why = " is reserved by the ICD";
  else if (address > 2047)
    why = " is out of the RAM range";
  SET_ERROR_DETAIL(Hex3(address) + why);
  status = kConstantOutOfRange;
}

// Terms "+ k" / "- k" after the value.
void ReadTerms(bool relative, uint32_t& offset, uint32_t& address, uint8_t& bit, bool& bit_given, uint8_t size_kind,
               uint8_t& status) {
  // Terms are applied from left to right until another token or an error ends the loop.
  while (status == STATUS_NO_ERROR && (TOKEN_CODE() == kOpPlus || TOKEN_CODE() == kOpMinus)) {
    const bool plus = TOKEN_CODE() == kOpPlus;
    TAKE_TOKEN();
    if (TOKEN_CODE() == kTokInteger) {
      const uint32_t k = CURRENT_TOKEN_VALUE();
      // With a base variable the sum builds up in the offset, otherwise in the absolute address:
      // 32 + 4 - 1 moves the address to 35.
      uint32_t& target = relative ? offset : address;
      target = plus ? target + k : target - k;
      TAKE_TOKEN();
    } else if (relative && TOKEN_CODE() == kTokReal) {
      if (!plus) {
        SET_ERROR_DETAIL("Must be positive");
        status = kConstantOutOfRange;
        return;
      }
      // A real term names byte and bit together, as 1.3 gives offset 1 and bit 3, and ends the
      // list of terms.
      SplitReal(RealValue(), offset, bit);
      bit_given = true;
      TAKE_TOKEN();
      if (size_kind == kBitKind && offset > 31) {
        SET_ERROR_DETAIL(std::to_string(offset) + " is not 0..31");
        status = kConstantOutOfRange;
      }
      return;
    } else {
      // The offending token is not taken; the error status ends the loop.
      status = kExpectingNumeric;
    }
  }
}

// Parses "name = place", where the place is an absolute address or another variable, with optional
// terms and a bit number. The result is declared through DECLARE_LOCATED_VARIABLE; absolute places
// then go through the bank check, and the locate kind also reserves its bytes.
void LOCATE_DIRECTIVE(uint8_t size_kind, uint8_t& status) {
  // The AUTO form declares no variable: it selects the named address space for automatic data and
  // returns.
  if (TOKEN_CODE() == kTokAuto) {
    TAKE_TOKEN();
    if (TOKEN_CODE() != kOpAssign) return SET_STATUS_HERE(status, kExpectingEquals);
    TAKE_TOKEN();
    if (TOKEN_CODE() != kTokIdentifier) return SET_STATUS_HERE(status, kExpectingIdentifier);
    const uint8_t space = ADDRESSMOD_OF_NAME(uint16_t(CURRENT_TOKEN_VALUE()), true);
    if (space == 0) return SET_STATUS_HERE(status, kBadAddressmodRange);
    TAKE_TOKEN();
    SET_AUTO_RAM(space);
    NOTE_PLACED_LOCALS();
    return;
  }
  if (TOKEN_CODE() != kTokIdentifier) return SET_STATUS_HERE(status, kExpectingIdentifier);
  const uint16_t name = uint16_t(CURRENT_TOKEN_VALUE());
  TAKE_TOKEN();
  uint8_t lookup = STATUS_NO_ERROR;
  // A name already known as a single bit turns the directive into the bit kind, whatever was
  // written, so a bit number is then required.
  if (const uint16_t existing = FIND_VARIABLE(name, lookup); existing != 0 && lookup == STATUS_NO_ERROR) {
    bool single_bit = false;
    SYMBOL_LOCATION(existing, single_bit);
    if (single_bit) size_kind = kBitKind;
  }
  // A new name is no error here: the look-up leaves no subject behind for
  // a later diagnostic (or the no-error line) to show.
  if (lookup != STATUS_NO_ERROR) SET_ERROR_SUBJECT("");
  if (TOKEN_CODE() != kOpAssign) return SET_STATUS_HERE(status, kExpectingEquals);
  TAKE_TOKEN();
  // Base 0 means an absolute address; otherwise it is the name of the variable the new one is
  // placed on.
  uint16_t base = 0;
  uint32_t address = 0, offset = 0;
  uint8_t bit = 0;
  bool bit_given = false;
  if (TOKEN_CODE() == kTokReal) {
    SplitReal(RealValue(), address, bit);
    bit_given = true;
    TAKE_TOKEN();
  } else if (TOKEN_CODE() == kTokIdentifier) {
    base = uint16_t(CURRENT_TOKEN_VALUE());
    TAKE_TOKEN();
  } else if (TOKEN_CODE() == kTokInteger) {
    address = CURRENT_TOKEN_VALUE();
    TAKE_TOKEN();
  } else {
    return SET_STATUS_HERE(status, kExpectingConstantOrVariable);
  }
  // A real has already fixed both address and bit, so no terms are read after it.
  if (!bit_given) ReadTerms(base != 0, offset, address, bit, bit_given, size_kind, status);
  if (status != STATUS_NO_ERROR) return;
  // The bit number may still follow as ".3" scanned as one real, or as a dot and a separate
  // integer.
  if (size_kind == kBitKind && !bit_given) {
    if (TOKEN_CODE() == kTokReal) {
      // The scanner does not count the digits of a number that starts with
      // ".", so the value tells one digit from two.
      const double value = RealValue();
      // For .3 the product 3.0 is close to a whole number and gives bit 3. For .12 the product 1.2
      // is 0.2 away from 1, so the scale of 100 is used and gives bit 12.
      long number = std::lround(value * 10);
      if (GET_FRACTION_DIGITS() == 2 || std::fabs(value * 10 - double(number)) > 0.01) number = std::lround(value * 100);
      if (number > 31) return SET_STATUS_HERE(status, kBitCountOutOfRange);
      bit = uint8_t(number);
      TAKE_TOKEN();
    } else if (TOKEN_CODE() == kOpDot) {
      TAKE_TOKEN();
      if (TOKEN_CODE() != kTokInteger) return SET_STATUS_HERE(status, kExpectingNumeric);
      if (CURRENT_TOKEN_VALUE() > 31) return SET_STATUS_HERE(status, kBitCountOutOfRange);
      bit = uint8_t(CURRENT_TOKEN_VALUE());
      TAKE_TOKEN();
    } else {
      return SET_STATUS_HERE(status, kExpectingDot);
    }
  }
  uint32_t position = base ? offset : address;
  // Bit variables are positioned in bits, others in bytes: address 5 with bit 3 gives 43, and
  // offset 1 with bit 3 on a base variable gives 11.
  if (size_kind == kBitKind) position = base ? bit + 8 * offset : address * 8 + bit;
  const uint32_t size = DECLARE_LOCATED_VARIABLE(size_kind, name, base, status, position);
  // A variable placed on another one skips the bank check and the reservation below.
  if (status != STATUS_NO_ERROR || base != 0) return;
  const uint32_t bytes = size_kind == kLocateKind ? size : size_kind == kWordKind ? 2 : 1;
  // The end address is exclusive: a word at 30 ends at 32 and passes, while one at 31 ends at 33
  // and is refused.
  if (SELECTS_BANK_WITH_MOVLB() && address + bytes > kBankBytes) {
    SET_ERROR_DETAIL(MOVLB_BANK_LIMIT_TEXT(IdName(name) + " at 0x" + Hex3(address) + " is outside bank 0"));
    status = kConstantOutOfRange;
    return;
  }
  // Just the locate kind takes its bytes from the allocator; the other kinds leave the RAM
  // unreserved here.
  if (size_kind != kLocateKind) return;
  for (uint32_t i = 0; i < size; ++i) ReserveByte(address + i, status);
}

// Reads a comma-separated list of single addresses and "first:last" ranges, both ends included,
// and reserves each item before reading the next.
void RESERVE_DIRECTIVE(uint8_t& status) {
  for (;;) {
    const uint32_t first = uint16_t(PARSE_CONSTANT_EXPRESSION(status));
    uint32_t last = first;
    if (status == STATUS_NO_ERROR && TOKEN_CODE() == kOpColon) {
      TAKE_TOKEN();
      last = uint16_t(PARSE_CONSTANT_EXPRESSION(status));
    }
    if (status != STATUS_NO_ERROR) return;
    // Equal ends are accepted and reserve one byte.
    if (last < first) {
      SET_ERROR_DETAIL(std::to_string(first) + " is not less than " + std::to_string(last));
      status = kConstantOutOfRange;
      return;
    }
    uint8_t byte_status = STATUS_NO_ERROR;
    // The counter is wider than the 16-bit bounds, so the loop also ends when the last address is
    // 65535.
    for (uint32_t a = first; a <= last; ++a) ReserveByte(a, byte_status);
    // A refused byte does not cut the range short; its error is passed on after the remaining
    // bytes were tried.
    if (byte_status != STATUS_NO_ERROR) status = byte_status;
    if (TOKEN_CODE() != kOpComma) return;
    TAKE_TOKEN();
  }
}

}  // namespace

void COMPILE_PLACEMENT_DIRECTIVE(uint8_t code, uint8_t& status) {
  // The directive's value belongs to the current token and has to be saved before that token is
  // taken.
  const uint32_t value = CURRENT_TOKEN_VALUE();
  TAKE_TOKEN();
  if (code == kTokLocated) return LOCATE_DIRECTIVE(uint8_t(value), status);
  if (code == kTokReserve) return RESERVE_DIRECTIVE(status);
  // Of the directives handed to the back end, #ORG alone marks the code as started, and does so
  // before its arguments are handled.
  if (code == kTokOrg) MARK_CODE_STARTED();
  RomDirective(code, value, status);
}

}  // namespace lusk
