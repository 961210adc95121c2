// One-bit members of structures: an array of structures each with two
// int1 flags and a level, flags packed into a number, negated in place,
// counted and tested together.
struct channel {
  int1 on;
  int1 busy;
  int8 level;
};

int8 r_packed, r_toggled, r_count, r_levels, r_tested;
#ifdef __LUSK__
#locate r_packed = 0x10
#locate r_toggled = 0x11
#locate r_count = 0x12
#locate r_levels = 0x13
#locate r_tested = 0x14
#endif

struct channel d[4];

void main(void) {
  int8 i;

  for (i = 0; i < 4; i++) {
    d[i].on = i & 1;
    d[i].busy = i > 1;
    d[i].level = i * 10;
  }
  r_packed = d[0].on + d[0].busy * 2 + d[1].on * 4 + d[1].busy * 8;
  r_packed += d[2].on * 16 + d[3].busy * 32;

  for (i = 0; i < 4; i++)
    d[i].on = !d[i].on;
  r_toggled = 0;
  for (i = 0; i < 4; i++)
    r_toggled = (r_toggled << 1) | d[i].on;

  r_count = 0;
  r_levels = 0;
  for (i = 0; i < 4; i++) {
    if (d[i].on && !d[i].busy) r_count++;
    if (d[i].busy) r_levels += d[i].level;
  }

  d[1].busy = d[0].on;
  d[2].on = d[3].busy;
  r_tested = 0;
  if (d[1].busy) r_tested |= 1;
  if (!d[2].on) r_tested |= 2;
  if (d[0].on == d[1].busy) r_tested |= 4;
}
