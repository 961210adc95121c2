#include "@HEADER@"
#use fast_io(A)
#use fast_io(B)
#use fast_io(C)
#use standard_io(D)
#use fast_io(E)
#include <lcd.c>

#int_timer1
timer1_isr() {

}


#int_t2_capt
t2_capt_isr() {

}



void main() {

   set_mode_A(mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN);
   set_mode_B(mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN);
   set_mode_C(mTTLIN,mOUTPUT,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN);
   set_mode_D(mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mOUTPUT);
   set_mode_E(0,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN);
   setup_counters(RTCC_INTERNAL,RTCC_DIV_2);
   setup_timer_1(tPWM|OVFL_INT,DIV_BY_1,10,10);
   setup_timer_2(tCC|CAPT_L2H|CAPT_INT,DIV_BY_1,0,0);
   read_comp(COMP_DISABLE);
   lcd_init();

}
