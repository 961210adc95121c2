#include <SX28AC.h>
#use delay(clock=20000000)
#fuses HS,NOWDT
#define TX   62
#use rs232(baud=9600,parity=N,xmit=TX,rcv=PIN_C7)

