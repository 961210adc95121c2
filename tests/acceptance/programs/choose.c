// Conditional expressions: chains of ?: that grade, clamp, pick the largest
// of three and the sign of a value, on 8- and 16-bit operands, as values
// of assignments, arguments and returns, and nested on either arm.
int8 r_grades, r_clamped, r_largest, r_signs, r_steps;
int16 r_wide, r_mixed;
#ifdef __LUSK__
#locate r_grades = 0x10
#locate r_clamped = 0x11
#locate r_largest = 0x12
#locate r_signs = 0x13
#locate r_steps = 0x14
#locate r_wide = 0x15
#locate r_mixed = 0x17
#endif

int8 grade(int8 score) {
  return score >= 90 ? 'A' : score >= 80 ? 'B' : score >= 70 ? 'C' : score >= 60 ? 'D' : 'F';
}

int8 largest(int8 a, int8 b, int8 c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }

void main(void) {
  int8 i, v, lo, hi;
  signed int8 s;
  int16 w;

  r_grades = 0;
  for (i = 0; i < 6; i++)
    r_grades += grade(i * 19 + 5);

  lo = 30;
  hi = 200;
  r_clamped = 0;
  for (i = 0; i < 250; i += 25) {
    v = i < lo ? lo : i > hi ? hi : i;
    r_clamped ^= v;
  }

  r_largest = largest(3, 9, 4) + largest(40, 2, 7) + largest(1, 2, 30);

  r_signs = 0;
  for (s = -3; s < 4; s += 2)
    r_signs = (r_signs << 1) + (s < 0 ? 2 : s > 0 ? 1 : 0);

  r_steps = 0;
  for (i = 0; i < 8; i++)
    r_steps += i == 0 ? 1 : i == 1 ? 2 : i < 4 ? 4 : i & 1 ? 8 : 16;

  r_wide = 0;
  for (i = 0; i < 5; i++) {
    w = i * 60;
    r_wide += w > 150 ? w - 150 : w < 60 ? w + 1000 : w * 2;
  }

  r_mixed = 0;
  for (i = 0; i < 4; i++) {
    w = i & 1 ? 0x1234 : 0x0F0F;
    r_mixed += i > 2 ? w >> 4 : i > 0 ? (w & 0xFF) : w ^ 0x00FF;
  }
}
