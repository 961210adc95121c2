// Located variables: #locate of declared variables, #byte giving a name to
// a RAM byte (and a second name to a byte that already has one), #bit on a
// bit of a located byte, and a located 16-bit variable written through
// its bytes.
int8 r_plain;
int16 r_word;
int8 r_flags;
#ifdef __LUSK__
#locate r_plain = 0x14
#locate r_word = 0x15
#locate r_flags = 0x17
#byte r_alias = 0x14
#byte r_byte = 0x18
#bit r_flag3 = r_flags.3
#else
// What the #byte and #bit lines declare, for the host build.
#define r_alias r_plain
int8 r_byte;
#define r_flag3_set() (r_flags |= 0x08)
#endif

void main(void) {
  r_plain = 5;
  r_alias += 3;
  r_byte = r_plain << 1;
  r_word = 0x1234;
  r_word += r_byte;
  r_flags = 0x81;
#ifdef __LUSK__
  r_flag3 = 1;
#else
  r_flag3_set();
#endif
}
