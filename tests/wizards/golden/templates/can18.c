#include <main.h>

#define CAN_USE_EXTENDED_ID FALSE
// Bit timing of the CAN module
#define CAN_BRG_PRESCALAR 4
#define CAN_BRG_PROPAGATION_TIME 2
#define CAN_BRG_PHASE_SEGMENT_1 5
#define CAN_BRG_PHASE_SEGMENT_2 5
#define CAN_BRG_SYNCH_JUMP_WIDTH 0
#define CAN_BRG_SAM FALSE
#define CAN_BRG_SEG_2_PHASE_TS FALSE
#define CAN_BRG_WAKE_FILTER TRUE
#define CAN_RX_BUFFER_COUNT 4
#define CAN_TX_BUFFER_COUNT 2
#include <can-18xxx8.c>
/**
 * motor node
 */
#define MOTOR 0x120
struct can_message {
   int32 id;
   int8 data[8];
   int8 len;
};
struct can_message can_rx_buffer[CAN_RX_BUFFER_COUNT];
int8 can_rx_next, can_rx_count;
struct can_message can_tx_buffer[CAN_TX_BUFFER_COUNT];
int8 can_tx_next, can_tx_count;
// Takes a received message into the software buffer.
void can_buffer_received(void) {
   struct can_message* m = &can_rx_buffer[can_rx_next];
   struct rx_stat stat;
   if (can_getd(m->id, m->data, m->len, stat)) {
      if (++can_rx_next == CAN_RX_BUFFER_COUNT) can_rx_next = 0;
      if (can_rx_count < CAN_RX_BUFFER_COUNT) can_rx_count++;
   }
}
// Sends the oldest message of the software buffer.
void can_send_buffered(void) {
   int8 oldest;
   if (can_tx_count == 0) return;
   oldest = (can_tx_next + CAN_TX_BUFFER_COUNT - can_tx_count) % CAN_TX_BUFFER_COUNT;
   if (can_putd(can_tx_buffer[oldest].id, can_tx_buffer[oldest].data, can_tx_buffer[oldest].len, 1, CAN_USE_EXTENDED_ID, 0))
      can_tx_count--;
}
#define CAN_SOFTWARE_FILTER_COUNT 2
const int32 can_software_filter[CAN_SOFTWARE_FILTER_COUNT] = {0x120,0x121};
// True when the id is one of the software filter's ids.
int1 can_id_accepted(int32 id) {
   int8 i;
   for (i = 0; i < CAN_SOFTWARE_FILTER_COUNT; i++)
      if (can_software_filter[i] == id) return TRUE;
   return FALSE;
}
#int_canrx0
void int_canrx0_isr(void) {
   // TODO: handle the interrupt
}
#int_canrx1
void int_canrx1_isr(void) {
   // TODO: handle the interrupt
}
#int_cantx0
void int_cantx0_isr(void) {
   // TODO: handle the interrupt
}
#int_cantx1
void int_cantx1_isr(void) {
   // TODO: handle the interrupt
}
#int_cantx2
void int_cantx2_isr(void) {
   // TODO: handle the interrupt
}
#int_canwake
void int_canwake_isr(void) {
   // TODO: handle the interrupt
}
#int_canirx
void int_canirx_isr(void) {
   // TODO: handle the interrupt
}
#int_canerr
void int_canerr_isr(void) {
   // TODO: handle the interrupt
}
void main()
{
   can_init();
   // Acceptance masks and filters of the two receive buffers
   can_set_id(RX0MASK, 0, CAN_USE_EXTENDED_ID);
   can_set_id(RX0FILTER0, 0, CAN_USE_EXTENDED_ID);
   can_set_id(RX0FILTER1, 0, CAN_USE_EXTENDED_ID);
   can_set_id(RX1MASK, 0, CAN_USE_EXTENDED_ID);
   can_set_id(RX1FILTER2, 0, CAN_USE_EXTENDED_ID);
   can_set_id(RX1FILTER3, 0, CAN_USE_EXTENDED_ID);
   can_set_id(RX1Filter4, 0, CAN_USE_EXTENDED_ID);
   can_set_id(RX1Filter5, 0, CAN_USE_EXTENDED_ID);
   enable_interrupts(INT_CANRX0);
   enable_interrupts(GLOBAL);
   enable_interrupts(INT_CANRX1);
   enable_interrupts(GLOBAL);
   enable_interrupts(INT_CANTX0);
   enable_interrupts(GLOBAL);
   enable_interrupts(INT_CANTX1);
   enable_interrupts(GLOBAL);
   enable_interrupts(INT_CANTX2);
   enable_interrupts(GLOBAL);
   enable_interrupts(INT_CANWAKE);
   enable_interrupts(GLOBAL);
   enable_interrupts(INT_CANIRX);
   enable_interrupts(GLOBAL);
   enable_interrupts(INT_CANERR);
   enable_interrupts(GLOBAL);

   // TODO: USER CODE!!
}
