// switch: dense cases, sparse cases, cases that fall through, default,
// a switch on a 16-bit value, and break inside a switch inside a loop
// (which leaves the switch only).
int8 r_dense, r_sparse, r_fall, r_default, r_wide, r_loop;
#ifdef __LUSK__
#locate r_dense = 0x18
#locate r_sparse = 0x19
#locate r_fall = 0x1A
#locate r_default = 0x1B
#locate r_wide = 0x1C
#locate r_loop = 0x1D
#endif

int8 classify(int8 v) {
  switch (v) {
    case 0:
      return 10;
    case 1:
      return 11;
    case 2:
      return 12;
    case 3:
      return 13;
    default:
      return 99;
  }
}

void main(void) {
  int8 i;
  int16 w;

  r_dense = classify(0) + classify(2) + classify(3);
  r_default = classify(4);

  r_sparse = 0;
  for (i = 0; i < 250; i += 50) {
    switch (i) {
      case 0: r_sparse += 1; break;
      case 100: r_sparse += 2; break;
      case 200: r_sparse += 4; break;
    }
  }

  r_fall = 0;
  i = 1;
  switch (i) {
    case 0:
      r_fall += 1;
    case 1:
      r_fall += 2;
    case 2:
      r_fall += 4;
      break;
    case 3:
      r_fall += 8;
  }

  w = 0x0203;
  switch (w) {
    case 0x0003: r_wide = 1; break;
    case 0x0302: r_wide = 2; break;
    case 0x0203: r_wide = 3; break;
    default: r_wide = 4; break;
  }

  r_loop = 0;
  for (i = 0; i < 6; i++) {
    switch (i & 1) {
      case 0:
        r_loop += i;
        break;
      default:
        r_loop += 0x10;
        break;
    }
  }
}
