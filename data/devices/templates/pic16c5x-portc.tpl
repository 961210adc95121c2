# 16C5x/16F5x parts with a third port at 7 (28/40-pin packages).
like pic16c5x
sfr 0x07 PORTC RC0 RC1 RC2 RC3 RC4 RC5 RC6 RC7
port C 0xFF
field "DIP Pins" 28
