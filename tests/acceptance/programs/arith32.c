// 32-bit arithmetic: carries through all four bytes, subtraction that
// borrows from the top byte, shifts by constants and by a variable, the
// bitwise operators, and comparisons decided by each of the four bytes in
// turn. Each group is a function of its own (one function must fit a page
// of program memory). Right shifts shift in zeros for every type here, so
// only a non-negative signed value is shifted right.
int32 r_add, r_sub, r_shift, r_logic;
#ifdef __LUSK__
#locate r_add = 0x10
#locate r_sub = 0x14
#locate r_shift = 0x18
#locate r_logic = 0x1C
#endif

int8 r_cmp;
signed int32 r_sshr;
#ifdef __LUSK__
#locate r_cmp = 0x30
#locate r_sshr = 0x31
#endif

int32 a, b;

void add_and_subtract(void) {
  r_add = a + 1;
  r_add += b;
  r_sub = a - b;
  r_sub -= 0x80000000;
}

void shift(void) {
  int8 n;
  signed int32 s;

  n = 7;
  r_shift = (b << 3) ^ (b >> 5);
  r_shift ^= a << n;
  r_shift ^= (b >> 16) ^ (b << 24);
  s = 1000000;
  r_sshr = s >> 4;
}

void logic(void) {
  r_logic = ((a & 0xF0F0F0F0) | (b ^ 0x0FF00FF0)) ^ ~b;
}

void compare(void) {
  signed int32 s;

  s = -1000000;
  r_cmp = 0;
  if (b > 0x12345677) r_cmp |= 0x01;
  if (b < 0x12345778) r_cmp |= 0x02;
  if (b > 0x12335678) r_cmp |= 0x04;
  if (b < 0x13345678) r_cmp |= 0x08;
  if (b == 0x12345678) r_cmp |= 0x10;
  if (a != 0x00FFFFFF) r_cmp |= 0x20;
  if (s < 0) r_cmp |= 0x40;
  if (s > -1000001) r_cmp |= 0x80;
}

void main(void) {
  a = 0x00FFFFFF;
  b = 0x12345678;
  add_and_subtract();
  shift();
  logic();
  compare();
}
