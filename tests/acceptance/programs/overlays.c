// Unions of arrays: bytes, words and a long over the same four bytes,
// written through one member and read through the others, indexed in loops.
union quad {
  int8 b[4];
  int16 w[2];
  int32 l;
};

int8 r_bytes, r_sum;
int16 r_words;
int32 r_long;
#ifdef __LUSK__
#locate r_bytes = 0x10
#locate r_sum = 0x11
#locate r_words = 0x12
#locate r_long = 0x14
#endif

union quad q, t;

void main(void) {
  int8 i;

  q.l = 0x12345678;
  r_bytes = 0;
  for (i = 0; i < 4; i++)
    r_bytes ^= q.b[i];
  r_words = q.w[0] + q.w[1];

  for (i = 0; i < 4; i++)
    t.b[i] = i * 0x11 + 1;
  t.w[1] += 0x0101;
  r_long = t.l + q.l;

  r_sum = 0;
  for (i = 0; i < 2; i++) {
    q.w[i] = t.w[i] ^ 0xFFFF;
    r_sum += q.b[i * 2] + q.b[i * 2 + 1];
  }
}
