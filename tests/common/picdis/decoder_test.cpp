// The entry point, the 14-bit and PIC18 decoders' exact texts, the two-word
// convention over a buffer and the file disassembler's decoders.
#include <gtest/gtest.h>

#include "picdis.h"

namespace {

using picdis::DecoderState;

std::string Mid(uint16_t word, uint16_t address = 0) { return picdis::DecodeMidRange(word, address); }

TEST(DisassembleOpcode, UnknownFamilyLeavesTheTextAlone) {
  std::string text = "before";
  EXPECT_FALSE(picdis::DisassembleOpcode('X', 0, 0, text));
  EXPECT_EQ(text, "before");
  EXPECT_TRUE(picdis::DisassembleOpcode('M', 0, 0x0683, text));
  EXPECT_EQ(text, "XORWF  03,F");
}

TEST(DisassembleOpcode, SharedStateCompletesATwoWordInstruction) {
  // The shared state outlives a test, so it is cleared first; a first word left pending by an
  // earlier call could otherwise pair with this one.
  picdis::SharedDecoderState() = {};
  std::string text = "x";
  ASSERT_TRUE(picdis::DisassembleOpcode('H', 0, 0xEF12, text));
  EXPECT_EQ(text, "");
  ASSERT_TRUE(picdis::DisassembleOpcode('H', 1, 0xF034, text));
  // 0xEF12 gives the low eight bits of the target, 0x12, and 0xF034 the upper ones, 0x034: word
  // address 0x3412, printed as the byte address 0x6824.
  EXPECT_EQ(text, "GOTO   6824");
  EXPECT_EQ(picdis::SharedDecoderState().pic18Pending, 0);
}

TEST(MidRangeDecoder, ExactTexts) {
  // Relative branches count from the next word: 0x33FF at 0x10 has the nine-bit offset -1, so the
  // target is 0x10 + 1 - 1 = 0x10. The sum is not cut to 16 bits, so 0x3200 at 0xFFFF gives 10000.
  // In 0x3F70 the low six bits, 0x30, mean -0x10, bit 6 picks FSR1, and setting bit 7 turns MOVIW
  // into MOVWI.
  const struct {
    uint16_t word, address;
    const char* text;
  } cases[] = {
      {0x0683, 0, "XORWF  03,F"},
      {0x1283, 0, "BCF    03.5"},
      {0x2804, 0, "GOTO   004"},
      {0x3F70, 0, "MOVIW  [FSR1-10],W"},
      {0x3FF0, 0, "MOVWI  W,[FSR1-10]"},
      {0x3F05, 0, "MOVIW  [FSR0+05],W"},
      {0x0012, 0, "MOVIW  [FSR0++],W"},
      {0x001D, 0, "MOVWI  W,[--FSR1]"},
      {0x0001, 0, "RESET"},
      {0x0002, 0, "???"},
      {0x0065, 0, "TRIS   5"},
      {0x0020, 0, "MOVLB  00"},
      {0x0030, 0, "MOVLB  10"},             // five bank bits: 0020..003F
      {0x003F, 0, "MOVLB  1F"},
      {0x3B05, 0, "SUBWFB 05,W"},            // 11 1011 is SUBWFB
      {0x3D85, 0, "ADDWFC 05,F"},
      {0x35A0, 0, "LSLF   20,F"},
      {0x3155, 0, "ADDFSR 15,FSR1"},
      {0x31FF, 0, "MOVLP  7F"},
      {0x3012, 0, "MOVLW  12"},
      {0x34FF, 0, "RETLW  FF"},
      {0x0008, 0, "RETURN"},
      {0x0009, 0, "RETFIE"},
      {0x000A, 0, "CALLW"},
      {0x000B, 0, "BRW"},
      {0x33FF, 0x10, "BRA    0010"},
      {0x3300, 0, "BRA    FFFFFF01"},       // -255 as 32-bit two's complement
      {0x3200, 0xFFFF, "BRA    10000"},
      {0x4000, 0, "???"},                    // wider than 14 bits
      {0xFFFF, 0, "???"},
  };
  for (const auto& c : cases) EXPECT_EQ(Mid(c.word, c.address), c.text) << std::hex << c.word;
}

// Feeds the words through one fresh state at consecutive addresses and keeps the text of the last
// word, so a two-word case shows the completed instruction.
std::string Pic18(std::initializer_list<uint16_t> words, uint16_t address = 0) {
  DecoderState state;
  std::string text;
  for (uint16_t w : words) text = picdis::DecodePic18(w, address++, state);
  return text;
}

TEST(Pic18Decoder, ExactTexts) {
  // Branch targets are byte addresses: 0xE0FE at word 0x10 has the offset -2, so (0x10 + 1 - 2) *
  // 2 = 0x1E. Bit 8 of a register instruction selects the bank, so 0x6A80 prints F80 and 0x6B80
  // prints x80. LFSR joins the low four bits of 0xEE12 and the low byte of 0xF034 into 234, with
  // the FSR number in bits 5..4.
  const struct {
    std::initializer_list<uint16_t> words;
    uint16_t address;
    const char* text;
  } cases[] = {
      {{0x6A81}, 0, "CLRF   F81"},
      {{0x6A80}, 0, "CLRF   F80"},            // access 80..FF are the SFRs F80..FFF
      {{0x6A7F}, 0, "CLRF   7F"},
      {{0x6B80}, 0, "CLRF   x80"},
      {{0x0E12}, 0, "MOVLW  12"},
      {{0x2725}, 0, "ADDWF  x25,F"},
      {{0x8A81}, 0, "BSF    F81.5"},
      {{0xE0FE}, 0x10, "BZ    001E"},
      {{0xC025, 0xF082}, 0, "MOVFF  25,82"},
      {{0xCFFF, 0xF123}, 0, "MOVFF  FFF,123"},
      {{0xEF12, 0xF034}, 0, "GOTO   6824"},
      {{0xEF00, 0xF080}, 0, "GOTO   10000"},
      {{0xED12, 0xF034}, 0, "CALL   6824,1"},
      {{0xEC12, 0xF034}, 0, "CALL   6824"},
      {{0xEE12, 0xF034}, 0, "LFSR  FSR1,234"},
      {{0xD7FE}, 0, "BRA    FFFFFFFE"},
      {{0xDFFF}, 0x26, "RCALL  004C"},
      {{0x0011}, 0, "RETFIE 1"},
      {{0x0012}, 0, "RETURN 0"},
      {{0x0014}, 0, "???"},
      {{0x010F}, 0, "MOVLB  F"},
      {{0x0000}, 0, "NOP   "},
      {{0x0009}, 0, "TBLRD*+"},
      {{0x0008}, 0, "TBLRD*"},
      {{0x00FF}, 0, "RESET"},
      {{0x0001}, 0, ""},
      {{0x0002}, 0, ""},
      {{0xF000}, 0, "???"},                     // a second word with nothing pending
      {{0xFFFF}, 0, "NOP(FFFF)"},
      {{0xE8FF}, 0, "???"},
      {{0xC025, 0x0E12}, 0, "MOVLW  12"},       // the first word stays pending ...
      {{0xC025, 0x0E12, 0xF082}, 0, "MOVFF  25,82"},  // ... until a second word comes
  };
  for (const auto& c : cases) EXPECT_EQ(Pic18(c.words, c.address), c.text) << std::hex << *c.words.begin();
}

TEST(Pic18Decoder, UsesTheLowSixteenBitsOnly) {
  DecoderState state;
  std::string text;
  // Cut to 16 bits, the arguments are address 0x0010 and word 0xE0FE, so the text must equal that
  // of the BZ row in the table above.
  ASSERT_TRUE(picdis::DisassembleOpcode('H', 0x10010, 0x10E0FE, text, state));
  EXPECT_EQ(text, "BZ    001E");
}

TEST(DisassembleAt, CompletesTwoWordInstructionsWithinTheBuffer) {
  const std::vector<uint32_t> words = {0xEF12, 0xF034, 0x0E12, 0xC025};
  DecoderState state;
  picdis::Instruction first = picdis::DisassembleAt('H', words, 0, 0, state);
  EXPECT_EQ(first.text, "GOTO   6824");
  EXPECT_EQ(first.words, 2u);
  // A caller steps by the words field: index 0 plus the two words of GOTO leads here, to index 2.
  picdis::Instruction next = picdis::DisassembleAt('H', words, 2, 0, state);
  EXPECT_EQ(next.text, "MOVLW  12");
  EXPECT_EQ(next.words, 1u);
  // A first word at the end of memory: unknown, and nothing left pending.
  picdis::Instruction last = picdis::DisassembleAt('H', std::span(words).first(4), 3, 0, state);
  EXPECT_EQ(last.text, "???");
  EXPECT_EQ(last.words, 1u);
  // DisassembleAt has to drop the unfinished MOVFF. DecodePic18 called word by word would keep it
  // pending, and a later second word would then complete it.
  EXPECT_EQ(state.pic18Pending, 0);
  EXPECT_EQ(picdis::DisassembleAt('H', words, 4, 0, state).text, "");
}

TEST(DisassembleAt, TruncatedPic24InstructionAtTheEnd) {
  const std::vector<uint32_t> words = {0x000000, 0x040200};
  DecoderState state;
  picdis::Instruction last = picdis::DisassembleAt('D', words, 1, 0, state);
  EXPECT_EQ(last.text, "Unknown: 0000 ???? xxxx xxxx xxxx xxxx");
  EXPECT_EQ(state.pic24Pending, 0u);
  // The state from the truncated GOTO is used again. The same first word, now followed by its
  // second, must decode as if nothing had gone before.
  picdis::Instruction reset = picdis::DisassembleAt('D', std::vector<uint32_t>{0x040200, 0}, 0, 0, state);
  EXPECT_EQ(reset.text, "GOTO    200");
  EXPECT_EQ(reset.words, 2u);
}

TEST(ListingDecoders, ExamplesAndNumberFormats) {
  using picdis::ListingFormat;
  using picdis::NumberFormat;
  const ListingFormat c{NumberFormat::C, true};
  // The target comes from the caller, not from the word: 0x905 holds just the low byte 05, yet
  // 0x205 is printed. Format c turns a target into a label, the default prints bare digits.
  EXPECT_EQ(picdis::DecodeBaseline(0xA05, 0x005, c), "GOTO   L0005");
  EXPECT_EQ(picdis::DecodeBaseline(0x905, 0x205, {}), "CALL   0205");
  EXPECT_EQ(picdis::DecodeClassicMidRange(0x3012, 0, c), "MOVLW  0x12");
  EXPECT_EQ(picdis::DecodeClassicMidRange(0x1683, 0, c), "BSF    3,5");
  EXPECT_EQ(picdis::DecodeClassicMidRange(0x0085, 0, c), "MOVWF  5");
  // The Asm format puts a 0 before a number that starts with a letter, so A5 becomes 0A5h, while
  // 1F below stays 1Fh.
  EXPECT_EQ(picdis::DecodeClassicMidRange(0x30A5, 0, {NumberFormat::Asm, false}), "MOVLW  0A5h");
  EXPECT_EQ(picdis::DecodeClassicMidRange(0x3112, 0, {}), "MOVLW  12");  // ignored bits set
  // 11 1011 is SUBWFB to the enhanced decoder tested above; the classic core has no such
  // instruction, so the same pattern must stay unknown here.
  EXPECT_EQ(picdis::DecodeClassicMidRange(0x3B12, 0, {}), "???");
  EXPECT_EQ(picdis::DecodeClassicMidRange(0x4000, 0, {}), "???");
  EXPECT_EQ(picdis::DecodeBaseline(0x1000, 0, {}), "???");   // wider than 12 bits
  EXPECT_EQ(picdis::DecodeBaseline(0x0FFF, 0, {}), "XORLW  FF");
  for (auto [format, nine, ten, big] :
       {std::tuple{NumberFormat::Simple, "9", "A", "1F"}, std::tuple{NumberFormat::Asm, "9", "0Ah", "1Fh"},
        std::tuple{NumberFormat::C, "9", "0xA", "0x1F"}}) {
    EXPECT_EQ(picdis::FormatListingNumber(9, format), nine);
    EXPECT_EQ(picdis::FormatListingNumber(10, format), ten);
    EXPECT_EQ(picdis::FormatListingNumber(0x1F, format), big);
  }
}

}  // namespace
