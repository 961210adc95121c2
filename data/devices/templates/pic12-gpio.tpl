# 8-pin baseline parts with a 6-pin GPIO port at 6, an internal oscillator
# and its calibration register at 5.
like baseline
sfr 0x03 STATUS C DC Z PD TO PA0 - GPWUF
sfr 0x05 OSCCAL - CAL0 CAL1 CAL2 CAL3 CAL4 CAL5 CAL6
sfr 0x06 GPIO GP0 GP1 GP2 GP3 GP4 GP5
port B 0x3F
field "DIP Pins" 8
field "OSCCAL location" 0x05
fuse FOSC 0x003 LP=0 XT=1 INTRC=2 EXTRC=3
fuse WDTE 0x004
fuse CP 0x008
fuse MCLRE 0x010
field "Pullups" B
