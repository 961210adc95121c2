// Bits: one-bit variables (the compiler packs them into bytes) set,
// cleared, copied and tested, a bit field structure with fields of 1, 3
// and 4 bits, and #bit names for bits of a byte, used to build a value
// bit by bit.
struct fields {
  int8 flag : 1;
  int8 mode : 3;
  int8 level : 4;
};

int8 r_ones, r_fields, r_mode, r_level, r_built;
#ifdef __LUSK__
#locate r_ones = 0x18
#locate r_fields = 0x19
#locate r_mode = 0x1A
#locate r_level = 0x1B
#locate r_built = 0x1C
#endif

int8 work;
#ifdef __LUSK__
#bit work_low = work.0
#bit work_high = work.7
#endif

int1 a, b, c;
struct fields f;

void main(void) {
  int8 i;

  a = 1;
  b = 0;
  c = a;
  b = !c;
  a = c && !b;
  r_ones = 0;
  if (a) r_ones += 1;
  if (b) r_ones += 2;
  if (c) r_ones += 4;
  if (a != b) r_ones += 8;

  f.flag = 1;
  f.mode = 5;
  f.level = 9;
  f.mode++;
  f.level += 3;
  r_mode = f.mode;
  r_level = f.level;
  r_fields = f.flag + (f.mode << 1) + (f.level << 4);

  work = 0xB4;
  r_built = 0;
  for (i = 0; i < 7; i++) {
#ifdef __LUSK__
    if (work_high)
      r_built |= 1;
    work_low = work_high;
#else
    if (work & 0x80)
      r_built |= 1;
    work = (work & 0xFE) | (work >> 7);
#endif
    r_built <<= 1;
    work = (work << 1) | (work >> 7);
  }
}
