// A key scanner as firmware has it: rows scanned into an array, a key
// debounced over several scans, accepted keys queued in a ring buffer read
// at run-time indices, and the main loop working off the queue with a few
// busy counters and a mode.
int8 r_sum, r_level, r_mode, r_presses, r_last, r_queued;
#ifdef __LUSK__
#locate r_sum = 0x10
#locate r_level = 0x11
#locate r_mode = 0x12
#locate r_presses = 0x13
#locate r_last = 0x14
#locate r_queued = 0x15
#endif

int8 rows[8];
int8 queue[10];
int8 head, tail, count;
int8 last_key, stable, debounce;
int16 presses;
int8 mode, level, ticks;

int8 read_row(int8 row) {
  int8 v;
  v = (row * 29 + level + ticks) ^ 0x5A;
  if (v & 0x80) v = v - 0x40;
  return v & 0x0F;
}

void enqueue(int8 key) {
  if (count >= 10) return;
  queue[tail] = key;
  tail++;
  if (tail == 10) tail = 0;
  count++;
}

int8 dequeue(void) {
  int8 key;
  if (count == 0) return 0xFF;
  key = queue[head];
  head++;
  if (head == 10) head = 0;
  count--;
  return key;
}

void scan(void) {
  int8 row, k, found;
  found = 0xFF;
  for (row = 0; row < 8; row++) {
    k = read_row(row);
    rows[row] = k;
    if (k > 11 && found == 0xFF) found = row;
  }
  if (found == last_key) {
    if (debounce < 2) {
      debounce++;
    } else if (!stable) {
      stable = 1;
      enqueue(found);
      enqueue(rows[found & 7]);
      presses++;
    }
  } else {
    last_key = found;
    debounce = 0;
    stable = 0;
  }
}

void handle(int8 key) {
  switch (key) {
    case 0: mode = 0; break;
    case 1: if (level < 9) level++; break;
    case 2: if (level > 0) level--; break;
    default: mode = key; break;
  }
}

void main() {
  int8 n, key, sum;
  head = 0; tail = 0; count = 0;
  last_key = 0xFF; stable = 0; debounce = 0;
  presses = 0; mode = 0; level = 3; sum = 0;
  r_last = 0;
  for (n = 0; n < 60; n++) {
    ticks = n / 4;
    scan();
    key = dequeue();
    if (key != 0xFF) {
      handle(key);
      r_last = key;
    }
    sum += mode + level + rows[n & 7];
  }
  r_sum = sum;
  r_level = level;
  r_mode = mode;
  r_presses = (int8)presses;
  r_queued = count + queue[0] + queue[9];
}
