// A relay board's command handler: frames checked by a small function
// taking three arguments and applied to eight relays through helpers that
// take a relay's number, called from loops, every result used at once.
int8 r_state, r_sum, r_errors, r_last, r_count, r_high;
#ifdef __LUSK__
#locate r_state = 0x10
#locate r_sum = 0x11
#locate r_errors = 0x12
#locate r_last = 0x13
#locate r_count = 0x14
#locate r_high = 0x15
#endif

int8 on_time[8];
int8 limit[8];
int8 frame[4];
int8 errors, applied;
int16 total;

int8 checksum(int8 a, int8 b, int8 c) {
  int8 s;
  s = a + b;
  s ^= c;
  return s + 0x21;
}

void set_relay(int8 n, int8 on) {
  if (n > 7) {
    errors++;
    return;
  }
  if (on) on_time[n] = limit[n];
  else on_time[n] = 0;
  applied++;
}

int8 limit_for(int8 n, int8 scale) {
  int8 v;
  v = (n + 1) * scale;
  if (v > 200) v = 200;
  return v;
}

void tick_all(void) {
  int8 i;
  for (i = 0; i < 8; i++)
    if (on_time[i]) on_time[i]--;
}

int8 count_on(void) {
  int8 i, n;
  n = 0;
  for (i = 0; i < 8; i++)
    if (on_time[i] > 3) n++;
  return n;
}

void main(void) {
  int8 i, k, c;
  errors = 0;
  applied = 0;
  total = 0;
  for (i = 0; i < 8; i++) {
    limit[i] = limit_for(i, 13 + i * 7);
    on_time[i] = 0;
  }
  for (k = 0; k < 14; k++) {
    frame[0] = k & 7;
    frame[1] = (k * 5) & 1;
    frame[2] = k * 3;
    frame[3] = checksum(frame[0], frame[1], frame[2]);
    c = checksum(frame[0], frame[1], frame[2]);
    if (k == 5) frame[3] ^= 1;
    if (c == frame[3]) set_relay(frame[0] + (k == 9 ? 8 : 0), frame[1] | (k > 10));
    else errors++;
    tick_all();
    total += count_on();
    total += limit[k & 7];
  }
  r_state = 0;
  for (i = 0; i < 8; i++)
    if (on_time[i]) r_state |= 1 << i;
  r_sum = total;
  r_high = total >> 8;
  r_errors = errors;
  r_last = on_time[3] + limit[7];
  r_count = applied;
}
