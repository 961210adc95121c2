// Array elements in expressions: an element read several times in one
// expression, elements of 8 and 16 bits combined with the loop index,
// compound assignments to elements and running values built from them.
int8 r_down, r_mix, r_count;
int16 r_sum, r_weighted;
#ifdef __LUSK__
#locate r_down = 0x10
#locate r_mix = 0x11
#locate r_count = 0x12
#locate r_sum = 0x13
#locate r_weighted = 0x15
#endif

int8 a[6];
int16 w[4];

void main(void) {
  int8 i, v;

  for (i = 0; i < 6; i++)
    a[i] = i * 9 + 2;
  for (i = 0; i < 4; i++)
    w[i] = i * 300 + 17;

  v = 200;
  for (i = 0; i < 6; i++)
    v -= (a[i] - (a[i] ^ a[i]));
  r_down = v;

  r_mix = 0;
  for (i = 1; i < 6; i++)
    r_mix += (a[i] & a[i - 1]) | (a[i] >> 2);

  for (i = 0; i < 6; i++)
    a[i] += a[i] >> 1;
  r_count = 0;
  for (i = 0; i < 6; i++)
    if (a[i] > 20 && a[i] < 60) r_count++;

  r_sum = 0;
  r_weighted = 0;
  for (i = 0; i < 4; i++) {
    w[i] -= a[i];
    r_sum += w[i];
    r_weighted += w[i] * (i + 1);
  }
}
