// A heating controller spread over the pages of the part: a main loop that
// calls medium routines (sensor filter, control step, schedule, display
// digits, a log with its checksum), each calling others; routines called
// from several places are called, those called once are jumped into.
int16 r_power, r_log, r_temp;
int8 r_disp, r_state, r_sum;
#ifdef __LUSK__
#locate r_power = 0x10
#locate r_log = 0x12
#locate r_temp = 0x14
#locate r_disp = 0x16
#locate r_state = 0x17
#locate r_sum = 0x18
#endif

int8 raw[6];
int16 temp, target, integral;
int8 hour, mode, seg[4], logpos, logsum;
int16 logbuf[4];

// The sum is cut to 8 bits before the test, so large sums wrap first: n = 5 at hour 6 gives 253
// and then 163, while at hour 9 it gives 262, which becomes 6 and is left alone.
int8 sensor(int8 n) {
  int8 v;
  v = n * 37 + hour * 3 + 50;
  if (v > 200) v -= 90;
  return v;
}

void sample(void) {
  int8 i;
  for (i = 0; i < 6; i++) raw[i] = sensor(i);
}

// Drops the lowest and the highest of the six samples and averages the four left, so a shift by
// two does the division. At hour 0 the sum is 765; less 50 and 198 it is 517, and the result is
// 129.
int16 filtered(void) {
  int8 i, lo, hi;
  int16 s;
  s = 0; lo = 255; hi = 0;
  for (i = 0; i < 6; i++) {
    s += raw[i];
    if (raw[i] < lo) lo = raw[i];
    if (raw[i] > hi) hi = raw[i];
  }
  s -= lo;
  s -= hi;
  return s >> 2;
}

int16 clamp(int16 v, int16 lo, int16 hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

int16 schedule(int8 h) {
  if (h < 6) return 160;
  if (h < 9) return 210;
  if (h < 17) return 180;
  if (h < 22) return 215;
  return 165;
}

int16 control(void) {
  int16 err, p;
  // Comparing first keeps either unsigned difference from wrapping below zero. With temp 129,
  // target 160 and integral 0, the integral becomes 31, p is 124 and the result is 131.
  if (temp >= target) {
    err = temp - target;
    integral = integral > err ? integral - err : 0;
    p = 0;
  } else {
    err = target - temp;
    integral = clamp(integral + err, 0, 400);
    p = err * 4;
  }
  return clamp(p + (integral >> 2), 0, 1000);
}

int8 digit_code(int8 d) {
  const int8 codes[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  return codes[d];
}

void show(int16 v) {
  int8 i;
  for (i = 0; i < 4; i++) {
    seg[3 - i] = digit_code(v % 10);
    v /= 10;
  }
}

int8 checksum(int8 c, int16 v) {
  c ^= v;
  // Rotating between the two bytes makes their order count.
  c = (c << 1) | (c >> 7);
  c ^= v >> 8;
  return c;
}

void log_value(int16 v) {
  logbuf[logpos] = v;
  logpos = (logpos + 1) & 3;
  logsum = checksum(logsum, v);
}

int16 log_total(void) {
  int8 i;
  int16 s;
  s = 0;
  for (i = 0; i < 4; i++) s += logbuf[i];
  return s;
}

void next_mode(void) {
  if (mode == 0 && temp + 20 < target) mode = 1;
  else if (mode == 1 && temp >= target) mode = 2;
  else if (mode == 2 && temp > target + 10) mode = 0;
}

void main(void) {
  int8 i;
  int16 power;
  integral = 0; mode = 0; logpos = 0; logsum = 0;
  for (i = 0; i < 4; i++) logbuf[i] = 0;
  r_disp = 0;
  power = 0;
  for (hour = 0; hour < 24; hour += 3) {
    sample();
    temp = filtered();
    target = schedule(hour);
    power = control();
    log_value(power);
    show(power);
    // Must come before show(temp), which replaces the digits of power in seg.
    r_disp += seg[0] + seg[3];
    log_value(temp);
    next_mode();
    show(temp);
    r_disp ^= seg[1];
  }
  r_power = power;
  r_log = log_total();
  r_temp = temp + clamp(target, 170, 200);
  r_state = mode;
  r_sum = logsum;
}
