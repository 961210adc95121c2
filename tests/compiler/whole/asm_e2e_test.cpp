// The inline assembler against gputils: a table of #asm blocks covering
// every mnemonic and operand form, at a fixed #org, gives the words gpasm
// makes of the same instructions (srec_cmp over the range), and gpdasm reads
// the block's mnemonics back from our HEX; a block on a variable in the
// second RAM bank runs in gpsim with g++'s value; the errors of a block at
// their lines; ASIS takes the block as it stands.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "acceptance_rig.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

using acceptance::Route;

constexpr unsigned kOrg = 0x100;

// One instruction as our block spells it and as gpasm spells it (the
// variables at their #locate addresses, the C labels as gpasm labels).
struct Line {
  const char* ours;
  const char* gpasm;
};

// Every mnemonic, with destination left out, W, F, 0 and 1; f,b and f.b;
// literals; located C variables and a bit variable; labels inside and
// outside the block; absolute CALL and GOTO.
const Line kTable[] = {
    {"top:", "top"},
    {"addwf v", "addwf 0x0E"},
    {"addwf v,W", "addwf 0x0E,W"},
    {"addwf v,F", "addwf 0x0E,F"},
    {"addwf 0x0F,0", "addwf 0x0F,0"},
    {"addwf 0x0F,1", "addwf 0x0F,1"},
    {"andwf v,W", "andwf 0x0E,W"},
    {"andwf v", "andwf 0x0E"},
    {"clrf v", "clrf 0x0E"},
    {"clrw", "clrw"},
    {"comf v,W", "comf 0x0E,W"},
    {"comf v", "comf 0x0E"},
    {"decf 0x0F,W", "decf 0x0F,W"},
    {"decf v,F", "decf 0x0E,F"},
    {"decfsz v,W", "decfsz 0x0E,W"},
    {"decfsz v", "decfsz 0x0E"},
    {"incf v,0", "incf 0x0E,0"},
    {"incf v,1", "incf 0x0E,1"},
    {"incfsz v,W", "incfsz 0x0E,W"},
    {"incfsz v", "incfsz 0x0E"},
    {"iorwf v,W", "iorwf 0x0E,W"},
    {"iorwf v", "iorwf 0x0E"},
    {"movf v,W", "movf 0x0E,W"},
    {"movf v,F", "movf 0x0E,F"},
    {"movwf v", "movwf 0x0E"},
    {"movwf 3", "movwf 3"},
    {"nop", "nop"},
    {"clrwdt", "clrwdt"},
    {"swapf v,W", "swapf 0x0E,W"},
    {"swapf v", "swapf 0x0E"},
    {"rrf v,W", "rrf 0x0E,W"},
    {"rrf v", "rrf 0x0E"},
    {"rlf v,W", "rlf 0x0E,W"},
    {"rlf v", "rlf 0x0E"},
    {"subwf v,W", "subwf 0x0E,W"},
    {"subwf v", "subwf 0x0E"},
    {"xorwf v,W", "xorwf 0x0E,W"},
    {"xorwf v", "xorwf 0x0E"},
    {"bcf v,0", "bcf 0x0E,0"},
    {"bcf v.7", "bcf 0x0E,7"},
    {"bsf 3,2", "bsf 3,2"},
    {"bsf 6.5", "bsf 6,5"},
    {"btfsc v,4", "btfsc 0x0E,4"},
    {"btfss 3.0", "btfss 3,0"},
    {"bsf flag", "bsf 0x0F,3"},
    {"bcf flag", "bcf 0x0F,3"},
    {"btfsc flag", "btfsc 0x0F,3"},
    {"btfss v,6", "btfss 0x0E,6"},
    {"andlw 0x0F", "andlw 0x0F"},
    {"iorlw 0x80", "iorlw 0x80"},
    {"movlw 0", "movlw 0"},
    {"movlw 255", "movlw 0xFF"},
    {"xorlw 0x5A", "xorlw 0x5A"},
    {"retlw 7", "retlw 7"},
    {"option", "option"},
    {"tris 6", "tris 6"},
    {"sleep", "sleep"},
    {"inner:", "inner"},
    {"goto inner", "goto inner"},
    {"goto top", "goto top"},
    {"goto outside", "goto outside"},
    {"call inner", "call inner"},
    {"call 0x40", "call 0x40"},
    {"goto 0x1F0", "goto 0x1F0"},
    {"goto after", "goto after"},
    {"incf v", "incf 0x0E"},
    {"after:", "after"},
    {"clrw", "clrw"},
};

bool IsLabel(const Line& line) { return std::string(line.ours).back() == ':'; }

// The words of the table: a function at kOrg whose body is "outside:" and
// the block. Variables at 0x0E and 0x0F are in no bank on either part.
std::string OurSource() {
  std::string block;
  for (const Line& line : kTable) block += std::string("  ") + line.ours + "\n";
  return "int8 v, w8;\nint1 flag;\n#locate v = 0x0E\n#locate w8 = 0x0F\n#bit flag = 0x0F.3\n"
         "#org 0x100, 0x1EF\nvoid asm_table(void) {\noutside:\n#asm\n" +
         block + "#endasm\n}\nvoid main(void) {\n  if (v == 99) asm_table();\n}\n";
}

std::string GpasmSource(const char* processor) {
  std::string text = std::string("  processor ") + processor + "\n  org 0x100\noutside\n";
  for (const Line& line : kTable) text += (IsLabel(line) ? "" : "  ") + std::string(line.gpasm) + "\n";
  return text + "  end\n";
}

int TableWords() {
  int n = 0;
  for (const Line& line : kTable) n += !IsLabel(line);
  return n;
}

std::string Hex(unsigned value) {
  std::ostringstream s;
  s << "0x" << std::hex << value;
  return s.str();
}

TEST(InlineAssembler, EveryFormGivesGpasmsWords) {
  for (const char* part : {"16F57", "12F508"}) {
    testsupport::TempDir dir;
    const acceptance::CompileOutcome outcome =
        acceptance::CompileForPart(OurSource(), *pic12::FindPart(part), Route::Library, dir.path());
    ASSERT_TRUE(outcome.ok) << part << "\n" << outcome.error;
    const std::string processor = std::string("p") + part;
    const std::string asmPath = dir.Write("g.asm", GpasmSource(processor.c_str()));
    ASSERT_EQ(testsupport::RunCaptured({"gpasm", "-p", processor, "-o", dir.path() + "/g.hex", asmPath},
                                       dir.path() + "/gpasm.out"),
              0)
        << testsupport::ReadFile(dir.path() + "/gpasm.out");
    // Byte addresses of the block: the function starts with it.
    const std::string from = Hex(2 * kOrg), to = Hex(2 * (kOrg + TableWords()));
    const int rc = testsupport::RunCaptured({"srec_cmp", dir.path() + "/prog.hex", "-intel", "-crop", from, to,
                                             dir.path() + "/g.hex", "-intel", "-crop", from, to, "-v"},
                                            dir.path() + "/cmp.out");
    EXPECT_EQ(rc, 0) << part << "\n" << testsupport::ReadFile(dir.path() + "/cmp.out");

    // gpdasm reads the mnemonics back in the block's order.
    ASSERT_EQ(testsupport::RunCaptured({"gpdasm", "-p", processor, dir.path() + "/prog.hex"}, dir.path() + "/d.out"),
              0);
    std::istringstream listing(testsupport::ReadFile(dir.path() + "/d.out"));
    std::vector<std::string> read;
    for (std::string text; std::getline(listing, text);) {
      unsigned address = 0, word = 0;
      char mnemonic[16] = {};
      if (std::sscanf(text.c_str(), "%x: %x %15s", &address, &word, mnemonic) == 3 && address >= kOrg &&
          address < kOrg + unsigned(TableWords()))
        read.push_back(mnemonic);
    }
    std::vector<std::string> written;
    for (const Line& line : kTable) {
      const std::string ours = line.ours;
      if (!IsLabel(line)) written.push_back(ours.substr(0, ours.find(' ')));
    }
    EXPECT_EQ(read, written) << part;
  }
}

// A block on a variable in the second bank, then one in the first: each
// access selects its bank, in gpsim as g++ computes it.
TEST(InlineAssembler, BankedVariableRunsLikeTheHost) {
  const char source[] =
      "int8 hi8, lo8;\n#ifdef __LUSK__\n#locate hi8 = 0x30\n#locate lo8 = 0x10\n#endif\n"
      "void main(void) {\n  hi8 = 0x17;\n  lo8 = 2;\n"
      "#ifdef __LUSK__\n#asm\n  movlw 0x23\n  addwf hi8,F\n  swapf hi8,W\n  movwf lo8\n  bsf hi8.7\n"
      "  incf lo8\n  decf hi8,W\n  addwf lo8,1\n#endasm\n"
      "#else\n  hi8 += 0x23;\n  lo8 = (int8)(hi8 << 4 | hi8 >> 4);\n  hi8 |= 0x80;\n  lo8++;\n"
      "  lo8 += (int8)(hi8 - 1);\n#endif\n}\n";
  testsupport::TempDir dir;
  EXPECT_EQ(acceptance::RunLikeTheHost(source, *pic12::FindPart("12F509"), Route::Library, dir.path()), "");
}

// ASIS: no bank selection, and a constant register operand is cut to its
// 5-bit field (of a bit instruction the register part only).
TEST(InlineAssembler, AsisTakesTheBlockAsItStands) {
  const char source[] =
      "int8 hi8;\n#locate hi8 = 0x30\n#org 0x100, 0x1EF\nvoid raw(void) {\n#asm ASIS\n"
      "  incf hi8,F\n  bsf 0x26,3\n  movwf 0x31\n  movlw 0x45\n#endasm\n}\n"
      "void main(void) {\n  if (hi8 == 9) raw();\n}\n";
  testsupport::TempDir dir;
  const acceptance::CompileOutcome outcome =
      acceptance::CompileForPart(source, *pic12::FindPart("12F509"), Route::Library, dir.path());
  ASSERT_TRUE(outcome.ok) << outcome.error;
  // INCF 10,F; BSF 06.3; MOVWF 11; MOVLW 45.
  const uint16_t expected[] = {0x2B0, 0x566, 0x031, 0xC45};
  for (unsigned i = 0; i < 4; ++i) {
    ASSERT_TRUE(outcome.words.count(kOrg + i)) << i;
    EXPECT_EQ(outcome.words.at(kOrg + i), expected[i]) << i;
  }
}

// Each bad block stops the compile with its message at its line.
TEST(InlineAssembler, ErrorsAtTheirLines) {
  struct Bad {
    const char* block;
    const char* message;
    int line;
  };
  const Bad cases[] = {
      {"  movlw 1\n  bsf v,8\n", "8 is not 0..7", 5},
      {"  bsf v 3\n", "Expect comma", 4},
      {"  movphw 5\n", "Expecting an identifier", 4},
      {"  nop\n  goto\n", "Expecting an identifier", 5},
      {"  goto v\n", "Incorrectly constructed label", 4},
      {"  nop\n  nop\n  frob v\n", "Expecting an opcode mnemonic", 6},
      {"  , v\n", "Expecting an opcode mnemonic", 4},
  };
  for (const Bad& bad : cases) {
    testsupport::TempDir dir;
    const std::string source = std::string("int8 v;\nvoid main(void) {\n#asm\n") + bad.block + "#endasm\n  v = 1;\n}\n";
    const acceptance::CompileOutcome outcome =
        acceptance::CompileForPart(source, *pic12::FindPart("16F505"), Route::Library, dir.path());
    EXPECT_FALSE(outcome.ok) << bad.block;
    EXPECT_NE(outcome.error.find(bad.message), std::string::npos) << bad.block << "\n" << outcome.error;
    EXPECT_NE(outcome.error.find("prog.c line " + std::to_string(bad.line + 1)), std::string::npos) << bad.block << "\n"
                                                                                                    << outcome.error;
  }
  // A block the end of the file cuts off: a diagnostic at its #asm line.
  testsupport::TempDir dir;
  const acceptance::CompileOutcome outcome = acceptance::CompileForPart(
      "int8 v;\nvoid main(void) {\n#asm\n  nop\n  incf v\n", *pic12::FindPart("16F505"), Route::Library, dir.path());
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.error.find("#ENDASM"), std::string::npos) << outcome.error;
  EXPECT_NE(outcome.error.find("prog.c line 4"), std::string::npos) << outcome.error;
}

}  // namespace
