// Conversions between widths and signedness: widening an unsigned value
// fills with zeros, widening a signed one copies its sign, narrowing keeps
// the low bytes, casts in the middle of an expression, and mixed-width
// operands, whose result takes the wider type.
int16 r_zero, r_sign;
int32 r_zero32, r_sign32;
int8 r_narrow, r_cast;
int16 r_mixed;
signed int16 r_negative;
#ifdef __LUSK__
#locate r_zero = 0x10
#locate r_sign = 0x12
#locate r_narrow = 0x14
#locate r_cast = 0x15
#locate r_mixed = 0x16
#locate r_negative = 0x18
#locate r_zero32 = 0x30
#locate r_sign32 = 0x34
#endif

void main(void) {
  int8 u;
  signed int8 s;
  int16 w;
  signed int16 t;

  u = 0xF0;
  s = -16;
  r_zero = u;
  r_sign = s;
  r_zero32 = u;
  r_sign32 = s;

  w = 0xABCD;
  r_narrow = w;
  r_narrow += (int8)(w >> 8);
  r_cast = (int8)w ^ (int8)0x1FF;

  r_mixed = w + u;
  r_mixed -= (int16)u << 4;
  t = s;
  t = t - 300;
  r_negative = t + s;
}
