// Records kept in arrays of structures and moved as a whole: a ring of
// small readings with a flag byte, a table of wider records, an element
// saved, swapped with another, shifted down the array and put back, and
// the results summed so that every byte of every element shows.
struct reading {
  int8 value;
  int8 limit;
  int1 valid;
  int1 alarm;
};

struct record {
  int8 id;
  int16 count;
  int8 low;
  int8 high;
};

int8 r_values, r_limits, r_flags, r_ids, r_lows, r_highs, r_order;
int16 r_counts;
#ifdef __LUSK__
#locate r_values = 0x30
#locate r_limits = 0x31
#locate r_flags = 0x32
#locate r_ids = 0x33
#locate r_lows = 0x34
#locate r_highs = 0x35
#locate r_order = 0x36
#locate r_counts = 0x37
#endif

struct reading ring[5];
struct record table[3];
struct reading kept;
struct record spare;
struct record *last;

void fill(void) {
  int8 i;
  for (i = 0; i < 5; i++) {
    ring[i].value = i * 7 + 3;
    ring[i].limit = 100 - i * 9;
    ring[i].valid = i & 1;
    ring[i].alarm = i > 2;
  }
  for (i = 0; i < 3; i++) {
    table[i].id = i + 10;
    table[i].count = 1000 + i * 300;
    table[i].low = i * 5;
    table[i].high = 250 - i;
  }
}

void swap_readings(int8 a, int8 b) {
  struct reading t;
  t = ring[a];
  ring[a] = ring[b];
  ring[b] = t;
}

void swap_records(int8 a, int8 b) {
  struct record t;
  t = table[a];
  table[a] = table[b];
  table[b] = t;
}

void shift_down(void) {
  int8 i;
  kept = ring[0];
  for (i = 0; i < 4; i++) ring[i] = ring[i + 1];
  ring[4] = kept;
}

void main(void) {
  int8 i;
  fill();
  swap_readings(0, 3);
  swap_readings(4, 1);
  swap_records(0, 2);
  shift_down();
  table[1] = table[2];
  last = &table[0];
  spare = *last;
  r_values = 0;
  r_limits = 0;
  r_flags = 0;
  r_order = 0;
  for (i = 0; i < 5; i++) {
    r_values += ring[i].value;
    r_limits ^= ring[i].limit;
    r_order = r_order * 3 + ring[i].value;
    if (ring[i].valid) r_flags |= 1 << i;
    if (ring[i].alarm) r_flags += 0x20;
  }
  r_ids = spare.id + spare.high;
  r_counts = 0;
  r_lows = 0;
  r_highs = 0;
  for (i = 0; i < 3; i++) {
    r_ids = r_ids * 4 + table[i].id;
    r_counts += table[i].count;
    r_lows += table[i].low;
    r_highs ^= table[i].high;
  }
}
