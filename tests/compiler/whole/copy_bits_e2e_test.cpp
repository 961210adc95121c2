// String copies, block fills and bit arrays through the library routines,
// run against g++: every bit of a bit array written, flipped and read back
// in gpsim (16F505) and the rig's simulator, also in an upper bank of the
// 16F57; strcpy from literals and from RAM, memset with constant, variable
// and zero counts, directly and through a pointer, on the 16F505 and 16F57.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "acceptance_rig.h"
#include "pic12_parts.h"
#include "temp_dir.h"

namespace {

using acceptance::Route;

// A bit array of `bits` bits, written with a pattern, every fifth bit
// flipped, and read back bit by bit into `packed`.
std::string BitArrayProgram(int bits, const char* packed) {
  const std::string n = std::to_string(bits), bytes = std::to_string(bits / 8);
  return "int1 f[" + n + "];\nint8 packed[" + bytes + "];\n#ifdef __LUSK__\n#locate packed = " + packed +
         "\n#endif\n"
         "void main(void) {\n  int8 i;\n"
         "  for (i = 0; i < " +
         n +
         "; i++) f[i] = ((i * 7) >> 2) & 1;\n"
         "  for (i = 0; i < " +
         n +
         "; i += 5) f[i] = !f[i];\n"
         "  for (i = 0; i < " +
         bytes +
         "; i++) packed[i] = 0;\n"
         "  for (i = 0; i < " +
         n + "; i++) if (f[i]) packed[i >> 3] |= 1 << (i & 7);\n}\n";
}

TEST(BitArrays, EveryBitWrittenAndReadBack) {
  EXPECT_EQ(acceptance::RunThroughTheLibrary(BitArrayProgram(64, "0x18"), "16F505"), "");
  // The array takes a whole bank of 16 bytes.
  EXPECT_EQ(acceptance::RunThroughTheLibrary(BitArrayProgram(128, "0x50"), "16F57"), "");
}

// A compound assignment reads the element it updates (not its index), at a
// plain and at a worked-out index, and stores back at the same element.
TEST(BitArrays, CompoundAssignmentsUpdateTheElement) {
  const char* program =
      "int1 f[16];\nint8 r[4], i;\n#ifdef __LUSK__\n#locate r = 0x18\n#endif\n"
      "void main(void) {\n"
      "  for (i = 0; i < 16; i++) f[i] = i % 3 == 0;\n"
      "  i = 3; f[i] ^= 1; f[i + 3] ^= 1; f[i + 1] |= 1; f[i * 3] &= 0; f[i - 3] += 1;\n"
      "  r[0] = 0; r[1] = 0;\n"
      "  for (i = 0; i < 8; i++) {\n    if (f[i]) r[0] |= 1 << i;\n    if (f[i + 8]) r[1] |= 1 << i;\n  }\n"
      "  r[2] = f[3]; r[3] = f[9];\n}\n";
  for (const char* part : {"16F505", "16F57"})
    EXPECT_EQ(acceptance::RunThroughTheLibrary(program, part), "") << part;
}

// The same updates as a user writes them on every part the rig runs, with
// the compiler's own placement (only the result bytes are located, at the
// top of bank 0, where the rig reads them) and the part's usual pointer
// size; beside them byte elements stored through FSR and compared, the
// other forms whose code was shortened. Each leaves gcc's values, or on a
// part of one bank is refused for its RAM by name.
TEST(BitArrays, UpdatesAndStoresOnEveryPart) {
  const std::string body =
      "int1 f[16];\nint8 a[6], u, v, i;\n"
      "void main(void) {\n"
      "  for (i = 0; i < 16; i++) f[i] = i % 3 == 0;\n"
      "  u = 5; v = 9;\n"
      "  for (i = 0; i < 6; i++) a[i] = u + i * v;\n"
      "  i = 3; f[i] ^= 1; f[i + 3] ^= 1; f[i + 1] |= 1; f[i * 3] &= 0; f[i - 3] += 1; f[i + 7] -= 1;\n"
      "  f[i + 2] = f[i + 3]; f[15] = a[2] > v; a[i] = u ^ v; a[i - 1] = u + v;\n"
      "  r[0] = 0; r[1] = 0; r[3] = 0;\n"
      "  for (i = 0; i < 8; i++) {\n    if (f[i]) r[0] |= 1 << i;\n    if (f[i + 8]) r[1] |= 1 << i;\n"
      "    if (i < 6 && a[i] <= v) r[3]++;\n  }\n"
      "  r[2] = a[2] + a[3];\n}\n";
  std::vector<acceptance::ProgramOnPart> programs;
  for (const pic12::Part& part : pic12::AllParts()) {
    const std::string source = "int8 r[4];\n#ifdef __LUSK__\n#locate r = 0x1C\n#endif\n" + body;
    programs.push_back({source, "int1 updates and stores", part.name.data()});
  }
  const std::regex no_room("compile failed: .*Not enough RAM for all variables .*: \\d+ bytes? wanted, at most \\d+ free "
                           "together \\(\\d+ short\\)");
  const std::vector<std::string> outcomes = acceptance::RunEachThroughTheLibrary(programs);
  for (size_t k = 0; k < programs.size(); ++k) {
    // A part of one small bank may lack the room; every other part runs it.
    if (pic12::FindPart(programs[k].part)->bankCount == 1 && std::regex_search(outcomes[k], no_room)) continue;
    EXPECT_EQ(outcomes[k], "");
  }
}

TEST(BitArrays, LargerThanAnyBankIsRefused) {
  testsupport::TempDir dir;
  const acceptance::CompileOutcome outcome = acceptance::CompileForPart(
      "int1 big[300];\nvoid main(void) { big[299] = 1; }\n", *pic12::FindPart("16F57"), Route::Library, dir.path());
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.error.find("Data item too big"), std::string::npos) << outcome.error;
}

const char kCopies[] =
    "#ifndef __LUSK__\n#include <string.h>\n#endif\n"
    "char a[8], b[8];\nint8 c[6];\nint8 n, *p;\n"
    "#ifdef __LUSK__\n#locate a = 0x10\n#locate b = 0x18\n#locate c = 0x30\n#endif\n"
    "void main(void) {\n"
    "  memset(a, 0x77, 8); memset(b, 0x66, 8); memset(c, 0x55, 6);\n"
    "  strcpy(a, \"hello\");\n"
    "  strcpy(b, a);\n"
    "  strcpy(a + 5, \"\");\n"
    "  n = 0; memset(c, 1, n);\n"
    "  n = 3; p = c + 2; memset(p, 0xA0 + n, n);\n"
    "  strcpy(b + 6, \"z\");\n"
    "}\n";

// In gpsim and our simulator (16F505), and our simulator alone (16F57).
TEST(Copies, StrcpyAndMemsetLeaveTheHostsBytes) {
  for (const char* part : {"16F505", "16F57"}) EXPECT_EQ(acceptance::RunThroughTheLibrary(kCopies, part), "") << part;
}

}  // namespace

// Two compiles in one process (as the IDE runs them): the second one's
// literals are its own, not those of the first (in-line copies take the
// literal's bytes at compile time).
TEST(Copies, LiteralsOfALaterCompileAreItsOwn) {
  const auto program = [](const char* text) {
    return std::string("#ifndef __LUSK__\n#include <string.h>\n#endif\nchar a[6];\n#ifdef __LUSK__\n#locate a = 0x10\n"
                       "#endif\nvoid main(void) {\n  memcpy(a, \"") +
           text + "\", 6);\n}\n";
  };
  EXPECT_EQ(acceptance::RunThroughTheLibrary(program("hello"), "12F508"), "");
  EXPECT_EQ(acceptance::RunThroughTheLibrary(program("world"), "12F508"), "");
}
