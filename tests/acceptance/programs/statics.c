// Static locals: counters and running values that keep their value from
// one call to the next, with and without an initial value, in several
// functions, of 8 and 16 bits.
int8 r_count, r_calls;
int16 r_total, r_last;
#ifdef __LUSK__
#locate r_count = 0x10
#locate r_calls = 0x11
#locate r_total = 0x12
#locate r_last = 0x14
#endif

int8 tick(void) {
  static int8 n = 5;
  n += 3;
  return n;
}

int16 accumulate(int8 v) {
  static int16 sum = 1000;
  sum += v;
  return sum;
}

int8 calls(void) {
  static int8 seen;
  return ++seen;
}

int16 previous(int16 v) {
  static int16 last = 7;
  int16 old;
  old = last;
  last = v;
  return old;
}

void main(void) {
  int8 i;

  r_count = 0;
  r_total = 0;
  r_last = 0;
  for (i = 0; i < 6; i++) {
    r_count += tick();
    r_total = accumulate(i * 7);
    calls();
    r_last += previous((int16)i * 100);
  }
  r_calls = calls();
}
