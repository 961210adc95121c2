// Sparse switches: cases spread over the 8-bit range and over 16 bits, in
// no order, with default and fall-through, in a function called in a loop.
int8 r_codes, r_falls;
int16 r_wide;
#ifdef __LUSK__
#locate r_codes = 0x10
#locate r_falls = 0x11
#locate r_wide = 0x12
#endif

int8 code(int8 key) {
  switch (key) {
    case 200: return 1;
    case 3: return 2;
    case 47: return 3;
    case 128: return 4;
    case 99: return 5;
    case 17: return 6;
    case 250: return 7;
    case 64: return 8;
    default: return 0;
  }
}

int16 wide(int16 key) {
  switch (key) {
    case 1000: return 10;
    case 7: return 20;
    case 0x4000: return 30;
    case 515: return 40;
    case 60000: return 50;
    default: return 1;
  }
}

void main(void) {
  int8 i, k;

  r_codes = 0;
  for (i = 0; i < 255; i += 1) {
    k = code(i);
    if (k) r_codes += k * i;
  }

  r_falls = 0;
  for (i = 0; i < 40; i += 13) {
    switch (i) {
      case 39: r_falls += 1;
      case 0: r_falls += 2; break;
      case 26: r_falls += 4;
      default: r_falls += 8;
    }
  }

  r_wide = wide(1000) + wide(7) + wide(0x4000) + wide(515) + wide(60000) + wide(8);
}
