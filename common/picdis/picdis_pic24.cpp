// The debugger's PIC24/dsPIC decoder (family "D"): operand formats, data
// display, two-word instructions and groups 0x0 to 0xB.
#include "picdis_format.h"
#include "picdis_pic24.h"

namespace picdis {
namespace detail {

std::string Field(const std::string& mnemonic) { return Pad(mnemonic, 8); }

std::string Literal(int64_t value) { return "#" + Hex(value, 1); }

std::string FileRegister(uint32_t value) { return Hex(value & 0xFFFF, 1); }

std::string ProgramAddress(int64_t value) { return Hex(value, 1); }

// Byte mode prints "W3L" instead of "W3". The flag is set as a side effect of ByteSuffix, and the
// operands of + have no fixed evaluation order, so callers build the mnemonic in its own statement
// before they ask for a register.
std::string Pic24Word::Register(unsigned n) const {
  return "W" + std::to_string(n) + (byteMode_ ? "L" : "");
}

// Only mode 0 goes through Register and so shows the byte-mode "L"; the indirect modes name the
// whole pointer register.
std::string Pic24Word::Source(unsigned mode, unsigned n) const {
  const std::string number = std::to_string(n);
  switch (mode) {
    case 0: return Register(n);
    case 1: return "[W" + number + "]";
    case 2: return "[W" + number + "--]";
    case 3: return "[W" + number + "++]";
    case 4: return "[--W" + number + "]";
    case 5: return "[++W" + number + "]";
    default: return "";
  }
}

// Bits 13..11 give the mode. Modes 6 and 7 are handled here because Source prints nothing for
// them; the rest share its notation.
std::string Pic24Word::Destination(const char* separator, unsigned base) const {
  const unsigned mode = Bits(13, 11);
  std::string text = separator;
  if (mode == 6) return text + "[W" + std::to_string(Wd()) + "+W" + std::to_string(base) + "]";
  if (mode == 7) return text + "?";
  return text + Source(mode, Wd());
}

// Bits 6..5 both set would be source modes 6 and 7, which Source leaves blank, so the literal form
// takes their place. Low bits 0x65 give the literal 5.
std::string Pic24Word::SecondOperand() const {
  if (Bits(6, 5) == 3) return Literal(Bits(4, 0));
  return Source();
}

std::string Pic24Word::RelativeTarget() const {
  // The offset counts instruction words from the following instruction, while printed addresses
  // advance by 2 for each word. Address 0x100 with low bits 0xFFFE (-2) gives 0x200 - 4 + 2 =
  // 0x1FE. The 64-bit arithmetic keeps the doubling from overflowing.
  const int64_t offset = SignExtend(Bits(15, 0), 16);
  return ProgramAddress(2 * int64_t{address_} + 2 * offset + 2);
}

}  // namespace detail

namespace {

using detail::Field;
using detail::FileRegister;
using detail::Literal;
using detail::Pic24Word;
using detail::ProgramAddress;

constexpr const char* kUnknownGroup0 = "Unknown: 0000 ???? xxxx xxxx xxxx xxxx";
constexpr const char* kUnknownGroup3 = "Unknown: 0011 ???? xxxx xxxx xxxx xxxx";

// Group 0, sub 0: the second word of CALL, GOTO or DO, or NOP.
std::string SecondWord(Pic24Word& w) {
  // The first word's 20 bits, stored by DecodeGroup0: its sub is in bits 19..16 and its operand
  // below. Zero means that no first word is waiting, which ends in NOP.
  const uint32_t p = w.State().pic24Pending;
  // The first word holds address bits 15..1 and this word bits 22..16: pending 0x21234 followed by
  // a word with X() = 1 gives 0x11234.
  const int64_t target = (p & 0xFFFE) + ((w.X() & 0x7F) << 16);
  switch (p >> 16) {
    case 2: return Field("CALL") + ProgramAddress(target);
    case 4: return Field("GOTO") + ProgramAddress(target);
    case 8: {
      // Bit 15 of the first word selects a count register instead of a 14-bit literal. The loop
      // end comes from this second word, relative to its own address.
      const std::string count = (p & 0x8000) ? w.Register(p & 0xF) : Literal(p & 0x3FFF);
      return Field("DO") + count + "," + w.RelativeTarget();
    }
    default: return Field("NOP");
  }
}

std::string DecodeGroup0(Pic24Word& w) {
  const unsigned op = w.Bits(15, 12);
  switch (w.Sub()) {
    case 0: return SecondWord(w);
    case 1: {
      static const char* const kNames[8] = {"CALL", nullptr, "RCALL", nullptr,
                                            "GOTO", nullptr, "BRA",   nullptr};
      // The range test must come first: op can reach 15, but the table has 8 entries.
      if (op > 6 || !kNames[op]) return "";
      return Field(kNames[op]) + w.Register(w.Ws());
    }
    case 2: case 4: case 8:
      // All 20 bits are kept so that SecondWord can tell CALL, GOTO and DO apart. The empty text
      // also tells DecodePic24 not to clear what was just stored.
      w.State().pic24Pending = w.X();
      return "";
    case 5: {
      const std::string mnemonic = Field("RETLW" + w.ByteSuffix(14));
      return mnemonic + "  " + Literal(w.Bits(13, 4)) + ", " + w.Register(w.Ws());
    }
    case 6:
      if (op == 0) return Field("RETURN");
      if (op == 4) return Field("RETFIE");
      return "";
    case 7: return Field("RCALL") + w.RelativeTarget();
    case 9: return Field("REPEAT") + (w.C() ? w.Register(w.Ws()) : Literal(w.X() & 0x3FFF));
    case 12: return Field("BRA") + "OA," + w.RelativeTarget();
    case 13: return Field("BRA") + "OB," + w.RelativeTarget();
    case 14: return Field("BRA") + "SA," + w.RelativeTarget();
    case 15: return Field("BRA") + "SB," + w.RelativeTarget();
    // Reached by subs 3, 10 and 11.
    default: return kUnknownGroup0;
  }
}

// Wb, the second operand and the destination of a three-operand form.
std::string ThreeOperand(Pic24Word& w, const char* plain, const char* alternative) {
  // Bit 19 picks the carry or borrow variant, or XOR instead of AND. For example, 0x428163 has bit
  // 19 clear, Wb = 5, literal 3 and Wd = 2, and prints ADD with W5,#3,W2.
  const std::string mnemonic = Field((w.Bit(19) ? alternative : plain) + w.ByteSuffix(14));
  return mnemonic + w.Register(w.Wb()) + "," + w.SecondOperand() + w.Destination();
}

std::string DecodeGroup3(Pic24Word& w) {
  // The texts carry their own comma so that the empty entry at 7 gives an unconditional BRA. Sub
  // 15 has no entry and must be turned away before the lookup.
  static const char* const kConditions[15] = {"OV,",  "C,",  "Z,",  "N,",  "LE,",
                                              "LT,",  "LEU,", "",   "NOV,", "NC,",
                                              "NZ,",  "NN,", "GT,", "GE,", "GTU,"};
  if (w.Sub() == 15) return kUnknownGroup3;
  return Field("BRA") + kConditions[w.Sub()] + w.RelativeTarget();
}

std::string DecodeGroup7(Pic24Word& w) {
  // Bit 19 selects a different instruction here, not a variant of the same one, so ThreeOperand
  // cannot serve this group. In the MOV form Wb matters only as the index register of destination
  // mode 6.
  if (w.Bit(19)) {
    const std::string mnemonic = Field("MOV" + w.ByteSuffix(14));
    return mnemonic + w.Source() + w.Destination();
  }
  const std::string mnemonic = Field("IOR" + w.ByteSuffix(14));
  return mnemonic + " " + w.Register(w.Wb()) + ",  " + w.SecondOperand() + w.Destination();
}

std::string DecodeGroup8(Pic24Word& w) {
  // Bits 18..4 hold a word address, doubled to get the byte address: a field of 0x812 prints as
  // address 0x1024. Bit 19 gives the direction, set for a store to memory.
  const std::string address = FileRegister(2 * ((w.X() >> 4) & 0x7FFF));
  if (w.Bit(19)) return Field("MOV") + w.Register(w.Ws()) + "," + address;
  return Field("MOV") + address + "," + w.Register(w.Ws());
}

// MOV with a signed 10-bit offset, scaled by 2 in word mode.
std::string DecodeGroup9(Pic24Word& w) {
  // The 10-bit offset is split over three fields, lowest bits first: 6..4, 13..11 and 18..15.
  const unsigned k = w.Bits(6, 4) | (w.Bits(13, 11) << 3) | (w.Bits(18, 15) << 6);
  const int64_t scale = w.Bit(14) ? 1 : 2;
  // Bit 18 is the top bit of k and therefore its sign. In word mode k = 1022 gives -(2 * (1024 -
  // 1022)) = -4; in byte mode it gives -2.
  const int64_t offset = w.Bit(18) ? -(scale * (1024 - k)) : k * scale;
  const std::string offsetText =
      offset >= 0 ? "+" + Literal(offset) : "-#" + detail::Hex(-offset, 1);
  const std::string mnemonic = Field("MOV" + w.ByteSuffix(14));
  if (w.Bit(19)) {
    // The base register is written without Register so that it never gets the byte-mode "L"; only
    // the data register does.
    return mnemonic + w.Register(w.Ws()) + ",[W" + std::to_string(w.Wd()) + offsetText + "]";
  }
  return mnemonic + "[W" + std::to_string(w.Ws()) + offsetText + "]," + w.Register(w.Wd());
}

std::string DecodeGroupA(Pic24Word& w) {
  // The bit number is either the literal in bits 15..12 or held in the register named by bits
  // 14..11. Both texts are prepared here, and each case uses the one that fits its form.
  const std::string bit4 = "." + detail::Hex(w.Bits(15, 12), 1);
  const std::string byWb = "." + w.Register(w.Bits(14, 11));
  switch (w.Sub()) {
    case 0: return Field(w.Bit(10) ? "BSET.B" : "BSET") + w.Source() + bit4;
    case 1: return Field(w.Bit(10) ? "BCLR.B" : "BCLR") + w.Source() + bit4;
    case 2: return Field(w.Bit(10) ? "BTG.B" : "BTG") + w.Source() + bit4;
    case 3: return Field(w.Bit(11) ? "BTST.Z" : "BTST.C") + w.Source() + bit4;
    case 4: return Field(w.Bit(11) ? "BTSTS.Z" : "BTSTS.C") + w.Source() + bit4;
    case 5: return Field(w.Bit(15) ? "BTST.Z" : "BTST.C") + w.Source() + byWb;
    case 6: return Field("BTSS") + w.Source() + bit4;
    case 7: return Field("BTSC") + w.Source() + bit4;
    case 13: return Field(w.Bit(15) ? "BSW.Z" : "BSW.C") + w.Source() + byWb;
    default: break;
  }
  // The null entries are exactly the subs that the switch above returns for. Keep the two in step,
  // since building a string from a null pointer is undefined.
  static const char* const kFileForms[16] = {
      nullptr,  nullptr,  nullptr,  nullptr,   nullptr, nullptr,  nullptr,  nullptr,
      "BSET.B", "BCLR.B", "BTG.B",  "BTST.B", "BTSTS.B", nullptr, "BTSS.B", "BTSC.B"};
  // File forms address a single byte, so three bits (15..13) are enough for the bit number.
  return Field(kFileForms[w.Sub()]) + FileRegister(w.F13()) + "." + std::to_string(w.Bits(15, 13));
}

// f13, then ",W0" when the result goes to W0.
std::string FileOperand(Pic24Word& w) {
  // In byte mode this prints "W0L", so the caller must have called ByteSuffix already.
  return FileRegister(w.F13()) + (w.D() ? "" : "," + w.Register(0));
}

std::string LiteralToRegister(Pic24Word& w, const char* plain, const char* alternative) {
  const std::string mnemonic = Field((w.C() ? alternative : plain) + w.ByteSuffix(14));
  return mnemonic + Literal(w.Bits(13, 4)) + "," + w.Register(w.Ws());
}

std::string FileArithmetic(Pic24Word& w, const char* plain, const char* alternative) {
  const std::string mnemonic = Field((w.C() ? alternative : plain) + w.ByteSuffix(14));
  return mnemonic + FileOperand(w);
}

std::string Multiply(Pic24Word& w, const char* plain, const char* alternative) {
  // Only the plain form, with bit 15 clear, accepts a short literal as its second factor.
  const std::string source = w.C() ? w.Source() : w.SecondOperand();
  return Field(w.C() ? alternative : plain) + w.Register(w.Bits(14, 11)) + "," + source + "," +
         w.Register(w.Wd());
}

std::string DecodeGroupB(Pic24Word& w) {
  switch (w.Sub()) {
    case 0: return LiteralToRegister(w, "ADD", "ADDC");
    case 1: return LiteralToRegister(w, "SUB", "SUBB");
    case 2: return LiteralToRegister(w, "AND", "XOR");
    case 3:
      if (!w.C()) return LiteralToRegister(w, "IOR", "IOR");
      // The mnemonic is fixed and ByteSuffix is not called, so byte mode is set by hand to make
      // the register print with "L".
      w.SetByteMode(true);
      return Field("MOV.B") + Literal(w.Bits(11, 4)) + "," + w.Register(w.Ws());
    case 4: return FileArithmetic(w, "ADD", "ADDC");
    case 5: return FileArithmetic(w, "SUB", "SUBB");
    case 6: return FileArithmetic(w, "AND", "XOR");
    case 7: {
      // With bit 15 set this is a store from W0 to the file register, so the operands are written
      // in the opposite order to FileOperand.
      if (!w.C()) return FileArithmetic(w, "IOR", "IOR");
      const std::string mnemonic = Field("MOV" + w.ByteSuffix(14));
      return mnemonic + w.Register(0) + "," + FileRegister(w.F13());
    }
    case 8: return Multiply(w, "MUL.UU", "MUL.US");
    case 9: return Multiply(w, "MUL.SU", "MUL.SS");
    case 10: {
      const std::string mnemonic = Field((w.C() ? "TBLRDH" : "TBLRDL") + w.ByteSuffix(14));
      return mnemonic + w.Source() + w.Destination();
    }
    case 11: {
      const std::string mnemonic = Field((w.C() ? "TBLWTH" : "TBLWTL") + w.ByteSuffix(14));
      return mnemonic + w.Source() + w.Destination();
    }
    case 12: {
      const std::string mnemonic = Field("MUL" + w.ByteSuffix(14));
      return mnemonic + FileRegister(w.F13());
    }
    // SUBR f and SUBBR f differ in bit 15 like the other file forms.
    case 13: return FileArithmetic(w, "SUBR", "SUBBR");
    case 14: return Field("MOV.D") + w.Source() + w.Destination();
    // Sub 15 prints MOV whatever bit 15 holds, hence the same name twice.
    default: return FileArithmetic(w, "MOV", "MOV");
  }
}

std::string DecodeGroup(Pic24Word& w, unsigned group) {
  switch (group) {
    case 0x0: return DecodeGroup0(w);
    case 0x1: return ThreeOperand(w, "SUBR", "SUBBR");
    case 0x2:
      // The 16-bit literal fills bits 19..4, so bit 14 is data here and not a byte flag: 0x212345
      // loads 0x1234 into W5.
      w.SetByteMode(false);
      return Field("MOV") + Literal(w.Bits(19, 4)) + "," + w.Register(w.Ws());
    case 0x3: return DecodeGroup3(w);
    case 0x4: return ThreeOperand(w, "ADD", "ADDC");
    case 0x5: return ThreeOperand(w, "SUB", "SUBB");
    case 0x6: return ThreeOperand(w, "AND", "XOR");
    case 0x7: return DecodeGroup7(w);
    case 0x8: return DecodeGroup8(w);
    case 0x9: return DecodeGroup9(w);
    case 0xA: return DecodeGroupA(w);
    case 0xB: return DecodeGroupB(w);
    case 0xC: return detail::DecodeGroupC(w);
    case 0xD: return detail::DecodeGroupD(w);
    case 0xE: return detail::DecodeGroupE(w);
    default: return detail::DecodeGroupF(w);
  }
}

std::string DataBytes(uint32_t word) {
  // Lowest byte first: 0x123456 prints as 56,34,12.
  return Field("DATA") + detail::Hex(word & 0xFF, 2) + "," + detail::Hex((word >> 8) & 0xFF, 2) +
         "," + detail::Hex((word >> 16) & 0xFF, 2);
}

}  // namespace

std::string DecodePic24(uint32_t word, int32_t address, DisplayOptions options,
                        DecoderState& state) {
  // Drops everything above 24 bits, so that the group taken from the top four bits stays within 0
  // to 15.
  word &= 0xFFFFFF;
  // Returns before the state is touched, so showing a word as data leaves a waiting first word in
  // place.
  if (options.showAsData) return DataBytes(word);
  Pic24Word w(word, address, state);
  const unsigned group = word >> 20;
  std::string text = DecodeGroup(w, group);
  // A group 0 text uses up the waiting first word. An empty text must not clear it, because the
  // first word of CALL, GOTO or DO returns one right after storing itself.
  if (group == 0 && !text.empty()) state.pic24Pending = 0;
  return text;
}

}  // namespace picdis
