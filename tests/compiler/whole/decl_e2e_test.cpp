// Declarations whose types come through typedefs, used where a value is
// needed: small programs compiled through Vixc, run in gpsim (or the rig's
// simulator for the four-page parts) to the end of main(), and their
// located results compared byte for byte with what gcc computes from the
// same source on the host.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "acceptance_rig.h"
#include "temp_dir.h"

namespace {

struct DeclProgram {
  const char* title;
  const char* part;
  const char* source;  // results placed with #locate inside #ifdef __LUSK__
};

void PrintTo(const DeclProgram& p, std::ostream* out) { *out << p.title << " on the " << p.part; }

// Results named through typedefs of every width, signed and pointer, used
// in assignments, arithmetic, conditions and as arguments; one function is
// called before its body through a prototype written with the typedef.
const char kTypedefResults[] =
    "typedef int8 byte;\ntypedef int16 word;\ntypedef signed int32 slong;\ntypedef int8* bytep;\n"
    "byte r_byte, r_sum, r_cond, r_arg, r_through;\nword r_word;\nslong r_long;\n"
    "#ifdef __LUSK__\n#locate r_byte = 0x10\n#locate r_sum = 0x11\n#locate r_cond = 0x12\n"
    "#locate r_arg = 0x13\n#locate r_through = 0x14\n#locate r_word = 0x16\n#locate r_long = 0x18\n#endif\n"
    "byte later(byte v);\n"
    "byte h(void) { return 7; }\n"
    "word widen(byte v) { return v + 2000; }\n"
    "slong negate(word v) { slong s;\n  s = v;\n  return -s; }\n"
    "bytep pick(void) { return &r_byte; }\n"
    "byte later(byte v) { return v + 3; }\n"
    "void main(void) {\n"
    "  r_byte = h();\n  r_sum = h() + later(h());\n"
    "  r_cond = 0;\n  if (h() == 7) r_cond = 1;\n"
    "  r_arg = later(h() + 1);\n"
    "  r_word = widen(h()) + 1;\n  r_long = negate(widen(200));\n"
    "  r_through = *pick() + 1;\n"
    "}\n";

// An array of function pointers declared through a typedef of the pointer
// type: elements assigned, called by constant subscript, and one chosen at
// run time copied to a pointer variable and called through it.
const char kFunctionPointerArray[] =
    "int8 x, y, z;\n#ifdef __LUSK__\n#locate x = 0x10\n#locate y = 0x11\n#locate z = 0x12\n#endif\n"
    "typedef void (*handler)(int8);\n"
    "handler table[3];\n"
    "void set(int8 v) { x = v + 1; }\n"
    "void add(int8 v) { y = y + v; }\n"
    "void twice(int8 v) { z = v + v; }\n"
    "void main(void) {\n"
    "  int8 k;\n  handler h;\n"
    "  y = 2;\n  table[0] = set;\n  table[1] = add;\n  table[2] = twice;\n"
    "  (*table[0])(4);\n  (table[1])(x);\n"
    "  for (k = 1; k < 3; k++) {\n    h = table[k];\n    (*h)(k + 10);\n  }\n"
    "}\n";

// Elements of such an array chosen at run time and called straight away,
// with and without the star; the arguments read another array through the
// index register, so the element must be held while they are worked out.
// The handlers fold the order of the calls into their results.
const char kFunctionPointerElementCalls[] =
    "int8 x, y, z;\n#ifdef __LUSK__\n#locate x = 0x10\n#locate y = 0x11\n#locate z = 0x12\n#endif\n"
    "typedef void (*handler)(int8);\n"
    "handler t[3];\nint8 v[3];\n"
    "void one(int8 a) { x = x + x + a; }\n"
    "void two(int8 a) { y = y + y + y + a + x; }\n"
    "void three(int8 a) { z = (z << 2) + a + y; }\n"
    "void main(void) {\n"
    "  int8 k;\n"
    "  x = 1;\n  y = 2;\n  z = 3;\n"
    "  t[0] = one;\n  t[1] = two;\n  t[2] = three;\n  v[0] = 20;\n  v[1] = 40;\n  v[2] = 60;\n"
    "  for (k = 0; k < 3; k++)\n    (*t[k])(k);\n"
    "  for (k = 2; k != 255; k--)\n    (t[k])(v[2 - k] + k);\n"
    "}\n";

const DeclProgram kDeclPrograms[] = {
    {"TypedefResults", "16F505", kTypedefResults},
    {"TypedefResults", "16F57", kTypedefResults},
    {"FunctionPointerArrayThroughTypedef", "12F509", kFunctionPointerArray},
    {"FunctionPointerArrayThroughTypedef", "16F57", kFunctionPointerArray},
    {"FunctionPointerElementCalledByRunTimeIndex", "12F509", kFunctionPointerElementCalls},
    {"FunctionPointerElementCalledByRunTimeIndex", "16F57", kFunctionPointerElementCalls},
};

class DeclRun : public ::testing::TestWithParam<DeclProgram> {};

TEST_P(DeclRun, LeavesTheHostsValuesInRam) {
  using namespace acceptance;
  const DeclProgram& p = GetParam();
  const pic12::Part* part = pic12::FindPart(p.part);
  ASSERT_NE(part, nullptr);
  testsupport::TempDir dir;
  EXPECT_EQ(RunLikeTheHost(p.source, *part, Route::Vixc, dir.path()), "");
}

INSTANTIATE_TEST_SUITE_P(Decl, DeclRun, ::testing::ValuesIn(kDeclPrograms),
                         [](const auto& info) { return std::string(info.param.title) + "_" + info.param.part; });

// A function-pointer declarator names one pointer: written with a subscript
// it is refused, and the message says how to declare the array.
TEST(FunctionPointerDeclarator, ArrayIsRefusedWithTheWayToDeclareIt) {
  const pic12::Part* part = pic12::FindPart("16F505");
  ASSERT_NE(part, nullptr);
  testsupport::TempDir dir;
  const acceptance::CompileOutcome compiled = acceptance::CompileForPart(
      "void f(int8 a) { }\nvoid (*t[2])(int8);\nvoid main(void) { t[0] = f; }\n", *part, acceptance::Route::Vixc,
      dir.path());
  EXPECT_FALSE(compiled.ok);
  EXPECT_NE(compiled.error.find("Expecting a close paren  an array of function pointers needs a typedef"),
            std::string::npos)
      << compiled.error;
}

}  // namespace
