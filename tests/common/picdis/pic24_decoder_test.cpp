// The PIC24/dsPIC decoder against words hand-encoded from the public 16-bit
// instruction set, one or more per instruction group.
#include <gtest/gtest.h>

#include "picdis.h"

namespace {

using picdis::DecoderState;

// The caller owns the state, so consecutive calls with one object read as consecutive program
// words. EXPECT_TRUE is needed because an ASSERT macro cannot be used in a function that returns a
// value.
std::string Decode(uint32_t word, int32_t address, DecoderState& state) {
  std::string text;
  EXPECT_TRUE(picdis::DisassembleOpcode('D', address, static_cast<int32_t>(word), text, state));
  return text;
}

// The text is compared exactly, so the padding after a mnemonic and the blanks between operands
// are part of the expectation.
struct Case {
  uint32_t word;
  const char* text;  // decoded at word address 0x100, nothing pending
};

void ExpectTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A new state for each row keeps the first word of a two-word instruction from changing the
    // rows after it.
    DecoderState state;
    // Six hex digits and the terminating null take 7 of the 8 bytes; a word above 24 bits would be
    // cut short in the message.
    char word[8];
    std::snprintf(word, sizeof word, "%06X", c.word);
    EXPECT_EQ(Decode(c.word, 0x100, state), c.text) << "word " << word;
  }
}

// Branch targets are printed as twice the word address. 0x38FFFF has offset -1, so its target is 2
// * 0x100 - 2 + 2 = 0x200. Literals print in hex: 0x050123 holds 0x12 in the bits above its
// register number 3. In an unknown word's text the question marks stand at the bits that matched
// no instruction.
TEST(Pic24Decoder, ProgramFlow) {
  ExpectTable({
      {0x000000, "NOP     "},
      {0x00FFFF, "NOP     "},                    // nothing pending: NOP whatever the low bits
      {0x010005, "CALL    W5"},
      {0x012005, "RCALL   W5"},
      {0x014005, "GOTO    W5"},
      {0x016005, "BRA     W5"},
      {0x011005, ""},                            // no computed branch with bits 15..12 = 1
      {0x050123, "RETLW     #12, W3"},
      {0x054123, "RETLW.B   #12, W3L"},
      {0x060000, "RETURN  "},
      {0x064000, "RETFIE  "},
      {0x070005, "RCALL   20C"},                 // 2 * 0x100 + 2 * 5 + 2
      {0x07FFFE, "RCALL   1FE"},                 // offset -2
      {0x09000A, "REPEAT  #A"},
      {0x098004, "REPEAT  W4"},
      {0x0C0005, "BRA     OA,20C"},
      {0x0D0005, "BRA     OB,20C"},
      {0x0E0005, "BRA     SA,20C"},
      {0x0F0005, "BRA     SB,20C"},
      {0x030000, "Unknown: 0000 ???? xxxx xxxx xxxx xxxx"},
      {0x0A0000, "Unknown: 0000 ???? xxxx xxxx xxxx xxxx"},
      {0x370005, "BRA     20C"},
      {0x320005, "BRA     Z,20C"},
      {0x38FFFF, "BRA     NOV,200"},
      {0x3E0000, "BRA     GTU,202"},
      {0x3F0000, "Unknown: 0011 ???? xxxx xxxx xxxx xxxx"},
  });
}

// The first word gives an empty text and is held in the state; the second completes it. For CALL
// the second word supplies the high part of the target: 5 and 0x1234 make 0x51234.
TEST(Pic24Decoder, TwoWordInstructions) {
  struct Pair {
    uint32_t first, second;
    const char* text;
  };
  const Pair pairs[] = {
      {0x040200, 0x000000, "GOTO    200"},
      {0x021234, 0x000005, "CALL    51234"},
      {0x080005, 0x000003, "DO      #5,20A"},   // second word at 0x101: 0x202 + 6 + 2
      {0x088003, 0x000003, "DO      W3,20A"},
  };
  for (const Pair& pair : pairs) {
    DecoderState state;
    EXPECT_EQ(Decode(pair.first, 0x100, state), "");
    EXPECT_EQ(Decode(pair.second, 0x101, state), pair.text);
    EXPECT_EQ(state.pic24Pending, 0u);
    // The same zero word that completed the GOTO must now be a plain NOP, which shows that the
    // pair was really used up.
    EXPECT_EQ(Decode(0x000000, 0x102, state), "NOP     ");
  }
  // A first word stays pending across words of other groups.
  DecoderState state;
  // These three calls depend on their order and on sharing one state: the MOV is decoded normally
  // in between, and the zero word then ends the GOTO instead of reading as NOP.
  EXPECT_EQ(Decode(0x040200, 0x100, state), "");
  EXPECT_EQ(Decode(0x212345, 0x101, state), "MOV     #1234,W5");
  EXPECT_EQ(Decode(0x000000, 0x102, state), "GOTO    200");
}

// Worked example 0x18D9E5: bits 18..15 give W1, bit 14 selects byte mode, bits 13..11 = 3 select
// [W++] for the destination, bits 10..7 give W3, and bits 6..5 = 11 make the low five bits the
// literal 5. A word-mode file address is stored halved: 0x8091A5 holds 0x091A, printed as 1234.
// Offsets double likewise in word mode, so k = 3 prints as #6, while in byte mode k = 1 stays #1.
TEST(Pic24Decoder, ArithmeticAndMoves) {
  ExpectTable({
      {0x108182, "SUBR    W1,W2,W3"},
      {0x18D9E5, "SUBBR.B W1L,#5,[W3++]"},
      {0x212345, "MOV     #1234,W5"},
      {0x200123, "MOV     #12,W3"},
      {0x408182, "ADD     W1,W2,W3"},
      {0x48E1B2, "ADDC.B  W1L,[W2++],[--W3]"},
      {0x40B182, "ADD     W1,W2,[W3+W1]"},
      {0x40B982, "ADD     W1,W2,?"},
      {0x5081FF, "SUB     W1,#1F,W3"},
      {0x588182, "SUBB    W1,W2,W3"},
      {0x608182, "AND     W1,W2,W3"},
      {0x688182, "XOR     W1,W2,W3"},
      {0x708182, "IOR      W1,  W2,W3"},
      {0x780182, "MOV     W2,W3"},
      {0x784982, "MOV.B   W2L,[W3]"},
      {0x7801E2, "MOV     ,W3"},                 // source mode 6 prints nothing
      {0x8091A5, "MOV     1234,W5"},
      {0x8891A5, "MOV     W5,1234"},
      {0x9001B2, "MOV     [W2+#6],W3"},
      {0x9FB9F2, "MOV     W2,[W3-#2]"},          // k = 1023, word mode
      {0x980182, "MOV     W2,[W3+#0]"},
      {0x904192, "MOV.B   [W2+#1],W3L"},
  });
}

// In the register forms the bit number is in bits 15..12, so 0xA05002 is bit 5 of W2, and for BTST
// with a literal bit number bit 11 chooses .Z or .C. The file forms keep the bit number in bits
// 15..13 and the address in the lower 13: 0xA8E801 splits into 7 and 0x801.
TEST(Pic24Decoder, BitOperations) {
  ExpectTable({
      {0xA05002, "BSET    W2.5"},
      {0xA03412, "BSET.B  [W2].3"},
      {0xA15002, "BCLR    W2.5"},
      {0xA25002, "BTG     W2.5"},
      {0xA3F802, "BTST.Z  W2.F"},
      {0xA3F002, "BTST.C  W2.F"},
      {0xA4F802, "BTSTS.Z W2.F"},
      {0xA5A002, "BTST.Z  W2.W4"},
      {0xA61002, "BTSS    W2.1"},
      {0xA71002, "BTSC    W2.1"},
      {0xAD2002, "BSW.C   W2.W4"},
      {0xA8E801, "BSET.B  801.7"},
      {0xA90800, "BCLR.B  800.0"},
      {0xAB2800, "BTST.B  800.1"},
      {0xAEE801, "BTSS.B  801.7"},
      {0xAF0800, "BTSC.B  800.0"},
  });
}

// In the arithmetic file forms bit 13 set leaves the result in the file register and prints no
// destination; clear, it adds W0, or W0L in byte mode. Compare 0xB42800 with 0xB40800. The literal
// forms hold ten bits above the register number, hence #3FF from 0xB03FF5.
TEST(Pic24Decoder, LiteralFileMultiplyAndTableGroup) {
  ExpectTable({
      {0xB03FF5, "ADD     #3FF,W5"},
      {0xB0C015, "ADDC.B  #1,W5L"},
      {0xB13FF5, "SUB     #3FF,W5"},
      {0xB28015, "XOR     #1,W5"},
      {0xB30051, "IOR     #5,W1"},
      {0xB3C803, "MOV.B   #80,W3L"},
      {0xB40800, "ADD     800,W0"},
      {0xB42800, "ADD     800"},
      {0xB54801, "SUB.B   801,W0L"},
      {0xB6A800, "XOR     800"},
      {0xB72800, "IOR     800"},
      {0xB7A802, "MOV     W0,802"},
      {0xB82305, "MUL.UU  W4,W5,W6"},
      {0xB8A315, "MUL.US  W4,[W5],W6"},
      {0xB92363, "MUL.SU  W4,#3,W6"},
      {0xB9A305, "MUL.SS  W4,W5,W6"},
      {0xBA0192, "TBLRDL  [W2],W3"},
      {0xBAC9B2, "TBLRDH.B[W2++],[W3]"},
      {0xBB0982, "TBLWTL  W2,[W3]"},
      {0xBB8982, "TBLWTH  W2,[W3]"},
      {0xBC0800, "MUL     800"},
      {0xBD2800, "SUBR    800"},
      {0xBDA800, "SUBBR   800"},                 // bit 15 selects SUBBR, as in the other file forms
      {0xBE0212, "MOV.D   [W2],W4"},
      {0xBF8800, "MOV     800,W0"},
      {0xBFA800, "MOV     800"},
  });
}

// In the prefetch forms a field value of 4 in bits 9..6 or 5..2 means no X or Y prefetch. 0xC30112
// has 4 in both and 2 in its low bits, so nothing follows the accumulator; 0xC30000 has zeros
// there and shows both prefetches and the W13 write-back. SFTAC counts are signed six-bit numbers
// printed in hex: 0x10 is sixteen and 0x3D is -3.
TEST(Pic24Decoder, AccumulatorGroup) {
  ExpectTable({
      {0xC00446, "MAC     W4*W5,A, [W8]+=2,W4, [W10]+=2,W5"},
      {0xC08446, "MAC     W4*W5,B, [W8]+=2,W4, [W10]+=2,W5"},
      {0xC30112, "CLR  A"},
      {0xC30000, "CLR  A, [W8],W4, [W10],W4,W13"},
      {0xC38C02, "CLR  B, [W8],W4, [W10],W7"},    // Y destination from bits 11..10
      {0xC00113, "MPY     W4*W5,A"},
      {0xC6C113, "MPY.N   W6*W7,B"},
      {0xC15E7D, "MSC     W4*W6,A, [W9]+=2,W5, [W11]-=2,W7,[W13]+=2"},
      {0xC50312, "MAC     W5*W7,A, [W9]+[W12],W4"},
      {0xC7A1D0, "MOVSAC  B, [W8]-=2,W6,W13"},
      {0xC80048, "SFTAC   A,#8"},
      {0xC80050, "SFTAC   A,#10"},
      {0xC8807D, "SFTAC   B,#-3"},
      {0xC80002, "SFTAC   A,W2"},
      {0xC90112, "ADD     [W2],#2,A"},
      {0xC90792, "ADD     [W2],#-1,A"},
      {0xCA8002, "LAC     W2,B"},
      {0xCB0000, "ADD     A"},
      {0xCB9000, "NEG     B"},
      {0xCB3000, "SUB     A"},
      {0xCB2000, "Unknown: 1100 1011 xx?? xxxx xxxx xxxx.A"},
      {0xCC0093, "SAC     A,#1,[W3]"},
      {0xCDA063, "SAC.R   B,[W3+W4]"},           // base register from bits 14..11
      {0xCE0000, "Unknown: 1100 ???? xxxx xxxx xxxx xxxx."},
      {0xCF8182, "FF1L    W2,W3"},
      {0xCF0182, "FF1R    W2,W3"},
  });
}

// Bit 15 separates the register pairs, such as RLC from RLNC and ASR from LSR. For three-operand
// shifts bit 6 tells a literal count from a register: 0xDD09C4 has it set and shifts by #4,
// 0xDE0982 has it clear and shifts by W2.
TEST(Pic24Decoder, ShiftAndDivideGroup) {
  ExpectTable({
      {0xD00182, "SL      W2,W3"},
      {0xD1C982, "ASR.B   W2L,[W3]"},
      {0xD10182, "LSR     W2,W3"},
      {0xD28182, "RLC     W2,W3"},
      {0xD20182, "RLNC    W2,W3"},
      {0xD38182, "RRC     W2,W3"},
      {0xD30182, "RRNC    W2,W3"},
      {0xD42800, "SL      800"},
      {0xD54801, "LSR.B   801,W0L"},
      {0xD7A800, "RRC     800"},
      {0xD82202, "DIV.S   W4,W2"},
      {0xD8A242, "DIV.UD  W4,W2"},
      {0xD92002, "DIVF    W4,W2"},
      {0xDD09C4, "SL      W1,#4,W3"},
      {0xDE0982, "LSR     W1,W2,W3"},
      {0xDE8982, "ASR     W1,W2,W3"},
      {0xDF0182, "FBCL    W2,W3"},
      {0xDA0000, "Unknown: 1101 ???? xxxx xxxx xxxx xxxx."},
  });
}

// The byte flag moves within this group: register compares have it in bit 10 (0xE00412, 0xE18C65),
// file compares in bit 14 (0xE34801). File addresses of INC, DEC2 and COM are padded to four
// digits, those of CP and CLR are not.
TEST(Pic24Decoder, CompareIncrementAndClearGroup) {
  ExpectTable({
      {0xE00002, "CP0     W2"},
      {0xE00412, "CP0.B   [W2]"},
      {0xE10802, "CP      W1,W2"},
      {0xE18C65, "CPB.B   W1L,#5"},
      {0xE20800, "CP0     800"},
      {0xE34801, "CP.B    801"},
      {0xE60802, "CPSGT   W1,W2"},
      {0xE68802, "CPSLT   W1,W2"},
      {0xE70802, "CPSNE   W1,W2"},
      {0xE78802, "CPSEQ   W1,W2"},
      {0xE80C02, "INC     W2,[W8]"},
      {0xE8C1B2, "INC2.B  [W2++],W3L"},
      {0xE90182, "DEC     W2,W3"},
      {0xEA8182, "COM     W2,W3"},
      {0xEA0182, "NEG     W2,W3"},
      {0xEB4180, "CLR.B   W3"},                  // never "L" here
      {0xEB8980, "SETM    [W3]"},
      {0xEC2800, "INC     0800"},
      {0xEC0020, "INC     0020,W0"},
      {0xEDA020, "DEC2    0020"},
      {0xEEC021, "COM.B   0021,W0L"},
      {0xEF2800, "CLR     800"},
      {0xEF0000, "CLR     W0"},
      {0xEFC000, "SETM.B  W0L"},
      {0xE40000, "Unknown: 1110 ???? xxxx xxxx xxxx xxxx."},
  });
}

// The low two bits choose among the squaring forms: 0 MAC, 1 MPY, 2 EDAC, 3 ED. For words starting
// with FE, bits 15..13 choose the instruction: 0xFE6000 has 3 there and is CLRWDT, while 1 matches
// nothing.
TEST(Pic24Decoder, StackAndControlGroup) {
  ExpectTable({
      {0xF05047, "ED      W4*W4,A, [W8]+=2, [W10]+=2,W5"},
      {0xF1C112, "EDAC    W5*W5,B"},
      {0xF20C00, "MAC     W6*W6,A, [W8],W4, [W10],W7"},  // Y destination from bits 11..10
      {0xF38111, "MPY     W7*W7,B"},
      {0xF81234, "PUSH    1234"},
      {0xF91234, "POP     1234"},
      {0xF8F000, "PUSH    F000"},
      {0xFA0010, "LNK     #10"},
      {0xFA3FFE, "LNK     #3FFE"},
      {0xFA8000, "ULNK    "},
      {0xFB0182, "SE      W2,W3"},
      {0xFB8182, "ZE      W2,W3"},
      {0xFC0100, "DISI    #100"},
      {0xFD0103, "EXCH    W2,W3"},
      {0xFD4002, "DAW.B   W2L"},
      {0xFD8002, "SWAP    W2"},
      {0xFDC002, "SWAP.B  W2L"},
      {0xFE0000, "RESET   "},
      {0xFE4001, "PWRSAV  #1"},
      {0xFE6000, "CLRWDT  "},
      {0xFE8000, "POP.S   "},
      {0xFEA000, "PUSH.S  "},
      {0xFE2000, "Unknown: 1111 1110 ???? xxxx xxxx xxxx."},
      {0xFFFFFF, "NOPR    "},
      {0xF40000, "Unknown: 1111 ???? xxxx xxxx xxxx xxxx."},
  });
}

// Word addresses 2 to 127 are program addresses 0x4 to 0xFE, the PIC24 vector area. Its words are
// addresses, not code, and are shown as three bytes, lowest first.
TEST(Pic24Decoder, VectorTablesShowAsData) {
  for (int32_t address : {2, 64, 127}) {
    DecoderState state;
    EXPECT_EQ(Decode(0x001234, address, state), "DATA    34,12,00") << address;
  }
  // The neighbours on both sides still decode as code; words 0 and 1 hold the reset GOTO.
  for (int32_t address : {0, 1, 128}) {
    DecoderState state;
    EXPECT_EQ(Decode(0x000000, address, state), "NOP     ") << address;
  }
  // Data display leaves a pending first word alone.
  DecoderState state;
  EXPECT_EQ(Decode(0x040200, 0, state), "");
  // Outside the vector area this zero word would have completed the pending GOTO.
  EXPECT_EQ(Decode(0x000000, 5, state), "DATA    00,00,00");
  EXPECT_EQ(state.pic24Pending, 0x40200u);
}

// Only the low 24 bits count: 0x7F212345 must read like 0x212345.
TEST(Pic24Decoder, IgnoresBitsAboveTheWord) {
  DecoderState state;
  EXPECT_EQ(Decode(0x7F212345, 0x100, state), "MOV     #1234,W5");
}

}  // namespace
