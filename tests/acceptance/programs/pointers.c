// Pointers: to 8- and 16-bit variables, walking an array with pointer
// arithmetic, passing addresses to a function that swaps through them, and
// a pointer to a structure used with ->.
struct counter {
  int8 hits;
  int16 total;
};

int8 r_deref, r_walk, r_a, r_b;
int16 r_wide;
struct counter r_counter;
#ifdef __LUSK__
#locate r_deref = 0x10
#locate r_walk = 0x11
#locate r_a = 0x12
#locate r_b = 0x13
#locate r_wide = 0x14
#locate r_counter = 0x16
#endif

int8 table[5];

void exchange(int8* p, int8* q) {
  int8 t, u;
  t = *p;
  u = *q;
  *p = u;
  *q = t;
}

void count(struct counter* c, int8 amount) {
  c->hits++;
  c->total += amount;
}

void main(void) {
  int8 value;
  int8* p;
  int16 wide;
  int16* w;
  int8 i;

  table[0] = 3;
  table[1] = 1;
  table[2] = 4;
  table[3] = 1;
  table[4] = 5;
  value = 40;
  p = &value;
  *p += 2;
  r_deref = value;

  r_walk = 0;
  p = table;
  for (i = 0; i < 5; i++) {
    r_walk = (r_walk << 1) + *p;
    p++;
  }
  p = &table[4];
  r_walk ^= *(p - 2);

  r_a = 7;
  r_b = 9;
  exchange(&r_a, &r_b);

  wide = 0x1234;
  w = &wide;
  *w += 0x0102;
  r_wide = *w;

  r_counter.hits = 0;
  r_counter.total = 250;
  count(&r_counter, 10);
  count(&r_counter, 200);
}
