// The debugger's 14-bit decoder (family "M"), enhanced mid-range included.
#include "picdis.h"
#include "picdis_format.h"

namespace picdis {
namespace {

using detail::Hex;
using detail::Pad;
using detail::WithOperands;

std::string Register(unsigned w) { return Hex(w & 0x7F, 2); }

std::string Destination(unsigned w) { return (w & 0x80) ? ",F" : ",W"; }

std::string FsrName(bool fsr1) { return fsr1 ? "FSR1" : "FSR0"; }

// MOVIW/MOVWI with pre/post increment or decrement: 0000 0000 0001 xnmm.
std::string IndirectMove(unsigned w) {
  const bool store = w & 8;
  const std::string name = FsrName(w & 4);
  static const char* const kBefore[4] = {"[++", "[--", "[", "["};
  static const char* const kAfter[4] = {"]", "]", "++]", "--]"};
  // The low two bits choose the mode: 0 and 1 change the pointer before the access, 2 and 3 after
  // it. For 0x0016 bit 3 is clear, bit 2 selects FSR1 and the mode is 2, which gives "MOVIW
  // [FSR1++],W".
  std::string operand = kBefore[w & 3] + name + kAfter[w & 3];
  if (store) return WithOperands("MOVWI", "W," + operand);
  return WithOperands("MOVIW", operand + ",W");
}

// MOVIW/MOVWI k[FSRn]: 11 1111 xnkk kkkk, k signed.
std::string IndexedMove(unsigned w) {
  const bool store = w & 0x80;
  std::string operand = "[" + FsrName(w & 0x40);
  if (w & 0x20) {
    // Bit 5 is the sign of the six-bit offset, so the magnitude of a negative one is 32 minus the
    // low five bits: 0x3F prints as "-01" and 0x20 as "-20", which is hex for 32.
    operand += "-" + Hex(32 - (w & 0x1F), 2);
  } else {
    operand += "+" + Hex(w & 0x1F, 2);
  }
  operand += "]";
  if (store) return WithOperands("MOVWI", "W," + operand);
  return WithOperands("MOVIW", operand + ",W");
}

// Decodes words whose top two bits are zero, going from broad bit patterns to single words. The
// order matters: the CLRF test must come before hi == 1, and the exact codes in the switch are
// what the range tests leave over.
std::string DecodeTopZero(unsigned w) {
  const unsigned hi = w >> 8;
  if ((w & 0xF80) == 0x180) return WithOperands("CLRF", Register(w));
  if (hi == 1) return "CLRW";
  // hi is 2..15 at this point, so the null names at 0 and 1 are not reached.
  if (hi >= 2) return WithOperands(detail::kByteOperationNames[hi], Register(w) + Destination(w));
  if ((w & 0xF80) == 0x80) return WithOperands("MOVWF", Register(w));
  if ((w & 0xFF8) == 0x60 && (w & 7) > 4) return WithOperands("TRIS", Hex(w & 7, 1));
  if ((w & 0xFF0) == 0x40) return WithOperands((w & 2) ? "MOVIW" : "MOVWI", Hex(w & 1, 1));
  // MOVLB takes a 5-bit bank number: 0000 0000 001k kkkk.
  if ((w & 0xFE0) == 0x20) return WithOperands("MOVLB", Hex(w & 0x1F, 2));
  if ((w & 0xFF0) == 0x10) return IndirectMove(w);
  switch (w) {
    case 0x00: return "NOP";
    case 0x01: return "RESET";
    case 0x08: return "RETURN";
    case 0x09: return "RETFIE";
    case 0x0A: return "CALLW";
    case 0x0B: return "BRW";
    case 0x62: return "OPTION";
    case 0x63: return "SLEEP";
    case 0x64: return "CLRWDT";
    default: return "???";
  }
}

std::string DecodeTopThree(unsigned w, uint16_t address) {
  const unsigned op = (w >> 8) & 0xF;
  switch (op) {
    case 5: return WithOperands("LSLF", Register(w) + Destination(w));
    case 6: return WithOperands("LSRF", Register(w) + Destination(w));
    case 7: return WithOperands("ASRF", Register(w) + Destination(w));
    case 11: return WithOperands("SUBWFB", Register(w) + Destination(w));
    case 13: return WithOperands("ADDWFC", Register(w) + Destination(w));
    case 2:
    case 3: {
      // The offset counts from the following instruction: 0x33FE at address 0x0100 has offset -2
      // and prints "BRA    00FF". A target below zero prints as eight digits, since Hex shows
      // negative values in two's complement.
      const int64_t target = int64_t{address} + 1 + detail::SignExtend(w & 0x1FF, 9);
      return WithOperands("BRA", Hex(target, 4));
    }
    case 1:
      // MOVLP and ADDFSR share this opcode nibble; bit 7 tells them apart, and for ADDFSR bit 6
      // selects the pointer register.
      if (w & 0x80) return WithOperands("MOVLP", Hex(w & 0x7F, 2));
      return WithOperands("ADDFSR", Hex(w & 0x3F, 2) + "," + FsrName(w & 0x40));
    case 15: return IndexedMove(w);
    default: break;
  }
  // The null entries are exactly the codes that return from the switch above, so the lookup below
  // always finds a name. A case removed there needs a name here.
  static const char* const kLiteralOperations[16] = {
      "MOVLW", nullptr, nullptr, nullptr, "RETLW", nullptr, nullptr, nullptr,
      "IORLW", "ANDLW", "XORLW", nullptr, "SUBLW", nullptr, "ADDLW", nullptr};
  return WithOperands(kLiteralOperations[op], Hex(w & 0xFF, 2));
}

}  // namespace

std::string DecodeMidRange(uint16_t word, uint16_t address) {
  const unsigned w = word;
  switch (w >> 12) {
    case 0: return DecodeTopZero(w);
    case 1: {
      // Bits 10 and 11 select the operation and bits 7 to 9 the bit number: 0x1683 prints as "BSF
      // 03.5".
      return WithOperands(detail::kBitOperationNames[(w >> 10) & 3],
                          Register(w) + "." + std::to_string((w >> 7) & 7));
    }
    // Prints just the 11 address bits held in the opcode; the page bits are not part of the word
    // and are not added.
    case 2: return WithOperands((w & 0x800) ? "GOTO" : "CALL", Hex(w & 0x7FF, 3));
    case 3: return DecodeTopThree(w, address);
    default: return "???";  // wider than 14 bits
  }
}

}  // namespace picdis
