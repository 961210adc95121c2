// Arrays in RAM: filled in a loop, read back with a variable index and
// with an index expression, reversed in place, searched for the largest
// element; an array of 16-bit values summed.
int8 r_sum, r_max, r_maxat, r_rev0, r_rev5, r_expr;
int16 r_wide;
#ifdef __LUSK__
#locate r_sum = 0x18
#locate r_max = 0x19
#locate r_maxat = 0x1A
#locate r_rev0 = 0x1B
#locate r_rev5 = 0x1C
#locate r_expr = 0x1D
#locate r_wide = 0x1E
#endif

int8 values[6];
int16 wide[3];

void main(void) {
  int8 i, t, u;

  for (i = 0; i < 6; i++)
    values[i] = (i << 3) ^ 0x15;

  r_sum = 0;
  r_max = 0;
  r_maxat = 0;
  for (i = 0; i < 6; i++) {
    r_sum += values[i];
    if (values[i] > r_max) {
      r_max = values[i];
      r_maxat = i;
    }
  }

  for (i = 0; i < 3; i++) {
    t = values[i];
    u = values[5 - i];
    values[i] = u;
    values[5 - i] = t;
  }
  r_rev0 = values[0];
  r_rev5 = values[5];
  i = 1;
  r_expr = values[i + 2] + values[i * 2];

  wide[0] = 1000;
  wide[1] = 20000;
  wide[2] = 40000;
  r_wide = 0;
  for (i = 0; i < 3; i++)
    r_wide += wide[i];
}
