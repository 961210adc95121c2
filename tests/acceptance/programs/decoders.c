// Functions that return only constants: a code table as a switch called
// from several places, one called once, one whose result is tested at
// once, one that may end without a return, and one called once from deep
// in the calls, where the stack has no level left for a call of it.
int8 r_sum, r_tests, r_once, r_deep, r_mixed;
#ifdef __LUSK__
#locate r_sum = 0x10
#locate r_tests = 0x11
#locate r_once = 0x12
#locate r_deep = 0x13
#locate r_mixed = 0x14
#endif

int8 segments(int8 digit) {
  switch (digit) {
    case 0: return 0x3F;
    case 1: return 0x06;
    case 2: return 0x5B;
    case 3: return 0x4F;
    case 7: return 0x07;
    case 8: return 0x7F;
    case 9: return 0x6F;
  }
  return 0;
}

int8 is_vowel(int8 c) {
  if (c == 'a') return 1;
  if (c == 'e') return 1;
  if (c == 'i' || c == 'o' || c == 'u') return 1;
  return 0;
}

int8 weight(int8 key) {
  if (key > 200) return 3;
  if (key & 1) return 2;
  return 0;
}

int8 leaf(int8 v) {
  if (v > 30) return v - 30;
  return v + 2;
}

int8 middle(int8 v) { return leaf(v) + leaf(v + 1); }

// Called once, and calls what calls on: a call of it would take a third
// stack level.
int8 outer(int8 v) {
  if (middle(v) > 12 && middle(v + 4) < 40) return 9;
  return 8;
}

int8 mixed(int8 v) {
  if (v == 3) return 7;
  return v + 1;
}

void main(void) {
  int8 i;

  r_sum = segments(8) + segments(3);
  for (i = 0; i < 12; ++i) r_sum += segments(i);

  r_tests = 0;
  for (i = 'a'; i <= 'z'; ++i)
    if (is_vowel(i)) r_tests += 1;

  r_once = 0;
  for (i = 195; i != 210; ++i) r_once += weight(i);

  r_deep = outer(40);
  r_mixed = mixed(3) + mixed(5);
}
