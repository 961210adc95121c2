// Strings: a constant string in program memory read up to its terminating
// zero, a RAM character array initialised from a string literal, character
// constants and a small upper-case conversion.
const char greeting[] = "Hello, PIC!";

char r_buffer[6] = "ready";
int8 r_length, r_letters, r_check;
#ifdef __LUSK__
#locate r_buffer = 0x10
#locate r_length = 0x16
#locate r_letters = 0x17
#locate r_check = 0x18
#endif

void main(void) {
  int8 i;
  char c;

  r_length = 0;
  r_letters = 0;
  r_check = 0;
  for (i = 0; greeting[i] != 0; i++) {
    c = greeting[i];
    r_length++;
    if (c >= 'a' && c <= 'z')
      r_letters++;
    r_check = (r_check << 1) ^ c;
  }

  for (i = 0; r_buffer[i] != '\0'; i++) {
    if (r_buffer[i] >= 'a' && r_buffer[i] <= 'z')
      r_buffer[i] -= 'a' - 'A';
  }
}
