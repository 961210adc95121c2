// Function addresses as values: pointers to functions compared with each
// other and with function names, in programs that call through no pointer
// (so the functions whose address is taken are never called) and beside
// calls made directly or through a pointer. Each program is compiled
// through Vixc, run in gpsim (the rig's simulator for the four-page part)
// to the end of main(), and its located results compared with what gcc
// computes from the same source.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "acceptance_rig.h"
#include "temp_dir.h"

namespace {

struct AddressProgram {
  const char* title;
  const char* part;
  const char* source;
};

void PrintTo(const AddressProgram& p, std::ostream* out) { *out << p.title << " on the " << p.part; }

// Two functions whose address is taken and which nothing calls.
const char kNeverCalled[] =
    "typedef int8 (*op8)(int8, int8);\n"
    "int8 add(int8 a, int8 b) { return a + b; }\n"
    "int8 sub(int8 a, int8 b) { return a - b; }\n"
    "op8 g, h;\nint8 r, s, t, u;\n"
    "#ifdef __LUSK__\n#locate r = 0x10\n#locate s = 0x11\n#locate t = 0x12\n#locate u = 0x13\n#endif\n"
    "void main(void) {\n"
    "  g = sub;\n"
    "  if (g == add) r = 1; else r = 2;\n"
    "  h = add;\n"
    "  s = (g == h) + (h == add) * 2 + (h != sub) * 4;\n"
    "  t = (g != h) + (g == sub) * 2 + (h == g) * 4;\n"
    "  g = h;\n"
    "  u = (g == h) + (g == add) * 2 + (g == sub) * 4;\n"
    "}\n";

// Three void functions, one of them calling another; the pointers kept in
// an array and compared pairwise and against each name.
const char kTable[] =
    "typedef void (*action)(void);\n"
    "int8 hits;\n"
    "void one(void) { hits++; }\n"
    "void two(void) { one(); hits += 2; }\n"
    "void three(void) { hits += 3; }\n"
    "action list[3];\nint8 same, names, zero;\n"
    "#ifdef __LUSK__\n#locate same = 0x10\n#locate names = 0x11\n#locate zero = 0x12\n#endif\n"
    "void main(void) {\n"
    "  int8 i, j;\n"
    "  list[0] = one; list[1] = two; list[2] = three;\n"
    "  same = 0; names = 0;\n"
    "  for (i = 0; i < 3; i++)\n"
    "    for (j = 0; j < 3; j++)\n"
    "      if (list[i] == list[j]) same = same * 2 + 1; else same = same * 2;\n"
    "  for (i = 0; i < 3; i++) {\n"
    "    if (list[i] == one) names += 1;\n"
    "    if (list[i] == two) names += 10;\n"
    "    if (list[i] == three) names += 100;\n"
    "  }\n"
    "  zero = (list[0] == 0) + (list[2] != 0) * 2;\n"
    "}\n";

// One function called directly, one only through its address, one through
// a pointer of another type: the comparisons hold beside real calls.
const char kBesideCalls[] =
    "typedef int8 (*op8)(int8);\n"
    "typedef void (*act)(void);\n"
    "int8 v;\n"
    "int8 twice(int8 a) { return a + a; }\n"
    "int8 half(int8 a) { return a >> 1; }\n"
    "void bump(void) { v++; }\n"
    "int8 r, s, w;\n"
    "#ifdef __LUSK__\n#locate r = 0x10\n#locate s = 0x11\n#locate w = 0x12\n#endif\n"
    "void main(void) {\n"
    "  op8 f;\n  act k;\n"
    "  v = 5;\n"
    "  w = twice(v);\n"
    "  f = half;\n"
    "  k = bump;\n"
    "  (*k)();\n"
    "  r = (f == twice) + (f == half) * 2;\n"
    "  f = twice;\n"
    "  s = (f == twice) + (f == half) * 2 + (k == bump) * 4;\n"
    "  w += v;\n"
    "}\n";

const AddressProgram kAddressPrograms[] = {
    {"NeverCalled", "16F505", kNeverCalled}, {"NeverCalled", "12F509", kNeverCalled},
    {"NeverCalled", "16F57", kNeverCalled},  {"Table", "16F505", kTable},
    {"Table", "16F57", kTable},             {"BesideCalls", "16F505", kBesideCalls},
    {"BesideCalls", "12F508", kBesideCalls},
};

class FunctionAddressRun : public ::testing::TestWithParam<AddressProgram> {};

TEST_P(FunctionAddressRun, ComparesLikeTheHost) {
  const AddressProgram& p = GetParam();
  const pic12::Part* part = pic12::FindPart(p.part);
  ASSERT_NE(part, nullptr);
  testsupport::TempDir dir;
  EXPECT_EQ(acceptance::RunLikeTheHost(p.source, *part, acceptance::Route::Vixc, dir.path()), "");
}

INSTANTIATE_TEST_SUITE_P(FunctionAddresses, FunctionAddressRun, ::testing::ValuesIn(kAddressPrograms),
                         [](const auto& info) { return std::string(info.param.title) + "_" + info.param.part; });

}  // namespace
