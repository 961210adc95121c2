// A program spread over the pages: small helpers (a clamp, a larger and a
// smaller of two, a step toward a target, a checksum, a scaled sum) called
// from a main loop one after another, in runs and behind tests, with
// choices between two variables as values and arguments.
int8 r_sum, r_lo, r_hi, r_steps, r_check;
int16 r_total, r_scaled, r_spread;
int32 r_mixed;
#ifdef __LUSK__
#locate r_sum = 0x10
#locate r_lo = 0x11
#locate r_hi = 0x12
#locate r_steps = 0x13
#locate r_check = 0x14
#locate r_total = 0x15
#locate r_scaled = 0x17
#locate r_spread = 0x19
#locate r_mixed = 0x1B
#endif

int8 samples[8];
int8 level, target, lo, hi, count;
int16 total;

int8 larger(int8 a, int8 b) { return a > b ? a : b; }

int8 smaller(int8 a, int8 b) {
  if (a < b) return a;
  return b;
}

int8 clamp(int8 v, int8 low, int8 high) {
  if (v < low) return low;
  if (v > high) return high;
  return v;
}

void step_toward(void) {
  if (level < target) level++;
  else if (level > target) level--;
  count++;
}

int8 checksum(void) {
  int8 i, c;
  c = 0x5A;
  for (i = 0; i < 8; i++) {
    c ^= samples[i];
    c = (c << 1) | (c >> 7);
  }
  return c;
}

int16 scaled(int8 v, int8 k) {
  int16 w;
  w = v;
  w = w * k + (w >> 1);
  return w;
}

void note(int8 v) {
  lo = smaller(lo, v);
  hi = larger(hi, v);
  total += v;
}

void fill(int8 seed) {
  int8 i;
  for (i = 0; i < 8; i++) {
    seed = seed * 5 + 3;
    samples[i] = seed;
  }
}

int8 pick(int8 i) { return i & 1 ? samples[i & 7] : samples[(i + 3) & 7]; }

int32 mix(int32 a, int16 b) {
  a = (a << 3) ^ b;
  a += (a >> 11) & 0x3FF;
  return a;
}

int16 average(void) {
  int8 i;
  int16 s;
  s = 0;
  for (i = 0; i < 8; i++) s += samples[i];
  return s >> 3;
}

int16 spread(void) {
  int8 i, a, b;
  a = 255;
  b = 0;
  for (i = 0; i < 8; i++) {
    a = smaller(a, samples[i]);
    b = larger(b, samples[i]);
  }
  return (int16)(b - a) * 3;
}

void main(void) {
  int8 i, v, w;
  lo = 255;
  hi = 0;
  total = 0;
  level = 0;
  target = 40;
  count = 0;
  r_sum = 0;
  r_scaled = 0;
  r_spread = 0;
  r_mixed = 1;
  fill(17);
  for (i = 0; i < 24; i++) {
    v = pick(i);
    w = i > 11 ? v : samples[i & 7];
    note(v);
    note(w);
    r_sum += clamp(v, 20, 200);
    r_sum += larger(v, w) - smaller(v, w);
    step_toward();
    step_toward();
    if (v > 128) step_toward();
    if (level == target) target = v > w ? v >> 2 : w >> 2;
    r_scaled += scaled(clamp(w, 10, 90), i);
    if ((i & 7) == 7) fill(v);
    r_mixed = mix(r_mixed, i & 2 ? average() : spread());
    r_spread += spread() > average() ? spread() : average();
  }
  r_lo = lo;
  r_hi = hi;
  r_steps = count + level;
  r_check = checksum();
  r_total = total;
}
