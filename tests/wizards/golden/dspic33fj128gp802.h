#include <33FJ128GP802.h>

#FUSES WPRES32               	//Watchdog prescaler 1:32
#FUSES WPOST1                	//Watchdog postscaler 1:1
#FUSES FRC                   	//Fast internal RC oscillator
#FUSES NOPROTECT             	//Code not protected

#use delay(clock=20000000)

