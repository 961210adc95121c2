// Elements stored a value worked out from variables, other elements and
// comparisons: by a variable index, an index expression and through a
// pointer; bytes and 16-bit words; the value read back in the next
// statement. Elements compared with variables, signed and unsigned.
int8 r_fill, r_mix, r_last, r_flags, r_ptr, r_above;
int16 r_words;
#ifdef __LUSK__
#locate r_fill = 0x10
#locate r_mix = 0x11
#locate r_last = 0x12
#locate r_flags = 0x13
#locate r_ptr = 0x14
#locate r_words = 0x15
#locate r_above = 0x17
#endif

int8 buf[8];
int8 out[8];
int16 acc[4];

void main(void) {
  int8 i, k, x, y;
  int8* p;

  x = 0x5A;
  y = 3;
  for (i = 0; i < 8; i++)
    buf[i] = x ^ (i << 2);
  for (i = 0; i < 8; i++) {
    k = buf[i];
    out[7 - i] = (k >> 1) + y;
    y = out[7 - i] & 0x0F;
  }
  r_fill = out[0] + out[7];

  for (i = 0; i < 8; i++) {
    out[i] = buf[i] > x;
    x = buf[i] - i;
  }
  r_flags = 0;
  for (i = 0; i < 8; i++)
    r_flags = (r_flags << 1) | out[i];
  r_above = 0;
  for (i = 0; i < 8; i++) {
    if (buf[i] > r_fill) r_above++;
    if (buf[i] == out[i]) r_above += 16;
    if ((signed int8)buf[i] < (signed int8)y) r_above ^= 0x40;
  }

  k = 200;
  for (i = 1; i < 8; i++)
    buf[i - 1] = (k - i) + buf[i];
  r_mix = buf[0] ^ buf[3] ^ buf[6];

  for (i = 0; i < 4; i++)
    acc[i] = (int16)buf[i] * 3 + k;
  r_words = acc[0] + acc[3];

  p = &out[2];
  x = 17;
  *p = x + y;
  p++;
  *p = x - y;
  r_ptr = out[2] ^ out[3];
  r_last = buf[6] + out[7];
}
