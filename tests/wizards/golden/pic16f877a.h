#include <16F877A.h>
#device adc=8

#FUSES NOWDT                 	//Watchdog timer disabled
#FUSES HS                    	//High-speed crystal or resonator
#FUSES NOPUT                 	//Power-up timer disabled
#FUSES NOBROWNOUT            	//Brown-out reset disabled
#FUSES NOLVP                 	//Low-voltage programming disabled
#FUSES NOCPD                 	//Data memory not protected
#FUSES NODEBUG               	//Debug mode disabled
#FUSES NOPROTECT             	//Code not protected

#use delay(clock=20000000)

