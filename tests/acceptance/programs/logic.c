// Logic: one-bit variables, &&, || and ! with their short cuts (the right
// side must not run when the left decides), comparisons used as values,
// and the conditional operator chained.
int8 r_bits, r_short, r_values, r_cond;
#ifdef __LUSK__
#locate r_bits = 0x18
#locate r_short = 0x19
#locate r_values = 0x1A
#locate r_cond = 0x1B
#endif

int8 calls;

int8 touch(int8 v) {
  calls++;
  return v;
}

void main(void) {
  int1 on, off;
  int8 a, b;

  on = 1;
  off = 0;
  r_bits = 0;
  if (on) r_bits |= 0x01;
  if (!off) r_bits |= 0x02;
  if (on && !off) r_bits |= 0x04;
  if (off || on) r_bits |= 0x08;
  off = on;
  if (off) r_bits |= 0x10;
  on = !on;
  if (!on) r_bits |= 0x20;

  calls = 0;
  r_short = 0;
  a = 0;
  b = 5;
  if (a && touch(1)) r_short |= 0x01;
  if (b || touch(1)) r_short = 0x02;
  if (b && touch(0)) r_short |= 0x04;
  if (a || touch(3)) r_short |= 0x08;
  r_short |= calls << 4;

  r_values = (a < b) + ((b == 5) << 1) + ((a != 0) << 2) + (!b << 3) + (!a << 4);

  r_cond = a ? 1 : b > 4 ? 2 : 3;
  r_cond = (r_cond << 4) | (b < 4 ? 1 : a == 0 ? 2 : 3);
}
