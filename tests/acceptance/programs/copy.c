// Copies whose source and destination are both reached indirectly or are
// whole structures: structure assignment, one array element into another
// with run-time indexes, and one object into another through pointers.
struct pair {
  int8 a;
  int16 b;
};

struct pair r_pair;
int8 r_rotated[4];
int8 r_through;
#ifdef __LUSK__
#locate r_pair = 0x18
#locate r_rotated = 0x1B
#locate r_through = 0x1F
#endif

struct pair source;

void copy_through(int8* to, int8* from) {
  *to = *from;
}

void main(void) {
  int8 i, first;

  source.a = 0x11;
  source.b = 0x2233;
  r_pair = source;
  r_pair.a++;

  for (i = 0; i < 4; i++)
    r_rotated[i] = i + 0x40;
  first = r_rotated[0];
  for (i = 0; i < 3; i++)
    r_rotated[i] = r_rotated[i + 1];
  r_rotated[3] = first;

  r_through = 0;
  copy_through(&r_through, &r_rotated[2]);
}
