// Timeouts per channel and a table of thresholds: 16-bit timers counted
// down to zero and restarted, readings placed among a constant table of
// limits, a reading's distance to its limit, and timers compared with
// each other and with a variable.
const int16 limit[5] = {120, 480, 1023, 2000, 40000};

int16 timer[4];
int16 reading[5];
int8 expired[4];
int8 r_level, r_expired, r_over, r_close, r_longest;
int16 r_margin, r_total;
#ifdef __LUSK__
#locate r_level = 0x10
#locate r_expired = 0x11
#locate r_over = 0x12
#locate r_close = 0x13
#locate r_longest = 0x14
#locate r_margin = 0x15
#locate r_total = 0x17
#endif

int8 classify(int16 v) {
  int8 k;
  for (k = 0; k < 5; k++)
    if (v < limit[k]) return k;
  return 5;
}

void restart(int8 ch, int16 after) {
  timer[ch] = after;
  expired[ch] = 0;
}

void tick(void) {
  int8 i;
  for (i = 0; i < 4; i++) {
    if (timer[i] != 0) {
      timer[i]--;
      if (timer[i] == 0) {
        expired[i]++;
        r_expired++;
      }
    }
  }
}

void grade(void) {
  int8 i;
  r_level = 0;
  r_over = 0;
  r_close = 0;
  r_margin = 0;
  for (i = 0; i < 5; i++) {
    r_level += classify(reading[i]);
    if (reading[i] > limit[i]) {
      r_over++;
      r_margin += reading[i] - limit[i];
    } else if (limit[i] - reading[i] < 100)
      r_close++;
  }
}

void main(void) {
  int8 i, round;
  int16 hold;

  reading[0] = 50;
  reading[1] = 480;
  reading[2] = 1500;
  reading[3] = 39999;
  reading[4] = 65000;
  for (i = 0; i < 4; i++)
    restart(i, limit[i] >> 2);

  r_expired = 0;
  for (round = 0; round < 200; round++) {
    tick();
    if (round == 100) restart(1, 30);
  }
  grade();

  hold = 90;
  r_longest = 0;
  r_total = 0;
  for (i = 0; i < 4; i++) {
    timer[i] = limit[i] - hold;
    r_total += timer[i];
    if (timer[i] > timer[r_longest]) r_longest = i;
    if (timer[i] >= hold) r_over += 16;
  }
}
