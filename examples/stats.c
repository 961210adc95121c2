// stats.c: 16- and 32-bit arithmetic on a PIC16F57. Eight 16-bit samples
// are summed into a 32-bit total, their mean, smallest and largest value are
// found, and a 16-bit running checksum is kept. The results sit at fixed RAM
// addresses, where a debugger's watch window or a simulator can read them.
#device PIC16F57 *=8  // 8-bit data pointers: every RAM bank is usable
#fuses XT,NOWDT,NOPROTECT

int16 samples[8] = {1200, 1187, 1254, 1302, 998, 1049, 1225, 1240};

int32 total;
int16 mean, smallest, largest, checksum;
#locate total = 0x10
#locate mean = 0x14
#locate smallest = 0x16
#locate largest = 0x18
#locate checksum = 0x1A

void main(void) {
  int8 i;
  int16 value;

  total = 0;
  checksum = 0xFFFF;
  smallest = 0xFFFF;
  largest = 0;
  for (i = 0; i < 8; i++) {
    value = samples[i];
    total += value;
    if (value < smallest)
      smallest = value;
    if (value > largest)
      largest = value;
    checksum = (checksum << 1) ^ value;
  }
  mean = total >> 3;
}
