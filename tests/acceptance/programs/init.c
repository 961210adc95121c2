// Initialisers: global scalars of each width, a global array and a
// structure with their initial values, locals initialised on every call
// of their function, and a variable declared and initialised in an inner
// block.
struct limits {
  int8 low;
  int16 high;
};

int8 g_small = 0x5A;
int16 g_medium = 0x1234;
int32 g_large = 0x89ABCDEF;
int8 g_list[3] = {7, 8, 9};
struct limits g_limits = {3, 1000};

int8 r_small, r_list, r_calls, r_block, r_low;
int16 r_medium, r_high;
int32 r_large;
#ifdef __LUSK__
#locate r_small = 0x10
#locate r_list = 0x11
#locate r_calls = 0x12
#locate r_block = 0x13
#locate r_low = 0x14
#locate r_medium = 0x15
#locate r_high = 0x17
#locate r_large = 0x19
#endif

int8 count_up(void) {
  int8 n = 10;
  n++;
  return n;
}

void main(void) {
  r_small = g_small;
  r_medium = g_medium;
  r_large = g_large;
  r_list = g_list[0] + g_list[1] + g_list[2];
  r_low = g_limits.low;
  r_high = g_limits.high;
  r_calls = count_up() + count_up();
  {
    int8 inner = 0x21;
    r_block = inner;
  }
}
