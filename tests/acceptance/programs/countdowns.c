// A table-driven scheduler: 16-bit countdowns reloaded from a constant
// table of periods when they reach zero, tasks counted as they run, a
// second set of countdowns stepped down and tested in one go, and the
// time left summed and compared element by element.
const int16 period[6] = {3, 7, 250, 1000, 12, 300};

int16 left[6];
int16 wait[4];
int8 runs[6];
int8 fired[4];
int8 r_runs0, r_runs2, r_runs3, r_runs5, r_last, r_fired, r_order;
int16 r_left, r_sum, r_soonest;
#ifdef __LUSK__
#locate r_runs0 = 0x10
#locate r_runs2 = 0x11
#locate r_runs3 = 0x12
#locate r_runs5 = 0x13
#locate r_last = 0x14
#locate r_fired = 0x15
#locate r_order = 0x16
#locate r_left = 0x17
#locate r_sum = 0x19
#locate r_soonest = 0x1B
#endif

void run(int8 task) {
  runs[task]++;
  r_last = task;
}

void tick(void) {
  int8 i;
  for (i = 0; i < 6; i++) {
    if (left[i] == 0) {
      left[i] = period[i];
      run(i);
    } else
      left[i]--;
  }
}

void main(void) {
  int8 i;
  int16 t;

  for (i = 0; i < 6; i++) {
    left[i] = period[i];
    runs[i] = 0;
  }
  for (t = 0; t < 1200; t++)
    tick();

  for (i = 0; i < 4; i++) {
    wait[i] = period[i] + 1;
    fired[i] = 0;
  }
  for (t = 0; t < 300; t++)
    for (i = 0; i < 4; i++)
      if (--wait[i] == 0) {
        wait[i] = period[i];
        fired[i]++;
      }

  r_sum = 0;
  r_soonest = left[0];
  r_order = 0;
  for (i = 0; i < 6; i++) {
    r_sum += left[i];
    if (left[i] < r_soonest) r_soonest = left[i];
    if (i > 0 && left[i] > left[i - 1]) r_order++;
  }
  r_left = left[3];
  r_runs0 = runs[0];
  r_runs2 = runs[2];
  r_runs3 = runs[3];
  r_runs5 = runs[5];
  r_fired = fired[0] + fired[1] + fired[2] + fired[3];
}
