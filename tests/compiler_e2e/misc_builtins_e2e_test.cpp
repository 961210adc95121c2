// The bit, byte and processor built-ins against g++ (the host side spells
// them as macros): folded from constants and computed at run time, in
// gpsim (16F505) and the rig's simulator (16F57); READ_BANK and WRITE_BANK
// followed by banked variable accesses; RESET_CPU restarting the program;
// bad arguments refused with their diagnostic.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "acceptance_rig.h"
#include "temp_dir.h"

namespace {

using acceptance::Route;

const char kHostBuiltins[] =
    "#ifndef __LUSK__\n"
    "#define bit_set(x, b) ((x) |= (1ul << (b)))\n"
    "#define bit_clear(x, b) ((x) &= ~(1ul << (b)))\n"
    "#define bit_test(x, b) (((x) >> (b)) & 1)\n"
    "#define swap(x) ((x) = (int8)((x) << 4 | (x) >> 4))\n"
    "#define make8(v, i) ((int8)((v) >> (8 * (i))))\n"
    "#define make16(h, l) ((int16)((int16)(h) << 8 | (l)))\n"
    "#define toupper(c) ((c) >= 'a' && (c) <= 'z' ? (c) & 223 : (c))\n"
    "#define tolower(c) ((c) >= 'A' && (c) <= 'Z' ? (c) | 32 : (c))\n"
    "#define abs(v) ((v) < 0 ? -(v) : (v))\n"
    "#endif\n";

std::string RunOn(const std::string& source, const char* part) {
  testsupport::TempDir dir;
  return acceptance::RunLikeTheHost(source, *pic12::FindPart(part), Route::Library, dir.path());
}

TEST(MiscBuiltins, FoldedAndAtRunTimeLikeTheHost) {
  const std::string source =
      std::string(kHostBuiltins) +
      "int8 r[12];\nint16 w[3];\n#ifdef __LUSK__\n#locate r = 0x10\n#locate w = 0x30\n#endif\n"
      "void main(void) {\n"
      "  int8 x, b, c; int16 y; int32 z; signed int8 s; signed int16 t;\n"
      "  x = 0x81; b = 3; y = 0x1234; z = 0x12345678; c = 'q'; s = -100; t = -1000;\n"
      "  bit_set(x, 4); bit_clear(x, 0); r[0] = x;\n"
      "  bit_set(y, 9); bit_clear(y, 2); w[0] = y;\n"
      "  bit_set(x, b); b = 7; bit_clear(x, b); r[1] = x;\n"
      "  r[2] = bit_test(y, 9) + 2 * bit_test(y, 2) + 4 * bit_test(x, b) + 8 * bit_test(0x40, 6);\n"
      "  b = 12; r[3] = bit_test(y, b);\n"
      "  r[4] = 0x3C; swap(r[4]);\n"
      "  r[5] = make8(z, 2) ^ make8(0x1234, 1);\n"
      "  w[1] = make16(r[4], x) + make16(0x12, 0x34);\n"
      "  r[6] = toupper(c); r[7] = tolower('Q'); c = '{'; r[8] = toupper(c); c = 'M'; r[9] = tolower(c);\n"
      "  r[10] = abs(s); w[2] = abs(t) + abs(-5);\n"
      "  r[11] = toupper('a') + tolower(c);\n"
      "}\n";
  for (const char* part : {"16F505", "16F57"}) EXPECT_EQ(RunOn(source, part), "") << part;
}

// WRITE_BANK and READ_BANK, with constant and variable banks, each
// followed by an access to a variable in another bank, which must select
// its own bank again.
TEST(MiscBuiltins, BankAccessThenBankedVariable) {
  const char source[] =
      "int8 probe, other, got, bk, off;\n"
      "#ifdef __LUSK__\n#locate probe = 0x33\n#locate other = 0x50\n#locate got = 0x70\n"
      "#else\n#define write_bank(b, o, v) (probe = (v))\n#define read_bank(b, o) (probe)\n#endif\n"
      "void main(void) {\n"
      "  other = 1;\n  write_bank(1, 3, 0x42);\n  other = other + 5;\n  got = read_bank(1, 3);\n  other++;\n"
      "  bk = 1; off = 3;\n  write_bank(bk, off, got + 1);\n  other++;\n  got = read_bank(bk, off) + 1;\n"
      "  other++;\n}\n";
  for (const char* part : {"16F505", "16F57"}) EXPECT_EQ(RunOn(source, part), "") << part;
  // One bank: offsets count from the first general-purpose register, 0x07.
  const char one_bank[] =
      "int8 probe, other;\n"
      "#ifdef __LUSK__\n#locate probe = 0x1A\n#locate other = 0x1B\n"
      "#else\n#define write_bank(b, o, v) (probe = (v))\n#define read_bank(b, o) (probe)\n#endif\n"
      "void main(void) {\n  other = 1;\n  write_bank(0, 0x13, 0x42);\n  other = read_bank(0, 0x13) + other;\n}\n";
  EXPECT_EQ(RunOn(one_bank, "12F508"), "");
}

// The program runs three times: RESET_CPU goes back through the reset
// vector (the host calls main again), and RAM keeps what was counted.
TEST(MiscBuiltins, ResetCpuRestartsTheProgram) {
  const char source[] =
      "int8 mark, runs;\n#ifdef __LUSK__\n#locate mark = 0x10\n#locate runs = 0x11\n"
      "#else\n#define reset_cpu() main()\n#endif\n"
      "void main(void) {\n  if (mark != 0x5A) { mark = 0x5A; runs = 0; }\n  runs++;\n  if (runs < 3) reset_cpu();\n}\n";
  // One page (the reset vector reached by a jump), two and four pages.
  for (const char* part : {"12F508", "16F505", "16F57"}) EXPECT_EQ(RunOn(source, part), "") << part;
}

// Each bad call stops the compile with its message; no HEX is written.
TEST(MiscBuiltins, BadArgumentsAreRefused) {
  struct Bad {
    const char* statement;
    const char* message;
  };
  const Bad cases[] = {
      {"int1 f; bit_set(f, 1);", "Number of bits is out of range"},
      {"bit_set(5, 1);", "Expecting LVALUE"},
      {"x = make8(x, y);", "Invalid parameters to built in function"},
      {"y = _mul(s, x);", "Invalid type conversion"},
      {"swap(3);", "Expecting LVALUE"},
      {"write_bank(1, 20, x);", "Invalid parameters to built in function"},
      {"x = read_bank(4, 0);", "Invalid parameters to built in function"},
  };
  for (const Bad& bad : cases) {
    testsupport::TempDir dir;
    const std::string source =
        std::string("int8 x, y; signed int8 s;\nvoid main(void) {\n  ") + bad.statement + "\n}\n";
    const acceptance::CompileOutcome outcome =
        acceptance::CompileForPart(source, *pic12::FindPart("16F505"), Route::Library, dir.path());
    EXPECT_FALSE(outcome.ok) << bad.statement;
    EXPECT_NE(outcome.error.find(bad.message), std::string::npos) << bad.statement << "\n" << outcome.error;
    // The #device line comes first: the statement is on line 4.
    EXPECT_NE(outcome.error.find("line 4"), std::string::npos) << bad.statement << "\n" << outcome.error;
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/prog.hex")) << bad.statement;
  }
}

}  // namespace
