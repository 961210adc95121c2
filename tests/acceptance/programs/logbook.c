// A log of entries kept in arrays of structures of five and seven bytes:
// an entry taken out into a variable and put back elsewhere, written
// through a pointer that must still point where it did, one structure
// held inside another, and every byte summed so that each one shows.
struct item {
  int8 tag;
  int16 stamp;
  int8 level;
  int8 flags;
};

struct slot {
  int8 state;
  struct item last;
  int8 count;
};

int8 r_tags, r_levels, r_flags, r_states, r_counts, r_where;
int16 r_stamps;
#ifdef __LUSK__
#locate r_tags = 0x30
#locate r_levels = 0x31
#locate r_flags = 0x32
#locate r_states = 0x33
#locate r_counts = 0x34
#locate r_where = 0x35
#locate r_stamps = 0x36
#endif

struct item book[3];
struct slot slots[2];
struct item held;
struct item *cursor;

void start(void) {
  int8 i;
  for (i = 0; i < 3; i++) {
    book[i].tag = 0x41 + i;
    book[i].stamp = 5000 + i * 1111;
    book[i].level = 9 - i;
    book[i].flags = 1 << i;
  }
  for (i = 0; i < 2; i++) {
    slots[i].state = i + 1;
    slots[i].last = book[i];
    slots[i].count = 0;
  }
}

void rotate(int8 a, int8 b) {
  struct item t;
  t = book[a];
  book[a] = book[b];
  book[b] = t;
}

int8 weigh(struct item e) {
  return e.level * 2 + e.tag + e.flags;
}

void note(int8 s, int8 k) {
  struct item e;
  e = book[k];
  e.level += s;
  slots[s].last = e;
  slots[s].count++;
}

void main(void) {
  int8 i;
  start();
  rotate(0, 2);
  held = book[1];
  held.stamp += 7;
  cursor = &book[0];
  *cursor = held;
  cursor->flags |= 0x80;
  book[2] = book[0];
  r_counts = weigh(book[2]);
  note(1, 2);
  note(0, 1);
  held = slots[1].last;
  book[1] = held;
  r_where = cursor == &book[0];
  r_tags = 0;
  r_levels = 0;
  r_flags = 0;
  r_stamps = 0;
  for (i = 0; i < 3; i++) {
    r_tags = r_tags * 3 + book[i].tag;
    r_levels += book[i].level;
    r_flags ^= book[i].flags + i;
    r_stamps += book[i].stamp;
  }
  r_states = 0;
  for (i = 0; i < 2; i++) {
    r_states = r_states * 5 + slots[i].state + slots[i].last.tag;
    r_counts += slots[i].count + slots[i].last.level;
    r_stamps ^= slots[i].last.stamp;
  }
}
