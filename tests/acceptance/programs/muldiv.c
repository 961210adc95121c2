// Multiplication, division and remainder at 8, 16 and 32 bits, unsigned
// and signed (the quotient rounds toward zero, the remainder takes the
// dividend's sign), with constant and variable operands.
int8 r_mul8, r_div8, r_mod8;
signed int8 r_sdiv8, r_smod8;
int16 r_mul16, r_div16, r_mod16;
signed int16 r_sdiv16;
int32 r_mul32;
#ifdef __LUSK__
#locate r_mul8 = 0x10
#locate r_div8 = 0x11
#locate r_mod8 = 0x12
#locate r_sdiv8 = 0x13
#locate r_smod8 = 0x14
#locate r_mul16 = 0x15
#locate r_div16 = 0x17
#locate r_mod16 = 0x19
#locate r_sdiv16 = 0x1B
#locate r_mul32 = 0x30
#endif

void main(void) {
  int8 a, b;
  signed int8 s;
  int16 x, y;
  signed int16 z;
  int32 p;

  a = 23;
  b = 7;
  r_mul8 = a * b;        // 161
  r_mul8 += a * 12;      // 276 wraps
  r_div8 = 250 / b;
  r_div8 += a / 4;
  r_mod8 = 250 % b;

  s = -100;
  r_sdiv8 = s / 7;       // -14
  r_smod8 = s % 7;       // -2

  x = 1234;
  y = 56;
  r_mul16 = x * y;       // 69104 wraps to 3568
  r_div16 = 60000 / y;
  r_mod16 = 60000 % x;
  z = -31000;
  r_sdiv16 = z / 9;

  p = 100000;
  r_mul32 = p * 4321;
  r_mul32 = r_mul32 / 1000 + (p % 999);
}
