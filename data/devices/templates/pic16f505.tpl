# 14-pin baseline parts with PORTB and PORTC and a 3-bit oscillator field.
like baseline
sfr 0x03 STATUS C DC Z PD TO PA0 - RBWUF
sfr 0x05 OSCCAL - CAL0 CAL1 CAL2 CAL3 CAL4 CAL5 CAL6
sfr 0x06 PORTB RB0 RB1 RB2 RB3 RB4 RB5
sfr 0x07 PORTC RC0 RC1 RC2 RC3 RC4 RC5
port B 0x3F
port C 0x3F
program 1024
field "ID Location" 0x400
field "DIP Pins" 14
field "OSCCAL location" 0x05
ram 0x08-0x1F 0x30-0x3F 0x50-0x5F 0x70-0x7F
fuse FOSC 0x007 LP=0 XT=1 HS=2 EC=3 INTRC_IO=4 INTRC=5 EXTRC_IO=6 EXTRC=7
fuse WDTE 0x008
fuse CP 0x010
fuse MCLRE 0x020
field "Pullups" B
