// Switch arms and if/else branches that end alike: returns of constants,
// stores of constants into one variable. The word they all run before their
// jump runs once behind the jumps' target; a value stored and tested at
// once is not read again. The values must stay those gcc computes, in
// gpsim, on the 16F57 and the 16F505.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "acceptance_rig.h"
#include "temp_dir.h"

namespace {

// Program words of a source compiled for the 16F57 through Vixc.
size_t Words(const std::string& source) {
  testsupport::TempDir dir;
  const acceptance::CompileOutcome compiled =
      acceptance::CompileForPart(source, *pic12::FindPart("16F57"), acceptance::Route::Vixc, dir.path());
  EXPECT_TRUE(compiled.ok) << compiled.error;
  return compiled.words.size();
}

// Words of function `f` (the program with its body less the program whose
// f returns its parameter), called from main with a value not known there.
size_t FunctionWords(const std::string& head, const std::string& body) {
  const auto program = [&](const std::string& text) {
    return "int8 g;\nint16 gw;\n" + head + " {\n" + text + "\n}\nvoid main(void) {\n  g = 3;\n  gw = f(g);\n  gw = f(g + 1);\n}\n";
  };
  return Words(program(body)) - Words(program("  return k;"));
}

// Returns of constants of one and two bytes from a sparse switch: each arm
// loads its value and jumps, the stores run once at the end; the last arm
// needs no jump at all.
TEST(SwitchArmsReturningConstants, ShareTheStoreOfTheResult) {
  const std::string bytes =
      "  switch (k) {\n    case 200: return 1;\n    case 3: return 2;\n    case 47: return 3;\n"
      "    case 128: return 4;\n    case 99: return 5;\n    default: return 0;\n  }";
  EXPECT_LE(FunctionWords("int8 f(int8 k)", bytes), 28u);
  const std::string words =
      "  switch (k) {\n    case 1000: return 10;\n    case 7: return 20;\n    case 0x4000: return 30;\n"
      "    case 515: return 40;\n    default: return 1;\n  }";
  EXPECT_LE(FunctionWords("int16 f(int16 k)", words), 40u);
}

// if/else branches storing constants into one variable share the store.
TEST(BranchesStoringConstants, ShareTheStore) {
  const std::string chain =
      "  int8 v;\n  if (k == 1) v = 9;\n  else if (k == 2) v = 0x80;\n  else if (k == 5) v = 0x7F;\n"
      "  else v = 4;\n  g = v;\n  return v;";
  EXPECT_LE(FunctionWords("int8 f(int8 k)", chain), 18u);
}

// A value stored and then tested is not read again for the test: the
// instruction that formed it in W set Z already.
TEST(ValuesJustStored, AreTestedWithoutAReload) {
  EXPECT_LE(FunctionWords("int8 f(int8 k)", "  int8 v;\n  v = gw;\n  if (v) g = 5;\n  return v;"), 7u);
}

struct ValueProgram {
  const char* title;
  const char* part;
  const char* source;
};

void PrintTo(const ValueProgram& p, std::ostream* out) { *out << p.title << " on the " << p.part; }

// Returns of constants of one, two and four bytes, signed and not (0, 1,
// 0x7F, 0x80, 0xFF and their wide forms), from switches with a default,
// without one and falling through; each case value and values beside them.
// Results lie in three banks; one function stores through a pointer.
const char kReturnsOfConstants[] =
    "int8 r8[12];\nint16 r16[8];\nint32 r32[4];\nsigned int8 rs[4];\nint8 inb[2];\n"
    "#ifdef __LUSK__\n#locate r8 = 0x10\n#locate r16 = 0x30\n#locate r32 = 0x50\n#locate rs = 0x1C\n"
    "#locate inb = 0x70\n#endif\n"
    "int8 code(int8 key) {\n  switch (key) {\n    case 200: return 1;\n    case 3: return 0x7F;\n"
    "    case 47: return 0x80;\n    case 128: return 0xFF;\n    case 0: return 3;\n    default: return 0;\n  }\n}\n"
    "int16 wide(int16 key) {\n  switch (key) {\n    case 1000: return 10;\n    case 7: return 0x80;\n"
    "    case 0x4000: return 0x7F00;\n    case 515: return 0xFFFF;\n    case 60000: return 0x0100;\n"
    "    case 0: return 0;\n    default: return 1;\n  }\n}\n"
    "signed int8 sgn(signed int8 key) {\n  switch (key) {\n    case -1: return -128;\n    case 127: return -1;\n"
    "    case -128: return 127;\n  }\n  return -5;\n}\n"
    "int32 longs(int8 key) {\n  switch (key) {\n    case 1: return 0x80000000;\n    case 2: return 0x7F;\n"
    "    case 3: return 0;\n    case 4:\n    case 5: return 0x00FF0000;\n    default: return 0xFFFF0000;\n  }\n}\n"
    "void pick(int8 a, int8* p) {\n  if (a == 1) *p = 0x80;\n  else if (a == 2) *p = 0x7F;\n  else *p = 0;\n}\n"
    "int16 pick16(int8 a) {\n  int16 v;\n  if (a & 1) v = 0x80;\n  else if (a & 2) v = 0xFF00;\n  else v = 1;\n"
    "  return v;\n}\n"
    "void main(void) {\n  int8 i;\n"
    "  const int8 keys[12] = {200, 3, 47, 128, 0, 1, 255, 99, 199, 201, 4, 127};\n"
    "  const int16 wkeys[8] = {1000, 7, 0x4000, 515, 60000, 0, 0x03E9, 0x0100};\n"
    "  for (i = 0; i < 12; i++) r8[i] = code(keys[i]);\n"
    "  for (i = 0; i < 8; i++) r16[i] = wide(wkeys[i]);\n"
    "  rs[0] = sgn(-1);\n  rs[1] = sgn(127);\n  rs[2] = sgn(-128);\n  rs[3] = sgn(0);\n"
    "  for (i = 0; i < 4; i++) r32[i] = longs(i + 1) + longs(i + 3);\n"
    "  pick(1, &inb[0]);\n  pick(3, &inb[1]);\n  r8[0] += inb[0] + inb[1];\n"
    "  for (i = 0; i < 4; i++) r16[i] += pick16(i);\n"
    "}\n";

// Arms of switches and branches in main storing into variables of other
// banks, with breaks, fall-through and arms of several statements; arms
// that jump to a label nothing falls into.
const char kArmsStoringConstants[] =
    "int8 a[4];\nint16 w[4];\nint8 f;\nint8 rj[6];\n"
    "#ifdef __LUSK__\n#locate a = 0x30\n#locate w = 0x50\n#locate f = 0x12\n#locate rj = 0x70\n#endif\n"
    "int8 jumps(int8 k) {\n  int8 v;\n  v = 0;\n  switch (k) {\n    case 1: v = 0x80; goto out;\n"
    "    case 2: v = 0x80; goto out;\n    case 3: v = 0xFF; goto out;\n    case 4: v = 0xFF; goto out;\n  }\n"
    "  return v + 1;\nout:\n  return v + 2;\n}\n"
    "int8 flip(int8 k) {\n  int8 v;\n  v = k ^ 0x80;\n  if (v) f += 0x40;\n  return v;\n}\n"
    "void main(void) {\n  int8 i;\n"
    "  f = 0;\n"
    "  for (i = 0; i < 4; i++) {\n"
    "    switch (i) {\n      case 0: a[i] = 0x80; w[i] = 0x80; break;\n      case 1: a[i] = 0xFF; f += 1;\n"
    "      case 2: a[i] = 0x7F; w[i] = 0xFF00; break;\n      default: a[i] = 0; w[i] = 1;\n    }\n"
    "    if (i & 1) f += 0x10; else f += 0x20;\n"
    "  }\n  for (i = 0; i < 6; i++) rj[i] = jumps(i);\n"
    "  a[0] += flip(0x80) + flip(0x7F) + flip(0);\n}\n";

const ValueProgram kPrograms[] = {
    {"ReturnsOfConstants", "16F57", kReturnsOfConstants},
    {"ReturnsOfConstants", "16F505", kReturnsOfConstants},
    {"ArmsStoringConstants", "16F57", kArmsStoringConstants},
    {"ArmsStoringConstants", "16F505", kArmsStoringConstants},
};

class SharedArmEnds : public ::testing::TestWithParam<ValueProgram> {};

TEST_P(SharedArmEnds, LeaveTheHostsValuesInRam) {
  const ValueProgram& p = GetParam();
  const pic12::Part* part = pic12::FindPart(p.part);
  ASSERT_NE(part, nullptr);
  testsupport::TempDir dir;
  EXPECT_EQ(acceptance::RunLikeTheHost(p.source, *part, acceptance::Route::Vixc, dir.path()), "");
}

INSTANTIATE_TEST_SUITE_P(Values, SharedArmEnds, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.title) + "_" + info.param.part; });

}  // namespace
