// Loops: nested for loops whose inner loop breaks and continues, a while
// loop that counts down to zero, a do-while with continue, a 16-bit loop
// counter that crosses a byte boundary, and a loop whose condition calls a
// function.
int8 r_nested, r_down, r_do, r_calls;
int16 r_wide, r_steps;
#ifdef __LUSK__
#locate r_nested = 0x10
#locate r_down = 0x11
#locate r_do = 0x12
#locate r_calls = 0x13
#locate r_wide = 0x14
#locate r_steps = 0x16
#endif

int8 budget;

int8 spend(void) {
  r_calls++;
  if (budget == 0)
    return 0;
  budget--;
  return 1;
}

void main(void) {
  int8 i, j;
  int16 k;

  r_nested = 0;
  for (i = 0; i < 6; i++) {
    for (j = 0; j < 10; j++) {
      if (j == i)
        continue;
      if (j > i + 2)
        break;
      r_nested += j;
    }
  }

  r_down = 0;
  i = 9;
  while (i) {
    r_down += i;
    i--;
  }

  r_do = 0;
  i = 0;
  do {
    i++;
    if (i & 1)
      continue;
    r_do += i;
  } while (i < 10);

  r_wide = 0;
  r_steps = 0;
  for (k = 250; k < 270; k += 3) {
    r_wide += k;
    r_steps++;
  }

  r_calls = 0;
  budget = 4;
  while (spend())
    ;
}
