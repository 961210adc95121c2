// Statements of every kind: if / else if / else, while, do-while, for with
// continue, an endless loop left by break, goto, return from the middle of
// a function, the conditional operator, a nested block with its own
// variable, the empty statement, the comma operator and the compound
// assignments.
int8 r_if, r_while, r_do, r_for, r_break, r_goto, r_return, r_cond;
int8 r_comma, r_compound;
#ifdef __LUSK__
#locate r_compound = 0x16
#locate r_comma = 0x17
#locate r_if = 0x18
#locate r_while = 0x19
#locate r_do = 0x1A
#locate r_for = 0x1B
#locate r_break = 0x1C
#locate r_goto = 0x1D
#locate r_return = 0x1E
#locate r_cond = 0x1F
#endif

int8 classify(int8 v) {
  if (v < 10)
    return 1;
  if (v < 100)
    return 2;
  return 3;
}

void main(void) {
  int8 i, j, n;

  n = 37;
  if (n < 10)
    r_if = 1;
  else if (n < 40)
    r_if = 2;
  else
    r_if = 3;

  r_while = 0;
  i = 0;
  while (i < 7) {
    r_while += i;
    i++;
  }

  r_do = 5;
  do {
    r_do += 3;
  } while (r_do < 5);

  r_for = 0;
  for (i = 0; i < 12; i++) {
    if ((i & 1) == 0)
      continue;
    r_for += i;
  }

  i = 0;
  for (;;) {
    i += 7;
    if (i > 50)
      break;
  }
  r_break = i;

  n = 0;
  i = 3;
again:
  n += i;
  if (--i != 0)
    goto again;
  r_goto = n;

  r_return = classify(5);
  r_return = (r_return << 2) | classify(50);
  r_return = (r_return << 2) | classify(200);

  r_cond = (n > 5) ? n + 100 : n;
  {
    int8 i;
    i = 9;
    r_cond += i;
  }
  for (i = 0; i < 3; i++)
    ;
  r_cond += i;

  r_comma = 0;
  for (i = 0, j = 10; i < j; i++, j--)
    r_comma += j - i;
  r_comma += (i = 3, i + 4);

  r_compound = 0x81;
  r_compound <<= 1;
  r_compound |= 0x10;
  r_compound >>= 2;
  r_compound &= 0x3C;
  r_compound ^= 0x0F;
  r_compound += 5;
  r_compound -= 2;
}
