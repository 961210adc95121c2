// blink.c: flashes a LED on pin B0 of a PIC16F54, about twice a second at
// 4 MHz. The delays are plain counting loops (no timer, no delay routine):
// each pass of the inner loop takes a handful of instruction cycles.
#device PIC16F54
#fuses XT,NOWDT,NOPROTECT

#byte PORTB = 6
#bit LED = 6.0

// Roughly a quarter of a second at 4 MHz.
void pause(void) {
  int8 outer, inner;
  for (outer = 0; outer < 250; outer++) {
    for (inner = 0; inner < 200; inner++) {
    }
  }
}

void main(void) {
  PORTB = 0;
  set_tris_b(0xFE);  // B0 drives the LED, the other pins stay inputs
  for (;;) {
    LED = 1;
    pause();
    LED = 0;
    pause();
  }
}
