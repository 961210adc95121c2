// 16-bit arithmetic, unsigned and signed: carries and borrows between the
// bytes, shifts by 1, 4, 8 and 9 and by a variable, the bitwise operators,
// increments across a byte boundary, and comparisons that are decided by
// the low byte when the high bytes are equal. Right shifts shift in zeros
// for every type here, so a negative value is shifted as its unsigned bits.
int16 r_add, r_sub, r_shl, r_shr, r_logic, r_inc;
signed int16 r_sshr;
int8 r_cmp;
int8 r_hi;
#ifdef __LUSK__
#locate r_add = 0x10
#locate r_sub = 0x12
#locate r_shl = 0x14
#locate r_shr = 0x16
#locate r_logic = 0x18
#locate r_inc = 0x1A
#locate r_sshr = 0x1C
#locate r_cmp = 0x1E
#locate r_hi = 0x1F
#endif

void main(void) {
  int16 a, b;
  signed int16 s, t;
  int8 n;

  a = 0x12F0;
  b = 0x0F20;
  r_add = a + b;                // carry out of the low byte
  r_add += 0xEFFF;              // and out of the word
  r_sub = b - a;                // borrow across both bytes
  r_sub -= 0x0001;

  n = 5;
  r_shl = (a << 1) ^ (a << 4) ^ (b << 8) ^ (b << n);
  r_shr = (a >> 1) ^ (a >> 4) ^ (b >> 8) ^ (b >> 9) ^ (a >> n);
  r_logic = ((a & 0xFF0F) | (b ^ 0x5A5A)) ^ ~b;

  r_inc = 0x00FF;
  r_inc++;
  r_inc += 0x0100;
  r_inc--;
  r_inc--;

  s = -3000;
  r_sshr = (int16)s >> 3;

  r_cmp = 0;
  a = 0x1280;
  b = 0x127F;
  if (a > b) r_cmp |= 0x01;
  if (a < b) r_cmp |= 0x02;
  if (a == 0x1280) r_cmp |= 0x04;
  if (b != 0x12FF) r_cmp |= 0x08;
  s = -300;
  t = 200;
  if (s < t) r_cmp |= 0x10;
  if (t > s) r_cmp |= 0x20;
  if (s >= -300) r_cmp |= 0x40;
  if (a <= 0x1200) r_cmp |= 0x80;

  r_hi = a >> 8;
  r_hi += b;
}
