// Bit masks formed from a count in a variable: `1 << i` for every count
// a byte, a word and a long can take and a few past a byte's width, masks
// tested and set in a flag byte, and values shifted both ways by a count
// that a loop, a parameter and an expression give.
int8 r_mask8, r_tested, r_set, r_left8, r_right8, r_zeros;
int16 r_mask16, r_left16, r_right16;
int32 r_mask32;
#ifdef __LUSK__
#locate r_mask8 = 0x30
#locate r_tested = 0x31
#locate r_set = 0x32
#locate r_left8 = 0x33
#locate r_right8 = 0x34
#locate r_zeros = 0x35
#locate r_mask16 = 0x36
#locate r_left16 = 0x38
#locate r_right16 = 0x3A
#locate r_mask32 = 0x3C
#endif

int8 flags;

int8 bit_of(int8 value, int8 n) {
  return (value & (1 << n)) != 0;
}

int8 shifted(int8 value, int8 n) {
  int8 m;
  m = value << n;
  return m;
}

void main(void) {
  int8 i, m, k;
  int16 w, v;
  int32 l;
  flags = 0xA5;
  r_mask8 = 0;
  r_tested = 0;
  r_set = 0;
  r_left8 = 0;
  r_right8 = 0;
  r_zeros = 0;
  r_mask16 = 0;
  r_left16 = 0;
  r_right16 = 0;
  r_mask32 = 0;
  for (i = 0; i < 18; i++) {
    m = 1 << i;
    if (m == 0) r_zeros++;
    r_mask8 ^= m;
    r_mask8 += i;
    w = 1;
    w = w << i;
    r_mask16 += w ^ i;
    v = 0x8001;
    v = v >> i;
    r_right16 += v;
    r_tested = r_tested * 2 + bit_of(flags, i);
    k = shifted(0x5B, i);
    r_left8 += k;
    k = 0xB6;
    k = k >> i;
    r_right8 ^= k + i;
  }
  for (i = 0; i < 8; i++) {
    if (i & 1) r_set |= 1 << i;
    r_left16 += (int16)0x0123 << (i + 1);
  }
  for (i = 0; i < 32; i++) {
    l = 1;
    l = l << i;
    r_mask32 += l + i;
  }
}
