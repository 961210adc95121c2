#include <24FJ128GA010.h>

#FUSES WPRES32               	//Watchdog prescaler 1:32
#FUSES WPOST1                	//Watchdog postscaler 1:1
#FUSES NOJTAG                	//JTAG port disabled
#FUSES NOPROTECT             	//Code not protected
#FUSES FRC                   	//Fast internal RC oscillator

#use delay(clock=20000000)

