#include <30F2010.h>

#FUSES WSPA1                 	//Watchdog prescaler A 1:1
#FUSES WSPB1                 	//Watchdog prescaler B 1:1
#FUSES PRIMARY               	//Primary oscillator
#FUSES NOPROTECT             	//Code not protected

#use delay(clock=20000000)

