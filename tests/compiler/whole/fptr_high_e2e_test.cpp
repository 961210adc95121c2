// Calls through function pointers to functions whose entry lies in the
// upper half of a program page. A call through a pointer writes the low
// byte of the program counter, which clears bit 8 on this core, so the
// pointer must hold an address in the lower half that leads to the
// function. The programs are compiled through Vixc, run in gpsim (or the
// rig's simulator for the four-page part) to the end of main(), and their
// located results compared with what gcc computes from the same source.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "acceptance_rig.h"
#include "temp_dir.h"

namespace {

struct HighProgram {
  const char* title;
  const char* part;
  const char* source;
  // Literals loaded only by the functions that must lie at page offset
  // 0x100 or above (MOVLW k): they show the program tests what it means to.
  std::vector<uint8_t> upperHalfMarkers;
};

void PrintTo(const HighProgram& p, std::ostream* out) { *out << p.title << " on the " << p.part; }

// Functions pinned to the upper half of page 0 and of page 1, next to one
// placed freely; one pointer switched between them, one function passed
// as an argument and one read from an initialised table.
const char kPinned[] =
    "int8 x, y, z;\n"
    "typedef void (*handler)(int8);\n"
    "#ifdef __LUSK__\n#locate x = 0x10\n#locate y = 0x11\n#locate z = 0x12\n"
    "#org 0x140, 0x17F\n#endif\n"
    "void upper0(int8 v) { x = v + 0x5A; }\n"
    "#ifdef __LUSK__\n#org 0x340, 0x37F\n#endif\n"
    "void upper1(int8 v) { y = y + v + 0x3C; }\n"
    "void lower(int8 v) { z = v + 1; }\n"
    "void twice(handler f, int8 v) { (*f)(v); (*f)(v); }\n"
    "handler table[2] = {upper1, upper0};\n"
    "void main(void) {\n"
    "  handler fp;\n"
    "  y = 0;\n"
    "  fp = upper0;\n  (*fp)(3);\n"
    "  fp = upper1;\n  (*fp)(4);\n"
    "  fp = lower;\n  (*fp)(5);\n"
    "  twice(upper1, 1);\n"
    "  fp = table[0];\n  (*fp)(2);\n"
    "}\n";

// Page 0 filled by one long function: the two functions called through the
// pointer come last in it, past offset 0x100, and main() goes to page 1.
const char kFullPage[] =
    "int8 x, y, a, b;\n"
    "#ifdef __LUSK__\n#locate x = 0x10\n#locate y = 0x11\n#locate a = 0x12\n#locate b = 0x13\n#endif\n"
    "#define S1 a += b; b ^= a; a += 7;\n"
    "#define S4 S1 S1 S1 S1\n"
    "#define S16 S4 S4 S4 S4\n"
    "void fill(void) { S16 S16 S16 S16 S4 S4 S4 S1 S1 }\n"
    "void high(int8 v) { x = v + 0x5A; }\n"
    "void next(int8 v) { y = v + 0x3C; }\n"
    "void main(void) {\n"
    "  void (*fp)(int8);\n"
    "  a = 1; b = 2;\n"
    "  fill();\n"
    "  fp = high;\n  (*fp)(3);\n"
    "  fp = next;\n  (*fp)(4);\n"
    "}\n";

const HighProgram kHighPrograms[] = {
    {"PinnedInUpperHalves", "12F509", kPinned, {0x5A, 0x3C}},
    {"PinnedInUpperHalves", "16F57", kPinned, {0x5A, 0x3C}},
    {"LastInFullPage", "12F509", kFullPage, {0x5A, 0x3C}},
    {"LastInFullPage", "16F57", kFullPage, {0x5A, 0x3C}},
};

// "" when each marker literal is loaded once, at a page offset of 0x100 or
// above; else what is wrong.
std::string CheckUpperHalf(const pic12::ProgramWords& words, const std::vector<uint8_t>& markers) {
  constexpr uint16_t kMovlw = 0xC00;
  std::string report;
  for (const uint8_t marker : markers) {
    std::vector<uint32_t> at;
    for (const auto& [address, word] : words)
      if (word == (kMovlw | marker)) at.push_back(address);
    if (at.size() != 1)
      report += "MOVLW " + std::to_string(marker) + " found " + std::to_string(at.size()) + " times\n";
    else if (at[0] % 512 < 0x100)
      report += "MOVLW " + std::to_string(marker) + " at " + std::to_string(at[0]) + ", in a lower half\n";
  }
  return report;
}

class UpperHalfRun : public ::testing::TestWithParam<HighProgram> {};

TEST_P(UpperHalfRun, ReachesTheFunctionsThroughPointers) {
  using namespace acceptance;
  const HighProgram& p = GetParam();
  const pic12::Part* part = pic12::FindPart(p.part);
  ASSERT_NE(part, nullptr);
  testsupport::TempDir dir;
  pic12::ProgramWords words;
  EXPECT_EQ(RunLikeTheHost(p.source, *part, Route::Vixc, dir.path(), &words), "");
  // The targets must really lie in upper halves, or the run proves nothing.
  EXPECT_EQ(CheckUpperHalf(words, p.upperHalfMarkers), "");
}

INSTANTIATE_TEST_SUITE_P(FunctionPointers, UpperHalfRun, ::testing::ValuesIn(kHighPrograms),
                         [](const auto& info) { return std::string(info.param.title) + "_" + info.param.part; });

}  // namespace
