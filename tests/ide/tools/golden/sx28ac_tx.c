#include "@HEADER@"
#use fast_io(A)
#use fast_io(B)
#use fast_io(C)


void main() {

   set_mode_A(0,0,0,0,mTTLIN,mTTLIN,mTTLIN,mTTLIN);
   set_mode_B(mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN);
   set_mode_C(mTTLIN|mPULLUP,mOUTPUT,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN);
   setup_counters(RTCC_INTERNAL,RTCC_DIV_2);
   read_comp(COMP_DISABLE);

}
