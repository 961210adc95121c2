// Functions: parameters and results of 8, 16 and 32 bits, a function that
// only changes a global, calls nested two deep (the 12-bit core's return
// stack holds two addresses), several parameters, and a result used inside
// an expression.
int8 r_small;
int16 r_medium;
int32 r_large;
int8 r_global, r_nested, r_many;
#ifdef __LUSK__
#locate r_small = 0x10
#locate r_medium = 0x11
#locate r_large = 0x13
#locate r_global = 0x17
#locate r_nested = 0x18
#locate r_many = 0x19
#endif

int8 twice(int8 v) {
  return v + v;
}

int16 widen(int8 high, int8 low) {
  int16 result;
  result = high;
  result = (result << 8) | low;
  return result;
}

int32 grow(int32 v) {
  return (v << 4) + v;
}

void bump(void) {
  r_global += 3;
}

int8 inner(int8 v) {
  return v ^ 0x5A;
}

int8 outer(int8 v) {
  return inner(v + 1) + 1;
}

int8 mix(int8 a, int8 b, int8 c, int8 d) {
  return (a - b) ^ (c + d);
}

void main(void) {
  r_small = twice(21) + twice(100);
  r_medium = widen(0x12, 0x34) + 1;
  r_large = grow(0x01020304);
  r_global = 10;
  bump();
  bump();
  r_nested = outer(0x20);
  r_many = mix(50, 8, 7, 9);
}
