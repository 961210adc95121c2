// Constants carried from one statement to the next: a local variable stored
// a constant is used as that constant by the operations that follow in
// straight-line code. Each program runs in gpsim (or the rig's simulator)
// against gcc's values, or, where the dialect's arithmetic is not C's,
// against the same program whose variables are volatile (never carried).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "acceptance_rig.h"
#include "temp_dir.h"

namespace {

using namespace acceptance;

struct KnownValueProgram {
  const char* title;
  const char* part;
  const char* source;  // results placed with #locate inside #ifdef __LUSK__
};

void PrintTo(const KnownValueProgram& p, std::ostream* out) { *out << p.title << " on the " << p.part; }

// Values folded across statements, of every width and sign, also when a
// variable is stored again from a folded value.
const char kFoldedAcrossStatements[] =
    "int8 r8[6];\nint16 r16[4];\nint32 r32[4];\n"
    "#ifdef __LUSK__\n#locate r8 = 0x10\n#locate r16 = 0x16\n#locate r32 = 0x30\n#endif\n"
    "void main(void) {\n"
    "  int8 a, b;\n  signed int8 s;\n  int16 x;\n  signed int16 z;\n  int32 p;\n"
    "  a = 23;\n  b = 7;\n  r8[0] = a * b;\n  r8[1] = 250 / b;\n  r8[2] = a % b + a / b;\n"
    "  s = -100;\n  r8[3] = s / 7;\n  r8[4] = s % 7;\n"
    "  x = 1234;\n  r16[0] = x * 3;\n  r16[1] = 60000 / x;\n"
    "  z = -31000;\n  r16[2] = z / 9;\n"
    "  p = 100000;\n  r32[0] = p * 4321;\n  r32[1] = p % 999 + (x ^ 0x0F0F);\n"
    "  p = 0xFFFFFFF0;\n  r32[2] = p / 3;\n  r32[3] = p % 7;\n"
    "  a = a + 1;\n  r8[5] = a * 2;\n  x = x - 1000;\n  r16[3] = x * b;\n"
    "}\n";

// Whatever may change a variable between its constant store and the next
// read: a store through a pointer, a call, a jump back (loops, goto), a
// case label, a write in the same statement, a union's other view.
const char kThroughPointerAndCall[] =
    "int8 r[5];\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "void bump(int8* v) { *v += 10; }\n"
    "void main(void) {\n"
    "  int8 a, b, c;\n  int8* p;\n"
    "  a = 5;\n  p = &a;\n  *p = 9;\n  r[0] = a * 3;\n"
    "  b = 4;\n  p = &b;\n  b = 6;\n  *p += 1;\n  r[1] = b * 2;\n"
    "  c = 5;\n  bump(&c);\n  r[2] = c * 3;\n"
    "  a = 5;\n  r[3] = (a = 2, a * 3);\n"
    "  c = 5;\n  c += 1;\n  r[4] = c * 2;\n"
    "}\n";

const char kLoopsAndLabels[] =
    "int8 r[6];\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "void main(void) {\n"
    "  int8 a, b, c, d, e, k;\n"
    "  a = 1;\n  while (a * 2 < 9) a++;\n  r[0] = a;\n"
    "  b = 1;\n  k = 0;\nagain:\n  r[1] = b * 3;\n  b = 4;\n  if (++k < 2) goto again;\n"
    "  c = 1;\n  r[2] = 0;\n  for (k = 0; k < 3; k++) {\n    r[2] += c * 2;\n    c = c + 1;\n  }\n"
    "  d = 3;\n  do {\n    d = d - 1;\n  } while (d * 2 > 1);\n  r[3] = d;\n"
    "  e = 2;\n  switch (k) {\n    case 3: e = 7;\n    case 4: r[4] = e * 3;\n  }\n"
    "  e = 1;\n  if (k == 3) e = 5;\n  r[5] = e * 4;\n"
    "}\n";

const char kUnionsAndMembers[] =
    "int8 r8[2];\nint16 r16;\n#ifdef __LUSK__\n#locate r8 = 0x10\n#locate r16 = 0x12\n#endif\n"
    "void main(void) {\n"
    "  union {\n    int8 b[2];\n    int16 w;\n  } u;\n  struct {\n    int8 m;\n    int8 n;\n  } t;\n"
    "  u.w = 0x1234;\n  u.b[0] = 0x56;\n  r16 = u.w * 2;\n"
    "  t.m = 3;\n  t.n = 4;\n  r8[0] = t.m * t.n;\n  t.m = 5;\n  r8[1] = t.m * t.n;\n"
    "}\n";

// A narrow signed store read in wider operations: the constant is the
// value the store leaves (cut to the variable, extended by its sign).
const char kNarrowStoresReadWide[] =
    "int16 r16[3];\nint32 r32[2];\nint8 r8[2];\n"
    "#ifdef __LUSK__\n#locate r16 = 0x10\n#locate r32 = 0x16\n#locate r8 = 0x1E\n#endif\n"
    "void main(void) {\n"
    "  signed int8 s;\n  int8 u;\n  signed int16 w;\n"
    "  s = -3;\n  r16[0] = s * 1000;\n"
    "  s = 0x1FF;\n  r32[0] = s + 70000;\n"
    "  u = 200;\n  r16[1] = u * 300;\n"
    "  w = -2;\n  r32[1] = w * 100000;\n  r16[2] = w - 30000;\n"
    "  s = -7;\n  r8[0] = s % 3;\n  u = 3;\n  r8[1] = s / u;\n"
    "}\n";

// Comparisons and conditions of known values: kept as values, deciding an
// if (only the branch taken runs, and what it stores is known after it),
// and the tests that must stay at run time: one whose condition writes a
// variable, one after a pointer store, a loop's test.
const char kConditionsOfKnownValues[] =
    "int8 r[12];\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "void main(void) {\n"
    "  int8 a, b, c, e;\n  signed int8 s;\n  int16 x;\n  signed int16 w;\n  int8* p;\n"
    "  a = 5;\n  b = 200;\n  s = -3;\n  x = 300;\n  w = -1000;\n"
    "  r[0] = (a < b) + (s < a) * 2 + (w < x) * 4 + (x == 300) * 8 + (s >= -3) * 16 + (b != 200) * 32;\n"
    "  r[1] = (s < -3) + (w <= -1000) * 2 + (x > w) * 4 + !(a >= b) * 8 + (a < b && s > 0) * 16 + (s || 0) * 32;\n"
    "  c = 1;\n  if (c > 5) c = 9;\n  r[2] = c * 3;\n"
    "  c = 1;\n  if (c < 5) c = 7;\n  else c = 2;\n  r[3] = c * 3;\n"
    "  e = 1;\n  if ((e = 4) > 3 && e == 4) r[4] = 1;\n  else r[4] = 2;\n"
    "  e = 0;\n  if (e < 2) {\n    e++;\n    if (e < 2) e++;\n  }\n  r[5] = e;\n"
    "  e = 1;\n  p = &e;\n  *p = 6;\n  if (e == 1) r[6] = 1;\n  else r[6] = 2;\n"
    "  c = 1;\n  while (c < 100) c = c * 3;\n  r[7] = c;\n"
    "  c = 0;\n  if (c) r[8] = 1;\n  else r[8] = 2;\n  x = 256;\n  if (x) r[9] = 3;\n"
    "  a = 7;\n  if (a == 7) {\n    if (s > a) r[10] = 1;\n    else r[10] = a * 5;\n  }\n"
    "  r[11] = (w < s) ? 40 : 50;\n"
    "}\n";

// Joins: after an if/else what held on every way in is kept (the same
// store on both ways), and nothing else: a store on one way only, a loop
// left by a break, a goto's label, a nested if, a loop in a branch.
const char kJoinsOfBranches[] =
    "int8 r[7];\nvolatile int8 g;\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "void main(void) {\n"
    "  int8 a, b, c, d, k;\n"
    "  g = 6;\n"
    "  a = 1;\n  if (g) a = 5;\n  else a = 5;\n  r[0] = a * 3;\n"
    "  b = 1;\n  if (g & 1) b = 2;\n  r[1] = b * 3;\n"
    "  b = 1;\n  if (g & 2) b = 2;\n  r[2] = b * 3;\n"
    "  c = 4;\n  for (k = 0; k < 3; k++) {\n    if (k == 1) {\n      c = 9;\n      break;\n    }\n    c = 4;\n  }\n"
    "  r[3] = c * 2;\n"
    "  d = 3;\n  if (g) {\n    d = 7;\n    goto out;\n  }\n  d = 8;\nout:\n  r[4] = d * 2;\n"
    "  a = 2;\n  if (g > 3) {\n    if (g > 5) a = 3;\n  }\n  r[5] = a * 5;\n"
    "  a = 2;\n  if (g) {\n    a = 4;\n  } else {\n    while (a < 9) a++;\n  }\n  r[6] = a * 3;\n"
    "}\n";

// Globals and static locals are carried like locals (no part of this
// compiler has interrupts), of every width and sign.
const char kGlobalsAcrossStatements[] =
    "int8 r8[5];\nint16 r16[2];\nint32 r32[1];\n"
    "#ifdef __LUSK__\n#locate r8 = 0x10\n#locate r16 = 0x16\n#locate r32 = 0x1A\n#endif\n"
    "int8 ga;\nsigned int8 gs;\nint16 gx;\nint32 gp;\nstatic int8 gt;\n"
    "int8 next(void) {\n  static int8 n;\n  n = n + 1;\n  gt = 6;\n  return n * gt;\n}\n"
    "void main(void) {\n"
    "  ga = 23;\n  gs = -100;\n  gx = 1234;\n  gp = 100000;\n"
    "  r8[0] = ga * 7;\n  r8[1] = gs / 7;\n  r16[0] = gx * 3;\n  r32[0] = gp * 4321;\n"
    "  gx = gx - ga;\n  r16[1] = gx * 2;\n"
    "  r8[2] = next();\n  r8[3] = next();\n  r8[4] = gt * ga;\n"
    "}\n";

// Whatever may change a global between its constant store and the next
// read: functions compiled later that write it or take its address, a
// store through a pointer, a write in the same statement, a loop, the
// other view of a union, an element or member.
const char kGlobalsChangedElsewhere[] =
    "int8 r[10];\nint16 w;\n#ifdef __LUSK__\n#locate r = 0x10\n#locate w = 0x1A\n#endif\n"
    "int8 g, h, k;\nint8* gp;\nint8 ga[2];\n"
    "union {\n  int8 b[2];\n  int16 w;\n} gu;\nstruct {\n  int8 m;\n  int8 n;\n} gs;\n"
    "void take(void);\nvoid poke(void);\nvoid bump(void);\n"
    "void main(void) {\n"
    "  take();\n"
    "  g = 3;\n  *gp = 7;\n  r[0] = g * 2;\n"
    "  g = 3;\n  poke();\n  r[1] = g * 2;\n"
    "  h = 4;\n  bump();\n  r[2] = h * 3;\n"
    "  g = 5;\n  r[3] = (g = 2, g * 3);\n"
    "  g = 1;\n  while (g * 2 < 9) g++;\n  r[4] = g;\n"
    "  h = 1;\n  r[5] = 0;\n  for (k = 0; k < 3; k++) {\n    r[5] += h * 2;\n    h = h + 1;\n  }\n"
    "  gu.w = 0x1234;\n  gu.b[0] = 0x56;\n  w = gu.w * 2;\n"
    "  ga[1] = 3;\n  ga[0] = 4;\n  r[6] = ga[1] * 5;\n"
    "  gs.m = 3;\n  gs.n = 4;\n  gs.m = 5;\n  r[7] = gs.m * gs.n;\n"
    "  g = 6;\n  g += 1;\n  r[8] = g * 2;\n"
    "  g = 2;\n  gp = &g;\n  *gp = 9;\n  r[9] = g * 3;\n"
    "}\n"
    "void take(void) { gp = &g; }\nvoid poke(void) { *gp += 10; }\nvoid bump(void) { h = h + 1; }\n";

// Globals #located on bytes of their own (the upper
// bank, where every part here has general-purpose RAM), of every width and
// sign, carried across stores to other placed results; a call, a store
// through a pointer, a write in the same statement and a loop still change
// them.
const char kPlacedGlobalsAcrossStatements[] =
    "int8 r8[6];\nint16 r16[3];\nint32 r32[1];\n"
    "int8 g1;\nsigned int8 g2;\nint16 g3;\nsigned int16 g4;\nint32 g5;\nint8* gp;\n"
    "#ifdef __LUSK__\n#locate r8 = 0x10\n#locate r16 = 0x16\n#locate r32 = 0x1C\n"
    "#locate g1 = 0x30\n#locate g2 = 0x31\n#locate g3 = 0x32\n#locate g4 = 0x34\n#locate g5 = 0x36\n#endif\n"
    "int8 next(void) {\n  static int8 n;\n  n = 4;\n  g1 = g1 + n;\n  return n * 3;\n}\n"
    "void main(void) {\n"
    "  g1 = 23;\n  g2 = -100;\n  g3 = 1234;\n  g4 = -3000;\n  g5 = 100000;\n"
    "  r8[0] = g1 * 7;\n  r8[0] += g1 * 12;\n  r8[1] = g2 / 7;\n  r16[0] = g3 * 3 + g4;\n  r32[0] = g5 * 4321 / 1000;\n"
    "  g3 = g3 - g1;\n  r16[1] = g3 * 2;\n"
    "  r8[2] = next();\n  r8[3] = g1 * 2;\n"
    "  g2 = 5;\n  gp = &g2;\n  *gp = 9;\n  r8[4] = g2 * 3;\n"
    "  g1 = 1;\n  while (g1 * 2 < 9) g1++;\n  r8[5] = (g4 = 2, g4 * 3) + g1;\n"
    "  r16[2] = g4 * g1;\n"
    "}\n";

// One-bit locals and globals known across statements: tested alone, under
// !, && and || and ?:, copied and complemented; a call, a loop, a join
// and a store of a run-time value change them. Bit fields and bit-array
// elements beside them are never carried.
const char kBitsAcrossStatements[] =
    "int8 r[8];\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "int1 gb;\nint1 ga[3];\nstruct {\n  int1 a;\n  int1 b;\n  int8 n;\n} s;\n"
    "void flip(void) { gb = !gb; }\n"
    "void main(void) {\n"
    "  int1 on, off, t;\n  int8 k;\n"
    "  on = 1;\n  off = 0;\n  gb = 1;\n  r[0] = 0;\n"
    "  if (on) r[0] |= 1;\n  if (!off) r[0] |= 2;\n  if (on && !off) r[0] |= 4;\n  if (off || on) r[0] |= 8;\n"
    "  if (off && on) r[0] |= 16;\n  off = on;\n  if (off) r[0] |= 32;\n  on = !on;\n  if (!on) r[0] |= 64;\n"
    "  t = !off;\n  r[1] = (on ? 7 : 9) + (t ? 16 : 32) + (gb ? 64 : 128);\n"
    "  flip();\n  r[2] = gb ? 5 : 6;\n"
    "  on = 0;\n  r[3] = 0;\n  for (k = 0; k < 3; k++) {\n    if (on) r[3] += 10;\n    on = 1;\n  }\n"
    "  on = 1;\n  on = (r[3] == 0);\n  r[4] = on ? 1 : 2;\n"
    "  off = 0;\n  if (r[3] == 20) off = 1;\n  r[5] = off ? 3 : 4;\n"
    "  s.a = 1;\n  s.b = 0;\n  s.n = 0xFF;\n  ga[1] = 1;\n  ga[0] = 0;\n  k = 1;\n  ga[k] = 0;\n"
    "  r[6] = (s.a && !s.b) + (ga[1] ? 10 : 20);\n"
    "  gb = 0;\n  on = gb || s.a;\n  r[7] = on + 2;\n"
    "}\n";

// Jumps to labels in code a constant condition leaves out: a branch known
// values decide (the goto written through a macro that pastes its word),
// a literal if's branch with an else, a while (0) body, a constant
// switch's arm not taken and a default before the case taken. The compile
// starts again keeping that code.
const char kJumpsIntoCodeLeftOut[] =
    "int8 r[7];\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n#define JUMP(l) go##to l\n"
    "void main(void) {\n"
    "  int8 a, n;\n"
    "  a = 2;\n  n = 0;\n  if (a == 3) {\ninside:\n    n = n + 7;\n  }\n  if (n < 10) JUMP(inside);\n  r[0] = n;\n"
    "  if (0) {\nlit:\n    n = n + 1;\n  } else\n    n = 40;\n  if (n < 42) goto lit;\n  r[1] = n;\n"
    "  while (0) {\nbody:\n    n = n + 100;\n  }\n  if (n < 100) goto body;\n  r[2] = n;\n"
    "  switch (2) {\n    case 1:\narm:\n      n = n + 1;\n      break;\n    case 2:\n      r[3] = n;\n"
    "    default:\n      n = n + 3;\n  }\n  if (n < 150) goto arm;\n  r[4] = n;\n"
    "  switch (3) {\n    default:\n      r[5] = 1;\n      break;\n    case 3:\n      r[5] = 2;\n  }\n"
    "  switch (4) {\n    default:\n      r[6] = 1;\n    case 3:\n      r[6] += 2;\n  }\n"
    "}\n";

// Switches on constants compile the arms taken: a default before the case
// taken is jumped over (also when a goto enters it, its break leaves the
// switch), fall-through into the following arms, no case taken.
const char kConstantSwitches[] =
    "int8 r[4];\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "void main(void) {\n"
    "  int8 a;\n"
    "  a = 0;\n  r[0] = 0;\n  switch (3) {\n    default:\ndflt:\n      r[0] += 1;\n      break;\n    case 3:\n"
    "      r[0] += 2;\n  }\n  if (a++ == 0) goto dflt;\n"
    "  switch (4) {\n    default:\n      r[1] = 1;\n    case 3:\n      r[1] += 2;\n  }\n"
    "  switch (2) {\n    case 1:\n      r[2] = 1;\n      break;\n    case 2:\n      r[2] = 2;\n    case 3:\n"
    "      r[2] += 4;\n      break;\n    default:\n      r[2] = 9;\n  }\n"
    "  switch (5) {\n    case 1:\n      r[3] = 1;\n      break;\n    default:\n      r[3] = 3;\n  }\n"
    "}\n";

// A store in one arm of ?: is not known in the other arm, nor after it.
const char kStoreInOneArm[] =
    "int8 r[4];\nvolatile int8 g;\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "void main(void) {\n"
    "  int8 b, c;\n"
    "  g = 1;\n  b = 1;\n  c = !g ? (b = 6) : (b ^ 0x40);\n  r[0] = c;\n  r[1] = b;\n"
    "  b = 2;\n  c = g ? (b = 5) : (b + 1);\n  r[2] = c + b;\n  r[3] = (g && (b = 7)) ? b : 9;\n"
    "}\n";

// A call keeps what the caller's own locals hold: the callees' locals
// (nested calls, the multiply routine's) lie on other bytes and a callee
// names none of them. Not kept: a global the callee writes, an argument
// passed by reference, a local stored the call's result.
const char kLocalsAcrossCalls[] =
    "int8 r8[8];\nint16 r16[3];\nint32 r32[1];\n"
    "#ifdef __LUSK__\n#locate r8 = 0x30\n#locate r16 = 0x50\n#locate r32 = 0x56\n#endif\n"
    "int8 g, armed;\n"
    "int8 leaf(int8 v) {\n  int8 t1, t2, t3;\n  t1 = v + 1;\n  t2 = t1 * 3;\n  t3 = t2 ^ 0x5A;\n  return t3 - v;\n}\n"
    "int16 middle(int16 w, signed int8 v) {\n  int16 m;\n  int8 n;\n  m = w * 7;\n  n = leaf(v);\n  return m + n;\n}\n"
    "void setg(void) { g = 40; }\n"
    "#ifdef __LUSK__\nvoid setref(int8 &x) { x = 7; }\n#define SET_BY_REF(v) setref(v)\n"
    "#else\nvoid setref(int8 *x) { *x = 7; }\n#define SET_BY_REF(v) setref(&v)\n#endif\n"
    "void main(void) {\n"
    "  int8 a, b, h;\n  signed int8 s;\n  int16 x;\n  int32 p;\n"
    "  a = 23;\n  s = -100;\n  x = 1234;\n  p = 100000;\n"
    "  r8[0] = leaf(a);\n  r16[0] = middle(x, s) + 1;\n  r8[1] = a * 3 + s;\n  r32[0] = p * 7 - x;\n"
    "  r16[1] = leaf(3) + x * 5;\n"
    "  g = 3;\n  setg();\n  r8[2] = g * 2;\n"
    "  b = 5;\n  SET_BY_REF(b);\n  r8[3] = b * 3;\n"
    "  a = 6;\n  a = leaf(a);\n  r8[4] = a * 2;\n"
    "  armed = 1;\n  h = 7;\n  r8[5] = g * armed;\n  r8[6] = h * 3;\n"
    "  if (h == 7 && leaf(1) > 0) r8[7] = h + s;\n  r16[2] = x - h;\n"
    "}\n";

// A local handed to a callee as an address (also in a switch's selector),
// then changed by another call through the pointer the first one kept.
const char kAddressPassedToACall[] =
    "int8 r[3];\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "int8* keep;\n"
    "void hold(int8* p) { keep = p; }\n"
    "int8 held(int8* p) {\n  keep = p;\n  return 1;\n}\n"
    "void poke(void) { *keep = 9; }\n"
    "void main(void) {\n  int8 c, e, q;\n  e = 3;\n"
    "  hold(&c);\n  c = 1;\n  poke();\n  r[0] = c + 1;\n  r[1] = e * 5;\n"
    "  switch (held(&q)) {\n    case 1: e = 4;\n  }\n  q = 1;\n  poke();\n  r[2] = q + 1;\n}\n";

// A local whose address the function takes after a call that kept it: a
// pointer kept from the loop's first round changes it inside the callee
// in the second.
const char kAddressTakenAfterACall[] =
    "int8 r[3];\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "int8 armed;\nint8* keep;\n"
    "void poke(void) {\n  if (armed) *keep = 9;\n}\n"
    "void main(void) {\n  int8 d, k;\n"
    "  armed = 0;\n  for (k = 0; k < 2; k++) {\n    d = 5;\n    poke();\n    r[k] = d * 2;\n    keep = &d;\n"
    "    armed = 1;\n  }\n  r[2] = d;\n}\n";

// Globals and statics kept across a call of a function compiled before
// that never writes them, also through the functions it calls. Not kept:
// one a callee writes itself, through a callee or in a switch's selector,
// one a callee may reach through a pointer, one written by a function
// compiled after the caller, one passed by reference.
const char kGlobalsAcrossCalls[] =
    "int8 r[10];\n#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"
    "int8 g, h, k, m;\nint8* gp;\n"
    "int8 seth(void) {\n  h = 4;\n  return 2;\n}\n"
    "void viaswitch(void) {\n  switch (seth()) {\n    case 2: m = 1;\n  }\n}\n"
    "void aim(void) { gp = &g; }\n"
    "int8 reads(void) {\n  int8 t;\n  t = g + h;\n  if (t > 7) t = t - 1;\n  return t;\n}\n"
    "void writes_h(void) { h = 9; }\n"
    "void nested(void) { writes_h(); }\n"
    "void through(void) { *gp = 4; }\n"
    "void later(void);\n"
    "#ifdef __LUSK__\nvoid setref(int8 &x) { x = 7; }\n#define SET_BY_REF(v) setref(v)\n"
    "#else\nvoid setref(int8 *x) { *x = 7; }\n#define SET_BY_REF(v) setref(&v)\n#endif\n"
    "void main(void) {\n  static int8 s;\n"
    "  aim();\n  g = 3;\n  h = 5;\n  s = 6;\n"
    "  r[0] = reads();\n  r[1] = g * h + s;\n"
    "  nested();\n  r[2] = g * h;\n"
    "  g = 2;\n  through();\n  r[3] = g * 3;\n"
    "  g = 6;\n  later();\n  r[4] = g + 1;\n"
    "  k = 1;\n  SET_BY_REF(k);\n  r[5] = k * 2;\n"
    "  h = 2;\n  r[6] = reads() + h;\n  r[7] = s * h;\n  r[8] = g;\n"
    "  h = 5;\n  viaswitch();\n  r[9] = h * 3;\n"
    "}\n"
    "void later(void) { g = 10; }\n";

// Switches on known values compile the arm taken (with what falls through
// into it), and what holds at every break and at the last arm's end holds
// after them; loops whose first test is known pass it or are left out,
// and test again at their end. Kill cases: a break inside an if of the arm
// taken (its store and the one after it differ), a selector that changes
// in a loop, a signed loop variable, a selector that stores (read back
// after a call).
const char kKnownSwitchesAndLoops[] =
    "int8 r[15];\nvolatile int8 g;\nint8 gb;\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "void nothing(void) {}\n"
    "void main(void) {\n"
    "  int8 a, b, c, e, k;\n  signed int8 s;\n  int16 w;\n"
    "  g = 1;\n  a = 6;\n  e = 0;\n"
    "  switch (a & 3) {\n    case 1:\n      r[0] = 1;\n      break;\n    case 2:\n      r[0] = 2;\n    case 3:\n"
    "      r[1] = 3;\n      e = 4;\n      break;\n    default:\n      r[0] = 9;\n  }\n  r[2] = e * 3;\n"
    "  b = 7;\n  switch (b) {\n    case 1:\n      e = 1;\n      break;\n    default:\n      e = 5;\n"
    "      if (g) {\n        e = 6;\n        break;\n      }\n      e = 7;\n  }\n  r[3] = e * 2;\n"
    "  s = -2;\n  switch (s) {\n    case -2:\n      r[4] = 1;\n      break;\n    case 3:\n      r[4] = 2;\n  }\n"
    "  w = 300;\n  switch (w) {\n    case 44:\n      r[5] = 1;\n      break;\n    case 300:\n      r[5] = 2;\n"
    "      break;\n    default:\n      r[5] = 3;\n  }\n"
    "  c = 5;\n  switch (c) {\n    default:\n      r[6] = 1;\n      break;\n    case 5:\n      r[6] = 2;\n  }\n"
    "  k = 0;\n  for (c = 0; c < 3; c++) k += c;\n  r[7] = k;\n"
    "  for (c = 5; c < 3; c++) k = 99;\n  r[8] = k + c;\n"
    "  c = 0;\n  while (c < 10) c = c + 4;\n  r[9] = c;\n"
    "  c = 20;\n  while (c < 10) c = 1;\n  r[10] = c;\n"
    "  for (s = -3; s < 0; s++) k++;\n  r[11] = k;\n"
    "  r[12] = 0;\n  for (k = 0; k < 3; k++) {\n    switch (k) {\n      case 0:\n        r[12] += 1;\n        break;\n"
    "      case 2:\n        r[12] += 10;\n    }\n  }\n"
    "  e = 3;\n  switch (e) {\n    case 3:\n      if (g) e = 8;\n  }\n  r[13] = e * 2;\n"
    "  a = 6;\n  switch (gb = a - 3) {\n    case 3:\n      nothing();\n      r[14] = gb;\n  }\n"
    "}\n";

// What holds on every way through a ?:, && or || holds after it; a store
// on one way only (an arm, the operand a short circuit skips) does not,
// nor in the other arm.
const char kJoinsInsideExpressions[] =
    "int8 r[10];\nvolatile int8 g;\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "void main(void) {\n"
    "  int8 a, b, c, e;\n"
    "  g = 1;\n  a = 5;\n  b = 3;\n"
    "  c = g ? a : b;\n  r[0] = a * b + c;\n"
    "  e = (g && a == 5) || b;\n  r[1] = a + b + e;\n"
    "  c = g ? (a = 7) : 2;\n  r[2] = a * 2;\n"
    "  e = g || (b = 9);\n  r[3] = b * 2;\n"
    "  e = !g && (b = 4);\n  r[4] = b + 1;\n"
    "  a = 2;\n  c = g ? (a = 4) : (a = 4);\n  r[5] = a * 3;\n"
    "  c = (g ? 1 : 2) + (a * b);\n  r[6] = c;\n"
    "  e = g;\n  c = e ? (e = 0) : 1;\n  r[7] = e + c;\n"
    "  b = 1;\n  c = !g ? (b = 6) : (b ^ 0x40);\n  r[8] = c;\n  r[9] = b;\n"
    "}\n";

// A known variable or a value folded from known ones, as an operand of &&
// or ||, or as the condition of ?: or if, decides by its truth: the
// operand a short circuit skips never runs (a call, a store), the one it
// does not skip still does.
const char kTruthOfKnownValues[] =
    "int8 r[10];\nint8 calls;\nvolatile int8 g;\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "int8 bump(int8 v) {\n  calls++;\n  return v;\n}\n"
    "void main(void) {\n"
    "  int8 a, b, c;\n  int16 w;\n"
    "  calls = 0;\n  g = 0;\n  a = 0;\n  b = 5;\n  c = 1;\n  w = 0x100;\n"
    "  r[1] = (w && g) + (g || w) * 2 + (a || (c = 9)) * 4 + (w && c) * 8;\n  r[2] = c;\n"
    "  r[3] = b ? c + 1 : 7;\n  r[4] = a ? 8 : b * 2;\n"
    "  if (a || g) r[5] = 1;\n  else r[5] = 2;\n"
    "  r[7] = (b && (c = 4)) ? c : 6;\n"
    "  r[0] = (a && bump(1)) + (b || bump(1)) * 2 + (b && bump(0)) * 4 + (a || bump(3)) * 8;\n"
    "  r[6] = calls;\n"
    "  a = 0;\n  b = 5;\n  r[8] = (b - 5) ? 1 : 2;\n  if (a + b - 4) r[9] = 3;\n  else r[9] = 4;\n"
    "}\n";

// A value stored in one arm of ?: is not known in the other arm (its code
// follows the first arm's jump to the end, reached only by the test's jump).
const char kAssignmentInOneArm[] =
    "int8 r[3];\nint16 w;\nvolatile int8 v;\nint8 g;\nint16 h;\n"
    "#ifdef __LUSK__\n#locate r = 0x10\n#locate w = 0x14\n#locate g = 0x30\n#locate h = 0x32\n#endif\n"
    "void main(void) {\n  int8 c, x;\n"
    "  v = 0;\n  c = v;\n  g = 0x10;\n  h = 0x7FFF;\n"
    "  x = c ? (g = 6) : (g ^ 0x40);\n  r[0] = x;\n"
    "  r[1] = (v >= 1) ? (int8)(h = 0x1234) : (int8)(h ^ 0x00F0);\n  w = h;\n  r[2] = g + c;\n"
    "}\n";

// A switch on a run-time value: what holds after its selector holds at
// every case and default its dispatch reaches, and what holds at every
// break, at the last arm's end and (with no default) after the selector
// holds after it. Kill cases: a case no arm takes (the value before the
// switch), a case reached by the dispatch and by the arm before it, the
// arm taken writing, a selector that stores, a loop's break inside an arm,
// a call or a pointer store in an arm, a goto out of an arm, a nested
// switch, an arm writing on a later round of a loop, a continue in an arm,
// a switch first in its function, an arm leaving the value unwritten.
const char kRunTimeSwitches[] =
    "int8 r[16];\nvolatile int8 g;\nint8 gl, gt;\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "void set_gl(void) { gl = 9; }\n"
    "int8 pick(int8 v) {\n  switch (v = v + 1) {\n    case 3: return v * 2;\n  }\n  return v;\n}\n"
    "void main(void) {\n"
    "  int8 a, b, d, e, k, u;\n  int8* p;\n  int16 w;\n"
    "  g = 2;\n  a = 1;\n  b = 4;\n"
    "  switch (g) {\n    case 1: a = 5; break;\n    case 2: a = 5; break;\n    default: a = 5;\n  }\n"
    "  r[0] = a * 3 + b;\n"
    "  a = 1;\n  switch (g & 3) {\n    case 0: a = 5; break;\n    case 1: a = 5;\n  }\n  r[1] = a * 3;\n"
    "  a = 1;\n  switch (g) {\n    case 1: a = 5;\n    case 2: r[2] = a * 3;\n  }\n"
    "  a = 1;\n  switch (g) {\n    case 2: a = 7; break;\n    case 3: break;\n  }\n  r[3] = a * 3;\n"
    "  a = 1;\n  switch (a = g + 1) {\n    case 3: r[4] = a * 3; break;\n    case 4: r[4] = 1;\n  }\n"
    "  r[5] = a * 5;\n"
    "  a = 1;\n  switch (g) {\n    case 2:\n      for (k = 0; k < 3; k++) {\n        if (k == 1) break;\n        a = "
    "6;\n"
    "      }\n      a = a + 1;\n    case 5: r[6] = a * 3;\n  }\n"
    "  gl = 2;\n  switch (g) {\n    case 2: set_gl(); break;\n    case 7: gl = 2;\n  }\n  r[7] = gl * 3;\n"
    "  gt = 1;\n  p = &gt;\n  switch (g) {\n    case 2: *p = 8; break;\n  }\n  r[8] = gt * 3;\n"
    "  d = 1;\n  switch (g) {\n    case 2: d = 6; goto out;\n    default: d = 4;\n  }\n  d = d + 1;\nout:\n"
    "  r[9] = d * 3;\n"
    "  e = 1;\n  switch (g) {\n    case 2:\n      switch (g + 1) {\n        case 3: e = 9; break;\n"
    "        default: e = 1;\n      }\n      break;\n    default: e = 1;\n  }\n  r[10] = e * 3;\n"
    "  e = 1;\n  for (k = 0; k < 3; k++) {\n    switch (k) {\n      case 1: e = 5; break;\n"
    "      case 2: r[11] = e * 2;\n    }\n  }\n"
    "  e = 1;\n  for (k = 0; k < 2; k++) {\n    switch (g) {\n      case 2:\n        if (k == 0) continue;\n"
    "        e = 3;\n        break;\n    }\n  }\n  r[12] = e * 3;\n"
    "  r[13] = pick(g);\n"
    "  a = 1;\n  switch (g) {\n    case 1: a = 5; break;\n    case 2: break;\n    default: a = 5;\n  }\n"
    "  r[14] = a * 3;\n"
    "  w = 0x1234;\n  u = w + 1;\n  r[15] = u * 3;\n"
    "}\n";

// What a loop never changes still holds after it, and the counter of a
// for loop or a do-while (++c in its test) counting up by one to a
// constant holds the first value its test fails on. Kill cases: a write in the loop's last statement, through a
// pointer, by a call, on a break or continue path, in a nested loop, in a
// do-while, in one arm of a switch, a goto into the loop, a bit kept only
// while another is; counters left by a break, written in the body (also
// by an update that leaves the value it started with), or stepping by two;
// a do-while's counter past its limit on entry, stepped after its test, or
// wrapping round.
const char kValuesAfterLoops[] =
    "int8 r[16], q[8];\nvolatile int8 g;\nint8 gl, gt;\n#ifdef __LUSK__\n#locate r = 0x10\n#locate q = 0x30\n#endif\n"
    "void set_gl(void) { gl = 9; }\n"
    "void counters(void) {\n"
    "  int8 c, n;\n  signed int8 s;\n"
    "  for (c = 0; c < 3; c++) n = c;\n  r[11] = c * 3;\n"
    "  for (c = 250; c <= 252; c++) n = c;\n  r[12] = c + 1;\n"
    "  for (s = -3; s != 2; s++) n = s;\n  r[13] = s * 3;\n"
    "  for (s = -2; s <= 1; s++) n = s;\n  r[14] = s * 3;\n"
    "  for (c = 0; c < 6; c++) {\n    if (c == g) c = 9;\n  }\n  r[15] = c * 3;\n"
    "  for (c = 0; c < 5; c++) {\n    if (c == g) break;\n  }\n  q[0] = c * 3;\n"
    "  for (c = 0; c < 5; c += 2) n = c;\n  q[1] = c * 3;\n"
    "  for (c = 1; c < 9; c++) c |= 1;\n  q[3] = c * 3;\n"
    "  c = 0;\n  do {\n    n = c;\n  } while (++c < 3);\n  q[4] = c * 3;\n"
    "  c = 5;\n  do {\n    n = c;\n  } while (++c < 3);\n  q[5] = c * 3;\n"
    "  c = 0;\n  do {\n    n = c;\n  } while (c++ < 3);\n  q[6] = c * 3;\n"
    "  c = 255;\n  do {\n    n = c;\n  } while (++c < 2);\n  q[7] = c * 3;\n"
    "}\n"
    "void main(void) {\n"
    "  int8 a, b, k, n;\n  int8* p;\n  int1 x, y;\n"
    "  g = 2;\n"
    "  a = 3;\n  b = 1;\n  while (b < g * 3) b++;\n  r[0] = a * 5 + b;\n"
    "  a = 3;\n  for (k = 0; k < g; k++) {\n    b = k;\n    a = 4;\n  }\n  r[1] = a * 5;\n"
    "  a = 3;\n  for (k = 0; k < g; k++) a = 3;\n  r[2] = a * 5;\n"
    "  gt = 1;\n  p = &gt;\n  for (k = 0; k < g; k++) *p = 8;\n  r[3] = gt * 3;\n"
    "  gl = 2;\n  for (k = 0; k < g; k++) set_gl();\n  r[4] = gl * 3;\n"
    "  a = 3;\n  for (k = 0; k < 5; k++) {\n    if (k == g) {\n      a = 6;\n      break;\n    }\n  }\n"
    "  r[5] = a * 5 + k;\n"
    "  a = 3;\n  for (k = 0; k < 3; k++) {\n    if (k != g) continue;\n    a = 7;\n  }\n  r[6] = a * 5 + k;\n"
    "  a = 3;\n  for (k = 0; k < 2; k++) {\n    for (n = 0; n < g; n++) a = n;\n  }\n  r[7] = a * 5 + n;\n"
    "  a = 3;\n  n = 0;\n  do {\n    n++;\n    if (n == g) a = 9;\n  } while (n < 4);\n  r[8] = a * 5 + n;\n"
    "  a = 3;\n  for (k = 0; k < 3; k++) {\n    switch (k) {\n      case 1: a = 8; break;\n      default: break;\n"
    "    }\n  }\n  r[9] = a * 5;\n"
    "  a = 3;\n  n = 0;\n  for (k = 0; k < 2; k++) {\ninside:\n    n = n + 1;\n  }\n  r[10] = a * 5;\n"
    "  if (n < 3) {\n    a = 6;\n    goto inside;\n  }\n"
    "  x = 1;\n  y = 1;\n  for (k = 0; k < g; k++) {\n    x = y;\n    y = 0;\n  }\n  q[2] = x + 4;\n"
    "  counters();\n  counters();\n"
    "}\n";

// A switch on a wide value masked by a constant below 256 compares one
// byte: cases with a high byte set are never taken (also before the one
// that is, with the same low byte), a negative value masked, the constant
// on the left; masks reaching past the low byte (0x1FF, a negative one)
// keep the whole value.
const char kMaskedSelectors[] =
    "int8 r[8];\nvolatile signed int16 w;\nvolatile int32 p;\nvolatile int8 b;\n"
    "#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "void main(void) {\n"
    "  w = -3;\n  p = 0x12345603;\n  b = 7;\n"
    "  switch (w & 3) {\n    case -1: r[0] = 9; break;\n    case 1: r[0] = 2; break;\n    default: r[0] = 3;\n  }\n"
    "  switch (p & 0xFF) {\n    case 259: r[1] = 9; break;\n    case 3: r[1] = 4; break;\n  }\n"
    "  switch (3 & w) {\n    case 257: r[2] = 9; break;\n    case 1: r[2] = 5;\n  }\n"
    "  w = 0x103;\n  switch (w & 0x1FF) {\n    case 3: r[3] = 9; break;\n    case 0x103: r[3] = 6; break;\n  }\n"
    "  switch (w & -4) {\n    case 0: r[4] = 9; break;\n    case 0x100: r[4] = 7; break;\n  }\n"
    "  switch (b & 3) {\n    case 3: r[5] = 8; break;\n    case 259: r[5] = 9;\n  }\n"
    "  switch (p & 3) {\n    case 2: r[6] = 9;\n    case 3: r[6] = 10;\n    case 0xFF03: r[7] = 11;\n  }\n"
    "}\n";

// Comparisons decided by the values their operands' types can hold (a
// value widened from a narrower type, a constant outside the type's
// range, a variable against itself), beside the comparisons at the edges
// of those ranges that only the run-time test decides, called with the
// edge values of every width and sign.
const char kConditionsDecidedByTypes[] =
    "int8 r[16], r32[4];\n"
    "int8 n;\n"
    "#ifdef __LUSK__\n"
    "#locate r = 0x30\n"
    "#locate r32 = 0x50\n"
    "#endif\n"
    "void c8(int8 u, signed int8 s, int1 b) {\n"
    "  int8 x;\n"
    "  x = (int32)u > 255;\n"
    "  x |= (u < 256) << 1;\n"
    "  x |= (u >= 0) << 2;\n"
    "  x |= ((signed int16)s >= -128) << 3;\n"
    "  x |= ((signed int32)s == 128) << 4;\n"
    "  x |= (u < 255) << 5;\n"
    "  x |= ((int16)s > 65407) << 6;\n"
    "  x |= (b == 1) << 7;\n"
    "  r[n++] = x;\n"
    "  x = b < 2;\n"
    "  x |= (u < u) << 1;\n"
    "  x |= (u == u) << 2;\n"
    "  x |= ((signed int16)u < 0) << 3;\n"
    "  x |= ((signed int16)s < -127) << 4;\n"
    "  x |= ((int32)u != 256) << 5;\n"
    "  x |= (s - s) << 6;\n"
    "  x |= ((int16)u == 255) << 7;\n"
    "  r[n++] = x;\n"
    "}\n"
    "void c16(int16 w, signed int16 t) {\n"
    "  int8 x;\n"
    "  x = (signed int32)t >= -32768;\n"
    "  x |= ((signed int32)t > 32767) << 1;\n"
    "  x |= ((int32)w < 65536) << 2;\n"
    "  x |= ((signed int32)t > 32766) << 3;\n"
    "  x |= ((int32)w == 65535) << 4;\n"
    "  x |= (t < -32767) << 5;\n"
    "  x |= (w <= w) << 6;\n"
    "  x |= (t < 32768) << 7;\n"
    "  r[n++] = x;\n"
    "  x = w > -1;\n"
    "  x |= ((signed int32)w > 65534) << 1;\n"
    "  x |= ((int32)t == 0x80000000) << 2;\n"
    "  x |= ((signed int32)3766624448 >= t) << 3;\n"
    "  x |= (w ^ w) << 4;\n"
    "  r[n++] = x;\n"
    "  if ((signed int32)t < -32768) r[n - 1] |= 0x40;\n"
    "  if ((signed int32)t != 32768) r[n - 1] |= 0x80;\n"
    "}\n"
    "void c32(int32 p, signed int32 q, int8 i) {\n"
    "  int8 x;\n"
    "  x = q >= 0x7FFFFFFF;\n"
    "  x |= (p >= 0x80000000) << 1;\n"
    "  x |= (q > 0x7FFFFFFF) << 2;\n"
    "  x |= (p <= 0xFFFFFFFF) << 3;\n"
    "  x |= (p != p) << 4;\n"
    "  x |= (q < -2147483647) << 5;\n"
    "  x |= (q == q) << 6;\n"
    "  r32[i] = x;\n"
    "}\n"
    "void main(void) {\n"
    "  n = 0;\n"
    "  c8(0, 0, 0);\n"
    "  c8(255, -1, 1);\n"
    "  c8(128, -128, 1);\n"
    "  c8(127, 127, 0);\n"
    "  c16(0, 0);\n"
    "  c16(65535, -1);\n"
    "  c16(32768, -32768);\n"
    "  c16(32767, 32767);\n"
    "  c32(0, 0, 0);\n"
    "  c32(0xFFFFFFFF, -1, 1);\n"
    "  c32(0x80000000, 0x80000000, 2);\n"
    "  c32(0x7FFFFFFF, 0x7FFFFFFF, 3);\n"
    "}\n";

// Post steps (x++, x--) inside comparisons: the old value of a known
// variable decides the comparison and the step still runs; a parameter
// and a volatile variable are compared at run time.
const char kStepsInComparisons[] =
    "int8 r[7];\nint8 g;\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "void f(int8 a) {\n"
    "  int8 u, x;\n  signed int8 s;\n  int16 w;\n  int32 p;\n  volatile int8 v;\n"
    "  u = 255;\n  s = 127;\n  w = 0;\n  p = 0xFFFFFFFF;\n  v = 3;\n"
    "  x = (u++ == 255);\n  x |= (u-- < 1) << 1;\n  x |= (u++ != 255) << 2;\n  x |= (s++ > 126) << 3;\n"
    "  x |= (s-- < -127) << 4;\n  r[0] = x;\n"
    "  x = (w-- == 0);\n  x |= (w++ == 65535) << 1;\n  x |= (p++ > 5) << 2;\n  x |= (p-- == 0) << 3;\n"
    "  x |= (a++ == 7) << 4;\n  x |= (v-- == 3) << 5;\n  r[1] = x;\n"
    "  if (u-- == 255) r[2] = u;\n  else r[2] = 1;\n"
    "  if (w++ != 0) r[3] = 1;\n  else r[3] = (int8)w + 2;\n"
    "  r[4] = u + s;\n  r[5] = (int8)(w >> 8) + (int8)p + a + v;\n"
    "  g = (a-- < 8) && (u++ == 254);\n  r[6] = g + u + a;\n"
    "}\n"
    "void main(void) {\n  f(7);\n}\n";

// Values held across a run-time && or || and the if or loop it decides:
// testing a bit writes nothing, so what holds before the test holds at
// both of its ends. Kill cases: a store or a call writing a global in the
// operand the short circuit skips (at run time it is skipped), a store in
// the body of an if not taken, a loop whose condition runs && each round.
const char kValuesThroughRunTimeConditions[] =
    "int8 r[12];\nint8 q[4];\nvolatile int8 v0, v1;\nint8 g, calls;\nsigned int16 h;\n"
    "#ifdef __LUSK__\n#locate r = 0x10\n#locate q = 0x30\n#endif\n"
    "int8 touch(int8 x) {\n  calls++;\n  g = x;\n  return x;\n}\n"
    "void main(void) {\n  int8 a, b, z, e;\n"
    "  v0 = 0;\n  v1 = 1;\n  calls = 0;\n  a = 5;\n  b = 3;\n  g = 9;\n  z = 0;\n"
    "  if (v1 && z) r[0] = 1;\n  else r[0] = a * b;\n"
    "  e = v1 || b;\n  r[1] = a + b + g + e;\n"
    "  e = v0 && (b = 4);\n  r[2] = b + 1;\n"
    "  e = v1 || (b = 6);\n  r[3] = b * 2;\n"
    "  if (v0 && z == 0) a = 7;\n  r[4] = a;\n"
    "  if (v1 || (a = 8)) a += 1;\n  r[5] = a * 2;\n"
    "  g = 2;\n  e = v0 && touch(7);\n  r[6] = g + calls;\n"
    "  e = v1 && touch(7);\n  r[7] = g + calls * 16;\n"
    "  a = 0;\n  b = 1;\n  while (v1 && a < 3) {\n    a++;\n    b = b * 2;\n  }\n  r[8] = a;\n  r[9] = b;\n"
    "  z = 0;\n  h = -2;\n  if (h >= (v1 && z)) {\n    --b;\n    h = (z << 6) & 105;\n  }\n  r[10] = b;\n  r[11] = h;\n"
    "  a = 1;\n  if (!v1 || a) q[0] = a + 1;\n  if (v1 && !a) q[1] = 1;\n  else q[1] = a + 2;\n"
    "  for (b = 0; v1 && b < 2; b++) a = a * 3;\n  q[2] = a;\n  q[3] = b;\n"
    "}\n";

// A known signed value widened (x16 = s8, x32 = s16) is its value with
// the sign spread; an unsigned one is widened with zeros. x & 0 and x * 0
// of a plain variable are 0. Kill cases: the other operations with a
// known 0 (|, +, -, ^, <<, >> keep x), 0 & or * an operand that stores
// or calls (the store and the call still run).
const char kWidenedAndAbsorbedValues[] =
    "int8 r[16];\nint8 q[14];\nvolatile int8 v1;\nint8 calls;\n"
    "#ifdef __LUSK__\n#locate r = 0x10\n#locate q = 0x30\n#endif\n"
    "int8 count(int8 x) {\n  calls++;\n  return x;\n}\n"
    "void main(void) {\n  int8 a, b, z;\n  signed int8 s;\n  int16 w;\n  signed int16 sw;\n"
    "  int32 p;\n  signed int32 sp;\n"
    "  v1 = 1;\n  calls = 0;\n"
    "  s = -3;\n  sw = s;\n  r[0] = sw >> 8;\n  r[1] = sw + 1;\n  w = s;\n  r[2] = w >> 8;\n  r[3] = w >> 4;\n"
    "  sp = s;\n  r[4] = sp >> 24;\n  p = s;\n  r[5] = (p >> 16) + 1;\n"
    "  a = 200;\n  sw = a;\n  r[6] = sw >> 8;\n  r[7] = sw - 1;\n  sw = (signed int8)a;\n  r[8] = sw >> 8;\n"
    "  s = 100;\n  p = s;\n  r[9] = p + 1;\n  sw = -300;\n  sp = sw;\n  r[10] = sp >> 16;\n  r[11] = sp >> 8;\n"
    "  s = 0x7F;\n  sw = s;\n  r[12] = (sw + 1) >> 8;\n"
    "  a = v1 + 4;\n  z = 0;\n  r[13] = a & z;\n  r[14] = z * a;\n  p = a;\n  r[15] = (p * z) + 1;\n"
    "  q[0] = a | z;\n  q[1] = a + z;\n  q[2] = z - a;\n  q[3] = a ^ z;\n  q[4] = a - z;\n"
    "  q[5] = a << z;\n  q[6] = a >> z;\n  b = 2;\n  q[7] = z & (b = 9);\n  q[8] = b;\n"
    "  q[9] = z * count(3);\n  q[10] = calls;\n  q[11] = (a & z) + (z & a) + 7;\n"
    "  sw = a;\n  q[12] = (sw * z) >> 8;\n  q[13] = (a * 0) + (0 & a) + 1;\n"
    "}\n";

// Statements after a jump (continue, break, return, goto, also as the
// branch of an if decided at compile time) up to the end of their block
// run only through a label among them. Kill cases: a label there reached
// by a goto from before and from after it, in a nested block too; the
// statement after an if whose jump is taken only at run time; the arm
// after a break in a switch; a loop continued at its end.
const char kStatementsAfterAJump[] =
    "int8 r[14];\nvolatile int8 v0, v1;\nint8 g;\n"
    "#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "void setg(int8 x) {\n  g = x;\n  if (x > 5) return;\n  g = x + 1;\n  return;\n  g = 99;\n}\n"
    "int8 pick(int8 x) {\n  if (x == 1) return 10;\n  return 20;\n  g = 77;\n}\n"
    "void main(void) {\n  int8 a, b, i, n;\n"
    "  v0 = 0;\n  v1 = 1;\n  g = 0;\n  a = 1;\n  b = 0;\n"
    "  for (i = 0; i < 3; i++) {\n    if (0x13BF) continue;\n    a = a * 5;\n    b++;\n  }\n"
    "  r[0] = a;\n  r[1] = b;\n  r[2] = i;\n"
    "  n = 0;\n  while (1) {\n    n++;\n    if (n >= 4) break;\n    continue;\n    n = 50;\n  }\n  r[3] = n;\n"
    "  setg(3);\n  r[4] = g;\n  setg(7);\n  r[5] = g + pick(1) + pick(2);\n"
    "  a = 2;\n  if (v1) goto inside;\n  goto past;\n  a = 9;\ninside:\n  a = a + 4;\npast:\n  r[6] = a;\n"
    "  b = 0;\n  if (v0) return;\n  b = 3;\n  r[7] = b;\n"
    "  a = 0;\n  switch (v1) {\n    case 1: a = a + 1;\n      break;\n      a = 40;\n    case 2: a = a + 2;\n  }\n"
    "  r[8] = a;\n"
    "  n = 0;\n  do {\n    n = n + 2;\n    if (1) continue;\n    n = 100;\n  } while (n < 6);\n  r[9] = n;\n"
    "  b = 0;\n  a = 0;\nagain:\n  if (b == 2) goto done;\n  b++;\n  goto again;\n  a = 8;\n"
    "done:\n  r[10] = a;\n  r[11] = b;\n"
    "  a = 3;\n  {\n    if (1) {\n      a++;\n      goto out;\n    }\n    a = 30;\n  }\nout:\n  r[12] = a;\n"
    "  r[13] = 0x5A;\n  return;\n  r[13] = 0x11;\n"
    "}\n";

// A goto into a block after a jump, from before and after it: the
// compile keeps such code (it starts again).
const char kGotoIntoStatementsAfterAJump[] =
    "int8 r[4];\nvolatile int8 v1;\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "void main(void) {\n  int8 a, b;\n  v1 = 1;\n  a = 0;\n  b = 0;\n"
    "  if (v1) goto first;\n  return;\n  {\n    a = 8;\n  first:\n    b = b + 1;\n  }\n"
    "  if (b == 1) {\n    a = 5;\n    goto deep;\n  }\n  goto done;\n  {\n    a = 9;\n  deep:\n    a = a + 1;\n  }\n"
    "done:\n  r[0] = a;\n  r[1] = b;\n  r[2] = v1 + 1;\n  r[3] = a * b;\n"
    "}\n";

// Stores into named arrays by a run-time index write those arrays' bytes
// only: the loop counter that indexed them and every other variable keep
// what is known of them (elements of globals, statics and locals, wide
// ones, members of structures, rows, compound and copying stores), and the
// arrays hold what was stored. A store through a pointer forgets them.
const char kIndexedStores[] =
    "int8 r[8];\nint16 rw[2];\n#ifdef __LUSK__\n#locate r = 0x10\n#locate rw = 0x18\n#endif\n"
    "int8 buf[4];\nint16 wide[3];\nstruct pair {\n  int8 lo, pad;\n  int16 hi;\n} pairs[2];\nint8 grid[2][4];\n"
    "int8 g, h;\nint16 gw;\nvolatile int8 v0, v1;\nint8* gp;\n"
    "void take(void) { gp = &h; }\n"
    "void main(void) {\n"
    "  int8 c, i, j, k;\n  int8 loc[3];\n  static int8 sbuf[2];\n"
    "  take();\n  v0 = 0;\n  v1 = 1;\n  i = v1;\n  j = v1 + 1;\n"
    "  g = 7;\n  gw = 0x1234;\n"
    "  for (c = 0; c < 3; c++) buf[c] = c ^ 0x7F;\n"
    "  r[0] = c * 5 + g;\n  rw[0] = gw - c;\n"
    "  k = 9;\n"
    "  buf[i] = k;\n  wide[i] = 0x5555;\n  pairs[i].hi = 300;\n  grid[i][j] = 4;\n  buf[i] += 3;\n"
    "  buf[j] = buf[i & 3];\n  loc[j] = 1;\n  loc[i] = 2;\n  sbuf[i] = 6;\n"
    "  r[1] = k * 3 + g;\n  rw[1] = gw + k;\n"
    "  r[2] = buf[0] + buf[1] + buf[2];\n  r[3] = (int8)wide[1] + (int8)pairs[1].hi + grid[1][2];\n"
    "  r[4] = loc[2] + loc[1] + sbuf[1];\n"
    "  h = 3;\n  gp[v0] = 9;\n  r[5] = h * 2;\n"
    "  g = 4;\n  for (c = 0; c < 2; c++) gp[c & 0] = c + 20;\n  r[6] = g + h;\n"
    "  gp = buf;\n  g = 5;\n  gp[i] = 30;\n  r[7] = g * 2 + buf[1];\n"
    "}\n";

// Known values copied, widened and cut into variables, passed as arguments,
// and operands whose value does not matter (x - x, x ^ x, x * 0, x & 0) of
// every width; beside them what must still run: a variable written in the
// same statement, a step, a call's side effect, a callee that changes the
// global it was given, a reference parameter, operands of other sizes.
const char kKnownCopiesAndArguments[] =
    "int8 r8[8];\nint16 r16[8];\nint32 r32[4];\n"
    "#ifdef __LUSK__\n#locate r8 = 0x30\n#locate r16 = 0x50\n#locate r32 = 0x70\n#endif\n"
    "int8 g;\n"
    "int8 bump(int8 v) {\n  g += v;\n  return g;\n}\n"
    "signed int16 apart(signed int16 a, signed int16 b) {\n  if (a > b) return a - b;\n  return b - a;\n}\n"
    "int32 plus(int32 v, signed int8 d) { return v + d; }\n"
    "int8 side(void) {\n  g = g + 1;\n  return 3;\n}\n"
    "#ifdef __LUSK__\nvoid addref(int8 &x) { x = x + 7; }\n#define ADD_BY_REF(v) addref(v)\n"
    "#else\nvoid addref(int8 *x) { *x = *x + 7; }\n#define ADD_BY_REF(v) addref(&v)\n#endif\n"
    "void copies(void) {\n"
    "  int8 u, k;\n  signed int8 s;\n  int16 x;\n  signed int16 t;\n"
    "  u = 0xF0;\n  s = -16;\n  x = 0xABCD;\n"
    "  t = s;\n  t = t - 300;\n  r16[0] = t + s;\n"
    "  r32[0] = u;\n  r32[1] = s;\n  r8[0] = x;\n  r16[1] = r32[1];\n  x = u;\n  r16[2] = x + t;\n"
    "  k = 9;\n  t = (k += 3);\n  x = k++;\n  r16[3] = t * 2 + x + k;\n"
    "  r16[4] = apart(t, -7) + apart(x, s) + apart(u, s);\n"
    "  g = 3;\n  r8[1] = bump(g) + bump(g);\n"
    "  k = 2;\n  ADD_BY_REF(k);\n  r8[2] = k + bump(k);\n"
    "  r32[2] = plus(r32[0], s) + plus(x, k);\n"
    "}\n"
    "void cancelled(int8 u8, signed int8 s8, int16 w, int32 q) {\n"
    "  int8 k;\n"
    "  r32[3] = (q - q) + (w ^ w) + r32[2] * (q - q);\n  r32[3] += q * 0 + (q & 0);\n"
    "  r32[3] += 0 * w + (q ^ q) * 5;\n"
    "  r8[3] = side() * 0 + (u8 & 0) + (s8 - s8) + 0 * u8;\n"
    "  k = 4;\n  r8[4] = (k++) * 0 + k;\n"
    "  r8[5] = g;\n"
    "  r16[5] = (s8 - s8) * w + w * (u8 - u8) + (w - w) + (w & 0) * (q - q);\n"
    "  r16[6] = (w - q) + u8;\n  r16[7] = w * 0 + u8;\n"
    "  r8[6] = (u8 ^ s8) + (q - w);\n"
    "}\n"
    "void main(void) {\n  copies();\n  cancelled(0xC5, -3, 0x8421, 0xDEADBEEF);\n  r8[7] = g;\n}\n";

// Elements and members stored constants are known as variables are:
// known indices reach their elements, wide ones read by their low byte;
// a store by a run-time index forgets its array's, a store through a
// pointer, a callee and an overlapping union member forget theirs.
const char kKnownElementsAndMembers[] =
    "int8 r[8];\nint16 rw[2];\n#ifdef __LUSK__\n#locate r = 0x10\n#locate rw = 0x18\n#endif\n"
    "int16 g2[3];\nint8 g1[3];\nstruct pair {\n  int8 lo;\n  int16 hi;\n} gs, ps[2];\n"
    "union {\n  int8 b[2];\n  int16 w;\n} gu;\nint8 gl[2];\nint8* gp;\nvolatile int8 v;\n"
    "void aim(void) { gp = &g1[1]; }\nvoid poke(void) { g1[2] = 44; }\n"
    "void main(void) {\n"
    "  int8 a[4];\n  int8 i;\n"
    "  aim();\n  v = 1;\n"
    "  g2[0] = 5;\n  g2[1] = 3;\n  g2[2] = 0xFFFF;\n  g1[0] = 0xFD;\n  g1[1] = 7;\n  g1[2] = 9;\n"
    "  g2[(int8)(g2[2] & 1)] = g1[(int8)(g2[0] & 1)] ^ 0x100;\n"
    "  r[0] = g1[(int8)(g1[1] & 1)] + (int8)g2[1] + (int8)(g2[1] >> 8);\n"
    "  gs.lo = 4;\n  gs.hi = 1000;\n  ps[1].hi = -2;\n  rw[0] = gs.hi + gs.lo + ps[1].hi;\n"
    "  gu.w = 0x1234;\n  gu.b[1] = 0x56;\n  rw[1] = gu.w * 2;\n"
    "  a[0] = 1;\n  a[1] = 2;\n  a[2] = 3;\n  a[3] = 4;\n  i = v;\n  a[i] = 10;\n"
    "  r[1] = a[0] + a[1] + a[2] * 2;\n"
    "  g1[1] = 7;\n  *gp = 8;\n  r[2] = g1[1] + g1[0];\n"
    "  g1[2] = 9;\n  poke();\n  r[3] = g1[2];\n"
    "  g1[0] = 3;\n  g1[0]++;\n  r[4] = g1[0] * 2;\n"
    "  g2[1] = 0x0304;\n  r[5] = (int8)g2[1] + g1[1];\n"
    "  gl[0] = 5;\n  gl[0] |= 2;\n  r[6] = gl[0];\n"
    "  for (i = 0; i < 2; i++) gl[1] = i + gl[0];\n  r[7] = gl[1] + gl[0];\n"
    "}\n";

// Known operands beside unknown ones of other widths and signs, taken as
// their constants; compound updates and operations outside the list
// (multiply, shift) read the variable as before.
const char kKnownOperandsBesideUnknownOnes[] =
    "int16 r16[4];\nint32 r32[2];\n#ifdef __LUSK__\n#locate r16 = 0x30\n#locate r32 = 0x50\n#endif\n"
    "void operands(int8 u8, signed int8 s8, int16 w, int32 q) {\n"
    "  int8 k;\n  signed int8 n;\n"
    "  k = 0x9C;\n  n = -7;\n  r32[0] = q - k;\n  r32[0] -= q + n;\n  r32[1] = (q | n) + (q & k);\n  r32[1] ^= n;\n"
    "  r16[0] = (w - n) ^ (w | k);\n  r16[1] = (s8 ^ n) + (w + k);\n  r16[1] ^= k;\n  r16[2] = (w * k) + (w * n);\n"
    "  r16[3] = (w >> (k & 3)) + (u8 & k) + (n - s8);\n"
    "}\n"
    "void main(void) {\n  operands(0xC5, -3, 0x8421, 0xDEADBEEF);\n  operands(0x3A, 100, 0x7FFF, 0x80000001);\n}\n";

const KnownValueProgram kKnownValuePrograms[] = {
    {"KnownElementsAndMembers", "16F505", kKnownElementsAndMembers},
    {"KnownElementsAndMembers", "16F57", kKnownElementsAndMembers},
    {"GotoIntoStatementsAfterAJump", "16F505", kGotoIntoStatementsAfterAJump},
    {"StatementsAfterAJump", "16F505", kStatementsAfterAJump},
    {"StatementsAfterAJump", "12F509", kStatementsAfterAJump},
    {"ValuesThroughRunTimeConditions", "16F505", kValuesThroughRunTimeConditions},
    {"ValuesThroughRunTimeConditions", "12F509", kValuesThroughRunTimeConditions},
    {"WidenedAndAbsorbedValues", "16F505", kWidenedAndAbsorbedValues},
    {"WidenedAndAbsorbedValues", "16F57", kWidenedAndAbsorbedValues},
    {"KnownOperandsBesideUnknownOnes", "16F505", kKnownOperandsBesideUnknownOnes},
    {"KnownOperandsBesideUnknownOnes", "16F57", kKnownOperandsBesideUnknownOnes},
    {"IndexedStores", "16F505", kIndexedStores},
    {"IndexedStores", "16F57", kIndexedStores},
    {"KnownCopiesAndArguments", "16F505", kKnownCopiesAndArguments},
    {"KnownCopiesAndArguments", "16F57", kKnownCopiesAndArguments},
    {"MaskedSelectors", "16F505", kMaskedSelectors},
    {"MaskedSelectors", "16F57", kMaskedSelectors},
    {"ValuesAfterLoops", "16F505", kValuesAfterLoops},
    {"ValuesAfterLoops", "16F57", kValuesAfterLoops},
    {"RunTimeSwitches", "16F505", kRunTimeSwitches},
    {"RunTimeSwitches", "12F509", kRunTimeSwitches},
    {"StepsInComparisons", "16F505", kStepsInComparisons},
    {"StepsInComparisons", "12F509", kStepsInComparisons},
    {"ConditionsDecidedByTypes", "16F505", kConditionsDecidedByTypes},
    {"ConditionsDecidedByTypes", "16F57", kConditionsDecidedByTypes},
    {"BitsAcrossStatements", "16F505", kBitsAcrossStatements},
    {"BitsAcrossStatements", "12F509", kBitsAcrossStatements},
    {"AssignmentInOneArm", "16F505", kAssignmentInOneArm},
    {"AssignmentInOneArm", "12F509", kAssignmentInOneArm},
    {"PlacedGlobalsAcrossStatements", "16F505", kPlacedGlobalsAcrossStatements},
    {"PlacedGlobalsAcrossStatements", "16F57", kPlacedGlobalsAcrossStatements},
    {"PlacedGlobalsAcrossStatements", "12F509", kPlacedGlobalsAcrossStatements},
    {"StoreInOneArm", "16F505", kStoreInOneArm},
    {"StoreInOneArm", "16F57", kStoreInOneArm},
    {"TruthOfKnownValues", "16F505", kTruthOfKnownValues},
    {"TruthOfKnownValues", "12F509", kTruthOfKnownValues},
    {"JoinsInsideExpressions", "16F505", kJoinsInsideExpressions},
    {"JoinsInsideExpressions", "12F509", kJoinsInsideExpressions},
    {"KnownSwitchesAndLoops", "16F505", kKnownSwitchesAndLoops},
    {"KnownSwitchesAndLoops", "16F57", kKnownSwitchesAndLoops},
    {"ConstantSwitches", "16F505", kConstantSwitches},
    {"ConstantSwitches", "12F509", kConstantSwitches},
    {"JumpsIntoCodeLeftOut", "16F505", kJumpsIntoCodeLeftOut},
    {"JumpsIntoCodeLeftOut", "16F57", kJumpsIntoCodeLeftOut},
    {"JoinsOfBranches", "16F505", kJoinsOfBranches},
    {"JoinsOfBranches", "16F57", kJoinsOfBranches},
    {"ConditionsOfKnownValues", "16F505", kConditionsOfKnownValues},
    {"ConditionsOfKnownValues", "12F509", kConditionsOfKnownValues},
    {"GlobalsAcrossStatements", "16F505", kGlobalsAcrossStatements},
    {"GlobalsAcrossStatements", "16F57", kGlobalsAcrossStatements},
    {"GlobalsAcrossStatements", "12F509", kGlobalsAcrossStatements},
    {"GlobalsChangedElsewhere", "16F505", kGlobalsChangedElsewhere},
    {"GlobalsChangedElsewhere", "16F57", kGlobalsChangedElsewhere},
    {"FoldedAcrossStatements", "16F505", kFoldedAcrossStatements},
    {"FoldedAcrossStatements", "16F57", kFoldedAcrossStatements},
    {"ThroughPointerAndCall", "16F505", kThroughPointerAndCall},
    {"ThroughPointerAndCall", "12F509", kThroughPointerAndCall},
    {"LoopsAndLabels", "16F505", kLoopsAndLabels},
    {"LoopsAndLabels", "16F57", kLoopsAndLabels},
    {"UnionsAndMembers", "16F505", kUnionsAndMembers},
    {"NarrowStoresReadWide", "16F505", kNarrowStoresReadWide},
    {"NarrowStoresReadWide", "16F57", kNarrowStoresReadWide},
    {"LocalsAcrossCalls", "16F505", kLocalsAcrossCalls},
    {"LocalsAcrossCalls", "16F57", kLocalsAcrossCalls},
    {"GlobalsAcrossCalls", "16F505", kGlobalsAcrossCalls},
    {"GlobalsAcrossCalls", "12F509", kGlobalsAcrossCalls},
    {"AddressPassedToACall", "16F505", kAddressPassedToACall},
    {"AddressPassedToACall", "12F509", kAddressPassedToACall},
    {"AddressTakenAfterACall", "16F505", kAddressTakenAfterACall},
    {"AddressTakenAfterACall", "12F509", kAddressTakenAfterACall},
};

class KnownValuesRun : public ::testing::TestWithParam<KnownValueProgram> {};

TEST_P(KnownValuesRun, LeavesTheHostsValuesInRam) {
  const KnownValueProgram& p = GetParam();
  const pic12::Part* part = pic12::FindPart(p.part);
  ASSERT_NE(part, nullptr);
  testsupport::TempDir dir;
  EXPECT_EQ(RunLikeTheHost(p.source, *part, Route::Vixc, dir.path()), "");
}

INSTANTIATE_TEST_SUITE_P(KnownValues, KnownValuesRun, ::testing::ValuesIn(kKnownValuePrograms),
                         [](const auto& info) { return std::string(info.param.title) + "_" + info.param.part; });

// A goto read from a file included after the if whose branch holds its
// label: the branch was left out when the goto is met.
TEST(KnownValues, GotoInALaterIncludeReachesADecidedBranch) {
  const std::string source =
      "int8 r[2];\n#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
      "void main(void) {\n  int8 a, n;\n  a = 2;\n  n = 0;\n  if (a == 3) {\ninside:\n    n = n + 7;\n  }\n"
      "#include \"jump.h\"\n  r[0] = n;\n  r[1] = a;\n}\n";
  testsupport::TempDir dir;
  std::ofstream(dir.path() + "/jump.h") << "  if (n < 20) goto inside;\n";
  EXPECT_EQ(RunLikeTheHost(source, *pic12::FindPart("16F505"), Route::Vixc, dir.path()), "");
}

struct Ran {
  size_t words = 0;
  std::vector<uint8_t> ram;
};

Ran CompileAndRun(const std::string& source, const pic12::Part& part) {
  testsupport::TempDir dir;
  const CompileOutcome compiled = CompileForPart(source, part, Route::Vixc, dir.path());
  EXPECT_TRUE(compiled.ok) << compiled.error << source;
  pic12::RunResult run;
  std::string error;
  EXPECT_TRUE(RunToEnd(part, compiled.words, run, error)) << error << source;
  return {compiled.words.size(), run.ram};
}

// A program whose locals are marked V, run once with V empty (what is known
// may be carried) and once with V volatile (nothing is), on the 16F57.
struct Twins {
  Ran carried, kept;
};

Twins CompileAndRunBothWays(const std::string& body) {
  const pic12::Part& part = *pic12::FindPart("16F57");
  return {CompileAndRun("#define V\n" + body, part), CompileAndRun("#define V volatile\n" + body, part)};
}

// The program with V empty leaves in each range [first, end) of RAM what
// it leaves with V volatile, in fewer words.
void ExpectSameRamInFewerWords(const std::string& body, std::initializer_list<std::pair<size_t, size_t>> ranges) {
  const auto [folded, kept] = CompileAndRunBothWays(body);
  for (const auto& [first, end] : ranges) {
    ASSERT_GE(folded.ram.size(), end);
    ASSERT_GE(kept.ram.size(), end);
    for (size_t address = first; address < end; ++address)
      EXPECT_EQ(folded.ram[address], kept.ram[address]) << "byte at 0x" << std::hex << address;
  }
  EXPECT_LT(folded.words, kept.words);
}

// The dialect computes in the operands' own widths (no promotion to int),
// signed when either side is: the folded program leaves what the same
// program leaves with nothing carried (every variable volatile), in fewer
// words.
TEST(KnownValues, FoldLikeTheRunTimeOperations) {
  const std::string body =
      "int16 r16[8];\nint32 r32[4];\n#locate r16 = 0x10\n#locate r32 = 0x30\n"
      "void main(void) {\n"
      "  V int8 a, b;\n  V signed int8 s;\n  V int16 x;\n  V signed int16 z;\n  V int32 p;\n"
      "  a = 200;\n  b = 100;\n  r16[0] = a + b;\n  r16[1] = a * b;\n"
      "  s = -100;\n  r16[2] = s / b;\n  b = 200;\n  r16[3] = s / b;\n  r16[4] = s % b;\n  r16[5] = s - b;\n"
      "  x = 60000;\n  z = -31000;\n  r32[0] = z + x;\n  r16[6] = z / x;\n  r16[7] = x / 7 - s;\n"
      "  p = 0xFFFFFFF0;\n  r32[1] = p / s;\n  r32[2] = p * z;\n  r32[3] = (p & a) | (p ^ x);\n"
      "}\n";
  ExpectSameRamInFewerWords(body, {{0x10, 0x20}, {0x30, 0x40}});
}

// Globals and static locals are carried as locals are: the same RAM as
// with them volatile, in fewer words.
TEST(KnownValues, GlobalsFoldLikeVolatileOnes) {
  const std::string body =
      "int16 r16[6];\n#locate r16 = 0x10\nV int16 g2, g3;\nV signed int8 gs;\n"
      "int16 f(void) {\n  V static int32 t;\n  t = 0x12345;\n  t = t * 3;\n  return t >> 4;\n}\n"
      "void main(void) {\n"
      "  g2 = 0x9D55;\n  g3 = 2;\n  g2 = (g2 - g3);\n  r16[0] = g2 * 3;\n  gs = -7;\n  r16[1] = gs * g3;\n"
      "  r16[2] = g2 / gs;\n  g3 = 300;\n  r16[3] = g3 ^ g2;\n  r16[4] = f();\n  r16[5] = f() + g2;\n"
      "}\n";
  ExpectSameRamInFewerWords(body, {{0x10, 0x1C}});
}

// Negation, complement and casts of known values, alone and feeding
// further folds, computed in the value's own type as the run-time
// operations are (-u of an unsigned byte is a byte): the same RAM as with
// the variables volatile, in fewer words. A write in the same statement
// and a loop are seen.
TEST(KnownValues, UnaryAndCastsFoldLikeTheRunTimeOperations) {
  const std::string body =
      "int16 r16[8], q16[4];\nint32 r32[3];\n#locate r16 = 0x10\n#locate r32 = 0x30\n#locate q16 = 0x50\n"
      "void main(void) {\n"
      "  V int8 u, k;\n  V signed int8 s;\n  V int16 w;\n  V signed int16 t;\n  V int32 p;\n"
      "  u = 0xF0;\n  s = -16;\n  w = 0xABCD;\n  t = -300;\n  p = 0x80000001;\n"
      "  r16[0] = -u + w;\n  r16[1] = ~u;\n  r16[2] = -s * t;\n  r16[3] = (int16)s + 1;\n"
      "  r16[4] = (int8)w ^ u;\n  r16[5] = (signed int8)w * 3;\n  r16[6] = ~t - (int16)p;\n"
      "  r16[7] = -(w + 1);\n  q16[0] = (u = 5, -u);\n  q16[1] = (signed int16)(int8)s / 3;\n"
      "  q16[2] = 0;\n  for (k = 0; k < 3; k++) {\n    q16[2] += -s;\n    s = s - 1;\n  }\n"
      "  q16[3] = ~(int8)t;\n"
      "  r32[0] = (int32)t + -s;\n  r32[1] = (int32)s - ~p + (int32)(int16)u;\n  r32[2] = -p + (int32)~w;\n"
      "}\n";
  ExpectSameRamInFewerWords(body, {{0x10, 0x20}, {0x30, 0x3C}, {0x50, 0x58}});
}

// Comparisons of operands that differ in sign and width are decided by
// value, as the run-time test decides them; a ?: whose condition is known
// still gives its value the arms' common type. The folded program leaves
// what the volatile one leaves, in fewer words.
TEST(KnownValues, ComparisonsDecideLikeTheRunTimeTests) {
  const std::string body =
      "int8 r8[8];\nint32 r32[2];\n#locate r8 = 0x10\n#locate r32 = 0x30\n"
      "#define LOCALS V signed int8 s; V int8 u; V signed int16 w; V int16 x; V signed int32 l; V int32 m; \\\n"
      "  s = -1; u = 255; w = -1; x = 65535; l = -2; m = 0xFFFFFFFE;\n"
      "void values(void) {\n  LOCALS\n"
      "  r8[0] = (s == u) + (s < u) * 2 + (u > s) * 4 + (w == x) * 8 + (w < x) * 16 + (x <= w) * 32;\n"
      "  r8[1] = (l == m) + (l < m) * 2 + (m > l) * 4 + (u < x) * 8 + (s < w) * 16 + (x > u) * 32;\n"
      "}\n"
      "void more_values(void) {\n  LOCALS\n"
      "  r8[2] = (l < w) + (m == x) * 2 + (l >= -2) * 4 + (s != -1) * 8 + (u == 255) * 16 + (w > -2) * 32;\n"
      "  r8[3] = (s < 0) + (u < 0) * 2 + (l < 0) * 4 + (m < 0) * 8 + (x < 0) * 16 + (w <= 0) * 32;\n"
      "}\n"
      "void conditions(void) {\n  LOCALS\n"
      "  r32[0] = (u > 3) ? s : x;\n"
      "  r32[1] = (w < s) ? u : l;\n"
      "  if (s < u) r8[4] = 1;\n  else r8[4] = 2;\n"
      "  if (l < m) r8[5] = 1;\n  else r8[5] = 2;\n"
      "  if (u) r8[6] = 3;\n  s = 0;\n  if (s) r8[7] = 4;\n"
      "}\n"
      "void main(void) {\n  values();\n  more_values();\n  conditions();\n}\n";
  ExpectSameRamInFewerWords(body, {{0x10, 0x18}, {0x30, 0x38}});
}

// A switch on a known value takes the arm the run-time comparison takes:
// the first case whose bytes, as many as the selector has, are the
// selector's. Loops test their first time as the run-time test does, at
// every width and sign. The same RAM as with the variables volatile, in
// fewer words.
TEST(KnownValues, SwitchesAndLoopsDecideLikeTheRunTimeTests) {
  const std::string body =
      "int8 r[12];\n#locate r = 0x30\n"
      "void main(void) {\n"
      "  V int8 u, k;\n  V signed int8 s;\n  V int16 w;\n  V signed int16 t;\n  V int32 p;\n"
      "  u = 5;\n  switch (u) {\n    case 261:\n      r[0] = 1;\n      break;\n    case 5:\n      r[0] = 2;\n  }\n"
      "  s = -1;\n  switch (s) {\n    case 255:\n      r[1] = 1;\n      break;\n    case -1:\n      r[1] = 2;\n  }\n"
      "  w = 0xFFFF;\n  switch (w) {\n    case -1:\n      r[2] = 1;\n      break;\n    default:\n      r[2] = 2;\n  }\n"
      "  p = 0x10005;\n  switch (p) {\n    case 5:\n      r[3] = 1;\n      break;\n    default:\n      r[3] = 2;\n  }\n"
      "  t = -300;\n  switch (t) {\n    case 65236:\n      r[4] = 1;\n      break;\n    default:\n      r[4] = 2;\n  }\n"
      "  r[5] = 0;\n  for (s = -2; s < 2; s++) r[5]++;\n"
      "  r[6] = 0;\n  for (t = -300; t <= -298; t++) r[6]++;\n"
      "  r[7] = 0;\n  for (w = 65534; w != 1; w++) r[7]++;\n"
      "  r[8] = 0;\n  for (p = 0xFFFFFFF0; p < 0xFFFFFFF3; p++) r[8]++;\n"
      "  r[9] = 0;\n  for (u = 200; u < 100; u++) r[9]++;\n"
      "  k = 0;\n  u = 250;\n  while (u != 4) {\n    u += 2;\n    k++;\n  }\n  r[10] = k;\n"
      "  k = 1;\n  while (k == 0) k = 9;\n  r[11] = k;\n"
      "}\n";
  ExpectSameRamInFewerWords(body, {{0x30, 0x3C}});
}

// Known values widened, copied and passed as arguments, and products and
// differences whose value does not depend on their variable, compile as
// the program written with the constants: the same words, the same results.
TEST(KnownValues, KnownCopiesArgumentsAndCancelledOperandsCompileAsConstants) {
  const std::string head =
      "int16 r16[2];\nint32 r32[3];\n#locate r16 = 0x30\n#locate r32 = 0x50\n"
      "signed int16 apart(signed int16 a, signed int16 b) {\n  if (a > b) return a - b;\n  return b - a;\n}\n"
      "void f(int32 q, int16 w) {\n";
  const std::string tail = "}\nvoid main(void) {\n  f(0x12345678, 0x9ABC);\n}\n";
  const std::string known =
      "  signed int8 s;\n  signed int16 t, x;\n  int32 p;\n"
      "  s = -16;\n  t = s;\n  t = t - 300;\n  r16[0] = t + s;\n  r32[0] = s;\n"
      "  x = -1000;\n  r16[1] = apart(x, t);\n"
      "  p = 70000;\n  r32[1] = p;\n  r32[2] = q * (w - w) + (q & 0) + (q - q);\n  r32[2] += q - s;\n";
  const std::string constants =
      "  r16[0] = -332;\n  r32[0] = 0xFFFFFFF0;\n  r16[1] = apart(-1000, -316);\n  r32[1] = 70000;\n  r32[2] = 0;\n"
      "  r32[2] += q - (signed int8)-16;\n";
  const pic12::Part& part = *pic12::FindPart("16F57");
  const Ran folded = CompileAndRun(head + known + tail, part), written = CompileAndRun(head + constants + tail, part);
  ASSERT_GT(folded.ram.size(), 0x5Cu);
  EXPECT_EQ(folded.ram[0x30] | folded.ram[0x31] << 8, 0xFEB4);
  EXPECT_EQ(folded.ram[0x32] | folded.ram[0x33] << 8, 684);
  EXPECT_EQ(std::vector<uint8_t>(folded.ram.begin() + 0x50, folded.ram.begin() + 0x5C),
            (std::vector<uint8_t>{0xF0, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00, 0x88, 0x56, 0x34, 0x12}));
  ASSERT_GT(written.ram.size(), 0x5Cu);
  EXPECT_TRUE(std::equal(folded.ram.begin() + 0x30, folded.ram.begin() + 0x34, written.ram.begin() + 0x30));
  EXPECT_TRUE(std::equal(folded.ram.begin() + 0x50, folded.ram.begin() + 0x5C, written.ram.begin() + 0x50));
  EXPECT_EQ(folded.words, written.words);
}

// Shifts of known 32-bit values by constants compile as the constants
// they give (logical right shifts, also of a signed value), as 16-bit ones
// do: the same words and results as the program written with them.
TEST(KnownValues, WideShiftsOfKnownValuesCompileAsConstants) {
  const std::string head = "int16 r16;\nint32 r32[3];\n#locate r16 = 0x30\n#locate r32 = 0x50\nvoid main(void) {\n";
  const std::string known =
      "  signed int32 s;\n  int32 u;\n  int16 w;\n"
      "  s = -1000000;\n  u = 0x89ABCDEF;\n  w = 0xF00D;\n"
      "  r32[0] = s >> 4;\n  r32[1] = u << 9;\n  r32[2] = (u >> 17) ^ 0x55;\n  r16 = w >> 3;\n}\n";
  const std::string constants = "  r32[0] = 0x0FFF0BDC;\n  r32[1] = 0x579BDE00;\n  r32[2] = 0x4480;\n  r16 = 0x1E01;\n}\n";
  const pic12::Part& part = *pic12::FindPart("16F57");
  const Ran folded = CompileAndRun(head + known, part), written = CompileAndRun(head + constants, part);
  ASSERT_GT(folded.ram.size(), 0x5Cu);
  EXPECT_EQ(std::vector<uint8_t>(folded.ram.begin() + 0x50, folded.ram.begin() + 0x5C),
            (std::vector<uint8_t>{0xDC, 0x0B, 0xFF, 0x0F, 0x00, 0xDE, 0x9B, 0x57, 0x80, 0x44, 0x00, 0x00}));
  EXPECT_EQ(folded.ram[0x30] | folded.ram[0x31] << 8, 0x1E01);
  EXPECT_EQ(folded.words, written.words);
}

// An if decided by known values compiles to the branch taken alone, and
// what that branch stores is known after it.
TEST(KnownValues, DecidedConditionsCompileOnlyTheBranchTaken) {
  // A goto elsewhere in the function does not stop the decisions.
  const std::string head =
      "int8 r[3];\n#locate r = 0x30\nvoid main(void) {\n  int8 a, b, k;\n  k = 0;\nagain:\n"
      "  if (++k < 3) goto again;\n  a = 5;\n  b = 9;\n";
  const std::string decided =
      head + "  if (a < b) {\n    a = a * 3;\n  } else {\n    r[1] = b / 3;\n  }\n  if (a == 5 || b < 2) r[2] = 7;\n"
             "  r[0] = a + 1;\n}\n";
  const std::string taken = head + "  {\n    a = a * 3;\n  }\n  r[0] = a + 1;\n}\n";
  const pic12::Part& part = *pic12::FindPart("16F57");
  const Ran with_ifs = CompileAndRun(decided, part), alone = CompileAndRun(taken, part);
  ASSERT_GT(with_ifs.ram.size(), 0x32u);
  EXPECT_EQ(with_ifs.ram[0x30], 16);
  EXPECT_EQ(with_ifs.words, alone.words);
}

// A switch on a known value compiles to the arm taken alone, and what
// holds at its end and after a ?: or an && (on every way through them) is
// known after them: each program is as long as the code that runs written
// alone.
TEST(KnownValues, KnownSwitchesAndJoinsCompileOnlyWhatRuns) {
  const std::string head =
      "int8 r[3];\nvolatile int8 g;\n#locate r = 0x30\nvoid main(void) {\n  int8 a, b, c, k;\n  a = 5;\n  b = 3;\n"
      "  k = 6;\n";
  const std::string decided = head +
                              "  switch (k & 3) {\n    case 1:\n      r[0] = 4;\n      break;\n    case 2:\n"
                              "      c = 7;\n      break;\n    default:\n      r[0] = 9;\n  }\n  r[0] = c * 2;\n"
                              "  c = g ? 1 : 2;\n  r[1] = a * b;\n  c = g && c;\n  r[2] = a - b;\n}\n";
  const std::string alone =
      head + "  c = 7;\n  r[0] = 14;\n  c = g ? 1 : 2;\n  r[1] = 15;\n  c = g && c;\n  r[2] = 2;\n}\n";
  const pic12::Part& part = *pic12::FindPart("16F57");
  const Ran with_switch = CompileAndRun(decided, part), written_alone = CompileAndRun(alone, part);
  ASSERT_GT(with_switch.ram.size(), 0x32u);
  EXPECT_EQ(with_switch.ram[0x30], 14);
  EXPECT_EQ(with_switch.ram[0x31], 15);
  EXPECT_EQ(with_switch.ram[0x32], 2);
  EXPECT_EQ(with_switch.words, written_alone.words);
}

// A local whose address the function takes is never carried, also after
// a new store: the program is the one with the local volatile. (A store of
// b comes between each store of a and its read, which would otherwise take
// a from W where a is not volatile.)
TEST(KnownValues, AddressTakenLocalsAreNotCarried) {
  const std::string body =
      "int8 r[2];\nint8* keep;\n#locate r = 0x30\n"
      "void main(void) {\n  V int8 a;\n  int8 b;\n"
      "  keep = &a;\n  a = 5;\n  b = 3;\n  r[0] = a * b;\n  a = 7;\n  b = 4;\n  r[1] = a * b;\n}\n";
  const auto [carried, kept] = CompileAndRunBothWays(body);
  ASSERT_GT(carried.ram.size(), 0x31u);
  EXPECT_EQ(carried.ram[0x30], 15);
  EXPECT_EQ(carried.ram[0x31], 28);
  EXPECT_EQ(carried.words, kept.words);
}

// Variables the program places itself are never carried, and a store to
// one forgets what is known: two locals #located on one register are one
// byte, a #bit or #byte named on a local writes that local.
TEST(KnownValues, PlacedVariablesAreReadBack) {
  const std::string source =
      "int8 r[3];\n#locate r = 0x30\n"
      "void main(void) {\n  int8 b, c, a, e;\n#locate b = 0x1A\n#locate c = 0x1A\n#bit flag = a.3\n#byte alias = e\n"
      "  b = 5;\n  c = 9;\n  r[0] = b * 2;\n"
      "  a = 0;\n  flag = 1;\n  r[1] = a * 2;\n"
      "  e = 3;\n  alias = 5;\n  r[2] = e * 2;\n}\n";
  const Ran ran = CompileAndRun(source, *pic12::FindPart("16F57"));
  ASSERT_GT(ran.ram.size(), 0x32u);
  EXPECT_EQ(ran.ram[0x30], 18);
  EXPECT_EQ(ran.ram[0x31], 16);
  EXPECT_EQ(ran.ram[0x32], 10);
}

// Globals the program places on one register are not carried; a store to
// one placed on another forgets what is known. A variable placed after code that used it
// (here below main) may turn a store compiled before into a store to a
// global: the compile then carries no globals at all.
TEST(KnownValues, PlacedGlobalsAreReadBack) {
  const std::string head =
      "int8 r[4];\n#locate r = 0x30\nint8 b, c, a, e, g, h, u;\n#locate b = 0x1A\n#locate c = 0x1A\n"
      "#bit flag = a.3\n#byte alias = e\n";
  const std::string body =
      "void main(void) {\n"
      "  b = 5;\n  c = 9;\n  r[0] = b * 2;\n"
      "  a = 0;\n  flag = 1;\n  r[1] = a * 2;\n"
      "  e = 3;\n  alias = 5;\n  r[2] = e * 2;\n"
      "  g = 3;\n  h = 9;\n  r[3] = g * 2;\n  u = 4;\n}\n";
  for (const std::string after : {"", "#byte h = g\n", "#locate h = 0x1B\n#locate g = 0x1B\n"}) {
    const Ran ran = CompileAndRun(head + body + after, *pic12::FindPart("16F57"));
    ASSERT_GT(ran.ram.size(), 0x33u);
    EXPECT_EQ(ran.ram[0x30], 18) << after;
    EXPECT_EQ(ran.ram[0x31], 16) << after;
    EXPECT_EQ(ran.ram[0x32], 10) << after;
    EXPECT_EQ(ran.ram[0x33], after.empty() ? 6 : 18) << after;
  }
}

// A global or static local #located on bytes of its own is carried (also
// through a bit set or cleared in place): the same RAM as with it
// volatile, in fewer words.
TEST(KnownValues, PlacedGlobalsFoldLikeVolatileOnes) {
  const std::string body =
      "int8 r8[3];\nint16 r16[2];\nV int8 g1;\nV int16 g2;\nV signed int8 g3;\n"
      "#locate r8 = 0x10\n#locate r16 = 0x14\n#locate g1 = 0x30\n#locate g2 = 0x31\n#locate g3 = 0x53\n"
      "int8 f(void) {\n  V static int8 n;\n#locate n = 0x54\n  n = 6;\n  n = n * 7;\n  return n + 1;\n}\n"
      "void main(void) {\n"
      "  g1 = 23;\n  g2 = 1000;\n  g3 = -7;\n  r8[0] = g1 * 7;\n  r8[0] += g1 * 12;\n"
      "  r16[0] = g2 / g3;\n  g2 = g2 * g1 + g3;\n  r16[1] = g2 >> 3;\n  r8[1] = g3 * g1;\n"
      "  g1 |= 0x40;\n  g1 &= 0xFD;\n  g2 |= 0x8000;\n  r8[2] = g1 % 5 + f() + (g2 >> 12);\n"
      "}\n";
  ExpectSameRamInFewerWords(body, {{0x10, 0x18}, {0x30, 0x33}, {0x53, 0x55}});
}

// A program per case: r placed at 0x30, `globals` and the case's
// declarations, main with `locals` and the case's statements, then what
// stands below main; r must end as expected.
struct StoreCase {
  const char* title;
  const char* declarations;
  const char* statements;  // leave the result in r
  const char* after;       // below main
  int expected;
};

template <size_t N>
void ExpectStoreCases(const StoreCase (&cases)[N], const std::string& globals, const std::string& locals) {
  for (const StoreCase& c : cases) {
    const std::string source = "int8 r;\n#locate r = 0x30\n" + globals + c.declarations + "void main(void) {\n" +
                               locals + "  " + c.statements + "\n}\n" + c.after;
    const Ran ran = CompileAndRun(source, *pic12::FindPart("16F57"));
    ASSERT_GT(ran.ram.size(), 0x30u);
    EXPECT_EQ(ran.ram[0x30], c.expected) << c.title;
  }
}

// A placed global is read back wherever anything else may write its
// bytes: another variable #located there, a #byte, #bit or #word on them
// (by address or on the variable), part of a wider placement, a copy of
// several bytes to the one before, a store to the fixed address, a mirror
// of its register, and a placement written after the code that moves
// another variable onto it.
TEST(KnownValues, PlacedGlobalsSharingTheirBytesAreReadBack) {
  const StoreCase cases[] = {
      {"two #locates on one byte", "int8 g, h;\n#locate g = 0x34\n#locate h = 0x34\n", "g = 3;\n  h = 9;\n  r = g * 2;",
       "", 18},
      {"#byte at its address", "int8 g;\n#locate g = 0x34\n#byte h = 0x34\n", "g = 3;\n  h = 9;\n  r = g * 2;", "", 18},
      {"#byte on it", "int8 g;\n#locate g = 0x34\n#byte h = g\n", "g = 3;\n  h = 9;\n  r = g * 2;", "", 18},
      {"#bit on it", "int8 g;\n#locate g = 0x34\n#bit f = g.3\n", "g = 0;\n  f = 1;\n  r = g * 2;", "", 16},
      {"#bit at its address", "int8 g;\n#locate g = 0x34\n#bit f = 0x34.2\n", "g = 0;\n  f = 1;\n  r = g * 2;", "", 8},
      {"#word over its high byte", "int16 g;\n#locate g = 0x34\n#word h = 0x35\n",
       "g = 0x0102;\n  h = 0x0905;\n  r = g + 1;", "", 3},
      {"a #word over it and the byte before", "int8 g, h;\n#locate h = 0x34\n#locate g = 0x35\n#word w = 0x34\n",
       "g = 3;\n  w = 0x0905;\n  r = g * 2;", "", 18},
      {"two bytes copied to the byte before", "int8 g, h;\nstruct {\n  int8 x, y;\n} t;\n#locate h = 0x34\n#locate g = 0x35\n",
       "g = 3;\n  t.x = 7;\n  t.y = 9;\n  memcpy(&h, &t, 2);\n  r = g * 2;", "", 18},
      {"an array over it", "int8 g;\nint8 a[4];\n#locate g = 0x36\n#locate a = 0x34\n",
       "g = 3;\n  a[2] = 9;\n  r = g * 2;", "", 18},
      {"a mirror of its byte", "int8 g, h;\n#locate g = 0x2E\n#locate h = 0x0E\n", "g = 3;\n  h = 9;\n  r = g * 2;", "",
       18},
      {"a fixed address", "int8 g;\n#locate g = 0x34\n", "g = 3;\n  *(int8*)0x34 = 9;\n  r = g * 2;", "", 18},
      {"placed again below main", "int8 g, h;\n#locate g = 0x34\n#locate h = 0x35\n", "g = 3;\n  h = 9;\n  r = g * 2;",
       "#locate h = 0x34\n", 18},
      {"placed below main", "int8 g, h;\n#locate g = 0x34\n", "g = 3;\n  h = 9;\n  r = g * 2;",
       "#locate h = 0x34\n", 18},
  };
  ExpectStoreCases(cases, "", "");
}

// One-bit variables carried: the same RAM as with them volatile, in fewer
// words; a bit stepped (which complements it) is followed too.
TEST(KnownValues, BitsDecideLikeVolatileOnes) {
  const std::string body =
      "int8 r[4];\n#locate r = 0x10\nV int1 gb;\n"
      "void main(void) {\n  V int1 on, off;\n"
      "  on = 1;\n  off = 0;\n  gb = on;\n  r[0] = 0;\n  if (on && !off) r[0] |= 1;\n  off++;\n  if (off) r[0] |= 2;\n"
      "  on = ~on;\n  if (!on || off) r[0] |= 4;\n  r[1] = gb ? 3 : 4;\n  gb = !off;\n  r[2] = !gb;\n  r[3] = off && gb;\n"
      "}\n";
  ExpectSameRamInFewerWords(body, {{0x10, 0x14}});
}

// Known one-bit values read by operations, casts and comparisons as the
// byte 0 or 1 (the value where it is read, before a write later in the
// statement): the same RAM as with them volatile, in fewer words.
TEST(KnownValues, BitsReadLikeVolatileOnes) {
  const std::string body =
      "int8 r[8];\nint16 w[4];\nint32 d;\n#locate r = 0x10\n#locate w = 0x18\n#locate d = 0x30\n"
      "void main(void) {\n  V int1 on, off;\n  V signed int8 s;\n  V int16 x;\n  V signed int16 y;\n"
      "  on = 1;\n  off = 0;\n  s = -5;\n  x = 0x774F;\n  y = -300;\n"
      "  r[0] = s - on;\n  r[1] = (on << 3) | (200 >> on);\n  r[2] = (signed int8)on * s + off;\n"
      "  r[3] = (s < on) + ((on != off) << 1) + ((on > y) << 2) + ((off == 0) << 3) + ((x > on) << 4);\n"
      "  r[4] = on ^ off;\n  r[5] = (on + off) * 7;\n  r[6] = 100 % (on + 2);\n  \n"
      "  w[0] = x - on;\n  w[1] = (int16)on + y;\n  w[2] = y - (on << 8);\n  w[3] = (signed int16)off - on;\n"
      "  d = (int32)on - 2 + (on + x);\n  r[7] = (int8)off - (on + (on = 0, 5));\n"
      "}\n";
  ExpectSameRamInFewerWords(body, {{0x10, 0x20}, {0x30, 0x34}});
}

// Known variables asked only for their truth (operands of ! && || and
// the condition of ?:) and read as the other sign of their size (also
// through the temporary a division keeps its left side in): the same RAM
// as with them volatile, in fewer words.
TEST(KnownValues, TruthsAndSameSizeReadsLikeVolatileOnes) {
  const std::string body =
      "int8 r[4];\nint16 w[4];\nint32 d[2];\n#locate r = 0x10\n#locate w = 0x18\n#locate d = 0x30\n"
      "void main(void) {\n  V int8 a, z;\n  V int16 u;\n  V signed int16 m;\n  V int32 p;\n"
      "  a = 5;\n  z = 0;\n  u = 0xFFFF;\n  m = 6;\n  p = 0x80000000;\n"
      "  r[0] = (a && !z) + ((z || a) << 1) + (!a << 2) + ((m || z) << 3) + ((p && a) << 4);\n"
      "  r[1] = a ? 7 : 9;\n  r[2] = (z ? 1 : 2) + (!p ? 16 : 32);\n  r[3] = (signed int8)a - 9;\n"
      "  w[0] = (signed int16)u / 3;\n  w[1] = (signed int16)u >> 1;\n  w[2] = m & ~((int16)a);\n  w[3] = (int16)m * 3;\n"
      "  d[0] = (signed int16)u + p;\n  d[1] = (int32)p / 3;\n"
      "}\n";
  ExpectSameRamInFewerWords(body, {{0x10, 0x14}, {0x18, 0x20}, {0x30, 0x38}});
}

// A comparison its operands' types decide (a value widened from a
// narrower type against a constant outside that type's range, a variable
// against itself) compiles to the code of its constant outcome.
TEST(KnownValues, ComparisonsDecidedByTypesCompileAsTheirOutcome) {
  const pic12::Part& part = *pic12::FindPart("16F57");
  const std::string head = "int8 r[6];\n#locate r = 0x30\nvoid f(int8 u, signed int16 t, int16 w, int32 p) {\n";
  const std::string tail = "}\nvoid main(void) {\n  f(1, 2, 3, 4);\n}\n";
  const Ran decided = CompileAndRun(head +
                                        "  r[0] = ((signed int32)t > 32767);\n  r[1] = (u < 256);\n"
                                        "  r[2] = ((int32)w <= 65535);\n  r[3] = (u == u) + (p < p) * 2;\n"
                                        "  r[4] = (u - u) + (u ^ u);\n"
                                        "  if ((signed int32)t < -32768) r[5] = 5;\n  if ((int32)u != 256) r[5] = 6;\n" +
                                        tail,
                                    part);
  const Ran written = CompileAndRun(
      head + "  r[0] = 0;\n  r[1] = 1;\n  r[2] = 1;\n  r[3] = 1;\n  r[4] = 0;\n  r[5] = 6;\n" + tail, part);
  EXPECT_EQ(decided.words, written.words);
  ASSERT_GT(decided.ram.size(), 0x35u);
  EXPECT_EQ(std::vector<uint8_t>(decided.ram.begin() + 0x30, decided.ram.begin() + 0x36),
            std::vector<uint8_t>({0, 1, 1, 1, 0, 6}));
}

// Byte-oriented instructions of a program that read file register f (not
// MOVWF, CLRF or the instructions without a register).
int ReadsOfRegister(const CompileOutcome& compiled, uint16_t f) {
  int count = 0;
  for (const auto& [address, word] : compiled.words) {
    const uint16_t group = word >> 5;
    if ((word >> 10) == 0 && (word & 0x1F) == f && group != 0 && group != 1 && group != 3) ++count;
  }
  return count;
}

// The program run with TMR0 counting every instruction cycle.
pic12::RunResult RunWithTimerCounting(const pic12::Part& part, const CompileOutcome& compiled) {
  pic12::Simulator sim(part);
  sim.Load(compiled.words);
  sim.timer0Counts = true;
  sim.option = 0xDF;  // TMR0 on the instruction clock
  return sim.Run(pic12::RunOptions{});
}

// A comparison whose operand is read from a volatile variable or a special
// register keeps its reads: TMR0 counting every cycle is read twice for
// TMR0 == TMR0 (and differs), a volatile byte widened against 256 is read.
TEST(KnownValues, ComparisonsKeepReadsOfVolatileAndSpecialRegisters) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  testsupport::TempDir dir;
  const CompileOutcome compiled = CompileForPart(
      "int8 r[3];\nvolatile int8 v;\n#locate r = 0x10\n#locate v = 0x1C\n#byte T0 = 0x01\n"
      "void main(void) {\n  r[0] = (T0 == T0);\n  r[1] = ((int16)T0 < 256);\n  r[2] = ((int16)v < 256) + (v == v) * 2;\n}\n",
      part, Route::Vixc, dir.path());
  ASSERT_TRUE(compiled.ok) << compiled.error;
  EXPECT_EQ(ReadsOfRegister(compiled, 0x01), 3);
  EXPECT_EQ(ReadsOfRegister(compiled, 0x1C), 3);
  const pic12::RunResult run = RunWithTimerCounting(part, compiled);
  ASSERT_GT(run.ram.size(), 0x12u);
  EXPECT_EQ(run.ram[0x10], 0);
  EXPECT_EQ(run.ram[0x11], 1);
  EXPECT_EQ(run.ram[0x12], 3);
}

// x - x of a timer or a volatile variable reads it twice: the timer counts
// between the reads, so its difference is not 0; a plain variable's is 0
// without a read.
TEST(KnownValues, DifferenceOfATimerOrVolatileWithItselfReadsBoth) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  testsupport::TempDir dir;
  const CompileOutcome compiled = CompileForPart(
      "int8 r[3];\nvolatile int8 v;\nint8 p;\n#locate r = 0x10\n#locate v = 0x1C\n#locate p = 0x1D\n#byte T0 = 0x01\n"
      "void main(void) {\n  v = 9;\n  p = 7;\n  r[0] = T0 - T0;\n  r[1] = v - v;\n  r[2] = (p - p) + 5;\n}\n",
      part, Route::Vixc, dir.path());
  ASSERT_TRUE(compiled.ok) << compiled.error;
  EXPECT_EQ(ReadsOfRegister(compiled, 0x01), 2);
  EXPECT_EQ(ReadsOfRegister(compiled, 0x1C), 2);
  EXPECT_EQ(ReadsOfRegister(compiled, 0x1D), 0);
  const pic12::RunResult run = RunWithTimerCounting(part, compiled);
  ASSERT_GT(run.ram.size(), 0x12u);
  EXPECT_NE(run.ram[0x10], 0);
  EXPECT_EQ(run.ram[0x11], 0);
  EXPECT_EQ(run.ram[0x12], 5);
}

// Comparisons of values folded before them (kept in W or a temporary for
// the test), at every width and sign and at the edges of the types: the
// same RAM as with the variables volatile, in fewer words.
TEST(KnownValues, ComparisonsOfFoldedValuesDecideLikeTheRunTimeTests) {
  const std::string body =
      "int8 r[6];\n#locate r = 0x30\n"
      "void main(void) {\n  V signed int8 a;\n  V signed int16 x;\n  V signed int32 p;\n  V int8 u;\n  V int16 w;\n"
      "  a = -50;\n  x = -1000;\n  p = -70000;\n  u = 200;\n  w = 65535;\n"
      "  r[0] = (-a == 50) + ((-x > 999) << 1) + ((-p == 70000) << 2) + (((u + 100) < 44) << 3);\n"
      "  r[1] = ((u + 56) == 0) + (((signed int8)(u + 0) < -56) << 1) + (((int16)(a + 0) > 65485) << 2);\n"
      "  r[2] = (((signed int32)(x - 1) < -1000) << 1) + (((int32)(w + 0) >= 65535) << 2) + ((~u > 55) << 3);\n"
      "  r[3] = ((-x <= 1000) << 1) + (((int8)(w + 1) != 0) << 2) + (((signed int16)(w + 0) == -1) << 3);\n"
      "  if ((a - 1) < -51) r[4] = 1;\n  else r[4] = 2;\n"
      "  if ((int32)(w + 1) == 0) r[5] = 3;\n  else r[5] = 4;\n"
      "}\n";
  ExpectSameRamInFewerWords(body, {{0x30, 0x36}});
}

// A variable stored a known variable no narrower than it (also itself, a
// low or a high byte) is known after, as is one stepped by ++ or -- and
// one stored a value folded in W: the same RAM as with the variables
// volatile, in fewer words.
TEST(KnownValues, CopiesAndStepsFoldLikeVolatileOnes) {
  const std::string body =
      "int8 r8[4];\nint16 r16[3];\nsigned int32 g;\n#locate r8 = 0x10\n#locate r16 = 0x14\n#locate g = 0x30\n"
      "void main(void) {\n  V signed int32 p;\n  V int16 w, x;\n  V signed int8 s;\n"
      "  p = -70000;\n  g = p;\n  g += 100000;\n  g -= 50000;\n  g += -20000;\n  g -= -300;\n  g ^= -2;\n"
      "  r8[0] = (g > -20001) + (g < 0) * 2 + (p < -69999) * 4;\n  r8[1] = g >> 8;\n"
      "  w = 300;\n  w = w;\n  w += 200;\n  w += -1;\n  x = w;\n  x -= 0x80;\n  r16[0] = x * 3;\n  r16[1] = w;\n"
      "  s = -3;\n  s += 0xFF;\n  r8[2] = s * 5;\n  s = s;\n  s ^= 0x81;\n  r8[3] = s;\n  r16[2] = s * w;\n"
      "}\n";
  ExpectSameRamInFewerWords(body, {{0x10, 0x1A}, {0x30, 0x34}});
  const std::string steps =
      "int8 r8[8];\nint16 r16[6];\nsigned int32 g;\n#locate r8 = 0x30\n#locate r16 = 0x50\n#locate g = 0x38\n"
      "void main(void) {\n  V int16 w, x;\n  V signed int8 s;\n  V int8 k;\n  V signed int16 t;\n"
      "  g = -123456;\n  w = 0x774F;\n  k = w;\n  r8[0] = k + 1;\n  k = make8(w, 1);\n  r8[1] = k * 3;\n"
      "  k = (int8)g;\n  r8[2] = k ^ 0x0F;\n"
      "  k = 0x7F;\n  k++;\n  r8[3] = k + 1;\n  --k;\n  k--;\n  r8[4] = k * 3;\n  s = -128;\n  s--;\n  r8[5] = s + 1;\n"
      "  s = k++;\n  r8[6] = s + k;\n  s = k--;\n  r8[7] = s * k;\n  s = -3;\n  w = s;\n  t = s;\n  r16[3] = w + 1;\n  r16[4] = t + 1;\n"
      "  x = k;\n  r16[5] = x + 7;\n"
      "  x = 0xFFFF;\n  x++;\n  r16[0] = x + 5;\n  x -= 2;\n  ++x;\n  r16[1] = x * 3;\n"
      "  x = 0x7FFF;\n  t = 6;\n  x = (t & ((signed int16)x / ((signed int16)((((signed int16)(2871027812)) & 16383) + 1))));\n"
      "  r16[2] = x + 1;\n"
      "}\n";
  ExpectSameRamInFewerWords(steps, {{0x30, 0x3C}, {0x50, 0x5C}});
}

// Locals kept across calls of functions that have locals of their own,
// call others and the multiply routine: the same RAM as with the locals
// volatile (read back after each call), in fewer words.
TEST(KnownValues, LocalsKeptAcrossCallsFoldLikeVolatileOnes) {
  const std::string body =
      "int8 r8[6];\nint16 r16[3];\n#locate r8 = 0x30\n#locate r16 = 0x50\nint8 g;\n"
      "int8 deep(int8 m) {\n  int8 i1, i2;\n  i1 = m * g;\n  i2 = i1 + 3;\n  return i2 ^ m;\n}\n"
      "int16 shallow(int16 w) {\n  int16 o1;\n  int8 o2;\n  o1 = w * 3;\n  o2 = deep(o1);\n  return o1 - o2;\n}\n"
      "void main(void) {\n  V int8 a, b;\n  V signed int8 s;\n  V int16 x;\n  V int32 p;\n"
      "  g = 5;\n  a = 11;\n  b = 200;\n  s = -7;\n  x = 3000;\n  p = 0x12345;\n"
      "  r8[0] = deep(a);\n  r16[0] = shallow(x) + a * s;\n  r8[1] = b / a + deep(b);\n"
      "  r16[1] = (p >> 4) + shallow(b);\n  r8[2] = g * s;\n  r8[3] = a * b - s;\n"
      "  r16[2] = x * b + (int16)p;\n  r8[4] = shallow(s) + x / a;\n  r8[5] = (s < a) + (b > x);\n}\n";
  ExpectSameRamInFewerWords(body, {{0x30, 0x36}, {0x50, 0x56}});
}

// Globals and statics kept across calls of functions compiled before that
// do not write them: the same RAM as with them volatile, in fewer words.
TEST(KnownValues, GlobalsKeptAcrossCallsFoldLikeVolatileOnes) {
  const std::string body =
      "int8 r8[4];\nint16 r16[2];\n#locate r8 = 0x30\n#locate r16 = 0x50\nV int8 g;\nV int16 x;\nint8 n;\n"
      "int8 peek(int8 m) {\n  int8 t;\n  t = m + g;\n  n = t;\n  return t * 2;\n}\n"
      "int16 twice(void) { return x + x; }\n"
      "void main(void) {\n  V static signed int8 s;\n"
      "  g = 7;\n  x = 1000;\n  s = -5;\n"
      "  r8[0] = peek(3);\n  r16[0] = x * g + s;\n  r16[1] = twice() - x / g;\n"
      "  r8[1] = g * s;\n  r8[2] = peek(g) + n;\n  r8[3] = (s < g) + x / 100;\n}\n";
  ExpectSameRamInFewerWords(body, {{0x30, 0x34}, {0x50, 0x54}});
}

// A loop filling an array by its counter and stores by a run-time index
// leave the counter at its limit and the other values known: the same RAM
// as with them volatile, in the words of the results written as constants.
TEST(KnownValues, IndexedStoresKeepOtherValuesLikeVolatileOnes) {
  const std::string body =
      "int8 r[6];\nint8 buf[4];\nint16 wide[2];\n#locate r = 0x10\nV int16 g;\n"
      "void main(void) {\n  V int8 c, k;\n"
      "  k = 9;\n  g = 0x1234;\n  for (c = 0; c < 3; c++) buf[c] = c ^ 0x7F;\n"
      "  wide[buf[1] & 1] = 5;\n  buf[(int8)(buf[0] & 3)] += k;\n"
      "  r[2] = buf[2];\n  r[3] = (int8)wide[0];\n  r[4] = buf[3];\n";
  const std::string folded = "  r[0] = c * 5 + k;\n  r[1] = g >> 4;\n  r[5] = g - c;\n}\n";
  const std::string written = "  r[0] = 24;\n  r[1] = 0x23;\n  r[5] = 0x31;\n}\n";
  const auto [carried, kept] = CompileAndRunBothWays(body + folded);
  ASSERT_GE(carried.ram.size(), 0x16u);
  ASSERT_GE(kept.ram.size(), 0x16u);
  for (size_t address = 0x10; address < 0x16; ++address)
    EXPECT_EQ(carried.ram[address], kept.ram[address]) << "byte at 0x" << std::hex << address;
  EXPECT_EQ(carried.words, CompileAndRun("#define V\n" + body + written, *pic12::FindPart("16F57")).words);
}

// A store by an index into an array that may lie on a known variable
// forgets it: an index the compiler sees outside the array, an array on
// the variable's bytes (an alias, a placement, one made below main, a
// mirror of its byte), a store wider than an element, a pointer.
TEST(KnownValues, StoresByIndexReachingOtherVariablesAreReadBack) {
  // v is a volatile byte, i and s main's locals
  const StoreCase cases[] = {
      {"an index seen past the end", "int8 g;\nint8 a[4];\n#locate a = 0x34\n#locate g = 0x38\n",
       "i = 4;\n  g = 3;\n  a[i] = 9;\n  r = g * 2;", "", 18},
      {"an index seen before the start", "int8 g;\nint8 a[4];\n#locate g = 0x33\n#locate a = 0x34\n",
       "i = 0;\n  g = 3;\n  a[i - 1] = 9;\n  r = g * 2;", "", 18},
      {"a negative index seen", "int8 g;\nint8 a[4];\n#locate g = 0x33\n#locate a = 0x34\n",
       "s = -1;\n  g = 3;\n  a[s] = 9;\n  r = g * 2;", "", 18},
      {"a run-time index with a part seen past the end", "int8 g;\nint8 a[4];\n#locate a = 0x34\n#locate g = 0x38\n",
       "v = 0;\n  g = 3;\n  a[v + 4] = 9;\n  r = g * 2;", "", 18},
      {"a column seen past the last row", "int8 g;\nint8 a[2][2];\n#locate a = 0x34\n#locate g = 0x38\n",
       "v = 0;\n  i = 4;\n  g = 3;\n  a[v][i] = 9;\n  r = g * 2;", "", 18},
      {"an array on it", "int16 g;\nint8 a[2];\n#locate a = g\n", "v = 0;\n  g = 0x0102;\n  a[v] = 9;\n  r = g + 1;",
       "", 10},
      {"an array placed over it", "int8 g;\nint8 a[4];\n#locate g = 0x36\n#locate a = 0x34\n",
       "v = 2;\n  g = 3;\n  a[v] = 9;\n  r = g * 2;", "", 18},
      {"an array placed over it below main", "int8 g;\nint8 a[4];\n#locate g = 0x36\n",
       "v = 2;\n  g = 3;\n  a[v] = 9;\n  r = g * 2;", "#locate a = 0x34\n", 18},
      {"an array on a mirror of its byte", "int8 g;\nint8 a[4];\n#locate g = 0x0E\n#locate a = 0x2C\n",
       "v = 2;\n  g = 3;\n  a[v] = 9;\n  r = g * 2;", "", 18},
      {"two bytes into a byte's element", "int8 g;\nint8 a[4];\n#locate a = 0x34\n#locate g = 0x38\n",
       "v = 3;\n  g = 3;\n  *(int16*)&a[v] = 0x0909;\n  r = g * 2;", "", 18},
      {"a pointer to the array", "int8 g;\nint8 a[4];\nint8* p;\n#locate a = 0x34\n#locate g = 0x38\n",
       "p = a;\n  v = 4;\n  g = 3;\n  p[v] = 9;\n  r = g * 2;", "", 18},
  };
  ExpectStoreCases(cases, "volatile int8 v;\n", "  int8 i;\n  signed int8 s;\n");
}

// An element or member whose bytes another placement reaches is read back
// after a store through that placement: a #word over it, an array placed
// over it, one placed below main, a mirror of its byte, an alias.
TEST(KnownValues, ElementsSharingTheirBytesAreReadBack) {
  const StoreCase cases[] = {
      {"a #word over an element", "int8 a[4];\n#locate a = 0x34\n#word w = 0x35\n",
       "a[1] = 3;\n  w = 0x0909;\n  r = a[1] * 2;", "", 18},
      {"an array placed over an element", "int8 a[4];\nint8 b[2];\n#locate a = 0x34\n#locate b = 0x35\n",
       "a[1] = 3;\n  b[0] = 9;\n  r = a[1] * 2;", "", 18},
      {"a byte placed over a member below main", "struct {\n  int8 x, y;\n} s;\nint8 h;\n#locate s = 0x34\n",
       "s.y = 3;\n  h = 9;\n  r = s.y * 2;", "#locate h = 0x35\n", 18},
      {"a mirror of an element's byte", "int8 a[4];\nint8 h;\n#locate a = 0x0C\n#locate h = 0x2D\n",
       "a[1] = 3;\n  h = 9;\n  r = a[1] * 2;", "", 18},
      {"a structure on the array", "int8 a[2];\nstruct {\n  int8 x, y;\n} s;\n#locate s = a\n",
       "a[1] = 3;\n  s.y = 9;\n  r = a[1] * 2;", "", 18},
  };
  ExpectStoreCases(cases, "", "");
}

// A callee that copies two bytes to the address of a one-byte global
// writes the global after it too (laid there by the allocator, or placed
// there): that one is not kept across the call.
TEST(KnownValues, GlobalsWrittenPastAnotherByACalleeAreReadBack) {
  for (const std::string placed : {"", "#locate e1 = 0x5C\n#locate e2 = 0x5D\n"}) {
    const std::string source = "int8 r;\n#locate r = 0x30\nint8 e1, e2;\n" + placed +
                               "int8 sb[2];\n"
                               "void copy(void) { memcpy(&e1, sb, 2); }\n"
                               "void main(void) {\n  sb[0] = 3;\n  sb[1] = 8;\n  e2 = 2;\n  copy();\n  r = e2 + 1;\n}\n";
    const Ran ran = CompileAndRun(source, *pic12::FindPart("16F57"));
    ASSERT_GT(ran.ram.size(), 0x30u);
    EXPECT_EQ(ran.ram[0x30], 9) << source;
  }
}

// A function whose locals the program places in a memory space of its
// own (#locate auto=) may share bytes with its caller's: nothing is kept
// across calls then, also when the placement follows the code that calls
// it (the compile starts again). The same RAM as with volatile locals.
TEST(KnownValues, LocalsPlacedByTheProgramAreReadBackAfterCalls) {
  const std::string space =
      "int8 seen;\n"
      "void ext_read(int32 address, int8* data, int8 count) { *data = seen; }\n"
      "void ext_write(int32 address, int8* data, int8 count) { seen = *data; }\n"
      "addressmod(ext, ext_read, ext_write, 0x0D, 0x1F);\n";
  const std::string callee = "int8 clob(int8 m) {\n  int8 t, u;\n  t = m + 1;\n  u = t * 3;\n  return u;\n}\n";
  const std::string caller =
      "void main(void) {\n  V int8 d, e;\n  d = 4;\n  e = 9;\n  r[0] = clob(2);\n  r[1] = d * 3 + e;\n}\n";
  const std::string head = "int8 r[2];\n#locate r = 0x30\n" + space;
  for (const std::string& body : {head + "#locate auto = ext\n" + callee + caller,
                                  head + "int8 clob(int8 m);\n" + caller + "#locate auto = ext\n" + callee}) {
    const auto [carried, kept] = CompileAndRunBothWays(body);
    ASSERT_GT(carried.ram.size(), 0x31u);
    ASSERT_GT(kept.ram.size(), 0x31u);
    EXPECT_EQ(carried.ram[0x30], kept.ram[0x30]) << body;
    EXPECT_EQ(carried.ram[0x31], kept.ram[0x31]) << body;
  }
}

// Random straight-line programs over locals of every width and sign:
// constants stored, values computed from them and stored again, results
// kept; between them a store through a pointer, a conditional store, a
// loop and calls. Each leaves what the same program with volatile locals
// leaves. Both are compiled through the library's COMPILE (what Vixc
// calls), without a process start each.
// KNOWN_VALUES_PROGRAMS sets how many (a longer run by hand).
class StraightLineProgram {
 public:
  explicit StraightLineProgram(uint32_t seed) : random_(seed) {}

  std::string Source() {
    // A byte of each sign, one 16-bit and one 32-bit variable of either
    // sign: what bank 0 holds beside the temporaries.
    types_ = {"int8", "signed int8", Pick(2) ? "int16" : "signed int16", Pick(2) ? "int32" : "signed int32"};
    std::ostringstream out;
    out << "int8 r8[4];\nint16 r16[4];\nint32 r32[2];\nvolatile int8 g;\nV int8 gw;\n"
           "#locate r8 = 0x50\n#locate r16 = 0x30\n#locate r32 = 0x38\n"
           "int8 helper(int8 m) {\n  int8 t1, t2;\n  t1 = m * 3;\n  t2 = t1 ^ gw;\n  gw = t2;\n  return t2 + 1;\n}\n"
           "void main(void) {\n";
    for (size_t i = 0; i < types_.size(); ++i) out << "  V " << types_[i] << " " << Name(i) << ";\n";
    out << "  int8* p;\n  int8 k;\n  g = " << Pick(256) << ";\n";
    for (size_t i = 0; i < types_.size(); ++i) out << "  " << Name(i) << " = " << Literal() << ";\n";
    const int statements = 8 + int(Pick(10));
    for (int n = 0; n < statements; ++n) out << "  " << Statement() << "\n";
    out << "}\n";
    return out.str();
  }

 private:
  uint32_t Pick(uint32_t n) { return random_() % n; }
  static std::string Name(size_t i) { return "v" + std::to_string(i); }
  std::string AnyVariable() { return Name(Pick(uint32_t(types_.size()))); }

  std::string Literal() {
    switch (Pick(4)) {
      case 0: return std::to_string(Pick(10));
      case 1: return std::to_string(Pick(300));
      case 2: return std::to_string(Pick(70000));
      default: return "-" + std::to_string(1 + Pick(200));
    }
  }

  std::string Expression(int depth) {
    if (depth == 0 || Pick(3) == 0) return Pick(10) < 7 ? AnyVariable() : "(" + Literal() + ")";
    static const char* const kOperators[] = {"+", "-", "*", "/", "%", "&", "^", "|", "<<", ">>"};
    const std::string op = kOperators[Pick(10)];
    if (op == "<<" || op == ">>")  // by a byte count, as often past the width as not
      return "(" + Expression(depth - 1) + " " + op + " " + (Pick(2) ? "v0" : std::to_string(Pick(40))) + ")";
    return "(" + Expression(depth - 1) + " " + op + " " + Expression(depth - 1) + ")";
  }

  std::string Result() {
    switch (Pick(3)) {
      case 0: return "r8[" + std::to_string(Pick(4)) + "]";
      case 1: return "r16[" + std::to_string(Pick(4)) + "]";
      default: return "r32[" + std::to_string(Pick(2)) + "]";
    }
  }

  // A comparison of two values of any width and sign, as the run-time test
  // decides it; either side may be a literal.
  std::string Comparison() {
    static const char* const kComparisons[] = {"<", "<=", ">", ">=", "==", "!="};
    const std::string left = Pick(4) ? AnyVariable() : Expression(1), right = Pick(3) ? AnyVariable() : Literal();
    return "(" + left + " " + kComparisons[Pick(6)] + " " + right + ")";
  }

  std::string Condition() {
    switch (Pick(7)) {
      case 0: return Comparison() + " && " + Comparison();
      case 1: return Comparison() + " || " + Comparison();
      case 2: return "!" + Comparison();
      case 3: return AnyVariable();
      case 4: return AnyVariable() + " && " + (Pick(2) ? Comparison() : AnyVariable());
      case 5: return Comparison() + " || " + AnyVariable();
      default: return Comparison();
    }
  }

  std::string Statement() {
    const uint32_t kind = Pick(34);
    if (kind >= 31) return CallStatement(kind - 31);
    if (kind >= 20) return ConditionStatement(kind - 20);
    if (kind < 6) return AnyVariable() + " = " + Literal() + ";";
    if (kind < 13) return Result() + " = " + Expression(2) + ";";
    if (kind < 17) return AnyVariable() + " = " + Expression(2) + ";";
    if (kind == 17) return "if (g & " + std::to_string(1 << Pick(8)) + ") " + AnyVariable() + " = " + Literal() + ";";
    if (kind == 18) return "p = &v0;\n  *p = " + std::to_string(Pick(256)) + ";";
    const std::string v = AnyVariable();
    return "for (k = 0; k < 2; k++) " + v + " = " + v + " * 3 + 1;";
  }

  // A call of a function with locals of its own that writes a global:
  // what the locals hold is kept across it, the global is not.
  std::string CallStatement(uint32_t kind) {
    switch (kind) {
      case 0: return Result() + " = helper(" + AnyVariable() + ") + " + AnyVariable() + ";";
      case 1:
        return "gw = " + std::to_string(Pick(256)) + ";\n  helper(" + AnyVariable() + ");\n  " + Result() + " = " +
               Expression(1) + " + gw;";
      default: return AnyVariable() + " = helper(" + Literal() + ");";
    }
  }

  // Conditions of known values: kept as values, deciding an if (its
  // branches store, so a dead branch's store must not count), choosing an
  // arm of ?: whose arms differ in type; joins of if/else where the ways
  // in agree or not, also one left by a break; switches on any variable
  // (a default anywhere, arms falling through); loops over a byte of
  // either sign whose first test passes or fails.
  std::string ConditionStatement(uint32_t kind) {
    switch (kind) {
      case 0: case 1: return Result() + " = " + Condition() + ";";
      case 2: case 3:
        return "if (" + Condition() + ") " + AnyVariable() + " = " + Literal() + ";\n  else " + AnyVariable() + " = " +
               Expression(1) + ";";
      case 4: return "if (" + Condition() + ") " + Result() + " = " + Expression(1) + ";";
      case 5: return Result() + " = " + Condition() + " ? " + AnyVariable() + " : " + AnyVariable() + ";";
      case 6: {  // a join where both ways (or only one) store the same
        const std::string v = AnyVariable(), value = Literal();
        return "if (g & " + std::to_string(1 << Pick(8)) + ") {\n    " + v + " = " + value + ";\n  } else {\n    " +
               (Pick(2) ? v : AnyVariable()) + " = " + (Pick(2) ? value : Literal()) + ";\n  }";
      }
      case 7: {  // a join left by a jump out of a loop
        const std::string v = AnyVariable();
        return "for (k = 0; k < 3; k++) {\n    if (k == g % 3) {\n      " + v + " = " + Literal() +
               ";\n      break;\n    }\n    " + v + " = " + Literal() + ";\n  }";
      }
      case 8: return Switch();
      case 9: {
        const bool is_signed = Pick(2);
        const std::string i = is_signed ? "v1" : "v0", v = Name(2 + Pick(2));
        const std::string start = is_signed ? std::to_string(int(Pick(4)) - 2) : std::to_string(Pick(4));
        return "for (" + i + " = " + start + "; " + i + " < " + std::to_string(Pick(3)) + "; " + i + "++) " + v + " = " +
               v + " * 3 + 1;";
      }
      default: {
        const std::string v = Name(2 + Pick(2));
        return "v0 = " + std::to_string(Pick(4)) + ";\n  while (v0 != " + std::to_string(Pick(4)) + ") {\n    " + v +
               " = " + v + " + 3;\n    v0++;\n  }";
      }
    }
  }

  std::string Switch() {
    std::string text = "switch (" + AnyVariable() + (Pick(3) ? " & 3" : "") + ") {\n";
    bool default_written = false;
    for (int arm = 0; arm < 4; ++arm) {
      if (!default_written && Pick(4) == 0) {
        text += "    default:\n";
        default_written = true;
      } else {
        text += "    case " + std::to_string(arm) + ":\n";
      }
      text += "      " + AnyVariable() + " = " + Literal() + ";\n";
      if (Pick(3)) text += "      break;\n";
    }
    return text + "  }";
  }

  std::mt19937 random_;
  std::vector<const char*> types_;
};

TEST(KnownValues, RandomStraightLineProgramsLeaveWhatVolatileOnesLeave) {
  const char* count_setting = std::getenv("KNOWN_VALUES_PROGRAMS");
  const int count = count_setting ? std::atoi(count_setting) : 30;
  const pic12::Part& part = *pic12::FindPart("16F57");
  int compared = 0, smaller = 0;
  for (int seed = 1; seed <= count; ++seed) {
    const std::string body = StraightLineProgram(uint32_t(seed)).Source();
    testsupport::TempDir folded_dir, kept_dir;
    const CompileOutcome folded = CompileForPart("#define V\n" + body, part, Route::Library, folded_dir.path());
    const CompileOutcome kept = CompileForPart("#define V volatile\n" + body, part, Route::Library, kept_dir.path());
    if (!kept.ok) continue;  // does not fit the part as written
    ASSERT_TRUE(folded.ok) << folded.error << body;
    pic12::RunResult folded_run, kept_run;
    std::string error;
    ASSERT_TRUE(RunToEnd(part, folded.words, folded_run, error)) << error << body;
    ASSERT_TRUE(RunToEnd(part, kept.words, kept_run, error)) << error << body;
    for (const auto& [first, size] : {std::pair{0x50, 4}, std::pair{0x30, 16}})
      for (int address = first; address < first + size; ++address)
        ASSERT_EQ(folded_run.ram.at(address), kept_run.ram.at(address))
            << "seed " << seed << ", byte 0x" << std::hex << address << "\n" << body;
    ++compared;
    if (folded.words.size() < kept.words.size()) ++smaller;
  }
  std::cout << "compared " << compared << " of " << count << " programs, " << smaller << " smaller\n";
  EXPECT_GT(smaller, 0);
}

}  // namespace

// An element reached by an index the constant pass knows is reached as the
// element named by its literal index: the same RAM in the same words, on
// parts with two and four banks. Bit fields of elements keep FSR.
TEST(KnownValues, ElementsAtKnownIndexesCostWhatLiteralIndexesCost) {
  const std::string body =
      "int8 a[4];\nint16 w[3];\nint32 l[2];\nint8 r[4];\n"
      "#locate a = 0x30\n#locate w = 0x34\n#locate l = 0x18\n#locate r = 0x3A\n"
      "void main(void) {\n  int8 k, c;\n  c = r[3];\n"
      "  k = 2; a[IX(2)] = c + 5;\n  k = 1; a[IX(1)] += c;\n  k = 1; w[IX(1)] -= c;\n"
      "  k = 0; l[IX(0)] ^= c;\n  k = 2; r[0] = (a[IX(2)] += 3);\n  k = 1; r[1] = a[IX(1)];\n}\n";
  for (const char* name : {"16F57", "12F509"}) {
    const pic12::Part& part = *pic12::FindPart(name);
    const Ran known = CompileAndRun("#define IX(n) k\n" + body, part);
    const Ran literal = CompileAndRun("#define IX(n) n\n" + body, part);
    ASSERT_GE(known.ram.size(), 0x3Eu);
    for (size_t address : {0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35,
                           0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B})
      EXPECT_EQ(known.ram[address], literal.ram[address]) << name << " byte at 0x" << std::hex << address;
    EXPECT_EQ(known.words, literal.words) << name;
  }
}
