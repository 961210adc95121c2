// Constant tables in program memory: 8-bit and 16-bit elements read with
// a constant index and with a variable index, and a table that drives a
// small computation (a CRC-8 step table).
const int8 squares[8] = {0, 1, 4, 9, 16, 25, 36, 49};
const int16 powers[5] = {1, 10, 100, 1000, 10000};
const int8 crc_nibble[16] = {0x00, 0x07, 0x0E, 0x09, 0x1C, 0x1B, 0x12, 0x15,
                             0x38, 0x3F, 0x36, 0x31, 0x24, 0x23, 0x2A, 0x2D};

int8 r_fixed, r_sum;
int16 r_wide, r_pick;
int8 r_crc;
#ifdef __LUSK__
#locate r_fixed = 0x10
#locate r_sum = 0x11
#locate r_wide = 0x12
#locate r_pick = 0x14
#locate r_crc = 0x16
#endif

int8 crc8(int8 crc, int8 data) {
  crc ^= data;
  crc = (crc << 4) ^ crc_nibble[crc >> 4];
  crc = (crc << 4) ^ crc_nibble[crc >> 4];
  return crc;
}

void main(void) {
  int8 i;

  r_fixed = squares[3] + powers[2];
  r_sum = 0;
  for (i = 0; i < 8; i++)
    r_sum += squares[i];
  r_wide = 0;
  for (i = 0; i < 5; i++)
    r_wide += powers[i];
  i = 4;
  r_pick = powers[i] + squares[i - 1];

  r_crc = 0;
  for (i = 0; i < 4; i++)
    r_crc = crc8(r_crc, squares[i + 4]);
}
