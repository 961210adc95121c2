// The PIC24/dsPIC decoder's groups 0xC to 0xF: accumulator instructions
// with operand prefetch, shifts, division, compare, increment and clear,
// stack and control.
#include "picdis_format.h"
#include "picdis_pic24.h"

namespace picdis::detail {
namespace {

// A signed literal: "#" and the hex value, "#-" and the magnitude when
// negative.
std::string SignedLiteral(int32_t value) {
  if (value < 0) return "#-" + Hex(-int64_t{value}, 1);
  return Literal(value);
}

// Operand prefetch of the X (W8/W9) or Y (W10/W11) data space; value 4
// means no prefetch and prints nothing.
std::string Prefetch(unsigned value, const char* first, const char* second) {
  if (value == 4) return "";
  const std::string pointer = (value & 8) ? second : first;
  if (value == 12) return ", [" + pointer + "]+[W12]";
  static const char* const kModifiers[8] = {"", "+=2", "+=4", "+=6", "", "-=6", "-=4", "-=2"};
  return ", [" + pointer + "]" + kModifiers[value & 7];
}

std::string XPrefetch(const Pic24Word& w) { return Prefetch(w.Bits(9, 6), "W8", "W9"); }
std::string YPrefetch(const Pic24Word& w) { return Prefetch(w.Bits(5, 2), "W10", "W11"); }

// Prefetch destination W4..W7.
std::string PrefetchDestination(unsigned field) { return ",W" + std::to_string(4 + field); }

std::string Accumulator(const Pic24Word& w) { return w.Bit(15) ? "B" : "A"; }

// The X and Y prefetches, each with its destination (xd, yd) when present.
std::string Prefetches(const Pic24Word& w) {
  std::string text = XPrefetch(w);
  if (w.Bits(9, 6) != 4) text += PrefetchDestination(w.Bits(13, 12));
  text += YPrefetch(w);
  if (w.Bits(5, 2) != 4) text += PrefetchDestination(w.Bits(11, 10));
  return text;
}

std::string WriteBack(const Pic24Word& w) {
  switch (w.Bits(1, 0)) {
    case 0: return ",W13";
    case 1: return ",[W13]+=2";
    default: return "";
  }
}

// The optional accumulator shift of ADD, LAC, SAC and SAC.R (bits 10..7,
// signed).
std::string AccumulatorShift(const Pic24Word& w) {
  const unsigned shift = w.Bits(10, 7);
  if (shift == 0) return "";
  return "," + SignedLiteral(SignExtend(shift, 4));
}

// MAC, MSC, MPY, MPY.N, CLR and MOVSAC.
std::string MultiplyAccumulate(Pic24Word& w) {
  static const char* const kPairs[8] = {"W4*W5,", "W4*W6,", "W4*W7,", "",
                                        "W5*W6,", "W5*W7,", "W6*W7,", ""};
  const unsigned sub = w.Sub();
  std::string text;
  if (sub == 3) {
    text = "CLR  " + Accumulator(w);
  } else if (sub == 7) {
    text = Field("MOVSAC") + Accumulator(w);
  } else {
    const char* mnemonic = w.Bits(1, 0) == 3 ? (w.Bit(14) ? "MPY.N" : "MPY")
                                             : (w.Bit(14) ? "MSC" : "MAC");
    text = Field(mnemonic) + kPairs[sub] + Accumulator(w);
  }
  return text + Prefetches(w) + WriteBack(w);
}

// The store operand of SAC and SAC.R: mode bits 6..4, register bits 3..0,
// base register of the indexed mode in bits 14..11.
std::string StoreOperand(const Pic24Word& w) {
  const unsigned mode = w.Bits(6, 4);
  if (mode == 6) return "[W" + std::to_string(w.Ws()) + "+W" + std::to_string(w.Bits(14, 11)) + "]";
  return w.Source(mode, w.Ws());
}

std::string AccumulatorControl(Pic24Word& w) {
  switch (w.Sub()) {
    case 8:
      if (w.Bit(6)) return Field("SFTAC") + Accumulator(w) + "," + SignedLiteral(SignExtend(w.Bits(5, 0), 6));
      return Field("SFTAC") + Accumulator(w) + "," + w.Register(w.Ws());
    case 9: return Field("ADD") + w.Source() + AccumulatorShift(w) + "," + Accumulator(w);
    case 10: return Field("LAC") + w.Source() + AccumulatorShift(w) + "," + Accumulator(w);
    case 11:
      switch (w.Bits(13, 12)) {
        case 0: return Field("ADD") + Accumulator(w);
        case 1: return Field("NEG") + Accumulator(w);
        case 2: return "Unknown: 1100 1011 xx?? xxxx xxxx xxxx." + Accumulator(w);
        default: return Field("SUB") + Accumulator(w);
      }
    case 12: return Field("SAC") + Accumulator(w) + AccumulatorShift(w) + "," + StoreOperand(w);
    case 13: return Field("SAC.R") + Accumulator(w) + AccumulatorShift(w) + "," + StoreOperand(w);
    case 15: return Field(w.Bit(15) ? "FF1L" : "FF1R") + w.Source() + "," + w.Register(w.Wd());
    default: return "Unknown: 1100 ???? xxxx xxxx xxxx xxxx.";
  }
}

const char* ShiftName(unsigned kind, bool c) {
  switch (kind & 3) {
    case 0: return "SL";
    case 1: return c ? "ASR" : "LSR";
    case 2: return c ? "RLC" : "RLNC";
    default: return c ? "RRC" : "RRNC";
  }
}

// SL, ASR and LSR with Wb, a 4-bit literal or Ws as the shift count, Wd.
std::string MultiBitShift(Pic24Word& w, const char* mnemonic) {
  w.SetByteMode(false);
  const std::string count = w.Bit(6) ? Literal(w.X() & 0xF) : w.Register(w.Ws());
  return Field(mnemonic) + w.Register(w.Bits(14, 11)) + "," + count + "," + w.Register(w.Wd());
}

// f13 with its four digits, then ",W0" when the result goes to W0.
std::string PaddedFileOperand(Pic24Word& w) {
  return Hex(w.F13(), 4) + (w.D() ? "" : "," + w.Register(0));
}

}  // namespace

std::string DecodeGroupC(Pic24Word& w) {
  if (!w.Bit(19)) return MultiplyAccumulate(w);
  return AccumulatorControl(w);
}

std::string DecodeGroupD(Pic24Word& w) {
  const unsigned sub = w.Sub();
  if (sub < 4) {
    const std::string mnemonic = Field(ShiftName(sub, w.C()) + w.ByteSuffix(14));
    return mnemonic + w.Source() + w.Destination();
  }
  if (sub < 8) {
    const std::string mnemonic = Field(ShiftName(sub, w.C()) + w.ByteSuffix(14));
    return mnemonic + FileRegister(w.F13()) + (w.D() ? "" : "," + w.Register(0));
  }
  switch (sub) {
    case 8: {
      const std::string mnemonic = std::string(w.C() ? "DIV.U" : "DIV.S") + (w.Bit(6) ? "D" : "");
      return Field(mnemonic) + w.Register(w.Wd()) + "," + w.Register(w.Ws());
    }
    case 9: return Field("DIVF") + w.Register(w.Bits(14, 11)) + "," + w.Register(w.Ws());
    case 13: return MultiBitShift(w, "SL");
    case 14: return MultiBitShift(w, w.C() ? "ASR" : "LSR");
    case 15: return Field("FBCL") + w.Source() + "," + w.Register(w.Wd());
    default: return "Unknown: 1101 ???? xxxx xxxx xxxx xxxx.";
  }
}

namespace {

// INC, DEC and NEG, and with bit 15 set INC2, DEC2 and COM.
const char* const kPlain[3] = {"INC", "DEC", "NEG"};
const char* const kAlternative[3] = {"INC2", "DEC2", "COM"};

}  // namespace

std::string DecodeGroupE(Pic24Word& w) {
  const bool c = w.C();
  switch (w.Sub()) {
    case 0: {
      const std::string mnemonic = Field("CP0" + w.ByteSuffix(10));
      return mnemonic + w.Source();
    }
    case 1: {
      const std::string mnemonic = Field((c ? "CPB" : "CP") + w.ByteSuffix(10));
      return mnemonic + w.Register(w.Bits(14, 11)) + "," + w.SecondOperand();
    }
    case 2: return Field("CP0" + w.ByteSuffix(14)) + FileRegister(w.F13());
    case 3: return Field((c ? "CPB" : "CP") + w.ByteSuffix(14)) + FileRegister(w.F13());
    case 6:
    case 7: {
      const char* condition = w.Sub() == 6 ? (c ? "LT" : "GT") : (c ? "EQ" : "NE");
      const std::string mnemonic = Field("CPS" + std::string(condition) + w.ByteSuffix(10));
      return mnemonic + w.Register(w.Bits(14, 11)) + "," + w.Register(w.Ws());
    }
    case 8:
    case 9:
    case 10: {
      const unsigned i = w.Sub() - 8;
      const std::string mnemonic = Field((c ? kAlternative[i] : kPlain[i]) + w.ByteSuffix(14));
      return mnemonic + w.Source() + w.Destination();
    }
    case 11: {
      const std::string operand = w.Destination("", w.Wb());  // before the suffix: never "L"
      return Field((c ? "SETM" : "CLR") + w.ByteSuffix(14)) + operand;
    }
    case 12:
    case 13:
    case 14: {
      const unsigned i = w.Sub() - 12;
      const std::string mnemonic = Field((c ? kAlternative[i] : kPlain[i]) + w.ByteSuffix(14));
      return mnemonic + PaddedFileOperand(w);
    }
    case 15: {
      const std::string mnemonic = Field((c ? "SETM" : "CLR") + w.ByteSuffix(14));
      return mnemonic + (w.D() ? FileRegister(w.F13()) : w.Register(0));
    }
    default: return "Unknown: 1110 ???? xxxx xxxx xxxx xxxx.";
  }
}

namespace {

// MAC, MPY, EDAC and ED on a squared register (group 0xF, sub 0 to 3).
std::string SquaredMultiply(Pic24Word& w) {
  static const char* const kNames[4] = {"MAC", "MPY", "EDAC", "ED"};
  static const char* const kPairs[4] = {"W4*W4,", "W5*W5,", "W6*W6,", "W7*W7,"};
  const unsigned kind = w.Bits(1, 0);
  std::string text = Field(kNames[kind]) + kPairs[w.Sub() & 3] + Accumulator(w);
  if (kind < 2) return text + Prefetches(w);
  text += XPrefetch(w) + YPrefetch(w);
  if (w.Bits(9, 6) != 4 || w.Bits(5, 2) != 4) text += PrefetchDestination(w.Bits(13, 12));
  return text;
}

std::string PowerAndReset(const Pic24Word& w) {
  switch (w.Bits(15, 12)) {
    case 0: return Field("RESET");
    case 4: return Field("PWRSAV") + Literal(w.Bit(0));
    case 6: return Field("CLRWDT");
    case 8: return Field("POP.S");
    case 10: return Field("PUSH.S");
    default: return "Unknown: 1111 1110 ???? xxxx xxxx xxxx.";
  }
}

}  // namespace

std::string DecodeGroupF(Pic24Word& w) {
  const bool c = w.C();
  switch (w.Sub()) {
    case 0: case 1: case 2: case 3: return SquaredMultiply(w);
    // PUSH and POP carry a 16-bit address, LNK a 14-bit frame size.
    case 8: return Field("PUSH") + FileRegister(w.X() & 0xFFFF);
    case 9: return Field("POP") + FileRegister(w.X() & 0xFFFF);
    case 10: return c ? Field("ULNK") : Field("LNK") + Literal(w.X() & 0x3FFF);
    case 11: return Field(c ? "ZE" : "SE") + w.Source() + w.Destination();
    case 12: return Field("DISI") + Literal(w.X() & 0x3FFF);
    case 13:
      if (c) {
        const std::string mnemonic = Field("SWAP" + w.ByteSuffix(14));
        return mnemonic + w.Register(w.Ws());
      }
      w.SetByteMode(w.Bit(14));
      if (w.Bit(14)) return Field("DAW.B") + w.Register(w.Ws());
      return Field("EXCH") + w.Register(w.Wd()) + "," + w.Register(w.Ws());
    case 14: return PowerAndReset(w);
    case 15: return Field("NOPR");
    default: return "Unknown: 1111 ???? xxxx xxxx xxxx xxxx.";
  }
}

}  // namespace picdis::detail
