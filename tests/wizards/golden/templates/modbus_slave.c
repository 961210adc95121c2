#include <main.h>

#define MODBUS_BUS SERIAL
#define MODBUS_TYPE MODBUS_TYPE_SLAVE
#define MODBUS_SERIAL_INT_SOURCE MODBUS_INT_EXT
#define MODBUS_SERIAL_RX_BUFFER_SIZE 64
#define MODBUS_SERIAL_RX_PIN PIN_C7
#define MODBUS_SERIAL_TX_PIN PIN_C6
#define MODBUS_SERIAL_BAUD 9600
#define MODBUS_ADDRESS 0x0A
#include <modbus.c>
void main()
{
   modbus_init();
   // Answer the master's requests addressed to this slave.
   while (TRUE) {
      if (modbus_kbhit() && modbus_rx.address == MODBUS_ADDRESS)
         modbus_serve_request();
   }

   // TODO: USER CODE!!
}
