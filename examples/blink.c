// blink.c: flashes a LED on pin B0 of a PIC16F54, twice a second at 4 MHz.
// The delay routine that #use delay builds counts the quarter seconds.
#device PIC16F54
#fuses XT,NOWDT,NOPROTECT
#use delay(clock=4000000)

#define LED 48  // pin B0: register 6, bit 0

void main(void) {
  output_low(LED);  // B0 drives the LED, the other pins stay inputs
  for (;;) {
    delay_ms(250);
    output_toggle(LED);
  }
}
