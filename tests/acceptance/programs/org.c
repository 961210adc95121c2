// #org: a function placed in a fixed range of program memory on the
// second page, called from main() on the first page and calling back into
// a function there.
int8 r_scaled, r_again;
#ifdef __LUSK__
#locate r_scaled = 0x1E
#locate r_again = 0x1F
#endif

int8 offset(int8 v) {
  return v + 7;
}

#ifdef __LUSK__
#org 0x300, 0x33F
#endif
int8 scaled(int8 v) {
  return offset(v << 2) ^ 0x3C;
}

void main(void) {
  r_scaled = scaled(9);
  r_again = scaled(r_scaled);
}
