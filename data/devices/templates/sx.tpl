# The SX parts (family 4): a 12-bit-style core with an eight-level stack,
# the core registers of the baseline PICs, the ports RA .. RE at 5 .. 9 (port
# modes set through set_mode_x), the multi-input wake-up on port B and a
# comparator on RB0..RB2.
#
# The FUSE word is configuration word 1. Its oscillator field, as this
# database describes it: bits 1:0 choose the external oscillator (LP, XT, HS,
# RC), bit 7 clear selects the internal 4 MHz RC oscillator instead, divided
# by 2 to the power of bits 6:4. The bit positions follow the data sheets'
# field names and could not be checked against a programmer here.
family 4
stack 8
field "Reset Vector" "End of ROM"
field "TRIS" 1
field "Perif Interrupts" 1
field "WDT Base" 18ms
config 1 0xFFF
sfr 0x00 INDF
sfr 0x01 RTCC
sfr 0x02 PCL
sfr 0x03 STATUS C DC Z PD TO PA0 PA1 PA2
sfr 0x04 FSR
sfr 0x05 RA RA0 RA1 RA2 RA3
sfr 0x06 RB RB0 RB1 RB2 RB3 RB4 RB5 RB6 RB7
port A 0x0F
port B 0xFF
fuse FOSC 0x0F3 LP=0xF0 XT=0xF1 HS=0xF2 RC=0xF3 INT4MHZ=0x03 INT2MHZ=0x13 INT1MHZ=0x23 INT500KHZ=0x33 INT250KHZ=0x43 INT125KHZ=0x53 INT62KHZ=0x63 INT31KHZ=0x73
fuse WDTE 0x004
fuse CP 0x008
