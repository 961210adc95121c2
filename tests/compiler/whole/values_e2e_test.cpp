// Values that must come out right whatever the width and signedness of the
// operands: small programs compiled through Vixc, run in gpsim (or the
// rig's simulator for the four-page parts) to the end of main(), and their
// located results compared byte for byte with what gcc computes from the
// same source on the host.
//
// The dialect computes in the wider operand's width without C's promotion
// to int: each expression below has the same value either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "acceptance_rig.h"
#include "temp_dir.h"

namespace {

struct ValueProgram {
  const char* title;
  const char* part;
  const char* source;  // results placed with #locate inside #ifdef __LUSK__
};

void PrintTo(const ValueProgram& p, std::ostream* out) { *out << p.title << " on the " << p.part; }

// Program words of a source compiled for the part through Vixc; a compile
// that fails fails the test.
size_t ProgramWords(const std::string& source, const pic12::Part& part) {
  testsupport::TempDir dir;
  const acceptance::CompileOutcome compiled =
      acceptance::CompileForPart(source, part, acceptance::Route::Vixc, dir.path());
  EXPECT_TRUE(compiled.ok) << compiled.error;
  return compiled.words.size();
}

const char kWideThroughPointer[] =
    "struct counter { int8 hits; int16 total; };\n"
    "int16 r_wide, r_next;\nint32 r_long;\nstruct counter r_counter;\n"
    "#ifdef __LUSK__\n#locate r_wide = 0x10\n#locate r_next = 0x12\n#locate r_counter = 0x14\n"
    "#locate r_long = 0x18\n#endif\n"
    "void count(struct counter* c, int8 amount) { c->hits++; c->total += amount; }\n"
    "void main(void) {\n"
    "  int16* w;\n  int32* l;\n"
    "  r_wide = 0x12F4; r_next = 0x5555; w = &r_wide;\n"
    "  *w += 0x0102;\n  *w -= 0x0010;\n  *w ^= 0x00FF;\n"
    "  r_long = 0x0001FFFF; l = &r_long;\n  *l += 0x00010001;\n"
    "  r_counter.hits = 0; r_counter.total = 250;\n  count(&r_counter, 10);\n  count(&r_counter, 200);\n"
    "}\n";

// Calls through function pointers, written (*fp)(...) and (fp)(...): no
// argument, one and two, results of one and two bytes, one pointer
// switched between two functions, and a function in another page.
const char kFunctionPointers[] =
    "int8 x, y, z;\nint16 w;\n"
    "#ifdef __LUSK__\n#locate x = 0x10\n#locate y = 0x11\n#locate z = 0x12\n#locate w = 0x13\n"
    "#org 0x200, 0x2FF\n#endif\n"
    "int8 far_twice(int8 v) { return v + v; }\n"
    "void set(int8 v) { x = v + 1; }\n"
    "void add(int8 v) { y = y + v; }\n"
    "void bump(void) { z = z + 7; }\n"
    "int16 wide(int16 a, int8 b) { return a + b; }\n"
    "void main(void) {\n"
    "  void (*fp)(int8);\n  void (*np)(void);\n  int8 (*g)(int8);\n  int16 (*h)(int16, int8);\n"
    "  y = 10; z = 1;\n"
    "  fp = set;\n  (*fp)(3);\n  fp = add;\n  (fp)(5);\n  (*fp)(x);\n"
    "  np = bump;\n  (*np)();\n"
    "  g = far_twice;\n  z = (*g)(z) + 1;\n"
    "  h = wide;\n  w = (*h)(1000, y);\n"
    "}\n";

// Functions in the lower half of their page reached from the same page by
// CALL (or entered by a jump) without a stub, and from the other page
// through one: a page-1 function calling another in page 1 twice, byte,
// signed, 16- and 32-bit edge values, results in another bank. Page 1's
// #org segments leave no room for a stub in its lower half.
const char kCallsWithinAPage[] =
    "int8 r_byte, r_neg, r_once;\n"
    "int16 r_word;\n"
    "int32 r_long;\n"
    "#ifdef __LUSK__\n"
    "#locate r_byte = 0x30\n"
    "#locate r_neg = 0x31\n"
    "#locate r_once = 0x32\n"
    "#locate r_word = 0x33\n"
    "#locate r_long = 0x35\n"
    "#org 0x200, 0x23F\n"
    "#endif\n"
    "int16 widen(int8 v, int16 w) { return w - v; }\n"
    "#ifdef __LUSK__\n"
    "#org 0x240, 0x2FF\n"
    "#endif\n"
    "int32 across(int32 x, int8 k) {\n"
    "  int16 a, b;\n"
    "  a = widen(k, (int16)x);\n"
    "  b = widen(0x80, a);\n"
    "  return x + a + b;\n"
    "}\n"
    "int8 low(int8 v) { return (int8)(v ^ 0x7F) + 1; }\n"
    "signed int8 neg(signed int8 v) { return -v; }\n"
    "int8 once(int8 v) { return v + 0x80; }\n"
    "void main(void) {\n"
    "  r_byte = low(0) + low(0xFF) + low(0x80);\n"
    "  r_neg = neg(-128) + neg(1);\n"
    "  r_word = widen(0xFF, 0x0100);\n"
    "  r_long = across(0x0001FFFF, 0x7F) + across(0xFFFFFFFF, 1);\n"
    "  r_once = once(r_byte);\n"
    "}\n";

// Functions with one call site each, entered by a jump, spread over the
// pages and touching every bank: called one after the other (each comes
// back straight into the next), in a loop, behind a condition, with an
// argument between them, from a function that is called twice and at the
// very end of main(), which `org` (an #org range) puts in another page.
#define CALLS_BY_JUMP_IN_A_ROW(org) \
    "int8 r_a, r_b, r_c, r_d, r_n;\nint16 r_w;\nint32 r_l;\n" \
    "#ifdef __LUSK__\n#locate r_a = 0x10\n#locate r_n = 0x11\n#locate r_b = 0x30\n#locate r_w = 0x32\n" \
    "#locate r_c = 0x50\n#locate r_l = 0x52\n#locate r_d = 0x70\n#endif\n" \
    "void one(void) { r_a += 0x7F; r_b ^= 0x80; r_n++; }\n" \
    "void two(void) { r_w += 0x7FFF; r_c -= 1; r_n++; }\n" \
    "void three(void) { r_l += 0x8000; r_d = r_d * 3 + 1; r_n++; }\n" \
    "void four(int8 v) { r_c ^= v; r_w -= v; }\n" \
    "void five(void) { r_l ^= 0xFFFF; r_a = r_a + r_c; }\n" \
    "void six(void) { r_b += r_d; }\n" \
    "void seven(void) { r_d ^= 0x55; r_w += r_b; }\n" \
    "void eight(void) { r_a -= 3; r_l -= r_a; }\n" \
    "void both(void) { seven(); eight(); }\n" \
    "void nine(void) { r_c += 0xFF; }\n" \
    "void ten(void) { r_w ^= 0x8000; }\n" \
    "#ifdef __LUSK__\n" org "#endif\n" \
    "void main(void) {\n" \
    "  int8 i;\n" \
    "  r_a = 0; r_b = 0xFF; r_c = 0x80; r_d = 1; r_w = 0xFFFF; r_l = 0x7FFFFFFF; r_n = 0;\n" \
    "  for (i = 0; i < 3; i++) {\n    one();\n    two();\n    three();\n    if (r_a & 1) six();\n  }\n" \
    "  four(0x81);\n  five();\n  both();\n  both();\n  nine();\n  ten();\n" \
    "}\n"

// Pointers stepped before and after the read, indexed and taken from an
// element, over elements of one and two bytes and (`longs`, where RAM
// allows) four; the results lie in three other RAM banks.
#define POINTER_STEPS(longs)                                                                 \
  "int16 wbuf[2];\nint8 bbuf[4];\nint16 rw[6];\nint8 rb[8];\n"                               \
  "#ifdef __LUSK__\n#locate rw = 0x30\n#locate rb = 0x50\n#endif\n"                          \
  "void main(void) {\n"                                                                      \
  "  int16* q;\n  int8* p;\n  int8 i;\n"                                                     \
  "  wbuf[0] = 0x0102; wbuf[1] = 0x0304;\n"                                                  \
  "  for (i = 0; i < 4; i++) bbuf[i] = i + i + 1;\n"                                         \
  "  q = wbuf; rw[0] = *q++; rw[1] = *q++; rw[2] = *--q; rw[3] = *q--; rw[4] = q[1];\n"      \
  "  i = 1; rw[5] = q[i] + 1;\n"                                                             \
  "  p = bbuf; rb[0] = *p++; rb[1] = *p++; rb[2] = *p;\n"                                    \
  "  rb[3] = 0; for (i = 0; i < 2; i++) rb[3] += *p++;\n"                                    \
  "  rb[4] = *--p; i = 1; p = &bbuf[i]; rb[5] = *p; rb[6] = p[i]; p = &bbuf[i + 2]; rb[7] = *p;\n" \
  longs "}\n"
#define LONG_POINTER_STEPS                                                                   \
  "  {\n    int32* l;\n    l = lbuf; rl[0] = *l++; rl[1] = *--l; rl[2] = l[0] + 1;\n  }\n"
#define LONG_ARRAYS                                                                          \
  "int32 lbuf[1] = {0x11223344};\nint32 rl[3];\n#ifdef __LUSK__\n#locate rl = 0x70\n#endif\n"

// Direct accesses to a RAM bank after FSR was loaded with a computed
// address: an element stored after an indexed read, an element of a wide
// array indexed by a parameter and by a local.
#define BANK_AFTER_INDIRECT                                                                  \
  "int8 buf[4];\nint8 r[8];\nint16 w[4];\n"                                                  \
  "#ifdef __LUSK__\n#locate r = 0x30\n#locate w = 0x38\n#endif\n"                            \
  "void setw(int8 k, int16 v) { w[k] = v; }\n"                                               \
  "void main(void) {\n"                                                                      \
  "  int16 v;\n  int8 k;\n"                                                                  \
  "  buf[0] = 2; buf[1] = 3; buf[2] = 5; buf[3] = 9;\n"                                      \
  "  r[6] = 8; r[7] = buf[buf[1]];\n"                                                        \
  "  setw(1, 0x1234);\n"                                                                     \
  "  v = 0x5678; k = 2; w[k] = v;\n"                                                         \
  "  k = 3; r[k] = buf[k]; r[0] = k; r[1] = r[6] + buf[k - 1];\n"                            \
  "  w[0] = buf[0]; w[3] = v + buf[2]; r[2] = r[k]; r[4] = 0x44; r[5] = buf[k];\n"                                       \
  "}\n"

#define POINTERS_OF_FIVE_BITS "#ifdef __LUSK__\n#device *=5\n#endif\n"

// Wide values computed into the scratch bytes and stored through a
// pointer (8-bit pointers: the FSR steps over the destination while the
// high bytes wait in scratch), into arrays in bank 0 and an upper bank.
const char kComputedThroughPointers[] =
    "int16 w16[3];\nint32 w32[2];\nint16 u16[2];\nint16 a, b;\nint32 c;\n"
    "#ifdef __LUSK__\n#locate w16 = 0x10\n#locate w32 = 0x16\n#locate u16 = 0x30\n#endif\n"
    "void store(int16* p, int16 v) { *p = v + a; }\n"
    "void main(void) {\n  int16* p;\n  int32* q;\n  int8 i;\n"
    "  a = 0x1234; b = 0x0FF1; c = 0x89ABCDEF; i = 1;\n"
    "  p = &w16[0];\n  *p = a + b;\n  p[1] = a - (b | 0x100);\n  p[i + 1] = (a ^ b) + 0x3003;\n"
    "  *p ^= a | 0x8001;\n"
    "  q = w32;\n  *q = c + a;\n  q[i] = c - (b | 1);\n  *q += c ^ b;\n"
    "  p = u16;\n  *p = b - a;\n  p[i] = (a << 3) | b;\n  store(&u16[1], b + b);\n"
    "}\n";

#define INDEXED_WIDE_UPDATE                                                                            \
  "signed int16 g1[2];\nint16 g2[3];\nint32 g3[2];\n"                                                \
  "#ifdef __LUSK__\n#locate g1 = 0x1C\n#locate g2 = 0x11\n#locate g3 = 0x30\n#endif\n"                       \
  "void main(void) {\n  int8 k;\n  g1[0] = 0x204F; g1[1] = 30108;\n  g2[0] = 0xE79; g2[1] = 65238; g2[2] = 65534;\n" \
  "  g3[0] = 0x11223344; g3[1] = 0x55667788;\n  k = 1;\n"                                                  \
  "  g2[(int8)(g2[0] & 1)] += g1[1];\n  g2[k + 1] ^= 0x0FF0;\n  g3[k] -= 0x01020304;\n  g1[k - 1] |= g2[0];\n}\n"

#define SIGNED_EQUALS_UNSIGNED                                                                \
  "int8 r[10];\nint8 u[2];\nint16 w[2];\nint8 g;\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"       \
  "void main(void) {\n  signed int8 s;\n  signed int16 t;\n"                                    \
  "  u[0] = 92; u[1] = 0xF7; g = 0xF7; s = -9; t = -9; w[0] = 0xFFF7; w[1] = 0x0077;\n"        \
  "  r[0] = (((signed int8)g) != u[1]);\n  r[1] = (s != u[(int8)(g & 1)]);\n"                  \
  "  r[2] = ((g ? ((signed int8)g) : ((signed int8)g)) == u[(int8)(g & 1)]);\n"                 \
  "  r[3] = (s == g);\n  r[4] = (s == w[0]);\n  r[5] = (t != w[(int8)(g & 1) - 1]);\n"          \
  "  s = 0x77; t = 0x77;\n  r[6] = (s == w[1]);\n  r[7] = (t == w[(int8)(g & 1)]);\n"          \
  "  r[8] = (s != (g & 0x7F));\n  r[9] = (t == 0x77);\n}\n"
#define SIGNS_THROUGH_FSR                                                                     \
  "int8 r[6];\nsigned int16 e[3];\nint8 g;\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"      \
  "void main(void) {\n  signed int8 s;\n"                                                      \
  "  e[0] = 0x7FFF; e[1] = -2; e[2] = 32766; g = 20; s = 20;\n"                               \
  "  r[0] = (s <= e[(int8)(g & 1)]);\n  r[1] = (((signed int8)g) <= e[(int8)(g & 1)]);\n"      \
  "  g = 21;\n  r[2] = (s < e[(int8)(g & 1)]);\n  s = -3;\n  r[3] = (s < e[(int8)(g & 1)]);\n" \
  "  r[4] = (e[(int8)(g & 1) + 1] > s);\n  r[5] = (e[(int8)(g & 1)] >= s);\n}\n"

#define SIGNED_CALL_WIDENED                                                                   \
  "int32 r[4];\nint32 g;\n#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                         \
  "signed int8 negative(void) { return 0x71 - 0x7D; }\nsigned int16 wide(void) { return -300; }\n" \
  "void main(void) {\n  g = 1;\n  r[0] = (g | negative());\n  r[1] = ((0x2EB3865D & g) + negative());\n" \
  "  r[2] = (g ^ wide());\n  r[3] = (negative() | g);\n}\n"

#define WIDENED_LEFT_ACROSS_MULTIPLY                                                              \
  "int8 r[1];\nsigned int8 g1;\nint16 g3;\n#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"               \
  "void main(void) {\n  g1 = 6; g3 = 7554;\n  g1 ^= ((int32)30648) * ((int32)g3);\n  r[0] = g1;\n}\n"
#define WIDENED_LEFT_ACROSS_CALL                                                                  \
  "int8 r[2];\nsigned int8 g2;\nint16 g3;\n#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"              \
  "int32 twice(int32 v) {\n  int32 t;\n  t = v + v;\n  return t;\n}\n"                             \
  "void main(void) {\n  g3 = 7554; g2 = -3;\n  g2 ^= twice(g3);\n  r[0] = g2;\n  r[1] = g3;\n}\n"

#define SUBTRACT_EQUAL_LOW_BYTES                                                                  \
  "union view { int8 b; int16 w; int32 l; };\nunion view g;\nint16 r16[2];\nint32 r32[2];\n"            \
  "#ifdef __LUSK__\n#locate r16 = 0x10\n#locate r32 = 0x14\n#endif\n"                                 \
  "void main(void) {\n  g.l = 0x12345616;\n  r16[0] = g.b - g.w;\n  r32[0] = g.w - g.l;\n"              \
  "  g.w = 1814;\n  g.w = g.b - g.w;\n  r16[1] = g.w;\n  r32[1] = g.l - g.w;\n}\n"

// A union's part widened into the whole union (or a wider part above it):
// the part lies above the destination's first byte and must be read before
// the bytes it occupies are written.
#define UNION_PART_WIDENED_INTO_ITSELF                                                            \
  "union view { int8 b[4]; signed int8 s[4]; int16 w[2]; int32 l; };\nunion view g;\n"             \
  "int32 r[4];\nint16 r16;\n#ifdef __LUSK__\n#locate r = 0x30\n#locate r16 = 0x18\n#endif\n"       \
  "void main(void) {\n  g.l = 0xFFFFFFFF;\n  g.l = g.b[1];\n  r[0] = g.l;\n"                         \
  "  g.l = 0x11223344;\n  g.l = g.w[1];\n  r[1] = g.l;\n"                                          \
  "  g.l = 0x81828384;\n  g.l = g.s[2];\n  r[2] = g.l;\n"                                          \
  "  g.l = 0x11223344;\n  g.w[0] = g.b[1];\n  r16 = g.w[0];\n  g.l = 0x11223344;\n  g.l = g.b[3];\n"  \
  "  r[3] = g.l;\n}\n"

// Each element is computed from itself read through FSR: the destination
// must not be written before the indexed source is read (a constant
// minuend once went into the destination first).
#define DESTINATION_READ_THROUGH_FSR                                                              \
  "int8 a[12];\nint16 w[4];\nint8 i;\n#ifdef __LUSK__\n#locate a = 0x10\n#locate w = 0x30\n#endif\n"  \
  "void main(void) {\n  int8 k;\n  for (k = 0; k < 12; k++) a[k] = k * 7 + 3;\n"                      \
  "  for (k = 0; k < 4; k++) w[k] = k * 0x1111 + 0x0203;\n"                                          \
  "  i = 0; a[0] = 200 - a[i];\n  i = 1; a[1] = 0x7FFF - a[i];\n  i = 2; a[2] = 200 + a[i];\n"       \
  "  i = 3; a[3] = 0x5A & a[i];\n  i = 4; a[4] = 0x5A | a[i];\n  i = 5; a[5] = 0x5A ^ a[i];\n"       \
  "  i = 6; a[6] = 3 * a[i];\n  i = 7; a[7] = 250 / a[i];\n  i = 8; a[8] = 250 % a[i];\n"            \
  "  i = 9; a[9] = 0x81 << (a[i] & 7);\n  i = 10; a[10] = 0x81 >> (a[i] & 7);\n"                     \
  "  i = 11; a[11] = (a[i] > 5) ? 9 - a[i] : 1;\n  i = 1; w[1] = 0x7FFF - w[i];\n"                  \
  "  i = 2; w[2] = 0x1234 + w[i];\n  i = 3; w[3] = 0x00FF - w[i];\n}\n"

// A signed value compared with an unsigned one of its own width: an
// unsigned constant or variable above the signed range is not a negative
// number.
#define SIGNED_BESIDE_UNSIGNED_OF_ITS_WIDTH                                                        \
  "int8 r[16];\nsigned int32 x;\nsigned int16 y;\nsigned int8 z;\nint32 u32;\nint16 u16;\nint8 u8;\n"  \
  "#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"                                                       \
  "void main(void) {\n  x = 60; y = 60; z = 60; u32 = 4294967294; u16 = 65534; u8 = 254;\n"          \
  "  r[0] = x < 4294967294;\n  r[1] = y < 65534;\n  r[2] = z < 254;\n  r[3] = x < u32;\n"           \
  "  r[4] = y < u16;\n  r[5] = z < u8;\n  r[6] = 4294967294 > x;\n  r[7] = u32 > x;\n"                \
  "  x = -5; y = -5; z = -5;\n  r[8] = x < 2147483648;\n  r[9] = 2147483648 <= x;\n"                \
  "  r[10] = x != 4294967291;\n  r[11] = y < 65534;\n  r[12] = 65534 > y;\n  r[13] = z >= 254;\n"     \
  "  r[14] = x < 4294967294;\n  r[15] = 4294967291 == x;\n}\n"

// The complement of a 16-bit element read through FSR, into a byte and
// into a 16-bit compound assignment: each byte of the element is read
// where it lies.
#define COMPLEMENT_THROUGH_FSR                                                                    \
  "struct pair { signed int32 a; int16 b; };\nsigned int8 r8[4];\nint16 r16[2];\n"                  \
  "signed int16 v[4];\nint16 m[2][4];\nstruct pair p;\nint16 k;\nint8 i, j;\n"                      \
  "#ifdef __LUSK__\n#locate r8 = 0x10\n#locate r16 = 0x14\n#endif\n"                                \
  "void main(void) {\n  v[0] = 0x1234; v[3] = 0x7FFF; k = 0xFFFF; r8[0] = 5; r8[2] = 6;\n"                              \
  "  for (i = 0; i < 4; i++) { m[0][i] = i * 8 ^ 0xFFFE; m[1][i] = i * 8 ^ 0xFFFE; }\n"                \
  "  r8[(int8)(k & 3)] = ~v[(int8)(k & 3)];\n  i = 0; r8[1] = ~v[i];\n"                              \
  "  p.b = 0x7FFF; i = 1; j = 3;\n  p.b &= ~m[i][j];\n  r16[0] = p.b;\n  r16[1] = ~m[j & 1][i];\n}\n"

// A 16-bit call result (its high byte in a scratch register) negated,
// subtracted from, added to and masked into results in another bank,
// which are formed in W first.
#define CALL_RESULT_INTO_ANOTHER_BANK                                                             \
  "int16 r[4];\nint16 g;\nint8 c;\n#ifdef __LUSK__\n#locate r = 0x70\n#locate g = 0x79\n#endif\n"       \
  "signed int16 f(void) { return (0x7F & g) - (c & 1); }\n"                                          \
  "void main(void) {\n  g = 63818; c = 1;\n  r[0] = -f();\n  r[1] = 0x1234 - f();\n"                 \
  "  r[2] = f() + 0x1111;\n  r[3] = f() ^ 0xF00F;\n  g = -f();\n}\n"

// A constant minus a narrowed wider value, the value left in the scratch
// bytes and the difference formed in W.
#define CONSTANT_MINUS_NARROWED_TEMPORARY                                                         \
  "signed int16 g;\nint8 m;\nint32 w;\nint16 r[3];\nint8 b;\n"                                           \
  "#ifdef __LUSK__\n#locate r = 0x30\n#locate g = 0x1E\n#locate b = 0x1D\n#endif\n"                    \
  "void main(void) {\n  g = 0x7FFF; m = 244; w = 0x12345678;\n"                                    \
  "  r[0] = -((int16)(g - (((int32)m) | 0xD0B1EE85)));\n  r[1] = 0x1234 - (int16)(w + m);\n"         \
  "  b = 7 - (int8)(w ^ 0x0F0F0F0F);\n  g = -((int16)(w - m));\n  r[2] = 0 - (int16)(w | m);\n}\n"

// A comparison that its constant decides, with a ?: as the other operand,
// itself the condition of a ?: or a term.
#define CONDITIONAL_BESIDE_A_DECIDING_CONSTANT                                                    \
  "int8 g1[4];\nint8 g2;\nint8 r[4];\n#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                       \
  "void main(void) {\n  g1[2] = 9; g2 = 0;\n"                                                        \
  "  r[0] = (0x3727 == (g2 ? 212 : g1[2])) ? 130 : 0x7F;\n"                                          \
  "  r[1] = (0x3727 <= (g2 ? 212 : g1[2])) ? 130 : 0x7F;\n"                                          \
  "  r[2] = (-1 < (g2 ? 212 : g1[2])) ? g1[2] : 0x7F;\n  r[3] = (300 != (g2 ? g2 : g1[2] + 1)) + 5;\n}\n"

// A wider 0 added or subtracted, or a wider 1 multiplied or divided by,
// widens the narrower operand before the next operation takes it.
#define IDENTITY_OF_A_WIDER_TYPE                                                                  \
  "int8 g1;\nsigned int8 s;\nsigned int16 r[6];\n#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"            \
  "void main(void) {\n  g1 = 0xC9; s = -5;\n  r[0] = ~(g1 - ((int16)(0)));\n"                          \
  "  r[1] = -(g1 + ((int16)(0)));\n  r[2] = ~(g1 * ((int16)(1)));\n  r[3] = ~(g1 / ((int16)(1)));\n"   \
  "  r[4] = ~(s - ((signed int16)(0)));\n  r[5] = (g1 + ((int32)(0))) >> 4;\n}\n"

// A bit given a condition that calls a function reading that bit: the
// bit keeps its value until the condition is known.
#define BIT_FROM_A_CALL_THAT_READS_IT                                                             \
  "int1 g, h;\nint8 r[3];\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"                                  \
  "int8 f(void) { return ((int8)g) << 7; }\nint8 k(void) { return h ? 5 : 0; }\n"                     \
  "void main(void) {\n  g = 1; h = 1; r[2] = 0;\n  g = (f() || r[2] > 3);\n  r[0] = g;\n"                   \
  "  h = (k() && r[2] == 0);\n  r[1] = h;\n  g = !f();\n  r[2] = g;\n}\n"

#define CONDITIONAL_JOIN_THEN_MORE                                                                \
  "signed int16 e[3];\nsigned int8 r[2];\nint8 a, c;\n"                                                 \
  "#ifdef __LUSK__\n#locate e = 0x10\n#locate r = 0x16\n#endif\n"                                      \
  "void main(void) {\n  a = 1; c = 0; e[1] = 300;\n"                                                  \
  "  e[c] = (a ? e[a] : 0x12345);\n  e[c + 2] = (c ? e[a] : 0x12345);\n"                             \
  "  r[0] = a * (c ? c : 0x53);\n  r[1] = (a ? a : 0x53) * (signed int8)-3;\n}\n"

#define SIGNED_VALUE_BESIDE_WIDER_UNSIGNED                                                        \
  "int8 r[4];\nsigned int8 a;\nint16 g, u;\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"                 \
  "void main(void) {\n  a = -82; u = 40366; g = 5;\n  r[0] = (a <= u);\n"                             \
  "  r[1] = ((g ? a : a) <= u);\n  r[2] = ((g ? (signed int8)a : a) > u);\n"                           \
  "  r[3] = (u >= (g ? a : 3));\n}\n"

// A compound assignment to an element reached through a run-time index or
// a pointer: the element is read byte by byte through FSR, a library call
// on the right may follow (its copy of FSR is saved around it), and the
// result goes back to the same element, not the bytes after it.
#define COMPOUND_THROUGH_FSR(statement)                                                         \
  "struct pair { int16 first; int16 second; };\nint32 g32[2];\nint16 g16[2];\nstruct pair recs[2];\n" \
  "int32 a, b;\nint16 c, d;\nint8 k, j;\n"                                                       \
  "#ifdef __LUSK__\n#locate g32 = 0x30\n#locate g16 = 0x38\n#locate recs = 0x50\n#endif\n"         \
  "void main(void) {\n  int32 *p;\n  int16 *q;\n"                                                 \
  "  g32[0] = 1; g32[1] = 2;\n  g16[0] = 0x1111; g16[1] = 0x2222;\n"                              \
  "  recs[0].first = 5; recs[0].second = 6; recs[1].first = 7; recs[1].second = 8;\n"             \
  "  a = 100; b = 7; c = 1000; d = 33; k = 1; j = 0;\n  " statement "\n}\n"

// The same in bank 0, where the element sits just below the variables the
// division reads.
#define COMPOUND_XOR_IN_BANK_ZERO                                                              \
  "int32 g1[4];\nint32 a, b;\nint8 k;\n#ifdef __LUSK__\n#locate g1 = 0x0E\n#endif\n"             \
  "void main(void) {\n  g1[0] = 1; g1[1] = 2; g1[2] = 3; g1[3] = 4;\n  a = 100; b = 7; k = 2;\n" \
  "  g1[k] ^= a / b;\n}\n"

#define WIDE_DIVISION_THROUGH_POINTER                                                             \
  "int16 g[2];\nsigned int16 m, d;\nint16 *p;\n#ifdef __LUSK__\n#locate g = 0x10\n#endif\n"             \
  "void main(void) {\n  g[0] = 0x1111; g[1] = 0x2222; m = 0x6915; d = 0x7FF;\n  p = g;\n"          \
  "  *p++ = ((int32)m) / ((int32)d);\n  *p = ((int32)m) % ((int32)d);\n}\n"

// Members of structures reached through a dereferenced pointer, (*p).m,
// read, written and updated, from a global pointer and from a parameter.
#define MEMBERS_THROUGH_DEREFERENCED_POINTER                                                            \
  "struct node { int8 id; int16 val; int8 flags; };\nstruct node nodes[3];\nstruct node *np;\n"         \
  "int8 r[8];\nint16 rw[2];\n#ifdef __LUSK__\n#locate r = 0x30\n#locate rw = 0x38\n#endif\n"            \
  "int8 sum_of(struct node *q) { (*q).flags = (*q).id + 1; return (*q).id + (*q).flags + q->flags; }\n" \
  "void main(void) {\n  nodes[0].id = 10; nodes[1].id = 11; nodes[2].id = 12; nodes[1].flags = 0x77;\n" \
  "  np = &nodes[1];\n  r[0] = (*np).id; r[1] = np->id; r[2] = (*np).flags;\n"                          \
  "  (*np).id = 0x21; (*np).val = 0x1234; (*np).val += 0x0101; (*np).flags ^= 0x0F;\n"                  \
  "  r[3] = nodes[1].id; rw[0] = nodes[1].val; r[4] = nodes[1].flags;\n"                                \
  "  r[5] = sum_of(&nodes[2]); r[6] = nodes[2].flags; rw[1] = (*np).val + (*np).id;\n"                  \
  "  r[7] = (*np).flags++ + nodes[1].flags;\n}\n"

// Members of the structure a pointer plus or minus an offset points to:
// constant and run-time offsets, read and written.
#define MEMBERS_THROUGH_POINTER_PLUS_OFFSET                                                                     \
  "struct node { int8 id; int16 val; int8 flags; };\nstruct node nodes[4];\n"                                   \
  "int8 r[6];\nint16 rw[2];\n#ifdef __LUSK__\n#locate r = 0x30\n#locate rw = 0x36\n#endif\n"                    \
  "void main(void) {\n  struct node *np;\n  int8 k;\n"                                                          \
  "  for (k = 0; k < 4; k++) { nodes[k].id = k + 10; nodes[k].val = k * 0x0101; nodes[k].flags = k ^ 0x50; }\n" \
  "  np = &nodes[1];\n  r[0] = (np - 1)->id; r[1] = (np + 1)->id; r[2] = (np + 2)->flags;\n"                    \
  "  (np + 1)->flags = 0x33; r[3] = nodes[2].flags;\n"                                                          \
  "  k = 2; rw[0] = (np + k)->val; (np - 1)->val = 0xBEEF; rw[1] = nodes[0].val;\n"                             \
  "  r[4] = (*(np + 1)).id; np++; r[5] = (np - 2)->flags;\n}\n"

// Negative constants folded under <<, * and (as unsigned values) >>, into
// targets wider than the constants: the fold keeps the full value.
#define NEGATIVE_CONSTANTS_INTO_WIDER_TARGETS                                                            \
  "int32 r32[4];\nint32 w;\nint16 r16[3];\n"                                                             \
  "#ifdef __LUSK__\n#locate r32 = 0x30\n#locate w = 0x50\n#locate r16 = 0x54\n#endif\n"                  \
  "void main(void) {\n  r32[0] = (-5) << 1;\n  r32[1] = (26588 - 48250) << 2;\n  r32[2] = (-200) * 3;\n" \
  "  r32[3] = ((int32)(-200)) >> 2;\n  w = (-40000) << 3;\n"                                             \
  "  r16[0] = (-3) << 4;\n  r16[1] = (-3) * 7;\n  r16[2] = ((int16)(-5)) >> 1;\n}\n"

// Shifts by a negative or over-wide constant count: the value is cleared,
// at run time and when folded (C leaves them undefined: the host takes 0).
#define SHIFTS_BY_COUNTS_OUT_OF_RANGE                                                                         \
  "int8 x;\nint16 y;\nint32 z;\nint8 r8[3];\nint16 r16[2];\nint32 r32[3];\n"                                  \
  "#ifdef __LUSK__\n#locate r8 = 0x10\n#locate r16 = 0x13\n#locate r32 = 0x30\n#define OUT_OF_RANGE(e) (e)\n" \
  "#else\n#define OUT_OF_RANGE(e) 0\n#endif\n"                                                                \
  "void main(void) {\n  x = 0x5A; y = 0x1234; z = 0x12345678;\n"                                              \
  "  r8[0] = OUT_OF_RANGE(x << -1);\n  r8[1] = OUT_OF_RANGE(x >> 8);\n  r8[2] = OUT_OF_RANGE(5 << 40);\n"     \
  "  r16[0] = OUT_OF_RANGE(y << 16);\n  r16[1] = OUT_OF_RANGE(y >> -3);\n"                                    \
  "  r32[0] = OUT_OF_RANGE(z << 32);\n  r32[1] = OUT_OF_RANGE(z >> 40);\n  r32[2] = OUT_OF_RANGE((-5) << 40);\n}\n"

// Arrays of structures inside a structure: constant and run-time
// subscripts, members after the array, a pointer into the array.
#define STRUCTURE_ARRAYS_INSIDE_A_STRUCTURE                                                                  \
  "struct inner { int8 b; int8 c; };\nstruct outer { struct inner a[4]; int8 n; } s;\n"                      \
  "int8 buf[4];\nint8 *ptr;\nint16 wide;\nint8 r[8];\nint16 rw[1];\n"                                        \
  "#ifdef __LUSK__\n#locate r = 0x30\n#locate rw = 0x38\n#endif\n"                                           \
  "void main(void) {\n  int8 i, local;\n"                                                                    \
  "  for (i = 0; i < 4; i++) { s.a[i].b = i * 5 + 1; s.a[i].c = 0x40 | i; buf[i] = i + 7; }\n"               \
  "  local = buf[3] * 3; ptr = &buf[2]; s.n = s.a[3].b + local; wide = 1234 + s.n;\n"                        \
  "  r[0] = s.a[0].b; r[1] = s.a[3].b; r[2] = s.a[2].c; r[3] = s.n; r[4] = *ptr; r[5] = local;\n"            \
  "  i = 1; r[6] = s.a[i + 1].c + s.a[i].b; r[7] = s.a[3].c; rw[0] = wide;\n}\n"

// The same with 16-bit members: an array of structures inside each element
// of an array of structures, a sum member after the array, and a pointer to
// an element walked by offsets.
#define WIDE_STRUCTURE_ARRAYS_INSIDE_STRUCTURES                                                              \
  "struct cell { int16 w; int8 k; };\nstruct row { int8 tag; struct cell c[3]; int16 sum; } t;\n"            \
  "struct pair { struct { int16 v; } q[2]; } pr[2];\nint16 rw[5];\nint8 r[4];\n"                             \
  "#ifdef __LUSK__\n#locate rw = 0x50\n#locate r = 0x5A\n#endif\n"                                           \
  "void main(void) {\n  int8 i, j;\n  struct cell *p;\n  t.tag = 9; t.sum = 0;\n"                            \
  "  for (i = 0; i < 3; i++) { t.c[i].w = 1000 + i * 0x0101; t.c[i].k = i + 3; t.sum += t.c[i].w; }\n"       \
  "  for (j = 0; j < 2; j++) for (i = 0; i < 2; i++) pr[j].q[i].v = (j + 1) * 0x1111 + i;\n"                 \
  "  p = &t.c[1];\n  rw[0] = t.c[2].w; rw[1] = t.sum; rw[2] = p->w + (p + 1)->w;\n"                          \
  "  rw[3] = pr[1].q[0].v; j = 1; rw[4] = pr[j].q[j].v - pr[0].q[j].v;\n"                                    \
  "  r[0] = t.c[2].k; r[1] = t.c[i - 2].k; r[2] = p->k; r[3] = t.tag;\n}\n"

// sizeof of an array reached through members, subscripts and pointers
// (rows of two-dimensional arrays in RAM and ROM included) counts the whole
// array, as a loop bound over a member array expects; an array parameter
// stays a pointer (the host states its size).
#define SIZES_OF_ARRAYS_NOT_NAMED_ALONE                                                                      \
  "struct pt { int8 x; int8 y; };\nstruct item { int8 c; int16 w[2]; struct pt p[2]; int8 d[5]; } one;\n"      \
  "int8 m[2][3];\nint16 wm[2][2];\nconst int8 grid[3][4] = {{1,2,3,4},{5,6,7,8},{9,10,11,12}};\nint8 r[12];\n"   \
  "#ifdef __LUSK__\n#locate r = 0x30\n#define POINTER_SIZE(e) sizeof(e)\n#else\n#define POINTER_SIZE(e) 1\n#endif\n" \
  "int8 sum(int8 d[]) { int8 i, s; s = POINTER_SIZE(d); for (i = 0; i < sizeof(one.d); i++) s += d[i]; return s; }\n" \
  "void main(void) {\n  struct item *p;\n  int8 i;\n  p = &one; i = 1;\n"                                      \
  "  for (i = 0; i < sizeof(one.d); i++) one.d[i] = i + 1;\n"                                                \
  "  r[0] = sizeof(one.w); r[1] = sizeof(one.p); r[2] = sizeof(m[1]); r[3] = sizeof(wm[i]);\n"              \
  "  r[4] = sizeof(p->p); r[5] = sizeof((*p).w); r[6] = sizeof(grid[2]); r[7] = sizeof one.p[1];\n"          \
  "  r[8] = sum(one.d); r[9] = POINTER_SIZE(one.d + 1); r[10] = sizeof(m); r[11] = sizeof(one.w[1]);\n}\n"

// Results used narrower than they are computed: into a byte or a word,
// cast down, and byte slices (x >> 8k) of wider values; signed and
// unsigned operands of 8, 16 and 32 bits.
#define RESULTS_USED_NARROWER                                                                          \
  "int8 r8[12];\nint16 r16[6];\n#ifdef __LUSK__\n#locate r8 = 0x30\n#locate r16 = 0x50\n#endif\n"      \
  "signed int32 sd;\nint32 ud;\nsigned int16 sw;\nint16 uw;\nsigned int8 sb;\nint8 ub;\n"             \
  "void main(void) {\n  sd = -721229534; ud = 0x89ABCDEF; sw = -1234; uw = 0xBEEF; sb = -7; ub = 0xF3;\n" \
  "  r8[0] = (3 + sb) | (sb - (signed int32)721229534);\n  r8[1] = (ud + uw) ^ (ub - sd);\n"          \
  "  r8[2] = ~ud & (sw - 5);\n  r8[3] = -sd + (int32)ub;\n  r8[4] = (ud << 3) ^ (uw << 9);\n"          \
  "  r8[5] = (ud << 12) + 1;\n  r8[6] = (int8)(ud >> 8);\n  r8[7] = (int8)(sd >> 24);\n"              \
  "  r8[8] = (signed int8)(sd >> 16) - 1;\n  r8[9] = (int8)(75700 - sw);\n  r8[10] = ~sw;\n"          \
  "  r8[11] = (ud & 0xF0F0) | (sb + uw);\n  r16[0] = ud - sw;\n  r16[1] = (sd + 0x12345) ^ ~uw;\n"     \
  "  r16[2] = (int16)(ud >> 16);\n  r16[3] = (int16)(sd >> 8);\n  r16[4] = (ud << 4) - sb;\n"          \
  "  r16[5] = -(sd & 0xFFFF00) + ub;\n}\n"

// A narrowed result written straight into a part of the variable it is
// computed from: the parts read must not be overwritten first.
#define NARROWED_INTO_ITS_OWN_SOURCE                                                                   \
  "union view { int8 b[4]; int16 w[2]; int32 l; };\nunion view g;\nint32 r[4];\nint32 r_last;\n"       \
  "#ifdef __LUSK__\n#locate r = 0x30\n#locate r_last = 0x50\n#endif\n"                                 \
  "void main(void) {\n  g.l = 0x11223344;\n  g.w[0] = g.l - 1;\n  r[0] = g.l;\n"                      \
  "  g.l = 0x11223344;\n  g.w[1] = g.l + 0x10000;\n  r[1] = g.l;\n"                                    \
  "  g.l = 0x11223344;\n  g.b[1] = (g.l >> 8) + 1;\n  r[2] = g.l;\n"                                   \
  "  g.l = 0x11223344;\n  g.b[0] = g.b[1] - g.l;\n  r[3] = g.l;\n"                                     \
  "  g.l = 0x81828384;\n  g.w[0] = (int16)(g.l >> 8) ^ g.w[1];\n  r_last = g.l;\n}\n"

// Narrowed results tested, compared, handed on in W through a widening
// and updated into a byte by compound assignments.
#define NARROWED_RESULTS_TESTED                                                                        \
  "int8 r[10];\n#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                                          \
  "int32 d;\nsigned int8 s;\nint8 a, c;\nsigned int16 w;\n"                                           \
  "void main(void) {\n  d = 0x12345600; s = -1; a = 0x81; c = 3; w = -300;\n"                          \
  "  r[0] = 0; if ((signed int8)(d | s)) r[0] = 1;\n  r[1] = 0; if ((int8)(d - a) == 0x7F) r[1] = 2;\n" \
  "  r[2] = 0; if ((signed int8)(w + d) < 0) r[2] = 3;\n  r[3] = 0; if ((int8)(~d) != 0xFF) r[3] = 4;\n" \
  "  s = ((d + 65534) & (s ^ c));\n  r[4] = s;\n  s = (c - 0x7FFF);\n  r[5] = s;\n"                    \
  "  r[6] = ((signed int8)((d << 4) ^ w)) > -50;\n  r[7] = 0; if ((int16)(d + w) > 0x5000) r[7] = 1;\n"  \
  "  a ^= d + 0x10F;\n  r[8] = a;\n  a -= (d >> 3) + w;\n  r[9] = a;\n}\n"

// Bit fields above bit 0 read and written through FSR (an element by a
// run-time index, a pointer, a pointer parameter): the field's own bits.
#define BIT_FIELDS_THROUGH_FSR                                                                               \
  "struct st { int8 mode : 3; int8 on : 1; int8 level : 4; };\nstruct st s[3];\nint8 r[12];\n"              \
  "#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                                                               \
  "void setlev(struct st *p, int8 v) { p->level = v; p->on = 1; p->mode = v + 1; }\n"                           \
  "int8 lev(struct st *p) { return p->level; }\n"                                                               \
  "void main(void) {\n  int8 i, k;\n  struct st *p;\n"                                                          \
  "  s[0].mode = 7; s[0].on = 1; s[0].level = 15; s[1].mode = 0; s[1].on = 0; s[1].level = 0;\n"              \
  "  s[2].mode = 2; s[2].on = 0; s[2].level = 6; i = 2; k = 1;\n"                                             \
  "  r[0] = s[i].level; r[1] = k + s[i].level; r[2] = s[0].on + s[i].level; r[3] = s[i - 2].on;\n"            \
  "  p = &s[2]; r[4] = p->level * 2 + p->mode; r[5] = (s[i].level == 6) + s[i - 2].on * 2;\n"                \
  "  setlev(&s[1], 5); r[6] = lev(&s[1]) + s[k].mode * 16; r[7] = s[k].on;\n"                                \
  "  s[i].level += 3; r[8] = s[2].level; p->level++; r[9] = lev(p);\n"                                        \
  "  if (s[i].level > 9) r[10] = 1; else r[10] = 2;\n  r[11] = *(int8 *)&s[2];\n}\n"

// Narrowed results stored and read through an index (FSR), beside bits
// and wider elements.
#define NARROWED_THROUGH_AN_INDEX                                                                      \
  "int8 a[4];\nint16 w[3];\nint8 r[4];\n#ifdef __LUSK__\n#locate a = 0x30\n#locate w = 0x38\n"         \
  "#locate r = 0x50\n#endif\nint32 d;\nsigned int8 s;\nint8 u, i;\nint1 bit;\n"                        \
  "void main(void) {\n  d = 0x89ABCDEF; s = -3; u = 0x10; bit = 1; w[0] = 7;\n"                       \
  "  for (i = 0; i < 4; i++) a[i] = (int8)(d - u * i);\n  i = 1; a[i] = (d + 3) | s;\n"               \
  "  i = 2; r[0] = (d ^ a[i]) + 1;\n  r[1] = (d - 7) + bit;\n  i = 1; w[i] = d - s;\n"                 \
  "  i = 2; w[i] = (int16)(d >> 8) + a[i];\n  r[2] = a[i] - (d << 2);\n  i = 3; a[i] ^= d + 5;\n"      \
  "  r[3] = (int8)(d >> 16) - a[i];\n}\n"

// Two used bytes of a wider result handed on in W's form of a word: into
// variables, through an index, compared, and byte slices of temporaries.
#define WORDS_HANDED_ON                                                                                \
  "int16 r[6];\nint8 b[2];\nint16 w[2];\n#ifdef __LUSK__\n#locate r = 0x30\n#locate b = 0x50\n"        \
  "#locate w = 0x54\n#endif\nsigned int32 sd;\nint32 ud;\nsigned int16 sw;\nint16 uw;\nsigned int8 sb;\n" \
  "int8 ub, i;\nvoid main(void) {\n  sd = -721229534; ud = 0x89ABCDEF; sw = -1234; uw = 0xBEEF; sb = -7;\n" \
  "  ub = 0xF3;\n  r[0] = (ud + uw) ^ (ub - sd);\n  r[1] = ud - sw;\n  r[2] = (sd | sb) + (uw - 3);\n"     \
  "  w[0] = 5; i = 1; w[i] = (ud ^ sb) - 2;\n  r[3] = (int16)((int32)uw >> 8) + 1;\n"                    \
  "  r[4] = 0; if ((int16)(sd - ub) == 0x7D2F) r[4] = 1;\n  b[0] = (int8)((int32)uw >> 8) ^ ub;\n"         \
  "  b[1] = (int8)(((int32)sw << 4) >> 16);\n  r[5] = (int16)(sd >> 8) - (int16)(ud >> 16);\n}\n"

// Two bit fields (or a field and an int1) through FSR on both sides of an
// operator: the left one is kept while the right one is formed in W.
#define BIT_FIELDS_ON_BOTH_SIDES                                                                             \
  "struct st { int8 mode : 3; int8 on : 1; int8 level : 4; int1 err; };\nstruct st s[3];\nint1 f;\nint8 r[10];\n" \
  "#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                                                               \
  "void main(void) {\n  int8 i, k;\n"                                                                          \
  "  s[0].mode = 7; s[0].on = 1; s[0].level = 15; s[0].err = 1; s[1].mode = 5; s[1].on = 1; s[1].level = 9;\n" \
  "  s[1].err = 0; s[2].mode = 2; s[2].on = 0; s[2].level = 6; s[2].err = 1; f = 1; i = 2; k = 1;\n"          \
  "  r[0] = s[i].level + s[k].mode; r[1] = s[i].level * s[k].mode; r[2] = s[k].level / s[i].mode;\n"         \
  "  r[3] = s[i].level ^ s[k].level; r[4] = s[i].mode + f; r[5] = s[i].on + s[k].on;\n"                      \
  "  r[6] = s[i].err + s[i - 1].err; r[7] = (s[i].level == s[k].mode + 1) + (s[i].on == f) * 2;\n"           \
  "  r[8] = s[i].mode << s[k].on; if (s[i].err != s[k].err) r[9] = 1; else r[9] = 2;\n}\n"

// Elements of an int1 array read at run time on both sides of an operator
// (each read by the library routine into the same scratch bit), beside an
// int1 and a bit field: the left one is kept before the right one is read.
#define BIT_ARRAY_ELEMENTS_ON_BOTH_SIDES                                                                     \
  "struct st { int8 mode : 3; int8 on : 1; int8 level : 4; };\nstruct st s[3];\nint1 fl[10];\nint1 f;\nint8 r[12];\n" \
  "#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                                                               \
  "void main(void) {\n  int8 i, k, j;\n  for (i = 0; i < 10; i++) fl[i] = (i % 3) == 1;\n"                    \
  "  s[2].mode = 2; s[2].on = 0; s[2].level = 6; f = 1; i = 2; k = 1; j = 4;\n"                                \
  "  r[0] = fl[k] ^ fl[i]; r[1] = fl[k] + fl[j]; r[2] = fl[k] - fl[i]; r[3] = fl[k] & fl[j];\n"                \
  "  r[4] = fl[k] | fl[i]; r[5] = fl[k] ^ f; r[6] = fl[j] + s[i].level; r[7] = fl[k] && fl[i];\n"              \
  "  r[8] = fl[k] + fl[j] + fl[i + 5]; r[9] = fl[k] * 3 + fl[i]; fl[i] = fl[k] ^ fl[j]; r[10] = fl[2];\n"      \
  "  r[11] = fl[k] - fl[i] + 5;\n}\n"

// Wide results used narrower behind a branch of the same statement (a
// comparison's value, ?:, && and ||): narrowed after the join; a wide
// value the join leaves in W is read as it stands. The values come from
// calls, so that every branch is taken at run time.
#define NARROWED_BEHIND_A_JOIN \
  "int8 r[16];\nint16 r16[4];\n#ifdef __LUSK__\n#locate r = 0x30\n#locate r16 = 0x50\n#endif\n" \
  "signed int32 sd;\nint32 ud;\nsigned int16 sw;\nint16 uw;\nsigned int8 sb;\nint8 ub;\n" \
  "int8 f1(int8 k) { return (k ? ud : sd) - 3; }\nint16 f2(int8 c) { return (ub != c) + (ud ^ sw); }\n" \
  "void load(int8 n) {\n  sd = -721229534 - n; ud = 0x89ABCDEF + n; sw = -1234 + n; uw = 0xBEEF - n;\n" \
  "  sb = -7 + n; ub = 0xF3 + n;\n}\nvoid calc1(int8 c, int8 k) {\n" \
  "  r[k] = ((ub != c) - (sb | c)) | (ub - ((int32)sb | 1867858668));\n" \
  "  r[k + 1] = (c ? ud : sd) ^ (uw + 0x155);\n  r[k + 2] = (c && ub) + (sd - uw);\n}\n" \
  "void calc2(int8 c, int8 k) {\n" \
  "  r[k + 3] = (c > ub) - ((ud << 3) | sb);\n  r[k + 4] = f1(c) + 1;\n" \
  "  r[k + 5] = 0; if ((int8)((sb < c) + ud) == 0xF3) r[k + 5] = 1;\n}\n" \
  "void calc3(int8 c, int8 k) {\n" \
  "  r[k + 6] = (c ? sb : sw) - (sd + 1);\n  r[k + 7] = (c || !ub) - (ud - sw);\n" \
  "  r16[c] = ((ub == 0xF3) ? (int16)ud : uw) - (ud << 8);\n" \
  "  r16[c + 2] = f2(c) + (ub || sb) + (sd ^ 0x12345) + ((int32)uw << 4);\n}\n" \
  "void main(void) {\n  load(0);\n  calc1(1, 0);\n  calc2(1, 0);\n  calc3(1, 0);\n" \
  "  load(3);\n  calc1(0, 8);\n  calc2(0, 8);\n  calc3(0, 8);\n}\n"

// Elements of two and four bytes reached through FSR beside variables of
// other banks: copied out and in, added, subtracted and combined into
// locals, a 32-bit element updated from a value worked out in the scratch
// bytes, a pointer to the local it is added to, an element copied into
// another element of the same array.
#define WIDE_ELEMENTS_BESIDE_BANKS                                                                          \
  "int32 big[3];\nint16 mid[3];\nint32 r32[2];\nint16 r16[2];\nint8 rb[4];\n"                              \
  "#ifdef __LUSK__\n#locate r32 = 0x10\n#locate r16 = 0x18\n#locate rb = 0x1C\n#endif\n"                   \
  "int32 total(void) {\n  int8 i;\n  int32 t;\n  t = 0;\n  for (i = 0; i < 3; i++) t += big[i];\n"          \
  "  return t;\n}\n"                                                                                         \
  "void fill(void) {\n  int8 i;\n"                                                                           \
  "  for (i = 0; i < 3; i++) {\n    big[i] = 0x00FFFF00;\n    big[i] += (int32)(i + 0x81) << (i << 3);\n"    \
  "    mid[i] = 0x1234 * (i + 1);\n    mid[i] -= (int16)(i + 7) << 4;\n  }\n}\n"                            \
  "void fold(void) {\n  int8 i;\n  int32 u;\n  int16 w;\n  u = 0xF0F0F0F0; w = 0x8001;\n"                   \
  "  for (i = 0; i < 3; i++) { u ^= big[i]; u -= big[i]; w -= mid[i]; w |= mid[i]; }\n"                     \
  "  r32[0] = u;\n  r16[0] = w;\n}\n"                                                                        \
  "void main(void) {\n  int8 j;\n  int32 t;\n  int16 w;\n  int32 *p;\n  fill();\n  fold();\n"                \
  "  j = 2;\n  t = big[j];\n  r32[0] += t - big[1] + total();\n"                                            \
  "  p = &t;\n  t += *p;\n  w = r16[0];\n  w &= mid[j];\n  mid[0] = w;\n  big[1] = t;\n  big[0] = big[j];\n" \
  "  r32[1] = big[1] ^ big[0];\n  r16[0] = mid[0] + w;\n  r16[1] = (int16)big[j] ^ mid[1];\n"             \
  "  rb[0] = (int8)big[1];\n  rb[1] = (int8)(big[2] >> 24);\n  rb[2] = (int8)(mid[2] >> 8);\n"             \
  "  rb[3] = j + 1;\n}\n"

// 32- and 16-bit copies, sums, differences and bitwise operations whose
// operands lie in one bank and whose results lie in others (each byte
// would select two banks): into a third register, in place with the other
// operand in another bank, beside a value waiting in the scratch bytes, a
// constant minus a register, constants whose bytes are 0, 255 and others
// under a pending carry or borrow, and a narrower operand. The operands
// are set where the computing functions do not see their values. `places`
// locates the operands and the results.
#define WIDE_OPERATIONS_ACROSS_BANKS(places)                                                             \
  "int32 r_add, r_sub, r_or, r_addc, r_subc, r_rsub, r_xor, r_in1, r_in2;\nsigned int32 r_mix;\n"        \
  "int16 r_w1, r_w2;\nint32 a, b;\nsigned int32 s;\nint16 c, e;\n#ifdef __LUSK__\n" places               \
  "#endif\n"                                                                                             \
  "void compute(void) {\n"                                                                               \
  "  r_add = a + b;\n  r_sub = a - b;\n  r_or = b ^ ~a;\n  r_mix = s + c;\n"                             \
  "  r_addc = b + 0x01FF00FF;\n  r_subc = b - 0x00FFFF02;\n  r_rsub = 0x12345678 - a;\n"                 \
  "  r_xor = s;\n  r_xor ^= b;\n}\n"                                                                     \
  "void in_place(void) {\n  r_w1 = c + e;\n  r_w2 = e - c;\n"                                            \
  "  r_in1 = 0x7FFFFFFF;\n  r_in1 += a;\n  r_in1 -= b;\n  r_in1 ^= s;\n  r_in1 -= c;\n"                  \
  "  r_in2 = 5;\n  r_in2 = a - r_in2;\n  r_in2 = b + r_in2;\n  r_in2 -= 0x8000FF00;\n  r_in2 &= s;\n}\n" \
  "void main(void) {\n  a = 0x00FFFFFF; b = 0xFF00FF01; s = -1000000; c = 0xFF80; e = 0x0081;\n"         \
  "  compute();\n  in_place();\n}\n"
#define FOUR_BANK_PLACES                                                                        \
  "#locate r_add = 0x10\n#locate r_sub = 0x14\n#locate r_or = 0x18\n#locate r_mix = 0x1C\n"     \
  "#locate r_addc = 0x30\n#locate r_subc = 0x34\n#locate r_rsub = 0x38\n#locate r_xor = 0x3C\n" \
  "#locate a = 0x50\n#locate b = 0x54\n#locate s = 0x58\n#locate c = 0x5C\n#locate e = 0x5E\n"  \
  "#locate r_in1 = 0x70\n#locate r_in2 = 0x74\n#locate r_w1 = 0x78\n#locate r_w2 = 0x7A\n"
// Operands in bank 3, results in banks 4, 5 and 7: selects of all three bits.
#define EIGHT_BANK_PLACES                                                                       \
  "#locate r_add = 0x90\n#locate r_sub = 0x94\n#locate r_or = 0x98\n#locate r_mix = 0x9C\n"     \
  "#locate r_addc = 0xB0\n#locate r_subc = 0xB4\n#locate r_rsub = 0xB8\n#locate r_xor = 0xBC\n" \
  "#locate a = 0x70\n#locate b = 0x74\n#locate s = 0x78\n#locate c = 0x7C\n#locate e = 0x7E\n"  \
  "#locate r_in1 = 0xF0\n#locate r_in2 = 0xF4\n#locate r_w1 = 0xF8\n#locate r_w2 = 0xFA\n"

// Variables updated in place by a wide operand of another bank, which goes
// through the scratch bytes first (its first byte kept in W), the results
// tested at once, in a loop, over edge values.
#define IN_PLACE_FROM_ANOTHER_BANK                                                           \
  "int16 b, w, r_w;\nint32 l, r_l;\nint8 r_z, r_c;\n"                                        \
  "#ifdef __LUSK__\n#locate b = 0x10\n#locate w = 0x30\n#locate l = 0x50\n#locate r_z = 0x70\n" \
  "#locate r_c = 0x71\n#locate r_w = 0x72\n#locate r_l = 0x74\n#endif\n"                       \
  "void main(void) {\n  int8 i;\n"                                                            \
  "  b = 0x8000; w = 0x7FFF; l = 0xFFFF; r_z = 0; r_c = 0;\n"                                  \
  "  for (i = 0; i < 5; i++) {\n"                                                              \
  "    w -= b;\n    if (w == 0) r_z++;\n    l += b;\n    if (l > 0x10000) r_c++;\n"           \
  "    w += b;\n    l -= w;\n    l ^= b;\n    b = b - 0x7FFF;\n  }\n"                         \
  "  r_w = w; r_l = l;\n}\n"

// Elements updated through FSR by a run-time index, the address passed
// from W straight into FSR, over edge values of bytes and words.
#define ELEMENTS_UPDATED_BY_INDEX                                                            \
  "int16 vals[4];\nint8 buf[4];\nint16 a, r_s;\nint8 k, c;\n"                                \
  "#ifdef __LUSK__\n#locate vals = 0x30\n#locate buf = 0x38\n#locate r_s = 0x10\n#endif\n"    \
  "void main(void) {\n"                                                                       \
  "  vals[0] = 0; vals[1] = 0x7FFF; vals[2] = 0x8000; vals[3] = 0xFFFF;\n"                     \
  "  buf[0] = 0; buf[1] = 0x7F; buf[2] = 0x80; buf[3] = 0xFF;\n  a = 0x8001; c = 0xFF;\n"      \
  "  for (k = 0; k < 4; k++) {\n"                                                             \
  "    vals[k] += a >> k;\n    a ^= vals[k];\n    buf[k] ^= c + 1;\n"                         \
  "    buf[k] += (int8)(a >> k);\n    vals[k] -= buf[k];\n    c = c + k;\n  }\n"              \
  "  r_s = a;\n}\n"

// Bytes worked out and used by the very next operation (a shifted index
// added to another, a masked value combined with an element), with the
// loop counters and the working bytes in different banks.
#define BYTES_HANDED_ON                                                                                       \
  "int8 grid[3][4];\nint8 rows[3];\nint8 r[8];\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"                 \
  "void main(void) {\n  int8 i, j, k;\n"                                                                     \
  "  for (i = 0; i < 3; i++)\n    for (j = 0; j < 4; j++)\n      grid[i][j] = (i << 4) + j + 1;\n"          \
  "  for (i = 0; i < 3; i++) {\n    rows[i] = 0;\n"                                                          \
  "    for (j = 0; j < 4; j++) rows[i] += grid[i][j] ^ (j << 1);\n  }\n"                                    \
  "  k = (rows[2] & 3) + 4;\n  r[0] = rows[0];\n  r[1] = rows[1];\n  r[2] = rows[2];\n"                   \
  "  r[3] = ((k << 2) | 1) + rows[1];\n  r[4] = (k & 3) ^ grid[2][3];\n  r[5] = (grid[1][2] >> 1) + k;\n"   \
  "  r[6] = ((rows[2] << 1) + (k >> 1)) ^ ((k + rows[0]) & 0x3C);\n"                                        \
  "  r[7] = grid[(k - 3) & 1][(k - 2) & 3] + (k ^ 7);\n}\n"

// || and && decided by a constant right operand, the left a bit tested at
// run time, behind an | or ^ of an element read at run time (alone or
// joined from another || or &&) and a placed global: the bit's test goes,
// the OR before it stays.
#define DECIDED_BESIDE_A_JOINED_VALUE \
  "union u0 { signed int8 f0[2]; int8 f1[2]; };\nunion u0 g1[3];\nint8 g2;\nint8 r[9];\n" \
  "#ifdef __LUSK__\n#locate g2 = 0x17\n#locate r = 0x30\n#endif\n" \
  "void main(void) {\n  int1 m8, m7;\n  int8 m9, k;\n" \
  "  g1[0].f0[0] = 3; g1[0].f0[1] = 0; g1[1].f0[0] = 4; g1[1].f0[1] = 0x7F; g2 = 0x7F;\n" \
  "  m8 = 0; m7 = 1; m9 = 36; k = 1;\n" \
  "  m9 = (((g1[(int8)(m9 & 1)].f1[(int8)(m9 & 1)] || g1[(int8)(m9 & 1)].f1[(int8)(m9 & 1)]) | g2) ^\n" \
  "        (((-0x2B) << 24) - (m8 || 0x7FFFFFFF)));\n  r[0] = m9;\n" \
  "  r[1] = ((g1[k].f1[k] || g1[k].f1[k]) | g2) ^ (m8 || 0x7F);\n" \
  "  r[2] = ((g1[k].f1[k] && g1[k].f1[k]) & g2) ^ (m7 && 0);\n" \
  "  r[3] = ((g1[k].f1[k] && g1[k].f1[k]) | g2) + (m8 && 0);\n" \
  "  r[4] = ((g1[k].f1[k] || m8) ^ g2) - (m7 || 5);\n" \
  "  r[5] = ((m8 && m7) | g2) ^ (m8 || 1);\n" \
  "  r[6] = ((g1[k].f1[k] || g1[k].f1[k]) | g2) ^ (m7 || 1);\n" \
  "  r[7] = (g1[k].f1[k] | g2) ^ (m8 || 3);\n" \
  "  g2 = 0x40;\n  r[8] = (g1[k].f1[k] | g2) - (m7 || 3);\n}\n"

// Narrowed results returned from functions of one and two bytes.
#define NARROWED_RESULTS_RETURNED                                                                      \
  "int8 r[4];\nint16 r16[2];\n#ifdef __LUSK__\n#locate r = 0x30\n#locate r16 = 0x38\n#endif\n"          \
  "int32 d;\nint8 x;\nint16 w;\nsigned int8 s;\n"                                                      \
  "int8 f1(void) { return (int8)(d - x); }\nint8 f2(void) { return d ^ x; }\n"                         \
  "int16 f3(void) { return d + w; }\nsigned int8 f4(signed int8 a) { return (d | a) - 1; }\n"          \
  "int16 f5(int8 k) { return (d >> 8) - k; }\n"                                                        \
  "void main(void) {\n  d = 0x12345678; x = 0x9A; w = 0xFEDC; s = -5;\n"                               \
  "  r[0] = f1(); r[1] = f2(); r16[0] = f3(); r[2] = f4(s); r16[1] = f5(3); r[3] = f1() + f2();\n}\n"

// An int1 array element read at run time compared with a byte, an int1 and
// another element: equal, unequal and ordered, as values and as conditions.
#define BIT_ARRAY_ELEMENTS_COMPARED                                                                          \
  "int1 fl[10];\nint1 f;\nint8 c[3];\nint8 r[10];\n#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"            \
  "void main(void) {\n  int8 i, k, j, b;\n  for (i = 0; i < 10; i++) fl[i] = (i % 3) == 1;\n"                 \
  "  c[0] = 0; c[1] = 1; c[2] = 2; f = 1; i = 2; k = 1; j = 4; b = 1;\n"                                       \
  "  r[0] = b == fl[k]; r[1] = c[k] == fl[k]; r[2] = c[i] != fl[i]; r[3] = fl[k] == fl[j];\n"                  \
  "  r[4] = fl[k] == fl[i]; r[5] = fl[i] < fl[k]; r[6] = fl[k] == f; r[7] = fl[i] != f;\n"                     \
  "  if (fl[k] == fl[j]) r[8] = 1; else r[8] = 2;\n  if (b > fl[i]) r[9] = 3; else r[9] = 4;\n}\n"

// A two-byte value reached through FSR (an element or a pointed-to word,
// cast to its own type) as a condition: its high byte is the next one along,
// in if, while, !, && and ?:; a low byte of 0 with a high byte that is not.
#define WORDS_THROUGH_FSR_AS_CONDITIONS                                                                      \
  "int16 g[3];\nint16* p;\nsigned int16 s[2];\nint8 r[8];\n#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"    \
  "void main(void) {\n  int8 k, n, z;\n  g[0] = 0; g[1] = 0x0100; g[2] = 0x0001; s[0] = 0; s[1] = -256;\n"   \
  "  k = 1; z = 0;\n  p = &g[1];\n  if ((int16)g[k]) r[0] = 1; else r[0] = 2;\n"                            \
  "  if ((int16)g[z]) r[1] = 1; else r[1] = 2;\n  r[2] = !(int16)g[k];\n"                                    \
  "  r[3] = (int16)*p ? 5 : 6;\n  if ((int16)g[k] && (int16)g[k + 1]) r[4] = 7;\n"                           \
  "  n = 0; while ((int16)g[k] && n < 3) n++;\n  r[5] = n;\n"                                               \
  "  if ((signed int16)s[k]) r[6] = 8;\n  r[7] = (signed int16)s[z] ? 9 : 10;\n}\n"

// The complement of a value stored straight into a bit field of more than
// one bit: the field takes the low bits, the fields beside it in the byte
// keep theirs (a complement of a constant, a one-bit field and a field
// through a pointer took other paths before and stay as they were).
#define COMPLEMENT_INTO_BIT_FIELDS                                                                           \
  "struct st { int32 l; int8 on : 1; int8 mode : 4; int8 level : 3; int16 w; } g, h;\nint8 a[3];\n"           \
  "int8 r[12];\n#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                                                  \
  "void main(void) {\n  int8 m, i;\n  struct st *q;\n  m = 5; i = 2; a[2] = 0x39; q = &h;\n"                  \
  "  g.l = 0xD776A890; g.on = 1; g.mode = 2; g.level = 4; g.w = 0xF1F3;\n  h = g;\n"                         \
  "  g.level = ~m;\n  r[0] = g.on; r[1] = g.mode; r[2] = g.level;\n"                                           \
  "  g.mode = ~(m + 1);\n  r[3] = g.on; r[4] = g.mode; r[5] = g.level;\n"                                       \
  "  g.mode = ~g.w; g.level = ~g.l;\n  r[6] = g.mode; r[7] = g.level;\n"                                        \
  "  g.mode = ~a[i]; g.level = ~g.mode;\n  r[8] = g.mode; r[9] = g.level;\n"                                    \
  "  q->level = ~m; g.mode = ~9;\n  r[10] = h.level + (h.mode << 4); r[11] = g.mode + (g.on << 4);\n}\n"

// Compound assignments into bit fields reached through FSR (a structure
// pointer, a run-time index) whose right side is a bit, an int1 element or a
// value of two or more bytes; the neighbouring fields keep their values.
// Beside them the same updates of a field named directly, with a byte on
// the right, and written out as q->f = q->f ^ v.
#define FIELDS_THROUGH_FSR_HEAD                                                                              \
  "struct st { int8 on : 1; int8 mode : 2; int8 level : 5; } s[2], g;\n"                                     \
  "int8 r[13];\n#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                                                 \
  "void keep(int8 n) {\n  r[n] = s[0].on; r[n + 1] = s[0].mode; r[n + 2] = s[0].level;\n"                    \
  "  r[n + 3] = s[1].on; r[n + 4] = s[1].mode; r[n + 5] = s[1].level;\n}\n"                                   \
  "void main(void) {\n  struct st *q;\n  int8 i, k, m;\n"                                                      \
  "  s[0].on = 0; s[0].mode = 2; s[0].level = 3; s[1].on = 1; s[1].mode = 0; s[1].level = 12;\n"             \
  "  g = s[0]; i = 1; k = 1; m = 5; q = &s[0];\n"
#define BITS_INTO_FIELDS_THROUGH_FSR                                                                         \
  "int1 b, fl[4];\n" FIELDS_THROUGH_FSR_HEAD                                                                \
  "  b = 1; fl[0] = 0; fl[1] = 1; fl[2] = 0; fl[3] = 1;\n"                                  \
  "  q->mode += b;\n  q->level ^= b;\n  s[i].mode |= b;\n  s[i].level -= b;\n  q->on |= fl[i];\n"           \
  "  s[i].mode ^= fl[i + 2];\n  keep(0);\n"                                                                      \
  "  g.mode ^= b;\n  g.level += fl[i];\n  q->mode ^= m;\n  s[i].level -= k;\n  q->level = q->level ^ b;\n"   \
  "  keep(6);\n  r[12] = g.mode + (g.level << 2);\n}\n"
#define WIDE_VALUES_INTO_FIELDS_THROUGH_FSR                                                                  \
  "int16 w;\nint32 l;\n" FIELDS_THROUGH_FSR_HEAD                                                             \
  "  w = 0x7FFE; l = 0x7FFFFFFE;\n"                                                     \
  "  q->level ^= (k | l);\n  q->mode |= (w + w);\n  s[i].mode ^= (w + 1);\n  s[i].level += (k | w);\n"        \
  "  keep(0);\n  q->level -= (254 - ((int32)m | 0x3A7468A3));\n  s[i].mode -= l;\n  q->on ^= (k | w);\n"      \
  "  g.level ^= (k | l);\n  s[i].level = s[i].level ^ (k | l);\n  q->mode += w;\n"                             \
  "  keep(6);\n  r[12] = g.mode + (g.level << 2);\n}\n"

// The other operators take the same path (the right side first): shifts,
// products and quotients keep the right side's whole value.
#define OTHER_OPERATORS_INTO_FIELDS_THROUGH_FSR                                                              \
  "int16 w;\nint1 b;\n" FIELDS_THROUGH_FSR_HEAD                                                                \
  "  w = 0x7FFE; b = 1;\n"                                                                                      \
  "  q->mode <<= (w - 0x7FFD);\n  s[i].level >>= b;\n  q->level /= (k + 1);\n  q->on &= (w + 1);\n"          \
  "  keep(0);\n  s[i].on *= b;\n  s[i].level <<= k;\n  q->level *= (b + 2);\n  q->mode %= (m - 2);\n"         \
  "  keep(6);\n  r[12] = g.level;\n}\n"

// A product into a field through FSR takes only the right side's low byte,
// as + - & | ^ do: a 32-bit product (a signed one too) fits the 12F509's
// RAM.
#define WIDE_PRODUCTS_INTO_FIELDS_THROUGH_FSR                                                                \
  "struct st { int8 on : 1; int8 mode : 2; int8 level : 5; } s[2];\nint8 r[12];\n"                           \
  "#ifdef __LUSK__\n#locate r = 0x30\n#endif\nint16 w;\nint32 l;\nsigned int32 n;\n"                         \
  "void keep(int8 j) {\n  r[j] = s[0].on; r[j + 1] = s[0].mode; r[j + 2] = s[0].level;\n"                    \
  "  r[j + 3] = s[1].on; r[j + 4] = s[1].mode; r[j + 5] = s[1].level;\n}\n"                                  \
  "void main(void) {\n  struct st *q;\n  int8 i, k;\n"                                                       \
  "  s[0].on = 0; s[0].mode = 2; s[0].level = 3; s[1].on = 1; s[1].mode = 3; s[1].level = 12;\n"             \
  "  i = 1; k = 1; q = &s[0]; w = 0x7FFE; l = 0x10005; n = -3;\n"                                            \
  "  q->level *= (k | l);\n  s[i].level *= (w + l);\n  q->mode *= n;\n  s[i].mode *= (k | w);\n  keep(0);\n" \
  "  q->level *= n;\n  s[i].on *= k;\n  s[i].level %= (k + 3);\n  keep(6);\n}\n"

// The complement of a bit stored into a field of several bits; the other
// field of the byte keeps its value, and a bit not complemented stays as
// it is.
#define NOT_OF_A_BIT_INTO_FIELDS                                                                             \
  "struct st { int8 lo : 4; int8 hi : 4; } g, h, *q;\nint1 b, c, fl[5];\nint8 r[8];\n"                         \
  "#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                                                               \
  "void main(void) {\n  int8 i;\n  g.lo = 0xD; g.hi = 0xF; h = g; q = &h; i = 2;\n"                           \
  "  b = 0; c = 1; fl[2] = 0; fl[3] = 1;\n"                                                                      \
  "  g.lo = !b;\n  r[0] = g.lo; r[1] = g.hi;\n  g.hi = !c;\n  r[2] = g.lo; r[3] = g.hi;\n"                   \
  "  q->hi = !b;\n  q->lo = !fl[i];\n  r[4] = h.lo + (h.hi << 4);\n"                                           \
  "  g.lo = !fl[3];\n  g.hi = c;\n  r[5] = g.lo + (g.hi << 4);\n  g.lo = !fl[2];\n  r[6] = g.lo;\n"          \
  "  r[7] = !b;\n}\n"

// A bit field of an element reached through FSR read as a condition or on
// the right of a comparison (where no temporary took it over): its own
// bits, not the byte around it. The two programs the random tester met.
#define FIELD_OF_AN_ELEMENT_AS_CONDITION                                                    \
  "struct st { int8 f0 : 3; int8 f2 : 5; int8 f3; } g2[2];\nint8 r[2];\n"                   \
  "#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                                             \
  "void main(void) {\n  int8 k;\n"                                                          \
  "  g2[0].f0 = 0; g2[0].f2 = 0; g2[0].f3 = 0; g2[1].f0 = 0; g2[1].f2 = 5; g2[1].f3 = 0;\n" \
  "  k = 1; r[0] = 7; r[1] = 7;\n  if (g2[k].f0) r[0] = 9;\n  if (g2[1].f0) r[1] = 9;\n}\n"
#define CONSTANT_AGAINST_A_FIELD_OF_AN_ELEMENT                                         \
  "struct st { int8 f0; int8 f1 : 1; int8 f2 : 5; int8 f3 : 2; } g4[3];\nint8 r[2];\n" \
  "#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                                        \
  "void main(void) {\n  int8 k;\n"                                                     \
  "  g4[1].f0 = 210; g4[1].f1 = 0; g4[1].f2 = 110; g4[1].f3 = 254;\n"                  \
  "  k = 1; r[0] = 7; r[1] = 7;\n  if (0x7F >= g4[k].f3) r[0] = 9;\n  if (g4[k].f3 <= 0x7F) r[1] = 9;\n}\n"

// Fields through FSR (by index, through a pointer; at bit 0, in the middle,
// at the top; one bit and seven) as conditions of if, ?:, !, && and ||,
// and compared on either side with constants, bytes, words, longs and
// other fields; a field as a loop's condition.
#define FIELDS_THROUGH_FSR_AS_CONDITIONS                                                                          \
  "struct st { int8 lo : 3; int8 mid : 2; int8 hi : 3; } s[3];\nstruct ot { int8 a : 1; int8 b : 7; } os[2];\n"   \
  "int8 r[9];\n#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                                                       \
  "void truth(int8 i, int8 n) {\n  r[n] = 0;\n  if (s[i].lo) r[n] = 1;\n  r[n] |= s[i].hi ? 2 : 0;\n"             \
  "  r[n] |= !s[i].mid << 2;\n  if (s[i].lo && n) r[n] |= 8;\n  if (n || s[i].mid) r[n] |= 16;\n"                 \
  "  if (os[i & 1].a) r[n] |= 32;\n  if (!os[i & 1].b) r[n] |= 64;\n}\n"                                          \
  "void order(int8 k, int8 n) {\n  r[n] = 0;\n  if (0x7F >= s[k].hi) r[n] = 1;\n  if (5 != s[k].lo) r[n] |= 2;\n" \
  "  if (1 < s[k].mid) r[n] |= 4;\n  if (s[k].hi <= 4) r[n] |= 8;\n  if (n > s[k].hi) r[n] |= 16;\n"              \
  "  if (s[k].mid < n) r[n] |= 32;\n  if (os[k & 1].b > 3) r[n] |= 64;\n}\n"                                      \
  "void pointer(struct st *q, int8 n) {\n  r[n] = 0;\n  if (q->lo) r[n] = 1;\n  if (3 < q->hi) r[n] |= 2;\n"      \
  "  if (q->mid == 0) r[n] |= 4;\n  if (q->hi != n) r[n] |= 8;\n}\n"                                              \
  "void main(void) {\n  s[0].lo = 0; s[0].mid = 3; s[0].hi = 5; s[1].lo = 6; s[1].mid = 0; s[1].hi = 0;\n"        \
  "  s[2].lo = 5; s[2].mid = 1; s[2].hi = 5; os[0].a = 0; os[0].b = 0x55; os[1].a = 1; os[1].b = 0;\n"            \
  "  truth(0, 0); truth(1, 1); truth(2, 2); order(0, 3); order(1, 4); order(2, 5);\n"                             \
  "  pointer(&s[0], 6); pointer(&s[1], 7); pointer(&s[2], 8);\n}\n"
#define FIELDS_THROUGH_FSR_BESIDE_WIDE_VALUES                                                              \
  "struct st { int8 lo : 3; int8 mid : 2; int8 hi : 3; } s[3];\nint8 r[4];\nint32 l;\nint16 w;\n"          \
  "#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                                                            \
  "void wide(int8 i, int8 k, int8 n) {\n  r[n] = 0;\n  if ((l + 1) > s[i].hi) r[n] = 1;\n"                 \
  "  if ((l | 4) == s[i].hi) r[n] |= 2;\n  if (s[i].hi != (w + 1)) r[n] |= 4;\n"                           \
  "  if (s[i].hi == s[k].lo) r[n] |= 8;\n  if (s[k].mid < s[i].hi) r[n] |= 16;\n"                          \
  "  r[n] += s[k].lo ? s[i].hi : s[k].mid;\n  while (s[i].mid) { r[n] |= 32; s[i].mid--; }\n}\n"           \
  "void main(void) {\n  s[0].lo = 0; s[0].mid = 3; s[0].hi = 5; s[1].lo = 6; s[1].mid = 0; s[1].hi = 0;\n" \
  "  s[2].lo = 5; s[2].mid = 1; s[2].hi = 5;\n"                                                            \
  "  l = 4; w = 4; wide(0, 2, 0); wide(1, 0, 1); l = 0; w = 0; wide(2, 1, 2); l = 5; wide(0, 0, 3);\n}\n"

// - and ~ of a field or bit reached through FSR (or of an int1 element at
// a run-time index) work on the byte the field holds, as for a field named
// directly: the result is not cut to the field's bits.
#define FIELDS_THROUGH_FSR_NEGATED                                                                                 \
  "struct st { int8 lo : 3; int8 mid : 2; int8 hi : 3; } s[2], g;\nstruct ot { int8 a : 1; int8 b : 7; } os[2];\n" \
  "int1 fl[2];\nint8 r[8];\nint16 w;\n#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                                 \
  "void negate(int8 i, int8 n) {\n  r[n] = -s[i].lo + ~s[i].mid;\n  r[n + 2] = 1 + ~s[i].hi + -os[i].b;\n"         \
  "  r[n + 4] = -os[i].a + -fl[i] + (~s[i].mid + 1);\n  w = -s[i].hi;\n  r[n + 6] = w + -g.lo + ~g.mid;\n}\n"      \
  "void main(void) {\n  s[0].lo = 0; s[0].mid = 3; s[0].hi = 5; s[1].lo = 6; s[1].mid = 0; s[1].hi = 7;\n"         \
  "  os[0].a = 0; os[0].b = 0x55; os[1].a = 1; os[1].b = 9; fl[0] = 0; fl[1] = 1; g = s[1];\n"                     \
  "  negate(0, 0); g = s[0]; negate(1, 1);\n}\n"

// 0 - x of a bit or bit field (an int1 element at a run-time index, a field
// through FSR, an int1 variable), into a byte, a local, a field and inside
// wider sums: the value is formed in W, not complemented in place.
#define BITS_SUBTRACTED_FROM_ZERO                                                                                  \
  "struct st { int8 lo : 3; int8 mid : 2; int8 hi : 3; } s[2], g;\nstruct ot { int8 a : 1; int8 b : 7; } os[2];\n" \
  "int1 fl[3], b;\nint8 r[8];\nint16 w;\n#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                              \
  "void f(int8 i, int8 n) {\n  int8 m;\n  m = 0 - fl[i];\n  r[n] = m;\n  r[n + 2] = (0 - fl[i]) + w;\n"            \
  "  r[n + 4] = ((6 & 57) - fl[i]) + w + (0 - s[i].hi) + (0 - os[i].a);\n"                                         \
  "  g.lo = 0 - fl[i];\n  r[n + 6] = g.lo + (0 - b);\n}\n"                                                         \
  "void main(void) {\n  s[0].lo = 0; s[0].mid = 3; s[0].hi = 5; s[1].lo = 6; s[1].mid = 0; s[1].hi = 7;\n"         \
  "  os[0].a = 0; os[0].b = 0x55; os[1].a = 1; os[1].b = 9; fl[0] = 0; fl[1] = 1; fl[2] = 1; b = 1;\n"             \
  "  w = 0x1234; g = s[0];\n  f(0, 0); f(1, 1);\n}\n"

// Fields through FSR that were read right before and must stay so: a
// switch on one, one as an argument, in arithmetic, a masked bit of one
// tested, one beside a word and a constant above a byte, named fields.
#define FIELDS_THROUGH_FSR_ALREADY_RIGHT                                                                          \
  "struct st { int8 lo : 3; int8 mid : 2; int8 hi : 3; } s[2], g;\nint8 r[6];\nint16 w;\n"                        \
  "#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                                                                   \
  "int8 twice(int8 v) { return v + v; }\n"                                                                        \
  "void uses(int8 i, int8 n) {\n"                                                                                 \
  "  switch (s[i].hi) { case 5: r[n] = 1; break; case 0: r[n] = 2; break; default: r[n] = 3; }\n"                 \
  "  r[n + 2] = twice(s[i].lo) + (s[i].hi & 5) + (s[i].lo | 8);\n  r[n + 4] = 0;\n"                               \
  "  if (s[i].hi & 4) r[n + 4] = 1;\n  if (g.hi & 4) r[n + 4] |= 2;\n  if ((s[i].lo & 2) == 2) r[n + 4] |= 4;\n"  \
  "  if (w > s[i].hi) r[n + 4] |= 8;\n  if (s[i].hi < 300) r[n + 4] |= 16;\n  if (g.hi > g.lo) r[n + 4] |= 32;\n" \
  "  if (s[i].lo <= 5) r[n + 4] |= 64;\n}\n"                                                                      \
  "void main(void) {\n  s[0].lo = 0; s[0].mid = 3; s[0].hi = 5; s[1].lo = 6; s[1].mid = 0; s[1].hi = 7;\n"        \
  "  g = s[1]; w = 6;\n  uses(0, 0); g = s[0]; uses(1, 1);\n}\n"

// Stores through FSR on the banked parts, where FSR is loaded from its save
// byte right before the access: a value that needs no bank (a constant, a
// scratch byte) is loaded behind FSR; one read from a banked variable, one
// behind a skip and one at a join stay in front of it.
#define STORES_THROUGH_FSR_AFTER_LOADS                                                                        \
  "int8 a[4];\nint16 w[3];\nint8 src, c;\nint1 f;\n"                                                          \
  "#ifdef __LUSK__\n#locate a = 0x30\n#locate w = 0x34\n#locate src = 0x18\n#locate c = 0x19\n#endif\n"    \
  "void fill(int8 i, int8 j, int8 k) {\n"                                                                       \
  "  a[i] = 0x21;\n  w[j] = (int16)src + 1000;\n  a[k] = src;\n  a[j] = src;\n  a[j] = f;\n"                  \
  "  a[k + 3] = c == 3 ? 0x44 : 0x55;\n  w[k] = w[j] ^ 0x1234;\n  w[i] = 0x0102;\n}\n"                         \
  "void main(void) {\n  src = 0x5A; c = 2; f = 1;\n  fill(2, 1, 0);\n  c = 3; f = 0;\n  fill(1, 2, 0);\n}\n"

// Elements of two and four bytes in upper banks: FSR steps from byte to
// byte, with bank selects for the other operands in between, in loops and
// behind conditions.
#define WIDE_ELEMENTS_STEP_FSR                                                                                \
  "int32 l[2];\nint16 w[2];\nint32 far;\nint16 near;\nint8 n;\n"                                              \
  "#ifdef __LUSK__\n#locate l = 0x30\n#locate w = 0x38\n#locate far = 0x18\n#locate near = 0x1C\n"             \
  "#locate n = 0x1E\n#endif\n"                                                                                 \
  "void step(int8 i, int8 k) {\n"                                                                               \
  "  l[k] = l[i] + far;\n  w[k] += near;\n  if (w[i] > near) w[k] ^= w[i]; else l[i] -= 0x01020304;\n"        \
  "  far = l[k] | l[i];\n  near = w[i] - w[k];\n}\n"                                                           \
  "void main(void) {\n  int8 i;\n  far = 0x11223344; near = 0x5566;\n"                                          \
  "  for (i = 0; i < 2; i++) { l[i] = far + i; w[i] = near - i; }\n"                                           \
  "  for (n = 0; n < 2; n++) step(n, 1 - n);\n  step(1, 1);\n}\n"

// Stores through FSR into banks 1..3 on parts whose only bytes shared by
// every bank are 0x0D-0x0F: W waits for the FSR load in a byte that every
// bank reaches, never in one of FSR's new bank.
#define STORES_INTO_OTHER_BANKS_FEW_SHARED                                                                    \
  "int8 a[8];\nint8 b[4];\nint8 c[4];\nchar init[] = \"v1.2!\";\nint8 tab[4] = {5, 6, 7, 8};\n"              \
  "#ifdef __LUSK__\n#locate a = 0x30\n#locate b = 0x50\n#locate c = 0x70\n#endif\n"                          \
  "void main(void) {\n  int8 i;\n  for (i = 0; i < 5; i++) a[i] = init[i];\n"                                  \
  "  i = 2; a[5] = tab[i];\n  i = 3; a[6] = tab[i] + init[i];\n  a[7] = init[4];\n"                            \
  "  for (i = 0; i < 4; i++) { b[i] = a[i] + tab[i]; c[3 - i] = b[i] ^ init[i]; }\n"                           \
  "  i = 1; b[i] += tab[i]; c[i] ^= a[i + 2]; c[i + 1] -= init[i];\n}\n"

// The same with elements of two and four bytes (the scratch area grows
// past the shared bytes on those parts).
#define WIDE_STORES_INTO_OTHER_BANKS_FEW_SHARED                                                               \
  "int16 w[4];\nint8 a[4];\nint32 l[2];\nint16 k;\nint8 tab[4] = {5, 6, 7, 8};\n"                             \
  "#ifdef __LUSK__\n#locate w = 0x30\n#locate a = 0x50\n#locate l = 0x70\n#endif\n"                          \
  "void main(void) {\n  int8 i;\n  k = 300;\n  for (i = 0; i < 4; i++) { w[i] = k + tab[i]; a[i] = 0; }\n"                \
  "  i = 1; w[i] += k; a[i] = tab[i]; a[i] += tab[i + 1]; w[i + 2] -= a[i];\n"                                \
  "  l[i] = 0x11223344; l[i] ^= 0x01020304; l[i - 1] = k;\n}\n"

// Direct accesses right behind accesses through FSR (the bank is unknown
// there, every bank bit is selected) and between banks that
// differ in one bit only, up to bank 7 on the eight-bank part.
#define BANK_BITS_AFTER_FSR(A, B, C, D, X, Y, Z)                                                             \
  "int8 a[4];\nint8 b[4];\nint8 c[4];\nint8 d[4];\nint8 x, y, z;\n"                                          \
  "#ifdef __LUSK__\n#locate a = " A "\n#locate b = " B "\n#locate c = " C "\n#locate d = " D "\n"              \
  "#locate x = " X "\n#locate y = " Y "\n#locate z = " Z "\n#endif\n"                                          \
  "void main(void) {\n  int8 i;\n  x = 1; y = 2; z = 3;\n"                                                     \
  "  for (i = 0; i < 4; i++) {\n    d[i] = i + x;\n    y += d[i];\n    b[i] = y ^ z;\n    z += b[i];\n"       \
  "    c[i] = z - x;\n    x ^= c[i];\n    a[i] = x + y;\n    y -= a[i];\n  }\n}\n"
#define BANK_BITS_AFTER_FSR_EIGHT_BANKS BANK_BITS_AFTER_FSR("0x30", "0x90", "0xD0", "0x70", "0xB8", "0xF8", "0x58")
#define BANK_BITS_AFTER_FSR_FOUR_BANKS BANK_BITS_AFTER_FSR("0x30", "0x14", "0x50", "0x70", "0x78", "0x1C", "0x58")
#define BANK_BITS_AFTER_FSR_TWO_BANKS BANK_BITS_AFTER_FSR("0x30", "0x14", "0x34", "0x18", "0x38", "0x1C", "0x3C")

// Elements reached by an index the constant pass knows (a local set just
// before): stored, read, compounded, the stored value used on, beside ?:
// and if/else joins, members and bit fields of structure elements, beside
// indexes it does not know (a loop); the arrays lie in other banks.
#define KNOWN_INDEXES(A, W, R, MORE_DECLARED, MORE_PLACED, WIDE)                                              \
  "int8 a[4];\nint16 w[3];\nint8 r[8];\n" MORE_DECLARED                                                     \
  "#ifdef __LUSK__\n#locate a = " A "\n#locate w = " W "\n#locate r = " R "\n" MORE_PLACED "#endif\n"        \
  "void wide(int8 c) {\n" WIDE "}\n"                                                                          \
  "void bytes(int8 c) {\n  int8 k;\n  k = 2; a[k] = c + 5;\n  k = 1; a[k] += a[2];\n"                          \
  "  k = 2; r[0] = (a[k] += 3);\n  k = 1; a[k] = c ? a[2] : 9;\n  k = 3; r[1] = a[1] + a[2] + a[k];\n"         \
  "  for (k = 0; k < 3; k++) a[k] ^= k + c;\n  k = 3; a[k] = a[0] + a[1];\n  k = 3; r[2] = a[k] - c;\n}\n"    \
  "void words(int8 c) {\n  int8 k;\n  k = 1; w[k] = 0x1234;\n  k = 2; w[k] -= w[1] + c;\n"                     \
  "  k = 2; if (c & 1) w[k] = 7; else w[k] = w[1] >> 4;\n  k = 1; r[3] = (int8)w[k] ^ (int8)(w[2] >> 8);\n}\n" \
  "void main(void) {\n  int8 i;\n  for (i = 0; i < 4; i++) a[i] = 0;\n  for (i = 0; i < 3; i++) w[i] = 0;\n" \
  "  bytes(3); words(3);\n  r[4] = a[0] ^ a[2];\n  bytes(4); words(4);\n"                                     \
  "  r[5] = a[1] + a[3] + (int8)w[0] + (int8)w[2];\n  wide(5);\n}\n"
#define KNOWN_INDEXES_WIDE(A, W, R, L, S)                                                                      \
  KNOWN_INDEXES(A, W, R, "int32 l[2];\nstruct s { int8 f; int16 g; int8 b : 3; int8 c : 5; } st[2];\n",         \
                "#locate l = " L "\n#locate st = " S "\n",                                                        \
                "  int8 k;\n  for (k = 0; k < 2; k++) { l[k] = 0; st[k].f = 0; st[k].g = 1000; st[k].b = 0; "     \
                "st[k].c = 0; }\n"                                                                                 \
                "  k = 1; l[k] = 0x11223344;\n  k = 1; l[k] ^= c;\n  k = 0; l[k] = l[1] + c;\n"                  \
                "  k = 1; st[k].f = c;\n  k = 1; st[k].g += 500;\n  k = 1; st[k].b = c;\n  k = 1; st[k].c += 7;\n" \
                "  k = 1; r[6] = (int8)(l[k] >> 8) + (int8)l[0];\n"                                               \
                "  k = 1; r[7] = st[k].f + (int8)st[1].g + st[1].b + st[1].c;\n")

// The same where the element is read or written around jumps: ?:, if,
// && and ||, a loop, and stored behind the join of a ?: that read it.
#define KNOWN_INDEXES_BESIDE_JUMPS(A, W, R)                                                                    \
  "int8 a[4];\nint16 w[3];\nint8 r[8];\n"                                                                   \
  "#ifdef __LUSK__\n#locate a = " A "\n#locate w = " W "\n#locate r = " R "\n#endif\n"                      \
  "void f(int8 c, int8 n) {\n  int8 k;\n"                                                                     \
  "  k = 1; a[k] = c ? 1 : 2;\n  k = 2; a[k] += c ? 3 : c;\n  k = 1; if (a[k] & 1) r[n] = 1;\n"                \
  "  k = 2; r[n + 1] = (a[k] > 2) ? a[k] : 7;\n  k = 1; w[k] = c ? 0x1234 : w[0];\n"                           \
  "  k = 2; w[k] += (c & 1) ? w[1] : 5;\n  k = 1; r[n + 2] = a[k] && c;\n"                                     \
  "  k = 0; a[k] = (a[k] < c) || (a[2] == c);\n  k = 1; while (a[k]) a[k]--;\n  k = 3; a[k] = a[k] ? 5 : c;\n"    \
  "  k = 2; w[k] = (w[k] & 1) ? 3 : w[k] + c;\n  r[n + 3] = a[0] + a[2] + a[3] + (int8)w[2];\n}\n"           \
  "void main(void) {\n  int8 i;\n  for (i = 0; i < 4; i++) a[i] = i;\n  for (i = 0; i < 3; i++) w[i] = i;\n"   \
  "  for (i = 0; i < 8; i++) r[i] = 0;\n  f(3, 0);\n  f(0, 4);\n}\n"

// Joins, loops and ?: right behind accesses through FSR (the bank unknown
// where the jumps leave), with the arms and bodies in other banks and
// elements reached through FSR again right behind the labels.
#define JOINS_AFTER_FSR(A, B, X, Y, Z, R)                                                                     \
  "int8 a[4];\nint8 b[4];\nint8 x, y, z;\nint8 r[4];\n"                                                      \
  "#ifdef __LUSK__\n#locate a = " A "\n#locate b = " B "\n#locate x = " X "\n#locate y = " Y "\n"             \
  "#locate z = " Z "\n#locate r = " R "\n#endif\n"                                                             \
  "void step(int8 i, int8 j, int8 c) {\n  a[i] = c;\n  if (c & 1) y = b[j];\n  b[i] += y;\n"                    \
  "  a[j] = (c > 2) ? x : z;\n  while (c--) {\n    b[j] ^= a[i];\n    if (b[j] & 4) break;\n    x++;\n  }\n"  \
  "  a[i] += (c & 2) ? 2 : x;\n  b[j] = a[i] + ((c & 1) ? 1 : z);\n  r[i] = a[j] + b[i];\n}\n"                                                                                 \
  "void main(void) {\n  int8 k;\n  x = 5; y = 6; z = 7;\n  for (k = 0; k < 4; k++) { a[k] = k; b[k] = k * 3; }\n" \
  "  step(0, 1, 3);\n  step(1, 2, 0);\n  step(2, 3, 6);\n  step(3, 0, 1);\n}\n"

// The value of a store into a wide element reached through FSR, used on:
// whole, narrowed to a byte, compounded, in a condition.
#define WIDE_STORES_THROUGH_FSR_USED_ON                                                                       \
  "int8 q[10];\nint16 w[2];\nint32 l[2];\nint16 u2;\nint32 m;\n"                                                \
  "#ifdef __LUSK__\n#locate q = 0x30\n#locate w = 0x3A\n#locate l = 0x50\n#endif\n"                           \
  "void words(int8 k, int8 c) {\n  int8 x;\n  int16 u, v;\n  u = 300; v = 7; w[0] = 0; w[1] = 0;\n"              \
  "  x = (w[k] = u + v); q[0] = x;\n  q[1] = (int8)(w[k] += v);\n  q[2] = (w[k] = u);\n"                         \
  "  u2 = (w[k] = v + 0x120);\n  q[c] = (int8)(w[k] = u % v);\n"                                                 \
  "  if ((w[k - 1] = u + v) == 0x133) q[3] = 1; else q[3] = 2;\n}\n"                                             \
  "void longs(int8 k, int32 a, int16 u) {\n"                                                                     \
  "  q[6] = (int8)(l[k] = a + u);\n  m = (l[k - 1] = a ^ u);\n  q[7] = (int8)(l[k] -= a) + 1;\n"               \
  "  q[8] = (int8)((l[k] = a + u) >> 8);\n  q[9] = (int8)(l[k - 1] += u);\n}\n"                               \
  "void main(void) {\n  q[4] = 0;\n  words(1, 5);\n  longs(1, 0x12345678, 0x1F0);\n}\n"

// Reads through FSR after a reload: W may be given up when the access
// itself loads W, never when the access reads W (a value waiting beside the
// element) or leaves W alone (a test of the element).
#define READS_THROUGH_FSR_BESIDE_W                                                                            \
  "int8 a[4];\nint8 r[6];\nint8 v, m;\n"                                                                       \
  "#ifdef __LUSK__\n#locate a = 0x30\n#locate r = 0x34\n#locate v = 0x18\n#locate m = 0x19\n#endif\n"        \
  "void mix(int8 i, int8 j) {\n"                                                                                \
  "  r[0] = v ^ a[i];\n  r[1] = (m + 3) + a[j];\n  r[2] = a[i] - v;\n  r[3] = a[i] + a[j];\n"                   \
  "  if (a[j]) r[4] = v | a[i]; else r[4] = 9;\n  r[5] = ~a[j] + a[i];\n  a[i] += v;\n  a[j] = a[j] ^ m;\n}\n"  \
  "void main(void) {\n  v = 0x5A; m = 0x21;\n  a[0] = 1; a[1] = 2; a[2] = 0x40; a[3] = 0x80;\n"                \
  "  mix(1, 2);\n  mix(3, 0);\n}\n"

// Loads of W with what it already holds go (wide constants, copies, across
// statements, behind a store through FSR); kept where W may hold something
// else by then: behind a ?: join, a skipped load (an int1 widened), a call,
// the register changed in between, the same offset in another bank.
#define LOADS_OF_WHAT_W_HOLDS                                                                                 \
  "int32 l[2];\nint16 h;\nint8 x, y, hb, r[12];\nint1 f;\n"                                                     \
  "#ifdef __LUSK__\n#locate x = 0x18\n#locate y = 0x19\n#locate hb = 0x38\n#locate r = 0x30\n#endif\n"         \
  "void clobber(void) { hb ^= 0x0F; }\n"                                                                         \
  "void run(int8 p, int8 q) {\n  int8 i, a, b;\n"                                                               \
  "  l[0] = 0xFFFFFFFF; l[1] = 0xFF00FFFF; h = 0x7F7F;\n"                                                        \
  "  a = p; b = a; r[0] = b + a;\n"                                                                              \
  "  x = p ? 0x66 : 0x55; y = 0x55; r[1] = y - x;\n"                                                             \
  "  f = q; y = 1; h = f; y = 1; r[2] = y + (int8)h;\n"                                                          \
  "  x = 0x33; clobber(); y = 0x33; r[3] = x + y;\n"                                                              \
  "  a = p; a++; b = a; r[4] = b;\n"                                                                               \
  "  hb = q; x = p; y = hb; r[5] = y;\n"                                                                           \
  "  x = p; y = x; if (y) r[6] = 1; else r[6] = 2;\n"                                                               \
  "  for (i = 0; i < 3; i++) { r[7 + i] = 0x11; x = 0x11 + i; }\n  r[10] = x;\n}\n"                               \
  "void main(void) {\n  run(0, 0);\n  r[11] = r[0] ^ r[1] ^ r[2] ^ r[3] ^ r[4] ^ r[5] ^ r[6];\n  clobber();\n  run(9, 1);\n}\n"

// Elements stored by a run-time index on parts whose FSR carries the bank
// at once: a value worked out in temporaries comes before the FSR load
// (into upper banks, an unplaced array, bank 0, bit fields and members of
// structures, the stored value used on); kept behind the FSR load: a value
// that reads an element (also the element itself: a compound assignment),
// one with an increment, a value of two bytes.
#define VALUES_BEFORE_THE_ELEMENT                                                                             \
  "struct s { int8 lo : 3; int8 hi : 5; int8 b; };\n"                                                           \
  "int8 up[4], low[4], far[3];\nstruct s rec[2];\nint16 wide[2];\nint8 x, k, r[8];\n"                          \
  "#ifdef __LUSK__\n#locate up = 0x70\n#locate low = 0x1C\n#locate rec = 0x50\n#locate r = 0x30\n"                \
  "#locate wide = 0x78\n#endif\n"                                                                              \
  "void put(int8 i, int8 j) {\n  int8 c;\n"                                                                     \
  "  for (c = 0; c < 3; c++) up[c] = ((int8)(c << 2) ^ 86);\n"                                                 \
  "  low[i] = (int8)(j << 3) ^ 0x21;\n  far[i] = (j << 1) + (i << 2);\n"                                         \
  "  up[i] = up[j] + (j << 1);\n  up[j] = (k++ << 1) | 1;\n  x = (up[3] = (j << 2) - i);\n"                       \
  "  rec[i].hi = (j << 2) ^ 0x1F;\n  rec[j - 1].b = (int8)(i << 4) | rec[i].lo;\n"                               \
  "  wide[i] = (int16)(j << 3) + 0x1F0;\n  r[4 + i] = (int8)(j << 5) - far[i];\n  up[j] ^= (int8)(i << 2) - j;\n}\n"                              \
  "void main(void) {\n  for (x = 0; x < 8; x++) r[x] = 0;\n  for (x = 0; x < 4; x++) low[x] = x;\n"          \
  "  rec[0].lo = 1; rec[1].lo = 6;\n  k = 5;\n  put(1, 2);\n  r[0] = x; r[2] = k;\n  put(0, 1);\n  r[3] = far[1];\n}\n"

// Elements stored by a run-time index with a value worked out after a read
// through FSR, which waits in the scratch bytes while FSR is loaded: a byte,
// a word, a word cut to a byte, the value used on, a ?:, a call, the index's
// own step, a member, through a pointer variable, a signed value; beside
// them values that keep their temporary (a bit field, four bytes).
#define VALUES_WAIT_IN_SCRATCH(UP, LOW, WIDE, REC, LONGS, R)                                                         \
  "struct s { int8 lo : 3; int8 hi : 5; int8 b; };\n"                                                                \
  "int8 up[4], low[4], r[10];\nint16 wide[2];\nstruct s rec[2];\nint32 lg[2];\nsigned int8 sg[2];\nint8 k;\n"        \
  "#ifdef __LUSK__\n#locate up = " UP "\n#locate low = " LOW "\n#locate wide = " WIDE "\n"                           \
  "#locate rec = " REC "\n#locate lg = " LONGS "\n#locate r = " R "\n#endif\n"                                       \
  "int8 f(int8 v) { return v + 3; }\n"                                                                               \
  "void bytes(int8 i, int8 j) {\n  int8 *p;\n"                                                                       \
  "  up[i] = low[j] + 1;\n  r[i] = (up[3 - i] = low[i] ^ low[j]) + 1;\n  up[k++] = low[i];\n"                        \
  "  r[2 + i] = f(low[j]);\n  up[i] = low[j] > 8 ? low[i] : 7;\n  rec[i].b = low[j] + rec[j & 1].b;\n"               \
  "  rec[j & 1].hi = low[i] + 1;\n  sg[i] = -low[j];\n  p = &up[j];\n  *p = low[i] - 5;\n}\n"                        \
  "void words(int8 i, int8 j) {\n"                                                                                   \
  "  wide[i] = ((int16)low[j] << 4) ^ 0x1234;\n  up[j] = (int8)(wide[i] ^ 0x0F0F);\n"                                \
  "  wide[j & 1] = wide[i] + low[i];\n  lg[i] = (int32)low[j] << 9;\n"                                               \
  "  r[4 + i] = (wide[i] = wide[j & 1]) >> 8;\n  r[6 + i] = sg[i] ^ 0x0F;\n}\n"                                      \
  "void main(void) {\n  int8 c;\n  for (c = 0; c < 4; c++) low[c] = c * 7 + 2;\n  k = 1;\n"                          \
  "  rec[0].b = 9;\n  rec[1].b = 4;\n  rec[0].lo = 1;\n  rec[1].lo = 6;\n  rec[0].hi = 3;\n  rec[1].hi = 30;\n"      \
  "  bytes(1, 2);\n  words(1, 2);\n  bytes(0, 3);\n  words(0, 3);\n  r[8] = k;\n  r[9] = rec[1].hi;\n}\n"

// Compound assignments through FSR whose right side reads through FSR too:
// where the right side only works out a value of the element's size, the
// element is read after it (+ - ^ | &, bytes, words, four bytes, signed,
// a member, through a pointer variable, the element itself on the right,
// the result used on); beside them the forms that keep the element's read
// first: a call, an increment or a store on the right, a bit field, a
// right side of another size.
#define UPDATES_AFTER_THE_RIGHT_SIDE                                                                          \
  "struct s { int8 lo : 3; int8 hi : 5; int8 b; };\n"                                                           \
  "int8 up[4], low[4], r[6];\nint16 wide[2], wsrc[2];\nint32 lg[2];\nsigned int8 sg[2];\nstruct s rec[2];\n"    \
  "int8 k, x;\n"                                                                                                \
  "#ifdef __LUSK__\n#locate up = 0x70\n#locate low = 0x74\n#locate wide = 0x78\n#locate sg = 0x7C\n"           \
  "#locate wsrc = 0x50\n#locate lg = 0x54\n#locate r = 0x30\n#locate rec = 0x36\n#locate k = 0x3A\n"            \
  "#locate x = 0x3B\n#endif\n"                                                                                 \
  "int8 f(int8 v) { return v + low[k & 3]; }\n"                                                                \
  "void bytes(int8 i, int8 j) {\n  int8 *p;\n"                                                                  \
  "  up[i] += low[j];\n  up[j] -= low[i];\n  up[i] ^= up[j];\n  up[i] |= low[j] << 1;\n"                        \
  "  up[j] &= low[i] + 0x3C;\n  up[i] += up[i];\n  r[i] = (up[j] += low[j]) + 1;\n"                             \
  "  up[i] += f(low[j]);\n  up[j] += low[k++];\n  up[i] -= (x = low[j]);\n"                                    \
  "  rec[i].b += low[j];\n  rec[j & 1].hi += low[i];\n  sg[i] -= (signed int8)low[j];\n"                        \
  "  p = &up[j];\n  *p += low[i];\n}\n"                                                                       \
  "void words(int8 i, int8 j) {\n"                                                                              \
  "  wide[i] += wsrc[j];\n  wide[j] -= wsrc[i] ^ 0x0F0F;\n  wide[i] ^= wide[j];\n}\n"                               \
  "void mixed(int8 i, int8 j) {\n  wide[j] += low[i];\n  wide[i] -= sg[j];\n  sg[i] += wsrc[j];\n"                   \
  "  up[j] ^= wsrc[i];\n  lg[i] ^= wide[j];\n  lg[j] -= sg[i];\n}\n"                                                \
  "void longs(int8 i, int8 j) {\n"                                                                              \
  "  lg[i] += (int32)low[j] << (i << 3);\n  lg[j] -= (int32)wsrc[i] << 8;\n  lg[i] |= lg[j];\n"                 \
  "  r[4 + i] = (int8)(lg[j] &= (int32)wsrc[j] + 3);\n}\n"                                                                                                  \
  "void main(void) {\n  int8 c;\n"                                                                             \
  "  for (c = 0; c < 4; c++) { up[c] = c * 9 + 1; low[c] = 0xF0 - c * 5; }\n"                                    \
  "  wide[0] = 0x1234; wide[1] = 0xFEDC; wsrc[0] = 0x8001; wsrc[1] = 0x00FF;\n"                                 \
  "  lg[0] = 0x12345678; lg[1] = 0xFFFF0001;\n  sg[0] = -5; sg[1] = 100;\n  k = 0;\n"                              \
  "  rec[0].b = 9; rec[1].b = 250; rec[0].lo = 1; rec[1].lo = 6; rec[0].hi = 3; rec[1].hi = 30;\n"             \
  "  bytes(1, 2);\n  words(1, 0);\n  longs(1, 0);\n  mixed(1, 0);\n"                                              \
  "  bytes(0, 3);\n  words(0, 1);\n  longs(0, 1);\n  mixed(0, 1);\n"                                               \
  "  r[2] = rec[0].hi; r[3] = rec[1].hi;\n}\n"

// Expressions written over several lines (the code generator's clean-up
// works line by line; temporaries live on into the next line), with a store
// to a temporary left behind where the value goes on in W.
#define EXPRESSIONS_OVER_SEVERAL_LINES                                                                        \
  "int16 x, w[2];\nint8 y, z, r[4];\nint32 l;\n"                                                                \
  "#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                                                                 \
  "void f(int16 a, int16 b, int8 p, int8 q) {\n"                                                                \
  "  x = (a + b)\n      - (b ^ 0x1234);\n"                                                                       \
  "  y = (p << 2)\n      + (q << 1);\n"                                                                          \
  "  z = (int8)((a << 1) ^\n      (b + 3)) + p;\n"                                                               \
  "  l = ((int32)a\n       * 3)\n       +\n       (b - p);\n"                                                   \
  "  w[q & 1] = (a\n      | b) - (p\n      << 3);\n"                                                             \
  "  if ((p << 1)\n      + q\n      > 20) r[0] = y; else r[0] = z;\n"                                            \
  "  r[1] = (int8)(x >> 8)\n      ^ (int8)(l\n      >> 16);\n"                                                   \
  "}\n"                                                                                                         \
  "void main(void) {\n  f(300, 7, 5, 9);\n  r[2] = y + z;\n  r[3] = (int8)w[1];\n  f(0x8001, 0xFFFF, 200, 2);\n}\n"

// Wide elements stored by a run-time index, where the index's copy in a
// scratch byte is written again before anything reads it.
#define WIDE_ELEMENTS_BY_INDEX                                                                                \
  "int16 res0[4];\nint32 q[2];\n"                                                                               \
  "#ifdef __LUSK__\n#locate res0 = 0x53\n#locate q = 0x30\n#endif\n"                                            \
  "void main(void) {\n  int8 c;\n"                                                                             \
  "  for (c = 0; c < 4; c++) res0[c] = ((int16)(c << 3) ^ 44074);\n"                                           \
  "  for (c = 0; c < 2; c++) q[c] = ((int32)(c << 2) ^ 0x12345678) + c;\n}\n"

// Results of two or four bytes cut to a byte on the way to a byte: worked
// out in a byte where only the low byte counts (sums, differences, logic,
// left shifts), kept whole where more bytes count (right shifts, products,
// quotients, a comparison of the word).
#define WORDS_CUT_TO_A_BYTE                                                                                   \
  "int8 r[14];\nsigned int8 s;\nsigned int8 g4[2];\n"                                                           \
  "#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                                                                 \
  "void cut(int16 w, int16 v, int32 l, int8 b) {\n  signed int8 a3;\n"                                          \
  "  a3 = b;\n  a3 = (a3 + (((int8)(66)) << 3));\n  r[0] = a3;\n"                                                 \
  "  r[1] = (int8)(w + 0x1234);\n  r[2] = (int8)((w ^ v) - 3);\n  r[3] = (int8)(w << 3);\n"                      \
  "  r[4] = (((int16)((2410436848 ^ g4[1]))) << 5);\n  r[5] = (int8)(int16)(l ^ 0x01020304);\n"                   \
  "  r[6] = (int8)(l + 0x00FF00FF);\n  r[7] = (int8)(w >> 3);\n  r[8] = (int8)(w * 3);\n  r[9] = (int8)(w / 3);\n" \
  "  if ((int8)(w + 3) == 0x10) r[10] = 1; else r[10] = 2;\n  if (w + 3 == 0x10) r[11] = 1; else r[11] = 2;\n"      \
  "  s = (signed int8)(w - 200);\n  r[12] = s;\n  r[13] = (int8)((w + v) ^ b);\n}\n"                                 \
  "void main(void) {\n  g4[1] = -3;\n  cut(0x1234, 0x00FF, 0x8899AABB, 5);\n  r[12] ^= r[0];\n"                    \
  "  cut(0x000D, 0xFF01, 0x11, 0xF0);\n}\n"

// int1 elements read by a run-time index (through the library routine,
// which moves FSR) into stores reached through FSR: a plain store by index,
// compound assignments by index and through a structure pointer, a value
// with the element inside; beside them stores the routine does not touch
// (a constant index, a byte value), which must stay where they were.
#define BIT_ELEMENTS_INTO_STORES_THROUGH_FSR                                                                 \
  "struct rec { int8 a; int16 w; } e[2];\nint1 fl[8];\nint1 f;\nint8 d[5];\nint8 r[10];\n"                            \
  "#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                                                              \
  "void main(void) {\n  int8 i, j, m;\n  struct rec *q;\n  for (i = 0; i < 8; i++) fl[i] = i & 1;\n"       \
  "  for (i = 0; i < 5; i++) d[i] = 0x70 + i;\n  e[0].a = 1; e[0].w = 0x1234; e[1].a = 2; e[1].w = 0x5601;\n" \
  "  i = 1; j = 3; m = 9; f = 1; q = &e[1];\n"                                                                        \
  "  d[i] = fl[j];\n  d[i + 2] = fl[i - 1];\n  d[(int8)(d[4] & 3)] = fl[(int8)(f & 7)];\n  d[i + 1] -= fl[j];\n  d[0] ^= fl[i + 4];\n"                    \
  "  q->w -= fl[j];\n  e[i - 1].w ^= fl[5];\n  d[4] = (fl[j] < m);\n  d[i] += fl[2];\n  e[i].a = m;\n"       \
  "  r[0] = d[0]; r[1] = d[1]; r[2] = d[2]; r[3] = d[3]; r[4] = d[4];\n  r[5] = fl[1] + fl[3] + fl[5];\n"        \
  "  r[6] = (int8)e[1].w; r[7] = (int8)(e[1].w >> 8); r[8] = (int8)e[0].w; r[9] = e[1].a;\n}\n"

// A bit of a variable stored into that variable (x = bit_test(x, 4), also
// negated, a member, the low byte of a word, a bit in its high byte): the
// bit is tested before the byte is written. Beside them a bit stored into
// another variable and a comparison stored into its own operand.
#define BIT_OF_ITS_OWN_TARGET                                                                                \
  "#ifndef __LUSK__\n#define bit_test(x, b) ((int8)(((x) >> (b)) & 1))\n#endif\n"                             \
  "struct s { int8 a; int8 f; } g;\nint8 r[8];\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"               \
  "void main(void) {\n  int8 x, y, z, c;\n  int16 w, v;\n"                                                       \
  "  x = 0xF3; y = 0xF3; z = 0x55; c = 9; g.a = 1; g.f = 0x10; w = 0x0102; v = 0x0200;\n"                       \
  "  x = bit_test(x, 4);\n  y = !bit_test(y, 4);\n  g.f = bit_test(g.f, 4);\n  w = bit_test(w, 1);\n"          \
  "  v = bit_test(v, 9);\n  z = bit_test(x, 0);\n  c = (c > 5);\n"                                             \
  "  r[0] = x; r[1] = y; r[2] = g.f; r[3] = (int8)w; r[4] = (int8)(w >> 8); r[5] = (int8)v;\n"                   \
  "  r[6] = z; r[7] = c + g.a;\n}\n"

// Stores into locals nothing reads go with the computations that only fed
// them (also parameters, a multiply or divide of the library); what else
// those computations do stays (a step of a global, a call, an assignment
// inside). Kept: a local read in the loop's next pass,
// through a label a goto reaches, after a switch, in one arm only, through
// a pointer, by #asm, passed on as an argument, updated in place and read
// at the end; a test that jumps past the dropped store stays.
#define STORES_NOBODY_READS                                                                                    \
  "int8 g, h, ra, r[12];\nint16 rw;\n"                                                                          \
  "#ifdef __LUSK__\n#locate r = 0x30\n#locate ra = 0x18\n#locate rw = 0x1A\n#endif\n"                          \
  "int8 bump(int8 v) { g += v; return g; }\n"                                                                   \
  "int8 twice(int8 v) { return v + v; }\n"                                                                      \
  "int8 deref(int8* p) { return *p + 1; }\n"                                                                    \
  "void by_asm(int8 a) {\n  int8 y;\n  y = a + 7;\n"                                                             \
  "#ifdef __LUSK__\n#asm\n  movf y,w\n  movwf ra\n#endasm\n#else\n  ra = y;\n#endif\n}\n"                      \
  "int8 run(int8 a, int8 b) {\n"                                                                                \
  "  int8 i, s, t, u, w, x, z, n, d1, d2, d3, d4, d5;\n  int8* q;\n  int16 lw;\n  int32 big;\n"             \
  "  a = a ^ 1;\n  d1 = (a ^ b) + (a << 2);\n  d2 = g++ + (h = a - 1);\n  d3 = bump(a) ^ 0x55;\n"                            \
  "  d4 = a; d4++; d4 += b;\n  big = ((int32)a << 8) - b;\n  d5 = (a > b) ? a - b : twice(b);\n"               \
  "  s = 0;\n  r[2] = 0;\n  for (i = 0; i < 3; i++) { r[2] = r[2] * 3 + s; s = a + i; }\n"                       \
  "  t = a;\n  if (b < 200) goto there;\n  t = 99;\nthere:\n  r[3] = t;\n"                                       \
  "  u = a + 2;\n  switch (b & 3) { case 0: u = 1; break; case 3: r[4] = u; u = 2; break; default: u = 3; }\n"   \
  "  r[4] += u;\n"                                                                                              \
  "  w = a + 1;\n  if (b & 1) r[5] = w;\n"                                                                      \
  "  if (a < b) { d1 = (a > 9) ? a : b; r[11] += 1; }\n"                                                        \
  "  x = a ^ b;\n  q = &x;\n  x = x + 1;\n  r[6] = deref(q);\n  x = 0;\n"                                            \
  "  z = a - b;\n  r[7] = twice(z);\n"                                                                          \
  "  n = a / 3;\n  lw = (int16)a * b;\n  n = a; n++; n += b; n ^= 3;\n  r[8] = n;\n"                               \
  "  lw = (int16)a << 4;\n  lw++;\n  rw = lw;\n"                                                                \
  "  a = (a << 1) ^ b;\n  b = 0;\n  return i + t;\n}\n"                                                        \
  "void main(void) {\n  g = 1; h = 2; r[11] = 0;\n  r[0] = run(200, 202);\n  r[1] = run(7, 3);\n"                          \
  "  r[9] = g; r[10] = h;\n  by_asm(5);\n}\n"

// 32-bit stores nobody reads whose ?: arms shift (by a constant and by a
// variable count, each with its reserved counter byte) beside kept shifts
// by a variable count before and after them; edge values of the parameters.
#define WIDE_STORES_NOBODY_READS                                                                      \
  "int8 r[9];\nint32 w;\nsigned int16 s;\n#ifdef __LUSK__\n#locate r = 0x10\n#locate w = 0x50\n#endif\n" \
  "int8 f(int8 a, signed int32 b, int8 n) {\n  int8 c;\n  int32 v, u;\n  c = 0;\n"                    \
  "  u = w << (n & 15);\n"                                                                          \
  "  b = ((s < (b ? ((signed int8)(0x7F)) : ((signed int8)(c)))) ? (((int32)((s - ((int32)(a))))) >> 31)" \
  " : ((int32)(w)));\n"                                                                            \
  "  v = (b > a) ? w >> n : u << (n & 7);\n  v = w >> n;\n"                                       \
  "  return ((int8)(v >> 8) ^ (int8)v) + (int8)(u >> 16);\n}\n"                                   \
  "void main(void) {\n  int8 k;\n  int8 as[4] = {0, 1, 0x7F, 0xFF};\n  int8 ns[3] = {0, 9, 31};\n"  \
  "  w = 0x80FF7F01;\n  s = -0x80;\n"                                                             \
  "  for (k = 0; k < 4; k++) r[k] = f(as[k], (signed int32)as[k] - 1, ns[k % 3]);\n"               \
  "  w = 0xFF;\n  s = 0x7FFF;\n"                                                                  \
  "  for (k = 0; k < 4; k++) r[k + 4] = f(as[k], 0, ns[(k + 1) % 3]);\n"                         \
  "  w = 0;\n  s = 0;\n  r[8] = f(0x80, 0x80000000, 1);\n}\n"

// Computations into locals nobody reads where the value is formed over the
// jumps of a ?: and the statement sits in a loop, reading elements by a
// run-time index; code after a `continue` that nothing reaches. Beside them
// what must stay: calls and steps in an arm, a value read on the next pass,
// elements read through a pointer or of a volatile array, a store through
// FSR around a dropped element read, code reached only by a goto or a case
// label (and the bank the dispatch leaves there).
#define DEAD_COMPUTATIONS_IN_LOOPS                                                                        \
  "int8 g, far, r[16];\nsigned int16 arr[6];\nvolatile int8 va[3];\nint16 rw;\n"                          \
  "#ifdef __LUSK__\n#locate r = 0x30\n#locate g = 0x18\n#locate rw = 0x1A\n#locate far = 0x70\n#endif\n"  \
  "int8 bump(int8 v) { g += v; return g; }\n"                                                             \
  "int8 pick(int8 c, int8 a) {\n  int8 i;\n  signed int8 l9;\n  int32 l10;\n"                             \
  "  l10 = ((int32)(c & 1)) & arr[5];\n"                                                                  \
  "  for (i = 0; i < 3; i++) {\n"                                                                         \
  "    l9 = ((signed int8)(((l10 > a) ? (1207050480 - arr[i]) : (-((int8)(c))))));\n  }\n"                \
  "  return i + a;\n}\n"                                                                                  \
  "int16 spread(signed int8 a14, int16 a15, int32 a16) {\n  int8 c20;\n  int16 l18;\n"                    \
  "  for (c20 = 0; c20 < 2; c20++) {\n    l18 = ((1420689392 - a14) ^ a16);\n  }\n"                       \
  "  a15 = ((0x7F ? ((int16)(c20)) : l18) | (a14 - ((int16)(c20))));\n  return (g & 61) + c20;\n}\n"      \
  "int8 run(int8 a, int8 b) {\n  int8 i, j, d, e, t, u, k;\n  int8* p;\n  t = 0;\n  u = 1;\n"             \
  "  for (i = 0; i < 4; i++) {\n    d = (a > i) ? arr[i] + b : (a ^ b);\n"                                \
  "    e = (b & i) ? bump(i) : g++;\n    t = (a > i) ? t + arr[i] : t - 1;\n"                             \
  "    r[i + 4] += (d = arr[i + 1] + 1, 2);\n    if (i == 2) continue;\n    u = u * 3 + i;\n  }\n"        \
  "  r[0] = t;\n  r[1] = u;\n  p = &r[9];\n"                                                              \
  "  for (j = 0; j < 2; j++) {\n    k = *p + j;\n    e = va[j] ^ b;\n  }\n"                               \
  "  r[2] = (b > 3) ? (d = a + 1) : b;\n"                                                                 \
  "  for (j = 0; j < 3; j++) {\n    if (1) continue;\n    r[3] = bump(j);\n  }\n"                         \
  "  for (j = 0; j < 3; j++) {\n    if (j == 1) goto inside;\n    continue;\n"                            \
  "  inside:\n    r[8] += j + a;\n  }\n"                                                                  \
  "  switch (b & 3) {\n    case 0: far = b; r[10] = 1; break;\n"                                          \
  "    case 1: r[10] = 2; break;\n    default: r[10] = 3;\n  }\n"                                         \
  "  return i + j;\n}\n"                                                                                  \
  "void main(void) {\n  int8 k;\n  g = 1;\n  far = 0;\n"                                                              \
  "  for (k = 0; k < 6; k++) arr[k] = k * 7 - 20;\n  for (k = 0; k < 16; k++) r[k] = k;\n"                \
  "  r[11] = run(3, 5);\n  r[12] = run(1, 2);\n  r[13] = pick(3, 0);\n  rw = spread(-3, 7, 100000);\n"    \
  "  r[14] = g;\n}\n"

// Stores into globals written whole again before anything reads them: of
// 32 bits, a bit, and a chain into a 16-bit global. What must stay: a
// store a call between reads, one read between, one a pointer reads
// between, one a jump passes over, one a loop reads.
#define GLOBALS_WRITTEN_AGAIN                                                                                   \
  "int8 g8, h8, r[8];\nint16 g16;\nint32 g32;\nint1 b1;\nint8* gp;\n"                                           \
  "#ifdef __LUSK__\n#locate r = 0x30\n#locate g8 = 0x18\n#locate h8 = 0x19\n#locate g16 = 0x1A\n"               \
  "#locate g32 = 0x50\n#endif\n"                                                                                \
  "int8 peek(void) { return g8; }\n"                                                                            \
  "void main(void) {\n  int8 a, k;\n  for (k = 0; k < 8; k++) r[k] = 0;\n"                                      \
  "  g32 = 5;\n  g32 = 70000;\n  b1 = 1;\n  b1 = 0;\n  g16 = g32;\n  g16 += 3;\n  g16 = g16 - 1;\n"             \
  "  g8 = 3;\n  r[0] = peek();\n  g8 = 4;\n"                                                                    \
  "  g8 = 7;\n  a = g8;\n  g8 = 9;\n  r[1] = a;\n"                                                              \
  "  h8 = 1;\n  gp = &h8;\n  h8 = 2;\n  r[2] = *gp;\n  h8 = 5;\n  r[3] = *gp;\n  h8 = 6;\n"                     \
  "  g8 = 11;\n  if (r[1] == 7) goto skip;\n  g8 = 12;\nskip:\n  r[4] = g8;\n"                                  \
  "  g8 = 13;\n  for (k = 0; k < 2; k++) g8 = g8 + k;\n  r[5] = b1 + 1;\n}\n"

// A constant store right behind the join of an if (or if/else) whose arms
// leave different values in W, where the statement at the join compiles to
// nothing (a store nobody reads): jumps arrive there with their own W, so
// the literal is loaded again.
#define CONSTANT_STORE_AFTER_AN_IF(level)                                                                     \
  "int16 res[4];\nint8 g;\n#ifdef __LUSK__\n#opt " level "\n#locate res = 0x10\n#endif\n"                      \
  "void main(void) {\n  int8 c;\n  signed int8 m;\n"                                                          \
  "  for (c = 0; c < 4; c++) res[c] = ((int16)(c << 1) ^ 0xBABB);\n  g = 0xFF;\n  m = 6;\n"                  \
  "  if ((signed int8)c <= 0) {\n    m = 126;\n    m = 1;\n  }\n"                                            \
  "  m += (((int32)(-76)) >> 15);\n  m = 1;\n  res[0] ^= g;\n  res[1] ^= m;\n}\n"
#define CONSTANT_STORE_AFTER_AN_IF_ELSE(level)                                                                \
  "int16 res[4];\nint8 g;\n#ifdef __LUSK__\n#opt " level "\n#locate res = 0x10\n#endif\n"                      \
  "void main(void) {\n  int8 c, d;\n  signed int8 m, n;\n"                                                    \
  "  for (c = 0; c < 4; c++) res[c] = ((int16)(c << 1) ^ 0xBABB);\n  g = 0xFF;\n  d = c + 1;\n"              \
  "  if (d > 2) n = 3; else n = 1;\n  n += (((int32)(-76)) >> 15);\n  n = 1;\n  res[2] ^= g;\n  res[3] ^= n;\n" \
  "  if (d < 2) m = 3; else m = 1;\n  m += (((int32)(-76)) >> 15);\n  m = 3;\n  res[0] ^= g;\n  res[1] ^= m;\n}\n"

// A bit choosing one of two constants for W: alone, where its labels are
// also reached from a test before it (|| and &&), nested and added up.
const char kBitChoosesAConstant[] =
    "int8 r[16];\nint8 k;\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "void main(void) {\n  int8 x, y, t;\n"
    "  for (k = 0; k < 4; k++) {\n    x = k;\n    y = k << 1;\n"
    "    t = (x & 1) ? 5 : 9;\n    r[k] = t;\n"
    "    t = (x & 1) || (y & 4);\n    r[k + 4] = t;\n"
    "    t = (x & 1) && (y & 4);\n    r[k + 8] = t;\n"
    "    t = (x & 1) ? 3 : ((y & 4) ? 7 : 8);\n    t += (y & 4) ? 0x60 : 0x20;\n    r[k + 12] = t;\n  }\n}\n";

// int1 members negated in place through a run-time index and a pointer, at
// every bit position of their byte; beside them stores that read another
// element, another bit or a volatile index, and a member stored into
// itself, which must keep their own forms.
const char kBitMembersNegated[] =
    "struct flags8 { int1 b0; int1 b1; int1 b2; int1 b3; int1 b4; int1 b5; int1 b6; int1 b7; int8 level; };\n"
    "struct channel { int1 on; int1 busy; int8 level; };\n"
    "struct flags8 f[3];\nstruct channel d[4];\nint8 r[8];\nvolatile int8 vi;\n"
    "#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "void set_up(void) {\n  int8 i;\n"
    "  for (i = 0; i < 3; i++) {\n"
    "    f[i].b0 = i & 1; f[i].b1 = i > 0; f[i].b2 = 1; f[i].b3 = 0; f[i].b4 = i == 2;\n"
    "    f[i].b5 = 0; f[i].b6 = 1; f[i].b7 = i != 1; f[i].level = i + 40;\n"
    "    d[i].on = i & 1; d[i].busy = 1; d[i].level = i;\n  }\n"
    "  d[3].on = 0; d[3].busy = 0; d[3].level = 9;\n}\n"
    "int8 packed(struct flags8* q) {\n"
    "  return q->b0 + q->b1 * 2 + q->b2 * 4 + q->b3 * 8 + q->b4 * 16 + q->b5 * 32 + q->b6 * 64 + q->b7 * 128;\n}\n"
    "void main(void) {\n  int8 i, j;\n  struct flags8* p;\n  set_up();\n"
    "  for (i = 0; i < 3; i++) {\n    f[i].b0 = !f[i].b0;\n    if (i != 1) f[i].b3 = !f[i].b3;\n"
    "    f[i].b7 = !f[i].b7;\n  }\n"
    "  for (i = 0; i < 4; i++) d[i].on = !d[i].on;\n  d[2].busy = !d[2].busy;\n"
    "  p = &f[1];\n  p->b1 = !p->b1; p->b2 = !p->b2; p->b4 = !p->b4; p->b5 = !p->b5; p->b6 = !p->b6;\n"
    "  i = 2; j = 0;\n  f[j].b6 = !f[i].b6;\n  f[i].b5 = !f[i].b4;\n  f[i + 0].b3 = !f[i].b3;\n"
    "  f[i].b2 = f[i].b2;\n  vi = 1;\n  d[vi].busy = !d[vi].busy;\n"
    "  for (i = 0; i < 3; i++) r[i] = packed(&f[i]);\n"
    "  for (i = 0; i < 4; i++) r[i + 3] = d[i].on + d[i].busy * 2 + d[i].level * 4;\n"
    "  r[7] = f[2].level;\n}\n";

// Switches on values of two and four bytes: sparse cases, cases sharing
// their high bytes, a case of 0, no default; selectors in bank 0, in
// another bank, read through a pointer and worked out by an expression.
// Each case value, values beside them and between them go through.
const char kWideSwitches[] =
    "int8 r[16];\nint8 q[14];\nint16 g;\nint32 gl;\n"
    "#ifdef __LUSK__\n#locate r = 0x10\n#locate q = 0x30\n#locate g = 0x18\n#locate gl = 0x50\n#endif\n"
    "int8 sparse(int16 key) {\n  switch (key) {\n    case 1000: return 1;\n    case 7: return 2;\n"
    "    case 0x4000: return 3;\n    case 515: return 4;\n    case 60000: return 5;\n    case 0: return 6;\n"
    "    case 0x03E9: return 7;\n    default: return 9;\n  }\n}\n"
    "int8 small(int16* p) {\n  int8 v;\n  v = 0;\n  switch (*p) {\n    case 1: v = 1;\n    case 2: v += 2; break;\n"
    "    case 5: v = 5; break;\n    case 256: v = 8; break;\n  }\n  return v;\n}\n"
    "int8 longs(int32 key) {\n  switch (key) {\n    case 0x5678: return 1;\n    case 0x0078: return 2;\n"
    "    case 0x5600: return 3;\n    case 0xFFFF: return 4;\n    case 0: return 5;\n"
    "    case 0x8000: return 6;\n    default: return 7;\n  }\n}\n"
    "void main(void) {\n  int8 i;\n"
    "  const int16 keys[16] = {1000, 7, 0x4000, 515, 60000, 0, 0x03E9, 0x03E7, 8, 6, 0x4001, 0x3FFF, 0x0203, 0x0303,\n"
    "                          0xEA61, 0xE860};\n"
    "  for (i = 0; i < 16; i++) r[i] = sparse(keys[i]);\n"
    "  g = 1; q[0] = small(&g);\n  g = 2; q[1] = small(&g);\n  g = 5; q[2] = small(&g);\n  g = 256; q[3] = small(&g);\n"
    "  g = 0x0101; q[4] = small(&g);\n  g = 0x0500; q[5] = small(&g) * 16 + sparse(g + 1000 - 0x0500);\n"
    "  gl = 0x12345678; q[6] = longs(gl);\n  gl = 0x5600; q[7] = longs(gl);\n"
    "  gl = 0xFFFFFFFF; q[8] = longs(gl);\n  gl = 0x345678; q[9] = longs(gl) * 16 + longs(0x8000);\n"
    "  for (i = 0; i < 3; i++) {\n    g = i == 0 ? 0x0500 : i == 1 ? 5 : 0x0505;\n"
    "    switch (g) {\n      case 0x0500: q[10 + i] = 1; break;\n      case 5: q[10 + i] = 2; break;\n"
    "      default: q[10 + i] = 3;\n    }\n  }\n"
    "  gl = 0x8078;\n  switch (gl) {\n    case 0x78: q[13] = 1; break;\n    case 0x8078: q[13] = 2; break;\n"
    "    default: q[13] = 3;\n  }\n}\n";

// int1 values times each power of two from 2 to 128, added up, stored and
// passed on: globals, members of a constant element, members through a
// pointer and a run-time index, and a bit of a local.
const char kBitsTimesPowersOfTwo[] =
    "struct cell { int1 on; int1 busy; int8 level; };\n"
    "struct cell d[3];\nint1 g0, g1;\nint8 r[12];\n"
    "#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "int8 twice(int8 v) { return v + v; }\n"
    "void main(void) {\n  int8 i, k;\n  int1 b;\n  struct cell* p;\n"
    "  d[0].on = 1; d[0].busy = 0; d[1].on = 0; d[1].busy = 1; d[2].on = 1; d[2].busy = 1;\n"
    "  g0 = 1; g1 = 0;\n"
    "  r[0] = d[0].on + d[0].busy * 2 + d[1].on * 4 + d[1].busy * 8;\n"
    "  r[1] = d[2].on * 16 + d[2].busy * 32 + g0 * 64 + g1 * 128;\n"
    "  r[2] = g0 * 128 + d[2].busy * 64 + d[1].busy * 2;\n"
    "  p = &d[2];\n  r[3] = p->on * 4 + p->busy * 8 + 1;\n"
    "  for (i = 0; i < 3; i++) r[4 + i] = d[i].on * 2 + d[i].busy * 16;\n"
    "  for (i = 0; i < 2; i++) {\n    b = i == 1;\n    k = b * 32;\n    r[7 + i] = k + b * 4;\n  }\n"
    "  r[9] = twice(g0 * 8) + twice(g1 * 8);\n"
    "  r[10] = (d[0].on * 2) | (d[2].busy * 64);\n  r[11] = r[0] + d[1].busy * 128;\n}\n";

// Members of one element reached one statement after another: bits of
// one byte and of the next, a byte before them, a member four bytes on and
// back; the index changed between, a call that changes it, a pointer moved
// to another element, two ways joining before the next statement, the
// element read back after a store through FSR. The index is a local that
// lands in another bank than the arrays, which a byte array fills.
const char kMembersOneAfterAnother[] =
    "struct cell { int8 level; int1 on; int1 busy; int8 count; int1 fault; };\n"
    "struct wide { int1 flag; int8 a; int8 b; int8 c; int8 w; };\n"
    "int8 pad[12];\nstruct cell d[4];\nstruct wide e[2];\nint8 g;\nint8 r[10];\n"
    "#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "void bump(void) { g++; }\n"
    "void set_up(void) {\n  int8 i;\n  for (i = 0; i < 12; i++) pad[i] = i;\n"
    "  for (i = 0; i < 4; i++) {\n    d[i].on = i & 1;\n    d[i].busy = 0;\n    d[i].fault = i == 2;\n"
    "    d[i].level = i * 3 + pad[i];\n    d[i].count = 0;\n  }\n}\n"
    "void update(void) {\n  int8 i, k;\n"
    "  for (i = 0; i < 4; i++) {\n    if (d[i].on && !d[i].fault) d[i].busy = 1;\n"
    "    d[i].count = d[i].level + d[i].busy;\n    d[i].fault = !d[i].busy;\n  }\n"
    "  for (i = 0; i < 4; i++) {\n    k = pad[i] & 1;\n    if (k) d[i].on = 1; else d[i].busy = 1;\n"
    "    d[i].fault = 1;\n    d[i].level = 7;\n    d[i].level += d[i].count;\n  }\n}\n"
    "void main(void) {\n  int8 i;\n  struct cell* p;\n  set_up();\n  update();\n"
    "  i = pad[1];\n  d[i].on = 0;\n  i++;\n  d[i].on = 1;\n"
    "  g = 0;\n  d[g].busy = 1;\n  bump();\n  d[g].busy = 0;\n"
    "  p = &d[2];\n  p->fault = 1;\n  p->busy = p->on;\n  p = &d[3];\n  p->fault = 0;\n"
    "  for (i = 0; i < 2; i++) {\n    e[i].flag = 1;\n    e[i].w = i + 5;\n    e[i].a = e[i].w;\n"
    "    e[i].flag = e[i].a > 5;\n  }\n"
    "  for (i = 0; i < 4; i++) {\n    r[i] = d[i].level;\n"
    "    r[4 + i] = d[i].on + d[i].busy * 2 + d[i].fault * 4 + d[i].count * 8;\n  }\n"
    "  r[8] = e[0].flag + e[1].flag * 2 + e[0].a * 4;\n  r[9] = e[1].a + g;\n}\n";

// An element written through FSR whose index is another element of the
// same array (or a member of the same structure): the write may change
// the index, so the next element of that index forms its address again.
const char kIndexWrittenThroughFsr[] =
    "struct q { int8 at; int8 v[3]; };\n"
    "int8 g[2];\nstruct q s;\nint8 k;\nint8 r[6];\n"
    "#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "void fill(void) {\n"
    "  g[0] = 254; g[1] = 0xC9; k = 0;\n"
    "  s.at = 1; s.v[0] = 5; s.v[1] = 6; s.v[2] = 9;\n"
    "}\n"
    "void main(void) {\n"
    "  fill();\n"
    "  g[g[1] & 1]++;\n  g[g[1] & 1] = 7;\n"
    "  s.v[s.at - 1] = 1;\n  s.v[s.at - 1] += 2;\n"
    "  g[k] += 3;\n  g[k] ^= 1;\n"
    "  r[0] = g[0]; r[1] = g[1]; r[2] = s.v[1]; r[3] = s.at; r[4] = k; r[5] = s.v[0];\n"
    "}\n";

// Members of one element tested one after another where each test forms
// the element's address again: the second half of `&&` (a label nothing
// jumps to), of `||` (a label the first half jumps to), a test behind the
// join of an `if` (a label both ways reach, FSR left elsewhere on one),
// with the index in the other bank than the array, so that bank selects
// lie inside the address's forming; a member updated and then compared,
// in a function that returns a value and one called by jump.
const char kMembersTestedTogether[] =
    "struct key { int8 count; int1 state; int1 pressed; int1 held; int8 hold; };\n"
    "int8 pad[12];\nstruct key k[4];\nint8 other[2];\nint8 r[10];\n"
    "#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "int8 bump(int8 j) {\n  k[j].hold += 3;\n  if (k[j].hold >= k[j].count) return k[j].hold;\n  return 0;\n}\n"
    "void age(void) {\n  int8 i;\n"
    "  for (i = 0; i < 4; i++) {\n    k[i].hold += 8;\n    if (k[i].hold >= k[i].count * 4) k[i].held = 1;\n  }\n}\n"
    "void main(void) {\n  int8 i, n, m;\n"
    "  for (i = 0; i < 12; i++) pad[i] = i;\n  other[0] = 0;\n  other[1] = 0;\n"
    "  for (i = 0; i < 4; i++) {\n    k[i].count = i;\n    k[i].state = i & 1;\n    k[i].pressed = i > 1;\n"
    "    k[i].held = 0;\n    k[i].hold = pad[i + 4];\n  }\n"
    "  n = 0;\n  m = 0;\n"
    "  for (i = 0; i < 4; i++) {\n    if (k[i].state && !k[i].pressed) n++;\n"
    "    if (k[i].state || k[i].pressed) n += 2;\n    if (pad[i] & 2) other[i & 1]++; else k[i].held = 1;\n"
    "    if (k[i].held) n += 4;\n    if (k[i].pressed && k[i].count > 2) k[i].hold++;\n"
    "    if (!k[i].held || k[i].state) m += k[i].hold;\n  }\n"
    "  r[0] = n;\n  r[1] = m;\n  r[2] = other[0] + other[1] * 16;\n  r[7] = k[1].count + k[3].count * 16;\n"
    "  r[8] = bump(1) + bump(3) * 2;\n  age();\n  r[9] = k[0].hold + k[2].hold + k[0].held * 2 + k[3].held;\n"
    "  for (i = 0; i < 4; i++)\n    r[3 + i] = k[i].state + k[i].pressed * 2 + k[i].held * 4 + k[i].hold * 8;\n}\n";

// Constant operands of & | ^ on a value already combined with a constant
// by the same operation, of every width and sign, from parameters (not
// known at compile time); beside them forms that must keep their own
// operations: different operations, a wider constant, a widened operand,
// a read through a pointer and a volatile one.
const char kMasksOfMasks[] =
    "int8 r8[10];\nint16 r16[4];\nint32 r32[2];\nsigned int8 rs[2];\nvolatile int8 vol;\n"
    "struct pair { int8 lo; int16 wide; };\nstruct pair pr;\n"
    "#ifdef __LUSK__\n#locate r8 = 0x10\n#locate r16 = 0x30\n#locate r32 = 0x38\n#locate rs = 0x50\n#endif\n"
    "void f(int8 a, signed int8 s, int16 w, int32 l) {\n"
    "  int8* p;\n  p = &a;\n  vol = a + 1;\n  pr.lo = a ^ 0x5A;\n"
    "  r8[0] = (a & 0x54) & 3;\n  r8[1] = (a | 0x81) | 0x18;\n  r8[2] = (a ^ 0x0F) ^ 0xFF;\n"
    "  r8[3] = (0xF0 & a) & 0x3C;\n  r8[4] = ((a & 0x7E) & 0x3F) & 0x1F;\n  r8[5] = (a & 0x0F) | 0x30;\n"
    "  r8[6] = (vol & 0xF0) & 0x3C;\n  r8[7] = (pr.lo ^ 0x55) ^ 0x0F;\n  r8[8] = (*p & 0xF0) & 0x3C;\n"
    "  switch ((a & 0x54) & 3) {\n    case 0: r8[9] = 1; break;\n    case 1: r8[9] = 2; break;\n"
    "    default: r8[9] = 3;\n  }\n"
    "  rs[0] = (s & 0x7F) & 0xF0;\n  rs[1] = (s | 0x40) ^ 0x81;\n"
    "  r16[0] = (w & 0x0FF0) & 0xF0F0;\n  r16[1] = (w ^ 0x1234) ^ 0x1234;\n"
    "  r16[2] = ((int16)s & 0x1FF) & 0x0FF;\n  r16[3] = (a | 0x01) | 0x100;\n"
    "  r32[0] = (l | 0x00F00000) | 0x0000000F;\n  r32[1] = (l & 0xFFFF0000) & 0x00FFFFFF;\n"
    "}\n"
    "void main(void) {\n  f(0x12, 5, 0x0102, 0x10);\n  f(0xB7, -77, 0xA5C3, 0x8123F00F);\n}\n";

// Compound & | ^ of elements and members of two and four bytes reached
// through FSR, by a constant or a byte that changes the first byte alone,
// beside forms that change the upper bytes too (a constant reaching byte 1,
// & with a zero upper byte, a signed byte spread over the upper bytes, a
// word, an addition), and the assignment's value read whole.
const char kFirstByteThroughFsr[] =
    "struct rec { int8 k; int16 m; int32 l; };\n"
    "struct rec rs[2];\nint16 a[3];\nsigned int16 sa[2];\nint16 r16[2];\nint32 r32;\nint8 u;\n"
    "#ifdef __LUSK__\n#locate rs = 0x10\n#locate a = 0x30\n#locate sa = 0x36\n#locate r16 = 0x3A\n"
    "#locate r32 = 0x50\n#locate u = 0x70\n#endif\n"
    "void f(struct rec* p, int8 i, signed int8 s, int16 w) {\n"
    "  u = s + 0x41;\n"
    "  p->m |= 0x04;\n  p->m ^= 0x30;\n  p->m &= 0xFFF7;\n  p->l |= 0x80;\n  p->l &= 0xFFFFFF7E;\n"
    "  a[i] |= 0x40;\n  a[i] ^= u;\n  a[i + 1] |= u;\n  sa[i] &= -2;\n"
    "  a[i + 1] |= 0x100;\n  a[i] &= 0x00FF;\n  a[i + 1] ^= s;\n  sa[i] |= w;\n  sa[i + 1] += 4;\n"
    "  r16[i] = (a[i + 1] |= 0x05);\n  r32 = (p->l ^= 0x11);\n"
    "}\n"
    "void main(void) {\n"
    "  rs[0].k = 1; rs[1].k = 2;\n  rs[0].m = 0x8421; rs[0].l = 0x12345678; rs[1].m = 0xF00F; rs[1].l = 0xFEDCBA98;\n"
    "  a[0] = 0x1234; a[1] = 0xABCD; a[2] = 0x5A5A; sa[0] = -300; sa[1] = 0x7FFF;\n"
    "  f(&rs[0], 0, -3, 0x0880);\n  f(&rs[1], 1, 0x21, 0x4001);\n"
    "}\n";

// Scratch bytes that later code reads: an index or FSR's value kept over a
// call, across the jumps of a ?: and a loop's way back, a result a called
// function leaves in them (16 and 32 bits, and the library's divide), a
// value a function returns there, and the loops' own sums and steps.
const char kScratchReadLater[] =
    "int8 arr[6];\nint16 wide[3];\nint32 big;\nint8 r8[5];\nint16 r16[3];\nint32 r32;\n"
    "#ifdef __LUSK__\n#locate r16 = 0x30\n#locate r32 = 0x38\n#locate r8 = 0x50\n#endif\n"
    "int16 twice(int16 v) { return v + v; }\n"
    "int32 grow(int32 v, int8 k) { return (v << k) + k; }\n"
    "int8 pick(int8 i) { return arr[i] ^ i; }\n"
    "void main(void) {\n  int8 i, k;\n"
    "  for (i = 0; i < 6; i++) arr[i] = (i << 3) ^ 0x15;\n"
    "  for (i = 0; i < 3; i++) wide[i] = (int16)arr[i] * 300;\n"
    "  big = 100000;\n  r16[0] = 0;\n  for (i = 0; i < 3; i++) r16[0] += wide[i];\n"
    "  k = 2;\n  r8[0] = arr[k] > arr[k + 1] ? arr[k] : arr[k + 1];\n"
    "  r8[1] = pick(arr[1] & 3) + arr[k];\n  arr[k] = pick(k);\n  r8[2] = arr[k];\n"
    "  r16[1] = twice(wide[k - 1]) + wide[k];\n  r16[2] = wide[k] / (arr[1] | 1);\n"
    "  r32 = grow(big, k) + wide[k];\n"
    "  for (i = 0; i < 2; i++) big += (int32)arr[i] << i;\n"
    "  r8[3] = (int8)big;\n  r8[4] = (int8)(big >> 8);\n}\n";

// The same on parts with less RAM, also with 5-bit pointers (FSR's value
// kept in its save byte over bank selects).
#define SCRATCH_READ_LATER_SMALL                                                                         \
    "int8 arr[4];\nint16 wide[2];\nint8 r8[3];\nint16 r16[2];\n"                                         \
    "#ifdef __LUSK__\n#locate r16 = 0x30\n#locate r8 = 0x34\n#endif\n"                                   \
    "int16 twice(int16 v) { return v + v; }\n"                                                           \
    "void main(void) {\n  int8 i;\n"                                                                     \
    "  for (i = 0; i < 4; i++) arr[i] = (i << 3) ^ 0x15;\n"                                              \
    "  wide[0] = 1000; wide[1] = 40000;\n  r16[0] = 0;\n  for (i = 0; i < 2; i++) r16[0] += wide[i];\n"  \
    "  i = 1;\n  r8[0] = arr[i] > arr[i + 1] ? arr[i] : arr[i + 1];\n"                                   \
    "  arr[i] = arr[i + 2] ^ i;\n  r8[1] = arr[i];\n"                                                    \
    "  r16[1] = twice(wide[i]) + wide[i - 1];\n  r8[2] = (int8)(wide[i] / (arr[0] | 1));\n}\n"

// Wide sums, differences and logic formed straight in the temporary or
// variable they are stored into (arguments of a call, a local), beside a
// member that shares bytes with the operand at another rank; 32-bit steps
// whose carry or borrow runs through bytes the other operand leaves 0, in
// a bank of its own.
#define RESULTS_IN_THEIR_DESTINATION                                                                  \
  "struct split { int8 lo; int16 mid; };\nunion view { int16 whole; struct split s; };\n"            \
  "int16 r16[5];\nint32 r32[4];\nint16 a, b;\nint32 l;\nunion view u;\n"                            \
  "#ifdef __LUSK__\n#locate r16 = 0x30\n#locate r32 = 0x50\n#locate l = 0x70\n#endif\n"            \
  "int16 pass(int16 x, int32 y) { return x + (int16)(y >> 16); }\n"                                  \
  "void work(int16 x, int16 y, int32 z) {\n  int16 t;\n  a = x; b = y; l = z;\n"                     \
  "  r16[0] = pass(a + b, l - b);\n  r16[1] = pass(a ^ b, l + a);\n"                                 \
  "  t = a - b; r16[2] = t + (a & b);\n"                                                             \
  "  u.whole = x; u.s.mid = u.whole + y; r16[3] = u.whole; r16[4] = u.s.mid;\n"                       \
  "  l--; r32[0] = l;\n  l++; r32[1] = l;\n  l -= b; r32[2] = l;\n"                                \
  "  l += a; l = l - 0x10000; r32[3] = l;\n}\n"                                                       \
  "void main(void) {\n  work(0x12F4, 0x0F1D, 0x00FFFFFF);\n  work(0x0001, 0xFFFF, 0x01000000);\n}\n"

// Operands widened by a cast (signed or not) and results cut to fewer
// bytes than the widened operation: every pair of edge bytes, directly and
// through an index, beside wide constants of every byte pattern.
#define WIDENED_AND_CUT                                                                                \
  "int16 h[4];\n#ifdef __LUSK__\n#locate h = 0x30\n#endif\n"                                          \
  "const int8 edge[5] = {0, 1, 0x7F, 0x80, 0xFF};\nint8 b, c, r8, i, j;\nsigned int8 sb, sc, s8;\n"    \
  "signed int16 s16;\nint32 u32;\nsigned int32 l32;\nint8 a[3];\n"                                      \
  "void mix(int8 k, int32 v) { h[k] = ((h[k] << 3) | (h[k] >> 13)) ^ (int16)v ^ (int16)(v >> 16); }\n"   \
  "void take(signed int8 v, int16 w) { mix(2, (int8)v); mix(3, w); }\n"                                  \
  "void direct(void) {\n"                                                                             \
  "  u32 = (int32)b + (int32)c; mix(0, u32);\n  u32 = (int32)b - (int32)c; mix(0, u32);\n"               \
  "  r8 = (int32)b - 254; mix(0, r8);\n  r8 = 0x6A061A35 - ((signed int16)(b)); mix(1, r8);\n"           \
  "  s8 = 0xFF00FF01 - (signed int32)sb; mix(1, (int8)s8);\n"                                            \
  "  r8 = (int8)(0x80807F7F ^ (signed int16)sb) + c; mix(1, r8);\n"                                      \
  "  u32 = (int32)b + 254; mix(0, u32);\n  u32 = (int32)c - 254; mix(1, u32);\n}\n"                      \
  "void signed_ones(void) {\n"                                                                           \
  "  s16 = (signed int16)sb + (signed int16)sc; mix(2, (int16)s16);\n"                                   \
  "  l32 = (signed int32)sb - (signed int32)sc; mix(2, l32);\n"                                          \
  "  l32 = (signed int32)sb + 0x00FF00FE; mix(2, l32);\n"                                                \
  "  s8 = (signed int8)((signed int32)sc - (signed int16)sb) | (int8)~(signed int16)sb; mix(3, (int8)s8);\n" \
  "  take(0x5574A5F9 - ((signed int16)sb), (int32)c - (signed int16)sb);\n}\n"                        \
  "void indexed(void) {\n"                                                                               \
  "  a[a[2] % 3] = 0xFF7F8001 - (signed int16)a[a[2] % 2]; mix(3, a[j % 3]);\n"                         \
  "  u32 = (int32)a[j % 2] + (int32)a[1 - j % 2]; mix(3, u32);\n}\n"                                     \
  "void main(void) {\n  h[0] = 0; h[1] = 0; h[2] = 0; h[3] = 0;\n"                                     \
  "  for (i = 0; i < 5; i++)\n    for (j = 0; j < 5; j++) {\n"                                           \
  "      b = edge[i]; c = edge[j]; sb = b; sc = c; a[0] = b; a[1] = c; a[2] = j;\n"                     \
  "      direct(); signed_ones(); indexed();\n    }\n}\n"

// A constant less a value worked out in the scratch bytes (a ?: of longs),
// with constants whose bytes are 0, 0xFF and in between and values of
// every byte pattern.
#define CONSTANT_MINUS_VALUE                                                                           \
  "int32 r[4];\n#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                                          \
  "const int32 values[6] = {0, 1, 0x7F80FF01, 0x80000000, 0xFFFFFFFF, 0x00FF00FE};\n"                   \
  "int32 u;\nsigned int32 s;\nint8 j;\n"                                                                \
  "void put(int8 k, int32 v) { r[k] = (r[k] << 1) ^ v; }\n"                                             \
  "void main(void) {\n  for (j = 0; j < 4; j++) {\n    u = values[j]; s = -1 - (signed int32)values[5 - j];\n" \
  "    r[j] = 0;\n    put(j, 0x6A061A35 - (j & 1 ? u : s));\n    put(j, 0xFE00FF7F - (j & 2 ? s : u));\n"  \
  "    put(j, 0xFFFFFF00 - (j > 1 ? u : s));\n  }\n}\n"

// Values of two to four bytes chosen by ?: and stored into a variable:
// arms of constants, variables (the destination itself among them),
// widened bytes, sums and differences reading the destination, a ?: inside
// an arm, a chain of stores, a destination sharing bytes with an arm's
// operand at another rank (a union), locals, and a store an argument reads.
#define CONDITIONALS_IN_THEIR_DESTINATION                                                              \
  "struct split { int8 lo; int16 mid; };\nunion view { int16 whole; struct split s; };\n"            \
  "int16 r16[8];\nint32 r32[4];\nsigned int16 rs;\nint16 w, b;\nint32 l;\nunion view u;\n"        \
  "#ifdef __LUSK__\n#locate r16 = 0x30\n#locate r32 = 0x50\n#locate rs = 0x70\n#endif\n"          \
  "int16 twice(int16 x) { return x + x; }\n"                                                          \
  "void work(int8 c, int8 k, int16 x, signed int8 n) {\n  int16 t;\n  int32 m;\n"                   \
  "  w = x; b = x ^ 0x0F0F; l = 0x12345678; t = 7; m = 9;\n"                                         \
  "  l = c ? (int32)w : l; r32[0] = l;\n  m = c ? 0x01020304 : m; r32[1] = m;\n"                    \
  "  l = k ? l : (int32)k + 0x10000; r32[2] = l;\n"                                                  \
  "  w = c ? w + b : w - b; r16[0] = w;\n  t = k ? k : t; r16[1] = t;\n"                            \
  "  rs = c ? n : -300; t = (c & k) ? (k ? b : w) : 0x4321; r16[2] = t;\n"                           \
  "  r16[3] = b = c ? w ^ b : 0x00FF; r16[4] = b;\n"                                                 \
  "  u.whole = x; u.s.mid = c ? u.whole : 0x5A5A; r16[5] = u.whole; r16[6] = u.s.mid;\n"             \
  "  r16[7] = twice(t = k ? t : x);\n  r32[3] = m + t;\n}\n"                                       \
  "void main(void) {\n  work(1, 0, 0x1234, -5);\n  work(0, 3, 0xF00D, 100);\n  work(2, 2, 0x8001, -128);\n}\n"

// Variables read by the statement after the one that stored them: across
// banks, beside a store through a pointer into the same variable and
// through a union member sharing its byte, a volatile one, and a test of
// the value read.
#define VARIABLES_STORED_JUST_BEFORE                                                                    \
  "union pair { int8 b; int16 w; };\nint8 r8[8];\nint8 x, y;\nvolatile int8 v;\nunion pair u;\n"      \
  "#ifdef __LUSK__\n#locate r8 = 0x30\n#locate x = 0x50\n#locate y = 0x10\n#endif\n"                 \
  "void work(int8 a, int8 b) {\n  int8* p;\n  p = &x;\n"                                             \
  "  x = a + b;\n  r8[0] = x ^ 5;\n  y = x;\n  *p = b;\n  r8[1] = x + y;\n"                          \
  "  u.w = a;\n  u.b = b;\n  r8[2] = (int8)u.w;\n  v = a;\n  r8[3] = v - 1;\n"                        \
  "  x = a - b;\n  if (x) r8[4] = 1; else r8[4] = 2;\n  y = b;\n  r8[5] = y * 3;\n"                  \
  "  r8[6] = a;\n  r8[7] = r8[6] + r8[0];\n}\n"                                                        \
  "void main(void) {\n  work(3, 7);\n  work(5, 251);\n}\n"

// Elements updated from their own value: the address worked out once for
// both, the byte updated where it lies by a value in W, a constant or a
// scratch byte; the assignment's value read on, a signed element, a wide
// one, one at a pointer, in other banks and in a loop, at 0, 1, 0x7F, 0x80
// and 0xFF.
#define ELEMENTS_UPDATED_FROM_THEMSELVES                                                                   \
  "int8 a[6];\nsigned int8 s[6];\nint8 b[6];\nint16 w[3];\nint8 r8[4];\n"                                  \
  "#ifdef __LUSK__\n#locate a = 0x30\n#locate s = 0x50\n#locate b = 0x10\n#locate w = 0x70\n"              \
  "#locate r8 = 0x16\n#endif\n"                                                                            \
  "void work(int8 i, int8 j, int8 k) {\n  int8* p;\n"                                                      \
  "  a[i] += a[i] >> 1;\n  a[j] -= a[j] >> 2;\n  a[k] ^= a[k] << 1;\n  a[i] |= a[i] >> 3;\n"               \
  "  a[j] &= a[j] + 0x40;\n  s[i] += s[i] << 1;\n  s[j] -= s[j] & 0x70;\n  r8[0] = (a[k] += a[k] >> 1);\n" \
  "  b[j] -= 0x80;\n  b[k] += 0xFF;\n  b[i] ^= b[i] >> 4;\n  b[i] |= 0x80;\n  b[j] &= 0xFE;\n"             \
  "  w[i % 3] += w[i % 3] >> 1;\n"                                                                         \
  "  p = &a[k];\n  *p -= *p >> 1;\n  r8[1] += a[i] + b[j];\n"                                              \
  "  for (j = 0; j < 6; j++) { b[j] += b[j] >> 1; r8[2] ^= b[j]; }\n}\n"                                   \
  "void main(void) {\n  int8 i;\n"                                                                         \
  "  a[0] = 0; a[1] = 1; a[2] = 0x7F; a[3] = 0x80; a[4] = 0xFF; a[5] = 0x55;\n"                            \
  "  for (i = 0; i < 6; i++) { s[i] = a[5 - i]; b[i] = a[(i + 2) % 6]; }\n"                                \
  "  w[0] = 0xFFFF; w[1] = 0x8001; w[2] = 0x7FFF; r8[1] = 0; r8[2] = 0; r8[3] = 0x3C;\n"                   \
  "  work(0, 1, 2);\n  work(3, 4, 5);\n  work(5, 0, 4);\n  work(2, 3, 1);\n}\n"

// 16-bit elements updated by a constant or a value worked out in the
// scratch bytes (shifts, a sum): added, XORed, ORed and ANDed where they lie
// with FSR stepped from byte to byte, signed and unsigned, in bank 0 and
// other banks, at a pointer, in a loop that reads the element back, with
// carries out of 0xFF, 0x7FFF and 0xFFFF.
#define WORD_ELEMENTS_UPDATED_IN_PLACE                                                                     \
  "int16 w[4];\nsigned int16 s[4];\nint16 u[3];\nint16 r16[2];\n"                                         \
  "#ifdef __LUSK__\n#locate w = 0x10\n#locate s = 0x30\n#locate u = 0x50\n#locate r16 = 0x70\n#endif\n"     \
  "void work(int8 i, int8 j, int16 x) {\n  int16* p;\n  int8 k;\n"                                          \
  "  w[i] += 300;\n  w[j] -= 0x80;\n  s[i] += x >> 2;\n  s[j] ^= x << 1;\n  u[i % 3] |= x >> j;\n"          \
  "  u[j % 3] &= x + 0x7F;\n  w[i] += 0xFF;\n  s[i] -= x >> 1;\n  s[j] += -2;\n  w[j] += x >> 3;\n  r16[0] ^= w[j];\n" \
  "  p = &u[1];\n  *p += x >> 1;\n  *p ^= 0x8001;\n"                                                         \
  "  for (k = 0; k < 4; k++) { w[k] += x >> k; x ^= w[k]; }\n  r16[1] ^= x;\n}\n"                             \
  "void main(void) {\n  w[0] = 0; w[1] = 1; w[2] = 0x7FFF; w[3] = 0xFFFF;\n"                                  \
  "  s[0] = 0x7F; s[1] = 0x80; s[2] = -1; s[3] = 0x8000;\n  u[0] = 0xFF; u[1] = 0x100; u[2] = 0xFFFF;\n"       \
  "  r16[0] = 0; r16[1] = 0;\n  work(0, 1, 0xFFFF);\n  work(3, 2, 0x8000);\n  work(1, 3, 0x7F);\n  work(2, 0, 1);\n"      \
  "  work(0, 0, 0);\n  work(3, 3, 0x80FF);\n}\n"

// 16-bit sums, differences and logic results returned at once: of
// parameters, globals in another bank, a local, signed values and a
// constant, read by the caller alone, twice in one expression and beside
// a 32-bit result.
#define WORDS_RETURNED_IN_PLACE                                                                          \
  "int16 r1[8], r2[8];\nint16 g;\nsigned int16 sg;\nint32 r32[2];\n"                                     \
  "#ifdef __LUSK__\n#locate r1 = 0x30\n#locate r2 = 0x70\n#locate r32 = 0x50\n#locate g = 0x58\n"        \
  "#locate sg = 0x5A\n#endif\n"                                                                          \
  "int16 add(int16 a, int16 b) { return a + b; }\n"                                                      \
  "int16 sub(int16 a, int16 b) { return a - b; }\n"                                                      \
  "int16 both(int16 a) { return a & g; }\n"                                                              \
  "int16 either(int16 a) { return g | a; }\n"                                                            \
  "signed int16 other(signed int16 a) { int16 t; t = a + 3; return t ^ sg; }\n"                          \
  "signed int16 less(signed int16 a) { return sg - a; }\n"                                               \
  "int16 plus(int16 a) { return a + 0x0180; }\n"                                                         \
  "int32 wide(int32 a, int32 b) { return a - b; }\n"                                                     \
  "void work(int16* r, int16 x, int16 y) {\n"                                                            \
  "  r[0] = add(x, y); r[1] = sub(x, y); r[2] = both(x); r[3] = either(y);\n"                           \
  "  r[4] = other(x); r[5] = less(y); r[6] = plus(x) + sub(y, 1);\n"                                     \
  "  r[7] = add(sub(x, y), either(x)) ^ (int16)wide(x, y);\n}\n"                                         \
  "void main(void) {\n  g = 0x80FF; sg = -129;\n  work(r1, 0x7F, 0xFF80);\n"                             \
  "  g = 0x00FF; sg = 0x7FFF; work(r2, 0xFFFF, 1);\n  r32[0] = wide(0x80, 0x7FFFFFFF);\n"               \
  "  r32[1] = wide(0, 1);\n}\n"

// Functions returning a byte of a wider value: a sum, a difference, a
// mask and an XOR of 16- and 32-bit operands cut to the byte the function
// returns, signed or not, with values at the edges of a byte.
#define BYTES_RETURNED_FROM_WIDE_VALUES                                                                  \
  "int8 r8[12];\nint16 w;\nsigned int16 sw;\nint32 l;\n"                                              \
  "#ifdef __LUSK__\n#locate r8 = 0x30\n#locate w = 0x50\n#locate sw = 0x52\n#locate l = 0x54\n#endif\n" \
  "int8 sum(int8 b) { return (int16)6 + w + b; }\n"                                                      \
  "signed int8 less(int8 b) { return sw - (int16)b; }\n"                                                  \
  "int8 mask(int8 b) { return 0x40C7 & b; }\n"                                                           \
  "signed int8 mixed(int8 b) { return w ^ b; }\n"                                                         \
  "int8 longer(int8 b) { return l + b; }\n"                                                              \
  "int8 shifted(int8 b) { return ((int16)b << 1) + 65534; }\n"                                           \
  "void work(int8 k, int8 b) {\n"                                                                        \
  "  r8[k] = sum(b); r8[k + 1] = less(b); r8[k + 2] = mask(b);\n"                                       \
  "  r8[k + 3] = mixed(b) + 1; r8[k + 4] = longer(b); r8[k + 5] = shifted(b);\n}\n"                     \
  "void main(void) {\n  w = 0x01FA; sw = -129; l = 0x123456FF;\n  work(0, 0x7F);\n"                     \
  "  w = 0xFFFF; sw = 0x7F80; l = 0x80;\n  work(6, 0x80);\n}\n"

// A byte widened with zeros and combined with a constant by &, | or ^:
// 16- and 32-bit results, signed or not, stored into variables of this
// bank and another and through FSR, with shifted bytes at the edges.
#define WIDENED_BYTES_WITH_CONSTANTS                                                                     \
  "int16 res0[4];\nint32 res1[3];\nint16 w;\nsigned int16 sw;\nint32 l;\nsigned int32 sl;\nint8 b;\nint1 on;\nint16 t16;\n"  \
  "#ifdef __LUSK__\n#locate res0 = 0x10\n#locate res1 = 0x30\n#locate w = 0x50\n#locate sw = 0x52\n"     \
  "#locate l = 0x54\n#locate sl = 0x58\n#endif\n"                                                          \
  "void work(int8 v) {\n  int8 c;\n"                                                                    \
  "  for (c = 0; c < 4; c++) res0[c] = ((int16)(int8)(c << 6) ^ 0xFFFE);\n"                                   \
  "  for (c = 0; c < 3; c++) res1[c] = ((int32)(int8)(c << 7) | 0x80000101);\n"                               \
  "  w = (int16)(int8)(v << 1) ^ 0x80FF;\n  sw = (signed int16)(v >> 1) & 0x7F01;\n"                         \
  "  l = (int32)(int8)(v + 1) ^ 0x12345678;\n  sl = (signed int32)(int8)(v << 2) | 0xFFFF0000;\n"                  \
  "  b = ((int16)(v & 0x81) ^ 0x1FF) >> 8;\n"                                                          \
  "  on = v > 0x7F;\n  t16 = (((int16)on | 59630) <= 0xFFFF) + ((int16)on ^ 0x100);\n}\n"                \
  "void main(void) {\n  work(0);\n  work(0x7F);\n  work(0x80);\n  work(0xFF);\n}\n"

// A byte cut from a choice between a wide constant and a variable: the
// constant's other bytes are never loaded, also where the arm then jumps to
// the store the arms share.
#define CHOICES_CUT_TO_BYTES                                                                       \
  "int8 r[8];\nint8 g;\nint16 m;\nsigned int8 s;\n"                                                 \
  "#ifdef __LUSK__\n#locate r = 0x10\n#locate g = 0x1A\n#locate m = 0x1B\n#endif\n"                  \
  "void work(int16 v, int8 x) {\n  m = v; g = x; s = x;\n"                                          \
  "  r[0] = (int8)(m ? (signed int32)771832958 : (signed int32)g);\n"                              \
  "  r[1] = (int8)(g ? (int32)0x12345680 : (int32)m) + 1;\n"                                       \
  "  r[2] = (int8)((m & 1) ? (int16)0x7FFF : (int16)s) ^ g;\n"                                     \
  "  r[3] = (int8)((s < 0) ? (signed int32)-2 : (signed int32)m) - (int8)(g ? 0x80FF : m);\n"       \
  "  r[4] = (r[4] << 1) ^ r[0];\n  r[5] = (r[5] << 1) ^ r[1];\n"                                    \
  "  r[6] = (r[6] << 1) ^ r[2];\n  r[7] = (r[7] << 1) ^ r[3];\n}\n"                                 \
  "void main(void) {\n  r[4] = 0; r[5] = 0; r[6] = 0; r[7] = 0;\n"                                  \
  "  work(0, 0);\n  work(1, 1);\n  work(0x7F, 0x7F);\n  work(0x80, 0x80);\n"                         \
  "  work(0xFF, 0xFF);\n  work(0x8000, 0x81);\n  work(0xFFFF, 0xFE);\n}\n"

// Compound updates by constants and by locals holding known values (8,
// 16 and 32 bits, signed and not, a register of another bank, an element
// through FSR, the assignment's value read on), 16-bit elements stored
// through FSR whose upper byte is a constant, and calls whose worked-out
// arguments are cut to their parameters while the result is stored.
#define CONSTANT_UPDATES_AND_CUT_ARGUMENTS                                                             \
  "int16 h[8];\n#ifdef __LUSK__\n#locate h = 0x30\n#endif\n"                                            \
  "const int8 edge[6] = {0, 1, 0x7F, 0x80, 0xFF, 0x5A};\n"                                              \
  "int8 b, c, i, j, v;\nint8 far[3];\nint16 w;\nsigned int16 sw;\nint32 u;\nint16 ws[3];\n"             \
  "#ifdef __LUSK__\n#locate far = 0x7A\n#locate w = 0x54\n#locate sw = 0x56\n#locate u = 0x58\n"          \
  "#locate ws = 0x70\n#locate b = 0x5C\n#locate c = 0x5D\n#locate i = 0x5E\n#locate j = 0x5F\n"           \
  "#locate v = 0x76\n#endif\n"                                                                           \
  "void mix(int8 k, int16 x) {\n  int16 t;\n  t = h[k];\n  h[k] = (t << 2) + t + x;\n}\n"   \
  "int8 f1(int16 a5, int16 a6, signed int8 a7) { return (int8)a5 ^ (int8)(a5 >> 8) ^ (int8)a6 ^ a7; }\n" \
  "int16 f2(int16 a, int8 k) { return a + k; }\n"                                                        \
  "int32 f3(int16 a) { return (int32)a << 3; }\n"                                                         \
  "void constants(void) {\n"                                                                             \
  "  far[0] = b; far[0] ^= 0xFF; mix(0, far[0]);\n"                                                      \
  "  far[1] = b; far[1] ^= 0x35; far[1] |= 0x80; far[1] &= 0x7E; mix(0, far[1]);\n"                       \
  "  far[j % 3] ^= 0xFF; far[j % 3] |= 0x41; mix(4, far[j % 3]);\n"                                      \
  "  v = (far[2] ^= 0x5A); mix(5, v);\n  v = (far[1] ^= 0xFF) + 1; mix(6, v);\n"                          \
  "  for (v = 0; v < 3; v++) ws[v] = ((int16)(int8)(b << 3) ^ 65534) + v;\n"                                  \
  "  mix(0, ws[0]); mix(7, ws[2]);\n"                                                                    \
  "  for (v = 0; v < 3; v++) ws[v] = (int16)(int8)(c + v) | 0x8000;\n  mix(2, ws[1]);\n}\n"                     \
  "void known(void) {\n  int8 k;\n  int16 kk;\n  signed int16 s;\n"                                      \
  "  k = 0xFF; far[0] = b; far[0] ^= k; mix(2, far[0]);\n"                                               \
  "  k = 0x80; v = b; v += k; mix(2, v); v -= k; v &= k; mix(2, v);\n"                                   \
  "  kk = 0x8000; w = ((int16)b << 8) | c; w ^= kk; mix(2, w); w += kk; mix(2, w);\n"                    \
  "  kk = 0x7FFF; w -= kk; w |= kk; mix(2, w);\n"                                                        \
  "  s = -1; sw = (signed int8)b; sw += s; mix(3, sw); sw &= s; sw ^= s; mix(3, sw);\n"                  \
  "}\nvoid known_wide(void) {\n  int32 m;\n"                                                              \
  "  m = 0xFFFFCA00; m--; far[2] = c; far[2] ^= m; far[2] += (int8)(m >> 8); mix(3, far[2]);\n"           \
  "  m = 0x7FFFFFFF; u = b; u += m; mix(3, u); u -= m; u ^= m; mix(3, u >> 16);\n}\n"                          \
  "void calls(void) {\n"                                                                                 \
  "  v = f1((((int32)0x7FFFFFFF) | w) & (((signed int16)(signed int8)b) - 0x7F), 0, c); mix(0, v);\n"    \
  "  w = f2(((int32)0x12345678 ^ (int32)b) & ((signed int16)(signed int8)c + 0x7F), b); mix(1, w);\n"   \
  "  u = f3(((int32)b << 9) - (int32)c); mix(2, u); mix(2, u >> 16);\n}\n"                                                \
  "void main(void) {\n  for (i = 0; i < 8; i++) h[i] = 0;\n  w = 0x8001; far[2] = 0x80;\n"                           \
  "  for (i = 0; i < 6; i++)\n    for (j = 0; j < 6; j++) {\n"                                            \
  "      b = edge[i]; c = edge[j];\n      constants(); known(); known_wide(); calls();\n    }\n}\n"

// Values widened into W (a signed byte or word, an unsigned word) added
// to, taken from or combined by & | ^ with a wider variable and stored
// back, formed in the variable's own bytes: in bank 0, bank 1 and bank 2,
// 16 and 32 bits, signed and unsigned, beside a subtraction from W, an
// element by run-time index and results stored into another variable.
#define WIDENED_OPERANDS_IN_PLACE                                                                 \
  "int16 r[4];\nsigned int16 sr;\nint16 rk;\nint32 l[2];\nint16 far[2];\n"                        \
  "#ifdef __LUSK__\n#locate r = 0x10\n#locate sr = 0x18\n#locate rk = 0x1A\n#locate l = 0x30\n"   \
  "#locate far = 0x50\n#endif\n"                                                                  \
  "void work(int16 v, int8 x) {\n  signed int8 s;\n  signed int16 sw;\n  s = x; sw = v;\n"        \
  "  r[0] ^= s;\n  r[1] += s;\n  r[2] -= s;\n  r[3] &= s;\n  r[3] |= (signed int8)(x >> 1);\n"    \
  "  sr += s;\n  sr = s - sr;\n  sr -= (signed int8)(x + 3);\n  rk = (rk << 1) ^ (int16)s;\n"     \
  "  l[0] += s;\n  l[1] ^= sw;\n  l[0] -= sw;\n  l[1] += v;\n  l[0] |= s;\n"                      \
  "  far[0] += s;\n  far[1] ^= s;\n  far[1] -= sw;\n  r[x & 3] += s;\n"                           \
  "  r[1] = r[2] + s;\n  rk ^= sr - s;\n  l[1] = l[0] - s;\n  far[0] = r[3] | s;\n}\n"            \
  "void main(void) {\n  r[0] = 1; r[1] = 2; r[2] = 3; r[3] = 0xFFFF; sr = -5; rk = 0;\n"          \
  "  l[0] = 0x12345678; l[1] = 0; far[0] = 0x8000; far[1] = 0x7FFF;\n"                            \
  "  work(0, 0);\n  work(1, 1);\n  work(0x7F, 0x7F);\n  work(0x80, 0x80);\n  work(0xFF, 0xFF);\n" \
  "  work(0x7FFF, 0x81);\n  work(0x8000, 0xFE);\n  work(0xFFFF, 0x01);\n}\n"

// Tests whose arms are empty: the conditions' calls, steps and stores
// happen as before (also those behind && and ||, an element stepped
// through FSR, a register of another bank, a goto into an empty arm past
// the call of its condition, a variable of known value stepped), on bytes,
// words and longs.
#define CONDITIONS_OF_EMPTY_ARMS                                                                      \
  "const int8 edge[5] = {0, 1, 0x7F, 0x80, 0xFF};\n"                                                  \
  "int8 n, b, c, i, j, r;\nint8 far[4];\nint16 w, sum;\nint32 u;\n"                                    \
  "#ifdef __LUSK__\n#locate far = 0x7A\n#locate r = 0x7E\n#endif\n"                                    \
  "int8 step(void) { n++; return n; }\n"                                                              \
  "int16 wide(int16 x) { n += 3; return x ^ 0x8000; }\n"                                              \
  "void conditions(void) {\n"                                                                         \
  "  if (b == c) {} else {}\n  if (step() == (c ? w : 5)) {}\n  if (wide(w) > 0x7FFF) ; else ;\n"     \
  "  if (far[i & 3]++ > 0x7F) {}\n  if ((r = b + c) != 0) {}\n  if (b && step()) {} else {}\n"         \
  "  if (step() || c) {}\n  if ((int32)u + b > 0x7FFFFFFF) {}\n  if ((signed int8)b < 0) { ; } else { {} }\n" \
  "  if (b > 0x80) goto into;\n  if (step() != c) { into: ; }\n"                                       \
  "  r = 5; if (r++ > 3) {}\n  if (++r == 9) ; else ;\n  sum += r;\n"                                   \
  "  sum += n + r; u += far[i & 3];\n}\n"                                                              \
  "void main(void) {\n  n = 0; sum = 0; u = 0x7FFFFFF0;\n  for (i = 0; i < 4; i++) far[i] = 0x7E + i;\n" \
  "  for (i = 0; i < 5; i++)\n    for (j = 0; j < 5; j++) {\n"                                          \
  "      b = edge[i]; c = edge[j]; w = ((int16)b << 8) | c;\n      conditions();\n    }\n}\n"

// Comparisons of values widened by a cast (zeros for an unsigned byte or
// word, the sign for a signed one, into 16 and 32 bits of either
// signedness) with constants at and beyond the narrower value's edges, on
// either side: those beyond decide the test, those at the edges do not.
#define WIDENED_COMPARISONS                                                                        \
  "const int8 t[6] = {0, 1, 0x7F, 0x80, 0xFE, 0xFF};\nint8 r[8];\nint8 h;\nint16 hw;\n"        \
  "#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                                                  \
  "void bytes(int8 u) {\n  signed int8 s;\n  s = u;\n"                                          \
  "  r[0] = (0x7FFFFFFF != (int32)s) + ((int32)s == 0xFFFFFF80) * 2 + ((int32)s == 0xFFFFFF7F) * 4;\n" \
  "  r[1] = ((int16)u > 300) + ((int16)u >= 255) * 2 + ((int16)u < 256) * 4 + (300 > (int16)u) * 8;\n" \
  "  r[2] = ((signed int16)s < -200) + ((signed int16)s <= -128) * 2 + ((signed int32)s > 127) * 4;\n" \
  "  r[3] = ((signed int16)s != -129) + ((signed int32)s == 128) * 2 + (-1 == (signed int16)s) * 4;\n" \
  "  r[4] = ((int32)u != 0x100) + ((signed int16)u > 254) * 2 + ((int16)s == 0xFF80) * 4;\n"    \
  "  r[5] = ((int32)(int16)u <= 255) + ((int32)(signed int16)s >= -128) * 2;\n"                  \
  "  h = h * 3 + r[0] + r[1] + r[2] + r[3] + r[4] + r[5];\n}\n"                                  \
  "void words(int16 w) {\n  signed int16 sw;\n  sw = w;\n"                                      \
  "  r[6] = ((int32)w > 65535) + ((int32)w >= 65535) * 2 + ((signed int32)sw < -32768) * 4;\n"  \
  "  r[7] = ((int32)sw == 0xFFFF8000) + ((int32)sw != 0x8000) * 2 + (0x10000 > (int32)w) * 4;\n"  \
  "  hw = hw * 5 + r[6] + r[7];\n}\n"                                                           \
  "void main(void) {\n  int8 i;\n  h = 0; hw = 0;\n  for (i = 0; i < 6; i++) {\n"               \
  "    bytes(t[i]);\n    words(((int16)t[i] << 8) | t[5 - i]);\n  }\n}\n"

// Signed 16-bit values compared with each other (<, <=, >, >=, the test
// negated, as a condition and as a value) over every pair of edge values:
// sign bits that differ, high bytes that are equal or differ by one, low
// bytes on either side; one operand in another bank (f, on the 16F57).
#define SIGNED_WORDS_COMPARED                                                                      \
  "const int16 t[8] = {0, 1, 0xFFFF, 0xFF, 0xFF00, 0x7FFF, 0x8000, 0x100};\n"                    \
  "int8 h[4];\nsigned int16 f;\n#ifdef __LUSK__\n#locate h = 0x10\n#locate f = 0x30\n#endif\n"  \
  "void step(signed int16 a, signed int16 b) {\n  f = b;\n"                                      \
  "  if (a < f) h[0] += 1;\n  if (a <= b) h[0] += 4;\n  if (!(f > a)) h[1] += 3;\n"             \
  "  if (a >= f) h[1] += 7;\n  h[2] = h[2] * 3 + (a > b) + (b <= a) * 2;\n"                        \
  "  h[3] += a < b ? 5 : 1;\n}\n"                                                                 \
  "void main(void) {\n  int8 i, j;\n  h[0] = 0; h[1] = 0; h[2] = 0; h[3] = 0;\n"                  \
  "  for (i = 0; i < 8; i++)\n    for (j = 0; j < 8; j++) step(t[i], t[j]);\n}\n"

// The same for unsigned words, and each relation as the value a function
// returns; one operand in another bank (f, on the 16F57), one a result
// that waits in the scratch bytes. Functions returning word constants,
// some sharing their high byte, some their stores before the jump out.
#define UNSIGNED_WORDS_COMPARED                                                                    \
  "const int16 t[8] = {0, 1, 0xFFFF, 0xFF, 0xFF00, 0x7FFF, 0x8000, 0x100};\n"                    \
  "int8 h[5];\nint16 f, s;\n#ifdef __LUSK__\n#locate h = 0x10\n#locate f = 0x30\n#endif\n"       \
  "int8 below(int16 a, int16 b) { return a < b; }\n"                                              \
  "int8 atMost(int16 a, int16 b) { return a <= b; }\n"                                            \
  "int8 above(int16 a, int16 b) { return a > b; }\n"                                              \
  "int8 atLeast(int16 a, int16 b) { return a >= b; }\n"                                           \
  "int16 level(int16 a) {\n  if (a == 0) return 0;\n  if (a == 1) return 250;\n"                   \
  "  if (a < 0x100) return 500;\n  if (a < 0x8000) return 0x1FA;\n  return 1000;\n}\n"              \
  "void step(int16 a, int16 b) {\n  f = b;\n"                                                     \
  "  if (a < f) h[0] += 1;\n  if (a <= b) h[0] += 4;\n  if (!(f > a)) h[1] += 3;\n"             \
  "  if (a >= f) h[1] += 7;\n  h[2] = h[2] * 3 + (a > b) + (b <= a) * 2;\n"                        \
  "  h[3] = h[3] * 5 + below(a, b) + atMost(a, f) * 2 + above(f, a) * 4 + atLeast(b, a) * 8;\n"  \
  "  if ((a >> 2) < (b >> 1)) h[4] += 1;\n  s += level(a) ^ level(b);\n}\n"                       \
  "void main(void) {\n  int8 i, j;\n  h[0] = 0; h[1] = 0; h[2] = 0; h[3] = 0; h[4] = 0; s = 0;\n" \
  "  for (i = 0; i < 8; i++)\n    for (j = 0; j < 8; j++) step(t[i], t[j]);\n}\n"

// Words a function returns that are worked out in the scratch bytes: a
// sum shifted down (a function called from one place, entered by a jump),
// shifts of a parameter, signed and not, two returns of one function, a
// word made of its swapped bytes; results stored into another bank (r, on
// the 16F57) and passed on.
#define WORDS_FORMED_FOR_THE_RETURN                                                                 \
  "int16 w[4];\nint16 r[6];\nsigned int16 sr;\n#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"          \
  "int16 average(void) {\n  int16 acc;\n  int8 i;\n  acc = 0;\n"                                    \
  "  for (i = 0; i < 4; i++) acc += w[i];\n  return acc >> 2;\n}\n"                                  \
  "int16 quarter(int16 v) { return v >> 2; }\n"                                                     \
  "signed int16 half(signed int16 v) { return v >> 1; }\n"                                          \
  "int16 scaled(int16 v) {\n  if (v > 1000) return v >> 3;\n  return (v << 1) + 1;\n}\n"            \
  "int16 swapped(int16 v) { return (v << 8) | (v >> 8); }\n"                                        \
  "void main(void) {\n  w[0] = 0xFFFF; w[1] = 0x8001; w[2] = 3; w[3] = 0x7FFE;\n"                     \
  "  r[0] = average();\n  r[1] = quarter(w[1]) + quarter(0xFFFF);\n  sr = half(-7) + half(0x7FFF);\n" \
  "  r[2] = scaled(5000) ^ scaled(7);\n  r[3] = swapped(0x1234);\n  r[4] = quarter(r[0]);\n"         \
  "  r[5] = scaled(r[3]) - swapped(r[1]);\n}\n"

// Bytes of a widened or carried value that only some readers need: a sign
// fill or carry into an upper byte nobody reads goes, one a later shift,
// cut or sum reads stays; signed and unsigned bytes at their edges. The
// signed remainder's routine, called from two places, gives its result
// through FSR (its sign set last, before the return).
#define UPPER_BYTES_READ_OR_NOT                                                                      \
  "const int8 t[6] = {0, 1, 0x7F, 0x80, 0xFE, 0xFF};\nint16 g;\nint16 w[2];\nint8 r[4];\n"        \
  "#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"                                                  \
  "signed int32 l;\nsigned int32 rem(signed int32 x, signed int32 y) {\n  return x % y;\n}\n"         \
  "void step(int8 m, int8 c) {\n  signed int8 s;\n  s = m ^ c;\n"                                \
  "  l += rem((signed int32)s * 1000, (signed int8)c | 1) + rem(-70001, (signed int8)m | 1);\n"     \
  "  g += ((((signed int16)s) + m) & (c & 87));\n"                                                \
  "  r[0] = (((signed int16)s) + m) >> 1;\n"                                                      \
  "  r[1] = (int8)((((signed int16)s) + c) >> 8);\n"                                              \
  "  w[0] = (((signed int16)s) + c) & 0xFF;\n"                                                    \
  "  w[1] += (((signed int16)s) + (signed int16)(signed int8)c) | 1;\n"                           \
  "  r[2] = r[2] * 3 + r[0] + r[1] + (int8)w[0];\n}\n"                                            \
  "void main(void) {\n  int8 i, j;\n  g = 0; w[1] = 0; r[2] = 0; r[3] = 0; l = 0;\n"             \
  "  for (i = 0; i < 6; i++)\n    for (j = 0; j < 6; j++) step(t[i], t[j]);\n}\n"

// An element read several times in one statement (FSR loaded once for
// it): compound updates, tests joined by &&, members of structures beside
// one-bit members, an index that is an element of the same array, and an
// element written between two reads of the same address.
#define ELEMENTS_READ_AGAIN                                                                            \
  "struct cell { int1 on; int1 busy; int8 level; };\n"                                                \
  "int8 a[6];\nstruct cell d[4];\nint8 r8[6];\nint16 w[3];\nint16 r16;\n"                              \
  "#ifdef __LUSK__\n#locate r8 = 0x10\n#locate r16 = 0x16\n#endif\n"                                  \
  "void bytes(void) {\n  int8 i, v;\n"                                                                \
  "  for (i = 0; i < 6; i++) { a[i] = i * 9 + 2; r8[i] = 0; }\n  r16 = 0;\n  v = 200;\n"                \
  "  for (i = 0; i < 6; i++) v -= (a[i] - (a[i] ^ a[i])) + (a[i] & 3);\n  r8[0] = v;\n"                \
  "  for (i = 0; i < 6; i++) { a[i] += a[i] >> 1; if (a[i] > 20 && a[i] < 60) r8[1]++; }\n"           \
  "}\nvoid cells(void) {\n  int8 i;\n"                                                                \
  "  for (i = 0; i < 4; i++) { d[i].on = i & 1; d[i].busy = i > 1; d[i].level = i * 10 + 1; }\n"      \
  "  for (i = 0; i < 4; i++) { d[i].on = !d[i].on; d[i].level += d[i].level >> 1; }\n"                \
  "  for (i = 0; i < 4; i++) r8[2] = (r8[2] << 2) + d[i].on + d[i].busy * 2 + d[i].level;\n"          \
  "}\nvoid main(void) {\n  int8 i;\n  bytes();\n  cells();\n"                                          \
  "  a[0] = 2;\n  a[a[0]] = a[a[0]] + a[0] + a[a[0]];\n  r8[3] = a[2] + a[a[0]];\n"                   \
  "  for (i = 0; i < 3; i++) { w[i] = i * 300 + 7; w[i] -= a[i]; r16 += w[i] + (w[i] >> 2); }\n"       \
  "  i = 4;\n  r8[4] = a[i] > 40 ? a[i] - 1 : a[i] + 1;\n  r8[5] = a[i + 1] + a[i] + a[i + 1];\n}\n"

// Elements compared or taken from where they lie: beside constants, bytes
// of every bank and other elements, by a run-time index, through a pointer,
// with a call between reads and with a wide element and a multiply behind;
// the last array lies in another bank.
#define ELEMENTS_COMPARED                                                                              \
  "int8 a[6];\nsigned int8 s[6];\nint8 far[4];\nint16 wd[4];\nint8 r[13];\nint16 r16;\nint8 q;\n"       \
  "#ifdef __LUSK__\n#locate r = 0x10\n#locate r16 = 0x1D\n#locate far = 0x30\n#endif\n"               \
  "int8 pick(int8 k) { return k + 3; }\n"                                                              \
  "void more(int8 i) {\n  int8* p;\n"                                                                  \
  "  p = &a[i];\n  if (*p < 100) r[8] += *p - q;\n"                                                    \
  "  if (a[i] > pick(i) && a[pick(i) - 3] == a[i]) r[9] += i + 1;\n"                                    \
  "  if (a[i] < q) r[10] += i;\n  if (s[i] == -55) r[11] = i;\n"                                      \
  "  if (a[i] > a[5 - i]) r[12] += i + 1;\n"                                                           \
  "  if (a[i] > 20 && a[i] < 160) { wd[i & 3] -= a[i]; r16 += wd[i & 3] * (i + 1); }\n}\n"              \
  "void main(void) {\n  int8 i;\n  q = 79;\n"                                                           \
  "  for (i = 0; i < 13; i++) r[i] = 0;\n  r16 = 0;\n"                                                 \
  "  for (i = 0; i < 6; i++) { a[i] = i * 37 + 5; s[i] = i * 45 - 100; far[i & 3] = i * 60; }\n"       \
  "  for (i = 0; i < 4; i++) wd[i] = (int16)i * 1000 + 7;\n"                                          \
  "  for (i = 0; i < 6; i++) {\n"                                                                       \
  "    r[0] = (r[0] << 1) | (a[i] > 41);\n    r[1] = (r[1] << 1) | (a[i] <= 79);\n"                     \
  "    if (a[i] == q) r[2] += i + 1;\n    if (a[i] != 116) r[3] += i;\n"                                \
  "    if (s[i] < -10) r[4] += i + 1;\n    if (s[i] >= 35) r[5] = (r[5] << 1) | 1;\n"                    \
  "    if (far[i & 3] >= 120) r[6] += i + 1;\n    r[7] += a[i] - 40;\n    more(i);\n  }\n}\n"

const ValueProgram kValuePrograms[] = {
    // A post-increment through a pointer yields the element before the
    // step, also as the step of a loop.
    {"PostIncrementThroughPointer", "12F508",
     "int8 buf[6];\nint8 r[6];\nint8* p;\nint8 i, s;\n"
     "#ifdef __LUSK__\n#locate r = 0x18\n#endif\n"
     "void main(void) {\n"
     "  for (i = 0; i < 6; i++) buf[i] = i + i + 1;\n"
     "  p = buf; r[0] = *p++; r[1] = *p++;\n"
     "  s = 0; for (i = 0; i < 3; i++) s += *p++;\n  r[2] = s;\n"
     "  r[3] = *--p; r[4] = *p--; r[5] = *p + p[1];\n"
     "}\n"},
    // The same for variables of every width, an element pointed to and a
    // structure member.
    {"PostStepOfVariables", "16F505",
     "struct pair { int8 lo; int16 hi; };\n"
     "int8 a, ra, rp;\nint16 c, rc;\nint32 e, re;\nsigned int8 s, rs;\nstruct pair m;\nint16 rm;\nint8 cell;\n"
     "#ifdef __LUSK__\n#locate a = 0x30\n#locate ra = 0x31\n#locate c = 0x32\n#locate rc = 0x34\n#locate e = 0x36\n"
     "#locate re = 0x3A\n#locate s = 0x3E\n#locate rs = 0x3F\n#locate m = 0x50\n#locate rm = 0x53\n"
     "#locate cell = 0x55\n#locate rp = 0x56\n#endif\n"
     "void main(void) {\n"
     "  int8* p;\n"
     "  a = 5; ra = a++; ra = ra + a++;\n  c = 0x01FF; rc = c++; rc = rc + c--;\n"
     "  e = 0x0000FFFF; re = e++; re = re + e;\n  s = -1; rs = s--;\n"
     "  m.lo = 1; m.hi = 0x00FF; rm = m.hi++; rm = rm + m.hi;\n"
     "  cell = 9; p = &cell; rp = (*p)++; rp = rp + (*p)--; rp = rp + cell;\n"
     "}\n"},
    {"PointerSteps", "16F505", LONG_ARRAYS POINTER_STEPS(LONG_POINTER_STEPS)},
    {"PointerStepsFiveBitPointers", "16F505", POINTERS_OF_FIVE_BITS POINTER_STEPS("")},
    {"PointerSteps", "16F57", LONG_ARRAYS POINTER_STEPS(LONG_POINTER_STEPS)},
    {"BankAfterIndirect", "16F505", BANK_AFTER_INDIRECT},
    {"BankAfterIndirectFiveBitPointers", "16F505", POINTERS_OF_FIVE_BITS BANK_AFTER_INDIRECT},
    {"BankAfterIndirect", "16F57", BANK_AFTER_INDIRECT},
    // A signed byte widened on either side of an operator, into a 16- or
    // 32-bit result, copies its sign; an unsigned one gets zeros.
    {"SignedOperandsWiden", "16F505",
     "signed int16 r_add, r_sub, r_and, r_or, r_xor, r_left;\n"
     "int16 r_zero, r_uns;\n"
     "signed int32 r_long, r_long2, r_long3, r_long4;\n"
     "int32 r_ulong;\n"
     "int8 r_lt, r_gt, r_le, r_lgt;\n"
     "#ifdef __LUSK__\n"
     "#locate r_add = 0x10\n#locate r_sub = 0x12\n#locate r_and = 0x14\n#locate r_or = 0x16\n"
     "#locate r_xor = 0x18\n#locate r_left = 0x1A\n#locate r_zero = 0x1C\n#locate r_uns = 0x1E\n"
     "#locate r_long = 0x30\n#locate r_long2 = 0x34\n#locate r_long3 = 0x38\n#locate r_ulong = 0x3C\n"
     "#locate r_lt = 0x50\n#locate r_gt = 0x51\n#locate r_le = 0x52\n#locate r_lgt = 0x53\n#locate r_long4 = 0x54\n"
     "#endif\n"
     "void main(void) {\n"
     "  signed int8 s;\n  int8 u;\n  signed int16 t;\n  signed int32 l;\n"
     "  s = -2; u = 0xF0; t = 5;\n"
     "  r_add = t + s;\n  r_sub = t - s;\n  r_and = t & s;\n  r_or = t | s;\n  r_xor = t ^ s;\n"
     "  r_left = s + t;\n  r_zero = t + u;\n  r_uns = s;\n"
     "  l = 100000;\n  r_long = l + s;\n  r_long2 = s;\n  r_long2 = r_long2 - t;\n  t = -300;\n  r_long3 = t;\n"
     "  r_ulong = s;\n  r_long4 = l - t;\n  r_long4 = r_long4 & s;\n"
     "  r_lt = 0; r_gt = 0; r_le = 0; r_lgt = 0;\n"
     "  if (t < s) r_lt = 1;\n  if (s > t) r_gt = 1;\n  t = -2;\n  if (t <= s) r_le = 1;\n"
     "  l = -1;\n  if (l < s) r_lgt = 1;\n"
     "}\n"},
    // The same through a pointer (INDF) and with the byte in another RAM
    // bank.
    {"SignedOperandsWidenThroughPointerAndBanks", "16F57",
     "signed int8 far_s, cell;\n"
     "signed int16 r_far, r_ptr;\n"
     "#ifdef __LUSK__\n#locate far_s = 0x50\n#locate cell = 0x51\n#locate r_far = 0x10\n#locate r_ptr = 0x12\n#endif\n"
     "void main(void) {\n"
     "  signed int8* p;\n  signed int16 t;\n"
     "  far_s = -100; cell = -3; t = 1000;\n"
     "  r_far = t + far_s;\n  p = &cell;\n  r_ptr = t - *p;\n  r_ptr = r_ptr + *p;\n"
     "}\n"},
    // Compound assignments of wide values through a pointer: the sum goes
    // back to the bytes it was read from.
    {"ResultsUsedNarrower", "16F505", RESULTS_USED_NARROWER},
    {"ResultsUsedNarrower", "16F57", RESULTS_USED_NARROWER},
    {"NarrowedResultsTested", "16F505", NARROWED_RESULTS_TESTED},
    {"NarrowedResultsTested", "16F57", NARROWED_RESULTS_TESTED},
    {"NarrowedThroughAnIndex", "16F505", NARROWED_THROUGH_AN_INDEX},
    {"NarrowedThroughAnIndex", "16F57", NARROWED_THROUGH_AN_INDEX},
    {"NarrowedResultsReturned", "16F505", NARROWED_RESULTS_RETURNED},
    {"NarrowedResultsReturned", "16F57", NARROWED_RESULTS_RETURNED},
    {"NarrowedBehindAJoin", "16F505", NARROWED_BEHIND_A_JOIN},
    {"NarrowedBehindAJoin", "16F57", NARROWED_BEHIND_A_JOIN},
    {"WideElementsBesideBanks", "16F57", WIDE_ELEMENTS_BESIDE_BANKS},
    {"WideElementsBesideBanks", "16F59", WIDE_ELEMENTS_BESIDE_BANKS},
    {"WideElementsBesideBanks", "16F505", WIDE_ELEMENTS_BESIDE_BANKS},
    {"WideOperationsAcrossBanks", "16F57", WIDE_OPERATIONS_ACROSS_BANKS(FOUR_BANK_PLACES)},
    {"WideOperationsAcrossBanks", "16F59", WIDE_OPERATIONS_ACROSS_BANKS(EIGHT_BANK_PLACES)},
    {"BytesHandedOn", "16F57", BYTES_HANDED_ON},
    {"BytesHandedOn", "16F505", BYTES_HANDED_ON},
    {"DecidedBesideAJoinedValue", "16F505", DECIDED_BESIDE_A_JOINED_VALUE},
    {"DecidedBesideAJoinedValue", "16F57", DECIDED_BESIDE_A_JOINED_VALUE},
    {"WordsHandedOn", "16F505", WORDS_HANDED_ON},
    {"WordsHandedOn", "16F57", WORDS_HANDED_ON},
    {"NarrowedIntoItsOwnSource", "16F505", NARROWED_INTO_ITS_OWN_SOURCE},
    {"NarrowedIntoItsOwnSource", "16F57", NARROWED_INTO_ITS_OWN_SOURCE},
    {"UnionPartWidenedIntoItself", "16F505", UNION_PART_WIDENED_INTO_ITSELF},
    {"UnionPartWidenedIntoItself", "16F57", UNION_PART_WIDENED_INTO_ITSELF},
    {"WideCompoundThroughPointer", "16F505", kWideThroughPointer},
    {"WideCompoundThroughPointer", "16F57", kWideThroughPointer},
    // A function with one call site is entered by a jump, here made while
    // the arguments' bank was selected: it must start in bank 0, and the
    // caller goes on in the bank the function returns in.
    {"CallByJumpFromAnotherBank", "16F57",
     "int8 fill[14];\nint8 r_x, r_after;\nint16 r_wide;\n"
     "#ifdef __LUSK__\n#locate fill = 0x10\n#locate r_x = 0x30\n#locate r_after = 0x31\n#locate r_wide = 0x32\n#endif\n"
     "void put(int8* p, int8 v) { *p = v; }\n"
     "void main(void) {\n"
     "  int8 k;\n  for (k = 0; k < 14; k++) fill[k] = k;\n"
     "  put(&r_x, 7);\n  r_after = 0x55;\n  r_wide = 0x1234;\n  fill[0] = fill[13] + r_x;\n"
     "}\n"},
    {"ElementsUpdatedByIndex", "16F57", ELEMENTS_UPDATED_BY_INDEX},
    {"ElementsUpdatedByIndex", "16F505", ELEMENTS_UPDATED_BY_INDEX},
    {"ElementsUpdatedByIndex", "12F509", ELEMENTS_UPDATED_BY_INDEX},
    {"InPlaceFromAnotherBank", "16F57", IN_PLACE_FROM_ANOTHER_BANK},
    {"InPlaceFromAnotherBank", "16F505", IN_PLACE_FROM_ANOTHER_BANK},
    {"CallsByJumpInARow", "16F57", CALLS_BY_JUMP_IN_A_ROW("#org 0x680, 0x7FE\n")},
    {"CallsByJumpInARow", "16F505", CALLS_BY_JUMP_IN_A_ROW("#org 0x280, 0x3F0\n")},
    {"CallsThroughFunctionPointers", "12F509", kFunctionPointers},
    {"CallsThroughFunctionPointers", "16F57", kFunctionPointers},
    {"CallsWithinAPage", "16F57", kCallsWithinAPage},
    {"CallsWithinAPage", "16F505", kCallsWithinAPage},
    // A function-pointer type: a variable of it, and a parameter the
    // callee calls through.
    {"FunctionPointerTypedefAndParameter", "16F505",
     "int8 x, y;\n#ifdef __LUSK__\n#locate x = 0x10\n#locate y = 0x11\n#endif\n"
     "typedef void (*handler)(int8);\n"
     "void set(int8 v) { x = v + 1; }\n"
     "void add(int8 v) { y = y + v; }\n"
     "void run(handler f, int8 v) { (*f)(v); }\n"
     "void main(void) {\n  handler h;\n  y = 2;\n  run(set, 4);\n  h = add;\n  (*h)(x);\n  run(h, 10);\n}\n"},
    // || and && give 0 or 1 also when a constant decides them: the left
    // constant of 3 || x is not the value.
    {"LogicalOperatorsGiveTruthValues", "12F509",
     "int8 r_or, r_or_right, r_and, r_both;\nint1 r_bit;\nint8 r_bit_byte;\n"
     "#ifdef __LUSK__\n#locate r_or = 0x10\n#locate r_or_right = 0x11\n#locate r_and = 0x12\n#locate r_both = 0x13\n"
     "#locate r_bit_byte = 0x14\n#endif\n"
     "void main(void) {\n  int8 x;\n  x = 0;\n"
     "  r_or = (3 || (x >= 0x6F));\n  r_or_right = (x || 0x7FFF);\n  r_and = (5 && (x == 0));\n"
     "  r_both = (0x1234 || 7);\n  r_bit = (32767 || (x & 1));\n  r_bit_byte = r_bit;\n}\n"},  // A ?: of bytes tested
                                                                                               // as a truth value: its
                                                                                               // arms end where the
                                                                                               // test
    // begins.
    {"ConditionalTestedAsTruth", "16F505",
     "int8 r1, r2, r3, r4, r5;\n"
     "#ifdef __LUSK__\n#locate r1 = 0x10\n#locate r2 = 0x11\n#locate r3 = 0x12\n#locate r4 = 0x13\n"
     "#locate r5 = 0x14\n#endif\n"
     "void main(void) {\n  int8 g, a;\n  g = 1; a = 5;\n"
     "  if (g ? a : 0) r1 = 1; else r1 = 2;\n  r2 = !(g ? 0 : a);\n  r3 = (g ? 0 : a) || (g ? a : 0);\n"
     "  r4 = ((g < 3) ? a : 0x7F) ? 3 : 4;\n  r5 = (a > 9 ? 0 : a) && (signed int8)(g ? a : 0);\n}\n"},
    // An element of an array member chosen at run time, returned: the
    // value is fetched through the pointer before it leaves.
    {"IndexedMemberReturned", "16F505",
     "struct rec { int8 first; int8 bytes[3]; int16 words[2]; };\nstruct rec s;\nint8 r1, r2;\nint16 r3;\n"
     "#ifdef __LUSK__\n#locate r1 = 0x10\n#locate r2 = 0x11\n#locate r3 = 0x12\n#endif\n"
     "int8 byte_at(int8 k) { return s.bytes[k & 1]; }\nint16 word_at(int8 k) { return s.words[k & 1]; }\n"
     "void main(void) {\n  s.first = 9; s.bytes[0] = 3; s.bytes[1] = 4; s.bytes[2] = 5;\n"
     "  s.words[0] = 0x1234; s.words[1] = 0x5678;\n  r1 = byte_at(1);\n  r2 = byte_at(2);\n  r3 = word_at(3);\n}\n"},
    // An element chosen at run time and changed by nothing (x[i] += 0
    // folds to a copy of the element onto itself).
    {"ElementChangedByNothing", "16F57",
     "signed int32 g[4];\nint16 h[2];\n#ifdef __LUSK__\n#locate g = 0x30\n#locate h = 0x10\n#endif\n"
     "void main(void) {\n  int8 k;\n  k = 1;\n  g[0] = 1; g[1] = -5; g[2] = 0x12345678; g[3] = 4;\n"
     "  h[0] = 0x1234; h[1] = 0x5678;\n  g[(int8)(k & 3)] += ((int32)6) >> 19;\n  h[k] -= 0;\n  g[k + 1] |= 0;\n}\n"},
    {"ComputedWideValuesThroughPointers", "16F505", kComputedThroughPointers},
    {"ComputedWideValuesThroughPointers", "16F57", kComputedThroughPointers},
    // == and != against a constant the operand cannot hold: decided by
    // value, not by the constant cut to the operand's width; and the
    // lowest 32-bit value is one a signed operand can hold.
    {"EqualityWithConstantOutsideTheRange", "12F508",
     "int8 r[8];\n#ifdef __LUSK__\n#locate r = 0x18\n#endif\n"
     "void main(void) {\n  int16 w;\n  int8 b;\n  signed int8 s;\n  signed int32 low;\n"
     "  w = 0xFFFF; b = 0xFF; s = 100; low = 0x80000000;\n"
     "  r[0] = (w != 0x7FFFFFFF);\n  r[1] = (w == 0x1FFFF);\n  r[2] = (b == 0x1FF);\n  r[3] = (s != 200);\n"
     "  if (w == 0x10FFFF) r[4] = 1; else r[4] = 2;\n  r[5] = (b != 0x100) ? 3 : 4;\n"
     "  r[6] = (low < -2147483647);\n  r[7] = (low <= -2147483647);\n}\n"},
    // A cast to a wider signed type, widened again beside a wider operand:
    // the cast's own source is extended, not the bytes after it.
    {"SignedCastWidenedAgain", "12F508",
     "int8 r[6];\n#ifdef __LUSK__\n#locate r = 0x18\n#endif\n"
     "int8 g;\nsigned int8 n;\nint16 w;\n"
     "void main(void) {\n  g = 0xFF; n = -5; w = 0xFFFE;\n"
     "  r[0] = (((signed int16)(g)) <= ((signed int32)(3)));\n"
     "  r[1] = ((((signed int16)(g)) <= ((signed int32)(3))) ? 1 : 0x57);\n"
     "  if (((signed int16)(g)) > ((signed int32)(254))) r[2] = 1; else r[2] = 2;\n"
     "  r[3] = (((signed int16)(n)) < ((signed int32)(-4)));\n"
     "  r[4] = (((signed int16)(w)) < ((signed int32)(-1)));\n"
     "  r[5] = (((signed int16)(g)) + ((signed int32)(0x10000)) == 0x100FF);\n}\n"},
    // A ?: takes the common type of its arms, not the type of the test or
    // assignment around it: a wider arm keeps its high bytes, a signed one
    // its sign, also when the first arm is the narrower one.
    {"ConditionalTypedByItsArms", "16F505",
     "int8 r[10];\n#ifdef __LUSK__\n#locate r = 0x16\n#endif\n"
     "void main(void) {\n  int8 c, a;\n  int16 w;\n  signed int8 s;\n  int32 q;\n"
     "  c = 1; a = 5; w = 0x100; s = -3; q = 0x10000;\n"
     "  r[0] = ((c ? s : s) > 93);\n  if (c ? w : 0) r[1] = 1; else r[1] = 2;\n  r[2] = !(c ? w : 0);\n"
     "  r[3] = (c ? w : a) >> 8;\n  r[4] = ((c ? q : 0) != 0);\n  r[5] = (c ? a : w) == 5;\n"
     "  r[6] = ((signed int16)(c ? s : 0x7FFF) < 0);\n  r[7] = (c ? 0x100 : 0) ? 7 : 8;\n"
     "  r[8] = ((!c) ? w : a) + 1;\n  r[9] = (c && (c ? q : 1)) ? 3 : 4;\n}\n"},
    // && and || whose right operand a constant or the type decides: the
    // steps in both operands still run, each where C runs it.
    {"LogicalDecidedByAConstantKeepsItsSteps", "12F509",
     "int8 r[14];\n#ifdef __LUSK__\n#locate r = 0x12\n#endif\n"
     "void main(void) {\n  int8 u, v, x, g, a, b;\n  int1 m;\n"
     "  u = 5; v = 7; x = 1; g = 0x99; m = 0; a = 0; b = 0;\n"
     "  r[0] = (x && (++u < 0));\n  r[1] = (x || (++v < 0));\n  r[2] = ((!x) || (++u < 0));\n"
     "  r[3] = ((++v < 0) || x);\n  r[4] = ((++u < 0) && x);\n  r[5] = (x && (++v >= 0));\n"
     "  m = ((m < g) || (m >= 0x1B47AAD5));\n  r[6] = m;\n  r[7] = ((--u > 3) || (--v == 0x100));\n"
     "  r[8] = ((a++ || b++) || 1);\n  r[9] = ((x && u++) && 0);\n"
     "  r[10] = ((b++ > 0) || (++u < 0) || (a++ == 7));\n  r[11] = u;\n  r[12] = v;\n  r[13] = a + b;\n}\n"},
    // Shifts by a count computed in 16 or 32 bits, in expressions and
    // compound assignments: the count survives the widening of the value.
    {"ShiftByAComputedWideCount", "16F505",
     "int8 r[16];\nint32 q;\nint16 e[3];\nint16 x, v, k;\nint8 j;\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
     "void in_expressions(void) {\n"
     "  v = e[j] >> (q & 7);\n  r[0] = v; r[1] = v >> 8;\n  v = x << (q & 15);\n  r[2] = v; r[3] = v >> 8;\n"
     "  v = x >> ((k + k) & 7);\n  r[4] = v; r[5] = v >> 8;\n}\n"
     "void in_assignments(void) {\n  int32 z;\n  z = 0x87654321;\n  x >>= (q + 3) & 7;\n  r[8] = x; r[9] = x >> 8;\n"
     "  e[j - 1] <<= (q & 3) + 1;\n  r[10] = e[1]; r[11] = e[1] >> 8;\n"
     "  z >>= (q + 2) & 15;\n  r[12] = z >> 8; r[13] = z >> 16;\n}\n"
     "void main(void) {\n  q = 0x12345679; x = 0x9ABC; j = 2; k = 0x0102;\n"
     "  e[0] = 1; e[1] = 0x4321; e[2] = 0x9ABC;\n  in_expressions();\n"
     "  q = 0x12345678;\n  v = x >> (q & 7);\n  r[6] = v; r[7] = v >> 8;\n  in_assignments();\n"
     "  r[14] = j; r[15] = 0;\n}\n"},
    // A program that declares only bytes but computes in 16 and 32 bits
    // (wide constants, a ?: of a wide constant): the scratch bytes those
    // values pass through are kept clear of its variables.
    {"WideValuesInAProgramOfBytes", "12F508",
     "int8 r[3];\nint8 g1;\n#ifdef __LUSK__\n#locate r = 0x1B\n#endif\n"
     "void main(void) {\n  g1 = 254;\n  r[0] = ((g1 ? 4294967294 : g1) + (g1 | 19398));\n"
     "  r[1] = ((g1 | 0x10000) + 0x4BFE);\n  r[2] = g1;\n}\n"},
    // A wider element chosen at run time and updated in place under 5-bit
    // pointers: FSR and the byte mirroring it step back to the element
    // before its bytes are written.
    {"IndexedWideElementUpdatedFiveBitPointers", "12F509", POINTERS_OF_FIVE_BITS INDEXED_WIDE_UPDATE},
    {"IndexedWideElementUpdatedFiveBitPointers", "16F505", POINTERS_OF_FIVE_BITS INDEXED_WIDE_UPDATE},
    // == and != of a signed and an unsigned operand compare values: a
    // negative byte equals no unsigned value with the same bits, directly,
    // through a cast, a ?: or an element chosen at run time, and beside a
    // wider unsigned operand.
    {"SignedEqualsUnsignedByValue", "16F57", SIGNED_EQUALS_UNSIGNED},
    {"SignedEqualsUnsignedByValue", "12F509", SIGNED_EQUALS_UNSIGNED},
    // A signed call result widened to 32 bits as the right operand: its
    // sign comes from the widened copy, which clears the result's byte.
    {"SignedCallResultWidenedOnTheRight", "16F505", SIGNED_CALL_WIDENED},
    {"SignedCallResultWidenedOnTheRight", "16F57", SIGNED_CALL_WIDENED},
    // A ?: left of && or || whose right operand its type decides: the ?:
    // still runs up to where its arms meet.
    {"ConditionalBesideADecidedComparison", "16F57",
     "int8 r[4];\nint8 g[2];\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
     "void main(void) {\n  int8 c;\n  int1 m;\n  c = 0; m = 1; g[0] = 3; r[3] = 9;\n"
     "  m = ((g[0] ? 126 : 5) && (c >= 0x1000));\n  r[0] = m;\n"
     "  r[1] = ((g[c] ? 0 : c) || (c < 0x1000));\n"
     "  if ((g[1] ? 1 : 2) && (c >= 2273397652)) r[3] = 1; else r[2] = 7;\n}\n"},
    // Ordered comparisons of two signed operands, one an element read
    // through FSR: both sign tests look at the element's top byte.
    {"SignsOfAnElementThroughFsr", "12F509", SIGNS_THROUGH_FSR},
    {"SignsOfAnElementThroughFsr", "16F57", SIGNS_THROUGH_FSR},
    // A signed left operand widened for a wider right one: its copy is made
    // ahead of the right operand's code and stays clear of the temporaries
    // that code uses and of the frames of the calls it makes (a library
    // multiply, a function of the program).
    // Compound assignments through FSR with a call on the right.
    {"CompoundXorInBankZeroAroundADivision", "16F505", COMPOUND_XOR_IN_BANK_ZERO},
    {"CompoundXorAroundADivision", "16F505", COMPOUND_THROUGH_FSR("g32[k] ^= a / b;")},
    {"CompoundXorAroundADivision", "16F57", COMPOUND_THROUGH_FSR("g32[k] ^= a / b;")},
    {"CompoundAddAroundADivision", "16F505", COMPOUND_THROUGH_FSR("g32[k] += a / b;")},
    {"CompoundOrAroundADivision", "16F57", COMPOUND_THROUGH_FSR("g32[k] |= a / b;")},
    {"CompoundAddToWordAroundADivision", "16F505", COMPOUND_THROUGH_FSR("g16[k] += a / b;")},
    {"CompoundXorToMemberAroundADivision", "16F505", COMPOUND_THROUGH_FSR("recs[k].second ^= a / b;")},
    {"CompoundAddThroughPointerAroundADivision", "16F505", COMPOUND_THROUGH_FSR("p = &g32[k];\n  *p += a / b;")},
    {"CompoundOrThroughWordPointerAroundADivision", "16F57", COMPOUND_THROUGH_FSR("q = &g16[k];\n  *q |= a / b;")},
    // A 32-bit division stored through a pointer: the routine uses FSR,
    // which holds the target meanwhile.
    {"WideDivisionThroughPointer", "16F57", WIDE_DIVISION_THROUGH_POINTER},
    // A signed byte left of a wider unsigned value is compared by value,
    // also when it comes from a ?: (and so waits in a temporary).
    {"SignedValueBesideWiderUnsigned", "16F57", SIGNED_VALUE_BESIDE_WIDER_UNSIGNED},
    {"SignedValueBesideWiderUnsigned", "16F505", SIGNED_VALUE_BESIDE_WIDER_UNSIGNED},
    // The value where the arms of a ?: meet, stored through an index or
    // multiplied: the store and the call start where both arms arrive.
    {"ConditionalJoinThenMore", "12F509", CONDITIONAL_JOIN_THEN_MORE},
    {"ConditionalJoinThenMore", "16F57", CONDITIONAL_JOIN_THEN_MORE},
    // A subtraction whose low bytes are one register (a union's views):
    // those bytes are 0 and borrow nothing from the bytes above.
    {"SubtractionOfEqualLowBytes", "12F509", SUBTRACT_EQUAL_LOW_BYTES},
    {"SubtractionOfEqualLowBytes", "16F505", SUBTRACT_EQUAL_LOW_BYTES},
    {"WidenedLeftLiveAcrossAMultiply", "16F505", WIDENED_LEFT_ACROSS_MULTIPLY},
    {"WidenedLeftLiveAcrossAMultiply", "16F57", WIDENED_LEFT_ACROSS_MULTIPLY},
    {"WidenedLeftLiveAcrossACall", "16F505", WIDENED_LEFT_ACROSS_CALL},
    {"WidenedLeftLiveAcrossACall", "12F509", WIDENED_LEFT_ACROSS_CALL},
    {"DestinationReadThroughFsr", "12F509", DESTINATION_READ_THROUGH_FSR},
    {"DestinationReadThroughFsr", "16F57", DESTINATION_READ_THROUGH_FSR},
    {"SignedBesideUnsignedOfItsWidth", "16F505", SIGNED_BESIDE_UNSIGNED_OF_ITS_WIDTH},
    {"ComplementThroughFsr", "16F505", COMPLEMENT_THROUGH_FSR},
    {"CallResultIntoAnotherBank", "16F505", CALL_RESULT_INTO_ANOTHER_BANK},
    {"ComplementThroughFsr", "16F57", COMPLEMENT_THROUGH_FSR},
    {"ConstantMinusNarrowedTemporary", "16F505", CONSTANT_MINUS_NARROWED_TEMPORARY},
    {"ConditionalBesideADecidingConstant", "16F505", CONDITIONAL_BESIDE_A_DECIDING_CONSTANT},
    {"ConditionalBesideADecidingConstant", "16F57", CONDITIONAL_BESIDE_A_DECIDING_CONSTANT},
    {"IdentityOfAWiderType", "16F505", IDENTITY_OF_A_WIDER_TYPE},
    {"BitFromACallThatReadsIt", "12F509", BIT_FROM_A_CALL_THAT_READS_IT},
    {"BitFromACallThatReadsIt", "16F57", BIT_FROM_A_CALL_THAT_READS_IT},
    {"MembersThroughDereferencedPointer", "12F509", MEMBERS_THROUGH_DEREFERENCED_POINTER},
    {"MembersThroughDereferencedPointer", "16F57", MEMBERS_THROUGH_DEREFERENCED_POINTER},
    {"MembersThroughPointerPlusOffset", "16F505", MEMBERS_THROUGH_POINTER_PLUS_OFFSET},
    {"MembersThroughPointerPlusOffset", "16F57", MEMBERS_THROUGH_POINTER_PLUS_OFFSET},
    {"NegativeConstantsIntoWiderTargets", "16F505", NEGATIVE_CONSTANTS_INTO_WIDER_TARGETS},
    {"ShiftsByCountsOutOfRange", "16F505", SHIFTS_BY_COUNTS_OUT_OF_RANGE},
    {"StructureArraysInsideAStructure", "16F57", STRUCTURE_ARRAYS_INSIDE_A_STRUCTURE},
    {"StructureArraysInsideAStructure", "12F509", STRUCTURE_ARRAYS_INSIDE_A_STRUCTURE},
    {"WideStructureArraysInsideStructures", "16F57", WIDE_STRUCTURE_ARRAYS_INSIDE_STRUCTURES},
    {"SizesOfArraysNotNamedAlone", "16F505", SIZES_OF_ARRAYS_NOT_NAMED_ALONE},
    {"BitFieldsThroughFsr", "16F505", BIT_FIELDS_THROUGH_FSR},
    {"BitFieldsThroughFsr", "12F509", BIT_FIELDS_THROUGH_FSR},
    {"BitFieldsOnBothSides", "16F505", BIT_FIELDS_ON_BOTH_SIDES},
    {"BitFieldsOnBothSides", "16F57", BIT_FIELDS_ON_BOTH_SIDES},
    {"BitArrayElementsOnBothSides", "16F505", BIT_ARRAY_ELEMENTS_ON_BOTH_SIDES},
    {"BitArrayElementsOnBothSides", "12F509", BIT_ARRAY_ELEMENTS_ON_BOTH_SIDES},
    {"BitArrayElementsCompared", "16F505", BIT_ARRAY_ELEMENTS_COMPARED},
    {"BitArrayElementsCompared", "16F57", BIT_ARRAY_ELEMENTS_COMPARED},
    {"WordsThroughFsrAsConditions", "16F505", WORDS_THROUGH_FSR_AS_CONDITIONS},
    {"WordsThroughFsrAsConditions", "12F509", WORDS_THROUGH_FSR_AS_CONDITIONS},
    {"ComplementIntoBitFields", "16F505", COMPLEMENT_INTO_BIT_FIELDS},
    {"ComplementIntoBitFields", "12F509", COMPLEMENT_INTO_BIT_FIELDS},
    {"BitsIntoFieldsThroughFsr", "16F505", BITS_INTO_FIELDS_THROUGH_FSR},
    {"BitsIntoFieldsThroughFsr", "12F509", BITS_INTO_FIELDS_THROUGH_FSR},
    {"BitsIntoFieldsThroughFsr", "16F57", BITS_INTO_FIELDS_THROUGH_FSR},
    {"WideValuesIntoFieldsThroughFsr", "16F505", WIDE_VALUES_INTO_FIELDS_THROUGH_FSR},
    {"WideValuesIntoFieldsThroughFsr", "16F57", WIDE_VALUES_INTO_FIELDS_THROUGH_FSR},
    {"OtherOperatorsIntoFieldsThroughFsr", "16F57", OTHER_OPERATORS_INTO_FIELDS_THROUGH_FSR},
    {"OtherOperatorsIntoFieldsThroughFsr", "16F505", OTHER_OPERATORS_INTO_FIELDS_THROUGH_FSR},
    {"WideProductsIntoFieldsThroughFsr", "12F509", WIDE_PRODUCTS_INTO_FIELDS_THROUGH_FSR},
    {"WideProductsIntoFieldsThroughFsr", "16F505", WIDE_PRODUCTS_INTO_FIELDS_THROUGH_FSR},
    {"NotOfABitIntoFields", "16F505", NOT_OF_A_BIT_INTO_FIELDS},
    {"NotOfABitIntoFields", "12F509", NOT_OF_A_BIT_INTO_FIELDS},
    {"NotOfABitIntoFields", "16F57", NOT_OF_A_BIT_INTO_FIELDS},
    {"FieldOfAnElementAsCondition", "12F509", FIELD_OF_AN_ELEMENT_AS_CONDITION},
    {"FieldOfAnElementAsCondition", "16F505", FIELD_OF_AN_ELEMENT_AS_CONDITION},
    {"ConstantAgainstAFieldOfAnElement", "16F505", CONSTANT_AGAINST_A_FIELD_OF_AN_ELEMENT},
    {"ConstantAgainstAFieldOfAnElement", "12F509", CONSTANT_AGAINST_A_FIELD_OF_AN_ELEMENT},
    {"FieldsThroughFsrAsConditions", "12F509", FIELDS_THROUGH_FSR_AS_CONDITIONS},
    {"FieldsThroughFsrAsConditions", "16F505", FIELDS_THROUGH_FSR_AS_CONDITIONS},
    {"FieldsThroughFsrAsConditions", "16F57", FIELDS_THROUGH_FSR_AS_CONDITIONS},
    {"FieldsThroughFsrAsConditionsFiveBitPointers", "16F505", POINTERS_OF_FIVE_BITS FIELDS_THROUGH_FSR_AS_CONDITIONS},
    {"FieldsThroughFsrBesideWideValues", "12F509", FIELDS_THROUGH_FSR_BESIDE_WIDE_VALUES},
    {"FieldsThroughFsrBesideWideValues", "16F57", FIELDS_THROUGH_FSR_BESIDE_WIDE_VALUES},
    {"FieldsThroughFsrBesideWideValuesFiveBitPointers", "16F57",
     POINTERS_OF_FIVE_BITS FIELDS_THROUGH_FSR_BESIDE_WIDE_VALUES},
    {"FieldsThroughFsrNegated", "12F509", FIELDS_THROUGH_FSR_NEGATED},
    {"FieldsThroughFsrNegated", "16F505", FIELDS_THROUGH_FSR_NEGATED},
    {"FieldsThroughFsrNegatedFiveBitPointers", "16F57", POINTERS_OF_FIVE_BITS FIELDS_THROUGH_FSR_NEGATED},
    {"BitsSubtractedFromZero", "12F509", BITS_SUBTRACTED_FROM_ZERO},
    {"BitsSubtractedFromZero", "16F57", BITS_SUBTRACTED_FROM_ZERO},
    {"FieldsThroughFsrAlreadyRight", "12F509", FIELDS_THROUGH_FSR_ALREADY_RIGHT},
    {"FieldsThroughFsrAlreadyRight", "16F57", FIELDS_THROUGH_FSR_ALREADY_RIGHT},
    {"BitElementsIntoStoresThroughFsr", "16F505", BIT_ELEMENTS_INTO_STORES_THROUGH_FSR},
    {"BitElementsIntoStoresThroughFsr", "12F509", BIT_ELEMENTS_INTO_STORES_THROUGH_FSR},
    {"BitElementsIntoStoresThroughFsr", "16F57", BIT_ELEMENTS_INTO_STORES_THROUGH_FSR},
    {"BitOfItsOwnTarget", "16F505", BIT_OF_ITS_OWN_TARGET},
    {"BitOfItsOwnTarget", "12F509", BIT_OF_ITS_OWN_TARGET},
    {"BitOfItsOwnTarget", "16F57", BIT_OF_ITS_OWN_TARGET},
    {"StoresThroughFsrAfterLoads", "16F57", STORES_THROUGH_FSR_AFTER_LOADS},
    {"StoresThroughFsrAfterLoads", "16F505", STORES_THROUGH_FSR_AFTER_LOADS},
    {"StoresThroughFsrAfterLoads", "12F509", STORES_THROUGH_FSR_AFTER_LOADS},
    {"WideElementsStepFsr", "16F57", WIDE_ELEMENTS_STEP_FSR},
    {"WideElementsStepFsr", "16F505", WIDE_ELEMENTS_STEP_FSR},
    {"StoresIntoOtherBanksFewShared", "16F506", STORES_INTO_OTHER_BANKS_FEW_SHARED},
    {"StoresIntoOtherBanksFewShared", "16F526", STORES_INTO_OTHER_BANKS_FEW_SHARED},
    {"StoresIntoOtherBanksFewShared", "16F505", STORES_INTO_OTHER_BANKS_FEW_SHARED},
    {"WideStoresIntoOtherBanksFewShared", "16F506", WIDE_STORES_INTO_OTHER_BANKS_FEW_SHARED},
    {"WideStoresIntoOtherBanksFewShared", "16F526", WIDE_STORES_INTO_OTHER_BANKS_FEW_SHARED},
    {"WideStoresIntoOtherBanksFewShared", "16F57", WIDE_STORES_INTO_OTHER_BANKS_FEW_SHARED},
    {"WideStoresIntoOtherBanksFewSharedFiveBitPointers", "16F506",
     POINTERS_OF_FIVE_BITS WIDE_STORES_INTO_OTHER_BANKS_FEW_SHARED},
    {"WideStoresIntoOtherBanksFewSharedFiveBitPointers", "16F526",
     POINTERS_OF_FIVE_BITS WIDE_STORES_INTO_OTHER_BANKS_FEW_SHARED},
    {"BankBitsAfterFsr", "16F59", BANK_BITS_AFTER_FSR_EIGHT_BANKS},
    {"BankBitsAfterFsr", "16F57", BANK_BITS_AFTER_FSR_FOUR_BANKS},
    {"BankBitsAfterFsr", "16F505", BANK_BITS_AFTER_FSR_FOUR_BANKS},
    {"BankBitsAfterFsr", "12F509", BANK_BITS_AFTER_FSR_TWO_BANKS},
    {"KnownIndexes", "16F59", KNOWN_INDEXES_WIDE("0x90", "0xD0", "0x38", "0xB0", "0xF0")},
    {"KnownIndexes", "16F57", KNOWN_INDEXES_WIDE("0x30", "0x36", "0x10", "0x50", "0x58")},
    {"KnownIndexes", "16F505", KNOWN_INDEXES_WIDE("0x30", "0x36", "0x10", "0x50", "0x58")},
    {"KnownIndexesFiveBitPointers", "16F57",
     POINTERS_OF_FIVE_BITS KNOWN_INDEXES("0x30", "0x50", "0x70", "", "", "  r[6] = c;\n  r[7] = c;\n")},
    {"KnownIndexes", "12F509", KNOWN_INDEXES("0x30", "0x34", "0x10", "", "", "  r[6] = c;\n  r[7] = c;\n")},
    {"KnownIndexesBesideJumps", "16F59", KNOWN_INDEXES_BESIDE_JUMPS("0x90", "0xD0", "0x38")},
    {"KnownIndexesBesideJumps", "16F57", KNOWN_INDEXES_BESIDE_JUMPS("0x30", "0x50", "0x10")},
    {"KnownIndexesBesideJumps", "16F505", KNOWN_INDEXES_BESIDE_JUMPS("0x30", "0x50", "0x10")},
    {"JoinsAfterFsr", "16F59", JOINS_AFTER_FSR("0x90", "0xD0", "0xF0", "0x58", "0xB8", "0x34")},
    {"JoinsAfterFsr", "16F57", JOINS_AFTER_FSR("0x30", "0x50", "0x70", "0x58", "0x38", "0x74")},
    {"JoinsAfterFsr", "16F505", JOINS_AFTER_FSR("0x30", "0x50", "0x70", "0x58", "0x38", "0x74")},
    {"JoinsAfterFsr", "12F509", JOINS_AFTER_FSR("0x30", "0x14", "0x38", "0x18", "0x39", "0x3A")},
    // Three labels at one spot: the end of an inner if reached behind a store
    // through FSR (any bank), its else and the outer if's end (bank 0).
    {"LabelsOfAnyBankBesideOthers", "16F57",
     "#ifdef __LUSK__\n"
     "#device *=5\n"
     "#opt 0\n"
     "#endif\n"
     "struct s0 {\n"
     "  int16 f0;\n"
     "  int16 f1;\n"
     "  int8 f2 : 2;\n"
     "  int8 f3 : 2;\n"
     "  int8 f4 : 4;\n"
     "};\n"
     "int8 res0[3];\n"
     "struct s0 g1;\n"
     "int16 g2[3];\n"
     "#ifdef __LUSK__\n"
     "#locate res0 = 90\n"
     "#locate g2 = 83\n"
     "#endif\n"
     "int16 f1(int16 a3, int32 a4) {\n"
     "  return (90 & (g2[2] - (((int32)(g1.f3)) | 65235374)));\n"
     "}\n"
     "int16 f2(void) {\n"
     "  return (0x7F & g2[(int8)(g1.f3 & 1)]);\n"
     "}\n"
     "void main(void) {\n"
     "  res0[0] = 2;\n"
     "  res0[1] = 0xE9;\n"
     "  res0[2] = 0;\n"
     "  g1.f0 = 0xFFFD;\n"
     "  g1.f1 = 22964;\n"
     "  g1.f2 = 204;\n"
     "  g1.f3 = 0xFD;\n"
     "  g1.f4 = 254;\n"
     "  g2[0] = 65534;\n"
     "  g2[1] = 0xDF7D;\n"
     "  g2[2] = 46374;\n"
     "  if (((g1.f0 & 99) == ((int8)sizeof(g1)))) {\n"
     "  } else {\n"
     "    if ((g1.f0 & 1)) {\n"
     "      g2[(int8)(g2[1] & 1)] = (g2[0] ? g2[0] : 0x2B7DF0BB);\n"
     "    } else {\n"
     "    }\n"
     "  }\n"
     "  ++g1.f2;\n"
     "  res0[0] ^= g1.f0;\n"
     "  res0[0] += (int8)((int32)(g1.f0) >> 8);\n"
     "  res0[1] ^= g1.f1;\n"
     "  res0[1] += (int8)((int32)(g1.f1) >> 8);\n"
     "  res0[2] ^= g1.f2;\n"
     "  res0[0] ^= g1.f3;\n"
     "  res0[1] ^= g1.f4;\n"
     "}\n"},
    {"WideStoresThroughFsrUsedOn", "16F57", WIDE_STORES_THROUGH_FSR_USED_ON},
    {"WideStoresThroughFsrUsedOn", "16F505", WIDE_STORES_THROUGH_FSR_USED_ON},
    {"ValuesBeforeTheElementFiveBitPointers", "16F505", POINTERS_OF_FIVE_BITS VALUES_BEFORE_THE_ELEMENT},
    {"ValuesBeforeTheElementFiveBitPointers", "16F57", POINTERS_OF_FIVE_BITS VALUES_BEFORE_THE_ELEMENT},
    {"ValuesBeforeTheElement", "16F505", VALUES_BEFORE_THE_ELEMENT},
    {"ValuesWaitInScratch", "16F57", VALUES_WAIT_IN_SCRATCH("0x70", "0x74", "0x50", "0x54", "0x58", "0x30")},
    {"ValuesWaitInScratchFiveBitPointers", "16F57",
     POINTERS_OF_FIVE_BITS VALUES_WAIT_IN_SCRATCH("0x70", "0x74", "0x50", "0x54", "0x58", "0x30")},
    {"ValuesWaitInScratchFiveBitPointers", "16F505",
     POINTERS_OF_FIVE_BITS VALUES_WAIT_IN_SCRATCH("0x70", "0x74", "0x50", "0x54", "0x58", "0x30")},
    {"ValuesWaitInScratch", "16F59", VALUES_WAIT_IN_SCRATCH("0xF0", "0x94", "0xD0", "0xB4", "0xB8", "0x30")},
    {"ValuesWaitInScratch", "16F505", VALUES_WAIT_IN_SCRATCH("0x70", "0x74", "0x50", "0x54", "0x58", "0x30")},
    {"UpdatesAfterTheRightSide", "16F57", UPDATES_AFTER_THE_RIGHT_SIDE},
    {"UpdatesAfterTheRightSideFiveBitPointers", "16F57", POINTERS_OF_FIVE_BITS UPDATES_AFTER_THE_RIGHT_SIDE},
    {"UpdatesAfterTheRightSide", "16F59", UPDATES_AFTER_THE_RIGHT_SIDE},
    {"UpdatesAfterTheRightSideFiveBitPointers", "16F59", POINTERS_OF_FIVE_BITS UPDATES_AFTER_THE_RIGHT_SIDE},
    {"ExpressionsOverSeveralLines", "16F57", EXPRESSIONS_OVER_SEVERAL_LINES},
    {"ExpressionsOverSeveralLines", "16F505", EXPRESSIONS_OVER_SEVERAL_LINES},
    {"WideElementsByIndex", "16F57", WIDE_ELEMENTS_BY_INDEX},
    {"WideElementsByIndex", "16F505", WIDE_ELEMENTS_BY_INDEX},
    {"WordsCutToAByte", "16F57", WORDS_CUT_TO_A_BYTE},
    {"WordsCutToAByte", "16F505", WORDS_CUT_TO_A_BYTE},
    {"LoadsOfWhatWHolds", "16F57", LOADS_OF_WHAT_W_HOLDS},
    {"StoresNobodyReads", "16F57", STORES_NOBODY_READS},
    {"StoresNobodyReads", "16F505", STORES_NOBODY_READS},
    {"WideStoresNobodyReads", "16F57", WIDE_STORES_NOBODY_READS},
    {"WideStoresNobodyReads", "16F505", WIDE_STORES_NOBODY_READS},
    {"DeadComputationsInLoops", "16F57", DEAD_COMPUTATIONS_IN_LOOPS},
    {"DeadComputationsInLoops", "16F505", DEAD_COMPUTATIONS_IN_LOOPS},
    {"GlobalsWrittenAgain", "16F57", GLOBALS_WRITTEN_AGAIN},
    {"GlobalsWrittenAgain", "16F505", GLOBALS_WRITTEN_AGAIN},
    {"ConstantStoreAfterAnIfOpt5", "16F57", CONSTANT_STORE_AFTER_AN_IF("5")},
    {"ConstantStoreAfterAnIfOpt5", "12F509", CONSTANT_STORE_AFTER_AN_IF("5")},
    {"ConstantStoreAfterAnIfOpt9", "16F57", CONSTANT_STORE_AFTER_AN_IF("9")},
    {"ConstantStoreAfterAnIfOpt9", "12F509", CONSTANT_STORE_AFTER_AN_IF("9")},
    {"ConstantStoreAfterAnIfElseOpt5", "16F57", CONSTANT_STORE_AFTER_AN_IF_ELSE("5")},
    {"ConstantStoreAfterAnIfElseOpt5", "12F509", CONSTANT_STORE_AFTER_AN_IF_ELSE("5")},
    {"ConstantStoreAfterAnIfElseOpt9", "16F57", CONSTANT_STORE_AFTER_AN_IF_ELSE("9")},
    {"ConstantStoreAfterAnIfElseOpt9", "12F509", CONSTANT_STORE_AFTER_AN_IF_ELSE("9")},
    {"LoadsOfWhatWHolds", "16F505", LOADS_OF_WHAT_W_HOLDS},
    {"LoadsOfWhatWHolds", "12F509", LOADS_OF_WHAT_W_HOLDS},
    {"ReadsThroughFsrBesideW", "16F57", READS_THROUGH_FSR_BESIDE_W},
    {"ReadsThroughFsrBesideW", "16F505", READS_THROUGH_FSR_BESIDE_W},
    {"ReadsThroughFsrBesideW", "12F509", READS_THROUGH_FSR_BESIDE_W},
    // A newcomer's program: CRC-16/CCITT of a buffer through a ROM table of 16 words indexed by computed nibbles.
    {"CrcOfABufferThroughANibbleTable", "16F505",
     "const int16 crctab[16] = {0x0000, 0x1021, 0x2042, 0x3063, 0x4084, 0x50A5, 0x60C6, 0x70E7,\n"
     "                          0x8108, 0x9129, 0xA14A, 0xB16B, 0xC18C, 0xD1AD, 0xE1CE, 0xF1EF};\n"
     "int16 r[3];\n"
     "#ifdef __LUSK__\n"
     "#locate r = 0x30\n"
     "#endif\n"
     "int8 data[6] = {'1', '2', '3', '4', '5', '6'};\n"
     "int16 crc16(int8 n) {\n"
     "  int16 crc;\n"
     "  int8 i, b, idx;\n"
     "  crc = 0xFFFF;\n"
     "  for (i = 0; i < n; i++) {\n"
     "    b = data[i];\n"
     "    idx = (int8)(crc >> 12) ^ (b >> 4);\n"
     "    crc = (crc << 4) ^ crctab[idx];\n"
     "    idx = (int8)(crc >> 12) ^ (b & 0x0F);\n"
     "    crc = (crc << 4) ^ crctab[idx];\n"
     "  }\n"
     "  return crc;\n"
     "}\n"
     "void main(void) {\n"
     "  r[0] = crc16(6);\n"
     "  r[1] = crc16(1);\n"
     "  r[2] = crctab[15] ^ crctab[data[0] & 7];\n"
     "}\n"},
    // A newcomer's program: a debounce state machine stepped over a ROM table of samples, a switch on an enum with ++
    // in a condition.
    {"DebounceStateMachine", "16F505",
     "enum { IDLE, MAYBE_DOWN, DOWN, MAYBE_UP };\n"
     "int8 state, stable, presses, releases;\n"
     "int8 r[6];\n"
     "#ifdef __LUSK__\n"
     "#locate r = 0x30\n"
     "#endif\n"
     "const int8 samples[24] = {0,1,0,1,1,1,1,1,0,1,1,0,0,0,0,1,1,1,1,0,0,0,0,0};\n"
     "void step(int1 in) {\n"
     "  switch (state) {\n"
     "    case IDLE: if (in) { state = MAYBE_DOWN; stable = 0; } break;\n"
     "    case MAYBE_DOWN:\n"
     "      if (!in) state = IDLE;\n"
     "      else if (++stable >= 3) { state = DOWN; presses++; }\n"
     "      break;\n"
     "    case DOWN: if (!in) { state = MAYBE_UP; stable = 0; } break;\n"
     "    case MAYBE_UP:\n"
     "      if (in) state = DOWN;\n"
     "      else if (++stable >= 3) { state = IDLE; releases++; }\n"
     "      break;\n"
     "  }\n"
     "}\n"
     "void main(void) {\n"
     "  int8 i, trace;\n"
     "  state = IDLE; presses = releases = 0; trace = 0;\n"
     "  for (i = 0; i < 24; i++) {\n"
     "    step(samples[i] != 0);\n"
     "    trace = (trace << 1) ^ state;\n"
     "  }\n"
     "  r[0] = presses; r[1] = releases; r[2] = state; r[3] = trace; r[4] = stable; r[5] = i;\n"
     "}\n"},
    // A newcomer's program: a signed 16-bit value to decimal text through a char pointer and back.
    {"DecimalTextAndBack", "16F505",
     "char text[8];\n"
     "int8 r[12];\n"
     "#ifdef __LUSK__\n"
     "#locate r = 0x30\n"
     "#endif\n"
     "int8 to_text(signed int16 v, char *out) {\n"
     "  int8 n, i, t;\n"
     "  int16 u;\n"
     "  n = 0;\n"
     "  if (v < 0) { out[n++] = '-'; u = -v; } else u = v;\n"
     "  i = n;\n"
     "  do { out[n++] = '0' + (u % 10); u /= 10; } while (u);\n"
     "  out[n] = 0;\n"
     "  for (t = n - 1; i < t; i++, t--) { char c; c = out[i]; out[i] = out[t]; out[t] = c; }\n"
     "  return n;\n"
     "}\n"
     "signed int16 from_text(char *p) {\n"
     "  signed int16 v;\n"
     "  int1 neg;\n"
     "  v = 0; neg = 0;\n"
     "  if (*p == '-') { neg = 1; p++; }\n"
     "  while (*p >= '0' && *p <= '9') { v = v * 10 + (*p - '0'); p++; }\n"
     "  if (neg) v = -v;\n"
     "  return v;\n"
     "}\n"
     "void main(void) {\n"
     "  signed int16 back;\n"
     "  r[0] = to_text(-32000, text);\n"
     "  r[1] = text[0]; r[2] = text[1]; r[3] = text[5];\n"
     "  back = from_text(text);\n"
     "  r[4] = (int8)back; r[5] = (int8)(back >> 8);\n"
     "  r[6] = to_text(0, text); r[7] = text[0];\n"
     "  r[8] = to_text(907, text); r[9] = text[1];\n"
     "  back = from_text(text) + 1;\n"
     "  r[10] = (int8)back; r[11] = (int8)(back >> 8);\n"
     "}\n"},
    // A comparison with a signed operand is a signed comparison, also when
    // the other side is an unsigned 32-bit value (C would make the negative
    // byte a large unsigned number); the host states it with a cast.
    {"SignedComparisonWhenEitherSideIsSigned", "16F57",
     "signed int8 g[2];\nint32 a;\nint16 b;\nint8 r[4];\n"
     "#ifdef __LUSK__\n#locate r = 0x10\n#define SIGNED32(e) (e)\n#else\n#define SIGNED32(e) ((signed "
     "int32)(e))\n#endif\n"
     "void main(void) {\n  g[0] = 0x80; g[1] = 0x7F; g[1]++; a = 1; b = 1;\n"
     "  r[0] = SIGNED32(a) >= g[0];\n  r[1] = SIGNED32(((int32)(7)) & 1) >= g[1];\n  r[2] = b >= g[0];\n"
     "  if (SIGNED32(a) >= g[1]) r[3] = 1; else r[3] = 2;\n}\n"},
    {"BitChoosesAConstant", "16F57", kBitChoosesAConstant},
    {"BitMembersNegated", "16F57", kBitMembersNegated},
    {"BitMembersNegated", "16F505", kBitMembersNegated},
    {"WideSwitches", "16F57", kWideSwitches},
    {"WideSwitches", "16F505", kWideSwitches},
    {"MembersOneAfterAnother", "16F57", kMembersOneAfterAnother},
    {"MembersOneAfterAnother", "16F505", kMembersOneAfterAnother},
    {"IndexWrittenThroughFsr", "12F508", kIndexWrittenThroughFsr},
    {"IndexWrittenThroughFsr", "16F57", kIndexWrittenThroughFsr},
    {"MembersTestedTogether", "16F57", kMembersTestedTogether},
    {"MembersTestedTogether", "16F505", kMembersTestedTogether},
    {"BitsTimesPowersOfTwo", "16F57", kBitsTimesPowersOfTwo},
    {"BitsTimesPowersOfTwo", "16F505", kBitsTimesPowersOfTwo},
    {"BitChoosesAConstant", "12F508", kBitChoosesAConstant},
    {"MasksOfMasks", "16F57", kMasksOfMasks},
    {"MasksOfMasks", "16F505", kMasksOfMasks},
    {"FirstByteThroughFsr", "16F57", kFirstByteThroughFsr},
    {"FirstByteThroughFsr", "16F505", kFirstByteThroughFsr},
    {"ElementsUpdatedFromThemselves", "16F57", ELEMENTS_UPDATED_FROM_THEMSELVES},
    {"ElementsUpdatedFromThemselves", "16F505", ELEMENTS_UPDATED_FROM_THEMSELVES},
    {"ElementsReadAgain", "16F57", ELEMENTS_READ_AGAIN},
    {"ElementsReadAgain", "16F505", ELEMENTS_READ_AGAIN},
    {"ScratchReadLater", "16F57", kScratchReadLater},
    {"ScratchReadLater", "16F505", kScratchReadLater},
    {"ScratchReadLater", "12F509", SCRATCH_READ_LATER_SMALL},
    {"ScratchReadLaterFiveBitPointers", "12F509", POINTERS_OF_FIVE_BITS SCRATCH_READ_LATER_SMALL},
    {"ScratchReadLaterFiveBitPointers", "16F505", POINTERS_OF_FIVE_BITS SCRATCH_READ_LATER_SMALL},
    {"ResultsInTheirDestination", "16F57", RESULTS_IN_THEIR_DESTINATION},
    {"ResultsInTheirDestination", "16F505", RESULTS_IN_THEIR_DESTINATION},
    {"ElementsCompared", "16F57", ELEMENTS_COMPARED},
    {"ElementsCompared", "16F505", ELEMENTS_COMPARED},
    {"WidenedAndCut", "16F57", WIDENED_AND_CUT},
    {"WidenedAndCut", "16F505", WIDENED_AND_CUT},
    {"ConstantMinusValue", "16F57", CONSTANT_MINUS_VALUE},
    {"ConstantMinusValue", "16F505", CONSTANT_MINUS_VALUE},
    {"ConditionalsInTheirDestination", "16F57", CONDITIONALS_IN_THEIR_DESTINATION},
    {"ConditionalsInTheirDestination", "16F505", CONDITIONALS_IN_THEIR_DESTINATION},
    {"VariablesStoredJustBefore", "16F57", VARIABLES_STORED_JUST_BEFORE},
    {"VariablesStoredJustBefore", "16F505", VARIABLES_STORED_JUST_BEFORE},
    {"BytesReturnedFromWideValues", "16F57", BYTES_RETURNED_FROM_WIDE_VALUES},
    {"BytesReturnedFromWideValues", "16F505", BYTES_RETURNED_FROM_WIDE_VALUES},
    {"WidenedBytesWithConstants", "16F57", WIDENED_BYTES_WITH_CONSTANTS},
    {"WidenedBytesWithConstants", "16F505", WIDENED_BYTES_WITH_CONSTANTS},
    {"WordElementsUpdatedInPlace", "16F57", WORD_ELEMENTS_UPDATED_IN_PLACE},
    {"WordElementsUpdatedInPlace", "16F505", WORD_ELEMENTS_UPDATED_IN_PLACE},
    {"WordsReturnedInPlace", "16F57", WORDS_RETURNED_IN_PLACE},
    {"WordsReturnedInPlace", "16F505", WORDS_RETURNED_IN_PLACE},
    {"ChoicesCutToBytes", "16F57", CHOICES_CUT_TO_BYTES},
    {"ChoicesCutToBytes", "16F505", CHOICES_CUT_TO_BYTES},
    {"ConstantUpdatesAndCutArguments", "16F57", CONSTANT_UPDATES_AND_CUT_ARGUMENTS},
    {"ConstantUpdatesAndCutArguments", "16F505", CONSTANT_UPDATES_AND_CUT_ARGUMENTS},
    {"WidenedOperandsInPlace", "16F57", WIDENED_OPERANDS_IN_PLACE},
    {"WidenedOperandsInPlace", "16F505", WIDENED_OPERANDS_IN_PLACE},
    {"ConditionsOfEmptyArms", "16F57", CONDITIONS_OF_EMPTY_ARMS},
    {"SignedWordsCompared", "16F57", SIGNED_WORDS_COMPARED},
    {"SignedWordsCompared", "16F505", SIGNED_WORDS_COMPARED},
    {"UnsignedWordsCompared", "16F57", UNSIGNED_WORDS_COMPARED},
    {"UnsignedWordsCompared", "16F505", UNSIGNED_WORDS_COMPARED},
    {"WordsFormedForTheReturn", "16F57", WORDS_FORMED_FOR_THE_RETURN},
    {"WordsFormedForTheReturn", "16F505", WORDS_FORMED_FOR_THE_RETURN},
    {"WidenedComparisons", "16F57", WIDENED_COMPARISONS},
    {"WidenedComparisons", "16F505", WIDENED_COMPARISONS},
    {"ConditionsOfEmptyArms", "16F505", CONDITIONS_OF_EMPTY_ARMS},
    {"UpperBytesReadOrNot", "16F57", UPPER_BYTES_READ_OR_NOT},
    {"UpperBytesReadOrNot", "16F505", UPPER_BYTES_READ_OR_NOT},
    // An int1 element cleared by a run-time index: the library routine
    // reads the index in another bank than the array's place, a bank
    // select between the two reads that form the element's address.
    {"BitClearedByAnIndexOfAnotherBank", "16F505",
     "int16 res0[4];\nint16 g1;\nint16 g2;\nint1 g3[6];\nint1 g4[2];\n"
     "#ifdef __LUSK__\n#opt 0\n#locate res0 = 48\n#locate g2 = 115\n#endif\n"
     "void main(void) {\n  int8 c13;\n  int16 m11;\n  int1 m12;\n"
     "  for (c13 = 0; c13 < 4; c13++) res0[c13] = ((int16)(c13 << 1) ^ 61900);\n"
     "  g1 = 0x7FFF;\n  g2 = 52758;\n"
     "  g3[0] = 0;\n  g3[1] = 1;\n  g3[2] = 0;\n  g3[3] = 1;\n  g3[4] = 1;\n  g3[5] = 1;\n"
     "  g4[0] = 0;\n  g4[1] = 1;\n  m11 = 0x7FFF;\n  m12 = 1;\n"
     "  g3[(int8)(g1 & 3)] = ((((int32)(g4[1])) << 22) & 1);\n"
     "  res0[0] ^= g1;\n  res0[1] ^= g3[0];\n  res0[2] ^= g3[1];\n  res0[3] ^= g3[2];\n"
     "  res0[0] ^= g3[3];\n  res0[1] ^= g3[4];\n  res0[2] ^= g3[5];\n  res0[3] ^= g4[0];\n"
     "  res0[0] ^= g4[1];\n  res0[1] ^= m11;\n  res0[2] ^= m12;\n}\n"},
};

class ValuesRun : public ::testing::TestWithParam<ValueProgram> {};

TEST_P(ValuesRun, LeavesTheHostsValuesInRam) {
  using namespace acceptance;
  const ValueProgram& p = GetParam();
  const pic12::Part* part = pic12::FindPart(p.part);
  ASSERT_NE(part, nullptr);
  testsupport::TempDir dir;
  EXPECT_EQ(RunLikeTheHost(p.source, *part, Route::Vixc, dir.path()), "");
}

INSTANTIATE_TEST_SUITE_P(Values, ValuesRun, ::testing::ValuesIn(kValuePrograms),
                         [](const auto& info) { return std::string(info.param.title) + "_" + info.param.part; });

// A computation into a local that is written again before any read, or
// read no more, costs no words: the program with it compiles to as many
// words as the program without it (a ?: with a divide of the library
// included; the temporaries it would have used keep their RAM).
TEST(StoresNobodyReads, CostNoWords) {
  using namespace acceptance;
  const pic12::Part& part = *pic12::FindPart("16F505");
  const auto words = [&](const std::string& dead) {
    const std::string source =
        "int8 r[2];\n#locate r = 0x10\n"
        "void f(int8 a, int8 b) {\n  int8 l, m;\n" + dead +
        "  l = a ^ b;\n  r[0] = l;\n}\n"
        "void main(void) {\n  f(3, 5);\n  f(9, 2);\n}\n";
    return ProgramWords(source, part);
  };
  const size_t without = words("");
  EXPECT_EQ(words("  l = (a << 2) - b;\n"), without);
  EXPECT_EQ(words("  m = a > b ? a / (b | 1) : b + 1;\n"), without);
  EXPECT_EQ(words("  l = a;\n  m = l + 1;\n  m++;\n"), without);
}

// A 32-bit parameter stored a ?: that nobody reads, an arm shifting a
// 32-bit value (the shift's reserved counter byte goes with it).
TEST(StoresNobodyReads, WideConditionalWithAShiftCostsNoWords) {
  using namespace acceptance;
  const pic12::Part& part = *pic12::FindPart("16F57");
  const auto words = [&](const std::string& dead) {
    const std::string source =
        "int8 r[2];\nsigned int16 s;\nint32 w;\n#locate r = 0x10\n"
        "int8 f(int8 a, signed int32 b) {\n" + dead + "  return a + 1;\n}\n"
        "void main(void) {\n  r[0] = f(3, 5);\n  r[1] = f(9, 2);\n}\n";
    return ProgramWords(source, part);
  };
  const size_t without = words("");
  EXPECT_EQ(words("  b = (s < (b ? 0x7F : 0)) ? ((int32)(s - (int32)a)) >> 31 : (int32)w;\n"), without);
  EXPECT_EQ(words("  b = (b > a) ? w >> a : w << 3;\n"), without);
}

// The same inside a loop, for a value formed over the jumps of a ?: that
// reads an element by the loop's index; an element read through a pointer
// or of a volatile array stays (a pointer may reach a special register).
TEST(StoresNobodyReads, InLoopsCostNoWordsUnlessTheyReadThroughAPointer) {
  using namespace acceptance;
  const pic12::Part& part = *pic12::FindPart("16F57");
  const auto words = [&](const std::string& dead) {
    const std::string source =
        "int8 r[2], arr[4];\nvolatile int8 va[4];\n#locate r = 0x10\n"
        "void f(int8 a, int8 b, int8* p) {\n  int8 i, m;\n  int16 l;\n"
        "  for (i = 0; i < 3; i++) {\n" + dead + "    r[1] += i;\n  }\n}\n"
        "void main(void) {\n  f(3, 5, &arr[1]);\n  f(9, 2, &r[0]);\n}\n";
    return ProgramWords(source, part);
  };
  const size_t without = words("");
  EXPECT_EQ(words("    l = (a > i) ? arr[i] - (int16)b : -a;\n"), without);
  EXPECT_EQ(words("    m = arr[i + 1] ^ b;\n    m = (m > 7) ? arr[i] : b;\n"), without);
  EXPECT_GT(words("    m = (a > i) ? p[i] : b;\n"), without);
  EXPECT_GT(words("    m = (a > i) ? va[i] : b;\n"), without);
}

// A store into a global that straight code writes whole again before any
// read costs no words; a special register or a volatile global keeps
// every store (each one reaches the pins or a peer).
TEST(StoresNobodyReads, GlobalsWrittenAgainCostNoWords) {
  using namespace acceptance;
  const pic12::Part& part = *pic12::FindPart("16F505");
  const auto words = [&](const std::string& first) {
    const std::string source =
        "int32 g;\nint8 port;\nvolatile int8 v;\n#locate g = 0x10\n#locate port = 6\n"
        "void main(void) {\n" + first + "  g = 70000;\n  port = 2;\n  v = 3;\n}\n";
    return ProgramWords(source, part);
  };
  const size_t without = words("");
  EXPECT_EQ(words("  g = 12345678;\n"), without);
  EXPECT_GT(words("  g = 5;\n  port = 1;\n"), without);
  EXPECT_GT(words("  v = 1;\n"), without);
}

// A constant & | ^ on a variable's value combined with a constant by the
// same operation is one operation with the joined constant: (a & 0x54) & 3
// is a & 0, so a switch on it compiles as a switch on a & 0 does (the arm
// taken alone), and a value masked to nothing costs as many words as 0.
// A volatile variable is still read.
TEST(ConstantMasks, JoinIntoOneOperation) {
  using namespace acceptance;
  const pic12::Part& part = *pic12::FindPart("16F57");
  const auto words = [&](const std::string& value, const std::string& selector) {
    const std::string source =
        "int8 r[2];\nvolatile int8 vol;\n#locate r = 0x10\n"
        "void f(int8 a) {\n  r[0] = " + value + ";\n  switch (" + selector + ") {\n"
        "    case 0: r[1] = 1; break;\n    case 1: r[1] = a; break;\n    default: r[1] = a + 7;\n  }\n}\n"
        "void main(void) {\n  f(3);\n  f(9);\n}\n";
    return ProgramWords(source, part);
  };
  const size_t cleared = words("0", "a & 0");
  EXPECT_EQ(words("(a & 0xF0) & 0x0F", "(a & 0x54) & 3"), cleared);
  EXPECT_EQ(words("((a & 0x7E) & 0x3C) & 0x81", "(0x54 & a) & 3"), cleared);
  EXPECT_GT(words("(vol & 0xF0) & 0x0F", "a & 0"), cleared);
}

// A compound & | ^ through a pointer that changes the first byte of its
// target alone costs the words of the same update of a one-byte target:
// the upper bytes are neither read nor written back.
TEST(CompoundUpdatesThroughFsr, ChangeTheFirstByteAlone) {
  using namespace acceptance;
  const pic12::Part& part = *pic12::FindPart("16F57");
  const auto words = [&](const std::string& type, const std::string& update) {
    const std::string source =
        type + " g[2];\nint8 u;\n#locate u = 0x30\n"
        "void f(" + type + "* p) {\n  " + update + "\n}\n"
        "void main(void) {\n  u = 3;\n  f(&g[1]);\n}\n";
    return ProgramWords(source, part);
  };
  struct Updates {
    const char* byte;
    const char* word;
    const char* long_word;
  };
  for (const Updates& u : {Updates{"*p |= 0x04;", "*p |= 0x04;", "*p |= 0x04;"},
                           Updates{"*p ^= u;", "*p ^= u;", "*p ^= u;"},
                           Updates{"*p &= 0xF7;", "*p &= 0xFFF7;", "*p &= 0xFFFFFFF7;"}}) {
    SCOPED_TRACE(u.byte);
    const size_t byte = words("int8", u.byte);
    EXPECT_EQ(words("int16", u.word), byte);
    EXPECT_EQ(words("int32", u.long_word), byte);
  }
}

// An element read or written by a run-time index leaves no copy of FSR's
// value, of the index or of a step of the pointer in a scratch byte that
// nothing reads again. Words of the statement (the program with it less
// the program without it).
TEST(StoresNobodyReads, ScratchCopiesOfIndexesCostNoWords) {
  using namespace acceptance;
  struct Statement {
    const char* text;
    size_t words;
  };
  const Statement statements[] = {
      {"s += arr[i];", 9},
      {"w += wide[i];", 21},
      {"arr[i] = arr[j];", 18},
  };
  for (const char* name : {"16F57", "16F505"}) {
    const pic12::Part& part = *pic12::FindPart(name);
    const auto words = [&](const std::string& statement) {
      return ProgramWords(
          "int8 arr[6];\nint16 wide[3];\nint8 s, i, j;\nint16 w;\n#locate arr = 0x10\n#locate wide = 0x30\n"
          "#locate s = 0x50\n#locate w = 0x52\n#locate i = 0x54\n#locate j = 0x55\n"
          "void main(void) {\n  " + statement + "\n}\n", part);
    };
    const size_t without = words("");
    for (const Statement& s : statements) EXPECT_LE(words(s.text) - without, s.words) << s.text << " on the " << name;
  }
}

// Words of each statement (the program on the 16F57 with it less the
// program without it), each at most its figure; `declarations` go before
// main.
struct StatementWords {
  const char* text;
  size_t words;
};
template <typename Program>
void ExpectWordsAtMost(const Program& program, std::initializer_list<StatementWords> statements) {
  const pic12::Part& part = *pic12::FindPart("16F57");
  const size_t without = ProgramWords(program(""), part);
  for (const StatementWords& s : statements) EXPECT_LE(ProgramWords(program(s.text), part) - without, s.words) << s.text;
}
void ExpectStatementWordsAtMost(const std::string& declarations, std::initializer_list<StatementWords> statements) {
  ExpectWordsAtMost(
      [&](const std::string& statement) { return declarations + "void main(void) {\n  " + statement + "\n}\n"; },
      statements);
}
// The same in `work(x, y)` of two 16-bit parameters, which main calls with
// two pairs of values, so that nothing is a known constant there; `head`
// sets the variables from the parameters before the statement.
void ExpectWorkStatementWordsAtMost(const std::string& declarations, const std::string& head,
                                    std::initializer_list<StatementWords> statements) {
  ExpectWordsAtMost(
      [&](const std::string& statement) {
        return declarations + "void work(int16 x, int16 y) {\n  " + head + "\n  " + statement + "\n}\n" +
               "void main(void) {\n  work(0x12F4, 0x0F1D);\n  work(3, 4);\n}\n";
      },
      statements);
}

// The same behind `v = i ^ u;` in main (declarations with bytes u, v and
// i), so that the statement is not the function's first.
void ExpectStatementBehindAnotherWordsAtMost(const std::string& declarations,
                                             std::initializer_list<StatementWords> statements) {
  ExpectWordsAtMost(
      [&](const std::string& statement) {
        return declarations + "void main(void) {\n  v = i ^ u;\n  " + statement + "\n}\n";
      },
      statements);
}

// A function with one call site lying in another page than its caller is
// entered by a jump that selects its page on the spot (no stub), and one
// such call right behind another costs nothing: the first function comes
// back straight into the second. Words of the calls and the functions
// (each `x++` and its return jump), main() in the last page.
TEST(CallsByJump, SelectThePageOnTheSpotAndRunOnIntoTheNext) {
  ExpectWordsAtMost(
      [](const std::string& calls) {
        return "int8 x, y, z;\n#locate x = 0x10\n#locate y = 0x11\n#locate z = 0x12\n"
               "void f1(void) { x++; }\nvoid f2(void) { y++; }\nvoid f3(void) { z++; }\n"
               "#org 0x680, 0x7FE\nvoid main(void) {\n  " + calls + "\n}\n";
      },
      {{"f1();", 8}, {"f1();\n  f2();\n  f3();", 16}});
}

// A wide variable updated in place by one of another bank: the operand goes
// to the scratch bytes from the top down, so that its first byte is still in
// W for the operation, no reload.
TEST(InPlaceFromAnotherBank, FirstByteStaysInW) {
  ExpectStatementWordsAtMost("int16 b, w;\nint32 l;\n#locate b = 0x10\n#locate w = 0x30\n#locate l = 0x50\n",
                             {{"w -= b;", 9}, {"w += b;", 9}, {"l -= b;", 14}, {"l += w;", 16}});
}

// An element's address worked out in W goes into FSR from W, not through
// a temporary.
TEST(ElementsUpdatedByIndex, AddressGoesStraightIntoFsr) {
  ExpectStatementWordsAtMost(
      "int16 vals[4];\nint8 buf[4];\nint16 a;\nint8 k, c;\n#locate vals = 0x30\n#locate buf = 0x38\n#locate a = 0x0E\n"
      "#locate k = 0x1E\n#locate c = 0x1F\n",
      {{"vals[k] += a >> k;", 30}, {"vals[k] -= a;", 26}, {"buf[k] ^= c + 1;", 10}});
}

// An element read again in the same statement is read through the FSR
// value already loaded, and a member's place joins the array's address
// rather than being added at run time. Words of the statement (the
// program with it less the program without it).
TEST(ElementsReadAgain, LoadFsrOnce) {
  ExpectStatementWordsAtMost(
      "struct cell { int1 on; int1 busy; int8 level; };\nint8 a[6];\nstruct cell d[4];\nint8 i, v;\n"
      "#locate a = 0x10\n#locate d = 0x18\n#locate i = 0x30\n#locate v = 0x31\n",
      {
          {"v -= (a[i] - (a[i] ^ a[i]));", 13},
          {"a[i] += a[i] >> 1;", 13},
          {"if (a[i] > 20 && a[i] < 60) v++;", 20},
          {"d[i].level = 7;", 9},
      });
}

// An element updated from its own value has its address worked out once,
// not also kept in a temporary nothing reads, and a byte updated by W, a
// constant or a scratch byte is updated where it lies. Words of the
// statement (the program with it less the program without it).
TEST(ElementsUpdatedFromThemselves, AddressWorkedOutOnce) {
  ExpectStatementWordsAtMost(
      "int8 a[6];\nint8 b[6];\nint16 w[4];\nint8* p;\nint8 i, v;\n"
      "#locate a = 0x30\n#locate b = 0x10\n#locate w = 0x50\n#locate i = 0x1C\n#locate v = 0x1D\n",
      {
          {"a[i] += a[i] >> 1;", 14},
          {"b[i] += b[i] >> 1;", 8},
          {"a[i] &= a[i] + 0x40;", 14},
          {"v = (a[i] += a[i] >> 1);", 17},
          {"w[i] += w[i] >> 1;", 38},
          {"*p ^= *p << 1;", 14},
          {"b[i] -= 0x80;", 6},
      });
}

// A value widened into W and added to, taken from or combined with a
// wider variable is formed in the variable's bytes, not in the scratch
// bytes and copied back. Words of the statement (the program with it less
// the program without it).
TEST(WidenedOperands, FormedInTheDestination) {
  ExpectWorkStatementWordsAtMost(
      "int16 r, far;\nint32 l;\nsigned int8 s;\n#locate r = 0x10\n#locate s = 0x12\n"
      "#locate l = 0x13\n#locate far = 0x50\n",
      "s = x; r = y; l = y; far = x;",
      {
          {"r ^= s;", 7},
          {"r += s;", 9},
          {"r -= s;", 10},
          {"far ^= s;", 10},
          {"l += s;", 24},
      });
}

// A 16-bit element updated by a constant or a value in the scratch bytes
// is updated where it lies, not formed in the scratch bytes and stored
// back. Words of the statement (the program with it less the program
// without it).
TEST(WordElementsUpdated, InPlace) {
  ExpectStatementWordsAtMost(
      "int16 w[4];\nsigned int16 s[4];\nint16 a;\nint8 i;\n"
      "#locate w = 0x10\n#locate s = 0x30\n#locate a = 0x18\n#locate i = 0x1A\n",
      {
          {"w[i] += 300;", 14},
          {"w[i] += 0xFF;", 14},
          {"s[i] += 5;", 14},
          {"w[i] += a >> 2;", 24},
          {"w[i] += a >> i;", 31},
      });
}

// A value stored through FSR is worked out first and waits in the scratch
// bytes; the element's address goes into FSR after it, not parked in FSR's
// save byte and loaded back. A shift whose first step reads the carry the
// address left keeps the address first. Words of the statement behind
// another (the program with it less the program without it).
TEST(StoresThroughFsr, AddressFormedBehindTheValue) {
  ExpectStatementBehindAnotherWordsAtMost(
      "int8 a[6];\nint16 w[3];\nint8 u, v, i;\nint8* p;\n#locate a = 0x10\n#locate w = 0x16\n"
      "#locate i = 0x30\n#locate u = 0x31\n#locate v = 0x32\n#locate p = 0x33\n",
      {
          {"a[i] = u;", 7},
          {"a[i] = u + v;", 7},
          {"a[i - 1] = u ^ v;", 11},
          {"*p = u - v;", 6},
          {"w[i] = u;", 14},
          {"a[i] = u >> 1;", 8},
      });
}

// An element compared with a byte of another bank is handed to the
// comparison in W, not parked in a temporary first, where the comparison
// then needs no test of Z (W the right side of <, the left side of <=).
// Words of the statement behind another (the program with it less the
// program without it).
TEST(ElementsCompared, InWBesideAByteOfAnotherBank) {
  ExpectStatementBehindAnotherWordsAtMost(
      "int8 a[6];\nint8 u, v, i;\n#locate a = 0x10\n#locate i = 0x30\n#locate u = 0x31\n#locate v = 0x32\n",
      {
          {"if (a[i] > v) u++;", 8},
          {"if (a[i] == v) u++;", 8},
          {"if (a[i] <= v) u++;", 8},
          {"if (a[i] < v) u++;", 10},
      });
}

// An element compared with a constant or a byte every bank shares, or less
// a constant, is read by the comparison or the subtraction itself, never
// copied into a temporary first, also where a wide element goes through
// the scratch bytes behind it. Words of the statement (the program with it
// less the program without it).
TEST(ElementsCompared, ReadWhereTheyLie) {
  ExpectStatementWordsAtMost(
      "int8 a[6];\nint16 w[4];\nint8 q, i, v;\n#locate a = 0x10\n#locate i = 0x30\n#locate v = 0x31\n",
      {
          {"if (a[i] > 20) v++;", 11},
          {"if (a[i] == q) v++;", 11},
          {"if (a[i] != 7) v++;", 11},
          {"v += a[i] - 9;", 9},
          {"for (i = 0; i < 6; i++) if (a[i] > 20 && a[i] < 60) v++;\n  for (i = 0; i < 4; i++) w[i] -= a[i];", 64},
      });
}

// A result cut to a byte is worked out in that byte alone, also through a
// cast that widens its operand with the sign. Words of the statement (the
// program with it less the program without it).
TEST(WidenedOperands, CutResultsTakeTheLowBytes) {
  ExpectStatementWordsAtMost(
      "struct pair { int8 f1; int8 f2; };\nint8 b, r2;\nstruct pair g1, g2;\n"
      "#locate b = 0x10\n#locate r2 = 0x11\n#locate g1 = 0x12\n#locate g2 = 0x14\n",
      {
          {"r2 = 0x6A061A35 - ((signed int16)(b));", 6},
          {"g2.f1 = 0x6A061A35 - ((signed int16)(g1.f1));", 6},
      });
}

// A difference or a left shift of which one byte is kept forms that byte
// alone: behind the arms of a `?:` that leave a wide value in the scratch
// bytes, its first byte is read where it lies; a shift by a count in a
// variable loops over one byte. A compound | or ^ through FSR by an unsigned
// byte worked out in W updates the first byte only. Words of the statement
// (the program with it less the program without it).
TEST(DifferencesAndShiftsCutToBytes, FormOneByte) {
  ExpectStatementWordsAtMost(
      "signed int16 m;\nint8 b, c, i, g;\nint32 l;\nsigned int32 sl;\nint8 a[4];\nint16 w[3];\nint32 d[2];\n"
      "#locate a = 0x30\n#locate w = 0x34\n#locate d = 0x50\n#locate m = 0x10\n#locate b = 0x12\n"
      "#locate c = 0x13\n#locate i = 0x14\n#locate g = 0x15\n#locate l = 0x18\n#locate sl = 0x1C\n",
      {
          {"g ^= ((b | c) - ((int32)((i ? m : 0x7FFFFFFF))));", 22},
          {"a[i] = (l | (87506746 - m)) - (a[1] ^ (c ? m : b));", 72},
          {"g = ((int8)l) << (sl & 7);", 13},
          {"g = (int8)(l << c);", 10},
          {"w[i] ^= (c & 1);", 14},
          {"d[i] |= (int8)(c + 1);", 16},
      });
}

// The value of a store into a global written again straight after goes
// with the store, also where a switch follows that reads none of it; a
// compound update through FSR followed by calls is done in place, the
// calls writing W again. Words of the statements (the program with them
// less the program without them).
TEST(DeadValuesBeforeSwitchesAndCalls, CostNoWords) {
  ExpectStatementWordsAtMost(
      "int8 g, b, c, k;\nint16 w[3];\nint16 *p;\n#locate g = 0x12\n#locate b = 0x13\n#locate c = 0x14\n"
      "#locate k = 0x15\n#locate w = 0x30\nint8 f1(void) { return k + 1; }\n",
      {
          {"g = ((int32)(~((int32)g))) << 18; g = b & c; switch (b & 3) { case 1: c = 2; break; default: c = 5; }",
           11},
          {"g = (int32)(~(int32)b) << 18; g = c; switch (b) { case 1: c = 2; break; case 7: c = 9; }", 16},
          {"*p |= 0x1A69; k = f1(); c = f1();", 24},
          {"w[b] |= 0x1A69; k = f1(); c = f1();", 28},
      });
}

// An operand widened with zeros from a variable, or copied from a byte, is
// read where it lies: the widened bytes are zeros the code knows, the sum
// of two bytes needs two, and a byte minus a constant needs no copy. Words
// of the statement (the program with it less the program without it).
TEST(WidenedOperands, ReadWhereTheyLie) {
  ExpectStatementWordsAtMost("int8 b, r1, r3;\nint32 l2;\nint16 w;\n",
                             {
                                 {"l2 = (int32)b + (int32)r1;", 10},
                                 {"w = (int16)b + w;", 6},
                                 {"r3 = (int32)b - 254;", 3},
                                 {"r3 = 0x6A061A35 - ((signed int16)(b));", 4},
                             });
}

// A product whose high bytes nobody reads calls the routine as wide as the
// bytes read (a byte alone: the routine that forms the low byte only),
// its arguments cut to that width. Words of the statement in a function
// of two 16-bit parameters (the routine included).
TEST(CutProducts, CallTheNarrowerRoutine) {
  ExpectWorkStatementWordsAtMost("int8 b, c, r8;\nint16 w;\nint32 l, m;\n", "b = x; c = y; l = x; m = y; l <<= 3;",
                                 {
                                     {"r8 = x * y;", 22},
                                     // The statement makes `c` busier than `b`: the two
                                     // swap bytes, behind the busiest `l`.
                                     {"r8 = x * y + c;", 27},
                                     {"r8 = b * c;", 22},
                                     {"r8 = (int8)(l * m);", 23},
                                     {"w = l * m;", 45},
                                 });
}

// The operations that work out the operands of such a product, straight
// before its call, are as wide as the bytes the narrower routine reads.
TEST(CutProducts, OperandsTakeTheBytesTheRoutineReads) {
  ExpectWorkStatementWordsAtMost("int8 r8;\nint16 w;\nint32 l, m;\n", "l = x; m = y; l <<= 3;",
                                 {
                                     {"r8 = (x + 1) * (y - 3);", 28},
                                     {"r8 = (l + x) * (m - y);", 53},
                                     {"w = (l + x) * (m ^ y);", 62},
                                 });
}

// Bytes where both operands are known constants take the carry or borrow
// alone: a carry into two zero bytes is rotated in, and equal bytes less
// the borrow are 0 or 0xFF, one value in W for the bytes above. Words of
// the statement (the program with it less the program without it).
TEST(WidenedOperands, KnownUpperBytesTakeTheCarryAlone) {
  ExpectStatementWordsAtMost("int8 b;\nint32 l;\n",
                             {
                                 {"l = (int32)b + 254;", 7},
                                 {"l = (int32)b - 254;", 9},
                             });
}

// A constant less a value formed in the scratch bytes takes each byte above
// the first in place: its complement plus the constant and the carry. Words
// of the statement (the program with it less the program without it).
TEST(ConstantMinusValue, BytesInPlaceTakeTheComplement) {
  ExpectStatementWordsAtMost("int32 l, l2, l3;\nint8 g;\nvoid f(int32 v) { l = v; }\n",
                             {
                                 {"f(0x6A061A35 - (g ? l2 : l3)); f(0);", 63},
                             });
}

// Arguments of a call that ends its statement, also one whose result the
// statement stores, are worked out only in the bytes their parameters
// keep. Words of the second call.
TEST(WidenedOperands, ArgumentsTakeTheBytesTheirParametersKeep) {
  using namespace acceptance;
  const pic12::Part& part = *pic12::FindPart("16F57");
  const auto words = [&](const std::string& calls) {
    return ProgramWords("int8 b, r;\nsigned int16 g;\nint16 m;\n#locate b = 0x10\n#locate g = 0x11\n"
                        "#locate r = 0x13\n#locate m = 0x14\n"
                        "void f1(signed int16 a3, signed int8 a4) { g = a3 + a4; }\n"
                        "int8 f2(int16 a5, int8 a7) { return (int8)a5 ^ (int8)(a5 >> 8) ^ a7; }\n"
                        "int16 f3(int16 a, int8 c) { return a + c; }\n"
                        "void main(void) {\n  f1(0, 0);\n  f2(0, 0);\n  f3(0, 0);\n  " + calls + "\n}\n", part);
  };
  EXPECT_LE(words("f1(0, 0x5574A5F9 - ((signed int16)(b)));") - words(""), 9u);
  EXPECT_LE(words("f1(94 & (int16)b, 0x5574A5F9 - ((signed int16)(b)));") - words(""), 15u);
  EXPECT_LE(words("r = f2(((int32)0x7FFFFFFF | m) & ((signed int16)b - 0x7F), r);") - words(""), 26u);
  EXPECT_LE(words("m = f3(((int32)0x12345678 ^ m) & ((signed int16)b + 0x7F), r);") - words(""), 29u);
}

// A value of several bytes chosen by ?: and stored into a variable is
// formed by each arm in the variable itself, not in the scratch bytes and
// then copied. Words of the statement (the program with it less the
// program without it).
TEST(ConditionalsIntoVariables, EachArmFormsTheValueInPlace) {
  ExpectStatementWordsAtMost("int32 l;\nint16 w, b;\nint8 c;\n#locate l = 0x10\n#locate w = 0x14\n#locate b = 0x16\n",
                             {
                                 {"l = c ? (int32)w : l;", 9},
                                 {"l = c ? 0x01020304 : l;", 11},
                                 {"w = c ? w + b : w - b;", 16},
                             });
}

// A statement that starts by reading the variable the one before stored
// from W takes it from W. Words of the statements (the program with them
// less the program without them).
TEST(VariablesStoredJustBefore, ReadFromW) {
  ExpectStatementWordsAtMost("int8 x, y, z, w;\n#locate x = 0x10\n#locate y = 0x11\n#locate z = 0x12\n#locate w = 0x13\n",
                             {
                                 {"x = y + z;\n  w = x ^ 5;", 5},
                             });
}

// An int1 member negated in place through a pointer or a run-time index is
// one XOR through FSR once FSR holds the element's address. Words of the
// statement (the program with it less the program without it).
TEST(BitMembersThroughFsr, NegatedByOneXor) {
  ExpectStatementWordsAtMost(
      "struct cell { int1 on; int1 busy; int8 level; };\nstruct cell d[4];\nstruct cell* p;\nint8 i;\n"
      "struct relay { int1 on; int8 level; int1 dirty; };\nstruct relay e[3];\n"
      "#locate d = 0x18\n#locate i = 0x10\n#locate p = 0x11\n#locate e = 0x12\n",
      {
          {"d[i].on = !d[i].on;", 8},
          {"d[i].busy = !d[i].busy;", 8},
          {"p->busy = !p->busy;", 4},
          // Elements of three bytes: the index times 3 is formed in line.
          {"e[i].on = !e[i].on;", 9},
          {"e[i].dirty = !e[i].dirty;", 9},
      });
}

// Members of the element the statement before reached: FSR steps from the
// address it holds, the element's address is not formed again. Words of
// the statements (the program with them less the program without them).
TEST(MembersOneAfterAnother, StepFromTheAddressFsrHolds) {
  ExpectStatementWordsAtMost(
      "struct relay { int1 on; int8 level; int1 dirty; int1 fault; };\nstruct relay e[3];\nint8 i;\n"
      "#locate i = 0x10\n#locate e = 0x12\n",
      {
          {"e[i].dirty = 1;\n  e[i].fault = 0;", 9},
          {"e[i].on = 1;\n  e[i].dirty = 0;\n  e[i].level = 0;", 13},
      });
}

// The address of an element of three bytes, the index times 3 formed in
// line in a scratch byte plus the array's place, goes into FSR without a
// temporary. Words of the statement (the program with it less the program
// without it).
TEST(ElementsOfThreeBytes, AddressFormedInTheScratchByte) {
  ExpectStatementWordsAtMost(
      "struct relay { int1 on; int8 level; int1 dirty; };\nstruct relay e[3];\nint8 i;\n"
      "#locate i = 0x10\n#locate e = 0x12\n",
      {
          {"e[i].level = 5;", 9},
          {"e[i].dirty = 1;", 8},
      });
}

// An int1 times a power of two is the power or 0 formed in W: a test and
// two loads, no shift of a byte made from the bit. Words of the statement
// (the program with it less the program without it).
TEST(BitsTimesPowersOfTwo, TestAndLoadInW) {
  ExpectStatementWordsAtMost(
      "struct cell { int1 on; int1 busy; int8 level; };\nstruct cell d[4];\nint1 g;\nint8 r;\n"
      "#locate d = 0x18\n#locate r = 0x10\n",
      {
          {"r = d[0].on + d[0].busy * 2 + d[1].on * 4 + d[1].busy * 8;", 18},
          {"r = g * 64;", 4},
      });
}

// A byte times a constant is formed in line by doublings and adds of W,
// with no call of the multiply routine (which then stays out of the
// program). Words of the statement (the program with it less the program
// without it).
TEST(BytesTimesConstants, FormedInLine) {
  ExpectStatementWordsAtMost("int8 x, r;\nsigned int8 s;\n#locate x = 0x10\n#locate r = 0x11\n#locate s = 0x12\n",
                             {
                                 {"r = x * 10;", 9},
                                 {"r = x * 9;", 9},
                                 {"r = x * 37;", 14},
                                 {"s = s * 3;", 5},
                                 {"r = x * 3 + x * 5;", 14},
                             });
}

// A switch on a word splits its cases by the byte with the fewest values
// among them: cases sharing their high byte cost one XOR chain over the
// low bytes, and a selector in bank 0 is read where it lies. Words of the
// statement (the program with it less the program without it).
TEST(WideSwitches, ShareTheHighByteTest) {
  using namespace acceptance;
  const pic12::Part& part = *pic12::FindPart("16F57");
  const auto words = [&](const std::string& statement) {
    return ProgramWords(
        "int16 w;\nint8 v;\n#locate w = 0x10\n#locate v = 0x12\n"
        "void main(void) {\n  " + statement + "\n}\n", part);
  };
  const size_t without = words("");
  const std::string arms = "case 1: v = 1; break;\n  case 2: v = 5; break;\n  case 7: v = 9; break;\n";
  EXPECT_LE(words("switch (w) {\n  " + arms + "  }") - without, 26u);
  EXPECT_LE(words("switch (w) {\n  " + arms + "  case 300: v = 3;\n  }") - without, 36u);
}

// A value of two or four bytes moved, added or combined between an element
// reached through FSR and a variable of another bank selects that bank once
// for the statement, not around each byte (a bank select writes up to
// three bits of FSR). A copy of two bytes out of an element costs as many
// words either way and keeps its form. (Compiled through the library's
// COMPILE, which Vixc calls: the test is about the code.)
TEST(WideElementsThroughFsr, SelectTheOtherBankOnce) {
  using namespace acceptance;
  const auto bankBitWrites = [](const pic12::ProgramWords& words) {
    int n = 0;
    for (const auto& word : words) {
      const uint16_t w = word.second;
      const bool fsrBit = (w & 0xE1F) == 0x404 || (w & 0xE1F) == 0x504;  // BCF/BSF 04,b
      if (fsrBit && ((w >> 5) & 7) >= 5) ++n;
    }
    return n;
  };
  const auto program = [](const std::string& statement) {
    return "int32 big[2];\nint16 mid[2];\nint32 t;\nint16 w;\nint8 i, k;\n"
           "#locate big = 0x50\n#locate mid = 0x58\n#locate t = 0x30\n#locate w = 0x34\n"
           "#locate i = 0x36\n#locate k = 0x37\n"
           "void main(void) {\n  k = i + 1;\n" + statement + "\n}\n";
  };
  for (const char* name : {"16F57", "16F505"}) {
    const pic12::Part& part = *pic12::FindPart(name);
    testsupport::TempDir base;
    const CompileOutcome without = CompileForPart(program(""), part, Route::Library, base.path());
    ASSERT_TRUE(without.ok) << without.error;
    for (const char* statement : {"  t = big[i];", "  big[i] = t;", "  t += big[i];", "  t -= big[i];",
                                  "  t ^= big[i];", "  t &= big[i];", "  mid[i] = w;", "  w -= mid[i];",
                                  "  w |= mid[i];", "  big[i] += (int32)k << 3;"}) {
      testsupport::TempDir dir;
      const CompileOutcome with = CompileForPart(program(statement), part, Route::Library, dir.path());
      ASSERT_TRUE(with.ok) << with.error;
      EXPECT_LE(bankBitWrites(with.words) - bankBitWrites(without.words), 3) << name << ":" << statement;
    }
  }
}

// An element stored by a run-time index with a value read through FSR, or
// worked out in temporaries where FSR carries the bank bits: the value waits
// in the scratch bytes while FSR is loaded with the element's address, so no
// bank select comes behind the FSR load nor does FSR swap W through its save
// byte. Words of the statement (the program with it less the program
// without it) on parts with 5-bit and 8-bit pointers.
TEST(StoresThroughFsr, ValueWaitsInScratchWhileFsrIsLoaded) {
  using namespace acceptance;
  struct Case {
    const char* part;
    const char* pointers;
    const char* placed;
  };
  const Case parts[] = {
      {"16F505", "*=5", "#locate up = 0x70\n#locate low = 0x50\n#locate wide = 0x30\n#locate wsrc = 0x38\n"},
      {"16F505", "*=8", "#locate up = 0x70\n#locate low = 0x50\n#locate wide = 0x30\n#locate wsrc = 0x38\n"},
      {"12F509", "*=5", "#locate up = 0x30\n#locate low = 0x34\n#locate wide = 0x38\n#locate wsrc = 0x3C\n"},
  };
  struct Statement {
    const char* text;
    size_t five_bit_words;
    size_t eight_bit_words;
  };
  const Statement statements[] = {
      {"up[i] = low[j];", 20, 20},
      {"wide[i] = wsrc[j] ^ 0x1234;", 48, 44},
      {"up[i] = (int8)(wsrc[j] ^ 0x1234);", 39, 35},
      {"wide[i] = ((int16)j << 3) ^ 0x1234;", 36, 35},
  };
  for (const Case& c : parts) {
    const pic12::Part& part = *pic12::FindPart(c.part);
    const auto words = [&](const std::string& statement) {
      const std::string source = std::string("#device ") + c.pointers +
                                 "\nint8 up[4], low[4];\nint16 wide[2], wsrc[2];\n" + c.placed +
                                 "void f(int8 i, int8 j) {\n  " + statement + "\n}\nvoid main(void) { f(1, 2); }\n";
      return ProgramWords(source, part);
    };
    const size_t without = words("");
    for (const Statement& s : statements) {
      const size_t most = std::string(c.pointers) == "*=5" ? s.five_bit_words : s.eight_bit_words;
      EXPECT_LE(words(s.text) - without, most) << s.text << " on the " << c.part << " " << c.pointers;
    }
  }
}

// A new four-byte value worked out in the scratch bytes and stored through
// FSR once FSR is loaded again goes from the scratch bytes straight to the
// element: no copy into a temporary and back (16 words).
TEST(WideElementsThroughFsr, NewValueGoesStraightFromTheScratchBytes) {
  using namespace acceptance;
  const pic12::Part& part = *pic12::FindPart("16F57");
  const auto words = [&](const std::string& statement) {
    return static_cast<int>(ProgramWords(
        "int32 big[2];\nint8 small[2];\nint8 i;\nint8 pad0[16];\nint8 pad1[16];\n"
        "#locate pad0 = 0x10\n#locate pad1 = 0x30\n#locate big = 0x50\n#locate small = 0x58\n#locate i = 0x5A\n"
        "void main(void) {\n" + statement + "\n}\n", part));
  };
  EXPECT_LE(words("  big[i] += (int32)small[i] << (i << 3);") - words(""), 109);
}

// A compound assignment through FSR whose right side reads another element
// reads its own element after the right side: no copy of the element into
// a temporary and no reload of FSR between. Words of the statement (the
// program with it less the program without it), the element and the value
// in other banks.
TEST(CompoundUpdatesThroughFsr, ReadTheElementAfterTheRightSide) {
  using namespace acceptance;
  const pic12::Part& part = *pic12::FindPart("16F57");
  const auto words = [&](const std::string& statement) {
    return ProgramWords(
        "int8 up[4], low[4];\nint16 wide[2], wsrc[2];\nint32 big[2];\n#locate up = 0x70\n#locate low = 0x50\n"
        "#locate wide = 0x30\n#locate wsrc = 0x38\n#locate big = 0x58\n"
        "void f(int8 i, int8 j) {\n  " + statement + "\n}\nvoid main(void) { f(1, 0); }\n", part);
  };
  const struct {
    const char* text;
    size_t most;
  } statements[] = {
      {"up[i] += low[j];", 21},
      {"up[i] ^= wsrc[j];", 29},
      {"wide[i] -= wsrc[j];", 55},
      {"big[i] += (int32)low[i] << (i << 3);", 90},
  };
  const size_t without = words("");
  for (const auto& s : statements) EXPECT_LE(words(s.text) - without, s.most) << s.text;
}

// A byte one operation works out and the next alone reads goes on in W,
// not through a temporary written and read back. Words of the statement
// (the program with it less the program without it).
TEST(BytesHandedOn, CostNoTemporary) {
  using namespace acceptance;
  const pic12::Part& part = *pic12::FindPart("16F57");
  const auto words = [&](const std::string& statement) {
    return static_cast<int>(ProgramWords(
        "int8 grid[3][4];\nint8 pad0[16];\nint8 pad1[16];\nint8 i, j;\n#locate pad0 = 0x10\n#locate pad1 = 0x30\n"
        "#locate grid = 0x50\n#locate i = 0x5C\n#locate j = 0x5D\nvoid main(void) {\n" + statement + "\n}\n", part));
  };
  const int without = words("");
  EXPECT_LE(words("  grid[i][j] = (i << 4) + j + 1;") - without, 24);
  EXPECT_LE(words("  j = (grid[1][2] >> 1) + i;") - without, 6);
}

// A wide sum, difference or logic result stored into a temporary (here a
// call's argument) is formed there, not in the scratch bytes and copied.
// Words of the statement (the program with it less the program without).
TEST(WideResults, FormedInTheirDestination) {
  ExpectWorkStatementWordsAtMost("int16 a, b, r;\nint16 twice(int16 v) { return v + v; }\n", "a = x; b = y;",
                                 {
                                     {"r = twice(a + b);", 31},
                                     {"r = twice(a - b);", 31},
                                     {"r = twice(a ^ b) + 1;", 34},
                                 });
}

// A byte returned from a wider sum, mask or XOR is worked out in that byte
// alone and left in W for the return, no wide copy in the scratch bytes.
// Words of the function's body (the program with it less the program with
// an empty body).
TEST(BytesReturned, WorkedOutInOneByte) {
  ExpectWordsAtMost(
      [](const std::string& body) {
        return "int16 w;\nint8 b, r;\nint8 f(void) {\n  " + body + "\n}\nvoid main(void) {\n  r = f();\n}\n";
      },
      {
          {"return (int16)6 + w;", 3},
          {"return 0x40C7 & b;", 3},
          {"return w ^ b;", 3},
          {"return (b << 1) + 65534;", 6},
      });
}

// A 16-bit sum, difference or logic result returned at once is formed in
// the bytes it is returned in, not moved there from the scratch bytes.
// Words of the function's body (the program with it less the program with
// an empty body).
TEST(WordsReturned, FormedWhereTheyAreReturned) {
  ExpectWordsAtMost(
      [](const std::string& body) {
        return "int16 g, r;\nint16 f(int16 a, int16 b) {\n  " + body +
               "\n}\nvoid main(void) {\n  r = f(r, g);\n}\n";
      },
      {
          {"return a + b;", 10},
          {"return a - b;", 10},
          {"return a ^ g;", 7},
          {"return a | 0x1234;", 7},
      });
}

// A byte worked out in W, widened with zeros and combined with a constant,
// takes the constant's upper bytes without a temporary for the zeros.
// Words of the statement (the program with it less the program without it).
TEST(WidenedBytesWithConstants, NeedNoTemporary) {
  ExpectStatementWordsAtMost("int16 res0[4];\nint16 w;\nint8 c, v;\n#locate res0 = 0x10\n#locate c = 0x30\n",
                             {
                                 {"res0[c] = ((int16)(c << 3) ^ 65534);", 26},
                                 {"w = (int16)(v << 1) ^ 0x80FF;", 6},
                             });
}

// A byte cut from a choice of a wide constant loads only the constant's
// low byte. Words of the statement (the program with it less the program
// without it).
TEST(ChoicesCutToBytes, LoadOnlyTheLowByte) {
  ExpectStatementWordsAtMost("int8 r, g;\nint16 m;\n#locate r = 0x10\n",
                             {
                                 {"r = (int8)(m ? (signed int32)771832958 : (signed int32)g);", 10},
                                 {"r = (int8)(g ? (int32)0x12345680 : (int32)m) + 1;", 14},
                             });
}

// A sign fill or a carry into an upper byte that nothing reads is not
// made (the value cut by an AND with a widened byte).
TEST(UpperBytes, NobodyReadsAreNotMade) {
  ExpectWorkStatementWordsAtMost("int16 g;\nint8 m, c;\nsigned int8 s;\n#locate g = 0x30\n",
                                 "m = x; c = y; s = x >> 8;",
                                 {
                                     {"g += ((((signed int16)s) + m) & (c & 87));", 19},
                                 });
}

// A comparison of a value widened by a cast with a constant beyond the
// narrower value's range is decided where it is made.
TEST(WidenedComparisons, BeyondTheNarrowerRangeAreDecided) {
  ExpectStatementWordsAtMost("int8 r, u;\nsigned int8 s;\n#locate r = 0x10\n",
                             {
                                 {"r = (0x7FFFFFFF != (int32)s);", 8},
                                 {"r = ((int16)u > 300);", 6},
                                 {"r = ((signed int16)s < -200);", 6},
                             });
}

// Two members of one element tested one after another, with the index in
// another bank than the array: the second test reads through the address
// FSR holds from the first. Words of the statement.
TEST(MembersOfOneElement, TestedFromOneAddress) {
  ExpectStatementWordsAtMost("struct cell { int8 level; int1 on; int1 fault; } d[4];\nint8 i, n;\n#locate d = 0x10\n"
                             "#locate i = 0x30\n#locate n = 0x31\n",
                             {
                                 {"if (d[i].on && !d[i].fault) n++;", 14},
                                 {"if (d[i].on || d[i].fault) n++;", 14},
                                 {"d[i].on = 1; if (d[i].fault) n++;", 13},
                             });
}

// A member updated in place and then compared, in a loop of a function
// that returns: the compare reads the member through FSR as the update
// left it and steps to the other member. Words of the statement.
TEST(MembersOfOneElement, UpdatedThenComparedFromOneAddress) {
  ExpectWordsAtMost(
      [](const std::string& statement) {
        return "struct led { int8 level; int8 target; int1 on; } leds[6];\nint8 r;\n"
               "void step(void) {\n  int8 i;\n  " + statement + "\n}\n"
               "void main(void) {\n  step();\n  step();\n}\n";
      },
      {{"for (i = 0; i < 6; i++) { leds[i].level += 8; if (leds[i].level >= leds[i].target) r++; }", 32}});
}

// A 32-bit step or a narrower operand leaves bytes whose other side is 0:
// the carry or borrow goes into them by one skipped step each, the last
// without passing it on.
TEST(CarryIntoZeroBytes, TakesOneStepPerByte) {
  ExpectWorkStatementWordsAtMost("int32 l;\nint16 a, b;\n", "a = x; b = y; l = x;",
                                 {
                                     {"l--;", 9},
                                     {"l++;", 9},
                                     {"l -= b;", 11},
                                 });
}

// A register combined in place with a constant takes the constant into W
// and the operation on the register (an XOR with 0xFF is its complement),
// and a local holding a known value beside it is read as the constant, so
// that its stores may go. Words of the statement (the program with it less
// the program without it).
TEST(CompoundUpdatesByConstants, WorkOnTheRegister) {
  ExpectStatementWordsAtMost(
      "int8 a[3];\nint8 g, i;\nint16 w;\n#locate a = 0x7A\n#locate g = 0x32\n#locate w = 0x34\n#locate i = 0x10\n",
      {
          {"g ^= 0x35;", 3},
          {"a[1] ^= 0xFF;", 3},
          {"a[i] |= 0x35;", 6},
          {"int8 k; k = 0xFF; g ^= k;", 2},
          {"int16 k; k = 0x8001; w ^= k;", 5},
          {"int32 m; m = 0xFFFFCA00; m--; a[0] ^= m;", 3},
      });
}

// A 16-bit value stored through FSR whose upper byte is a constant loads
// the constant at the store rather than reading it back from the scratch
// byte it was put in. Words of the statement (the program with it less
// the program without it), on both parts.
TEST(StoresThroughFsr, ConstantBytesLoadedAtTheStore) {
  for (const char* name : {"16F57", "16F505"}) {
    const pic12::Part& part = *pic12::FindPart(name);
    const auto words = [&](const std::string& statement) {
      return ProgramWords("int16 res[4];\n#locate res = 0x18\nvoid main(void) {\n  " + statement + "\n}\n", part);
    };
    EXPECT_LE(words("int8 c; for (c = 0; c < 4; c++) res[c] = ((int16)(c << 3) ^ 65534);") - words(""), 26u)
        << "on the " << name;
    EXPECT_LE(words("int8 c; for (c = 0; c < 4; c++) res[c] = (int16)(c << 1) | 0x1200;") - words(""), 22u)
        << "on the " << name;
  }
}

// An `if` whose arms hold no code leaves no test: a condition without
// effects costs nothing, and of one with a call only the call stays. Words
// of the statement (the program with it less the program without it;
// step() is called twice in both, so that it stays a routine).
TEST(EmptyArms, LeaveNoTest) {
  const std::string declarations = "int8 g, h, n;\nint16 w;\n#locate g = 0x10\n#locate h = 0x11\n#locate w = 0x12\n"
                                   "#locate n = 0x14\nint8 step(void) { n++; return n; }\n";
  ExpectWordsAtMost(
      [&](const std::string& statement) {
        return declarations + "void main(void) {\n  step();\n  step();\n  " + statement + "\n}\n";
      },
      {
          {"if (g == h) {} else {}", 0},
          {"if (w > 0x7FFF && g < h) ; else { {} }", 0},
          {"if (step() == (h ? w : 5)) {} else {}", 1},
          {"if (g++ > 3) {}", 3},
      });
}

// A reset may leave FSR's bank bits set (the four-bank part keeps them
// over a reset): main() selects bank 0 before it uses a banked register,
// whatever the size of pointers.
TEST(BankAtStart, MainSelectsBankZeroWhateverTheResetLeft) {
  using namespace acceptance;
  const pic12::Part& part = *pic12::FindPart("16F57");
  for (const char* pointers : {"", POINTERS_OF_FIVE_BITS}) {
    testsupport::TempDir dir;
    const std::string source = std::string(pointers) + "int8 x;\n#locate x = 0x10\nvoid main(void) { x = 0x5A; }\n";
    const CompileOutcome compiled = CompileForPart(source, part, Route::Vixc, dir.path());
    ASSERT_TRUE(compiled.ok) << compiled.error;
    pic12::RunResult run;
    std::string error;
    ASSERT_TRUE(RunToEnd(part, compiled.words, run, error, {{0x04, 0xE0}})) << error;
    EXPECT_EQ(run.ram.at(0x10), 0x5A) << source;
  }
}

// A type of the comparison programs: its name, its limits and the
// constants it is compared with (as the program writes them).
struct ComparedType {
  const char* name;
  int bytes;
  bool isSigned;
  std::vector<int64_t> constants;
};

std::string ConstantText(int64_t v, const ComparedType& t) {
  // The least value of a signed type has no literal of its own.
  if (t.isSigned && v == -(int64_t(1) << (8 * t.bytes - 1))) return "(" + std::to_string(v + 1) + " - 1)";
  return std::to_string(v);
}

// Every value worth comparing with the constants: each constant, one below
// and one above, and the type's limits and 0.
std::vector<int64_t> ValuesBeside(const ComparedType& t, const std::vector<int64_t>& constants) {
  const int64_t lo = t.isSigned ? -(int64_t(1) << (8 * t.bytes - 1)) : 0;
  const int64_t hi = t.isSigned ? (int64_t(1) << (8 * t.bytes - 1)) - 1 : (int64_t(1) << (8 * t.bytes)) - 1;
  std::vector<int64_t> values = {lo, hi, 0};
  for (int64_t c : constants) {
    for (int64_t v : {c - 1, c, c + 1}) {
      if (v >= lo && v <= hi && std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
    }
  }
  return values;
}

// A program comparing a variable (directly, and an element reached through
// FSR) with each constant by every operator, either way round, in branches
// and as values; each value of a constant table is compared in a loop and
// the outcomes of each constant are folded into a result byte.
std::string ComparisonProgram(const ComparedType& t, const std::vector<int64_t>& constants) {
  const std::vector<int64_t> values = ValuesBeside(t, constants);
  std::string source = std::string(t.name) + " x, a[2];\nint8 j;\nint8 r[" + std::to_string(constants.size()) +
                       "];\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\nconst " + t.name + " values[" +
                       std::to_string(values.size()) + "] = {";
  for (size_t k = 0; k < values.size(); ++k) source += (k ? ", " : "") + ConstantText(values[k], t);
  source += "};\n";
  std::string clears, calls;
  for (size_t n = 0; n < constants.size(); ++n) {
    const std::string c = ConstantText(constants[n], t), f = "c" + std::to_string(n), rn = "r[" + std::to_string(n) + "]";
    source += "void " + f + "(void) {\n  int8 b, v;\n  b = 0;\n" +
              "  if (x < " + c + ") b |= 1;\n  if (x <= " + c + ") b |= 2;\n  if (" + c + " < x) b |= 4;\n" +
              "  if (" + c + " <= x) b |= 8;\n  if (a[j] > " + c + ") b |= 16;\n  if (" + c + " >= a[j]) b |= 32;\n" +
              "  v = (x >= " + c + ");\n  b |= v << 6;\n  v = (a[j] < " + c + ");\n  b |= v << 7;\n" +
              "  " + rn + " = (" + rn + " << 1 | " + rn + " >> 7) ^ b;\n}\n";
    clears += "  " + rn + " = 0;\n";
    calls += "    " + f + "();\n";
  }
  return source + "void main(void) {\n  int8 i;\n" + clears + "  for (i = 0; i < " + std::to_string(values.size()) +
         "; i++) {\n    x = values[i];\n    j = i & 1;\n    a[j] = x;\n" + calls + "  }\n}\n";
}

class ComparisonsWithConstants : public testing::TestWithParam<ComparedType> {};

void PrintTo(const ComparedType& t, std::ostream* out) { *out << t.name; }

// Comparisons of 8-, 16- and 32-bit variables, unsigned and signed, with
// constants at the edges (0, 1, 255, 256, the type's limits, constants
// whose low bytes are 0 or 255, negative ones), each against the values
// beside the constant, on the 16F505 in gpsim and on the 16F57, against gcc.
TEST_P(ComparisonsWithConstants, LeaveTheHostsValues) {
  using namespace acceptance;
  const ComparedType& t = GetParam();
  std::vector<ProgramOnPart> programs;
  for (const char* part : {"16F505", "16F57"}) {
    // As many constants to a program as fit the part's memory.
    const bool small = std::string(part) == "16F505";
    const size_t group = t.bytes == 1 ? 9 : t.bytes == 2 ? (small ? 4 : 7) : (small ? 2 : 5);
    for (size_t first = 0; first < t.constants.size(); first += group) {
      const auto from = t.constants.begin() + static_cast<std::ptrdiff_t>(first);
      const std::vector<int64_t> some(from, from + static_cast<std::ptrdiff_t>(std::min(group, t.constants.size() - first)));
      const std::string source = ComparisonProgram(t, some);
      programs.push_back({source, source, part});
    }
  }
  for (const std::string& outcome : RunEachThroughTheLibrary(programs)) EXPECT_EQ(outcome, "");
}

INSTANTIATE_TEST_SUITE_P(
    Types, ComparisonsWithConstants,
    testing::Values(
        ComparedType{"int8", 1, false, {0, 1, 2, 6, 127, 128, 129, 254, 255}},
        ComparedType{"signed int8", 1, true, {-128, -127, -6, -1, 0, 1, 6, 126, 127}},
        ComparedType{"int16", 2, false, {0, 1, 255, 256, 511, 767, 1000, 0x7FFF, 0x8000, 0xFF00, 0xFF80, 0xFFFE, 0xFFFF}},
        ComparedType{"signed int16", 2, true, {-32768, -32767, -1000, -256, -255, -1, 0, 1, 255, 256, 1000, 32767}},
        ComparedType{"int32", 4, false, {0, 1, 5, 255, 65535, 65536, 100000, 0xFFFFFF, 0x80000000ll, 0xFF0000FFll,
                                         0xFFFFFF00ll, 0xFFFFFFFFll}},
        ComparedType{"signed int32", 4, true, {-2147483648ll, -100000, -65536, -1, 0, 1, 65536, 100000, 0x7FFFFFFF}}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// A comparison of a variable with a constant reads the variable where it
// lies: no copy of either side into a scratch byte. Words of the test (the
// program with it less the program without it) on the 16F57; a loop's
// i < 6 costs what i != 6 costs.
TEST(ConstantComparisons, TakeTheShortestForm) {
  using namespace acceptance;
  const pic12::Part& part = *pic12::FindPart("16F57");
  const auto words = [&](const std::string& source) {
    testsupport::TempDir dir;
    const CompileOutcome compiled = CompileForPart(source, part, Route::Library, dir.path());
    EXPECT_TRUE(compiled.ok) << compiled.error;
    return static_cast<int>(compiled.words.size());
  };
  const auto test = [&](const std::string& type, const std::string& condition) {
    const auto program = [&](const std::string& statement) {
      return "int8 r;\nvoid f(" + type + " x) {\n  " + statement + "r = 1;\n}\nvoid main(void) {\n  f(3);\n  f(9);\n}\n";
    };
    return words(program("if (" + condition + ") ")) - words(program(""));
  };
  const struct {
    const char* type;
    const char* condition;
    int words;
  } cases[] = {
      {"int8", "x < 6", 4},          {"int8", "x > 6", 4},          {"int8", "x <= 0", 3},
      {"int8", "x >= 128", 2},       {"signed int8", "x < 6", 6},   {"signed int8", "x < -6", 6},
      {"int16", "x < 1000", 8},      {"int16", "x < 256", 3},       {"int16", "x <= 0x1FF", 4},
      {"int16", "x > 0", 4},         {"int16", "x < 0xFF80", 4},    {"signed int16", "x > 1000", 10},
      {"int32", "x < 100000", 15},   {"int32", "x < 0x10000", 4},   {"int32", "x != 0", 6},
  };
  for (const auto& c : cases) EXPECT_EQ(test(c.type, c.condition), c.words) << c.type << " " << c.condition;
  const auto loop = [&](const std::string& condition) {
    return words("int8 g[8];\nvoid main(void) {\n  int8 i;\n  for (i = 0; " + condition + "; i++) g[i] = i;\n}\n");
  };
  EXPECT_EQ(loop("i < 6"), loop("i != 6"));
}

}  // namespace

#undef POINTER_STEPS
#undef LONG_POINTER_STEPS
#undef LONG_ARRAYS
#undef BANK_AFTER_INDIRECT
#undef POINTERS_OF_FIVE_BITS
#undef INDEXED_WIDE_UPDATE
#undef SIGNED_EQUALS_UNSIGNED
#undef SIGNS_THROUGH_FSR
#undef SIGNED_CALL_WIDENED
#undef WIDENED_LEFT_ACROSS_MULTIPLY
#undef WIDENED_LEFT_ACROSS_CALL
#undef SUBTRACT_EQUAL_LOW_BYTES
#undef UNION_PART_WIDENED_INTO_ITSELF
#undef DESTINATION_READ_THROUGH_FSR
#undef SIGNED_BESIDE_UNSIGNED_OF_ITS_WIDTH
#undef COMPLEMENT_THROUGH_FSR
#undef CALL_RESULT_INTO_ANOTHER_BANK
#undef CONSTANT_MINUS_NARROWED_TEMPORARY
#undef CONDITIONAL_BESIDE_A_DECIDING_CONSTANT
#undef IDENTITY_OF_A_WIDER_TYPE
#undef BIT_FROM_A_CALL_THAT_READS_IT
#undef CONDITIONAL_JOIN_THEN_MORE
#undef SIGNED_VALUE_BESIDE_WIDER_UNSIGNED
#undef COMPOUND_THROUGH_FSR
#undef COMPOUND_XOR_IN_BANK_ZERO
#undef WIDE_DIVISION_THROUGH_POINTER
#undef MEMBERS_THROUGH_DEREFERENCED_POINTER
#undef MEMBERS_THROUGH_POINTER_PLUS_OFFSET
#undef NEGATIVE_CONSTANTS_INTO_WIDER_TARGETS
#undef SHIFTS_BY_COUNTS_OUT_OF_RANGE
#undef STRUCTURE_ARRAYS_INSIDE_A_STRUCTURE
#undef WIDE_STRUCTURE_ARRAYS_INSIDE_STRUCTURES
#undef SIZES_OF_ARRAYS_NOT_NAMED_ALONE
#undef RESULTS_USED_NARROWER
#undef NARROWED_INTO_ITS_OWN_SOURCE
#undef NARROWED_RESULTS_TESTED
#undef BIT_FIELDS_THROUGH_FSR
#undef NARROWED_THROUGH_AN_INDEX
#undef WORDS_HANDED_ON
#undef BIT_FIELDS_ON_BOTH_SIDES
#undef BIT_ARRAY_ELEMENTS_ON_BOTH_SIDES
#undef NARROWED_BEHIND_A_JOIN
#undef WIDE_ELEMENTS_BESIDE_BANKS
#undef WIDE_OPERATIONS_ACROSS_BANKS
#undef FOUR_BANK_PLACES
#undef EIGHT_BANK_PLACES
#undef BYTES_HANDED_ON
#undef DECIDED_BESIDE_A_JOINED_VALUE
#undef NARROWED_RESULTS_RETURNED
#undef BIT_ARRAY_ELEMENTS_COMPARED
#undef WORDS_THROUGH_FSR_AS_CONDITIONS
#undef COMPLEMENT_INTO_BIT_FIELDS
#undef FIELDS_THROUGH_FSR_HEAD
#undef BITS_INTO_FIELDS_THROUGH_FSR
#undef WIDE_VALUES_INTO_FIELDS_THROUGH_FSR
#undef OTHER_OPERATORS_INTO_FIELDS_THROUGH_FSR
#undef WIDE_PRODUCTS_INTO_FIELDS_THROUGH_FSR
#undef NOT_OF_A_BIT_INTO_FIELDS
#undef FIELD_OF_AN_ELEMENT_AS_CONDITION
#undef CONSTANT_AGAINST_A_FIELD_OF_AN_ELEMENT
#undef FIELDS_THROUGH_FSR_AS_CONDITIONS
#undef FIELDS_THROUGH_FSR_BESIDE_WIDE_VALUES
#undef FIELDS_THROUGH_FSR_NEGATED
#undef BITS_SUBTRACTED_FROM_ZERO
#undef FIELDS_THROUGH_FSR_ALREADY_RIGHT
#undef STORES_THROUGH_FSR_AFTER_LOADS
#undef WIDE_ELEMENTS_STEP_FSR
#undef STORES_INTO_OTHER_BANKS_FEW_SHARED
#undef WIDE_STORES_INTO_OTHER_BANKS_FEW_SHARED
#undef BANK_BITS_AFTER_FSR
#undef BANK_BITS_AFTER_FSR_EIGHT_BANKS
#undef BANK_BITS_AFTER_FSR_FOUR_BANKS
#undef BANK_BITS_AFTER_FSR_TWO_BANKS
#undef KNOWN_INDEXES
#undef KNOWN_INDEXES_WIDE
#undef KNOWN_INDEXES_BESIDE_JUMPS
#undef JOINS_AFTER_FSR
#undef WIDE_STORES_THROUGH_FSR_USED_ON
#undef READS_THROUGH_FSR_BESIDE_W
#undef LOADS_OF_WHAT_W_HOLDS
#undef VALUES_BEFORE_THE_ELEMENT
#undef VALUES_WAIT_IN_SCRATCH
#undef UPDATES_AFTER_THE_RIGHT_SIDE
#undef EXPRESSIONS_OVER_SEVERAL_LINES
#undef WIDE_ELEMENTS_BY_INDEX
#undef WORDS_CUT_TO_A_BYTE
#undef BIT_ELEMENTS_INTO_STORES_THROUGH_FSR
#undef BIT_OF_ITS_OWN_TARGET
#undef STORES_NOBODY_READS
#undef DEAD_COMPUTATIONS_IN_LOOPS
#undef GLOBALS_WRITTEN_AGAIN
#undef CONSTANT_STORE_AFTER_AN_IF
#undef CONSTANT_STORE_AFTER_AN_IF_ELSE
#undef SCRATCH_READ_LATER_SMALL
#undef ELEMENTS_READ_AGAIN
#undef ELEMENTS_UPDATED_FROM_THEMSELVES
#undef WORD_ELEMENTS_UPDATED_IN_PLACE
#undef RESULTS_IN_THEIR_DESTINATION
#undef CONDITIONALS_IN_THEIR_DESTINATION
#undef VARIABLES_STORED_JUST_BEFORE
