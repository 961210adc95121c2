// One-bit arrays: a sieve of primes below 40 in an array of flags, a
// second array set from the first with a constant stride, toggled by
// computed index, tested at constant and computed indices, shifted by
// one place and counted.
int8 r_primes, r_last, r_marked, r_low, r_high, r_toggled, r_shifted, r_fixed;
#ifdef __LUSK__
#locate r_primes = 0x30
#locate r_last = 0x31
#locate r_marked = 0x32
#locate r_low = 0x33
#locate r_high = 0x34
#locate r_toggled = 0x35
#locate r_shifted = 0x36
#locate r_fixed = 0x37
#endif

int1 composite[40];
int1 marks[16];

int8 count_marks(void) {
  int8 i, n;
  n = 0;
  for (i = 0; i < 16; i++)
    if (marks[i]) n++;
  return n;
}

void main(void) {
  int8 i, j;

  for (i = 0; i < 40; i++) composite[i] = 0;
  composite[0] = 1;
  composite[1] = 1;
  for (i = 2; i < 7; i++) {
    if (composite[i]) continue;
    for (j = i + i; j < 40; j += i) composite[j] = 1;
  }
  r_primes = 0;
  for (i = 0; i < 40; i++) {
    if (!composite[i]) {
      r_primes++;
      r_last = i;
    }
  }

  for (i = 0; i < 16; i++) marks[i] = !composite[i + 20];
  r_marked = count_marks();

  for (i = 0; i < 16; i += 3) marks[i] = !marks[i];
  marks[15] = marks[0];
  marks[2] = 1;
  marks[9] = 0;
  r_toggled = count_marks();

  r_low = 0;
  r_high = 0;
  for (i = 0; i < 8; i++) {
    if (marks[i]) r_low |= 1 << i;
    if (marks[i + 8]) r_high |= 1 << i;
  }

  for (i = 0; i < 15; i++) marks[i] = marks[i + 1];
  marks[15] = 0;
  r_shifted = 0;
  for (i = 0; i < 8; i++)
    if (marks[i + 4]) r_shifted |= 1 << i;

  r_fixed = 0;
  if (marks[3]) r_fixed |= 1;
  if (composite[37]) r_fixed |= 2;
  if (composite[39]) r_fixed |= 4;
  if (marks[7] && !marks[8]) r_fixed |= 8;
  if (marks[0] || marks[14]) r_fixed |= 16;
}
