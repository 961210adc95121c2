// Structures and unions: members of 8 and 16 bits, a structure inside a
// structure, an array of structures, and a union
// that shows a 16-bit value as its two bytes (low byte first).
struct point {
  int8 x;
  int8 y;
};

struct box {
  struct point corner;
  int16 area;
  int8 tag;
};

union word {
  int16 value;
  int8 bytes[2];
};

struct box r_box;
struct point r_copy;
int8 r_walk;
union word r_word;
int8 r_low, r_high;
#ifdef __LUSK__
#locate r_box = 0x10
#locate r_copy = 0x15
#locate r_walk = 0x17
#locate r_word = 0x18
#locate r_low = 0x1A
#locate r_high = 0x1B
#endif

struct point path[3];

void main(void) {
  int8 i;

  r_box.corner.x = 12;
  r_box.corner.y = 34;
  r_box.area = 300;
  r_box.area += r_box.corner.x;
  r_box.tag = 'B';

  r_copy.x = r_box.corner.x;
  r_copy.y = r_box.corner.y + 1;

  for (i = 0; i < 3; i++) {
    path[i].x = i + 1;
    path[i].y = (i + 1) << 2;
  }
  r_walk = 0;
  for (i = 0; i < 3; i++)
    r_walk += path[i].x ^ path[i].y;

  r_word.value = 0xBEEF;
  r_low = r_word.bytes[0];
  r_high = r_word.bytes[1];
  r_word.bytes[1] = 0x12;
}
