// Compound + and - on elements of 16 and 32 bits reached through an index
// or a pointer: by a byte, by constants whose carries and borrows run
// through every byte, by another array's element, by an element of a
// constant table and by a worked-out value; the value of such an update
// used again, and a pointer at the very variable that is added. Elements
// of 16 and 32 bits, signed and unsigned, compared with variables and
// constants either way round.
const int16 steps[4] = {0x00FF, 0x0100, 0xFFFF, 0x7F01};

int16 r_sum, r_chain, r_self;
int32 r_long;
int8 r_low, r_counts;
#ifdef __LUSK__
#locate r_sum = 0x10
#locate r_chain = 0x12
#locate r_self = 0x14
#locate r_low = 0x16
#locate r_counts = 0x17
#locate r_long = 0x30
#endif

int16 w[4];
int8 a[4];
int32 acc[2];
signed int16 level[2];

void wide(int8 e) {
  int8 i;
  acc[0] = 0x00FFFFFE;
  acc[1] = 0x01000001;
  for (i = 0; i < 2; i++) {
    acc[i] += e;
    acc[i] -= 0x00010001;
    acc[i] += a[i];
  }
  r_long = acc[0] ^ acc[1];
}

void levels(void) {
  int8 i;
  level[0] = -32000;
  level[1] = 300;
  for (i = 0; i < 2; i++) {
    level[i] -= 7;
    level[i] += (signed int16)a[i];
  }
}

void counts(int8 e) {
  int8 i;
  int16 limit;
  limit = 0x3F00;
  r_counts = 0;
  for (i = 0; i < 4; i++) {
    if (w[i] > e) r_counts++;
    if (w[i] < limit) r_counts += 2;
    if (0x0100 <= w[i]) r_counts += 4;
    if (w[i] != 0x80FF) r_counts += 8;
  }
  for (i = 0; i < 2; i++)
    if (level[i] < -5) r_counts += 16;
  for (i = 0; i < 2; i++)
    if (acc[i] >= 0x01000000) r_counts += 32;
}

void main(void) {
  int8 i, e;
  int16 *p;

  for (i = 0; i < 4; i++) {
    w[i] = (int16)i * 0x3F81 + 0x80;
    a[i] = i * 70 + 30;
  }
  e = 200;
  r_chain = 0;
  for (i = 0; i < 4; i++) {
    w[i] += e;
    w[i] -= a[i];
    w[i] += steps[i];
    w[i] -= 0x0100;
    w[i] += a[3 - i] + 3;
    r_chain += (w[i] -= 0x00FF);
  }
  w[2] += w[1];
  w[3] -= w[0];

  wide(e);
  levels();

  r_self = 0x1234;
  p = &r_self;
  *p += e;
  *p -= r_low = a[1];

  counts(e);
  r_sum = 0;
  for (i = 0; i < 4; i++) r_sum += w[i];
  for (i = 0; i < 2; i++) r_sum += level[i];
}
