# The 12-bit core shared by every baseline part: the core registers, a
# two-level stack, the reset vector at the last program word (where the
# factory oscillator calibration value sits on parts that have one), no TRIS
# registers (the TRIS instruction is used) and no interrupts.
family 0
stack 2
field "Reset Vector" "End of ROM"
field "TRIS" 1
field "Perif Interrupts" 1
field "WDT Base" 18ms
config 1 0xFFF
sfr 0x00 INDF
sfr 0x01 TMR0
sfr 0x02 PCL
sfr 0x03 STATUS C DC Z PD TO PA0 PA1 PA2
sfr 0x04 FSR
