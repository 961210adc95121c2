// Arrays of more than one dimension and of wide elements: a 3 x 4 table of
// bytes filled and summed by rows and columns, its diagonal read with one
// index expression, and an array of 32-bit totals indexed by a variable.
int8 grid[3][4];
int32 totals[3];

int8 r_rows[3];
int8 r_cols[4];
int8 r_diagonal;
int32 r_total;
#ifdef __LUSK__
#locate r_rows = 0x10
#locate r_cols = 0x13
#locate r_diagonal = 0x17
#locate r_total = 0x18
#endif

// The 32-bit part has a function of its own: main() alone would not fit
// one page of program memory.
void accumulate(void) {
  int8 i;

  for (i = 0; i < 3; i++) {
    totals[i] = 0x00FFFF00;
    totals[i] += (int32)r_rows[i] << (i << 3);
  }
  r_total = 0;
  for (i = 0; i < 3; i++)
    r_total += totals[i];
}

void main(void) {
  int8 i, j;

  for (i = 0; i < 3; i++)
    for (j = 0; j < 4; j++)
      grid[i][j] = (i << 4) + j + 1;

  for (i = 0; i < 3; i++) {
    r_rows[i] = 0;
    for (j = 0; j < 4; j++)
      r_rows[i] += grid[i][j];
  }
  for (j = 0; j < 4; j++) {
    r_cols[j] = 0;
    for (i = 0; i < 3; i++)
      r_cols[j] += grid[i][j];
  }
  r_diagonal = 0;
  for (i = 0; i < 3; i++)
    r_diagonal ^= grid[i][i + 1];

  accumulate();
}
