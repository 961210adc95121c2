// The file disassembler's own 12-bit and classic 14-bit decoders, with the
// listing's number formats and labels.
#include <cctype>

#include "picdis.h"
#include "picdis_format.h"

namespace picdis {
namespace {

using detail::Hex;
using detail::Pad;

std::string Target(uint16_t target, ListingFormat format) {
  return (format.labels ? "L" : "") + Hex(target, 4);
}

std::string WithRegister(const char* mnemonic, unsigned f, ListingFormat format) {
  return Pad(mnemonic, 7) + FormatListingNumber(f, format.numbers);
}

// The two fixed blanks put the operand in the same column as Pad(..., 7), because the literal
// mnemonics passed here all have five letters.
std::string WithLiteral(const char* mnemonic, unsigned k, ListingFormat format) {
  return std::string(mnemonic) + "  " + FormatListingNumber(k, format.numbers);
}

// Masks op and bit itself, so callers may pass the opcode shifted down with higher bits still
// attached. For the 14-bit word 0x1C83, op arrives as 7 and selects BTFSS, bit arrives as 0x39 and
// prints as 1: "BTFSS  3,1".
std::string BitOperation(unsigned op, unsigned f, unsigned bit, ListingFormat format) {
  return WithRegister(detail::kBitOperationNames[op & 3], f, format) + "," + std::to_string(bit & 7);
}

// op must be 2..15, because the name table holds null for 0 and 1; both decoders test for this
// before they call.
std::string ByteOperation(unsigned op, unsigned f, bool toFile, ListingFormat format) {
  return WithRegister(detail::kByteOperationNames[op], f, format) + (toFile ? ",F" : ",W");
}

std::string Tris(unsigned port) { return Pad("TRIS", 7) + std::to_string(port); }

}  // namespace

std::string FormatListingNumber(unsigned value, NumberFormat format) {
  std::string text = Hex(value & 0xFF, 2);
  // Drops one leading zero, so 0x0A becomes "A" and 0 still keeps one digit.
  if (text[0] == '0') text.erase(0, 1);
  if (value < 10) return text;
  switch (format) {
    case NumberFormat::Asm:
      // A number that starts with a letter gets a leading 0, since an assembler would otherwise
      // read it as a name: 0xA5 prints as "0A5h", 0x1F as "1Fh".
      return (std::isalpha(static_cast<unsigned char>(text[0])) ? "0" : "") + text + "h";
    case NumberFormat::C:
      return "0x" + text;
    default:
      return text;
  }
}

std::string DecodeBaseline(uint16_t word, uint16_t target, ListingFormat format) {
  const unsigned a = word;
  const unsigned f = a & 0x1F;
  const unsigned hi = a >> 8;
  if (hi > 15) return "???";  // wider than 12 bits
  if (hi >= 4 && hi <= 7) return BitOperation(hi - 4, f, a >> 5, format);
  if (hi == 8) return WithLiteral("RETLW", a & 0xFF, format);
  if (hi == 9) return Pad("CALL", 7) + Target(target, format);
  // A GOTO carries nine address bits, so the lowest bit of `hi` belongs to the address and both
  // values mean GOTO. The address bits are not read here, because `target` already holds the full
  // address.
  if (hi == 10 || hi == 11) return Pad("GOTO", 7) + Target(target, format);
  if (hi >= 12) {
    static const char* const kLiteralOperations[4] = {"MOVLW", "IORLW", "ANDLW", "XORLW"};
    return WithLiteral(kLiteralOperations[hi - 12], a & 0xFF, format);
  }
  // Here the word is below 0x400, and a set bit among 7..11 makes a >> 6 fall in 2..15, the named
  // operations. For example 0x1E5 gives operation 7, register 5 and the file bit: "ADDWF  5,F".
  if (a & 0xF80) return ByteOperation(a >> 6, f, a & 0x20, format);
  if ((a & 0xFE0) == 0x60) return WithRegister("CLRF", f, format);
  if ((a & 0xFE0) == 0x20) return WithRegister("MOVWF", f, format);
  switch (a) {
    case 0x00: return "NOP";
    case 0x02: return "OPTION";
    case 0x03: return "SLEEP";
    case 0x04: return "CLRWDT";
    case 0x05: case 0x06: case 0x07: return Tris(a);
    case 0x40: return "CLRW";
    default: return "???";
  }
}

std::string DecodeClassicMidRange(uint16_t word, uint16_t target, ListingFormat format) {
  const unsigned c = word;
  const unsigned f = c & 0x7F;
  switch (c >> 12) {
    case 0: {
      const unsigned hi = c >> 8;
      // CLRF and CLRW share the high byte 1 and differ in bit 7, so CLRF has to be tested before
      // the general hi == 1 case.
      if ((c & 0xF80) == 0x180) return WithRegister("CLRF", f, format);
      if (hi == 1) return "CLRW";
      if (hi >= 2) return ByteOperation(hi, f, c & 0x80, format);
      if ((c & 0xF80) == 0x80) return WithRegister("MOVWF", f, format);
      // Only ports 5 to 7 are TRIS; 0x62 to 0x64 fall through to the switch below as OPTION, SLEEP
      // and CLRWDT.
      if ((c & 0xFF8) == 0x60 && (c & 7) > 4) return Tris(c & 7);
      switch (c) {
        case 0x00: return "NOP";
        case 0x08: return "RETURN";
        case 0x09: return "RETFIE";
        case 0x62: return "OPTION";
        case 0x63: return "SLEEP";
        case 0x64: return "CLRWDT";
        default: return "???";
      }
    }
    case 1: return BitOperation(c >> 10, f, c >> 7, format);
    case 2: return Pad((c & 0x800) ? "GOTO" : "CALL", 7) + Target(target, format);
    case 3: {
      // Bits 9..8 of MOVLW and RETLW and bit 8 of SUBLW and ADDLW are
      // ignored by the classic core.
      static const char* const kLiteralOperations[16] = {
          "MOVLW", "MOVLW", "MOVLW", "MOVLW", "RETLW", "RETLW", "RETLW", "RETLW",
          "IORLW", "ANDLW", "XORLW", nullptr, "SUBLW", "SUBLW", "ADDLW", "ADDLW"};
      const char* mnemonic = kLiteralOperations[(c >> 8) & 0xF];
      // Entry 11 is the one literal code without an instruction, and its null must not reach
      // WithLiteral.
      if (!mnemonic) return "???";
      return WithLiteral(mnemonic, c & 0xFF, format);
    }
    default: return "???";  // wider than 14 bits
  }
}

}  // namespace picdis
