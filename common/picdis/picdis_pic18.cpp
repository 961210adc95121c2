// The debugger's PIC18 decoder (family "H").
#include "picdis.h"
#include "picdis_format.h"

namespace picdis {
namespace {

using detail::Hex;
using detail::Pad;
using detail::WithOperands;

// A register of the 9-bit field a:f. Banked registers print as "x" and f;
// the access bank holds RAM 00..7F and the special-function registers
// F80..FFF.
std::string Pic18Register(unsigned v) {
  const unsigned f = v & 0xFF;
  if (v & 0x100) return "x" + Hex(f, 2);
  if (f < 0x80) return Hex(f, 2);
  // The upper half of the access bank maps to the top of data memory, so f = 0xD8 prints as FD8.
  return Hex(0xF00 + f, 3);
}

std::string Pic18Destination(unsigned w) { return (w & 0x200) ? ",F" : ",W"; }

// Bits 9 to 11 hold the bit number and the low nine bits the register: 0x9AD8 gives "FD8.5".
std::string BitOperand(unsigned w) {
  return Pic18Register(w & 0x1FF) + "." + std::to_string((w >> 9) & 7);
}

// Byte address of a branch with an n-bit offset.
std::string RelativeTarget(unsigned offset, int bits, uint16_t address) {
  // `address` and the offset count words, while the printed target counts bytes, hence the
  // doubling at the end. The base is the next instruction: 0xD7FF at word address 0x0100 has
  // offset -1 and prints 0200, a branch to itself.
  const int64_t target = (int64_t{address} + 1 + detail::SignExtend(offset, bits)) * 2;
  return Hex(target, 4);
}

// MOVFF carries a full 12-bit register address, so neither the bank mark nor the access-bank
// mapping of Pic18Register applies.
std::string MovffRegister(unsigned r) { return Hex(r, r < 0x100 ? 2 : 3); }

std::string DecodePic18TopZero(unsigned w) {
  switch (w) {
    case 0x00FF: return "RESET";
    case 0x00E0: return "TRAP";
    case 0x00E1: return "TRET";
    default: break;
  }
  if (w & 0x800) {
    static const char* const kLiteralOperations[8] = {"SUBLW", "IORLW", "XORLW", "ANDLW",
                                                     "RETLW", "MULLW", "MOVLW", "ADDLW"};
    return WithOperands(kLiteralOperations[(w >> 8) & 7], Hex(w & 0xFF, 2));
  }
  if ((w >> 4) == 0x10) return WithOperands("MOVLB", Hex(w & 0xF, 1));
  // Accepts 0x10 to 0x13: bit 1 separates RETFIE from RETURN, and bit 0 is the fast-return flag
  // printed as the operand.
  if ((w & 0xFF0) == 0x10) {
    const std::string fast = std::to_string(w & 1);
    switch ((w >> 1) & 7) {
      case 0: return WithOperands("RETFIE", fast);
      case 1: return WithOperands("RETURN", fast);
      default: return "???";
    }
  }
  // The whole word can be passed on, because Pic18Register looks at the low nine bits only.
  if (((w >> 9) & 7) == 1) return WithOperands("MULWF", Pic18Register(w));
  if ((w & 0xFC00) == 0x0400) return WithOperands("DECF", Pic18Register(w) + Pic18Destination(w));
  // Keeps the index into the 16-entry table below in range.
  if (w >= 0x10) return "???";
  static const char* const kControl[16] = {"NOP",     "",        "",        "SLEEP",
                                           "CLRWDT",  "PUSH",    "POP",     "DAW",
                                           "TBLRD*",  "TBLRD*+", "TBLRD*-", "TBLRD+*",
                                           "TBLWT*",  "TBLWT*+", "TBLWT*-", "TBLWT+*"};
  const std::string text = kControl[w];
  return text.empty() ? text : Pad(text, 6);
}

std::string Pic18ByteOperation(unsigned w) {
  static const char* const kNames[24] = {
      nullptr, nullptr, nullptr,  nullptr,  "IORWF", "ANDWF",  "XORWF",  "COMF",
      "ADDWFC", "ADDWF", "INCF",  "DECFSZ", "RRCF",  "RLCF",   "SWAPF",  "INCFSZ",
      "RRNCF", "RLNCF",  "INFSNZ", "DCFSNZ", "MOVF", "SUBFWB", "SUBWFB", "SUBWF"};
  // The caller passes words 0x1000 to 0x5FFF, so the index runs from 4 to 23 and skips the null
  // names. For example 0x2A05 has index 10, register 05 and the file bit set: "INCF   05,F".
  return WithOperands(kNames[w >> 10], Pic18Register(w) + Pic18Destination(w));
}

// Bit 9 is part of the operation code here, so these instructions print no destination.
std::string RegisterOperation(unsigned w) {
  static const char* const kNames[8] = {"CPFSLT", "CPFSEQ", "CPFSGT", "TSTFSZ",
                                        "SETF",   "CLRF",   "NEGF",   "MOVWF"};
  return WithOperands(kNames[(w >> 9) & 7], Pic18Register(w));
}

std::string DecodeTopFourteen(unsigned w, uint16_t address, DecoderState& state) {
  if (!(w & 0x800)) {
    static const char* const kBranches[8] = {"BZ", "BNZ", "BC", "BNC", "BOV", "BNOV", "BN", "BNN"};
    return Pad(kBranches[(w >> 8) & 7], 6) + RelativeTarget(w & 0xFF, 8, address);
  }
  const unsigned op = (w >> 8) & 0xF;
  // Codes 12 and 13 are CALL, 14 is LFSR and 15 is GOTO. The whole word is kept, because
  // DecodeSecondWord needs both the code and the operand bits.
  if (op == 15 || op == 14 || (op >> 1) == 6) {
    state.pic18Pending = static_cast<uint16_t>(w);
    return "";
  }
  return "???";
}

// Second words (top 15) complete the pending first word.
std::string DecodeSecondWord(unsigned w, DecoderState& state) {
  const unsigned p = state.pic18Pending;
  state.pic18Pending = 0;
  // MOVFF has to be tested first: its low 12 bits are a register address and could match the masks
  // below, as 0xCF00 would match GOTO.
  if ((p >> 12) == 12) {
    return WithOperands("MOVFF", MovffRegister(p & 0xFFF) + "," + MovffRegister(w & 0xFFF));
  }
  // The first word holds the low 8 bits of the word address and the second the upper 12; doubling
  // gives bytes. EF34 followed by F012 is word 0x1234 and prints "GOTO   2468".
  const unsigned target = ((p & 0xFF) | ((w & 0xFFF) << 8)) * 2;
  if ((p & 0xF00) == 0xF00) return WithOperands("GOTO", Hex(target, 4));
  if ((p & 0xE00) == 0xC00) {
    return WithOperands("CALL", Hex(target, 4) + ((p & 0x100) ? ",1" : ""));
  }
  // GOTO words match this mask too and have already returned above, so only LFSR gets here: EE12
  // followed by F034 prints "LFSR  FSR1,234".
  if ((p & 0xE00) == 0xE00) {
    return "LFSR  FSR" + std::to_string((p >> 4) & 3) + "," + Hex((p & 0xF) * 256 + (w & 0xFF), 3);
  }
  if (w == 0xFFFF) return "NOP(FFFF)";
  return "???";
}

}  // namespace

// Calls must follow program order with the same state, since a word with top nibble 15 is read as
// the second half of the pending first word.
std::string DecodePic18(uint16_t word, uint16_t address, DecoderState& state) {
  const unsigned w = word;
  const unsigned top = w >> 12;
  switch (top) {
    case 0: return DecodePic18TopZero(w);
    case 1: case 2: case 3: case 4: case 5: return Pic18ByteOperation(w);
    case 6: return RegisterOperation(w);
    case 7: return WithOperands("BTG", BitOperand(w));
    case 8: return WithOperands("BSF", BitOperand(w));
    case 9: return WithOperands("BCF", BitOperand(w));
    case 10: return WithOperands("BTFSS", BitOperand(w));
    case 11: return WithOperands("BTFSC", BitOperand(w));
    case 12:
      state.pic18Pending = static_cast<uint16_t>(w);
      return "";
    case 13: return WithOperands((w & 0x800) ? "RCALL" : "BRA", RelativeTarget(w & 0x7FF, 11, address));
    case 14: return DecodeTopFourteen(w, address, state);
    default: return DecodeSecondWord(w, state);
  }
}

}  // namespace picdis
