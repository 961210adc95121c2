// segments.c: counts 0 to 9 on a common-cathode seven-segment display wired
// to port B of a PIC16F54 (segment a on B0 ... g on B6, the point on B7).
// The segment patterns come from a constant table in program memory.
#device PIC16F54
#fuses XT,NOWDT,NOPROTECT

#byte PORTB = 6

const int8 SEGMENTS[10] = {
  0x3F, 0x06, 0x5B, 0x4F, 0x66,  // 0 1 2 3 4
  0x6D, 0x7D, 0x07, 0x7F, 0x6F   // 5 6 7 8 9
};

// Roughly half a second at 4 MHz.
void hold(void) {
  int8 a, b;
  for (a = 0; a < 250; a++)
    for (b = 0; b < 250; b++) {
    }
}

void main(void) {
  int8 digit;
  set_tris_b(0x00);
  for (;;) {
    for (digit = 0; digit < 10; digit++) {
      PORTB = SEGMENTS[digit];
      hold();
    }
  }
}
