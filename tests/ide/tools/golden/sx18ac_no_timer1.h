#include <SX18AC.h>
#device *=5
#use delay(clock=1000000,RESTART_WDT)
#fuses INT1MHZ,WDT
#use i2c(master,sda=PIN_B6,scl=PIN_B7)

