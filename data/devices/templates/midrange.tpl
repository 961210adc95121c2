# The 14-bit core: core registers, an eight-level stack, the reset vector at
# address 0, TRIS registers, peripheral interrupts and the configuration
# word at 0x2007.
family 1
stack 8
field "Reset Vector" "At 0"
field "TRIS" 0
field "Perif Interrupts" 0
config 1 0x2007
field "ID Location" 0x2000
sfr 0x00 INDF
sfr 0x01 TMR0
sfr 0x02 PCL
sfr 0x03 STATUS C DC Z PD TO RP0 RP1 IRP
sfr 0x04 FSR
sfr 0x0A PCLATH
sfr 0x0B INTCON RBIF INTF T0IF RBIE INTE T0IE PEIE GIE
sfr 0x81 OPTION_REG PS0 PS1 PS2 PSA T0SE T0CS INTEDG RBPU
