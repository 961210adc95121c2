// Functions bound by #org to ranges that fill the lower half of a program
// page. A CALL reaches only that half, so the page's call stubs into other
// pages lie there too: behind the code of such a range when no free room
// is left below offset 256. The programs are compiled through Vixc, run in
// gpsim (or the rig's simulator for the four-page part) to the end of
// main() and their located results compared with what gcc computes; the
// code must lie inside its range. Ranges with no room left fail with a
// message naming what does not fit and by how much.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "acceptance_rig.h"
#include "temp_dir.h"

namespace {

struct OrgProgram {
  const char* title;
  const char* part;
  std::string source;
  uint32_t first, last;  // the range the function loading the marker is bound to
  uint8_t marker;        // a literal only that function loads (MOVLW)
};

void PrintTo(const OrgProgram& p, std::ostream* out) { *out << p.title << " on the " << p.part; }

// Functions of one to four bytes, signed and not, each called twice from
// the function in `org` (stubs, not calls by jump), one of them bound to a
// range of its own in another page; results in other banks.
std::string CallsOutOf(const std::string& org, const std::string& other_org) {
  return "int8 r_b, r_n;\nsigned int8 r_s;\nint16 r_w;\nint32 r_l;\n"
         "#ifdef __LUSK__\n#locate r_b = 0x10\n#locate r_s = 0x30\n#locate r_w = 0x32\n#locate r_l = 0x50\n"
         "#locate r_n = 0x70\n" + other_org + "#endif\n"
         "int8 bump(int8 v) { r_n++; return v + 0x7F; }\n"
         "signed int8 neg(signed int8 v) { return -v; }\n"
         "int16 wide(int16 a, int8 b) { return a + b; }\n"
         "int32 longer(int32 x) { return x + 0x8000; }\n"
         "void work(void) {\n"
         "  r_b = bump(0x80) + bump(0x01) + 0x5A;\n"
         "  r_s = neg(-128) + neg(1);\n"
         "  r_w = wide(0x7FFF, 0xFF) ^ wide(0xFFFF, 1);\n"
         "  r_l = longer(0xFFFFFFFF) + longer(0x7FFF);\n"
         "}\n"
         "#ifdef __LUSK__\n" + org + "#endif\n"
         "void main(void) {\n  r_n = 0;\n  work();\n  work();\n  r_b = r_b + bump(0x3C);\n}\n";
}

// The same calls made from a function bound to `org`, main() left free;
// neg() bound to `neg_org`.
std::string RangeCallingOut(const std::string& org, const std::string& neg_org = "") {
  return "int8 r_b, r_n;\nsigned int8 r_s;\nint16 r_w;\n"
         "#ifdef __LUSK__\n#locate r_b = 0x10\n#locate r_s = 0x30\n#locate r_w = 0x32\n#locate r_n = 0x50\n#endif\n"
         "int8 bump(int8 v) { r_n++; return v + 0x7F; }\n"
         "#ifdef __LUSK__\n" + neg_org + "#endif\n"
         "signed int8 neg(signed int8 v) { return -v; }\n"
         "int16 wide(int16 a, int8 b) { return a + b; }\n"
         "#ifdef __LUSK__\n" + org + "#endif\n"
         "void work(int8 k) {\n"
         "  r_b = bump(k) + bump(0x01) + 0x5A;\n"
         "  r_s = neg(-128) + neg((signed int8)k);\n"
         "  r_w = wide(0x7FFF, k) ^ wide(0xFFFF, 1);\n"
         "}\n"
         "void main(void) {\n  r_n = 0;\n  work(0x80);\n  work(0xFF);\n}\n";
}

// main() fills the lower half of page 3 and calls through a pointer a
// function bound to the upper half: the jump a pointer reaches it by lies
// among the page's stubs, behind main()'s code.
const char kPointerIntoUpperHalf[] =
    "int8 r_x, r_y;\n"
    "#ifdef __LUSK__\n#locate r_x = 0x10\n#locate r_y = 0x30\n#org 0x700, 0x7FE\n#endif\n"
    "void high(int8 v) { r_x = v + 0x11; }\n"
    "int8 twice(int8 v) { return v + v; }\n"
    "#ifdef __LUSK__\n#org 0x600, 0x6FF\n#endif\n"
    "void main(void) {\n  void (*fp)(int8);\n  fp = high;\n  (*fp)(0x3C);\n"
    "  r_y = twice(0x7F) + twice(0x80);\n  (*fp)(0xFF);\n}\n";

const OrgProgram kOrgPrograms[] = {
    {"MainFillsLowerHalfOfLastPage", "16F57", CallsOutOf("#org 0x600, 0x6FF\n", "#org 0x200, 0x2FF\n"), 0x600, 0x6FF, 0x3C},
    {"MainFillsLastPage", "16F57", CallsOutOf("#org 0x600, 0x7FE\n", "#org 0x400, 0x4FF\n"), 0x600, 0x7FE, 0x3C},
    {"MainFillsLowerHalfOfPage2", "16F57", CallsOutOf("#org 0x400, 0x4FF\n", "#org 0x600, 0x6FF\n"), 0x400, 0x4FF, 0x3C},
    {"MainFillsLowerHalfOfPage1", "16F505", CallsOutOf("#org 0x200, 0x2FF\n", "#org 0x100, 0x1FF\n"), 0x200, 0x2FF, 0x3C},
    {"RangeFillsLowerHalfOfPage1", "16F57", RangeCallingOut("#org 0x200, 0x2FF\n"), 0x200, 0x2FF, 0x5A},
    {"RangeFillsLowerHalfOfPage1", "16F505", RangeCallingOut("#org 0x200, 0x2FF\n"), 0x200, 0x2FF, 0x5A},
    {"PointerIntoUpperHalf", "16F57", kPointerIntoUpperHalf, 0x600, 0x6FF, 0x3C},
    {"RangeAtTheEndOfLowerHalf", "16F57", RangeCallingOut("#org 0x680, 0x6FF\n", "#org 0x600, 0x67F\n"), 0x680, 0x6FF, 0x5A},
};

// "" when every word loading the marker lies inside [first, last].
std::string MarkerInside(const pic12::ProgramWords& words, const OrgProgram& p) {
  constexpr uint16_t kMovlw = 0xC00;
  std::string report;
  int found = 0;
  for (const auto& [address, word] : words) {
    if (word != (kMovlw | p.marker)) continue;
    ++found;
    if (address < p.first || address > p.last) report += "MOVLW marker at " + std::to_string(address) + "\n";
  }
  if (found == 0) report += "no MOVLW marker\n";
  return report;
}

class OrgRangeRun : public ::testing::TestWithParam<OrgProgram> {};

TEST_P(OrgRangeRun, CallsOtherPagesFromInsideTheRange) {
  using namespace acceptance;
  const OrgProgram& p = GetParam();
  const pic12::Part* part = pic12::FindPart(p.part);
  ASSERT_NE(part, nullptr);
  testsupport::TempDir dir;
  pic12::ProgramWords words;
  EXPECT_EQ(RunLikeTheHost(p.source, *part, Route::Vixc, dir.path(), &words), "");
  EXPECT_EQ(MarkerInside(words, p), "");
}

INSTANTIATE_TEST_SUITE_P(OrgRanges, OrgRangeRun, ::testing::ValuesIn(kOrgPrograms),
                         [](const auto& info) { return std::string(info.param.title) + "_" + info.param.part; });

// The compiler's messages for a program the 16F57 must refuse.
std::string Refusal(const std::string& source) {
  testsupport::TempDir dir;
  const acceptance::CompileOutcome compiled =
      acceptance::CompileForPart(source, *pic12::FindPart("16F57"), acceptance::Route::Vixc, dir.path());
  EXPECT_FALSE(compiled.ok) << source;
  return compiled.error;
}

TEST(OrgRanges, TooSmallForTheFunctionNamesItAndTheWordsMissing) {
  const std::string error = Refusal(
      "int8 x;\nint8 f(int8 a) { return a + 3; }\n#org 0x600, 0x605\n"
      "void main(void) { x = 5; x = f(x); x = f(x); }\n");
  EXPECT_NE(error.find("Out of ROM"), std::string::npos) << error;
  EXPECT_NE(error.find("MAIN"), std::string::npos) << error;
  EXPECT_NE(error.find("Seg 00600-00605, 0006 left, need 00"), std::string::npos) << error;
}

// g fills its range to the last word below offset 256: the stubs main()
// needs in page 3 have nowhere CALL reaches.
TEST(OrgRanges, NoRoomForTheStubsNamesTheRangeThatFillsTheLowerHalf) {
  const std::string error = Refusal(
      "int8 a, b;\n#define S1 a += b; b ^= a; a += 7;\n#define S4 S1 S1 S1 S1\n#define S16 S4 S4 S4 S4\n"
      "int8 f(int8 v) { return v + 3; }\n"
      "#org 0x600, 0x6FF\nvoid g(void) { S16 S16 S4 S4 S1 S1 a++; a++; a++; }\n"
      "#org 0x700, 0x7FE\nvoid main(void) { int8 x = 5; g(); x = f(x); x = f(x); }\n");
  EXPECT_NE(error.find("Out of ROM"), std::string::npos) << error;
  EXPECT_NE(error.find("call stubs of page 3, below 00700"), std::string::npos) << error;
  EXPECT_NE(error.find("Seg 00600-006FF g, 0000 left, need 0003"), std::string::npos) << error;
}

}  // namespace
