#include "@BASE@.h"


#use rs232(UART1,baud=9600,parity=N,bits=8)

void main() {
   setup_spi(SPI_SS_DISABLED);
   setup_spi2(SPI_SS_DISABLED);

   setup_wdt(WDT_ON);
   setup_timer1(TMR_DISABLED);



   // TODO: USER CODE!!

}
