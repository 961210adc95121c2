// The 12-bit instruction encoder and lister, checked against gpdasm over
// every 12-bit word and against the cases the instruction set must meet.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "ins/kx_ins.h"
#include "pic12_gpsim.h"
#include "pic12_parts.h"
#include "temp_dir.h"

using namespace lusk;

namespace {

// Builds a record from the three values that the encoder tests vary. The other members keep what
// the default construction gives them, so a test that needs reg or reference sets them afterwards
// on the returned copy.
INSTRUCTION_RECORD Record(INSTRUCTION_CODE code, uint16_t operand, uint16_t flags = 0) {
  INSTRUCTION_RECORD r;
  r.code = code;
  r.operand = operand;
  r.flags = flags;
  return r;
}

// Lists a word with a default record, so no flag or symbol has a say and the text comes from the
// word's bits.
std::string ListText(uint16_t word) { return INSTRUCTION_LIST_TEXT(word, INSTRUCTION_RECORD{}); }

// A disassembly reduced to "MNEMONIC n1 n2" with decimal operands, so that
// gpdasm's "addwf   0x05, 0x1" and our "ADDWF  05,F" compare equal. Words
// that are no instruction become "???".
std::string Canonical(const std::string& mnemonic, const std::vector<long>& operands) {
  std::string text = mnemonic;
  for (long v : operands) text += " " + std::to_string(v);
  return text;
}

// Takes the text column of one gpdasm line and keeps the mnemonic and the 0x numbers, in order.
// "addwf   0x05, 0x1" gives the operands 5 and 1, and so "ADDWF 5 1".
std::string CanonicalOfGpdasm(const std::string& text) {
  std::istringstream in(text);
  std::string mnemonic;
  in >> mnemonic;
  if (mnemonic == "dw") return "???";
  std::vector<long> operands;
  std::string rest;
  std::getline(in, rest);
  static const std::regex number(R"(0x([0-9a-fA-F]+))");
  for (std::sregex_iterator it(rest.begin(), rest.end(), number), end; it != end; ++it) {
    operands.push_back(std::stol((*it)[1], nullptr, 16));
  }
  // The cast to unsigned char is needed because toupper is undefined for a negative char.
  for (char& c : mnemonic) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return Canonical(mnemonic, operands);
}

// Reduces the lister's text to the same form. The destination letter becomes gpdasm's number:
// "ADDWF  05,F" gives 5 and 1, "DECF   07,W" gives 7 and 0, and "BSF    03.5" gives 3 and 5.
std::string CanonicalOfOurs(const std::string& text) {
  if (text == "???") return text;
  std::istringstream in(text);
  std::string mnemonic, rest;
  in >> mnemonic;
  std::getline(in, rest);
  std::vector<long> operands;
  // The comma belongs to the destination patterns because F is also a hex digit: a match that
  // starts at the comma takes ",F" whole, so the letter is not read as the number 15. The mnemonic
  // has already been taken off, so its letters A to F are not seen here either.
  static const std::regex field(R"([0-9A-F]+|,F|,W)");
  for (std::sregex_iterator it(rest.begin(), rest.end(), field), end; it != end; ++it) {
    const std::string f = it->str();
    operands.push_back(f == ",F" ? 1 : f == ",W" ? 0 : std::stol(f, nullptr, 16));
  }
  return Canonical(mnemonic, operands);
}

// Every 12-bit word disassembled by gpdasm, as canonical texts by word.
const std::map<uint16_t, std::string>& GpdasmOfEveryWord() {
  // The lambda runs on the first call only, so the tests that use the map share one gpdasm run. A
  // failed run is kept as well: the map then stays empty, which the callers catch by asserting its
  // size.
  static std::map<uint16_t, std::string> result = [] {
    // Addresses 0x200..0x203 (ID locations) and 0xFFF (configuration) of the
    // 16C54 are not disassembled as code: their words go behind the rest.
    pic12::ProgramWords words;
    uint32_t spare = 0x1000;
    for (uint32_t w = 0; w < 0x1000; ++w) {
      const bool reserved = (w >= 0x200 && w <= 0x203) || w == 0xFFF;
      // The five displaced words 0x200 to 0x203 and 0xFFF go to 0x1000 to 0x1004, in that order.
      // Every other word sits at the address equal to its value.
      words[reserved ? spare++ : w] = static_cast<uint16_t>(w);
    }
    testsupport::TempDir dir;
    const std::string hex = dir.Write("all.hex", pic12::WriteInhx8m(*pic12::FindPart("16C54"), words));
    const std::string out = dir / "all.dis";
    std::map<uint16_t, std::string> texts;
    if (pic12::RunCaptured({"gpdasm", "-p", "p16c54", hex}, out) != 0) return texts;
    std::istringstream lines(testsupport::ReadFile(out));
    // Matches an address, a colon, a word of exactly three hex digits and the text. Lines of
    // another shape are skipped.
    static const std::regex line(R"(^([0-9a-f]+):\s+([0-9a-f]{3})\s+(.*)$)");
    std::string text;
    while (std::getline(lines, text)) {
      std::smatch m;
      if (!std::regex_match(text, m, line)) continue;
      const long address = std::stol(m[1], nullptr, 16);
      if ((address >= 0x200 && address <= 0x203) || address == 0xFFF) continue;
      // The key is the word column, not the address, so a displaced word still lands under its own
      // value: the line at 0x1000 fills entry 0x200.
      texts[static_cast<uint16_t>(std::stol(m[2], nullptr, 16))] = CanonicalOfGpdasm(m[3]);
    }
    return texts;
  }();
  return result;
}

}  // namespace

TEST(InstructionSet, EncodesTheBaseWordWithTheOperandField) {
  struct Case {
    INSTRUCTION_CODE code;
    uint16_t operand;
    uint16_t flags;
    uint16_t word;
  };
  // A bit instruction's operand is register * 8 + bit, while its word has the bit number above the
  // register: 0x1D is 3 * 8 + 5 and gives 0x500 | 5 << 5 | 3 = 0x5A3. Operands wider than their
  // field are cut to it, as GOTO 0x305 becomes 0xA00 | 0x105. With IF_RAW_WORD the code is ignored
  // and the operand is the word.
  const Case cases[] = {
      {IC_BSF, 0x1D, 0, 0x5A3},           // register 3, bit 5
      {IC_GOTO, 0x305, 0, 0xB05},         // 9-bit target
      {IC_GOTO_LABEL, 0x305, 0, 0xA00},   // label form: no operand
      {IC_CLRW, 0x1F, 0, 0x040},          // no operand
      {IC_NOP, 0x1F, 0, 0x000},
      {IC_ADDWF_F, 0x25, 0, 0x1E5},       // register field keeps 5 bits
      {IC_CALL, 0x1F3, 0, 0x9F3},         // 8-bit target
      {IC_TRIS, 0x16, 0, 0x006},
      {IC_MOVLW, 0x1AB, 0, 0xCAB},
      {IC_DATA, 0xBCD, 0, 0xBCD},         // the operand is the word
      {IC_MOVLW, 0x123, IF_RAW_WORD, 0x123},
      {IC_GOTO_LABEL_FAR, 7, 0, 0xA00},
      {IC_MOVPHW, 7, 0, 0x3FF},
      {IC_MOVPLW, 7, 0, 0x3FF},
      {IC_RETLW_LABEL_LOW, 7, 0, 0x003},
      {IC_RETLW_LABEL_HIGH, 7, 0, 0x003},
      {IC_EMPTY, 7, 0, 0x3FF},
      {IC_CALL_LABEL, 7, 0, 0x900},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ENCODE_INSTRUCTION(Record(c.code, c.operand, c.flags)), c.word) << "code " << int(c.code);
  }
}

TEST(InstructionSet, ListsWordsAsTheListFileShowsThem) {
  EXPECT_EQ(ListText(0x1E5), "ADDWF  05,F");
  EXPECT_EQ(ListText(0x2C7), "DECFSZ 07,W");
  EXPECT_EQ(ListText(0x0C7), "DECF   07,W");
  EXPECT_EQ(ListText(0x006), "TRIS   6");
  EXPECT_EQ(ListText(0x041), "???");
  EXPECT_EQ(ListText(0x5A3), "BSF    03.5");
  EXPECT_EQ(ListText(0xB05), "GOTO   105");
  EXPECT_EQ(ListText(0x9F3), "CALL   0F3");
  EXPECT_EQ(ListText(0xC0A), "MOVLW  0A");
  EXPECT_EQ(ListText(0x068), "CLRF   08");
  // A data word lists its low byte first, then its high byte. The next case is wider than 12 bits
  // and must keep its full high byte.
  EXPECT_EQ(INSTRUCTION_LIST_TEXT(0x234, Record(IC_DATA, 0x234, IF_DATA_WORD)), "DATA 34,02");
  EXPECT_EQ(INSTRUCTION_LIST_TEXT(0x1234, Record(IC_DATA, 0x1234, IF_DATA_WORD)), "DATA 34,12");
  EXPECT_EQ(INSTRUCTION_LIST_TEXT(0xA10, Record(IC_GOTO, 0x10, IF_JUMP_CALL)), "GOTO   010 (RETURN)");
}

// The callbacks build their text from their arguments, so each expected string shows which values
// the lister passed on and not merely that it called them.
TEST(InstructionSet, SymbolicListingNamesRegistersVariablesAndFunctions) {
  LISTING_SYMBOLS symbols;
  symbols.symbolic = true;
  // Start 0x08 and size 4 make the scratch area 0x08 to 0x0B: register 9 below gets the "@" mark,
  // register 0x10 does not.
  symbols.scratchStart = 0x08;
  symbols.scratchSize = 4;
  symbols.isGeneralPurpose = [](uint16_t a) { return (a & 0x1F) >= 0x08; };
  symbols.functionName = [](uint16_t index) { return "func" + std::to_string(index); };
  symbols.variableText = [](uint16_t entry, uint16_t address, int bit) {
    // A bit number of 8 or more stands for no bit, so the suffix appears for 0 to 7 only.
    return "v" + std::to_string(entry) + "@" + std::to_string(address) + (bit < 8 ? "." + std::to_string(bit) : "");
  };
  const INSTRUCTION_RECORD plain;
  // Register 3 is shortened to STAT when a destination follows and is written STATUS in the CLRF
  // below.
  EXPECT_EQ(INSTRUCTION_LIST_TEXT(0x1C3, plain, symbols), "ADDWF  STAT,W");
  EXPECT_EQ(INSTRUCTION_LIST_TEXT(0x063, plain, symbols), "CLRF   STATUS");
  EXPECT_EQ(INSTRUCTION_LIST_TEXT(0x4E5, plain, symbols), "BCF    PORTA.7");
  EXPECT_EQ(INSTRUCTION_LIST_TEXT(0x069, plain, symbols), "CLRF   @09");   // scratch area
  EXPECT_EQ(INSTRUCTION_LIST_TEXT(0x070, plain, symbols), "CLRF   10");
  EXPECT_EQ(FORMAT_REGISTER(0x08, plain, 8, LISTING_SYMBOLS{}), "08");      // symbolic off

  INSTRUCTION_RECORD temporary = Record(IC_CLRF, 0x11, IF_TEMPORARY);
  EXPECT_EQ(INSTRUCTION_LIST_TEXT(0x071, temporary, symbols), "CLRF   @@11");
  INSTRUCTION_RECORD variable = Record(IC_BSF, 0x8A, IF_VARIABLE);
  // The variable's address comes from the record, not from the word: the word 0x551 holds only
  // register 0x11 and bit 2, while reg 0x31 appears as 49 and reference 40 as the entry.
  variable.reg = 0x31;
  variable.reference = 40;
  EXPECT_EQ(INSTRUCTION_LIST_TEXT(0x551, variable, symbols), "BSF    v40@49.2");
  // A special register without a name of its own keeps its address.
  EXPECT_EQ(INSTRUCTION_LIST_TEXT(0x065, plain, symbols), "CLRF   PORTA");
  LISTING_SYMBOLS noGpr = symbols;
  // Address 9 is still inside the scratch range, but without the general-purpose answer it loses
  // the "@" mark.
  noGpr.isGeneralPurpose = [](uint16_t) { return false; };
  EXPECT_EQ(INSTRUCTION_LIST_TEXT(0x069, plain, noGpr), "CLRF   09");
  // A call of a function's stub shows the function's name.
  INSTRUCTION_RECORD call = Record(IC_CALL, 0x20, IF_STUB_LABEL);
  // For a stub call reg carries the function's index. Without symbols the same record lists the
  // plain target, as the last check shows.
  call.reg = 12;
  EXPECT_EQ(INSTRUCTION_LIST_TEXT(0x920, call, symbols), "CALL   func12");
  EXPECT_EQ(INSTRUCTION_LIST_TEXT(0x920, call), "CALL   020");
}

TEST(InstructionSet, HexHelpersAndTrisDigit) {
  EXPECT_EQ(HEX2(0x5), "05");
  EXPECT_EQ(HEX3(0x1F), "01F");
  EXPECT_EQ(HEX4(0xABC), "0ABC");
  // The digit count is a minimum: a larger value is written in full, not cut.
  EXPECT_EQ(HEX2(0x1234), "1234");
  EXPECT_EQ(TRIS_PORT_DIGIT(0x00B), 'B');
  SET_LIST_FILE_NAME("C:\\work\\proj\\main.lst");
  EXPECT_EQ(LIST_FILE_NAME(), "main.lst");
}

TEST(InstructionSet, MnemonicTableCodesListAsTheirNames) {
  ASSERT_EQ(ASM_MNEMONIC_COUNT, 39);
  int placeholders = 0;
  for (const ASM_MNEMONIC& m : ASM_MNEMONIC_TABLE) {
    EXPECT_EQ(m.reserved, 0u);
    if (m.Name() == "@") {
      ++placeholders;
      EXPECT_EQ(m.code, IC_NOP);
      continue;
    }
    // These codes cannot make the round trip below, since their words carry no operand and may
    // coincide: MOVPHW and MOVPLW both encode to 0x3FF. Only their operand form is checked.
    if (m.code == IC_CALL_LABEL || m.code == IC_GOTO_LABEL || m.code == IC_MOVPHW || m.code == IC_MOVPLW) {
      EXPECT_EQ(m.firstForms, ASM_ADDRESS) << m.Name();
      continue;
    }
    // 0x2B is register 5, bit 3. The 6 for the rest also has to be a port that TRIS accepts.
    const uint16_t operand = m.firstForms == ASM_FILE_BIT ? 0x2B : 0x06;
    const std::string text = ListText(ENCODE_INSTRUCTION(Record(m.code, operand)));
    // A mnemonic without operands has no space; find then gives npos and substr returns the whole
    // text.
    EXPECT_EQ(text.substr(0, text.find(' ')), m.Name());
    if (m.secondForms == ASM_DESTINATION) {
      // The destination's value 1 selects the F form, the code below.
      EXPECT_EQ(m.code % 2, 1) << m.Name();
      EXPECT_NE(ListText(ENCODE_INSTRUCTION(Record(m.code - 1, operand))).find(",F"), std::string::npos);
    }
  }
  EXPECT_EQ(placeholders, 4);
  EXPECT_EQ(ASM_MNEMONIC_TABLE[0].Name(), "ADDWF");
  EXPECT_EQ(ASM_MNEMONIC_TABLE[34].Name(), "MOVPLW");
}

// The lister over all 4096 words against gpdasm. The one difference is on
// purpose: 0x001 is TRIS of register 1, which no baseline part has; the
// listing shows it as no instruction.
TEST(InstructionSet, ListerAgreesWithGpdasmOnEveryWord) {
  const auto& gpdasm = GpdasmOfEveryWord();
  // Keys have three hex digits, so 4096 entries mean that no word is absent.
  ASSERT_EQ(gpdasm.size(), 4096u) << "gpdasm did not disassemble every word";
  const std::map<uint16_t, std::string> intended = {{0x001, "???"}};
  int differences = 0;
  for (const auto& [word, theirs] : gpdasm) {
    const std::string ours = CanonicalOfOurs(ListText(word));
    const auto it = intended.find(word);
    const std::string expected = it != intended.end() ? it->second : theirs;
    // The counter rises on every mismatch but only the first 20 are reported, so a broad failure
    // stays readable and the final check still sees the total.
    if (ours != expected && ++differences <= 20) {
      ADD_FAILURE() << std::hex << "word 0x" << word << ": ours \"" << ListText(word) << "\", gpdasm \"" << theirs << "\"";
    }
  }
  EXPECT_EQ(differences, 0);
}

// Every instruction code over its operand range, encoded and disassembled
// by gpdasm, names the instruction the code stands for with that operand.
TEST(InstructionSet, EncoderAgreesWithGpdasmOverEveryCodeAndOperand) {
  const auto& gpdasm = GpdasmOfEveryWord();
  ASSERT_EQ(gpdasm.size(), 4096u);
  // The kind decides both how many operands are tried and which numbers gpdasm should print for
  // each.
  enum Kind { FileF, FileW, FileOnly, None, BitOp, Literal, Address9, Address8, Tris };
  struct Code {
    INSTRUCTION_CODE code;
    const char* mnemonic;
    Kind kind;
  };
  const Code codes[] = {
      {IC_ADDWF_F, "ADDWF", FileF},   {IC_ADDWF_W, "ADDWF", FileW},   {IC_ANDWF_F, "ANDWF", FileF},
      {IC_ANDWF_W, "ANDWF", FileW},   {IC_CLRF, "CLRF", FileOnly},    {IC_CLRW, "CLRW", None},
      {IC_COMF_F, "COMF", FileF},     {IC_COMF_W, "COMF", FileW},     {IC_DECF_F, "DECF", FileF},
      {IC_DECF_W, "DECF", FileW},     {IC_DECFSZ_F, "DECFSZ", FileF}, {IC_DECFSZ_W, "DECFSZ", FileW},
      {IC_INCF_F, "INCF", FileF},     {IC_INCF_W, "INCF", FileW},     {IC_INCFSZ_F, "INCFSZ", FileF},
      {IC_INCFSZ_W, "INCFSZ", FileW}, {IC_IORWF_F, "IORWF", FileF},   {IC_IORWF_W, "IORWF", FileW},
      {IC_MOVF_F, "MOVF", FileF},     {IC_MOVF_W, "MOVF", FileW},     {IC_MOVWF, "MOVWF", FileOnly},
      {IC_NOP, "NOP", None},          {IC_RLF_F, "RLF", FileF},       {IC_RLF_W, "RLF", FileW},
      {IC_RRF_F, "RRF", FileF},       {IC_RRF_W, "RRF", FileW},       {IC_SUBWF_F, "SUBWF", FileF},
      {IC_SUBWF_W, "SUBWF", FileW},   {IC_SWAPF_F, "SWAPF", FileF},   {IC_SWAPF_W, "SWAPF", FileW},
      {IC_XORWF_F, "XORWF", FileF},   {IC_XORWF_W, "XORWF", FileW},   {IC_BCF, "BCF", BitOp},
      {IC_BSF, "BSF", BitOp},         {IC_BTFSC, "BTFSC", BitOp},     {IC_BTFSS, "BTFSS", BitOp},
      {IC_ANDLW, "ANDLW", Literal},   {IC_CALL, "CALL", Address8},    {IC_CLRWDT, "CLRWDT", None},
      {IC_GOTO, "GOTO", Address9},    {IC_IORLW, "IORLW", Literal},   {IC_MOVLW, "MOVLW", Literal},
      {IC_OPTION, "OPTION", None},    {IC_RETLW, "RETLW", Literal},   {IC_SLEEP, "SLEEP", None},
      {IC_TRIS, "TRIS", Tris},        {IC_XORLW, "XORLW", Literal},
  };
  for (const Code& c : codes) {
    // File codes run to 255 although the register field has 5 bits, which checks that the encoder
    // drops the upper bits: operand 0x25 must come out as register 5. For bit codes 256 is exactly
    // 32 registers times 8 bits.
    const int range = c.kind == Address9 ? 512 : c.kind == None ? 1 : 256;
    for (int operand = 0; operand < range; ++operand) {
      std::vector<long> expected;
      switch (c.kind) {
        case FileF: expected = {operand & 0x1F, 1}; break;
        case FileW: expected = {operand & 0x1F, 0}; break;
        case FileOnly: expected = {operand & 0x1F}; break;
        // Undoes the register * 8 + bit packing: 0x2B gives register 5 and bit 3.
        case BitOp: expected = {(operand >> 3) & 0x1F, operand & 7}; break;
        case Literal: case Address8: case Address9: expected = {operand}; break;
        case Tris:
          // The continue belongs to the operand loop, so other ports are neither encoded nor
          // compared.
          if (operand < 5 || operand > 7) continue;  // the ports a baseline part has
          expected = {operand};
          break;
        // The expected list stays empty, which leaves the bare mnemonic.
        case None: break;
      }
      const uint16_t word = ENCODE_INSTRUCTION(Record(c.code, static_cast<uint16_t>(operand)));
      // at throws for a word that is not in the map, so an encoding above 0xFFF fails the test
      // instead of comparing with an empty text.
      EXPECT_EQ(gpdasm.at(word), Canonical(c.mnemonic, expected)) << "code " << int(c.code) << " operand " << operand;
    }
  }
}
