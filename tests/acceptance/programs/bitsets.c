// Sets of up to 24 members kept as one-bit arrays: filled from rules,
// combined member by member in functions, with indexes worked out as a
// user writes them (a difference, a mask, a mirror, a double), values that
// are comparisons and function results, and members counted and packed.
int8 r_even, r_odd, r_both, r_either, r_mirror, r_packed, r_moved, r_checks;
#ifdef __LUSK__
#locate r_even = 0x30
#locate r_odd = 0x31
#locate r_both = 0x32
#locate r_either = 0x33
#locate r_mirror = 0x34
#locate r_packed = 0x35
#locate r_moved = 0x36
#locate r_checks = 0x37
#endif

int1 evens[24];
int1 thirds[24];
int1 result[24];

int8 is_small(int8 n) {
  if (n < 10) return 1;
  return 0;
}

// The members of the result below `limit`.
int8 count(int8 limit) {
  int8 n = 0;
  while (limit != 0) {
    limit--;
    n += result[limit];
  }
  return n;
}

void both(void) {
  int8 i;
  for (i = 0; i < 24; i++) result[i] = evens[i] && thirds[i];
}

void either(void) {
  int8 i;
  for (i = 0; i < 24; i++) result[i] = evens[i] || thirds[i];
}

void main(void) {
  int8 i, n;

  for (i = 0; i < 24; i++) {
    evens[i] = (i & 1) == 0;
    thirds[i] = 0;
  }
  for (i = 0; i < 8; i++) thirds[i * 3] = 1;
  r_even = 0;
  r_odd = 0;
  for (i = 1; i < 24; i++) {
    if (evens[i - 1]) r_even++;
    if (!thirds[23 - i]) r_odd++;
  }

  both();
  r_both = count(24);
  either();
  r_either = count(20);

  // Mirror the low eight members of the last result into the high ones.
  for (i = 0; i < 8; i++) result[23 - i] = result[i];
  r_mirror = 0;
  for (i = 16; i < 24; i++)
    if (result[i]) r_mirror |= 1 << (i - 16);

  for (i = 0; i < 24; i++) result[i] = is_small(i);
  r_packed = 0;
  for (i = 0; i < 8; i++)
    if (result[(i * 2) & 15]) r_packed |= 1 << i;

  // Move every member up by two places, the top two falling off.
  for (i = 23; i >= 2; i--) evens[i] = evens[i - 2];
  evens[0] = 0;
  evens[1] = 1;
  r_moved = 0;
  for (i = 0; i < 8; i++)
    if (evens[i ^ 5]) r_moved |= 1 << i;

  n = 0;
  for (i = 0; i < 24; i++) {
    thirds[i] = !thirds[i];
    if (thirds[i] != evens[i]) n++;
  }
  r_checks = n;
  if (result[9] && !result[10]) r_checks |= 0x80;
}
