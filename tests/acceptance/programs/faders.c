// LED faders: six channels of a level stepping toward a target, each with
// flags for on, fading and fault, stepped in a loop over the channels
// (a member updated and compared again, flags tested one after another),
// two channels swapped and one copied whole, then packed into results.
struct led {
  int8 level;
  int8 target;
  int1 on;
  int1 fading;
  int1 fault;
};

int8 r_sum, r_on, r_fading, r_faults, r_first;
#ifdef __LUSK__
#locate r_sum = 0x30
#locate r_on = 0x31
#locate r_fading = 0x32
#locate r_faults = 0x33
#locate r_first = 0x34
#endif

struct led leds[6];

void led_init(void) {
  int8 i;
  for (i = 0; i < 6; i++) {
    leds[i].level = 0;
    leds[i].target = i * 40;
    leds[i].on = 0;
    leds[i].fading = 1;
    leds[i].fault = 0;
  }
  leds[2].fault = 1;
  leds[5].level = 250;
}

void led_step(void) {
  int8 i;
  for (i = 0; i < 6; i++) {
    if (leds[i].fading && !leds[i].fault) {
      if (leds[i].level < leds[i].target) {
        leds[i].level += 8;
        if (leds[i].level >= leds[i].target) {
          leds[i].level = leds[i].target;
          leds[i].fading = 0;
        }
      } else {
        leds[i].level -= 8;
        if (leds[i].level <= leds[i].target) {
          leds[i].level = leds[i].target;
          leds[i].fading = 0;
        }
      }
      leds[i].on = leds[i].level != 0;
    }
  }
}

void led_swap(int8 a, int8 b) {
  struct led t;
  t = leds[a];
  leds[a] = leds[b];
  leds[b] = t;
}

void main(void) {
  int8 i, n;
  led_init();
  for (n = 0; n < 7; n++) led_step();
  led_swap(1, 4);
  leds[0] = leds[3];
  r_sum = 0;
  r_on = 0;
  r_fading = 0;
  r_faults = 0;
  for (i = 0; i < 6; i++) {
    r_sum += leds[i].level;
    if (leds[i].on) r_on |= 1 << i;
    if (leds[i].fading) r_fading++;
    if (leds[i].fault) r_faults++;
  }
  r_first = leds[0].target;
}
