// traffic.c: a pedestrian crossing on a PIC12F509. The car lights (red,
// amber, green on GP0..GP2) run through their cycle; a button on GP3
// (low when pressed) asks for the crossing, which the controller grants
// only after the green phase has lasted its minimum time.
#device PIC12F509
#fuses NOWDT,NOPROTECT,NOMCLR
#use delay(internal=4MHz)  // the internal oscillator

#byte GPIO = 6
#bit BUTTON = 6.3

#define RED    0x01
#define AMBER  0x02
#define GREEN  0x04

enum { GO, SLOWING, STOPPED, GETTING_READY };

// One tick of 10 ms.
void tick(void) { delay_ms(10); }

void main(void) {
  int8 state = GO;
  int8 ticks = 0;
  int1 requested = 0;

  set_tris_b(0x08);  // GP3 is the button, the others drive the lights
  for (;;) {
    tick();
    ticks++;
    if (!BUTTON)
      requested = 1;
    switch (state) {
      case GO:
        GPIO = GREEN;
        if (requested && ticks >= 200) {  // at least two seconds of green
          state = SLOWING;
          ticks = 0;
        }
        break;
      case SLOWING:
        GPIO = AMBER;
        if (ticks >= 150) {
          state = STOPPED;
          ticks = 0;
        }
        break;
      case STOPPED:
        GPIO = RED;
        requested = 0;
        if (ticks >= 250) {  // the crossing time
          state = GETTING_READY;
          ticks = 0;
        }
        break;
      default:  // GETTING_READY
        GPIO = RED | AMBER;
        if (ticks >= 100) {
          state = GO;
          ticks = 0;
        }
        break;
    }
  }
}
