// Signed values of 8, 16 and 32 bits: negation, sums that cross zero,
// comparisons of negative with positive values and with negative
// constants, a magnitude through the conditional operator, and signed
// parameters and results.
signed int8 r_min8, r_abs8;
signed int16 r_sum16, r_max16;
signed int32 r_sum32;
int8 r_cmp8, r_cmp16, r_cmp32;
#ifdef __LUSK__
#locate r_min8 = 0x10
#locate r_abs8 = 0x11
#locate r_sum16 = 0x12
#locate r_max16 = 0x14
#locate r_cmp8 = 0x16
#locate r_cmp16 = 0x17
#locate r_cmp32 = 0x18
#locate r_sum32 = 0x30
#endif

signed int8 smaller(signed int8 a, signed int8 b) {
  return a < b ? a : b;
}

signed int16 larger(signed int16 a, signed int16 b) {
  if (a > b)
    return a;
  return b;
}

void main(void) {
  signed int8 a, b;
  signed int16 x, y;
  signed int32 p;
  int8 i;

  a = -50;
  b = 20;
  r_min8 = smaller(a, b) + smaller(b, 7);
  r_abs8 = a < 0 ? -a : a;

  r_cmp8 = 0;
  if (a < b) r_cmp8 |= 0x01;
  if (a < -49) r_cmp8 |= 0x02;
  if (a > -51) r_cmp8 |= 0x04;
  if (-a == 50) r_cmp8 |= 0x08;
  if (b >= -128) r_cmp8 |= 0x10;
  if (a <= -50) r_cmp8 |= 0x20;

  x = -1000;
  y = 310;
  r_sum16 = 0;
  for (i = 0; i < 5; i++) {
    r_sum16 += y;
    y -= 150;
  }
  r_max16 = larger(x, y) + larger(-1, -2);

  r_cmp16 = 0;
  if (x < y) r_cmp16 |= 0x01;
  if (x < -999) r_cmp16 |= 0x02;
  if (y > -500) r_cmp16 |= 0x04;
  if (x != -1000) r_cmp16 |= 0x08;
  if (-x > 999) r_cmp16 |= 0x10;

  p = -70000;
  r_sum32 = p;
  r_sum32 += 100000;
  r_sum32 -= 50000;
  r_cmp32 = 0;
  if (p < -69999) r_cmp32 |= 0x01;
  if (r_sum32 < 0) r_cmp32 |= 0x02;
  if (r_sum32 > -20001) r_cmp32 |= 0x04;
  if (-p == 70000) r_cmp32 |= 0x08;
}
