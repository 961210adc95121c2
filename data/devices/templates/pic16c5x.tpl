# 16C5x/16F5x style parts: PORTA at 5, PORTB at 6, external oscillator only.
like baseline
sfr 0x05 PORTA RA0 RA1 RA2 RA3
sfr 0x06 PORTB RB0 RB1 RB2 RB3 RB4 RB5 RB6 RB7
port A 0x0F
port B 0xFF
fuse FOSC 0x003 LP=0 XT=1 HS=2 RC=3
fuse WDTE 0x004
fuse CP 0x008
