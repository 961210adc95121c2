#include <main.h>

#define CAN_USE_EXTENDED_ID FALSE
// Settings of the external CAN controller
// Settings of the external CAN controller
#define CAN_BRG_PRESCALAR 4
#define CAN_BRG_SYNCH_JUMP_WIDTH 0
#define CAN_BRG_PROPAGATION_TIME 2
#define CAN_BRG_PHASE_SEGMENT_1 5
#define CAN_BRG_SAM FALSE
#define CAN_BRG_SEG_2_PHASE_TS FALSE
#define CAN_BRG_PHASE_SEGMENT_2 5
#define CAN_BRG_WAKE_FILTER TRUE
#define CAN_SOFTWARE_FILTER_COUNT 1
const int32 can_software_filter[CAN_SOFTWARE_FILTER_COUNT] = {0x120};
#include <can-mcp2510.c>
/**
 * motor node
 */
#define MOTOR 0x120
int32 can_rx_id;
int8 can_rx_data[8], can_rx_len;
struct rx_stat can_rx_stat;
// True when the id is one of the software filter's ids.
int1 can_id_accepted(int32 id) {
   int8 i;
   for (i = 0; i < CAN_SOFTWARE_FILTER_COUNT; i++)
      if (can_software_filter[i] == id) return TRUE;
   return FALSE;
}
#int_ext
void can_controller_isr(void) {
   // TODO: read the external controller's interrupt flags
}
void main()
{
   can_init();
   can_set_id(RX0MASK, 0, CAN_USE_EXTENDED_ID);
   can_set_id(RX0FILTER0, 0, CAN_USE_EXTENDED_ID);
   can_set_id(RX0FILTER1, 0, CAN_USE_EXTENDED_ID);
   can_set_id(RX1MASK, 0, CAN_USE_EXTENDED_ID);
   can_set_id(RX1FILTER2, 0, CAN_USE_EXTENDED_ID);
   can_set_id(RX1FILTER3, 0, CAN_USE_EXTENDED_ID);
   can_set_id(RX1FILTER4, 0, CAN_USE_EXTENDED_ID);
   can_set_id(RX1FILTER5, 0, CAN_USE_EXTENDED_ID);
   // The controller's interrupt line is wired to the external interrupt pin.
   // Transmit interrupts of the controller
   // Wake-up interrupt of the controller
   // Message error interrupt of the controller
   // Error interrupt of the controller
   mcp2510_enable_interrupt(CAN_RX0_INT);
   mcp2510_enable_interrupt(CAN_RX1_INT);
   mcp2510_enable_interrupt(CAN_TX0_INT);
   mcp2510_enable_interrupt(CAN_TX1_INT);
   mcp2510_enable_interrupt(CAN_WAKE_INT);
   mcp2510_enable_interrupt(CAN_MESERR_INT);
   mcp2510_enable_interrupt(CAN_ERROR_INT);
   enable_interrupts(INT_EXT);
   enable_interrupts(GLOBAL);
   if (can_kbhit() && can_getd(can_rx_id, can_rx_data, can_rx_len, can_rx_stat) && can_id_accepted(can_rx_id)) {
      // TODO: a message of one of the filtered ids arrived
   }

   // TODO: USER CODE!!
}
