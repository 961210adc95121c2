# Enhanced 12-bit core parts: a four-level stack, interrupts with a saved
# context (IW, ISTATUS, IFSR, IBSR in bank 3), a bank select register
# reached with MOVLB, and 64 bytes of self-writable flash data memory.
like baseline
stack 4
field "Perif Interrupts" 0
field "Data EE type" 12F519
field "Data EE (bytes)" 4
sfr 0x05 OSCCAL - CAL0 CAL1 CAL2 CAL3 CAL4 CAL5 CAL6
field "OSCCAL location" 0x05
sfr 0x21 EECON RD WR WREN WRERR FREE
sfr 0x25 EEDATA
sfr 0x26 EEADR
fuse FOSC 0x007 LP=0 XT=1 HS=2 EC=3 INTRC_IO=4 INTRC=5 EXTRC_IO=6 EXTRC=7
fuse WDTE 0x008
fuse CP 0x010
fuse MCLRE 0x020
fuse IOSCFS 0x040
fuse CPD 0x080
