#include "@HEADER@"
#use fast_io(A)
#use fast_io(B)


void main() {

   set_mode_A(0,0,0,0,mTTLIN,mTTLIN,mTTLIN,mTTLIN);
   set_mode_B(mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN);
   setup_counters(RTCC_INTERNAL,WDT_144MS);
   read_comp(COMP_DISABLE);

}
