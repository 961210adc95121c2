// Pointers to pointers and calls through function pointers: small programs
// compiled through Vixc, run in gpsim (or the rig's simulator) to the end
// of main(), their located results compared byte for byte with what gcc
// computes from the same source; and the forms the compiler does not take,
// each refused with a message that says what to write instead.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "acceptance_rig.h"
#include "temp_dir.h"

namespace {

struct PointerProgram {
  const char* title;
  const char* part;
  const char* source;  // results placed with #locate inside #ifdef __LUSK__
};

void PrintTo(const PointerProgram& p, std::ostream* out) { *out << p.title << " on the " << p.part; }

// A 16-bit value stored, updated (the carry out of the low byte too) and
// read through a pointer to a pointer.
const char kWordThroughTwoLevels[] = R"(int8 r[10];
#ifdef __LUSK__
#locate r = 0x10
#endif
int16 w; int16 *wp; int16 **wpp;
void main(void) {
  wp = &w; wpp = &wp;
  **wpp = 0x1234; r[0] = (int8)w; r[1] = (int8)(w >> 8);
  **wpp += 0x0F00; r[2] = (int8)w; r[3] = (int8)(w >> 8);
  w = 0x12FF; **wpp += 1; r[4] = (int8)w; r[5] = (int8)(w >> 8);
  w = 0xA55A; r[6] = (int8)(**wpp >> 8); r[7] = (int8)**wpp;
  (**wpp)--; ++**wpp; **wpp -= 0x5B; r[8] = (int8)w; r[9] = (int8)(w >> 8);
}
)";

// The same for 32-bit and signed 8-bit values, a pointer to a pointer to a
// pointer, and pointers to pointers passed to a function.
const char kWiderAndDeeper[] = R"(int8 r[12];
#ifdef __LUSK__
#locate r = 0x10
#endif
int32 l; int32 *lp; int32 **lpp;
signed int8 s; signed int8 *sp; signed int8 **spp; signed int8 ***sppp;
void put(int32 **to, int32 v) { **to = v; }
void main(void) {
  int32 copy;
  lp = &l; lpp = &lp;
  **lpp = 0x12345678; r[0] = (int8)(l >> 24); r[1] = (int8)(l >> 16);
  **lpp += 0x00FFFF01; r[2] = (int8)(l >> 24); r[3] = (int8)(l >> 8);
  put(lpp, 0x89ABCDEF); copy = **lpp; r[4] = (int8)(copy >> 16); r[5] = (int8)copy;
  **lpp ^= 0xFF00FF00; r[6] = (int8)(l >> 24); r[7] = (int8)(l >> 8);
  sp = &s; spp = &sp; sppp = &spp;
  ***sppp = -5; r[8] = (int8)s;
  ***sppp -= 100; r[9] = (int8)s;
  r[10] = (int8)(**spp < 0); r[11] = (int8)(***sppp + 120);
}
)";

// (*pp)[i] and (*pp)->m: elements and members reached through the pointer
// a pointer to a pointer holds, the inner pointer moved through it.
const char kElementsAndMembers[] = R"(int8 r[14];
#ifdef __LUSK__
#locate r = 0x10
#endif
struct pair { int8 a; int16 w; int32 l; };
struct pair s[2]; struct pair *q; struct pair **qq;
int16 v[3]; int16 *vp; int16 **vpp;
void main(void) {
  int8 i;
  vp = v; vpp = &vp;
  (*vpp)[0] = 0x1234; (*vpp)[2] = 0x00FF; (*vpp)[2] += 1;
  i = 1; (*vpp)[i] = 0x5678; (*vpp)[i] |= 0x8001;
  r[0] = (int8)(v[0] >> 8); r[1] = (int8)v[2]; r[2] = (int8)(v[2] >> 8); r[3] = (int8)(v[1] >> 8);
  *vpp = &v[1]; r[4] = (int8)**vpp; (*vpp)++; r[5] = (int8)(**vpp >> 8);
  q = s; qq = &q;
  (*qq)->w = 0x1234; (*qq)->l = 0x11223344; (**qq).a = 7;
  (*qq)->w += 0x00FF; (*qq)->l -= 0x45;
  *qq = &s[1]; (*qq)->a = 9; (*qq)->w = s[0].w ^ 0x0F0F;
  r[6] = (int8)(s[0].w >> 8); r[7] = (int8)s[0].w; r[8] = (int8)s[0].l; r[9] = s[0].a;
  r[10] = s[1].a; r[11] = (int8)(s[1].w >> 8); r[12] = (int8)((*qq)->w);
  r[13] = (int8)((**qq).a + (*qq)->a);
}
)";

// Calls through a function-pointer parameter, through a table element and
// through the pointer a function returns (a variable's or a function's
// name), and function pointers compared with functions' names.
const char kFunctionPointerCalls[] = R"(int8 r[10];
#ifdef __LUSK__
#locate r = 0x10
#endif
typedef int8 (*op)(int8, int8);
op t[2];
int8 add(int8 a, int8 b) { return a + b; }
int8 sub(int8 a, int8 b) { return a - b; }
op pick(int8 k) { if (k) return sub; return add; }
op held(int8 k) { op h; h = add; if (k) h = sub; return h; }
int8 apply(op f, int8 a, int8 b) { return (*f)(a, b) + (f)(b, 1); }
void main(void) {
  op g;
  int8 k;
  k = 1;
  t[0] = add; t[1] = sub;
  r[0] = apply(sub, 9, 4);
  r[1] = (*t[k])(20, 7);
  r[2] = (*pick(k))(30, 8);
  r[3] = (pick(0))(30, 8);
  r[4] = (*held(k))(5, 9) + (held(0))(1, 2);
  g = pick(0);
  r[5] = g == add;
  r[6] = (sub != g) + 2 * (t[k] == sub) + 4 * (add == t[0]);
  g = held(1);
  if (g == sub) r[7] = (*g)(50, 1); else r[7] = 0;
  g = pick(k); r[8] = apply(g, 3, 3);
  r[9] = (*t[k - 1])(r[0], r[1]);
}
)";

const PointerProgram kPointerPrograms[] = {
    {"WordThroughTwoLevels", "16F505", kWordThroughTwoLevels},
    {"WordThroughTwoLevels", "12F509", kWordThroughTwoLevels},
    {"WordThroughTwoLevels", "12F508", kWordThroughTwoLevels},
    {"WiderAndDeeper", "16F505", kWiderAndDeeper},
    {"ElementsAndMembers", "16F505", kElementsAndMembers},
    {"ElementsAndMembers", "16F57", kElementsAndMembers},
    {"FunctionPointerCalls", "16F505", kFunctionPointerCalls},
    {"FunctionPointerCalls", "16F57", kFunctionPointerCalls},
};

class PointerRun : public ::testing::TestWithParam<PointerProgram> {};

TEST_P(PointerRun, LeavesTheHostsValuesInRam) {
  using namespace acceptance;
  const PointerProgram& p = GetParam();
  const pic12::Part* part = pic12::FindPart(p.part);
  ASSERT_NE(part, nullptr);
  testsupport::TempDir dir;
  EXPECT_EQ(RunLikeTheHost(p.source, *part, Route::Vixc, dir.path()), "");
}

INSTANTIATE_TEST_SUITE_P(Pointers, PointerRun, ::testing::ValuesIn(kPointerPrograms),
                         [](const auto& info) { return std::string(info.param.title) + "_" + info.param.part; });

// Calls the compiler does not take, each refused with the form to write:
// a function-pointer declarator as a parameter, a function pointer called
// by its plain name, an element of a table of them or a function's result
// called without (*...), and a value that is no function pointer called.
struct RefusedCall {
  const char* title;
  const char* code;     // placed after the declarations below
  const char* message;  // a part of the error file
};

void PrintTo(const RefusedCall& c, std::ostream* out) { *out << c.title; }

const char kCallDeclarations[] =
    "int8 x, k;\ntypedef int8 (*op)(int8, int8);\nop t[2];\nop g;\n"
    "int8 add(int8 a, int8 b) { return a + b; }\n"
    "op pick(int8 n) { op h; h = add; return h; }\n";

const RefusedCall kRefusedCalls[] = {
    {"DeclaratorParameter", "int8 app(int8 (*f)(int8, int8), int8 a) { return a; }\nvoid main(void) { }\n",
     "Expecting an identifier  a function-pointer parameter needs a typedef of the pointer type"},
    {"VoidDeclaratorParameter", "void app(void (*f)(int8)) { }\nvoid main(void) { }\n",
     "Expecting an identifier  a function-pointer parameter needs a typedef of the pointer type"},
    {"PlainName", "void main(void) { g = add; x = g(1, 2); }\n",
     "Expecting function name  a call through a function pointer is written (*g)(...)"},
    {"ParameterByPlainName", "int8 app(op f) { return f(1, 2); }\nvoid main(void) { x = app(add); }\n",
     "Expecting function name  a call through a function pointer is written (*f)(...)"},
    {"TableElement", "void main(void) { t[0] = add; x = t[k](1, 2); }\n",
     "Expecting function name  a call through a function pointer is written (*pointer)(...)"},
    {"ResultOfACall", "void main(void) { x = pick(k)(1, 2); }\n",
     "Expecting function name  a call through a function pointer is written (*pointer)(...)"},
    {"ValueThatIsNoPointer", "void main(void) { x = (*x)(1, 2); }\n",
     "Expecting function name  only a function or a function pointer can be called"},
    {"ParenthesizedInteger", "void main(void) { x = (k + 1)(2); }\n",
     "Expecting function name  only a function or a function pointer can be called"},
    {"ResultAsArgument", "int8 app(op f) { return (*f)(1, 2); }\nvoid main(void) { x = app(pick(k)); }\n",
     "Expecting function name  a function-pointer argument is a function's name or a function-pointer variable"},
};

class RefusedCallCompile : public ::testing::TestWithParam<RefusedCall> {};

TEST_P(RefusedCallCompile, SaysWhatToWrite) {
  const RefusedCall& c = GetParam();
  const pic12::Part* part = pic12::FindPart("16F505");
  ASSERT_NE(part, nullptr);
  testsupport::TempDir dir;
  const acceptance::CompileOutcome compiled =
      acceptance::CompileForPart(std::string(kCallDeclarations) + c.code, *part, acceptance::Route::Vixc, dir.path());
  EXPECT_FALSE(compiled.ok);
  EXPECT_NE(compiled.error.find(c.message), std::string::npos) << compiled.error;
}

INSTANTIATE_TEST_SUITE_P(Pointers, RefusedCallCompile, ::testing::ValuesIn(kRefusedCalls),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
