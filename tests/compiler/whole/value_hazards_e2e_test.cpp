// Programs that try to make the size passes carry, fold or narrow what
// they must not: values changed behind a statement's back (calls, pointers,
// aliases, unions, run-time indexes, inline assembly), labels reached from
// elsewhere, conditions with side effects, wide values used as bytes and
// handed over in W, variables in every bank. Each runs in gpsim (or the
// rig's simulator) against gcc's values, or, where the dialect differs from
// C (a bit cast, #byte and #bit aliases, inline assembly), against the
// bytes worked out by hand.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

#include "acceptance_rig.h"
#include "temp_dir.h"

namespace {

using namespace acceptance;

struct HazardProgram {
  const char* title;
  const char* part;
  const char* source;  // results from 0x30 on (and from 0x50 on)
  // The bytes from 0x30 on written as hex, a "/" going on at 0x50; or
  // nullptr: gcc's values.
  const char* bytes;
};

void PrintTo(const HazardProgram& p, std::ostream* out) { *out << p.title << " on the " << p.part; }

// Conditions of known values, dead branches, joins, loops whose first test is known.
const char kConditionsJoinsAndLoops[] = R"(int8 r[16];
int8 q[16];
#ifdef __LUSK__
#locate r = 0x30
#locate q = 0x50
#endif
int8 gk;
void main(void) {
  int8 a, b, c, k, n;
  int16 w;
  int32 l;
  signed int8 s;
  gk = 1; k = gk;
  a = 5; if (a > 3) r[0] = 1; else r[0] = 2;
  a = 1; if (k) a = 1; r[1] = a * 2;
  a = 1; if (k) a = 2; r[2] = a * 2;
  a = 1; if (k) goto fwd; a = 2;
fwd:
  r[3] = a * 3;
  a = 0; while (a < 3) { a++; } r[4] = a;
  a = 0; n = 0; while (a < 9) { a = a + k + 1; n++; } r[5] = n;
  b = 0; do { b++; } while (0); r[6] = b;
  a = 2; n = 0;
  if (k) goto inside;
  if (a == 3) {
inside:
    n = 7;
  }
  r[7] = n;
  a = 0; b = 1; if (a && b++) n = 1; r[8] = b;
  a = 0; b = 1; if (a || b++) n = 2; r[9] = b + n;
  a = 5; b = 1; if (a > 3 && b++) n = 3; r[10] = b + n;
  s = -1; if (s < 0) r[11] = 1; else r[11] = 2;
  w = 0x100; if (w) r[12] = 1; else r[12] = 2;
  l = 0x10000; if (l & 0x10000) r[13] = 1; else r[13] = 2;
  w = 0xFF; if ((int8)(w + 1)) r[14] = 1; else r[14] = 2;
  a = 1;
  while (1) { if (k) { a = 2; break; } a = 3; break; }
  r[15] = a * 2;
  a = 3; c = (a > 2) ? 10 : 20; q[0] = c;
  a = 2;
  switch (a) { case 1: b = 1; case 2: b = 2; case 3: b = b + 3; break; default: b = 9; }
  q[1] = b;
  a = 4;
  switch (a) { case 1: b = 1; break; default: b = 5; case 5: b = b + 1; }
  q[2] = b;
  a = 0; if (a = k) q[3] = a + 1; else q[3] = 9;
  a = 5; if (a++ == 5) q[4] = a; else q[4] = 0;
  n = 0; for (a = 0; a < 3; a++) n = n + a; q[5] = n;
  a = 10; n = 0; for (; a; a--) n++; q[6] = n;
  a = 1; b = 0;
back:
  if (a == 1) { b++; a = 2; goto back; }
  q[7] = b;
  a = 0; n = 0;
  while (a == 0) { n++; if (n == 3) a = 1; }
  q[8] = n;
  w = 300; if (w > 255) q[9] = 1; else q[9] = 2;
  s = -5; a = 250; if (a > s) q[10] = 1; else q[10] = 2;
  l = 0xFFFFFFFF; if (l > 0) q[11] = 1; else q[11] = 2;
  a = 3; q[12] = !a; q[13] = !(a - 3); q[14] = ~a; q[15] = -a;
}
)";

// For increment, while/do conditions with facts from before the loop.
const char kLoopStepsAndConditions[] = R"(int8 r[8];
#ifdef __LUSK__
#locate r = 0x30
#endif
void main(void) {
  int8 c, k, n, d, e;
  c = 1;
  n = 0;
  for (k = 0; k < 10; k = k + c) { c = 3; n++; }
  r[0] = n; r[1] = k;
  d = 2;
  k = 0;
  for (e = d * 2; e < 20; e = e + d * 2) { d = 5; k++; }
  r[2] = k; r[3] = e;
  d = 1; k = 0;
  do { k = k + d; d = d + 1; } while (k < d * 4);
  r[4] = k; r[5] = d;
  c = 4; k = 0;
  while (k < c * 3) { k = k + c; c = 1; }
  r[6] = k; r[7] = c;
}
)";

// A label reached by a backward goto; code after a return in a branch.
const char kBackwardJumpsAndReturns[] = R"(int8 r[6];
#ifdef __LUSK__
#locate r = 0x30
#endif
int8 f(int8 x) {
  int8 a;
  a = 3;
  if (x > 2) { a = 9; return a * 2; }
  return a * 4;
}
void main(void) {
  int8 a, b, k;
  a = 1; k = 0;
top:
  b = a * 5;
  a = 7;
  k++;
  if (k < 2) goto top;
  r[0] = b;
  r[1] = f(1); r[2] = f(5);
  a = 2;
  if (k) { a = 6; goto out; }
  a = 3;
out:
  r[3] = a * 3;
  b = 4;
  switch (k) {
    case 1: b = 8;
    case 2: b = b * 2;
    default: r[4] = b * 3;
  }
  r[5] = b;
}
)";

// && || with side effects on known values, nested ?: whose arms store.
const char kShortCircuitsAndStoringArms[] = R"(int8 r[10];
#ifdef __LUSK__
#locate r = 0x30
#endif
void main(void) {
  int8 a, b, c, k;
  a = 0; b = 5; c = 2;
  r[0] = (a && (b = 9)) + b * 2;
  r[1] = b * 3;
  r[2] = (c || (b = 1)) + b;
  a = 1;
  r[3] = (a && (b = 7)), r[4] = b * 2;
  k = 3;
  r[5] = k > 2 ? (a = 4) : (a = 6);
  r[6] = a * 5;
  r[7] = k > 5 ? (b = 1) : k > 1 ? (b = 2) : (b = 3);
  r[8] = b * 7;
  c = 3;
  r[9] = (c = c * 2) + (k ? c : 0);
}
)";

// Globals changed between a constant store and a read: by a called function,
// through pointers, by an array store with a run-time index, through a union.
const char kHazardGlobalsChangedElsewhere[] = R"(int8 r[16];
#ifdef __LUSK__
#locate r = 0x30
#endif
int8 g, h, k;
int8 arr[4];
int8 *gp;
int16 gw;
union { int8 b[2]; int16 w; } u;
struct { int8 m; int16 n; } st;
void setg(void) { g = 9; }
void viaptr(void) { *gp = 11; }
int8 bumpg(void) { g++; return 1; }
void early(int8 v) { arr[v] = 2; }
void main(void) {
  g = 5; setg(); r[0] = g * 2;
  g = 5; gp = &g; *gp = 7; r[1] = g * 2;
  h = 5; gp = &h; g = 1; viaptr(); r[2] = h * 2;
  u.w = 0x1234; u.b[0] = 0x56; r[3] = u.w >> 4;
  u.b[1] = 3; u.w = 0x0102; r[4] = u.b[1] * 3;
  k = 1; arr[1] = 5; arr[k] = 9; r[5] = arr[1] * 2;
  g = 5; r[6] = bumpg(); r[7] = g * 2;
  gw = 0x1234; *((int8*)&gw + 1) = 0; r[8] = gw >> 4;
  arr[2] = 4; early(2); r[9] = arr[2] * 3;
  st.m = 1; st.n = 0x300; gp = &st.m; gp[1] = 0x55; r[10] = st.n >> 2;
  g = 3; h = 0;
  while (g < 10) { g = g + 2; h++; }
  r[11] = g + h;
  g = 4; k = 0;
  for (h = 0; h < 3; h++) { if (h == 1) g = 6; k = k + g; }
  r[12] = k;
  g = 2; h = 3; r[13] = (g = h * 2) + g; 
  g = 7; k = 2; gp = arr; gp += k; *gp = g; r[14] = arr[2] + g;
  g = 1; k = (g ? (h = 20) : 0); r[15] = h + k;
}
)";

// Globals aliased by #byte/#bit/#locate, written through FSR/INDF or inline assembly.
const char kAliasesAsmAndBits[] = R"(int8 r[16];
#locate r = 0x30
int8 g, h, flags, q;
int16 gw;
int1 f0, f1;
#locate g = 0x1A
#byte galias = 0x1A
#bit fb = flags.2
#byte FSRX = 0x04
#byte INDFX = 0x00
#locate q = 0x1B
#byte qalias = q
void main(void) {
  g = 5; galias = 7; r[0] = g * 2;
  flags = 0; fb = 1; r[1] = flags + 1;
  fb = 0; flags = 0xFF; r[2] = fb + 1;
  h = 5; FSRX = &h; INDFX = 9; r[3] = h * 2;
  h = 5;
#asm
  movlw 3
  movwf h
#endasm
  r[4] = h * 2;
  f0 = 1; f1 = 0; r[5] = f0 + f1;
  f0 = 0; f1 = 1; r[6] = f0 | f1;
  q = 6; qalias = 8; r[7] = q + 1;
  gw = 0x1234; galias = 1; r[8] = (gw >> 8) + 1;
  f0 = gw; r[9] = f0;
  gw = 0x100; f1 = gw; r[10] = f1;
  flags = 4; r[11] = fb ? 10 : 20;
}
)";

// Int1 from wider values: a cast takes bit 0, an assignment tests for non-zero.
const char kBitsFromWiderValues[] = R"(int8 r[12];
#locate r = 0x30
int16 gw; int32 gl; signed int8 gs; int1 gb;
void main(void) {
  int1 b; int16 w; int8 u; int32 l;
  gw = 0x100; r[0] = (int1)gw;
  u = 0x11; r[1] = (int1)u + 1;
  gl = 0x01000000; b = (int1)(gl >> 1); r[2] = b;
  w = 0x301; r[3] = (int1)w + (int1)(w >> 8) * 2;
  gs = -1; r[4] = (int1)gs;
  l = 0x10000; b = l; r[5] = b + (int1)l;
  u = 2; gb = u; r[6] = gb + (int1)u;
  w = 0x8000; gb = (int1)w; r[7] = gb; gb = w; r[8] = gb;
  u = 3; b = u; u = b + 1; r[9] = u;
  b = 1; w = b; r[10] = w + 1;
  b = 1; gs = -b; r[11] = gs;
}
)";

// Built-ins and compound steps that write the variable they name, and inline assembly.
const char kBuiltInsWriteTheirArgument[] = R"(int8 r[16];
#locate r = 0x30
void main(void) {
  int8 a, b, c, d, e;
  int16 w;
  a = 0x12; swap(a); r[0] = a * 1 + 0;  r[1] = a + 1;
  b = 0x10; bit_set(b, 0); r[2] = b + 1;
  c = 0x11; bit_clear(c, 0); r[3] = c + 1;
  d = 0x81; rotate_left(&d, 1); r[4] = d + 1;
  e = 0x81; shift_right(&e, 1, 1); r[5] = e + 1;
  w = 0x1234; r[6] = make8(w, 1) + 1;
  a = 3; a++; r[7] = a + 1;
  b = 3; --b; r[8] = b * 3;
  c = 7; c <<= 1; r[9] = c + 1;
  d = 0xF0; d = ~d; r[10] = d + 1;
  e = 5; e = -e; r[11] = e + 1;
  a = 4;
#asm
  movlw 9
  movwf a
#endasm
  r[12] = a * 2;
  w = 0x0102; b = 5; r[13] = (b = make8(w, 0)) + b;
  c = 0x55; r[14] = bit_test(c, 0) + c;
  d = 0x41; e = d++ + d; r[15] = e;
}
)";

// Signed/unsigned compares across widths, int1 from wider values, casts of negative constants.
const char kMixedWidthsAndSigns[] = R"(int8 r[16];
#ifdef __LUSK__
#locate r = 0x30
#endif
void main(void) {
  int8 u; signed int8 s; int16 w; signed int16 z; int32 l; signed int32 m; int1 b;
  u = 200; s = -56; w = 200; z = -56; l = 0x10000; m = -1;
  r[0] = (u == s);
  r[1] = (s < w);
  r[2] = (z < u);
  r[3] = (m < 0);
  r[4] = (l > w);
  b = w;          // int1 from 200
  r[5] = b;
  b = l;          // int1 from 0x10000
  r[6] = b;
  b = u & 0x80;
  r[7] = b;
  r[8] = (int8)(-3);
  w = (int16)(-3);
  r[9] = w >> 8;
  l = (int32)(signed int8)(-3);
  r[10] = l >> 24;
  w = (int16)(int8)(-3);
  r[11] = w >> 8;
  s = -1;
  w = s;
  r[12] = w >> 8;
  u = s;
  w = u;
  r[13] = w >> 8;
  z = -300;
  r[14] = (signed int8)z;
  r[15] = (z >> 4);
}
)";

// Narrowed values used as conditions, in shifts, compares and wider stores.
const char kNarrowedValuesInConditions[] = R"(int8 r[12];
int16 w[6];
int32 l[3];
#ifdef __LUSK__
#locate r = 0x30
#locate w = 0x50
#locate l = 0x70
#endif
int16 gx, gy;
int32 gl;
signed int16 gs;
void main(void) {
  int8 a, b; signed int8 s;
  gx = 0x1F0; gy = 0x0123; gl = 0x12345678; gs = -2; a = 0xF0; b = 0x20; s = -100;
  r[0] = (int8)((gx + gy) >> 4);
  r[1] = (int8)((gx + gy) >> 8);
  r[2] = ((int8)(gx + gy) == 0x13);
  if ((int8)(gx - 0xF0)) r[3] = 1; else r[3] = 2;
  if (((int16)a + b) > 0xFF) r[4] = 1; else r[4] = 2;
  r[5] = ((int16)a + b) >> 1;
  w[0] = ((int16)a + b) >> 1;
  w[1] = (int16)a + b;
  w[2] = (signed int8)(a + b) ;
  w[3] = ((signed int16)s - 100);
  l[0] = (signed int16)(gs - 1);
  l[1] = (gl + 0x100) & 0xFF00;
  l[2] = (int16)(gl + 0x8000) + 1;
  r[6] = (gx + gy) / 3;
  r[7] = (int8)(gl >> 12);
  r[8] = (int8)((gl + 0x10000) >> 16);
  r[9] = (gx * 3) >> 8;
  r[10] = (int8)(gx << 4 >> 8);
  w[4] = (gx + gy) % 0x100;
  w[5] = (signed int8)(int8)(gs * 3);
  r[11] = ((gx ^ 0xFFFF) + 1) > 0xFE00;
}
)";

// Values handed over in W: calls, returns, ?:, &&, post-increments.
const char kValuesHandedOverInW[] = R"(int8 r[12];
int16 w[6];
#ifdef __LUSK__
#locate r = 0x30
#locate w = 0x50
#endif
int16 gx, gy;
int8 ga[4];
int8 f8(int8 v) { return v + 1; }
int16 f16(int16 v) { return v + 0x101; }
int16 g16(int8 v) { return (int16)v << 4; }
void main(void) {
  int8 i, a;
  gx = 0x1FF; gy = 0x0102; i = 1; ga[0]=1; ga[1]=2; ga[2]=3; ga[3]=4; a = 0xFE;
  r[0] = f8(gx + gy);
  w[0] = f16(gx + gy);
  r[1] = f16(gx) >> 8;
  r[2] = (int8)f16(gx + 1);
  w[1] = i ? gx + gy : gy - gx;
  r[3] = i ? gx + gy : gy - gx;
  r[4] = (gx + gy > 0x300) && (gx - 1);
  r[5] = (int8)(gx++ + 1);
  w[2] = gx++;
  r[6] = ga[i++] + ga[i];
  r[7] = i;
  w[3] = g16(a) + 1;
  r[8] = g16(a) >> 8;
  w[4] = (gx + gy) ? gx : 0;
  r[9] = !(int8)(gx + 0xFD);
  r[10] = ~(gx + 1) >> 8;
  w[5] = -(gx + gy);
  r[11] = (int8)(-(gy - 3));
}
)";

// Wide values, unsigned and signed, used as bytes across ?:, &&, ||, calls, returns and steps.
const char kWideResultsUsedAsBytes[] = R"(int8 r[12];
int8 q[12];
#ifdef __LUSK__
#locate r = 0x30
#locate q = 0x50
#endif
int16 gx, gy; int32 gl; signed int16 gs; signed int32 gm;
int16 arr[3];
int32 wide(int32 v) { return v + 0x10001; }
int16 pick(int8 c, int16 a, int16 b) { return c ? a : b; }
int8 low(int16 v) { return v; }
signed int16 neg(signed int16 v) { return -v; }
void unsigned_part(int8 i, int8 c) {
  r[0] = (int8)((c ? gx : gy) + 0x100);
  r[1] = (int8)((i ? gx + 1 : gy) >> 8);
  r[2] = (int8)(wide(gl) >> 16);
  r[3] = (int8)wide(gl + 1);
  r[4] = low(gx + gy);
  r[5] = (int8)(pick(i, gx + 1, gy) + 1);
  r[6] = (int8)(pick(c, gx, gy + 0xFF) >> 8);
  r[7] = (int8)(arr[i]++ + 1);
  r[8] = (int8)(arr[1] >> 8);
  r[9] = (int8)(gl++ >> 8) + (int8)gl;
  r[10] = (gx + 1 > 0x1300) || (gy++ & 0x100);
  r[11] = (int8)gy;
}
void signed_part(void) {
  q[0] = (int8)(neg(gs) >> 8);
  q[1] = (int8)(gm >> 16);
  q[2] = (int8)(((signed int32)gs - gm) >> 8);
  q[3] = (int8)((gm + gs) >> 24);
  q[4] = (gx - gy) > 0x1000 ? (int8)(gx - gy) : 0;
  q[5] = (int8)((gl & 0xFF00FF) >> 16) + (int8)(gl >> 24);
  q[6] = (int8)((int16)(gl >> 4) >> 8);
  q[7] = (int8)(gs >> 4);
  q[8] = (int8)((signed int16)(gs - 1) / 256);
  q[9] = (int8)(++gx >> 8);
  q[10] = (int8)(gx-- + 0x80);
  q[11] = (int8)gx;
}
void main(void) {
  gx = 0x12FF; gy = 0x0101; gl = 0x0001FFFF; gs = -300; gm = -70000;
  arr[0] = 0x100; arr[1] = 0x2FF; arr[2] = 0x3FE;
  unsigned_part(1, 0);
  signed_part();
}
)";

// Variables in every bank, reached between indirect accesses, calls, loops and jumps.
const char kBanksAroundIndirectAccess[] = R"(int8 r[12];
int8 q[12];
#ifdef __LUSK__
#locate r = 0x30
#locate q = 0x50
#endif
int8 b0, b1, b2, b3;
int8 arr[6];
int16 w1, w3;
#ifdef __LUSK__
#locate b0 = 0x1C
#locate b1 = 0x3C
#locate b2 = 0x5C
#locate b3 = 0x7C
#locate arr = 0x70
#locate w1 = 0x3E
#locate w3 = 0x7E
#endif
int8 *p;
int8 touch(int8 v) { b2 = v + 1; return b3 + v; }
int8 ind(int8 i) { return arr[i]; }
void main(void) {
  int8 i, k;
  b0 = 1; b1 = 2; b2 = 3; b3 = 4; w1 = 0x1234; w3 = 0x5678;
  for (i = 0; i < 6; i++) arr[i] = i * 3;
  r[0] = b1 + arr[b0] + b2;
  p = &b3; *p = 9; r[1] = b1 + b3;
  k = 2;
  r[2] = ind(k) + b1;
  k = touch(b1);
  r[3] = k + b2 + b0;
  k = 2;
  i = 0;
  while (i < 3) { b1 = b1 + arr[i]; i++; b3 = b3 + 1; }
  r[4] = b1; r[5] = b3;
  if (b0) b2 = arr[k + 1]; else b3 = 0;
  r[6] = b2 + b1;
  switch (b0) { case 0: b1 = 1; break; case 1: b2 = arr[2]; case 2: b1 = b3 + b2; break; }
  r[7] = b1; r[8] = b2;
  w1 = w1 + arr[k]; w3 = w3 - w1;
  r[9] = (int8)(w1 >> 8); r[10] = (int8)w3; r[11] = (int8)(w3 >> 8);
  i = 0;
again:
  arr[i] = b1 + i;
  i++;
  if (i < 4) goto again;
  q[4] = arr[3] + b1;
  q[5] = b0 ? arr[1] + b2 : b3;
  q[6] = (b1 > 5 && arr[2] > 1) ? b2 : b1;
  q[0] = b0 + b1 + b2 + b3 + arr[0] + arr[5];
  p = &arr[1];
  q[1] = *p + b2 + *(p + 1) + b1;
  q[2] = b3++ + arr[b0];
  q[3] = b0++ + b3;
  for (i = 7; i < 12; i++) q[i] = i;
}
)";

// Calls as arguments of calls: siblings whose locals may share RAM with the outer call's parameters.
const char kCallsAsArguments[] = R"(int8 r[12];
#ifdef __LUSK__
#locate r = 0x30
#endif
int8 add3(int8 a, int8 b, int8 c) { return a + b * 2 + c * 3; }
int16 mix(int16 a, int16 b) { return a * 3 + b; }
int8 sq(int8 v) { int8 t; t = v * v; return t + 1; }
int8 cube(int8 v) { int8 t, u; t = v * v; u = t * v; return u; }
int16 wsq(int16 v) { int16 t; t = v + v; return t * 2; }
int8 deep(int8 v) { return sq(v) + cube(v); }
int32 lmix(int32 a, int32 b) { return a - b; }
int32 lsq(int32 v) { int32 t; t = v << 4; return t + v; }
void main(void) {
  r[0] = add3(sq(2), cube(3), sq(4));
  r[1] = (int8)mix(wsq(0x101), wsq(0x202));
  r[2] = (int8)(mix(wsq(0x101), wsq(0x202)) >> 8);
  r[3] = add3(deep(2), deep(3), 1);
  r[4] = sq(sq(3));
  r[5] = add3(1, sq(cube(2)), cube(sq(1)));
  r[6] = (int8)lmix(lsq(0x12345), lsq(0x111));
  r[7] = (int8)(lmix(lsq(0x12345), lsq(0x111)) >> 16);
  r[8] = sq(2) + cube(2) * sq(3);
  r[9] = (int8)(mix(sq(5), cube(3)) + wsq(sq(2)));
  r[10] = add3(add3(1, 2, 3), add3(4, 5, 6), add3(7, 8, 9));
  r[11] = deep(deep(1));
}
)";

// Products worked out as the arguments of six 16-bit parameters, three calls: each argument goes
// into its parameter as soon as it is worked out, and the multiply routine called for the later
// ones keeps clear of the parameters already written (the arguments were held in main's
// temporaries until the call, which then needed more RAM than the part has).
const char kProductsIntoSixParameters[] = R"(int16 r[3];
#ifdef __LUSK__
#locate r = 0x30
#endif
int8 buf[16];
int16 f6(int16 a, int16 b, int16 c, int16 d, int16 e, int16 f) {
  return a - b + c - d + e - f;
}
void main(void) {
  int16 x = 7, y = 300, z = 1234;
  buf[3] = 9;
  r[0] = f6(x * y, x * 3 + y * 5, z, x - y, y + buf[3], z * 2);
  r[1] = f6(x * z, y * 3 + z * 5, x, y * z, z, x);
  r[2] = f6(x * 3, z * 3 + x * 5, y * z, x * y, x * 11, y * y);
}
)";

// Later arguments that need temporaries of their own and call no routine, once after a product
// was worked out into the first parameter and once without: the parameters lie above those
// temporaries.
const char kTemporariesOfLaterArguments[] = R"(int16 r[2];
#ifdef __LUSK__
#locate r = 0x30
#endif
int16 f4(int16 a, int16 b, int16 c, int16 d) {
  return a - b + c - d;
}
void run(int16 x, int16 y, int16 z) {
  r[0] = f4(x * y, (x + y) ^ (z - x), (x | z) - (y & z), (x - 1) + (y ^ z));
  r[1] = f4(z, (x + y) ^ (z - x), (x | z) - (y & z), (x - 1) + (y ^ z));
}
void main(void) {
  run(7, 300, 1234);
}
)";

// Arguments worked out into parameters beside later arguments that call functions: one that calls
// the callee itself, the callee in its own argument list, a divide routine, ?: arms, values
// widened by their sign or cut into byte, 16- and 32-bit parameters.
const char kArgumentsBesideLaterCalls[] = R"(int8 r[13];
#ifdef __LUSK__
#locate r = 0x30
#endif
int16 g3(int16 a, int16 b, int16 c) { return a * 3 + b - c; }
int16 viaG(int16 v) { return g3(v, v * 2, 1); }
int8 small(int8 a, signed int8 b) { return a + b; }
signed int32 wide(signed int32 a, signed int16 b, signed int8 c) { return a - b * c; }
int16 twice(int16 v) { return v + v; }
void main(void) {
  int16 x = 300, y = 7, t;
  int8 a = 200, b = 3;
  signed int8 s = -5;
  signed int16 sy = -7;
  signed int32 l;
  t = g3(x * y, viaG(y), x * 2);
  r[0] = t; r[1] = t >> 8;
  t = g3(x * y, twice(y * 3), (int8)(b * a));
  r[2] = t; r[3] = t >> 8;
  t = g3(x * 5, g3(y * 3, x * y, 2), y * y);
  r[4] = t; r[5] = t >> 8;
  r[6] = small(a * b, s * (signed int8)b);
  l = wide((signed int32)x * 1000, sy * 9, s * (signed int8)b);
  r[7] = l; r[8] = l >> 8; r[9] = l >> 16; r[10] = l >> 24;
  t = g3(b ? x * y : y * 2, (a > 100) ? x / y : 0, x % y);
  r[11] = t; r[12] = t >> 8;
}
)";

// A branch that known values never take, entered by a jump from elsewhere; else-if after a storing branch.
const char kJumpsIntoDecidedBranches[] = R"(int8 r[12];
#ifdef __LUSK__
#locate r = 0x30
#endif
int8 gk;
void main(void) {
  int8 a, n, k, b;
  gk = 0; k = gk;
  a = 2; n = 0;
  if (a == 3) {
inside:
    n = n + 7;
  }
  if (n < 10) goto inside;
  r[0] = n;
  a = 2;
  if (k) { a = 3; } else if (a == 3) r[1] = 1; else r[1] = 2;
  a = 2;
  r[2] = 0;
  if (!k) { a = 3; } else if (a == 2) r[2] = 1; else r[2] = 2;
  r[3] = a;
  a = 1; b = 0;
  if (a) {
    b = 1;
  } else {
again:
    b = b + 10;
  }
  if (b < 20) goto again;
  r[4] = b;
  a = 0; n = 0;
  if (a) n = 5;
  else
back:
    n = n + 1;
  if (n < 3) goto back;
  r[5] = n;
  a = 4; b = 1;
  r[6] = (a == 4) && (b++ > 0);
  r[7] = b;
  r[8] = (a == 3) && (b++ > 0);
  r[9] = b;
  r[10] = (a < 5) || (b++ > 0);
  r[11] = b + ((a != 4) || (b++ == 2)) * 16;
}
)";

// Globals written under another name, by built-ins, by an inline function, by a function called through a pointer.
const char kGlobalsWrittenUnderOtherNames[] = R"(int8 r[16];
#locate r = 0x30
int8 g, h, c, d, e;
int16 w;
int32 l;
#byte galias = g
#bit gbit = h.3
#word walias = w
void set_c(void) { c = 9; }
#inline
void set_d(void) { d = 11; }
void (*fp)(void);
void main(void) {
  g = 5; galias = 7; r[0] = g * 2;
  h = 0; gbit = 1; r[1] = h + 1;
  w = 0x100; walias = 0x200; r[2] = (w >> 8) + 1;
  c = 3; fp = set_c; (*fp)(); r[3] = c * 2;
  d = 3; set_d(); r[4] = d * 2;
  e = 0x81; rotate_left(&e, 1); r[5] = e + 1;
  e = 0x12; swap(e); r[6] = e + 1;
  e = 0x10; bit_set(e, 0); r[7] = e + 1;
  l = 0x01020304; shift_left(&l, 4, 1); r[8] = (int8)l + 1;
  e = 7; e++; r[9] = e * 3;
  e = 7; e += 2; r[10] = e * 3;
  g = 3; r[11] = (g = 5) + g * 2;
  h = 4; c = h++ + h; r[12] = c;
  e = 200; w = e + 100; r[13] = w >> 8;
  d = 0x40;
#asm
  bcf 3, 0
  rlf d, f
#endasm
  r[14] = d + 1;
  w = 0x1234; r[15] = make8(w, 1) + 1;
}
)";

// Unary operators and casts of known values, at every width and sign.
const char kUnaryOperatorsAndCasts[] = R"(int8 r[16];
int8 q[16];
#locate r = 0x30
#locate q = 0x50
void main(void) {
  int8 a; signed int8 s; int16 w; signed int16 z; int32 l; signed int32 m; int1 b;
  a = 5; r[0] = -a; r[1] = ~a; r[2] = !a; a = 0; r[3] = !a + ~a;
  s = -128; r[4] = -s; s = -1; r[5] = (int8)(-s + 1);
  w = 0x8000; z = -w; r[6] = z >> 8; w = 0x00FF; r[7] = (~w) >> 8;
  a = 200; z = (signed int8)a; r[8] = z >> 8; z = (signed int16)a; r[9] = z >> 8;
  w = 0xFFFF; l = (signed int16)w; r[10] = l >> 24; l = w; r[11] = l >> 16;
  m = -2; w = (int16)m; r[12] = w >> 8; a = (int8)(m >> 1); r[13] = a;
  w = 0x0100; b = w; r[14] = b; r[15] = (int1)w;
  a = 3; b = a; q[0] = b + a; b = !a; q[1] = b;
  s = -3; w = s; q[2] = w >> 8; l = s; q[3] = l >> 24;
  a = 0x80; s = a; z = s; q[4] = z >> 8;
  w = 300; a = w; q[5] = a; s = w; q[6] = s;
  l = 0x12345678; w = l; q[7] = w >> 8; a = l; q[8] = a;
  z = -300; a = -z >> 8; q[9] = a;
  m = -70000; l = -m; q[10] = l >> 16;
  a = 1; q[11] = -a * 3; q[12] = ~a + 2; q[13] = -(a + 1);
  w = 1; q[14] = (-w) >> 8;
  a = 7; q[15] = (int8)(signed int8)(-a) / 2;
}
)";

// Static locals and initialised locals across calls; globals with initial values.
const char kStaticAndInitialisedLocals[] = R"(int8 r[12];
#ifdef __LUSK__
#locate r = 0x30
#endif
int8 g = 7;
int16 gw = 0x1234;
int8 counter(void) { static int8 s = 5; s = s + 1; return s * 2; }
int8 fresh(void) { int8 a = 5; a = a + 1; return a * 2; }
int8 both(int8 v) { static int8 t = 1; int8 u = 3; t = t + v; u = u + t; return u; }
int16 wcount(void) { static int16 c = 0x00FF; c = c + 1; return c * 2; }
void main(void) {
  r[0] = counter(); r[1] = counter(); r[2] = fresh(); r[3] = fresh();
  r[4] = both(1); r[5] = both(2);
  r[6] = g * 2; g = g + 1; r[7] = g * 2;
  r[8] = (int8)(wcount() >> 8); r[9] = (int8)(wcount() >> 8);
  r[10] = (int8)(gw >> 4); gw = gw + 0x10; r[11] = (int8)(gw >> 4);
}
)";

// Statements whose result is also read on the right, by name, through a pointer or a union.
const char kResultsReadOnTheRight[] = R"(int8 r[12];
int16 w[6];
#ifdef __LUSK__
#locate r = 0x30
#locate w = 0x50
#endif
int16 x, y;
int32 l;
union { int8 b[2]; int16 v; } u;
struct { int16 a; int16 b; } s;
void first(void) {
  int16 *p; int32 *lp; int8 *bp;
  x = 0x1234; x = (x << 8) | (x >> 8); w[0] = x;
  x = 0x1234; x = (x << 8) + x; w[1] = x;
  x = 0x1234; p = &x; x = (*p << 4) | (*p >> 12); w[2] = x;
  l = 0x12345678; l = (l << 16) | (l >> 16); r[0] = (int8)l; r[1] = (int8)(l >> 24);
  l = 0x12345678; lp = &l; l = (*lp << 8) + (*lp >> 24); r[2] = (int8)l; r[3] = (int8)(l >> 8);
}
void second(void) {
  int8 *bp;
  u.v = 0x1234; u.v = u.b[0] * 256 + u.b[1]; w[3] = u.v;
  u.v = 0xABCD; u.v = (u.v << 8) | u.b[1]; w[4] = u.v;
  x = 0x00FF; bp = (int8*)&x; x = x + 1 + bp[1]; w[5] = x;
  y = 0x8001; y = y - (y >> 4); r[4] = (int8)y; r[5] = (int8)(y >> 8);
  s.a = 0x0102; s.b = 0x0304; s.b = s.a + s.b; s.a = s.b - s.a; r[6] = (int8)s.a; r[7] = (int8)s.b;
  x = 0x00F0; x = x + x + x; r[8] = (int8)(x >> 8); r[9] = (int8)x;
  y = 0x0180; y = (y & 0xFF) << 8 | (y >> 8); r[10] = (int8)y; r[11] = (int8)(y >> 8);
}
void main(void) {
  first();
  second();
}
)";

// The selected bank across calls, table reads, switch tables, loop back edges and inline assembly.
const char kBanksAcrossCallsTablesAndLoops[] = R"(int8 r[12];
#ifdef __LUSK__
#locate r = 0x30
#endif
int8 b0, b1, b2, b3;
#ifdef __LUSK__
#locate b0 = 0x1D
#locate b1 = 0x3D
#locate b2 = 0x5D
#locate b3 = 0x7D
#endif
const int8 tab[6] = {3, 1, 4, 1, 5, 9};
void in_bank2(void) { b2 = b2 + 1; }
void in_bank3(void) { b3 = b3 + b2; }
int8 pick(int8 i) { return tab[i] + b3; }
void main(void) {
  int8 i, k, n;
  b0 = 1; b1 = 2; b2 = 3; b3 = 4;
  in_bank2(); b1 = b1 + 1; r[0] = b1;
  in_bank3(); r[1] = b3 + b1;
  k = 2; r[2] = tab[k] + b1;
  r[3] = pick(k) + b2;
  n = 0;
  for (i = 0; i < 4; i++) {
    if (i & 1) b1 = b1 + tab[i]; else b3 = b3 + 1;
    n = n + b0;
  }
  r[4] = b1; r[5] = b3; r[6] = n;
  for (i = 0; i < 5; i++) {
    switch (i) {
      case 0: b2 = b2 + 1; break;
      case 1: b1 = b1 + 1; break;
      case 2: b3 = b3 + 1;
      case 3: b0 = b0 + 1; break;
      default: b2 = b2 + b0;
    }
  }
  r[7] = b0; r[8] = b1; r[9] = b2; r[10] = b3;
  b1 = 0;
  i = 0;
  do { b1 = b1 + tab[i]; b3 = b3 - 1; i++; } while (b1 < 10);
  r[11] = b1 + b3;
}
)";

// Switches whose default label stands right before a case: the dispatch
// leaves the selector's bank selected, and the case label behind the
// default is reached from both.
const char kDefaultBeforeACaseInOtherBanks[] = R"(int8 r[12];
#ifdef __LUSK__
#locate r = 0x30
#endif
int16 w1;
int8 b0, b2, b3;
#ifdef __LUSK__
#locate w1 = 0x3C
#locate b0 = 0x1D
#locate b2 = 0x5D
#locate b3 = 0x7D
#endif
signed int8 classify(void) {
  switch (w1) {
    default:
    case 3:
      break;
    case 5:
      b2 = 7;
      break;
  }
  return 1;
}
int8 pick(int8 k) {
  switch (k) {
    case 1: b0 = b0 + 1; break;
    default:
    case 2: b0 = b0 + 10;
    case 3: b3 = b3 + b0; break;
  }
  return b0;
}
void main(void) {
  int8 i;
  b0 = 1; b2 = 2; b3 = 3;
  w1 = 0x8379;
  r[0] = classify() + b0;
  r[1] = b2;
  w1 = 5;
  r[2] = classify() + b0;
  r[3] = b2;
  for (i = 0; i < 5; i++) r[4 + i] = pick(i) + b3;
  r[9] = b0; r[10] = b3;
  b2 = b0 + b3; r[11] = b2;
}
)";

// String literals joined with literals that macros bring: copies, formats, initialisers, tables.
const char kStringsJoinedWithMacros[] = R"(#define VER "1.2"
#define SEP ","
#define NUM "%u"
char a[16];
char b[16];
#ifdef __LUSK__
#locate a = 0x30
#locate b = 0x50
#endif
char init[] = "v" VER "!";
const char tab[2][6] = {"x" VER, SEP "ok"};
void main(void) {
  int8 i;
  for (i = 0; i < 16; i++) { a[i] = 0; b[i] = 0; }
  strcpy(a, "ab" VER "cd");
  sprintf(b, "<" NUM SEP NUM ">", 7, 42);
  for (i = 0; i < sizeof(init); i++) a[8 + i] = init[i];
  a[14] = sizeof(init);
  for (i = 0; i < 6; i++) b[8 + i] = tab[i & 1][i >> 1];
}
)";

// Int1 array elements read at run time and stored through a run-time index or a pointer.
const char kBitElementsStoredThroughFsr[] = R"(int8 r[8];
int8 q[8];
#ifdef __LUSK__
#locate r = 0x30
#locate q = 0x50
#endif
int1 fl[12];
int8 a[4];
int16 w[3];
struct cell { int8 n; int1 on; } cells[2];
void main(void) {
  int8 c, k;
  int8 *p;
  for (c = 0; c < 8; c++) { r[c] = 0x10; q[c] = 0x20; }
  for (c = 0; c < 12; c++) fl[c] = (c % 3) == 1;
  for (c = 0; c < 4; c++) a[c] = c + 5;
  k = 1;
  for (c = 0; c < 3; c++) r[c] = fl[k + 3 * c];
  c = 3; r[c] = fl[k] + 2;
  c = 4; r[c + k] = fl[k + 9] + fl[k];
  c = 2; a[c] = fl[k]; r[6] = a[2];
  p = &q[1]; *p = fl[k + 3]; p[1] = fl[k] + fl[k + 1];
  c = 1; w[c] = fl[10] + 0x100; q[3] = (int8)(w[1] >> 8); q[4] = (int8)w[1];
  c = 1; cells[c].n = fl[k] + 4; q[5] = cells[1].n;
  c = 0; q[c] = a[k] + fl[k];
  r[7] = 7; q[6] = 6; q[7] = 7;
}
)";

// Int1 arrays whose routines are each reached once (called by a jump, the
// array's address passed in W behind the other arguments), the value and
// the index worked out just before the call.
const char kBitArraysReachedOnce[] = R"(int8 r[4];
#ifdef __LUSK__
#locate r = 0x30
#endif
int1 fl[20];
int8 k;
void main(void) {
  int8 i;
  k = 0;
  for (i = 12; i < 15; i++) {
    fl[i + 1] = i & 2;
    k += i;
  }
  r[0] = k - 24;
  r[1] = fl[r[0]];
  r[2] = k;
  r[3] = 7;
}
)";

// Int1 array elements stored from constants at run-time indexes: any
// constant but 0 sets the bit, 0 clears it.
const char kBitArrayStoresOfConstants[] = R"(int8 r[6];
#ifdef __LUSK__
#locate r = 0x30
#endif
int1 fl[24];
void main(void) {
  int8 i;
  for (i = 0; i < 24; i++) fl[i] = 1;
  for (i = 1; i < 24; i += 5) fl[i] = 0;
  for (i = 2; i < 24; i += 7) fl[i - 1] = 2;
  i = 9;
  fl[i + 3] = 0x80;
  fl[i] = 0;
  for (i = 0; i < 6; i++) r[i] = fl[i] + 2 * fl[i + 6] + 4 * fl[i + 12] + 8 * fl[i + 18];
}
)";

// One-bit values at bit 0 and bit 4 of their byte, plain and negated,
// taken into W and into RAM beside other bits of the same byte.
const char kBitsAtTheEndsOfNibbles[] = R"(int8 r[10];
#ifdef __LUSK__
#locate r = 0x30
#endif
struct { int8 a : 1; int8 b : 3; int8 c : 1; int8 d : 3; } s;
int1 f0, f1, f2, f3, f4, f5;
int8 v, u;
void set(void) {
  s.a = 1; s.b = 5; s.c = 1; s.d = 6;
  f0 = 0; f1 = 1; f2 = 0; f3 = 1; f4 = 1; f5 = 0;
}
void clear(void) { s.a = 0; s.c = 0; }
void main(void) {
  set();
  r[0] = s.a + 2; r[1] = !s.a + 2; r[2] = s.c + 4; r[3] = !s.c + 4;
  r[4] = f4 + f0; r[5] = !f4 + !f0; r[6] = !f0 + s.c;
  v = s.a; u = !s.c;
  r[7] = v + (u << 1);
  clear();
  v = !s.a; u = s.c;
  r[8] = v + (u << 1) + (f3 << 2);
  r[9] = (!f4 << 1) + f5;
}
)";

// Int1 values (array elements, bit fields, plain bits) widened to four bytes in arithmetic.
const char kBitsWidenedToFourBytes[] = R"(int8 r[16];
#ifdef __LUSK__
#locate r = 0x30
#endif
int1 fl[8];
int32 g;
signed int32 m;
struct { int8 lo : 1; int8 hi : 7; } s;
void main(void) {
  int8 k;
  int1 b;
  int32 l;
  for (k = 0; k < 8; k++) fl[k] = k & 1;
  k = 5;
  g = 0xFFFFFFFD;
  g += ((int32)(fl[k]));
  r[0] = (int8)g; r[1] = (int8)(g >> 24);
  l = 0x00FFFFFF;
  l = l + fl[k];
  r[2] = (int8)(l >> 24); r[3] = (int8)l;
  m = 0;
  m = m - (signed int32)fl[k + 1] - fl[k];
  r[4] = (int8)m; r[5] = (int8)(m >> 16);
  b = 1;
  l = 0x10000;
  l = l - b;
  r[6] = (int8)(l >> 8); r[7] = (int8)(l >> 16);
  s.lo = 1; s.hi = 3;
  g = 0xFFFF;
  g += s.lo;
  r[8] = (int8)(g >> 16); r[9] = (int8)g;
  l = (int32)fl[k] * 0x01000000;
  r[10] = (int8)(l >> 24);
  r[11] = 11; r[12] = 12; r[13] = 13; r[14] = 14; r[15] = 15;
}
)";

// Globals #located on bytes of their own, written under another name: a #byte,
// #bit or #word on the same address, an array or a structure placed over them, a
// local of another function #located on the byte, a pointer made from the
// address, write_bank, inline assembly; bits sharing a byte.
const char kPlacedGlobalsOverlapped[] = R"(int8 r[16];
#locate r = 0x30
int8 g1, g2, lo, hi, g3, g4, g5, fl, g6, g7;
int8 arr[3];
struct { int8 a, b; } sp;
#locate g1 = 0x50
#byte g1alias = 0x50
#locate g2 = 0x51
#bit g2b = 0x51.2
#locate lo = 0x52
#locate hi = 0x53
#word w52 = 0x52
#locate arr = 0x54
#locate g3 = 0x55
#locate sp = 0x56
#locate g4 = 0x57
#locate g5 = 0x58
#locate fl = 0x59
#bit f0 = fl.0
#bit f3 = fl.3
#locate g6 = 0x5A
#locate g7 = 0x5B
int1 b1, b2;
void other(void) {
  int8 ov;
#locate ov = 0x58
  ov = 0x44;
}
void viaword(void) { w52 = 0x1234; }
void main(void) {
  int8 k, *p;
  g1 = 5; g1alias = 7; r[0] = g1 * 2;
  g2 = 0; g2b = 1; r[1] = g2 + 1;
  lo = 1; hi = 2; w52 = 0x0506; r[2] = lo + hi * 16;
  lo = 1; hi = 2; viaword(); r[3] = lo + 1;
  arr[0] = 0; sp.a = 0; k = 1; g3 = 9; arr[k] = 3; r[4] = g3 * 2;
  g4 = 1; sp.b = 6; r[5] = g4 + 1;
  g5 = 1; other(); r[6] = g5 + 1;
  fl = 0; f3 = 1; r[7] = fl + 1;
  f0 = 1; fl ^= 2; r[8] = f0 + f3 * 2 + (fl << 2);
  g6 = 3; p = 0x5A; *p = 8; r[9] = g6 + 1;
  g7 = 3; write_bank(2, 11, 0x21); r[10] = g7 + 1;
  g6 = 2;
#asm
  movlw 0x0C
  movwf 0x5A
#endasm
  r[11] = g6 + 1;
  b1 = 1; b2 = 0; b2 = !b1; b1 = b2; r[12] = b1 + b2 * 2 + 4;
  g7 = 0x81; rotate_left(&g7, 1); r[13] = g7 + 1;
  g2 = 0x10; bit_set(g2, 0); r[14] = g2 + 1;
  g1 = 0x12; swap(g1alias); r[15] = g1 + 1;
}
)";

// A caller's locals written by the functions it calls: through a pointer handed
// over, kept in a global, passed on to a third function or through a function
// pointer; results of callees whose locals share RAM.
const char kHazardLocalsAcrossCalls[] = R"(int8 r[16];
#ifdef __LUSK__
#locate r = 0x30
#endif
struct pair { int8 a, b; };
int8 *gp;
struct pair *gs;
void setp(int8 *p) { *p = 9; }
void setg(void) { *gp = 11; }
void keep(int8 *p) { gp = p; }
void setarr(int8 *p, int8 i) { p[i] = 4; }
void setpair(struct pair *s) { s->b = 7; }
void inner(int8 *p) { *p += 3; }
void outer(int8 *p) { inner(p); }
int8 twice(int8 v) { int8 t; t = v * 2; return t; }
int8 other(int8 v) { int8 u, x; u = v + 1; x = u; return x; }
void wr16(int16 *w) { *w = 0x1234; }
void viapair(void) { gs->a = 0x21; }
void (*fp)(int8 *);
int8 sub(void) {
  int8 x, y;
  x = 5; y = 6;
  outer(&y);
  r[11] = x + y;
  x = twice(x); y = other(x);
  return x + y;
}
void main(void) {
  int8 a, b, c, d, arr[3];
  struct pair pr;
  int16 w;
  a = 5; setp(&a); r[0] = a + 1;
  b = 5; gp = &b; setg(); r[1] = b + 1;
  b = 6; setg(); r[2] = b + 1;
  arr[1] = 2; setarr(arr, 1); r[3] = arr[1] + 1;
  pr.b = 1; setpair(&pr); r[4] = pr.b + 1;
  c = 3; a = twice(c); b = other(a); r[5] = c + a + b;
  w = 1; wr16(&w); r[6] = (int8)w + 1; r[7] = (w >> 8) + 1;
  keep(&c); c = 1; setg(); r[8] = c + 1;
  d = 2; outer(&d); r[9] = d + 1;
  d = 2; fp = inner; (*fp)(&d); r[10] = d + 1;
  r[12] = sub();
  pr.a = 3; gs = &pr; viapair(); r[13] = pr.a + 1;
  a = 1; b = 2; c = twice(a + b); r[14] = a + b + c;
  d = 7; fp = setp; (*fp)(&d); r[15] = d + 1;
}
)";

// Switches on known values (default in the middle, fall-through, nested, gotos
// back into the switch), loops whose first test is known or that are entered by a
// goto, continue in a decided test, ?:, && and || with side effects.
const char kSwitchesLoopsAndShortCircuits[] = R"(int8 r[16];
int8 q[4];
#ifdef __LUSK__
#locate r = 0x30
#locate q = 0x50
#endif
int8 g;
int8 bump(void) { g++; return g; }
void main(void) {
  int8 a, b, c, i, n, s;
  g = 0;
  a = 2; b = 0;
  switch (a) { case 1: b = 1; break; default: b = 9; case 2: b += 2; case 3: b += 3; break; case 4: b = 4; }
  r[0] = b;
  a = 7; b = 0;
  switch (a) { case 1: b = 1; break; default: b = 9; case 2: b += 2; break; case 3: b = 3; }
  r[1] = b;
  a = 1; b = 1; c = 0;
  switch (a) { case 1: switch (b) { case 0: c = 10; break; case 1: c = 11; } c += 5; break; case 2: c = 20; }
  r[2] = c;
  a = 3; n = 0;
again:
  switch (a) { case 3: n += 1; a = 4; goto again; case 4: n += 10; a = 5; goto again; default: n += 100; }
  r[3] = n;
  a = 2; b = 0;
  if (g) goto incase;
  switch (a) { case 1: incase: b = 5; break; case 2: b = 6; break; }
  r[4] = b;
  a = 1; b = 0;
  switch (a) { case 1: b = 1; case 2: b = b * 4; }
  r[5] = b + a;
  for (i = 5, n = 0; i < 3; i++) n++;
  r[6] = n + i;
  n = 0;
  for (i = 0; i < 4; i++) { if (i == 0) { i = 2; continue; } n += i; }
  r[7] = n * 16 + i;
  i = 0; n = 0;
  while (i < 3) { i++; if (i == 1) continue; n += i; }
  r[8] = n;
  i = 9; n = 0;
  do { n++; if (n > 3) break; } while (i < 3);
  r[9] = n + i;
  i = 0; n = 0;
  goto mid;
  while (i < 3) {
    n += 2;
mid:
    i++;
  }
  r[10] = n * 16 + i;
  a = 0; b = 5;
  c = a ? bump() : b;  r[11] = c + g;
  a = 1; c = (a && bump()) ? g : 7;  r[12] = c + g * 16;
  a = 0; c = (a || bump() > 5) ? 1 : 2; r[13] = c + g * 16;
  a = 1; b = 0; c = a ? (b = 3) : (b = 4); r[14] = b + c;
  s = 0; a = 2;
  switch (a) { case 2: s = 1; default: s += 2; }
  if (s == 3) s = s + 10; else s = 0;
  r[15] = s;
  a = 3; b = 0;
  switch (a) { case 1: b = 1; break; case 3: b = 3; break; }
  switch (b) { case 3: q[0] = 33; break; default: q[0] = 1; }
  c = 0; b = (a == 3) ? 0 : 1;
  while (b) { c++; b = 0; }
  q[1] = c;
  a = 5; b = a > 3 && a < 9; c = a < 3 || a > 4; q[2] = b + c * 2;
  n = 0;
  for (i = 3; i; i--) { if (i == 2) i = 1; n++; }
  q[3] = n;
}
)";

// Labels inside branches, cases and loops that known values drop, reached by a
// goto from elsewhere (also one built by token pasting); the same label name in
// two functions.
const char kJumpsIntoDroppedCasesAndLoops[] = R"(int8 r[8];
#ifdef __LUSK__
#locate r = 0x30
#endif
#define JUMP(l) go##to l
int8 g;
int8 f1(void) {
  int8 a, n;
  a = 1; n = 0;
  if (a == 2) {
L:
    n = n + 3;
  }
  if (n < 5) JUMP(L);
  return n;
}
int8 f2(void) {
  int8 n;
  n = 1;
  goto L;
  n = 50;
L:
  return n + 1;
}
void main(void) {
  int8 a, b, i, n;
  r[0] = f1();
  r[1] = f2();
  a = 2; n = 0;
  switch (a) {
    case 1:
dead:
      n += 4;
      break;
    case 2:
      n += 1;
      break;
  }
  if (n < 9) goto dead;
  r[2] = n;
  n = 0;
  for (i = 5; i < 3; i++) {
inloop:
    n++;
  }
  if (n < 4) goto inloop;
  r[3] = n * 16 + i;
  r[4] = 0;
  a = 1; b = 0;
  do { b++; if (b > 5) break; } while (a == 2);
  r[5] = b;
  n = 0; a = 3;
  if (a == 3) goto skip;
  n = 9;
skip:
  if (a != 3) { n = 8; }
  r[6] = n;
  g = 1; n = 0;
  if (g == 1) { n = 1; } else { gl: n = n + 20; }
  g++;
  if (g < 3) goto gl;
  r[7] = n;
}
)";

// Element values worked out around FSR: an element copied to another, indexes
// that are elements, calls that move FSR or change the index, stores through
// two pointers, assignments used as values.
const char kElementValuesAndFsr[] = R"(int8 r[16];
int8 q[8];
#ifdef __LUSK__
#locate r = 0x30
#locate q = 0x50
#endif
int8 a[6], b[6];
int16 w[3];
struct cell { int8 n; int8 m; } cells[3];
int8 gi, gc;
int8 idx(void) { gi++; return gi; }
int8 val(void) { int8 t; t = a[gi] + 1; return t; }
int8 viafsr(int8 k) { return b[k] * 2; }
#ifdef __LUSK__
#separate
#endif
void part1(void) {
  int8 i, j, k, *p, *s;
  struct cell *cp, *dp;
  i = 1; j = 4; k = 2;
  a[i] = a[j];                 r[0] = a[1];
  a[j] = b[i] + b[k];          r[1] = a[4];
  b[a[0]] = a[b[5] - 33];      r[2] = b[1];
  gi = 1; a[idx()] = val();    r[3] = a[2] + gi * 16;
  a[k] = viafsr(j);            r[4] = a[2];
  b[i] = viafsr(i) + a[i];     r[5] = b[1];
}
#ifdef __LUSK__
#separate
#endif
void part2(void) {
  int8 i, j, k, *p, *s;
  struct cell *cp, *dp;
  i = 1; j = 4; k = 2;
  cp = &cells[1]; dp = &cells[2];
  cells[2].m = 9; cells[1].n = 4;
  cp->n = dp->m;               r[6] = cells[1].n;
  dp->n = cp->n + dp->m;       r[7] = cells[2].n;
  cells[k].m = cells[i].n * 3; r[8] = cells[2].m;
  p = &a[1]; s = &b[2];
  *p = *s;                     r[9] = a[1];
  p[1] = s[1] + *p;            r[10] = a[2];
  *s = (*p) + 1; (*p)++;        r[11] = b[2] + a[1];
}
#ifdef __LUSK__
#separate
#endif
void part3(void) {
  int8 i, j, k, *p, *s;
  struct cell *cp, *dp;
  i = 1; j = 4; k = 2;
  w[i] = w[0] = 0x1234;        r[12] = (int8)w[1] + (w[0] >> 8);
  w[k] = w[i] + a[j];          r[13] = (int8)w[2];
  a[i] = a[i] + a[i];          r[14] = a[1];
  a[i] = (a[j] = 5) + 1;       r[15] = a[1] + a[4] * 16;
  q[0] = a[k] = b[j] = 7;      q[1] = a[2] + b[4];
  a[j - 1] = b[a[i] - 5] ^ b[i];  q[2] = a[3];
  b[k + 1] = a[k] > a[j] ? a[i] : b[j];  q[3] = b[3];
  a[a[k] - 7] = a[a[k] - 6];  q[4] = a[0];
  q[5] = 0; q[6] = 0; q[7] = 0;
}
void main(void) {
  int8 i;
  for (i = 0; i < 6; i++) { a[i] = i * 3 + 1; b[i] = 40 - i; }
  part1();
  part2();
  part3();
}
)";

// Shifts and bit fields through a pointer FSR keeps in its save byte, in programs
// without values wider than a byte (the scratch bytes 2 and 3 are the save
// bytes there).
const char kShiftsThroughTheSavedPointer[] = R"(int8 r[16];
#ifdef __LUSK__
#locate r = 0x30
#endif
struct bits { int8 f : 3; int8 h : 5; } g, gs[2];
struct cell { int8 n; int8 m; } cells[3];
int8 a[6];
int8 b[6];
int1 fl[8];
int8 i, j, k, c;
struct cell *p;
int8 *q;
struct bits *bp;
#ifdef __LUSK__
#separate
#endif
void one(void) {
  p->m <<= fl[k];            r[0] = cells[1].m;
  p->n >>= (b[j] & 3);       r[1] = cells[1].n;
  p->m = p->n << a[i - 2];   r[2] = cells[1].m;
  *q <<= *q & 3;             r[3] = b[2];
  q[j - 2] >>= q[1] - 15;    r[4] = b[4];
  a[i] = a[j] >> a[k];       r[5] = a[2];
}
#ifdef __LUSK__
#separate
#endif
void two(void) {
  a[j] = (a[i] << g.f) | (b[i] >> bp->f);  r[6] = a[4];
  bp->h <<= g.f - 4;         r[7] = gs[1].h;
  gs[i - 1].h >>= bp->f;     r[8] = gs[1].h;
  a[a[0] - 2] <<= a[1] - 3;  r[9] = a[1];
  p->n = (p->m << 1) + (p->n >> k); r[10] = cells[1].n;
  b[b[5] - 14] ^= b[0] >> b[1] - 18; r[11] = b[1];
}
void main(void) {
  for (i = 0; i < 6; i++) { a[i] = i + 3; b[i] = 20 - i; }
  for (i = 0; i < 8; i++) fl[i] = i & 1;
  g.f = 5; g.h = 17; k = 3; c = 7; gs[1].f = 2; gs[1].h = 9; gs[0].h = 30; gs[0].f = 1;
  i = 2; j = 4;
  p = &cells[1]; q = &b[2]; bp = &gs[1];
  cells[1].n = 0x99; cells[1].m = 4;
  one(); two();
  r[13] = 0; r[14] = 0; r[15] = 0;
  r[12] = a[0] + a[1] + a[5] + b[0] + b[1] + b[5] + cells[1].n + gs[0].f;
}
)";

// The same into banks 1 and 2, where FSR's bank bits are set while a scratch
// byte is in use (parts that share only three bytes across banks).
const char kShiftsIntoUpperBanks[] = R"(int8 r[12];
#ifdef __LUSK__
#locate r = 0x30
#endif
struct cell { int8 n; int8 m; } cells[2];
int8 a[4];
int1 fl[4];
struct bits { int8 f : 3; int8 h : 5; } gs[2];
#ifdef __LUSK__
#locate cells = 0x50
#locate a = 0x54
#locate gs = 0x58
#endif
void main(void) {
  int8 i, j, k, c;
  struct cell *p;
  int8 *q;
  struct bits *bp;
  for (i = 0; i < 4; i++) { a[i] = i + 3; fl[i] = i & 1; }
  k = 3; c = 7; i = 1; j = 2; cells[0].n = 0; cells[0].m = 0;
  p = &cells[1]; q = &a[1]; bp = &gs[1];
  cells[1].n = 0x99; cells[1].m = 4; gs[1].f = 2; gs[1].h = 9; gs[0].f = 5; gs[0].h = 1;
  p->m <<= k;                r[0] = cells[1].m;
  p->n >>= (a[j] & 3);       r[1] = cells[1].n;
  *q <<= fl[i];              r[2] = a[1];
  a[j] = (a[i] << k) + bp->h; r[3] = a[2];
  bp->h >>= gs[0].f - 4;     r[4] = gs[1].h;
  a[i] = a[j] + gs[0].f;     r[5] = a[1];
  q[1] = c + bp->f;          r[6] = a[2];
  p->n = p->m >> c;          r[7] = cells[1].n;
  r[8] = 0; r[9] = 0; r[10] = 0; r[11] = 0;
}
)";

// Products, quotients and remainders of 16- and 32-bit values into bit fields
// through a pointer and a run-time index.
const char kProductsIntoFieldsThroughPointers[] = R"(struct st { int8 on : 1; int8 mode : 2; int8 level : 5; } s[2];
int16 w;
int32 l;
int8 r[12];
#ifdef __LUSK__
#locate r = 0x30
#endif
void keep(int8 n) {
  r[n] = s[0].on; r[n + 1] = s[0].mode; r[n + 2] = s[0].level;
  r[n + 3] = s[1].on; r[n + 4] = s[1].mode; r[n + 5] = s[1].level;
}
void main(void) {
  struct st *q;
  int8 i, k;
  s[0].on = 1; s[0].mode = 2; s[0].level = 3; s[1].on = 1; s[1].mode = 1; s[1].level = 12;
  i = 1; k = 1; q = &s[0]; w = 0x7FFE; l = 0x10005;
  q->level *= (k | w);
  s[i].level %= (w + 3);
  q->mode *= (l + 2);
  keep(0);
  s[i].level /= (w - 0x7FFB);
  q->level *= (k | l);
  s[i].mode %= (l - 0x10002);
  keep(6);
}
)";

// Placed globals written by a store of several bytes: an int16 or int32 #located
// over them, a structure assignment, memset, memcpy, a two-byte store through a
// pointer, a shift or an increment of the wide value.
const char kPlacedWritesOfSeveralBytes[] = R"(int8 r[16];
#locate r = 0x30
int8 a1, a2, a3, a4, b1, b2, c1, c2, d1, d2, e1, e2;
int16 wa;
int32 la;
struct two { int8 x, y; } sa, sb;
#locate a1 = 0x50
#locate a2 = 0x51
#locate wa = 0x50
#locate a3 = 0x52
#locate a4 = 0x53
#locate la = 0x52
#locate b1 = 0x56
#locate b2 = 0x57
#locate sa = 0x56
#locate c1 = 0x58
#locate c2 = 0x59
#locate d1 = 0x5A
#locate d2 = 0x5B
#locate e1 = 0x5C
#locate e2 = 0x5D
void clr(void) { la = 0; }
void main(void) {
  int8 *p;
  a1 = 1; a2 = 2; wa = 0x0304; r[0] = a1 + 1; r[1] = a2 + 1;
  a1 = 1; a2 = 2; wa++; r[2] = a1 + a2 * 16;
  a3 = 1; a4 = 2; la = 0x11223344; r[3] = a3 + 1; r[4] = a4 + 1;
  a3 = 5; a4 = 6; clr(); r[5] = a3 + a4 + 1;
  b1 = 1; b2 = 2; sb.x = 7; sb.y = 8; sa = sb; r[6] = b1 + 1; r[7] = b2 + 1;
  c1 = 1; c2 = 2; memset(&c1, 9, 2); r[8] = c1 + 1; r[9] = c2 + 1;
  d1 = 1; d2 = 2; p = &d1; p[1] = 0x0B; r[10] = d2 + 1;
  e1 = 1; e2 = 2; memcpy(&e1, &sb, 2); r[11] = e1 + 1; r[12] = e2 + 1;
  a3 = 1; a4 = 2; la <<= 8; r[13] = a3 + a4 * 16;
  a1 = 1; a2 = 2; wa = wa + 0x101; r[14] = a1 + a2 * 16;
  d1 = 3; d2 = 4; *(int16 *)&d1 = 0x0C0D; r[15] = d1 + d2 * 16;
}
)";

// Built-ins and pointers that write two placed bytes given the first one's
// address: shifts and rotations, strcpy, sprintf, memset, memcpy.
const char kPlacedBytesWrittenByBuiltIns[] = R"(int8 r[16];
#locate r = 0x30
int8 a1, a2, b1, b2, c1, c2, c3, d1, d2, e1, e2, f1, f2;
#locate a1 = 0x50
#locate a2 = 0x51
#locate b1 = 0x52
#locate b2 = 0x53
#locate c1 = 0x54
#locate c2 = 0x55
#locate c3 = 0x56
#locate d1 = 0x57
#locate d2 = 0x58
#locate e1 = 0x59
#locate e2 = 0x5A
#locate f1 = 0x5B
#locate f2 = 0x5C
struct two { int8 x, y; } sb;
void main(void) {
  int8 *p;
  a1 = 0x81; a2 = 0x40; shift_left(&a1, 2, 1); r[0] = a1 + 1; r[1] = a2 + 1;
  b1 = 0x01; b2 = 0x80; rotate_right(&b1, 2); r[2] = b1 + 1; r[3] = b2 + 1;
  c1 = 1; c2 = 2; c3 = 3; strcpy(&c1, "ab"); r[4] = c2 + 1; r[5] = c3 + 1;
  d1 = 1; d2 = 2; *(&d1 + 1) = 9; r[6] = d2 + 1;
  sb.x = 7; sb.y = 8;
  e1 = 1; e2 = 2; memcpy(&e1, &sb, 2); r[7] = e1 + 1; r[8] = e2 + 1;
  f1 = 1; f2 = 2; p = &f1; p++; *p = 0x0C; r[9] = f2 + 1;
  f1 = 1; f2 = 2; memset(&f1, 0x0D, 2); r[10] = f2 + 1;
  a1 = 1; a2 = 2; sprintf(&a1, "%u", 7); r[11] = a1 + a2;
  r[12] = 0; r[13] = 0; r[14] = 0; r[15] = 0;
}
)";

// Locals reached from callees: a pointer kept from a loop's earlier round, a
// function called through a pointer from a callee, arguments that are calls.
const char kLocalsReachedFromCallees[] = R"(int8 r[8];
#ifdef __LUSK__
#locate r = 0x30
#endif
int8 *gp;
int8 gv;
void (*fp)(void);
void put(void) { *gp = 0x21; }
void noisy(void) {
  int8 t1, t2, t3, t4;
  t1 = gv; t2 = t1 + 1; t3 = t2 + 1; t4 = t3 + 1; gv = t4;
}
void viaptr(void) { (*fp)(); }
int8 add(int8 a, int8 b) { int8 s; s = a + b; return s; }
int8 deep(int8 v) { return add(v, 1) + add(v, 2); }
int8 loop(void) {
  int8 i, x, n;
  n = 0; x = 1;
  for (i = 0; i < 3; i++) {
    if (i == 1) put();
    n = n + x;
    gp = &x;
  }
  return n;
}
int8 f(void) {
  int8 x, y;
  x = 5; y = 6;
  viaptr();
  return x + y * 2;
}
void main(void) {
  int8 a, b, c, d;
  gv = 1;
  a = 3; b = deep(a); r[0] = a + b;
  c = 7; gp = &c; a = 1; put(); r[1] = c + a;
  r[2] = loop();
  fp = noisy;
  r[3] = f();
  d = 4; fp = put; gp = &d; viaptr(); r[4] = d + 1;
  a = 2; b = add(a, add(a, a)); r[5] = a + b;
  a = 9; b = 3; c = add(a++, b); r[6] = a + c;
  r[7] = gv;
}
)";

// Compiles that start again: a placed global read before its #locate, gotos
// into a branch and a case that known values leave out, a local whose address
// a loop takes after a call.
const char kEveryKindOfRestart[] = R"(int8 r[8];
#locate r = 0x30
int8 g;
int8 *gp;
void put(void) { *gp = 0x21; }
int8 early(void) {
  int8 n;
  g = 3; n = g + 1;
  return n;
}
int8 jumpy(void) {
  int8 a, n;
  a = 1; n = 0;
  if (a == 2) {
in1:
    n = n + 5;
  }
  if (n < 9) goto in1;
  switch (a) {
    case 3:
in2:
      n = n + 100;
      break;
    default:
      n = n + 1;
  }
  if (n < 50) goto in2;
  return n;
}
int8 loop(void) {
  int8 i, x, n;
  n = 0; x = 1;
  for (i = 0; i < 3; i++) {
    if (i == 1) put();
    n = n + x;
    gp = &x;
  }
  return n;
}
#locate g = 0x50
#byte galias = 0x50
void main(void) {
  r[0] = early();
  g = 4; galias = 9; r[1] = g + 1;
  r[2] = jumpy();
  r[3] = loop();
  r[4] = 0; r[5] = 0; r[6] = 0; r[7] = 0;
}
)";

// Bits under other names: #bit on a placed byte and on its address, the byte
// written whole, by a call, by built-ins and inline assembly; int1 globals and
// locals copied, complemented and joined.
const char kBitsUnderOtherNames[] = R"(int8 r[16];
#locate r = 0x30
int8 flags;
#locate flags = 0x50
#bit f0 = flags.0
#bit f5 = flags.5
#bit f5b = 0x50.5
int1 b1, b2, b3;
void setflags(void) { flags = 0x21; }
void clrb(void) { b2 = 0; }
void main(void) {
  int1 l1, l2;
  int8 k;
  f0 = 1; flags = 0; r[0] = f0 + 2;
  f5 = 0; f5b = 1; r[1] = f5 + 2;
  f0 = 0; setflags(); r[2] = f0 + f5 * 2;
  b2 = 1; clrb(); r[3] = b2 + 2;
  b1 = 1; b2 = 0; b3 = b1 ^ b2; r[4] = b3 + b1 * 2 + b2 * 4;
  l1 = 1; l2 = !l1; r[5] = l1 + l2 * 2;
  f0 = 1; bit_clear(flags, 0); r[6] = f0 + 2;
  f5 = 0; flags |= 0x20; r[7] = f5 + 2;
  k = 2; f0 = 0; flags ^= (k - 1); r[8] = f0 + 2;
  l1 = 0; if (k) l1 = 1; r[9] = l1 + 2;
  f0 = 1;
#asm
  bcf 0x50, 0
#endasm
  r[10] = f0 + 2;
  flags = 0x10; f0 = 0; swap(flags); r[11] = f0 + 2;
  flags = 0x80; f0 = 0; rotate_left(&flags, 1); r[12] = f0 + 2;
  l1 = 1; l2 = l1; l1 = 0; r[13] = l1 + l2 * 2;
  b1 = 0; b1 = k; r[14] = b1 + 2;
  flags = 0; f5 = 1; f0 = f5; r[15] = flags;
}
)";

// Switch ends reached several ways (no case taken, fall-through, nested, inside
// loops with continue and break), ?: and && / || whose arms store.
const char kSwitchEndsAndStoringArms[] = R"(int8 r[12];
#ifdef __LUSK__
#locate r = 0x30
#endif
int8 g;
int8 next(void) { g = g + 1; return g; }
void main(void) {
  int8 a, b, c, i, n;
  g = 0;
  a = 9; b = 1;
  switch (a) { case 1: b = 2; break; case 2: b = 3; }
  r[0] = b;
  a = next(); b = 1;
  switch (a) { case 1: b = 5; case 2: b = b + 1; }
  r[1] = b;
  n = 0;
  for (i = 0; i < 4; i++) {
    switch (i) { case 1: continue; case 2: n += 10; break; default: n += 1; }
    n += 100;
  }
  r[2] = n;
  a = 1; b = 0;
  c = a ? (b = 7) : (b = 8);
  r[3] = b + c;
  a = 0; b = 0;
  if (a && (b = 5)) b = b + 1;
  r[4] = b;
  a = 1; b = 0;
  if ((b = 1) || (b = 2)) b = b + 10;
  r[5] = b;
  a = 0; b = 3; c = 4;
  n = a ? b++ : c++;
  r[6] = n + b * 16; r[7] = c;
  a = 2; b = 0;
  switch (a) {
    case 2:
      switch (b) { case 0: b = 4; break; default: b = 5; }
      b = b * 2;
    case 3:
      b = b + 1;
      break;
  }
  r[8] = b;
  a = next(); b = 1;
  while (1) {
    switch (a) { case 2: b = 20; break; case 3: b = 30; continue; }
    break;
  }
  r[9] = b;
  a = 5; b = (a > 3) ? ((a < 9) ? 1 : 2) : 3;
  r[10] = b;
  n = 0; a = 1;
  do { switch (a) { case 1: a = 2; n++; break; case 2: a = 3; n += 2; break; default: a = 0; } } while (a);
  r[11] = n;
}
)";

// Element values worked out around FSR with 5-bit pointers on banked parts:
// arrays in banks 1-3, an index that is a call or an element.
const char kElementValuesInUpperBanks[] = R"(#ifdef __LUSK__
#device *=5
#endif
int8 r[12];
int8 a[4], b[4], c[4];
struct cell { int8 n; int8 m; } cells[2];
int16 w[2];
#ifdef __LUSK__
#locate r = 0x30
#locate a = 0x50
#locate b = 0x70
#locate c = 0x3C
#locate cells = 0x54
#locate w = 0x74
#endif
int8 gi;
int8 idx(void) { gi++; return gi; }
int8 val(int8 k) { return b[k] + 1; }
void main(void) {
  int8 i, j, k;
  for (i = 0; i < 4; i++) { a[i] = i + 1; b[i] = 10 * i; c[i] = 0x40 + i; }
  i = 1; j = 2; k = 3; gi = 0; cells[0].m = 0; cells[1].n = 0; w[0] = 0;
  a[i] = b[j];                  r[0] = a[1];
  b[k] = a[j] + c[i];           r[1] = b[3];
  c[j] = b[a[0]] + 1;           r[2] = c[2];
  a[idx()] = val(j);            r[3] = a[1] + gi * 16;
  cells[i].m = a[k] * 3;        r[4] = cells[1].m;
  b[i] ^= c[k];                 r[5] = b[1];
  w[i] = a[j] + 0x1F0;          r[6] = (int8)w[1] + (w[1] >> 8);
  a[k - 1] = (b[i] = 9) + c[0]; r[7] = a[2] + b[1];
  cells[0].n = c[a[0] - 1];     r[8] = cells[0].n;
  c[0] = 0; c[1] = 0; c[3] = 0;
  r[9] = a[0]; r[10] = b[0]; r[11] = b[2];
}
)";

// Shifts of shifts through a pointer and a run-time index, in a program of
// bytes (scratch bytes 2 and 3 are FSR's save bytes there).
const char kNestedShiftsThroughThePointer[] = R"(int8 r[8];
#ifdef __LUSK__
#locate r = 0x30
#endif
struct cell { int8 n; int8 m; } cells[2];
int8 a[4], b[4];
void main(void) {
  int8 i, j, k, c;
  struct cell *p;
  int8 *q;
  for (i = 0; i < 4; i++) { a[i] = i + 0x13; b[i] = 0xF0 - i; }
  cells[1].n = 0x5B; cells[1].m = 0x21; cells[0].n = 0; cells[0].m = 0;
  i = 1; j = 2; k = 3; c = 2;
  p = &cells[1]; q = &a[2];
  p->m = (int8)(p->n << k) >> c;        r[0] = cells[1].m;
  a[i] = (int8)(b[j] << k) >> c;        r[1] = a[1];
  *q = ((*q >> c) << k) >> 1;     r[2] = a[2];
  p->n = ((b[i] >> c) << k) | (a[j] >> k);  r[3] = cells[1].n;
  b[k] = (int8)(b[k] << c) >> k << 1;   r[4] = b[3];
  q[1] <<= (a[0] >> 4);           r[5] = a[3];
  r[6] = 0; r[7] = 0;
}
)";

// Globals written by functions compiled before the caller without naming
// them: through a pointer, an alias, a function compiled later, a function
// pointer, a built-in given the address, write_bank, inline assembly.
const char kGlobalsWrittenByEarlierCallees[] = R"(int8 r[16];
#locate r = 0x30
int8 g1, g2, g3, g4, g5, g6, g7, g8, g9, g10, g11;
#byte g2alias = g2
int8 g12, g13, g14, g15;
#locate g12 = 0x50
#locate g13 = 0x51
#locate g14 = 0x52
#locate g15 = 0x53
#byte a13 = 0x51
int8 *gp;
void later(void);
void setp(int8 *p) { *p = 0x22; }
void w1(void) { *gp = 0x11; }
void w2(void) { g2alias = 0x12; }
void w3(void) { later(); }
void w4(void) { setp(&g4); }
void w5(void) { memset(&g5, 0x15, 1); }
void w6(void) {
#asm
  movlw 0x16
  movwf g6
#endasm
}
void (*fp)(void);
void w7(void) { (*fp)(); }
void w8(void) { int8 *p; p = &g8; p[0] = 0x18; }
void w9(void) { w4(); g9 = g9 + 1; }
void w10(void) { bit_set(g10, 7); }
void w11(void) { rotate_left(&g11, 1); }
void later(void) { g3 = 0x13; }
void w12(void) { write_bank(2, 0, 0x1A); }
void w13(void) { a13 = 0x1B; }
void w14(void) { int8 *p; p = 0x52; *p = 0x1C; }
void w15(void) {
#asm
  movlw 0x1D
  movwf 0x53
#endasm
}
void setg7(void) { g7 = 0x17; }
void main(void) {
  g1 = 1; gp = &g1; w1(); r[0] = g1 + 1;
  g2 = 1; w2(); r[1] = g2 + 1;
  g3 = 1; w3(); r[2] = g3 + 1;
  g4 = 1; w4(); r[3] = g4 + 1;
  g5 = 1; w5(); r[4] = g5 + 1;
  g6 = 1; w6(); r[5] = g6 + 1;
  g7 = 1; fp = setg7; w7(); r[6] = g7 + 1;
  g8 = 1; w8(); r[7] = g8 + 1;
  g4 = 1; g9 = 1; w9(); r[8] = g4 + g9;
  g10 = 1; w10(); r[9] = g10 + 1;
  g11 = 0x81; w11(); r[10] = g11 + 1;
  g12 = 1; w12(); r[11] = g12 + 1;
  g13 = 1; w13(); r[12] = g13 + 1;
  g14 = 1; w14(); r[13] = g14 + 1;
  g15 = 1; w15(); r[14] = g15 + 1;
  r[15] = 0;
}
)";

// ++ and -- of an element reached through a pointer, stored through another
// pointer or a run-time index: the step and the store each reach their own
// element.
const char kStepsStoredThroughFsr[] = R"(int8 r[16];
#ifdef __LUSK__
#locate r = 0x30
#endif
int8 a[4], b[4];
int16 w[3];
struct cell { int8 n; int8 m; } cells[3];
void main(void) {
  int8 *p, *s, j, k, x;
  struct cell *cp, *dp;
  j = 1; k = 2;
  a[1] = 38; a[2] = 7; b[2] = 5; b[3] = 1;
  cells[1].n = 20; cells[2].m = 5; w[1] = 0x1FF; w[2] = 0;
  p = &a[1]; s = &b[2];
  *s = (*p)++;                 r[0] = a[1]; r[1] = b[2];
  *s = ++(*p);                 r[2] = a[1]; r[3] = b[2];
  b[k] = a[j]--;               r[4] = a[1]; r[5] = b[2];
  cp = &cells[1]; dp = &cells[2];
  dp->m = cp->n++;             r[6] = cells[1].n; r[7] = cells[2].m;
  cells[k].n = --cells[j].n;   r[8] = cells[1].n; r[9] = cells[2].n;
  w[k] = w[j]++;               r[10] = (int8)w[1] + (w[1] >> 8); r[11] = (int8)w[2] + (w[2] >> 8);
  *s += (*p)++;                r[12] = a[1]; r[13] = b[2];
  x = (*p)++ + 1; b[k + 1] = x; r[14] = b[3];
  p = &a[2]; s[1] = ++*p;      r[15] = b[3] + a[2];
}
)";

// Int1 variables and #bit aliases changed by a call, inline assembly, compound
// steps and built-ins on the byte they share.
const char kBitsChangedElsewhere[] = R"(int8 r[12];
#locate r = 0x30
int1 b1, b2, b3, b4, b5, b6;
int8 flags;
#locate flags = 0x50
#bit fa = flags.1
#bit fb = flags.6
void setb(void) { b2 = 1; }
void clrfl(void) { flags = 0; }
int1 inv(int1 x) { return !x; }
void main(void) {
  int1 l1, l2;
  int8 k;
  k = 1;
  b1 = 0; setb(); b1 = b2; r[0] = b1 + 2;
  fa = 1; fb = 1; clrfl(); r[1] = fa + fb * 2 + 4;
  l1 = 1; l2 = inv(l1); r[2] = l1 + l2 * 2 + 4;
  b3 = 1;
#asm
  bcf b3
#endasm
  r[3] = b3 + 2;
  b4 = 0; b4 = b4 ^ k; r[4] = b4 + 2;
  b5 = 1; if (k == 2) b5 = 0; r[5] = b5 + 2;
  b6 = 0; b6 |= k; b6 &= (k + 1); r[6] = b6 + 2;
  fa = 0; flags |= 2; l1 = fa; r[7] = l1 + 2;
  fa = 1; bit_clear(flags, 1); r[8] = fa + 2;
  l1 = 0; l1++; r[9] = l1 + 2;
  l2 = 1; l2 = ~l2; r[10] = l2 + 2;
  r[11] = flags;
}
)";

// Addresses of locals handed to calls in a switch selector, a ?: condition, a
// loop test and an if, written later through the kept pointer.
const char kAddressesTakenInConditions[] = R"(int8 r[8];
#ifdef __LUSK__
#locate r = 0x30
#endif
int8 *gp;
int8 keep(int8 *p) { gp = p; return *p; }
void setg(void) { *gp = 11; }
int8 bump(int8 *p) { *p += 4; return 1; }
void main(void) {
  int8 c, d, e, n;
  c = 2;
  switch (keep(&c)) { case 2: n = 1; break; default: n = 2; }
  c = 1; setg(); r[0] = c + n;
  d = 3;
  switch (bump(&d)) { case 1: d = d + 1; break; }
  r[1] = d;
  e = 5;
  n = (keep(&e) == 5) ? 1 : 0;
  e = 1; setg(); r[2] = e + n;
  e = 6;
  while (bump(&e) && e < 12) { }
  r[3] = e;
  e = 1;
  if (keep(&e) && e) setg();
  r[4] = e;
  r[5] = 0; r[6] = 0; r[7] = 0;
}
)";

// Words and longs cut to a byte on the way: sums, differences, negation, shifts
// by a run-time count, products, quotients, comparisons, arguments and returns
// narrowed, a cut inside an index; each function with both sets of arguments.
const char kWordsCutToBytesFunctions[] = R"(int8 r[16];
int8 q[12];
#ifdef __LUSK__
#locate r = 0x30
#locate q = 0x50
#endif
int8 a[4];
int8 narrow(int8 v) { return v + 1; }
int8 back(int16 w) { return w + 0x80; }
#ifdef __LUSK__
#separate
#endif
void cut1(int16 w, int16 v, int32 l, int8 b, int8 k, signed int16 sw) {
  r[0] = (int8)(w + v);
  r[1] = (int8)(w - v - 1);
  r[2] = (int8)(-w);
  r[3] = (int8)(~w + b);
  r[4] = (int8)(w >> k);
  r[5] = (int8)(w << k);
  r[6] = (int8)(w * v);
  r[7] = (int8)(w % 7) + (int8)(w / 5);
  r[8] = (int8)(l >> 12);
  r[9] = (int8)((int32)b * 300 + l);
  r[10] = (int8)((int8)(w >> 4) + w);
  r[11] = b = w + v + 1;
  r[12] = narrow(w + 0x101);
  r[13] = back(v - w);
  r[14] = a[(int8)(w + 1) & 3];
  b = 3; b += w; r[15] = b;
}
#ifdef __LUSK__
#separate
#endif
void cut2(int16 w, int16 v, int32 l, int8 b, int8 k, signed int16 sw) {
  q[0] = (sw + 0x100) >> 8;
  q[1] = (int8)((sw - 0x7F00) >> 1);
  q[2] = (signed int8)(sw + 3) < 0 ? 1 : 2;
  q[3] = (int8)(w & 0xFF00) + (int8)(v | 0x0F0F);
  q[4] = (int8)((w + v) > 0x1000) + 4;
  q[5] = (int8)(l * w);
  q[6] = (int8)((w + 1) * (v - 1));
  q[7] = (int8)(k ? w + 2 : v + 3);
  q[8] = (int8)(w >> 8) + (int8)(v >> 9);
  q[9] = (int8)(sw >> k);
  q[10] = (int8)((int16)b << 9 | w);
  q[11] = (int8)(l - w - v);
}
)";
const std::string kWordsCutToBytes = std::string(kWordsCutToBytesFunctions) + R"(void main(void) {
  a[0] = 9; a[1] = 8; a[2] = 7; a[3] = 6;
  cut1(0x12F4, 0x00FF, 0x8899AABB, 5, 3, -300);
  cut2(0xFF0D, 0x7F01, 0x11, 0xF0, 9, 0x7FF0);
}
)";
const std::string kWordsCutToBytesSwapped = std::string(kWordsCutToBytesFunctions) + R"(void main(void) {
  a[0] = 9; a[1] = 8; a[2] = 7; a[3] = 6;
  cut1(0xFF0D, 0x7F01, 0x11, 0xF0, 9, 0x7FF0);
  cut2(0x12F4, 0x00FF, 0x8899AABB, 5, 3, -300);
}
)";

// A store in one ?: arm read in the other, with a run-time and a known
// condition; a switch on a constant with the default before the matching case;
// labels inside while (0) and if (0) reached by goto.
const char kArmsDefaultsAndDeadLabels[] = R"(int8 r[8];
#ifdef __LUSK__
#locate r = 0x30
#endif
int8 g, h;
int8 zero(void) { return 0; }
void main(void) {
  int8 c, x, y, b, n;
  g = 1; c = zero();
  x = c ? (g = 6) : (g ^ 0x40);
  r[0] = x;
  g = 1; c = 0;
  x = c ? (g = 6) : (g ^ 0x40);
  r[1] = x + g;
  h = 1; c = 0;
  y = (c && (h = 6)) ? 5 : h + 2;
  r[2] = y;
  b = 0;
  switch (2) { case 1: b = 1; break; default: b = 9; break; case 2: b = b + 2; }
  r[3] = b;
  n = 0;
  while (0) {
w0:
    n += 2;
  }
  if (n < 6) goto w0;
  r[4] = n;
  n = 0;
  if (0) {
z:
    n += 3;
  }
  if (n < 5) goto z;
  r[5] = n;
  r[6] = 0; r[7] = 0;
}
)";

// Calls through function pointers that the allocator puts beyond bank 0 (the
// globals before them fill it): the callee and the caller after it work on
// bank 0's variables.
const char kCallsThroughPointersInUpperBanks[] = R"(int8 r[6];
#ifdef __LUSK__
#locate r = 0x30
#endif
int8 f0, f1, f2, f3, f4, f5;
int8 g, h;
int8 f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17;
void (*fp)(void);
int8 (*fq)(int8);
void setg(void) { g = 0x17; }
int8 twice(int8 v) { h = v; return v * 2; }
void main(void) {
  g = 1; fp = setg; (*fp)(); r[0] = g + 1;
  r[1] = 0x55;
  fq = twice; r[2] = (*fq)(9) + h;
  r[3] = g + h;
  f0 = 1; f17 = 2; r[4] = f0 + f17; r[5] = 0;
}
)";

// Four-byte temporaries of make32, in conditions and in a store, in a program
// with no wide variable (its temporaries are placed one at a time): a
// #located array sits in the gap right after the first free bytes, too small
// for a whole temporary, which must go past it whole.
const char kWideTemporariesAroundPlacedBytes[] = R"(int8 r[16];
#locate r = 0x30
int8 g[2];
#locate g = 0x0F
int8 a, b;
void main(void) {
  a = 1; b = 2;
  g[0] = 0x11; g[1] = 0x22;
  if (make32(a, b, a, b)) r[0] = 5;
  r[1] = g[0]; r[2] = g[1];
  g[0] = 0x33; g[1] = 0x44;
  r[3] = make32(b, a, g[0], g[1]);
  r[4] = g[0]; r[5] = g[1];
  g[0] = 0x55; g[1] = 0x66;
  if (make32(b, a)) r[6] = 7;
  r[7] = g[0]; r[8] = g[1];
}
)";

// Stores into locals read later on some way only: a switch arm, a loop's next pass, a
// jump back or ahead, through a pointer taken before or after the store, the other arm.
const char kLocalsStoredAndReadLater[] = R"(int8 r[16];
#ifdef __LUSK__
#locate r = 0x30
#endif
int8 *gp;
int8 g;
void keep(int8 *p) { gp = p; }
void use(void) { g = *gp; }
int8 tab(int8 k) {
  int8 x;
  x = 5;
  switch (k) { case 0: x = 1; break; case 1: return x + 10; case 2: x = 2; break; case 3: x = x + 3; break; case 4: break; case 5: x = 9; }
  return x;
}
int8 tab2(int8 k) {
  int8 x, y;
  x = 5; y = 6;
  switch (k) { case 1: y = x; case 2: x = y; break; case 3: y = 1; x = 1; }
  return x;
}
int8 addr(void) {
  int8 a, *p;
  p = &a;
  a = 6;
  return *p;
}
int8 addr2(void) {
  int8 b;
  keep(&b);
  b = 7;
  use();
  b = 8;
  return g;
}
int8 loopy(int8 n) {
  int8 t, s;
  t = 1; s = 0;
  while (n) { s = s + t; t = 4; n--; }
  return s;
}
int8 loopy2(int8 n) {
  int8 t, s;
  s = 0;
  t = 3;
  do { if (n == 2) { t = 9; continue; } s = s + t; t = 1; } while (--n);
  return s;
}
int8 jump(int8 n) {
  int8 t;
  t = 2;
  if (n) goto late;
  t = 3;
  return t;
late:
  return t + 10;
}
int8 back(int8 n) {
  int8 t, s;
  s = 0; t = 5;
top:
  s = s + t;
  t = 1;
  if (--n) goto top;
  return s;
}
int8 ifelse(int8 c) {
  int8 t;
  t = 4;
  if (c) t = 6; else { }
  return t;
}
int8 ternary(int8 c) {
  int8 t, u;
  t = 4; u = 7;
  t = c ? u : t;
  return t;
}
int8 shortc(int8 c) {
  int8 t;
  t = 4;
  if (c && (t = 8)) { }
  return t;
}
void main(void) {
  int8 i;
  for (i = 0; i < 6; i++) r[i] = tab(i);
  r[6] = tab2(1) + tab2(2) * 16;
  r[7] = addr() + addr2() * 16;
  r[8] = loopy(3);
  r[9] = loopy2(4);
  r[10] = jump(0) + jump(1) * 16;
  r[11] = back(3);
  r[12] = ifelse(0) + ifelse(1) * 16;
  r[13] = ternary(0) + ternary(1) * 16;
  r[14] = shortc(0) + shortc(1) * 16;
  r[15] = tab2(3);
}
)";

// Locals read only by inline assembly (by name and by address), a formatting or
// memory built-in, a bit test, a switch or a loop's test.
const char kLocalsReadByAssemblyAndBuiltIns[] = R"(int8 r[16];
#locate r = 0x30
int8 g, h, buf[4];
int16 gw;
int8 *gp;
void asmread(void) {
  int8 a;
  a = 0x12;
#asm
  movf a, w
  movwf g
#endasm
}
void asmaddr(void) {
  int8 b;
  b = 0x77;
#asm
  movlw b
  movwf 4
  movf 0, w
  movwf h
#endasm
}
void viaptr(void) {
  int8 c;
  c = 0x33;
  gp = &c;
  r[2] = *gp;
}
void fmt(void) {
  int8 d;
  d = 7;
  sprintf(buf, "%u", d);
}
void bt(void) {
  int8 e;
  e = 4;
  r[4] = bit_test(e, 2);
}
void mk(void) {
  int8 f, f2;
  f = 0x21; f2 = 0x43;
  gw = make16(f, f2);
}
void sw(void) {
  int8 k;
  k = 2;
  switch (k) { case 2: r[6] = 9; break; default: r[6] = 1; }
}
void lp(void) {
  int8 n;
  n = 3;
  while (n--) r[7] += 2;
}
void mem(void) {
  int8 m;
  m = 0x5A;
  memcpy(&r[8], &m, 1);
}
void rot(void) {
  int8 q;
  q = 0x81;
  rotate_left(&q, 1);
  r[9] = q;
}
void sw2(void) {
  int8 a, b;
  a = 1;
  b = 0x3B;
#asm
  movf b, w
  movwf 4
  movlw 0x44
  movwf 0
#endasm
}
void main(void) {
  asmread(); r[0] = g;
  asmaddr(); r[1] = h;
  viaptr();
  fmt(); r[3] = buf[0];
  bt();
  mk(); r[5] = (int8)(gw >> 8) + (int8)gw;
  sw();
  r[7] = 0; lp();
  mem();
  rot();
  r[10] = 0; sw2();
}
)";

// What a loop's counter holds after it: steps over the limit, a break, a start beyond
// the limit, a counter changed in the body, through a pointer or by a call, a jump into the body.
const char kLoopCountersAfterTheLoop[] = R"(int8 r[16];
#ifdef __LUSK__
#locate r = 0x30
#endif
int8 g, lim;
int8 *gp;
void bump(void) { g = g + 1; }
void viap(void) { *gp = *gp + 3; }
int8 f1(int8 x) { int8 i; for (i = 0; i < 9; i++) { if (i == x) break; } return i; }
int8 f2(int8 x) { int8 i; for (i = 5; i < x; i++) { } return i; }
void main(void) {
  int8 i, j, x, y;
  signed int8 s;
  r[0] = f1(3) + f1(20) * 16;
  for (i = 0; i < 5; i += 2) { }
  r[1] = i;
  for (i = 1; i < 100; i = i * 2) { }
  r[2] = i;
  r[3] = f2(3) + f2(7) * 16;
  for (i = 10; i > 3; i--) { }
  r[4] = i;
  for (i = 250; i != 4; i++) { }
  r[5] = i;
  for (s = -3; s < 2; s++) { }
  r[6] = (int8)s;
  j = 0;
  for (i = 0; i < 4; j++) { i = i + 3; }
  r[7] = i + j * 16;
  g = 1;
  for (i = 0; i < 4 && g; i++) { if (i == 2) g = 0; }
  r[8] = i;
  x = 7; gp = &x;
  for (i = 0; i < 2; i++) viap();
  r[9] = x + i * 16;
  g = 2;
  for (i = 0; i < 3; i++) bump();
  r[10] = g;
  x = 1; y = 0;
  while (x++ < 3) { y++; }
  r[11] = x + y * 16;
  x = 4; i = 0;
  goto inside;
  for (i = 0; i < 3; i++) {
    x = 9;
inside:
    y = x;
  }
  r[12] = y + i * 16;
  lim = 3;
  for (i = 0; i < lim; i++) { if (i == 1) lim = 6; }
  r[13] = i;
  x = 5;
  for (i = 0; i < 3; i++) { if (i == 5) x = 1; }
  r[14] = x;
  x = 2;
  for (i = 0; i < 3; i++) { gp = &x; *gp = i; }
  r[15] = x;
}
)";

// Run-time switches: arms falling into the next, default first, continue and break of an
// enclosing loop, a call in an arm, a jump out of an arm.
const char kSwitchArmsFallingThrough[] = R"(int8 r[16];
#ifdef __LUSK__
#locate r = 0x30
#endif
int8 g;
void bump(void) { g = g + 5; }
int8 a1(int8 k) {
  int8 x, y;
  x = 3; y = 0;
  switch (k) {
    case 0: x = 4;
    case 1: y = x; break;
    case 2: bump(); y = g; break;
    case 3: x = 8; goto out;
    default: y = x + 1;
  }
  y = y + x;
out:
  return y + x * 16;
}
int8 a2(int8 k) {
  int8 x, n;
  x = 1; n = 0;
  while (n < 3) {
    n++;
    switch (k) { case 1: x = x + 1; continue; case 2: x = 7; break; }
    x = x + 2;
  }
  return x;
}
int8 a3(int8 k) {
  int8 x;
  x = 2;
  switch (k) {
    default: x = 5;
    case 4: x = x + 1; break;
    case 6: break;
  }
  return x;
}
int8 a4(int8 k) {
  int8 x, i;
  x = 1;
  switch (k) {
    case 1: for (i = 0; i < 3; i++) { x = x * 2; if (i == 1) break; } break;
    case 2: x = 9; if (k == 2) break; x = 10;
  }
  return x;
}
int8 a5(int8 k) {
  int8 x;
  x = 0;
  switch (k & 3) {
    case 0: x = k;
    case 1: x = x + k; break;
    case 3: return k;
  }
  return x;
}
void main(void) {
  r[0] = a1(0); r[1] = a1(1); g = 1; r[2] = a1(2); r[3] = a1(3); r[4] = a1(9);
  r[5] = a2(1) + a2(2) * 16; r[6] = a2(3);
  r[7] = a3(4) + a3(6) * 16; r[8] = a3(1);
  r[9] = a4(1) + a4(2) * 16; r[10] = a4(3);
  r[11] = a5(4); r[12] = a5(5); r[13] = a5(7); r[14] = a5(6);
  r[15] = 0;
}
)";

// Conditions on values widened, narrowed, copied between signed and unsigned and stepped
// by negative constants, and on a variable compared with itself.
const char kConditionsOnWidenedValues[] = R"(int8 r[16];
#ifdef __LUSK__
#locate r = 0x30
#endif
signed int8 gs;
int8 gu;
void main(void) {
  signed int8 s, s2;
  int8 u, u2, v;
  int16 w;
  signed int16 sw;
  int32 l;
  signed int32 sl;
  s = -1; u = 200;
  v = 0;
  if ((int16)s < 256) v |= 1;
  if ((int16)s == 0xFFFF) v |= 2;
  if ((signed int16)s < 0) v |= 4;
  if ((int16)u < 256) v |= 8;
  if ((signed int16)u > 127) v |= 16;
  if ((int32)s > 0x10000) v |= 32;
  if ((signed int32)u >= 0) v |= 64;
  if ((int16)s > 255) v |= 128;
  r[0] = v;
  w = 0x100; w += -1; r[1] = (int8)w; r[2] = (int8)(w >> 8);
  w = 0x100; w -= -1; r[3] = (int8)w;
  w = 0x1234; w &= -2; r[4] = (int8)(w >> 8);
  w = 0x1234; w |= -128; r[5] = (int8)(w >> 8);
  w = 0x1234; w ^= -1; r[6] = (int8)(w >> 8);
  l = 5; l += -3; r[7] = (int8)(l >> 24);
  sw = -2; sw += 200; r[8] = (int8)(sw >> 8);
  s2 = s; u2 = u;
  s = u2; u = s2;
  v = (s < 0) + (u > 128) * 2 + (s == u) * 4 + ((int8)s == u2) * 8;
  r[9] = v;
  sl = -5; l = 0xFFFFFFFB;
  v = (sl < 0) + ((int32)sl == l) * 2;
  r[10] = v;
  gs = -128; gu = 128;
  v = (gs < -127) + (gs == -128) * 2 + ((int8)gs == gu) * 4 + (gu > 127) * 8;
  r[11] = v;
  u = 7;
  v = (u - u) + (u ^ u) + (u < u) + (u <= u) * 2 + (u != u) * 4 + (u >= u) * 8;
  r[12] = v;
  sw = -300;
  v = (sw < -299) + (sw > 0) * 2 + ((int16)sw > 1000) * 4 + ((int8)sw == 0xD4) * 8;
  r[13] = v;
  s = 100;
  v = ((signed int8)(s + s) < 0);
  r[14] = v;
  r[15] = 0;
}
)";

// Conditions on ?: arms of either sign and on casts between signed and unsigned widths.
const char kConditionsThroughArmsAndCasts[] = R"(int8 r[16];
#ifdef __LUSK__
#locate r = 0x30
#endif
int8 gc;
int8 t1(int8 c, int8 u, signed int8 s) {
  int8 v;
  v = 0;
  if ((c ? 200 : 5) > 100) v |= 1;
  if ((signed int16)(c ? -1 : 1) < 0) v |= 2;
  if ((c ? u : 7) < 8) v |= 4;
  if ((signed int8)u < 0) v |= 8;
  if ((int8)s > 127) v |= 16;
  if ((int16)(c ? u : 3) > 255) v |= 32;
  if ((signed int16)s < -128) v |= 64;
  if ((int16)(int8)s == 0xFF) v |= 128;
  return v;
}
int8 t2(int8 u, signed int8 s) {
  int8 v;
  int16 w;
  signed int16 sw;
  v = 0;
  w = u; if (w > 255) v |= 1;
  sw = s; if (sw < -128) v |= 2; if (sw < 0) v |= 4;
  w = s; if (w > 255) v |= 8;
  sw = u; if (sw < 0) v |= 16;
  u = s; if (u > 127) v |= 32;
  s = u; if (s < 0) v |= 64;
  if ((int8)(u + 1) < u) v |= 128;
  return v;
}
void main(void) {
  r[0] = t1(0, 200, -1); r[1] = t1(1, 200, -1); r[2] = t1(1, 3, 5); r[3] = t1(0, 0, -128);
  r[4] = t2(200, -1); r[5] = t2(255, -128); r[6] = t2(3, 127); r[7] = t2(0, 0);
  gc = 1;
  r[8] = ((gc ? 250 : 2) >= 250) + ((gc ? (signed int8)-3 : (signed int8)3) < 0) * 2;
  r[9] = 0; r[10] = 0; r[11] = 0; r[12] = 0; r[13] = 0; r[14] = 0; r[15] = 0;
}
)";

// Elements of arrays in upper banks at indexes known when the code is made: bytes, words
// and structure members, compound steps, copies between elements, a pointer to one kept by a call.
const char kElementsAtKnownIndexesInUpperBanks[] = R"(int8 r[16];
#locate r = 0x30
int8 a[6];
int16 w[3];
struct cell { int8 n; int16 v; int8 m; } cells[3];
#locate cells = 0x70
int8 b[4];
#locate a = 0x5A
#locate w = 0x50
int8 *gp;
int8 touch(int8 *p) { gp = p; return *p; }
void part1(void) {
  int8 i, j, k, x;
  signed int8 s;
  for (x = 0; x < 6; x++) a[x] = x * 3 + 1;
  w[0] = 0x1FF; w[1] = 0x2FE; w[2] = 0x3FD;
  cells[0].n = 1; cells[1].n = 2; cells[2].n = 3; cells[0].v = 0x100; cells[1].v = 0x2FF; cells[2].v = 0; cells[2].m = 9; cells[0].m = 4; cells[1].m = 5;
  b[0] = 0; b[1] = 1; b[2] = 2; b[3] = 3;
  i = 2; j = 4; k = 1;
  a[i] = a[j] + a[k];
  r[0] = a[2];
  a[i] += 5; a[j]++; --a[k];
  r[1] = a[2] + a[4] * 2 + a[1];
  w[k] += 0x101; w[i]--;
  r[2] = (int8)(w[1] >> 8); r[3] = (int8)w[2];
  r[4] = 0;
  cells[i].v += cells[k].v; cells[k].m = cells[i].n;
  r[5] = (int8)(cells[2].v >> 8) + cells[1].m;
  x = b[a[0] & 3];
  r[6] = x + b[k];
}
void part2(void) {
  int8 i, j, k, x;
  signed int8 s;
  i = 2; j = 4; k = 1;
  a[i] = touch(&a[j]);
  *gp = 40;
  r[7] = a[2] + a[4];
  a[k] = a[i]; a[i] = a[j]; a[j] = a[k];
  r[8] = a[1] + a[2] * 2 + a[4];
  s = 1;
  r[9] = a[s + 1];
  i = 5;
  w[i - 4] = w[i - 5] ^ w[i - 3];
  r[10] = (int8)w[1]; r[11] = (int8)(w[1] >> 8);
  x = 0; i = 3;
  for (j = 0; j < 2; j++) { x += a[i]; i = j; }
  r[12] = x;
  i = 0;
  if (r[0]) i = 1;
  r[13] = a[i];
  i = 2;
  r[14] = cells[i].m + cells[i - 1].n;
  r[15] = (a[i] > a[k]) + (w[k] > w[i]) * 2;
}
void main(void) {
  part1();
  part2();
}
)";

// Counters of do-while loops stepped in their test (a break, a start beyond the limit,
// a wrap, a step in the body), and ++/-- across the edges of each width and sign.
const char kCountersOfDoWhileAndSteps[] = R"(int8 r[16];
#ifdef __LUSK__
#locate r = 0x30
#endif
int8 g;
int8 dw(int8 start, int8 stop) { int8 i; i = start; do { if (i == stop) break; } while (++i < 5); return i; }
void main(void) {
  int8 i, j, x;
  signed int8 s;
  int16 w;
  signed int16 sw;
  i = 0; do { } while (++i < 5); r[0] = i;
  i = 0; do { } while (i++ < 5); r[1] = i;
  i = 7; do { } while (++i < 5); r[2] = i;
  i = 255; do { } while (++i < 5); r[3] = i;
  s = 126; do { } while (++s < 5); r[4] = (int8)s;
  i = 0; do { i++; } while (++i < 5); r[5] = i;
  r[6] = dw(0, 3) + dw(0, 9) * 16;
  i = 0; x = 0; do { if (i == 2) { x = 1; continue; } } while (++i < 4); r[7] = i + x * 16;
  i = 0; do { g = i; } while (++i != 3); r[8] = i + g * 16;
  i = 2; j = 0; do { j++; } while (--i); r[9] = i + j * 16;
  x = 255; x++; r[10] = x;
  x = 0; x--; r[11] = x;
  s = 127; s++; r[12] = (int8)s + (s < 0) * 0x10;
  w = 0xFFFF; w++; sw = -1; sw++; r[13] = (int8)w + (int8)(w >> 8) + (sw == 0) * 4;
  w = 0x1FF; s = (signed int8)w; x = (int8)w; r[14] = (s < 0) + (x == 255) * 2 + (s == -1) * 4;
  w = 0x2345; i = (int8)(w >> 8); j = (int8)w; x = i; x++; r[15] = x + j;
}
)";

// Compound assignments of wide constants to words and longs, signed and unsigned, in
// every bank, carrying into and borrowing from the upper bytes.
const char kWideCompoundConstants[] = R"(int8 r[16];
#locate r = 0x30
int16 gw;
int32 gl;
signed int16 gs;
int16 hw;
#locate hw = 0x5E
int32 ul;
#locate ul = 0x7A
void main(void) {
  int16 w;
  int32 l;
  signed int32 sl;
  w = 0x12FF; w += 0x101; w -= 0x200; w |= 0x8000; w &= 0xF0FF; w ^= 0x0101;
  r[0] = (int8)w; r[1] = (int8)(w >> 8);
  l = 0xFFFFFF; l += 1; l -= 0x10000; l += 0x7F000000; l ^= 0x80000001;
  r[2] = (int8)l; r[3] = (int8)(l >> 8); r[4] = (int8)(l >> 16); r[5] = (int8)(l >> 24);
  gw = 0xFFFF; gw += 2; gl = 0; gl -= 1; gs = -2; gs += 300; gs -= 1000;
  r[6] = (int8)gw + (int8)(gw >> 8); r[7] = (int8)(gl >> 24) + (int8)gl; r[8] = (int8)gs; r[9] = (int8)(gs >> 8);
  hw = 0x00FF; hw += 0x0F01; ul = 0xFFFF; ul += 0x10001; ul &= 0xFF00FF;
  r[10] = (int8)(hw >> 8) + (int8)hw; r[11] = (int8)(ul >> 16) + (int8)ul + (int8)(ul >> 8);
  sl = -1; sl += 0x100; sl -= 0x1000000;
  r[12] = (int8)(sl >> 24); r[13] = (int8)(sl >> 8);
  w = 5; w += 0x100; w++; w += 0x100;
  r[14] = (int8)(w >> 8) + (int8)w;
  l = 0x7FFFFFFF; l += 1; r[15] = (int8)(l >> 24) + (l > 0x7FFFFFFF);
}
)";

// Globals given a value, then written by a callee (through a global pointer, at an index, by a
// callee's callee, by a function defined after main, through a pointer parameter, inside an
// expression and a loop's test) or by a static local's function, then read.
const char kGlobalsWrittenByCallsThenRead[] = R"(int8 r[16];
#locate r = 0x30
int8 g, h, *gp;
int8 ga[4];
int16 w;
struct pair { int8 a; int16 b; } s;
void later(void);
void put(int8 *p) { *p = 0x66; }
void via_gp(void) { *gp = 9; }
void set_idx(int8 k) { ga[k] = 0x44; }
void inner(void) { g = 0x21; s.b = 0x3456; }
void outer(void) { inner(); }
void bump_w(void) { w += 0x101; }
int8 next(void) { static int8 n = 3; n++; return n; }
int8 add_h(int8 v) { h = h + v; return h; }
void main(void) {
  int8 k, x, z;
  for (z = 0; z < 16; z++) r[z] = 0;
  g = 1; gp = &g; via_gp(); r[0] = g;
  ga[2] = 5; k = 2; set_idx(k); r[1] = ga[2];
  g = 2; s.b = 7; outer(); r[2] = g; r[3] = s.b >> 8;
  h = 3; later(); r[4] = h;
  r[5] = next(); r[6] = next();
  w = 0x1FF; bump_w(); r[7] = w; r[8] = w >> 8;
  g = 4; put(&g); r[9] = g;
  h = 5; x = add_h(2) + h; r[10] = x;
  h = 6; if (add_h(1) == 7) r[11] = h + 1;
  ga[0] = 1; ga[1] = 2; set_idx(0); r[12] = ga[0] + ga[1];
  g = 8; k = g; outer(); r[13] = k + g;
  h = 9; for (k = 0; k < 3; k++) { r[14] += h; later(); }
  g = 10; while (g == 10) outer(); r[15] = g;
}
void later(void) { h = 0x55; }
)";

// Globals stored twice, the first value read between by a callee (or its callee), through a
// pointer, by a later pass of a loop, at a run-time index or as the bytes of a word.
const char kGlobalsStoredAgainAfterAReader[] = R"(int8 r[16];
#locate r = 0x30
int8 g, h, *gp;
int8 ga[4];
int16 w;
int8 snap;
int8 show(void) { return g; }
void copy(void) { snap = g; }
void copy2(void) { copy(); }
void later(void);
void main(void) {
  int8 i, *p, z;
  for (z = 0; z < 16; z++) r[z] = 0;
  g = 4; r[0] = show(); g = 5;
  g = 6; copy(); g = 7; r[1] = snap;
  g = 8; gp = &g; r[2] = *gp; g = 9;
  g = 10; for (i = 0; i < 3; i++) { r[3] += g; g = i + 20; }
  g = 11; copy2(); g = 12; r[4] = snap;
  ga[1] = 13; i = 1; r[5] = ga[i]; ga[1] = 14;
  h = 15; later(); h = 16;
  w = 0x1234; p = (int8 *)&w; r[6] = *p; r[7] = p[1]; w = 0x5678;
  g = 17; if (r[0] == 4) r[8] = g; g = 18;
  g = 19; i = 0; do { r[9] += g; g = 1; } while (++i < 2);
  r[10] = g; r[11] = h; r[12] = w; r[13] = ga[1];
}
void later(void) { r[14] = h; }
)";

// Stores into an array at a run-time index between values given earlier and their reads: locals
// beside a local array, a[i++] = f(..), a[a[1]] = v, the bytes of a union under its words, an
// array member beside its structure's scalars, a pointer to an element, compound steps.
const char kIndexedStoresBesideKnownValues[] = R"(int8 r[16];
#locate r = 0x30
int8 a[4], b[4];
union u { int8 by[4]; int16 wo[2]; } un;
struct st { int8 x; int8 arr[3]; int8 y; } s;
int8 f(int8 v) { return v + 3; }
void main(void) {
  int8 i, j, x, y, la[3], *p, z;
  for (z = 0; z < 16; z++) r[z] = 0;
  x = 5; y = 6; i = 1; la[0] = 1; la[1] = 2; la[2] = 3;
  la[i] = 9; r[0] = x + y + la[0] + la[1];
  a[0] = 1; a[1] = 2; a[2] = 3; a[3] = 0;
  i = 2; a[i] = a[0] + a[1]; r[1] = a[2] + a[0];
  i = 0; a[i++] = f(4); r[2] = i; r[3] = a[0];
  a[a[1]] = 7; r[4] = a[2] + a[1];
  un.wo[0] = 0x1234; un.wo[1] = 0; j = 1; un.by[j] = 0x56; r[5] = un.wo[0] >> 8; r[6] = un.wo[0];
  s.x = 1; s.y = 2; j = 2; s.arr[j] = 0x40; r[7] = s.x + s.y + s.arr[2];
  p = &a[3]; *p = 8; j = 3; a[j] = 11; r[8] = *p;
  b[0] = 1; b[1] = 2; b[2] = 5; b[3] = 6; j = 1; a[j] = b[j] + b[j - 1]; r[9] = a[1] + b[1];
  x = 1; a[x] = x; x = 2; r[10] = a[1] + x;
  i = 3; a[i] = a[i - 1] * 2; r[11] = a[3];
  i = 1; b[i] += b[i + 1] + i; r[12] = b[1];
  i = 0; j = 0; a[i] = 0x10; b[j] = a[i] + 1; r[13] = a[0] + b[0];
}
)";

// Stores at a run-time index whose value reads elements of the same or another bank's array, calls
// a function that writes the array, reads bit elements or divides (routines move FSR), or
// indexes by an element; two-byte elements.
const char kStoredValuesReadingTheirArray[] = R"(int8 r[16];
#locate r = 0x30
int8 a[4];
#locate a = 0x50
int8 b[4];
#locate b = 0x70
int16 w[3];
#locate w = 0x18
int1 fl[8];
struct node { int8 id; int16 val; } nodes[2], *np, *nq;
int8 f(int8 v) { a[0] = v; return v + 1; }
void main(void) {
  int8 i, j, k, z;
  for (z = 0; z < 16; z++) r[z] = 0;
  for (z = 0; z < 4; z++) { a[z] = z + 1; b[z] = 0x10 + z; }
  for (z = 0; z < 8; z++) fl[z] = z & 1;
  w[0] = 0x1111; w[1] = 0x2222; w[2] = 0x3333;
  i = 1; j = 2; k = 3;
  a[i] = a[j] + a[k]; r[0] = a[1];
  b[j] = a[i] - b[k]; r[1] = b[2];
  a[i] = f(j); r[2] = a[1]; r[3] = a[0];
  b[k] = fl[i] + fl[j] + b[0]; r[4] = b[3];
  a[j] = b[i] / a[k]; r[5] = a[2];
  a[a[0] & 3] = b[a[3] & 3]; r[6] = a[2];
  w[i] = w[j] + w[0]; r[7] = w[1]; r[8] = w[1] >> 8;
  w[j] += w[i] - 0x100; r[9] = w[2] >> 8;
}
)";

// Members stored through one structure pointer from another, stores whose value is a ?: of
// elements, and an element stored from another store's value.
const char kStoresThroughStructurePointersAndArms[] = R"(int8 r[16];
#locate r = 0x30
int8 a[4];
#locate a = 0x50
int8 b[4];
#locate b = 0x70
int16 w[3];
#locate w = 0x18
int1 fl[8];
struct node { int8 id; int16 val; } nodes[2], *np, *nq;
int8 f(int8 v) { a[0] = v; return v + 1; }
void main(void) {
  int8 i, j, k, z;
  for (z = 0; z < 16; z++) r[z] = 0;
  for (z = 0; z < 4; z++) { a[z] = z + 1; b[z] = 0x10 + z; }
  for (z = 0; z < 8; z++) fl[z] = z & 1;
  w[0] = 0x1111; w[1] = 0x2222; w[2] = 0x3333;
  i = 1; j = 2; k = 3;
  nodes[0].id = 1; nodes[1].id = 2; nodes[0].val = 0x0102; nodes[1].val = 0x0304;
  np = &nodes[0]; nq = &nodes[1];
  np->val = nq->val + np->id; r[10] = nodes[0].val; r[11] = nodes[0].val >> 8;
  nq->id = np->id + b[i]; r[12] = nodes[1].id;
  b[i] = (a[j] > a[k]) ? a[0] : b[j]; r[13] = b[1];
  a[k] = i ? b[j] : a[j]; r[14] = a[3];
  k = 0; b[k] = a[k] = 0x5A; r[15] = b[0] + a[0];
}
)";

// Two-byte elements through FSR in arrays of several banks: compound steps, sums of elements of
// other banks.
const char kWordElementsThroughFsrAcrossBanks[] = R"(int16 r[6];
#locate r = 0x30
int16 wa[4];
#locate wa = 0x50
int16 wb[3];
#locate wb = 0x1A
int16 wc[2];
#locate wc = 0x7C
void main(void) {
  int8 i, j;
  i = 1; j = 0; r[0] = 0; r[1] = 0; r[2] = 0; r[3] = 0; r[4] = 0; r[5] = 0;
  wa[0] = 0x0102; wa[1] = 0x0304; wa[2] = 0xFFFF; wa[3] = 0x8000;
  wb[0] = 0xAAAA; wb[1] = 0x0101; wb[2] = 0x7FFF; wc[0] = 3; wc[1] = 0xFF00;
  wa[i] += wa[j]; r[0] = wa[1];
  wb[i] = wa[i] - wb[j]; r[1] = wb[1];
  wc[j] = wb[i + 1] + wa[i + 2]; r[2] = wc[0];
  wa[j] ^= wc[i]; r[3] = wa[0];
}
)";

// Two-byte elements of arrays in several banks or-ed and compared through FSR.
const char kWordElementsComparedThroughFsr[] = R"(int16 r[6];
#locate r = 0x30
int16 wa[4];
#locate wa = 0x50
int16 wb[3];
#locate wb = 0x1A
int16 wc[2];
#locate wc = 0x7C
void main(void) {
  int8 i, j;
  i = 1; j = 0; r[0] = 0; r[1] = 0; r[2] = 0; r[3] = 0; r[4] = 0; r[5] = 0;
  wa[0] = 0x0102; wa[1] = 0x0304; wa[2] = 0xFFFF; wa[3] = 0x8000;
  wb[0] = 0xAAAA; wb[1] = 0x0101; wb[2] = 0x7FFF; wc[0] = 3; wc[1] = 0xFF00;
  r[4] = wb[i] | wc[j];
  r[5] = 0;
  if (wa[i] > wb[i]) r[5] += 1;
  if (wc[i] != 0) r[5] += 2;
  if (wa[j + 3] < wc[j]) r[5] += 4;
}
)";

// Four-byte elements and the members of a structure in the top bank through a pointer.
const char kLongElementsAndMembersThroughFsr[] = R"(int32 r[3];
#locate r = 0x30
int32 la[2];
#locate la = 0x58
struct rec { int8 tag; int16 w; int32 d; } rc;
#locate rc = 0x70
struct rec *rp;
void main(void) {
  int8 i, j;
  i = 1; j = 0; r[2] = 0;
  la[0] = 0x11223344; la[1] = 0x55667788;
  la[i] = la[j] + 0x100; r[0] = la[1];
  rc.d = 0x01020304; rc.w = 0x7F7F; rc.tag = 9; rp = &rc;
  rp->d += rp->w; rp->w = rp->tag | 0x8000; r[1] = rp->d ^ rp->w;
}
)";

// Globals stored twice, the first value read by the second store's own call, a callee's callee
// defined after main, a branch, a jump, a global pointer or the bytes of a word; a callee that
// returns between its two stores.
const char kGlobalsStoredAgainBehindReads[] = R"(int8 r[16];
#locate r = 0x30
int8 g, h, *gp;
int16 w;
int8 lastg;
int8 plus(void) { return g + 1; }
void keep(void) { lastg = g; }
void later(void);
void setter(int8 c) { g = 0x11; if (c) return; g = 0x12; }
void tail(void) { h = 0x21; }
void main(void) {
  int8 i, c, *bp;
  for (i = 0; i < 16; i++) r[i] = 0;
  gp = &g; c = 1;
  g = 1; g = plus(); r[0] = g;
  g = 2; g = g + plus(); r[1] = g;
  g = 3; later(); g = 4; r[2] = lastg;
  g = 5; if (c) r[3] = g; g = 6;
  g = 7; goto skip;
  g = 8;
skip:
  r[4] = g; g = 9;
  setter(c); r[5] = g; setter(0); r[6] = g;
  tail(); r[7] = h;
  g = 10; r[8] = *gp; g = 11;
  w = 0x1234; bp = (int8 *)&w; *bp = 0x56; r[9] = w >> 8; r[10] = w;
  w = 0x1111; *bp = 0x22; w = w + 1; r[11] = w;
  g = 12; for (i = 0; i < 2; i++) { r[12] += g; g = 13; }
  g = 14; switch (c) { case 1: r[13] = g; case 2: g = 15; break; default: g = 16; }
  g = 17; c = (r[14] = g) + 1; g = 18; r[15] = c;
}
void later(void) { keep(); }
)";

// Globals stored, then changed by compound steps, built-ins, negation, casts and chained
// stores that read the value before the next store.
const char kGlobalsStoredAfterStepsAndOperations[] = R"(#ifndef __LUSK__
#define bit_set(x, b) ((x) |= (1 << (b)))
#define bit_clear(x, b) ((x) &= ~(1 << (b)))
#define swap(x) ((x) = (int8)((int8)(x) << 4 | (int8)(x) >> 4))
#define make8(v, i) ((int8)((v) >> (8 * (i))))
#define make16(h, l) ((int16)((int16)(int8)(h) << 8 | (int8)(l)))
#endif
int16 r[8];
int8 q[16];
#locate r = 0x30
#locate q = 0x50
int8 g, h;
int16 w;
int32 l;
signed int8 s;
int1 b;
void main(void) {
  int8 i;
  r[6] = 0; r[7] = 0; q[7] = 0; q[8] = 0; q[9] = 0; q[10] = 0; q[12] = 0; q[13] = 0;
  g = 5; g += 2; q[0] = g;
  g = 5; g -= 1; g <<= 1; q[1] = g;
  g = 5; g |= 0x10; g ^= 3; q[2] = g;
  g = 0x12; swap(g); q[3] = g;
  g = 4; bit_set(g, 0); q[4] = g;
  g = 6; g = -g; q[5] = g;
  g = 6; g = ~g; q[6] = g;
  w = 0x1234; w <<= 4; r[0] = w;
  w = 0x1234; w = (int8)w; r[1] = w;
  s = -3; w = 0x1234; w = (int16)s; r[2] = w;
  w = 0x1234; w = make16(make8(w, 0), 0x56); r[3] = w;
  g = 1; h = g = 7; q[11] = h + g;
  l = 0x12345678; l >>= 8; r[4] = l;
  l = 0x12345678; l = l * 2; r[5] = l >> 16;
  b = 1; b = !b; q[14] = b;
  g = 9; i = 3; g = g / i; q[15] = g;
}
)";

// Globals stored twice where the first stored value has side effects: steps, calls, pointer
// walks, assignments inside the value.
const char kDroppedStoresWithSideEffects[] = R"(int8 r[16];
#locate r = 0x30
int8 g, h, a[4], *p;
int16 w, hw;
int8 count;
int8 bump(void) { count++; return count; }
void main(void) {
  int8 i, k;
  for (i = 0; i < 16; i++) r[i] = 0;
  a[0] = 1; a[1] = 2; a[2] = 3; a[3] = 4; count = 0; hw = 0;
  h = 1; g = h++; g = 3; r[0] = h + g;
  g = bump(); g = 4; r[1] = count + g;
  i = 0; g = a[i++]; g = 5; r[2] = i + g;
  p = &a[0]; g = *p++; g = 6; r[3] = *p + g;
  g = (h = 9); g = 7; r[4] = h + g;
  g = --h; g = 8; r[5] = h;
  w = hw++; w = 1; r[6] = hw;
  w = (hw += 0x100); w = 2; r[7] = hw >> 8;
  k = 3; g = k-- + bump(); g = 9; r[8] = k + count;
  g = a[1] = 0x22; g = 1; r[9] = a[1];
  g = (a[2] ^= 0x30); g = 2; r[10] = a[2];
  g = bump() + bump(); g = 3; r[11] = count;
  r[12] = g + h;
}
)";

// Elements and members given values, then changed at a run-time index, through pointers, by
// callees, memset, a union's other member, loops, and an index read from the array itself.
const char kKnownElementsChangedElsewhere[] = R"(int8 r[16];
#locate r = 0x30
int8 a[4], *p;
int16 w[2];
struct cell { int8 n; int8 m; } cells[2], *cp;
union u { int16 wo; int8 by[2]; } un;
int8 m2[2][2];
void put(int8 *q) { q[1] = 0x44; }
void seta(void) { a[3] = 0x33; }
void main(void) {
  int8 i, j, z;
  for (z = 0; z < 16; z++) r[z] = 0;
  a[0] = 1; a[1] = 2; a[2] = 5; a[3] = 0;
  i = 2; a[i] = 7; r[0] = a[2];
  p = &a[0]; p[1] = 8; r[1] = a[1];
  p = a; *(p + 3) = 9; r[2] = a[3];
  cells[1].n = 5; cp = &cells[1]; cp->n = 6; r[3] = cells[1].n;
  cells[0].m = 1; i = 0; cells[i].m |= 0x10; r[4] = cells[0].m;
  a[1] = 3; put(a); r[5] = a[1];
  a[3] = 4; seta(); r[6] = a[3];
  a[2] = 5; memset(a, 0x0C, 4); r[7] = a[2];
  un.wo = 0x1234; un.by[0] = 0x56; r[8] = un.wo;
  un.by[1] = 5; un.wo = 0x789A; r[9] = un.by[1];
  w[1] = 0x1234; p = (int8 *)&w[1]; *p = 0; r[10] = w[1] + (w[1] >> 8);
  a[2] = 1; a[1] = 0; a[a[2]] = 9; r[11] = a[1];
  m2[1][0] = 3; i = 1; j = 0; m2[i][j] = 4; r[12] = m2[1][0];
  a[0] = 1; for (i = 0; i < 3; i++) a[i] = i + 10; r[13] = a[0];
  a[0] = 1; while (a[0] < 5) a[0]++; r[14] = a[0];
  a[1] = 2; i = 1; a[i]++; a[i] += 2; r[15] = a[1];
}
)";

// Elements given values, then changed through a #byte alias, inline assembly, swap, bit_set,
// memcpy, members of elements at run-time indexes, arms of an if, a switch and a loop.
const char kKnownElementsUnderOtherNames[] = R"(#ifndef __LUSK__
#define bit_set(x, b) ((x) |= (1 << (b)))
#define swap(x) ((x) = (int8)((int8)(x) << 4 | (int8)(x) >> 4))
#endif
int8 r[12];
#locate r = 0x30
int8 a[4];
int8 b[4];
struct cell { int8 n; int16 v; } cs[2];
#ifdef __LUSK__
#locate a = 0x50
#byte a2 = 0x52
#else
#define a2 a[2]
#endif
void via_asm(void) {
#ifdef __LUSK__
#asm
  MOVLW 0x66
  MOVWF a2
#endasm
#else
  a[2] = 0x66;
#endif
}
void main(void) {
  int8 i;
  a[3] = 0;
  a[2] = 5; a2 = 7; r[0] = a[2];
  a[2] = 5; via_asm(); r[1] = a[2];
  a[1] = 0x12; swap(a[1]); r[2] = a[1];
  a[0] = 1; bit_set(a[0], 6); r[3] = a[0];
  b[0] = 1; b[1] = 2; memcpy(b, a, 2); r[4] = b[0]; r[5] = b[1];
  cs[1].v = 0x0102; i = 1; cs[i].v += 0x0101; r[6] = cs[1].v; r[7] = cs[1].v >> 8;
  cs[0].n = 3; i = 0; cs[i].v = 0; r[8] = cs[0].n;
  b[3] = 9; i = 3; if (r[0] == 7) b[i] = 1; r[9] = b[3];
  b[2] = 4; switch (r[1]) { case 0x66: b[2] = 5; break; default: break; } r[10] = b[2];
  b[0] = 8; i = 0; do { b[i] = b[i] + 1; } while (b[0] < 10); r[11] = b[0];
}
)";

// Statements after a goto, break, continue or return, reached again by a label, a case or a
// loop's test.
const char kStatementsAfterJumpsReachedAgain[] = R"(int8 r[16];
#locate r = 0x30
int8 g;
void main(void) {
  int8 i, n, c, k;
  for (i = 0; i < 16; i++) r[i] = 0;
  n = 0; c = 2;
  goto skip;
  n = 5;
back:
  n = n + 1;
skip:
  if (n < 3) goto back;
  r[0] = n;
  switch (c) { case 1: n = 1; break; n = 9; case 2: n = 2; break; k = 1; default: n = 3; }
  r[1] = n;
  for (i = 0, k = 0; i < 4; i++) { if (i & 1) continue; k++; continue; k = 100; }
  r[2] = k;
  i = 0; do { i++; if (i < 3) continue; break; i = 50; } while (i < 10);
  r[3] = i;
  k = 0;
  while (1) { k++; if (k == 4) break; else continue; k = 77; }
  r[4] = k;
  n = 0;
  { goto in2; n = 1; { in2: n = n + 2; } n = n + 4; }
  r[5] = n;
  c = 3; n = 0;
  switch (c) { default: n = 1; break; case 3: n = 2; goto out; n = 9; case 4: n = 3; }
out:
  r[6] = n;
  g = 0;
  if (c) { g = 1; goto end1; g = 2; end1: g = g + 10; }
  r[7] = g;
  k = 0;
  for (i = 0; i < 3; i++) { switch (i) { case 0: k += 1; continue; case 1: k += 2; break; k = 99; default: k += 4; } k += 8; }
  r[8] = k;
}
)";

// Globals given a value, then changed by a callee through a #byte alias, inline assembly,
// memset, bit_set, a structure pointer parameter, a loop counter, a function pointer, strcpy
// and a call inside a comma expression.
const char kGlobalsChangedByCalleesUnderOtherNames[] = R"(#ifndef __LUSK__
#define bit_set(x, b) ((x) |= (1 << (b)))
#define bit_clear(x, b) ((x) &= ~(1 << (b)))
#endif
int8 r[16];
#locate r = 0x30
int8 g, h, buf[4];
#ifdef __LUSK__
#locate g = 0x18
#byte galias = 0x18
#else
#define galias g
#endif
int16 w;
struct pair { int8 a; int8 b; } pr;
void (*fp)(void);
void by_alias(void) { galias = 0x31; }
void by_asm(void) {
#ifdef __LUSK__
#asm
  MOVLW 0x42
  MOVWF h
#endasm
#else
  h = 0x42;
#endif
}
void by_memset(void) { memset(buf, 7, 4); }
void by_bits(void) { bit_set(g, 7); bit_clear(h, 0); }
void by_member(struct pair *s) { s->b = 0x24; }
void by_word(void) { w = 0x0203; }
void by_counter(void) { for (h = 0; h < 5; h++) ; }
void main(void) {
  int8 z;
  for (z = 0; z < 16; z++) r[z] = 0;
  g = 1; by_alias(); r[0] = g;
  h = 2; by_asm(); r[1] = h;
  buf[1] = 3; by_memset(); r[2] = buf[1];
  g = 1; h = 3; by_bits(); r[3] = g; r[4] = h;
  pr.a = 1; pr.b = 2; by_member(&pr); r[5] = pr.b;
  w = 0x0101; by_word(); r[6] = w; r[7] = w >> 8;
  h = 9; by_counter(); r[8] = h;
  g = 4; fp = by_alias; (*fp)(); r[9] = g;
  h = 6; fp = by_counter; (*fp)(); r[10] = h;
  g = 2; strcpy(buf, "ab"); r[11] = buf[0] + g;
  g = 5; if (g == 5) by_alias(); r[12] = g;
  g = 6; r[13] = g + (by_alias(), g);
}
)";

// Stores at run-time indexes over elements given values before: through a pointer to the
// array, structure members, words, rows of a two-dimensional array, indexes with known parts,
// compound steps.
const char kIndexedStoresIntoElementsAndRows[] = R"(int8 r[16];
#locate r = 0x30
int8 a[4];
#locate a = 0x50
int8 b[4], *bp;
struct cell { int8 n; int8 m; } cells[3];
int16 w[2];
int8 m2[2][2];
int8 idx(int8 v) { return v; }
void main(void) {
  int8 i, j, k, y, z;
  for (z = 0; z < 16; z++) r[z] = 0;
  a[1] = 5; i = 1; a[i] = 6; r[0] = a[1];
  b[0] = 3; b[2] = 4; bp = &b[0]; i = 2; bp[i] = 8; r[1] = b[2];
  cells[1].m = 3; y = 4; i = 1; cells[i].n = 9; r[2] = cells[1].m + y; r[3] = cells[1].n;
  w[0] = 0x1234; i = 1; w[i] = 0x5678; r[4] = w[0] >> 8; i = 0; w[i] = 0x9ABC; r[5] = w[0];
  m2[1][0] = 2; m2[1][1] = 0; i = 1; j = 1; m2[i][j] = 5; r[6] = m2[1][0] + m2[1][1];
  a[2] = 1; y = 3; i = 3; a[i - 1] = 4; r[7] = a[2] + y;
  a[0] = 9; a[1] = 9; k = 0; i = 0; a[i + k] = 1; a[i + 1] = 2; r[8] = a[0] + a[1];
  a[3] = 7; i = idx(3); a[i] = 8; r[9] = a[3];
  a[0] = 1; i = 0; a[i]++; r[10] = a[0];
  a[1] = 1; i = 1; a[i] += 5; r[11] = a[1];
  b[1] = 2; bp = &b[1]; i = 1; b[i] = 6; r[12] = *bp;
  a[2] = 3; i = 5; a[i & 3] = 0x11; a[(i - 3) & 3] |= 0x20; r[13] = a[1] + a[2];
  cells[2].m = 1; i = 2; cells[i].m = cells[i].m + 2; r[14] = cells[2].m;
  a[0] = 4; i = 0; j = 0; a[i] = a[j] * 2; r[15] = a[0];
}
)";

// One-byte values stored through FSR into every bank, the address taken from an element, a
// pointer array and another store's pointer.
const char kStoresThroughFsrFromPointerArrays[] = R"(int8 r[16];
#locate r = 0x30
int8 a[4];
#locate a = 0x50
int16 w[2];
#locate w = 0x58
int8 b[4];
int8 *pa[2];
int16 *pw;
struct cell { int8 n; int16 v; } cl[2], *cp;
void main(void) {
  int8 i, j, x, y;
  int16 t;
  for (i = 0; i < 16; i++) r[i] = 0;
  for (i = 0; i < 4; i++) { a[i] = i; b[i] = i + 4; }
  w[0] = 0x0102; w[1] = 0x0304;
  i = 1; j = 2; x = 0x11;
  a[i] = x + 1; r[0] = a[1];
  a[b[0] & 3] = a[j] + 5; r[1] = a[0];
  pa[0] = &a[2]; pa[1] = &b[3];
  *pa[i] = a[i] ^ 0x40; r[2] = b[3];
  *pa[i - 1] = *pa[i] + 1; r[3] = a[2];
}
)";

// Two-byte elements and members stored through FSR whose stored values are used again: chained
// and nested assignments, a structure pointer, run-time indexes of both sides.
const char kStoresThroughFsrWhoseValuesAreUsedAgain[] = R"(int8 r[16];
#locate r = 0x30
int8 a[4];
#locate a = 0x50
int16 w[2];
#locate w = 0x58
int8 b[4];
int8 *pa[2];
int16 *pw;
struct cell { int8 n; int16 v; } cl[2], *cp;
void main(void) {
  int8 i, j, x, y;
  int16 t;
  for (i = 0; i < 16; i++) r[i] = 0;
  for (i = 0; i < 4; i++) { a[i] = i; b[i] = i + 4; }
  w[0] = 0x0102; w[1] = 0x0304;
  i = 1; j = 2; x = 0x11;
  w[i] = w[0] + x; r[4] = w[1]; r[5] = w[1] >> 8;
  pw = &w[0]; *pw = w[i] - 1; r[6] = w[0];
  t = (w[j - 1] = 0x4567); r[7] = t >> 8; r[8] = t;
  y = (a[j] = x + 2); r[9] = y + a[2];
  cp = &cl[1]; cp->v = w[i]; cl[i].n = a[j]; r[10] = cl[1].v; r[11] = cl[1].n;
  cl[j - 1].v = cp->v + 0x100; r[12] = cl[1].v >> 8;
  b[i] = (a[i] = 7) + (a[j] = 8); r[13] = b[1] + a[1] + a[2];
  r[14] = (b[j] = a[i] + a[j]) + 1;
  r[15] = b[2];
}
)";

// Two-byte values formed in W or read through FSR, stored through FSR into arrays of the upper
// banks.
const char kWordValuesFormedBeforeFsr[] = R"(int16 r[6];
#locate r = 0x30
int16 w[3];
#locate w = 0x58
int16 v[2];
#locate v = 0x74
int16 x, y;
int8 bytes[2];
void setxy(int16 a, int16 b) { x = a; y = b; }
void main(void) {
  int8 i, j;
  setxy(0x1234, 0x0101);
  i = 1; j = 0;
  w[0] = 0x1111; w[1] = 0x2222; w[2] = 0x3333; v[0] = 0x4444; v[1] = 0x5555;
  w[i] = x + y; r[0] = w[1];
  v[j] = w[i] - y; r[1] = v[0];
  w[i + 1] = v[j]; r[2] = w[2];
  v[i] = (w[j] = x ^ y) + 1; r[3] = v[1]; r[4] = w[0];
  bytes[0] = 0x12; bytes[1] = 0x34;
  w[j] = bytes[i] + x; r[5] = w[0];
}
)";

// Four-byte copies and compound steps between an element reached through FSR and registers of
// other banks.
const char kLongMovesBetweenFsrAndOtherBanks[] = R"(int32 r[2];
#locate r = 0x30
int32 la[2];
#locate la = 0x50
int32 gl;
#locate gl = 0x70
int16 gw;
#locate gw = 0x38
void main(void) {
  int8 i;
  i = 1;
  la[0] = 0x01020304; la[1] = 0x10203040; gl = 0x0A0B0C0D; gw = 0x1111;
  gl = la[i]; r[0] = gl;
  la[i - 1] = gl + 0x01010101; r[1] = la[0];
  gl += la[i]; la[i] ^= gl; gw = la[i]; la[0] -= gw;
}
)";

// Four-byte values left in W (the scratch bytes) while elements are copied and stepped through
// FSR beside registers of other banks.
const char kWideValuesInWBesideFsrMoves[] = R"(int32 r[3];
#locate r = 0x30
int32 la[2];
#locate la = 0x50
int32 gl;
#locate gl = 0x70
int32 gm;
#locate gm = 0x58
void main(void) {
  int8 i, j;
  int32 t;
  i = 1; j = 0;
  la[0] = 0x01020304; la[1] = 0x10203040; gl = 0x0A0B0C0D; gm = 0x11111111;
  t = (gl += la[i]) + 1; r[0] = t;
  r[1] = (la[j] = gl) + gm;
  gm = la[i] * 3 + (gl = la[j]);
  r[2] = gm ^ gl;
}
)";

// Elements given values, then changed by a structure copy, callees (through a pointer parameter,
// a global pointer, an index), a loop over a pointer, rotate_left over two elements, bit_clear,
// sprintf and pointer steps.
const char kKnownElementsThroughCopiesAndCallees[] = R"(#ifndef __LUSK__
static void rotate_block(int8 *p, int n, int left) {
  int carry = left ? p[n - 1] >> 7 : p[0] & 1;
  for (int i = 0; i < n; i++) {
    int k = left ? i : n - 1 - i, out = left ? p[k] >> 7 : p[k] & 1;
    p[k] = left ? (int8)(p[k] << 1 | carry) : (int8)(p[k] >> 1 | carry << 7);
    carry = out;
  }
}
#define rotate_left(p, n) rotate_block((int8 *)(p), n, 1)
#define bit_clear(x, b) ((x) &= ~(1 << (b)))
#endif
int8 r[16];
#locate r = 0x30
int8 a[4], *gp;
struct cell { int8 n; int8 m; } cells[2];
char buf[6];
void clear2(int8 *p) { p[2] = 0x5A; }
void via_gp(void) { *gp = 0x3C; }
void at(int8 k, int8 v) { a[k] = v; }
void main(void) {
  int8 i, *p;
  for (i = 0; i < 16; i++) r[i] = 0;
  a[0] = 1; a[1] = 2; a[2] = 3; a[3] = 4;
  cells[0].n = 7; cells[0].m = 8; cells[1].n = 1; cells[1].m = 2;
  cells[1] = cells[0]; r[0] = cells[1].n + cells[1].m;
  a[2] = 3; clear2(a); r[1] = a[2];
  a[1] = 2; gp = &a[1]; via_gp(); r[2] = a[1];
  a[3] = 4; at(3, 0x21); r[3] = a[3];
  a[0] = 5; for (p = a; p < a + 4; p++) *p = 0x11; r[4] = a[0] + a[3];
  a[1] = 0x81; a[2] = 0x01; rotate_left(&a[1], 2); r[5] = a[1]; r[6] = a[2];
  a[0] = 0x0F; i = 0; bit_clear(a[i], 0); r[7] = a[0];
  buf[1] = 'z'; sprintf(buf, "%u", 42); r[8] = buf[1]; r[9] = buf[0];
  a[2] = 6; p = &a[0]; p += 2; *p = 9; r[10] = a[2];
  a[3] = 1; i = 3; while (i) { a[i] = i; i--; } r[11] = a[3] + a[1];
}
)";

// Products and masks by a variable known to be 0 whose other operand has side effects, and
// sign-extending copies of known negative bytes.
const char kKnownZeroOperandsWithSideEffects[] = R"(int8 r[12];
#locate r = 0x30
int8 a[4], n;
int16 w;
int8 bump(void) { n++; return n; }
void main(void) {
  int8 i, k, x;
  signed int8 s;
  int16 t;
  for (i = 0; i < 12; i++) r[i] = 0;
  a[0] = 1; a[1] = 2; a[2] = 3; a[3] = 4; n = 0;
  k = 0; i = 0; x = a[i++] * k; r[0] = x + i;
  x = bump() * k; r[1] = x + n;
  x = (bump() & k) + n; r[2] = x;
  w = 0x1234; t = w * k; r[3] = t + (w & k);
  s = -5; t = s; r[4] = t >> 8; r[5] = t;
  s = -5; if (s < 0) t = s; else t = 1; r[6] = t >> 8;
  i = 2; x = (a[i] & 1) ? 5 : 6; r[7] = x;
  k = 0; for (i = 0; i < 3; i++) { x = a[i] * k; k = k + i; r[8] += x; }
  r[9] = k;
}
)";

// x * 0, x & 0, x - x and x ^ x of every width whose operands step, call or change a global.
const char kCancellingOperationsBesideSideEffects[] = R"(int8 r[16];
#locate r = 0x30
int8 a[4], g, n;
int16 w;
int32 l;
int8 bump(void) { n++; return n; }
int8 setg(void) { g = 9; return 1; }
void main(void) {
  int8 i, x, y;
  for (i = 0; i < 16; i++) r[i] = 0;
  a[0] = 1; a[1] = 2; a[2] = 3; a[3] = 4; n = 0;
  i = 0; r[0] = a[i++] * 0; r[1] = i;
  r[2] = bump() * 0 + n;
  x = 5; r[4] = (x - x) + (x ^ x) + (x & 0);
  w = 0x1234; r[5] = (w - w) + (w ^ w) + (int8)(w * 0);
  l = 0x12345678; r[6] = (l - l) + (l * 0);
  g = 1; x = g; y = setg(); r[7] = x + g + y;
  x = 7; y = x; x = 8; r[9] = y;
  w = 0xFF80; x = w; r[10] = x;
  x = 0x80; w = (signed int8)x; r[11] = w >> 8;
  g = 4; r[12] = g * 0 + (g & 0) + bump() * 0 + n;
}
)";

// Elements in the upper banks of the largest parts stored from and compared with other banks.
const char kElementsInTheLargestPartsUpperBanks[] = R"(int8 r[12];
#locate r = 0x30
#ifdef __PIC16F59__
#define HI1 0xB0
#define HI2 0xF4
#else
#define HI1 0x50
#define HI2 0x74
#endif
int8 a[4];
#locate a = HI1
int16 w[3];
#locate w = HI2
int8 b[3];
void main(void) {
  int8 i, j, k;
  for (i = 0; i < 12; i++) r[i] = 0;
  for (i = 0; i < 4; i++) a[i] = i + 1;
  w[0] = 0x0101; w[1] = 0x0202; w[2] = 0x0303; b[0] = 5; b[1] = 6; b[2] = 7;
  i = 1; j = 2; k = 3;
  a[i] = a[j] + b[i]; r[0] = a[1];
  w[i] = w[j] + a[k]; r[1] = w[1]; r[2] = w[1] >> 8;
  b[j] = (int8)w[i] ^ a[i]; r[3] = b[2];
  w[j] += w[i - 1]; r[4] = w[2] >> 8;
  a[k] = 9; i = 3; r[5] = a[i] + a[0];
  a[0] = 1; a[j] = 2; r[6] = a[0] + a[2];
  w[0] = 0x1234; i = 0; w[i] ^= 0xFF; r[7] = w[0];
  r[8] = (a[1] > a[2]) + (w[1] < w[2]) * 2;
}
)";

// Stores at run-time indexes into an array that a #located byte, a #byte alias and a #located
// word share: each name sees the store.
const char kIndexedStoresOverSharedBytes[] = R"(/* indexed stores over bytes that other names share: #locate and #byte overlaps */
int8 r[8];
#locate r = 0x30
int8 a[4];
#locate a = 0x50
int8 x;
#locate x = 0x52
#byte a3 = 0x53
int16 wv;
#locate wv = 0x51
void main(void) {
  int8 i;
  x = 1; a3 = 2; i = 2; a[i] = 7; r[0] = x; i = 3; a[i] = 9; r[1] = a3;
  wv = 0x1234; i = 1; a[i] = 0x56; r[2] = wv; r[3] = wv >> 8;
  x = 5; i = 3; a[i - 1] = 6; r[4] = x;
  a3 = 1; i = 2; a[i + 1] = 0x21; r[5] = a3 + 1;
  r[6] = 0; r[7] = 0;
}
)";

// A #located global given a value, then written by callees through an array, an index, a word
// and a structure #located over it, and by an indexed store of the caller.
const char kPlacedGlobalsWrittenByCalleesUnderOtherNames[] = R"(int8 r[8];
#locate r = 0x30
int8 g;
#locate g = 0x18
int8 ovl[2];
#locate ovl = 0x17
int16 wv;
#locate wv = 0x18
struct { int8 lo; int8 hi; } st;
#locate st = 0x18
void by_array(void) { ovl[1] = 5; }
void by_index(int8 k) { ovl[k] = 6; }
void by_word(void) { wv = 0x0907; }
void by_member(void) { st.lo = 8; }
void main(void) {
  g = 1; by_array(); r[0] = g;
  g = 2; by_index(1); r[1] = g;
  g = 3; by_word(); r[2] = g;
  g = 4; by_member(); r[3] = g;
  g = 5; ovl[1] = 10; r[4] = g;
  r[5] = 0; r[6] = 0; r[7] = 0;
}
)";

// Code behind a goto whose label only inline assembly jumps to.
const char kLabelReachedOnlyFromAssembly[] = R"(int8 r[4];
#locate r = 0x30
void main(void) {
  r[0] = 0; r[1] = 0; r[2] = 0; r[3] = 0;
  goto skip;
target:
  r[1] = 0x42;
  goto after;
skip:
#asm
  goto target
#endasm
  r[2] = 0x99;
after:
  r[0] = 1;
}
)";

// Elements and members given values, then written by callees through pointers taken before the
// values were stored, by a pointer walk over the array, and through pointers to a local array.
const char kKnownElementsWrittenThroughEarlierAddresses[] = R"(int8 r[16];
#locate r = 0x30
int8 a[4], *gp;
int16 w[2], *wp;
struct cell { int8 n; int8 m; } cells[2], *cp;
void take(void) { gp = a; wp = &w[1]; cp = &cells[0]; }
void write_a(void) { gp[1] = 7; }
void write_w(void) { *wp = 0x0A0B; }
void write_c(void) { cp->m = 0x33; cp[1].n = 0x44; }
void setm(struct cell *c) { c->m = 5; }
void inc_all(int8 *p, int8 n) { while (n--) { *p = *p + 1; p++; } }
void main(void) {
  int8 i, la[3], *lp;
  for (i = 0; i < 16; i++) r[i] = 0;
  take();
  a[1] = 2; write_a(); r[0] = a[1];
  w[1] = 0x0102; write_w(); r[1] = w[1]; r[2] = w[1] >> 8;
  cells[0].m = 1; cells[1].n = 2; write_c(); r[3] = cells[0].m; r[4] = cells[1].n;
  cells[1].m = 1; setm(&cells[1]); r[5] = cells[1].m;
  a[0] = 1; a[2] = 3; inc_all(a, 3); r[6] = a[0] + a[2];
  lp = &la[1];
  la[1] = 4; la[2] = 5; *lp = 6; r[7] = la[1];
  la[2] = 5; lp[1] = 9; r[8] = la[2];
  la[0] = 1; inc_all(la, 1); r[9] = la[0];
  w[0] = 0x1111; wp = &w[0]; *wp += 1; r[10] = w[0];
  a[3] = 0x10; gp = &a[3]; i = 0; gp[i] |= 1; r[11] = a[3];
  cells[0].n = 3; cp = cells; cp->n++; r[12] = cells[0].n;
  a[2] = 8; for (i = 0; i < 4; i++) gp = &a[i]; *gp = 0x20; r[13] = a[3] + a[2];
}
)";

// Upper bytes cut from words and longs by shifts of whole bytes in the expression that steps
// them (x++, x--, a[i++], x += 1): the slice reads the value before a post-step, after an update.
const char kSlicesOfSteppedValues[] = R"(int8 r[16];
#ifdef __LUSK__
#locate r = 0x30
#endif
int16 gw;
int32 gl;
int16 wa[2];
int8 n;
void out(int8 v) { r[n & 15] = v; n++; }
void main(void) {
  int16 w;
  int32 l;
  int8 b, i;
  n = 0;
  w = 0x00FF; b = w++ >> 8; out(b); out(w >> 8);
  w = 0x0100; b = w-- >> 8; out(b); out(w >> 8);
  l = 0x00FFFFFF; b = l++ >> 24; out(b); out(l >> 24);
  l = 0x01000000; w = l-- >> 16; out(w >> 8); out(l >> 16);
  gw = 0x12FF; b = (gw++ >> 8) + 1; out(b); out(gw >> 8);
  gl = 0x10FFFFFF; w = (gl++ >> 8) ^ 0x0101; out(w >> 8); out(gl >> 24);
  wa[0] = 0x01FF; wa[1] = 0x02FF; i = 0; b = wa[i++] >> 8; out(b); out(i);
  w = 0x34FF; b = (w += 1) >> 8; out(b);
  l = 0xABFFFFFF; b = (l += 1) >> 24; out(b);
  while (n < 16) out(0);
}
)";

// Compound assignments to words and longs through FSR (index, structure pointer, pointer) whose
// right side is narrower (signed and unsigned bytes, a bit) or a constant with whole zero and one
// bytes: the bytes the narrower value widens into change too.
const char kCompoundsThroughFsrWithNarrowerValues[] = R"(int8 r[16];
int8 q[16];
#ifdef __LUSK__
#locate r = 0x30
#locate q = 0x50
#endif
int16 w[3];
int32 l[2];
struct cell { int8 n; int16 v; } cells[2], *cp;
int16 *wp;
int8 i, b;
signed int8 s;
int1 t;
#ifdef __LUSK__
#separate
#endif
void part1(void) {
  w[0] = 0x1234; w[1] = 0x5678; w[2] = 0x9ABC;
  w[i] |= b; r[0] = w[1]; r[1] = w[1] >> 8;
  w[i] |= s; r[2] = w[1]; r[3] = w[1] >> 8;
  w[i] &= b; r[4] = w[1]; r[5] = w[1] >> 8;
  w[i + 1] ^= s; r[6] = w[2]; r[7] = w[2] >> 8;
}
#ifdef __LUSK__
#separate
#endif
void part2(void) {
  w[i] = 0x1234; w[i] &= s; r[8] = w[1]; r[9] = w[1] >> 8;
  w[i] = 0x12FF; w[i] += t; r[10] = w[1]; r[11] = w[1] >> 8;
  w[i] = 0x1200; w[i] -= t; r[12] = w[1]; r[13] = w[1] >> 8;
  w[i] = 0x1234; w[i] |= 0x0100; r[14] = w[1]; r[15] = w[1] >> 8;
}
#ifdef __LUSK__
#separate
#endif
void part3(void) {
  l[i] = 0x11223344; l[i] |= s; q[0] = l[1]; q[1] = l[1] >> 8; q[2] = l[1] >> 16; q[3] = l[1] >> 24;
  l[i] = 0x11223344; l[i] &= 0xFF00FFFF; q[4] = l[1] >> 16; q[5] = l[1] >> 24;
  l[i] = 0x11223344; l[i] &= w[0]; q[6] = l[1] >> 8; q[7] = l[1] >> 16;
  l[i] = 0x112233FF; l[i] += 0x100; q[8] = l[1] >> 8; q[9] = l[1];
}
#ifdef __LUSK__
#separate
#endif
void part4(void) {
  cp = &cells[1]; cp->v = 0x00FF; cp->v |= s; q[10] = cells[1].v >> 8;
  cp->v = 0xFF00; cp->v ^= 0x00FF; q[11] = cells[1].v; q[12] = cells[1].v >> 8;
  wp = &w[0]; *wp = 0x8001; *wp &= 0x7FFF; q[13] = w[0] >> 8; q[14] = w[0];
  *wp = 0x00FF; *wp += 1; q[15] = w[0] >> 8;
}
void main(void) {
  i = 1; b = 0x80; s = -2; t = 1;
  part1(); part2(); part3(); part4();
}
)";

// Shifts of words and longs given constants (by constants and by known variables, chained, of
// casts, cut after) and of globals a call changes between.
const char kShiftsOfKnownWideValues[] = R"(int8 r[16];
int8 q[16];
#ifdef __LUSK__
#locate r = 0x30
#locate q = 0x50
#endif
int8 n;
void out(int8 v) { if (n < 16) r[n] = v; else q[n - 16] = v; n++; }
int32 gl;
int16 gw;
int8 gb;
void bump(void) { gl = gl + 0x01010101; gb++; }
#ifdef __LUSK__
#separate
#endif
void part1(void) {
  int32 l;
  int8 c;
  l = 0x12345679; l = l << 31; out(l >> 24); out(l);
  l = 0x80000001; l = (l >> 31) | (l << 16); out(l); out(l >> 16);
  c = 24; l = 0xFF; l = l << c; out(l >> 24); out(l >> 16);
  gl = 0x00010000; bump(); l = gl >> 8; out(l >> 16); out(l >> 8); out(l);
}
#ifdef __LUSK__
#separate
#endif
void part2(void) {
  int32 l;
  int16 w;
  int8 b;
  signed int16 sw;
  w = 0x8001; l = (int32)w << 15; out(l >> 8); out(l >> 16); out(l >> 24);
  b = 0x81; l = ((int32)b << 24) >> 1; out(l >> 24);
  l = 0x20000000; l = (signed int32)l << 1; out(l >> 24);
  sw = 0x4001; l = (int32)(int16)(sw << 1); out(l >> 8); out(l >> 16);
  l = 0x12345678; out((l >> 28) & 0xF); out((int8)(l >> 8) ^ (l >> 16));
  w = 0xABCD; out((w >> 12) ^ (int8)(w << 4) ^ ((int16)(w << 8) >> 8));
}
#ifdef __LUSK__
#separate
#endif
void part3(void) {
  int32 l;
  int16 w;
  int8 c, b;
  gl = 0xFFFFFFFF; gl <<= 4; gl >>= 8; out(gl >> 24); out(gl);
  gb = 3; l = 0x1000; l <<= gb; bump(); l >>= gb; out(l >> 8);
  c = 31; l = 1; l <<= c; out(l >> 24);
  c = 0; l = 0x55; l <<= c; out(l);
  gw = 0x0180; gw >>= 7; out(gw);
}
#ifdef __LUSK__
#separate
#endif
void part4(void) {
  int32 l;
  int16 w;
  int8 b;
  l = 0x80; l = l << 8 << 8 << 8; out(l >> 24);
  b = 0xF0; out((int8)(b << 4) >> 4);
  b = 0x0F; w = (int16)b << 4; out(w >> 4);
  gl = 0x87654321; l = gl >> 16 >> 8; out(l ^ (l >> 8));
  l = (gl << 4) >> 28; out(l);
  w = gl >> 12; out(w); out(w >> 8);
  l = (int32)(int16)(gl >> 8) << 16; out(l >> 16); out(l >> 24);
}
void main(void) {
  n = 0;
  part1(); part2(); part3(); part4();
  while (n < 32) out(0);
}
)";

// Four-byte sums, differences and logic between registers of three banks, the result also one of
// the operands, through a pointer, then compared, stepped, negated and cut.
const char kWideOperationsBetweenBanks[] = R"(int8 r[16];
int8 q[8];
#ifdef __LUSK__
#locate r = 0x30
#locate q = 0x70
#endif
int8 n;
void out(int8 v) { if (n < 16) r[n] = v; else if (n < 24) q[n - 16] = v; n++; }
void out32(int32 v) { out(v); out(v >> 8); out(v >> 16); out(v >> 24); }
int32 a, b, c, d;
int16 e, f;
#ifdef __LUSK__
#locate a = 0x50
#locate b = 0x18
#locate c = 0x58
#locate d = 0x14
#locate e = 0x1C
#locate f = 0x5C
#endif
int32 *p;
#ifdef __LUSK__
#separate
#endif
void part1(void) {
  c = a + b; out32(c);
  a = b - a; out(a); out(a >> 24);
  d = d - c + a; out(d ^ (d >> 24));
  b = (a & d) | (c ^ b); out(b); out(b >> 16);
}
#ifdef __LUSK__
#separate
#endif
void part2(void) {
  int32 t;
  t = a; a = b; b = t; out(a >> 24); out(b >> 24);
  c = e + f; out(c); out(c >> 8); out(c >> 16);
  d = (int32)e * 2 + a; out(d >> 8);
  p = &a; *p += b; out(a); out(a >> 24);
  p = &d; c = *p - b; out(c); out(c >> 24);
}
#ifdef __LUSK__
#separate
#endif
void part3(void) {
  out((a > b) + (c < d) * 2 + (a == 0x9ABCDEF0) * 4 + (c != b) * 8);
  a = 0x00FFFFFF; a++; out(a >> 24); a--; out((a >> 16) ^ a);
}
#ifdef __LUSK__
#separate
#endif
void part4(void) {
  a = 0x00FFFFFF; c = a; c += 1; out(c >> 24);
  d = -a; out(d ^ (d >> 24));
  b = ~c; out(b >> 24);
  e = a; f = c >> 8; out((e >> 8) ^ (f >> 4));
}
void main(void) {
  n = 0;
  a = 0x89ABCDEF; b = 0x12345678; c = 0xFFFFFFFF; d = 0x80000000; e = 0x8001; f = 0x00FF;
  part1(); part2(); part3(); part4();
  while (n < 24) out(0);
}
)";

// Four-byte operations between banks on parts whose last scratch bytes lie in bank 0 only.
const char kWideValuesBesideBankOnlyScratch[] = R"(int8 r[16];
#ifdef __LUSK__
#locate r = 0x30
#endif
int32 a, b, c;
int16 w[2];
#ifdef __LUSK__
#locate a = 0x50
#locate b = 0x70
#locate c = 0x54
#locate w = 0x74
#endif
int8 n;
void out(int8 v) { r[n & 15] = v; n++; }
int32 mix(int32 x, int32 y) { return (x ^ y) + (x >> 8); }
int32 t;
#ifdef __LUSK__
#separate
#endif
void part1(void) {
  int8 i;
  t = a + b; out(t >> 24); out(t);
  c = (a ^ b) - c; out(c >> 16); out(c >> 24);
  a = b - a; b = a + c; out(a >> 8); out(b >> 24);
  i = 1;
  t = w[i] + a; out(t >> 16); out(t >> 8);
}
#ifdef __LUSK__
#separate
#endif
void part2(void) {
  int8 i;
  i = 1;
  c = mix(a, b) + mix(c, t); out(c); out(c >> 24);
  w[i] += (int16)(a >> 16); out(w[1] >> 8);
  t = (a << 8) | (b >> 24); out(t >> 24);
  b = (c & 0xFFFF0000) | w[0]; out(b >> 16); out(b);
}
void main(void) {
  n = 0;
  a = 0x12345678; b = 0x87654321; c = 0x00FF00FF; w[0] = 0x1234; w[1] = 0xFEDC;
  part1(); part2();
  while (n < 16) out(0);
}
)";

// Wide temporaries alive across calls, in expressions over globals of an upper bank, while the
// callees' own locals and temporaries fill the other banks.
const char kTemporariesAcrossCallsBesideUpperBanks[] = R"(int8 r[16];
#ifdef __LUSK__
#locate r = 0x30
#endif
int32 ga, gb;
int16 gw;
#ifdef __LUSK__
#locate ga = 0x70
#locate gb = 0x74
#locate gw = 0x78
#endif
int8 n;
void out(int8 v) { r[n & 15] = v; n++; }
int32 callee(int32 v) {
  int32 a;
  int8 k;
  a = v ^ 0x5A5A5A5A;
  for (k = 0; k < 3; k++) a = (a << 1) + (int8)(v >> 8);
  return a;
}
int16 inner(int16 w) { int16 u[2]; u[0] = w; u[1] = u[0] ^ (w + 1); return u[1] + gw; }
int32 middle(int32 v) { int32 t; t = (v ^ gb) + inner(v) + (ga & 0xFF00FF00); return t ^ callee(t); }
#ifdef __LUSK__
#separate
#endif
void caller1(void) {
  int32 t, u;
  t = (ga ^ gb) + callee(ga) - (gb >> 3);
  out(t); out(t >> 8); out(t >> 16); out(t >> 24);
  u = (gb + (ga << 2)) ^ (callee(gb) + inner(gw));
  out(u); out(u >> 16);
}
#ifdef __LUSK__
#separate
#endif
void caller2(void) {
  int32 t;
  int16 w;
  t = (ga | gb) - middle(ga + gb) + (gw ^ ga);
  out(t); out(t >> 8); out(t >> 16); out(t >> 24);
  w = (gw + (int16)gb) ^ inner(gw + (int16)ga);
  out(w); out(w >> 8);
}
void main(void) {
  n = 0;
  ga = 0x12345678; gb = 0x9ABCDEF0; gw = 0x1357;
  caller1(); caller2();
  while (n < 16) out(0);
}
)";

// Compound & | ^ through FSR whose right side widens into the upper bytes: a bit, an unsigned
// byte or a zero under & clears them, a negative byte under | sets them; masks that keep them.
const char kCompoundsThroughFsrReachingUpperBytes[] = R"(int8 r[16];
#ifdef __LUSK__
#locate r = 0x30
#endif
int16 w[2];
int32 l[2];
struct cell { int8 n; int16 v; int32 x; } cells[2], *cp;
int8 n;
void out(int8 v) { r[n & 15] = v; n++; }
int8 i, b, z;
signed int8 s;
int1 t, f;
#ifdef __LUSK__
#separate
#endif
void part1(void) {
  w[i] = 0x5678; w[i] &= t; out(w[1]); out(w[1] >> 8);
  w[i] = 0x5678; w[i] &= b; out(w[1] >> 8);
  w[i] = 0x5678; w[i] ^= t; out(w[1] >> 8);
  w[i] = 0x5678; w[i] |= f; out(w[1] >> 8);
  w[i] = 0x5678; w[i] &= 0x00FF; out(w[1] >> 8);
  w[i] = 0x5678; w[i] |= 0xFF00; out(w[1] >> 8);
  w[i] = 0x5678; w[i] &= z; out(w[1] >> 8);
}
#ifdef __LUSK__
#separate
#endif
void part2(void) {
  l[i] = 0x12345678; l[i] &= b; out(l[1] >> 24); out(l[1] >> 8);
  l[i] = 0x12345678; l[i] |= s; out(l[1] >> 16);
  cp = &cells[1]; cp->v = 0x5678; cp->v &= t; out(cells[1].v >> 8);
  cp->x = 0x12345678; cp->x &= 0x000000F0; out(cells[1].x >> 16); out(cells[1].x);
  cp->x = 0x12345678; cp->x ^= b; out(cells[1].x >> 24);
  while (n < 16) out(0);
}
void main(void) {
  n = 0; i = 1; b = 0x3C; z = 0; s = -5; t = 1; f = 0;
  part1(); part2();
}
)";

// Wide values built from bytes, casts and shifts by whole bytes, whose
// zero bytes are combined by XOR, OR and AND; operands in bank 0 and 3,
// results in banks 1 and 2. Beside them what must stay: a zero test of the
// combination, a value stored through a pointer inside the expression, a
// result used again in W, a byte chosen by a condition.
const char kZeroBytesOfWideValues[] = R"(int8 r[16];
#ifdef __LUSK__
#locate r = 0x30
#endif
int8 n;
void out(int8 v) { r[n & 15] = v; n++; }
int8 hi, lo, m;
int16 w, v, u;
int32 b, s, t;
#ifdef __LUSK__
#locate hi = 0x10
#locate lo = 0x11
#locate w = 0x12
#locate b = 0x14
#locate m = 0x70
#locate v = 0x71
#locate s = 0x73
#locate t = 0x50
#locate u = 0x54
#endif
#ifdef __LUSK__
#separate
#endif
void words(void) {
  w = ((int16)hi << 8) | lo; out(w); out(w >> 8);
  v = ((int16)lo << 8) ^ hi; out(v >> 8);
  u = ((int16)m << 8) & ((int16)hi | lo); out(u >> 8);
  w ^= (int16)hi << 8; out(w >> 8);
  v = (v >> 8) | ((int16)m << 8);
}
#ifdef __LUSK__
#separate
#endif
void longs(void) {
  s ^= (b >> 16) ^ (b << 24);
  t = ((int32)hi << 24) | lo; out(t >> 24); out(t);
  t = ((int32)m << 8) ^ b; out(t >> 8); out(t >> 16);
  t = (b << 16) ^ (b >> 16) ^ (int32)w; out(t >> 8); out(t >> 24);
  t = ((int32)lo << 16) & (b | 0xFF00); out(t >> 16);
}
#ifdef __LUSK__
#separate
#endif
void kept(void) {
  int8 *p;
  if ((((int16)hi << 8) ^ w) == 0) out(1); else out(2);
  if ((((int16)lo << 8) | m) == 0) out(3); else out(4);
  p = &m; t = ((int32)lo << 16) | (*p = hi); out(t >> 16);
  w = (int16)lo << 8; v = w | hi; out(v ^ w);
  u = ((int16)(m ? hi : lo) << 8) | (lo ? m : 0);
}
void main(void) {
  n = 0; hi = 0xA5; lo = 0x3C; m = 0x81;
  w = 0x8001; v = 0x00FF; b = 0x12345678; s = 0x89ABCDEF;
  words(); longs(); kept();
}
)";

// The value of an assignment or compound assignment into a wide element or
// pointer target (stored through FSR) used again: stored into a variable,
// an element or a member, passed to a call, tested, returned, chained.
// Values whose carries cross every byte.
const char kWideStoresHead[] = R"(int8 r[16];
int8 q[16];
#ifdef __LUSK__
#locate r = 0x30
#locate q = 0x50
#endif
int16 w[3];
int16 *p;
int16 v, k[2];
int8 n, j, x, y;
void put(int8 b) { if (n < 16) r[n] = b; else q[n & 15] = b; n++; }
void out(int16 a) { put(a); put(a >> 8); }
int16 bump(int8 i) { return w[i] += x; }
#ifdef __LUSK__
#separate
#endif
)";
const std::string kWideValuesOfStoresThroughFsr = std::string(kWideStoresHead) + R"(void part1(void) {
  w[j] = 0x00FF; v = (w[j] += x); out(v);
  v = (w[j] = x + 300); out(v);
  p = &w[2]; *p = 0x7FFF; k[0] = (*p += 5); out(k[0]);
  w[j] = 0x8000; k[1] = (w[j] -= x); out(k[1]);
  w[j] = 0x1234; v = (w[j] &= 0xF0F0); out(v);
  w[j] = 0x1234; v = (w[j] |= 0x8001); out(v);
  w[j] = 0xFFFF; v = (w[j] ^= 0x0F0F); out(v);
  w[j] = 0x0FFF; v = (w[j] <<= 4); out(v);
}
void main(void) {
  n = 0; j = 1; x = 1; y = 0x81;
  part1();
  while (n < 32) put(0);
}
)";

// The same used as an argument, in a condition, returned, chained.
const std::string kWideValuesOfStoresThroughFsrUsedAgain = std::string(kWideStoresHead) + R"(void part1(void) {
  w[j] = 0xF001; v = (w[j] >>= 3); out(v);
  w[j] = 0x5555; v = (w[j] *= 3); out(v);
  w[j] = 0x00FF; out(w[j] += x);
  w[j] = 0x00FE; if ((w[j] += x) > 0x0100) put(1); else put(2);
  w[j] = 0xFFFF; out(bump(j));
  v = k[j] = w[0] = 0x1FF; out(v); out(k[1]);
}
#ifdef __LUSK__
#separate
#endif
void part2(void) {
  w[j] = 0x7FFF; p = &w[j]; v = (*p += y); out(v);
  w[j] = 0x01FF; k[j] = (w[j] += x); out(k[1]);
}
void main(void) {
  n = 0; j = 1; x = 1; y = 0x81;
  part1(); part2();
  while (n < 32) put(0);
}
)";

// The same at an index the compiler works out from a variable it knows
// the value of (the element then named directly): an update whose constant
// leaves the low byte alone is made in place only where nothing reads the
// whole value it leaves in W.
const std::string kWideValuesOfStoresAtKnownIndexes = std::string(kWideStoresHead) + R"(void part1(void) {
  int8 g;
  signed int16 s[3];
  g = 254;
  w[2] = 3; v = (w[(int8)(g & 3)] |= 0xDB00); out(v);
  w[2] = 0x12FF; v = (w[(int8)(g & 3)] ^= 0x0100); out(v);
  w[2] = 0x12FF; v = (w[(int8)(g & 3)] += 0x0100); out(v);
  w[2] = 0x12FF; k[0] = (w[(int8)(g & 3)] &= 0xFF00); out(k[0]);
  s[2] = -2; v = (s[(int8)(g & 3)] -= 0x7F00); out(v);
}
#ifdef __LUSK__
#separate
#endif
void part2(void) {
  int8 g;
  int32 l[2];
  g = 253;
  l[1] = 0x80FF; v = (l[(int8)(g & 1)] |= 0xAB000000) >> 16; out(v);
  l[1] = 0x00FFFFFF; out(l[(int8)(g & 1)] += 0x01000000);
  w[1] = 0xFFFF; if ((w[(int8)(g & 3)] ^= 0x8000) > 0x7FFF) put(1); else put(2);
}
void main(void) {
  n = 0; j = 1; x = 1; y = 0x81;
  part1(); part2();
  while (n < 32) put(0);
}
)";

// Signed and 32-bit elements, used again as in the program before.
const char kWideSignedValuesOfStoresThroughFsr[] = R"(int8 r[16];
int8 q[16];
#ifdef __LUSK__
#locate r = 0x30
#locate q = 0x50
#endif
signed int16 s[2];
int32 l[2];
int32 g;
int8 n, j, x;
void put(int8 b) { if (n < 16) r[n] = b; else q[n & 15] = b; n++; }
void out(void) { put(g); put(g >> 8); put(g >> 16); put(g >> 24); }
#ifdef __LUSK__
#separate
#endif
void part1(void) {
  s[j] = 0x7FFF; g = (s[j] += x); out();
  s[j] = 0; g = (s[j] -= x); out();
  l[j] = 0x00FFFFFF; g = (l[j] += x); out();
  l[j] = 0xFFFFFFFF; g = (l[j] += x); out();
}
#ifdef __LUSK__
#separate
#endif
void part2(void) {
  l[j] = 0x01000000; g = (l[j] -= x); out();
  l[j] = 0x0000FF00; g = (l[j] = l[j] + 0x100); out();
  l[1] = 0x00010000; g = (l[1] -= x); out();
  if ((l[j] |= 0x80000000) > 0x80000000) put(1); else put(2);
  while (n < 32) put(0);
}
void main(void) {
  n = 0; j = 1; x = 1;
  part1(); part2();
}
)";

// Members of 16 and 32 bits through a structure pointer.
const char kWideMemberValuesThroughPointers[] = R"(int8 r[16];
int8 q[16];
#ifdef __LUSK__
#locate r = 0x30
#locate q = 0x50
#endif
struct cell { int8 n; int16 v; int32 m; } c, *cp;
int32 g;
int8 n, j, x;
void put(int8 b) { if (n < 16) r[n] = b; else q[n & 15] = b; n++; }
void out(void) { put(g); put(g >> 8); put(g >> 16); put(g >> 24); }
#ifdef __LUSK__
#separate
#endif
void part1(void) {
  cp = &c; cp->v = 0x80FF; g = (cp->v += x); out();
  g = (cp->m = 0x12345678); out();
  g = (cp->m ^= 0xFF0000FF); out();
}
#ifdef __LUSK__
#separate
#endif
void part2(void) {
  g = (cp->m <<= 8); out();
  g = (cp->v -= 0x100); out();
  while (n < 32) put(0);
}
void main(void) {
  n = 0; j = 1; x = 1;
  part1(); part2();
}
)";

// Subtractions, negations and sign widenings whose result is cut to a byte,
// also where the wide value comes out of the arms of a `?:` (the upper
// bytes are left in the scratch bytes unread) and through FSR; operands of
// mixed widths and signs.
const char kDifferencesCutToBytes[] = R"(int8 r[16];
int8 q[16];
#ifdef __LUSK__
#locate r = 0x30
#locate q = 0x50
#endif
signed int16 m;
int8 b, c, n;
signed int8 sb;
int32 l;
signed int32 sl;
int8 e[2];
void put(int8 v) { if (n < 16) r[n] = v; else q[n & 15] = v; n++; }
void work(signed int16 x, int32 y, int8 k) {
  m = x; l = y; sl = y; b = y; sb = y; c = k; e[0] = y >> 8; e[1] = k;
  put((b | 0x80) - ((int32)(c ? m : 0x7FFFFFFF)));
  put(((b | 0xB23B) | (87506746 - m)) - (e[k & 1] ^ (c ? m : b)));
  put((signed int8)(l - (signed int32)m));
  put((int8)(sb - (signed int32)m) ^ (int8)(-(c ? sl : (signed int32)m)));
  put((0x218DECC1 - ((signed int8)(b))) - (c ? (signed int32)sb : l));
  e[c & 1] -= (int32)sb - l;
  put(e[0]);
  put(e[1] ^ (int8)(m - (c ? 0x8000 : sl)));
}
void main(void) {
  n = 0;
  work(1, 0x7F, 0);
  work(0x7FFF, 0x80, 1);
  work(-32768, 0xFFFFFFFF, 0xFF);
  work(-1, 0x8000FF00, 0x80);
  while (n < 32) put(n);
}
)";

// Shifts whose result is cut to a byte: left by a count in a variable (8
// or more included), left and right by constants and counts in variables,
// of signed values too (right shifts are logical here: the values shifted
// right are not negative).
const char kShiftsCutToBytes[] = R"(int8 r[16];
int8 q[16];
#ifdef __LUSK__
#locate r = 0x30
#locate q = 0x50
#endif
int8 b, c, n;
void put(int8 v) { if (n < 16) r[n] = v; else q[n & 15] = v; n++; }
void work(int32 y, int8 k, signed int16 x) {
  b = y; c = k;
  put(b << (c & 15));
  put((int8)(y << (c & 31)) ^ (int8)(((int16)y) << (c & 15)));
  put((int8)(((int32)b) << (c & 15)) + (int8)(((int32)(~((int32)b))) << 3));
  put((int8)(y >> 12) ^ (int8)(((signed int32)(y >> 1)) >> 9));
  put((int8)(((signed int32)(y >> 1)) >> 17) - (int8)((signed int16)(x & 0x7FFF) >> 9));
  put((int8)(((signed int32)(y >> 1)) >> (c & 31)) ^ (int8)(y >> (c & 31)));
  put((int8)(((signed int32)x) << (c & 7)) ^ (int8)(((int32)~((int32)b)) << 18));
  put((signed int8)(x << 8) + (int8)(y << 9));
}
void main(void) {
  n = 0;
  work(0x7F, 7, 0x7FFF);
  work(0x80, 8, -32768);
  work(0xFFFFFFFF, 15, -1);
  work(0x80000001, 31, 1);
}
)";

// Compound & | ^ through FSR of a wide target with a byte worked out in W:
// unsigned, it leaves the upper bytes as they are; signed, it does not.
const char kWideTargetsUpdatedByBytesInW[] = R"(struct pair { int16 f0; signed int32 f1; } g, *gp;
int16 w[3];
int32 d[2];
#ifdef __LUSK__
#locate w = 0x30
#locate d = 0x38
#locate g = 0x50
#endif
void work(int8 k, int8 v) {
  gp = &g;
  w[k & 1] ^= (v & 0x81);
  w[2] |= (int8)(v + 1);
  d[k & 1] ^= (v >> 1);
  gp->f0 ^= (v & 1);
  gp->f1 |= (int8)(v - 3);
  w[(k + 1) & 1] ^= ((signed int8)v);
  d[(k + 1) & 1] |= ((signed int8)(v + 1));
}
void main(void) {
  g.f0 = 0x8001; g.f1 = 0x7FFF00FF;
  w[0] = 0xFF00; w[1] = 0x00FF; w[2] = 0x8080;
  d[0] = 0x80000001; d[1] = 0xFFFF;
  work(0, 0x7F);
  work(1, 0x80);
  work(2, 0xFF);
  work(3, 0);
}
)";

// Stores into globals written again straight after, whose values were worked
// out in temporaries before a switch; compound updates through FSR followed
// by calls, also where the call's argument reads the value left in W.
const char kDeadValuesBeforeSwitchesAndCalls[] = R"(int8 r[16];
int8 q[16];
#ifdef __LUSK__
#locate r = 0x30
#locate q = 0x50
#endif
int8 n, g, b, c;
int16 w[2];
int32 d;
int16 *p;
void put(int8 v) { if (n < 16) r[n] = v; else q[n & 15] = v; n++; }
int8 next(int8 v) { return v + 1; }
void work(int8 k, int16 x, int32 y) {
  b = k; c = x;
  g = ((int32)(~((int32)g))) << 18;
  g = b & c;
  switch (b & 3) { case 1: put(g); break; case 2: put(g ^ 0x80); break; default: put(c); }
  g = ((int32)(~y)) << (k & 7);
  g = (int8)(x - y);
  switch (k) { case 0: put(g + 1); break; case 0x80: put(g - 1); break; }
  p = &w[k & 1];
  *p |= x;
  put(next(b));
  put(*p >> 8);
  w[(k + 1) & 1] ^= x;
  put(next((int8)(w[(k + 1) & 1] += 0x1A69)));
  d |= y;
  put(next(c));
  put(d >> 24);
}
void main(void) {
  n = 0; g = 0x5A; w[0] = 0xFFFF; w[1] = 0x8000; d = 0x80000000;
  work(0, 0x7FFF, 1);
  work(1, 0x8000, 0x7F);
  work(0x80, 0xFFFF, 0xFFFFFFFF);
  work(0xFF, 0, 0x8000FF80);
  put(w[0]); put(w[0] >> 8); put(w[1]); put(w[1] >> 8); put(d); put(d >> 8); put(g);
}
)";

// A wide temporary a call's argument needs is placed past a free byte too
// small for it (0x13, between located globals): the callee's parameters
// start above it, not on it (they took its place, and the index was
// stored as the value).
const char kHazardHeldTemporaryPastAGap[] = R"(int16 res0[4];
int8 g1[4];
int1 g2[6];
int16 g3[2][2];
signed int16 g5[3];
#ifdef __LUSK__
#locate res0 = 49
#locate g1 = 20
#locate g3 = 24
#endif
void main(void) {
  res0[0] = 0x314D; res0[1] = 0x2761; res0[2] = 0x7FFF; res0[3] = 5;
  g1[0] = 0x79; g1[1] = 0x7F; g1[2] = 0x7F; g1[3] = 0x7F;
  g2[0] = 1; g2[1] = 1; g2[2] = 1; g2[3] = 0; g2[4] = 1; g2[5] = 1;
  g3[0][0] = 0x60F1; g3[0][1] = 5; g3[1][0] = 0x75E9; g3[1][1] = 48140;
  g5[0] = 7; g5[1] = 0x7FFF; g5[2] = 0x7FFF;
  g2[(int8)(g1[0] & 3)] = ((g3[1][0] + g2[0]) & 1);
  res0[0] ^= g2[0]; res0[1] ^= g2[1]; res0[2] ^= g2[2]; res0[3] ^= g2[3];
  res0[0] ^= g2[4]; res0[1] ^= g2[5];
}
)";

// Two-byte elements stepped by one where they lie (the carry or borrow
// into the top byte by a skipped step), tested for 0 through FSR, and
// counted down and tested in one go: values whose low byte wraps, signed
// ones, through an index and a pointer; the element's address formed from
// the index twice over.
const char kWordElementStepsAndZeroTests[] = R"(int8 r[16];
int8 q[16];
#ifdef __LUSK__
#locate r = 0x30
#locate q = 0x50
#endif
int16 w[4];
signed int16 s[2];
int16 *p;
int8 n, j;
void put(int8 b) { if (n < 16) r[n] = b; else q[n & 15] = b; n++; }
void out(int16 a) { put(a); put(a >> 8); }
void steps(void) {
  int8 i;
  w[0] = 0x0100; w[1] = 0x00FF; w[2] = 0xFFFF; w[3] = 0;
  for (i = 0; i < 4; i++) { w[i]--; out(w[i]); }
  for (i = 0; i < 4; i++) { w[i]++; ++w[i]; }
  put(w[0] ^ w[1] ^ w[2]); put(w[3] >> 8);
  s[0] = -32768; s[1] = 0;
  for (i = 0; i < 2; i++) s[i]--;
  out(s[0] + s[1]);
}
#ifdef __LUSK__
#separate
#endif
void tests(void) {
  int8 i, c;
  w[0] = 1; w[1] = 0x0100; w[2] = 2; w[3] = 0;
  c = 0;
  for (i = 0; i < 4; i++)
    if (--w[i] == 0) c |= 1 << i;
  put(c);
  c = 0;
  for (i = 0; i < 4; i++) {
    if (w[i] == 0) c += 3; else w[i]--;
    if (w[i] != 0) c += 16;
  }
  put(c); out(w[1]); out(w[3]);
  p = &w[j];
  (*p)--; out(*p);
  ++*p; ++*p; out(*p);
}
void main(void) {
  n = 0; j = 2;
  steps(); tests();
  while (n < 32) put(0);
}
)";

const HazardProgram kHazardPrograms[] = {
    {"ConditionsJoinsAndLoops", "16F505", kConditionsJoinsAndLoops, nullptr},
    {"ConditionsJoinsAndLoops", "16F57", kConditionsJoinsAndLoops, nullptr},
    {"LoopStepsAndConditions", "12F509", kLoopStepsAndConditions, nullptr},
    {"LoopStepsAndConditions", "16F57", kLoopStepsAndConditions, nullptr},
    {"BackwardJumpsAndReturns", "12F509", kBackwardJumpsAndReturns, nullptr},
    {"BackwardJumpsAndReturns", "16F505", kBackwardJumpsAndReturns, nullptr},
    {"ShortCircuitsAndStoringArms", "12F509", kShortCircuitsAndStoringArms, nullptr},
    {"ShortCircuitsAndStoringArms", "16F57", kShortCircuitsAndStoringArms, nullptr},
    {"GlobalsChangedElsewhere", "12F509", kHazardGlobalsChangedElsewhere, nullptr},
    {"HeldTemporaryPastAGap", "12F509", kHazardHeldTemporaryPastAGap, nullptr},
    {"GlobalsChangedElsewhere", "16F505", kHazardGlobalsChangedElsewhere, nullptr},
    {"AliasesAsmAndBits", "16F505", kAliasesAsmAndBits, "0e 05 02 12 06 01 01 09 13 01 01 0a"},
    {"AliasesAsmAndBits", "16F57", kAliasesAsmAndBits, "0e 05 02 12 06 01 01 09 13 01 01 0a"},
    {"BitsFromWiderValues", "16F57", kBitsFromWiderValues, "00 02 00 03 01 01 01 00 01 02 02 ff"},
    {"BuiltInsWriteTheirArgument", "16F505", kBuiltInsWriteTheirArgument,
     "21 22 12 11 04 c1 13 05 06 0f 10 fc 12 04 56 83"},
    {"MixedWidthsAndSigns", "12F509", kMixedWidthsAndSigns, nullptr},
    {"MixedWidthsAndSigns", "16F57", kMixedWidthsAndSigns, nullptr},
    {"NarrowedValuesInConditions", "16F505", kNarrowedValuesInConditions, nullptr},
    {"NarrowedValuesInConditions", "16F57", kNarrowedValuesInConditions, nullptr},
    {"ValuesHandedOverInW", "16F505", kValuesHandedOverInW, nullptr},
    {"WideResultsUsedAsBytes", "16F505", kWideResultsUsedAsBytes, nullptr},
    {"WideResultsUsedAsBytes", "16F57", kWideResultsUsedAsBytes, nullptr},
    {"BanksAroundIndirectAccess", "16F505", kBanksAroundIndirectAccess, nullptr},
    {"BanksAroundIndirectAccess", "16F57", kBanksAroundIndirectAccess, nullptr},
    {"CallsAsArguments", "12F509", kCallsAsArguments, nullptr},
    {"CallsAsArguments", "16F57", kCallsAsArguments, nullptr},
    {"ProductsIntoSixParameters", "16F505", kProductsIntoSixParameters, nullptr},
    {"ProductsIntoSixParameters", "16F57", kProductsIntoSixParameters, nullptr},
    {"TemporariesOfLaterArguments", "16F505", kTemporariesOfLaterArguments, nullptr},
    {"TemporariesOfLaterArguments", "16F57", kTemporariesOfLaterArguments, nullptr},
    {"ArgumentsBesideLaterCalls", "16F505", kArgumentsBesideLaterCalls, nullptr},
    {"ArgumentsBesideLaterCalls", "16F57", kArgumentsBesideLaterCalls, nullptr},
    {"JumpsIntoDecidedBranches", "12F509", kJumpsIntoDecidedBranches, nullptr},
    {"JumpsIntoDecidedBranches", "16F505", kJumpsIntoDecidedBranches, nullptr},
    {"GlobalsWrittenUnderOtherNames", "16F505", kGlobalsWrittenUnderOtherNames,
     "0e 09 03 12 16 04 22 12 0a 18 1b 0f 09 00 81 13"},
    {"GlobalsWrittenUnderOtherNames", "16F57", kGlobalsWrittenUnderOtherNames,
     "0e 09 03 12 16 04 22 12 0a 18 1b 0f 09 00 81 13"},
    {"UnaryOperatorsAndCasts", "16F57", kUnaryOperatorsAndCasts,
     "fb fa 00 00 80 02 80 ff ff 00 ff 00 ff ff 01 00 / 04 00 ff ff ff 2c 2c 56 78 01 01 fd 00 fe ff 7c"},
    {"StaticAndInitialisedLocals", "12F509", kStaticAndInitialisedLocals, nullptr},
    {"StaticAndInitialisedLocals", "16F505", kStaticAndInitialisedLocals, nullptr},
    {"ResultsReadOnTheRight", "16F57", kResultsReadOnTheRight, nullptr},
    {"BanksAcrossCallsTablesAndLoops", "16F505", kBanksAcrossCallsTablesAndLoops, nullptr},
    {"DefaultBeforeACaseInOtherBanks", "16F505", kDefaultBeforeACaseInOtherBanks, nullptr},
    {"DefaultBeforeACaseInOtherBanks", "16F57", kDefaultBeforeACaseInOtherBanks, nullptr},
    {"StringsJoinedWithMacros", "16F505", kStringsJoinedWithMacros, nullptr},
    {"StringsJoinedWithMacros", "16F57", kStringsJoinedWithMacros, nullptr},
    {"BitElementsStoredThroughFsr", "16F505", kBitElementsStoredThroughFsr, nullptr},
    {"BitElementsStoredThroughFsr", "16F57", kBitElementsStoredThroughFsr, nullptr},
    {"BitArraysReachedOnce", "16F505", kBitArraysReachedOnce, nullptr},
    {"BitArraysReachedOnce", "16F57", kBitArraysReachedOnce, nullptr},
    {"BitArrayStoresOfConstants", "16F505", kBitArrayStoresOfConstants, nullptr},
    {"BitArrayStoresOfConstants", "16F57", kBitArrayStoresOfConstants, nullptr},
    {"BitsAtTheEndsOfNibbles", "16F505", kBitsAtTheEndsOfNibbles, nullptr},
    {"BitsAtTheEndsOfNibbles", "16F57", kBitsAtTheEndsOfNibbles, nullptr},
    {"BitsWidenedToFourBytes", "16F505", kBitsWidenedToFourBytes, nullptr},
    {"BitsWidenedToFourBytes", "16F57", kBitsWidenedToFourBytes, nullptr},
    {"PlacedGlobalsOverlapped", "16F505", kPlacedGlobalsOverlapped,
     "0e 05 56 35 06 07 45 09 2f 09 22 0d 04 04 12 22 / 21 11 34 12 00 03 00 06 44 0b 0c 03"},
    {"PlacedGlobalsOverlapped", "16F57", kPlacedGlobalsOverlapped,
     "0e 05 56 35 06 07 45 09 2f 09 22 0d 04 04 12 22 / 21 11 34 12 00 03 00 06 44 0b 0c 03"},
    {"PlacedWritesOfSeveralBytes", "16F505", kPlacedWritesOfSeveralBytes,
     "05 04 22 45 34 01 08 09 0a 0a 0c 08 09 10 32 cd / 02 03 00 01 02 00 07 08 09 09 0d 0c 07 08"},
    {"PlacedWritesOfSeveralBytes", "16F57", kPlacedWritesOfSeveralBytes,
     "05 04 22 45 34 01 08 09 0a 0a 0c 08 09 10 32 cd / 02 03 00 01 02 00 07 08 09 09 0d 0c 07 08"},
    {"PlacedBytesWrittenByBuiltIns", "16F57", kPlacedBytesWrittenByBuiltIns,
     "04 82 01 c1 63 01 0a 08 09 0d 0e 37 00 00 00 00 / 37 00 00 c0 61 62 00 01 09 07 08 0d 0d"},
    {"LocalsReachedFromCallees", "16F505", kLocalsReachedFromCallees, nullptr},
    {"LocalsReachedFromCallees", "16F57", kLocalsReachedFromCallees, nullptr},
    {"EveryKindOfRestart", "16F505", kEveryKindOfRestart, "04 0a 6f 43 00 00 00 00 / 09"},
    {"EveryKindOfRestart", "16F57", kEveryKindOfRestart, "04 0a 6f 43 00 00 00 00 / 09"},
    {"BitsUnderOtherNames", "16F505", kBitsUnderOtherNames, "02 03 03 02 03 01 02 03 03 03 02 03 03 02 03 21 / 21"},
    {"BitsUnderOtherNames", "16F57", kBitsUnderOtherNames, "02 03 03 02 03 01 02 03 03 03 02 03 03 02 03 21 / 21"},
    {"SwitchEndsAndStoringArms", "12F509", kSwitchEndsAndStoringArms, nullptr},
    {"SwitchEndsAndStoringArms", "16F57", kSwitchEndsAndStoringArms, nullptr},
    {"ElementValuesInUpperBanks", "16F506", kElementValuesInUpperBanks, nullptr},
    {"ElementValuesInUpperBanks", "16F57", kElementValuesInUpperBanks, nullptr},
    {"NestedShiftsThroughThePointer", "12F509", kNestedShiftsThroughThePointer, nullptr},
    {"NestedShiftsThroughThePointer", "16F506", kNestedShiftsThroughThePointer, nullptr},
    {"GlobalsWrittenByEarlierCallees", "16F505", kGlobalsWrittenByEarlierCallees,
     "12 13 14 23 16 17 18 19 24 82 04 1b 1c 1d 1e 00 / 1a 1b 1c 1d"},
    {"GlobalsWrittenByEarlierCallees", "16F57", kGlobalsWrittenByEarlierCallees,
     "12 13 14 23 16 17 18 19 24 82 04 1b 1c 1d 1e 00 / 1a 1b 1c 1d"},
    {"StepsStoredThroughFsr", "16F505", kStepsStoredThroughFsr, nullptr},
    {"StepsStoredThroughFsr", "16F506", kStepsStoredThroughFsr, nullptr},
    {"StepsStoredThroughFsr", "16F57", kStepsStoredThroughFsr, nullptr},
    {"BitsChangedElsewhere", "16F505", kBitsChangedElsewhere, "03 04 05 02 03 03 02 03 02 03 02 00 / 00"},
    {"BitsChangedElsewhere", "16F57", kBitsChangedElsewhere, "03 04 05 02 03 03 02 03 02 03 02 00 / 00"},
    {"AddressesTakenInConditions", "16F505", kAddressesTakenInConditions, nullptr},
    {"AddressesTakenInConditions", "16F57", kAddressesTakenInConditions, nullptr},
    {"WordsCutToBytes", "16F505", kWordsCutToBytes.c_str(), nullptr},
    {"WordsCutToBytes", "16F57", kWordsCutToBytesSwapped.c_str(), nullptr},
    {"ArmsDefaultsAndDeadLabels", "12F509", kArmsDefaultsAndDeadLabels, nullptr},
    {"ArmsDefaultsAndDeadLabels", "16F57", kArmsDefaultsAndDeadLabels, nullptr},
    {"CallsThroughPointersInUpperBanks", "16F505", kCallsThroughPointersInUpperBanks, nullptr},
    {"CallsThroughPointersInUpperBanks", "16F506", kCallsThroughPointersInUpperBanks, nullptr},
    {"CallsThroughPointersInUpperBanks", "16F57", kCallsThroughPointersInUpperBanks, nullptr},
    {"LocalsAcrossCalls", "16F505", kHazardLocalsAcrossCalls, nullptr},
    {"LocalsAcrossCalls", "16F57", kHazardLocalsAcrossCalls, nullptr},
    {"SwitchesLoopsAndShortCircuits", "16F505", kSwitchesLoopsAndShortCircuits, nullptr},
    {"SwitchesLoopsAndShortCircuits", "16F57", kSwitchesLoopsAndShortCircuits, nullptr},
    {"JumpsIntoDroppedCasesAndLoops", "16F505", kJumpsIntoDroppedCasesAndLoops, nullptr},
    {"JumpsIntoDroppedCasesAndLoops", "16F57", kJumpsIntoDroppedCasesAndLoops, nullptr},
    {"ElementValuesAndFsr", "16F505", kElementValuesAndFsr, nullptr},
    {"ElementValuesAndFsr", "16F57", kElementValuesAndFsr, nullptr},
    {"ShiftsThroughTheSavedPointer", "16F505", kShiftsThroughTheSavedPointer, nullptr},
    {"ShiftsThroughTheSavedPointer", "16F57", kShiftsThroughTheSavedPointer, nullptr},
    {"ShiftsIntoUpperBanks", "16F506", kShiftsIntoUpperBanks, nullptr},
    {"ShiftsIntoUpperBanks", "16F57", kShiftsIntoUpperBanks, nullptr},
    {"ProductsIntoFieldsThroughPointers", "16F506", kProductsIntoFieldsThroughPointers, nullptr},
    {"ProductsIntoFieldsThroughPointers", "16F57", kProductsIntoFieldsThroughPointers, nullptr},
    {"WideTemporariesAroundPlacedBytes", "12F509", kWideTemporariesAroundPlacedBytes,
     "05 11 22 44 33 44 07 55 66"},
    {"WideTemporariesAroundPlacedBytes", "16F57", kWideTemporariesAroundPlacedBytes,
     "05 11 22 44 33 44 07 55 66"},
    {"LocalsStoredAndReadLater", "12F509", kLocalsStoredAndReadLater, nullptr},
    {"LocalsStoredAndReadLater", "16F505", kLocalsStoredAndReadLater, nullptr},
    {"LocalsReadByAssemblyAndBuiltIns", "16F57", kLocalsReadByAssemblyAndBuiltIns, "12 77 33 37 01 64 09 06 5a 03 00 44"},
    {"LoopCountersAfterTheLoop", "12F509", kLoopCountersAfterTheLoop, nullptr},
    {"LoopCountersAfterTheLoop", "16F57", kLoopCountersAfterTheLoop, nullptr},
    {"SwitchArmsFallingThrough", "16F505", kSwitchArmsFallingThrough, nullptr},
    {"SwitchArmsFallingThrough", "16F57", kSwitchArmsFallingThrough, nullptr},
    {"ConditionsOnWidenedValues", "16F505", kConditionsOnWidenedValues, nullptr},
    {"ConditionsOnWidenedValues", "16F57", kConditionsOnWidenedValues, nullptr},
    {"ConditionsThroughArmsAndCasts", "12F509", kConditionsThroughArmsAndCasts, nullptr},
    {"ConditionsThroughArmsAndCasts", "16F57", kConditionsThroughArmsAndCasts, nullptr},
    {"ElementsAtKnownIndexesInUpperBanks", "16F505", kElementsAtKnownIndexesInUpperBanks, nullptr},
    {"ElementsAtKnownIndexesInUpperBanks", "16F57", kElementsAtKnownIndexesInUpperBanks, nullptr},
    {"CountersOfDoWhileAndSteps", "12F509", kCountersOfDoWhileAndSteps, nullptr},
    {"CountersOfDoWhileAndSteps", "16F57", kCountersOfDoWhileAndSteps, nullptr},
    {"WideCompoundConstants", "16F505", kWideCompoundConstants, nullptr},
    {"WideCompoundConstants", "16F57", kWideCompoundConstants, nullptr},
    {"GlobalsWrittenByCallsThenRead", "12F509", kGlobalsWrittenByCallsThenRead, nullptr},
    {"GlobalsWrittenByCallsThenRead", "16F57", kGlobalsWrittenByCallsThenRead, nullptr},
    {"GlobalsStoredAgainAfterAReader", "16F505", kGlobalsStoredAgainAfterAReader, nullptr},
    {"GlobalsStoredAgainAfterAReader", "16F57", kGlobalsStoredAgainAfterAReader, nullptr},
    {"IndexedStoresBesideKnownValues", "16F505", kIndexedStoresBesideKnownValues, nullptr},
    {"IndexedStoresBesideKnownValues", "16F57", kIndexedStoresBesideKnownValues, nullptr},
    {"StoredValuesReadingTheirArray", "16F505", kStoredValuesReadingTheirArray, nullptr},
    {"StoredValuesReadingTheirArray", "16F57", kStoredValuesReadingTheirArray, nullptr},
    {"StoresThroughStructurePointersAndArms", "16F505", kStoresThroughStructurePointersAndArms, nullptr},
    {"StoresThroughStructurePointersAndArms", "16F57", kStoresThroughStructurePointersAndArms, nullptr},
    {"WordElementsThroughFsrAcrossBanks", "16F505", kWordElementsThroughFsrAcrossBanks, nullptr},
    {"WordElementsThroughFsrAcrossBanks", "16F57", kWordElementsThroughFsrAcrossBanks, nullptr},
    {"WordElementsComparedThroughFsr", "16F57", kWordElementsComparedThroughFsr, nullptr},
    {"LongElementsAndMembersThroughFsr", "16F505", kLongElementsAndMembersThroughFsr, nullptr},
    {"LongElementsAndMembersThroughFsr", "16F57", kLongElementsAndMembersThroughFsr, nullptr},
    {"GlobalsStoredAgainBehindReads", "12F509", kGlobalsStoredAgainBehindReads, nullptr},
    {"GlobalsStoredAgainBehindReads", "16F57", kGlobalsStoredAgainBehindReads, nullptr},
    {"GlobalsStoredAfterStepsAndOperations", "16F505", kGlobalsStoredAfterStepsAndOperations, nullptr},
    {"GlobalsStoredAfterStepsAndOperations", "16F57", kGlobalsStoredAfterStepsAndOperations, nullptr},
    {"DroppedStoresWithSideEffects", "12F509", kDroppedStoresWithSideEffects, nullptr},
    {"DroppedStoresWithSideEffects", "16F57", kDroppedStoresWithSideEffects, nullptr},
    {"KnownElementsChangedElsewhere", "16F505", kKnownElementsChangedElsewhere, nullptr},
    {"KnownElementsChangedElsewhere", "16F57", kKnownElementsChangedElsewhere, nullptr},
    {"KnownElementsUnderOtherNames", "16F505", kKnownElementsUnderOtherNames, nullptr},
    {"KnownElementsUnderOtherNames", "16F57", kKnownElementsUnderOtherNames, nullptr},
    {"StatementsAfterJumpsReachedAgain", "12F509", kStatementsAfterJumpsReachedAgain, nullptr},
    {"StatementsAfterJumpsReachedAgain", "16F57", kStatementsAfterJumpsReachedAgain, nullptr},
    {"GlobalsChangedByCalleesUnderOtherNames", "16F505", kGlobalsChangedByCalleesUnderOtherNames, nullptr},
    {"GlobalsChangedByCalleesUnderOtherNames", "16F57", kGlobalsChangedByCalleesUnderOtherNames, nullptr},
    {"IndexedStoresIntoElementsAndRows", "16F505", kIndexedStoresIntoElementsAndRows, nullptr},
    {"IndexedStoresIntoElementsAndRows", "16F57", kIndexedStoresIntoElementsAndRows, nullptr},
    {"StoresThroughFsrFromPointerArrays", "16F506", kStoresThroughFsrFromPointerArrays, nullptr},
    {"StoresThroughFsrFromPointerArrays", "16F57", kStoresThroughFsrFromPointerArrays, nullptr},
    {"StoresThroughFsrWhoseValuesAreUsedAgain", "16F505", kStoresThroughFsrWhoseValuesAreUsedAgain, nullptr},
    {"StoresThroughFsrWhoseValuesAreUsedAgain", "16F59", kStoresThroughFsrWhoseValuesAreUsedAgain, nullptr},
    {"WordValuesFormedBeforeFsr", "16F506", kWordValuesFormedBeforeFsr, nullptr},
    {"WordValuesFormedBeforeFsr", "16F526", kWordValuesFormedBeforeFsr, nullptr},
    {"WordValuesFormedBeforeFsr", "16F59", kWordValuesFormedBeforeFsr, nullptr},
    {"LongMovesBetweenFsrAndOtherBanks", "16F506", kLongMovesBetweenFsrAndOtherBanks, nullptr},
    {"LongMovesBetweenFsrAndOtherBanks", "16F57", kLongMovesBetweenFsrAndOtherBanks, nullptr},
    {"WideValuesInWBesideFsrMoves", "16F505", kWideValuesInWBesideFsrMoves, nullptr},
    {"WideValuesInWBesideFsrMoves", "16F57", kWideValuesInWBesideFsrMoves, nullptr},
    {"KnownElementsThroughCopiesAndCallees", "16F505", kKnownElementsThroughCopiesAndCallees, nullptr},
    {"KnownElementsThroughCopiesAndCallees", "16F57", kKnownElementsThroughCopiesAndCallees, nullptr},
    {"KnownZeroOperandsWithSideEffects", "12F509", kKnownZeroOperandsWithSideEffects, nullptr},
    {"KnownZeroOperandsWithSideEffects", "16F57", kKnownZeroOperandsWithSideEffects, nullptr},
    {"CancellingOperationsBesideSideEffects", "12F509", kCancellingOperationsBesideSideEffects, nullptr},
    {"CancellingOperationsBesideSideEffects", "16F57", kCancellingOperationsBesideSideEffects, nullptr},
    {"ElementsInTheLargestPartsUpperBanks", "16F59", kElementsInTheLargestPartsUpperBanks, nullptr},
    {"IndexedStoresOverSharedBytes", "16F505", kIndexedStoresOverSharedBytes, "07 09 56 12 06 22 00 00"},
    {"IndexedStoresOverSharedBytes", "16F57", kIndexedStoresOverSharedBytes, "07 09 56 12 06 22 00 00"},
    {"PlacedGlobalsWrittenByCalleesUnderOtherNames", "16F505", kPlacedGlobalsWrittenByCalleesUnderOtherNames, "05 06 07 08 0a 00 00 00"},
    {"PlacedGlobalsWrittenByCalleesUnderOtherNames", "16F57", kPlacedGlobalsWrittenByCalleesUnderOtherNames, "05 06 07 08 0a 00 00 00"},
    {"LabelReachedOnlyFromAssembly", "16F505", kLabelReachedOnlyFromAssembly, "01 42 00 00"},
    {"LabelReachedOnlyFromAssembly", "16F57", kLabelReachedOnlyFromAssembly, "01 42 00 00"},
    {"KnownElementsWrittenThroughEarlierAddresses", "16F505", kKnownElementsWrittenThroughEarlierAddresses, nullptr},
    {"KnownElementsWrittenThroughEarlierAddresses", "16F57", kKnownElementsWrittenThroughEarlierAddresses, nullptr},
    {"SlicesOfSteppedValues", "16F505", kSlicesOfSteppedValues, nullptr},
    {"SlicesOfSteppedValues", "16F57", kSlicesOfSteppedValues, nullptr},
    {"CompoundsThroughFsrWithNarrowerValues", "16F57", kCompoundsThroughFsrWithNarrowerValues, nullptr},
    {"CompoundsThroughFsrWithNarrowerValues", "16F59", kCompoundsThroughFsrWithNarrowerValues, nullptr},
    {"ShiftsOfKnownWideValues", "16F57", kShiftsOfKnownWideValues, nullptr},
    {"ShiftsOfKnownWideValues", "16F59", kShiftsOfKnownWideValues, nullptr},
    {"WideOperationsBetweenBanks", "16F59", kWideOperationsBetweenBanks, nullptr},
    {"WideValuesBesideBankOnlyScratch", "16F506", kWideValuesBesideBankOnlyScratch, nullptr},
    {"WideValuesBesideBankOnlyScratch", "16F526", kWideValuesBesideBankOnlyScratch, nullptr},
    {"TemporariesAcrossCallsBesideUpperBanks", "16F59", kTemporariesAcrossCallsBesideUpperBanks, nullptr},
    {"CompoundsThroughFsrReachingUpperBytes", "16F505", kCompoundsThroughFsrReachingUpperBytes, nullptr},
    {"CompoundsThroughFsrReachingUpperBytes", "16F57", kCompoundsThroughFsrReachingUpperBytes, nullptr},
    {"ZeroBytesOfWideValues", "16F505", kZeroBytesOfWideValues, nullptr},
    {"ZeroBytesOfWideValues", "16F57", kZeroBytesOfWideValues, nullptr},
    {"WideValuesOfStoresThroughFsr", "16F505", kWideValuesOfStoresThroughFsr.c_str(), nullptr},
    {"WideValuesOfStoresThroughFsr", "16F57", kWideValuesOfStoresThroughFsr.c_str(), nullptr},
    {"WideValuesOfStoresThroughFsrUsedAgain", "16F505", kWideValuesOfStoresThroughFsrUsedAgain.c_str(), nullptr},
    {"WideValuesOfStoresThroughFsrUsedAgain", "16F57", kWideValuesOfStoresThroughFsrUsedAgain.c_str(), nullptr},
    {"WideSignedValuesOfStoresThroughFsr", "16F505", kWideSignedValuesOfStoresThroughFsr, nullptr},
    {"WideSignedValuesOfStoresThroughFsr", "16F57", kWideSignedValuesOfStoresThroughFsr, nullptr},
    {"WideMemberValuesThroughPointers", "16F505", kWideMemberValuesThroughPointers, nullptr},
    {"WideMemberValuesThroughPointers", "16F57", kWideMemberValuesThroughPointers, nullptr},
    {"DifferencesCutToBytes", "16F505", kDifferencesCutToBytes, nullptr},
    {"DifferencesCutToBytes", "16F57", kDifferencesCutToBytes, nullptr},
    {"ShiftsCutToBytes", "16F505", kShiftsCutToBytes, nullptr},
    {"ShiftsCutToBytes", "16F57", kShiftsCutToBytes, nullptr},
    {"WideTargetsUpdatedByBytesInW", "16F505", kWideTargetsUpdatedByBytesInW, nullptr},
    {"WideTargetsUpdatedByBytesInW", "16F57", kWideTargetsUpdatedByBytesInW, nullptr},
    {"DeadValuesBeforeSwitchesAndCalls", "16F505", kDeadValuesBeforeSwitchesAndCalls, nullptr},
    {"DeadValuesBeforeSwitchesAndCalls", "16F57", kDeadValuesBeforeSwitchesAndCalls, nullptr},
    {"WideValuesOfStoresAtKnownIndexes", "16F505", kWideValuesOfStoresAtKnownIndexes.c_str(), nullptr},
    {"WideValuesOfStoresAtKnownIndexes", "16F57", kWideValuesOfStoresAtKnownIndexes.c_str(), nullptr},
    {"WordElementStepsAndZeroTests", "16F57", kWordElementStepsAndZeroTests, nullptr},
    {"WordElementStepsAndZeroTests", "16F505", kWordElementStepsAndZeroTests, nullptr},
    {"WordElementStepsAndZeroTests", "16F59", kWordElementStepsAndZeroTests, nullptr},
};

// The RAM against the hex text; "" when they agree.
std::string CompareWithBytes(const pic12::RunResult& run, const std::string& bytes) {
  ExpectedRam expected;
  uint16_t address = 0x30;
  std::istringstream words(bytes);
  for (std::string word; words >> word;) {
    if (word == "/") address = 0x50;
    else expected[address++] = {uint8_t(std::stoul(word, nullptr, 16)), "byte"};
  }
  return CompareRam(expected, run.ram);
}

class HazardRun : public ::testing::TestWithParam<HazardProgram> {};

TEST_P(HazardRun, LeavesTheRightValuesInRam) {
  const HazardProgram& p = GetParam();
  const pic12::Part* part = pic12::FindPart(p.part);
  ASSERT_NE(part, nullptr);
  testsupport::TempDir dir;
  if (!p.bytes) {
    EXPECT_EQ(RunLikeTheHost(p.source, *part, Route::Vixc, dir.path()), "");
    return;
  }
  const CompileOutcome compiled = CompileForPart(p.source, *part, Route::Vixc, dir.path());
  ASSERT_TRUE(compiled.ok) << compiled.error;
  pic12::RunResult run;
  std::string error;
  ASSERT_TRUE(RunToEnd(*part, compiled.words, run, error)) << error;
  EXPECT_EQ(CompareWithBytes(run, p.bytes), "");
}

INSTANTIATE_TEST_SUITE_P(Hazards, HazardRun, ::testing::ValuesIn(kHazardPrograms),
                         [](const auto& info) { return std::string(info.param.title) + "_" + info.param.part; });

}  // namespace
