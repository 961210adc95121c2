// 8-bit arithmetic, unsigned and signed: addition and subtraction with
// wrap-around, the bitwise operators, shifts by constants and by a
// variable, increments and decrements, compound assignments, and the
// comparisons, whose results are packed into one byte each. Right shifts
// shift in zeros for every type here, so only non-negative values are
// shifted right.
int8 r_add, r_sub, r_logic, r_shl, r_shr, r_incdec, r_ucmp;
signed int8 r_sadd, r_ssub, r_sshr, r_neg;
int8 r_scmp;
#ifdef __LUSK__
#locate r_add = 0x14
#locate r_sub = 0x15
#locate r_logic = 0x16
#locate r_shl = 0x17
#locate r_shr = 0x18
#locate r_incdec = 0x19
#locate r_ucmp = 0x1A
#locate r_sadd = 0x1B
#locate r_ssub = 0x1C
#locate r_sshr = 0x1D
#locate r_neg = 0x1E
#locate r_scmp = 0x1F
#endif

void main(void) {
  int8 a, b, n;
  signed int8 s, t;

  a = 200;
  b = 100;
  r_add = a + b;         // 300 wraps to 44
  r_sub = b - a;         // -100 wraps to 156
  r_logic = (a & 0xF0) | (b ^ 0x0F);
  r_logic ^= ~a;

  n = 3;
  r_shl = (b << 2) + (a << n);
  r_shr = (a >> 3) + (b >> n);

  r_incdec = a;
  r_incdec++;
  ++r_incdec;
  r_incdec -= 7;
  r_incdec--;

  r_ucmp = 0;
  if (a > b) r_ucmp |= 0x01;
  if (a < b) r_ucmp |= 0x02;
  if (a >= 200) r_ucmp |= 0x04;
  if (b <= 99) r_ucmp |= 0x08;
  if (a == 200) r_ucmp |= 0x10;
  if (b != 100) r_ucmp |= 0x20;
  if (a > 127) r_ucmp |= 0x40;   // unsigned: 200 is above 127
  if (b) r_ucmp |= 0x80;

  s = -100;
  t = 60;
  r_sadd = s + t;        // -40
  r_ssub = t - s;        // 160 wraps to -96
  r_sshr = t >> 2;       // 15
  r_neg = -t;

  r_scmp = 0;
  if (s < t) r_scmp |= 0x01;
  if (s > t) r_scmp |= 0x02;
  if (s < 0) r_scmp |= 0x04;
  if (t >= 60) r_scmp |= 0x08;
  if (s <= -101) r_scmp |= 0x10;
  if (r_ssub < 0) r_scmp |= 0x20;
  if (r_sshr == 15) r_scmp |= 0x40;
  if (t > -1) r_scmp |= 0x80;
}
