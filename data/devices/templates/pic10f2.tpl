# 6-pin 10F2xx parts: 4-pin GPIO, internal 4 MHz oscillator only.
like baseline
sfr 0x03 STATUS C DC Z PD TO - - GPWUF
sfr 0x05 OSCCAL FOSC4 CAL0 CAL1 CAL2 CAL3 CAL4 CAL5 CAL6
sfr 0x06 GPIO GP0 GP1 GP2 GP3
port B 0x0F
field "DIP Pins" 6
field "OSCCAL location" 0x05
fuse WDTE 0x004
fuse CP 0x008
fuse MCLRE 0x010
field "Pullups" B
