#include <SX52BD.h>
#use delay(clock=20000000)
#fuses HS,NOWDT
#define LCD_E   64
#use rs232(baud=9600,parity=N,xmit=PIN_C6,rcv=PIN_C7)

