// A program that fills all four pages of the 16F57: routines of 8-, 16-
// and 32-bit arithmetic over shared variables, loops over arrays, a
// checksum and a bit count, each called from main() across the pages.
int16 r_crc, r_acc, r_mix;
int32 r_long;
int8 r_bits, r_small;
#ifdef __LUSK__
#locate r_crc = 0x10
#locate r_acc = 0x12
#locate r_mix = 0x14
#locate r_long = 0x16
#locate r_bits = 0x1A
#locate r_small = 0x1B
#endif

int8 buf[8];
int16 vals[4];
int16 a, b;
int32 l;
// k also counts the loops in step3, step7 and step11, which leave it at 4 for the code after them.
int8 k, n;

void step0(void) {
  vals[1] += b;
  a += b;
  a += b;
  a += buf[3];
  // Replaces the a built above. The shift drops the top two bits of b, so a may end up below b.
  a = b << 2;
  if (a > b) a -= 3884;
  b += 193;
  a -= b;
  a -= b;
  a = b << 2;
}

void step1(void) {
  // Unsigned 8-bit wrap matters here: from k = 3 and n = 9 the two subtractions give 250 and 241,
  // so the later k < n test fails.
  k -= n;
  b += 3785;
  k -= n;
  b += 1232;
  b ^= 1182;
  a += b;
  a += b;
  if (k < n) k += 3;
  n ^= k;
  n ^= k;
}

void step2(void) {
  a += b;
  if (l > 69100) l -= b;
  l += 31490;
  l += 16320;
  l -= b;
  a += b;
  a += b;
  l -= b;
  b ^= 3407;
  l += a;
}

void step3(void) {
  for (k = 0; k < 4; k++) {
    // Each turn uses the a that the turn before it changed, so the order of the elements counts.
    vals[k] += a >> k;
    a ^= vals[k];
  }
  if (a > b) a -= 1308;
  a = b << 2;
  b ^= 1975;
  b ^= 858;
  vals[0] += b;
  if (a > b) a -= 622;
  a += b;
  a ^= vals[2];
  b ^= 475;
  b = a >> 3;
}

void step4(void) {
  if (k < n) k += 3;
  buf[3] += 68;
  if (k < n) k += 3;
  n ^= k;
  if (k < n) k += 3;
  k -= n;
  k -= n;
  k += buf[7];
  k -= n;
  if (k < n) k += 3;
}

void step5(void) {
  l ^= 932;
  l += 19790;
  if (l > 327800) l -= b;
  l += 19610;
  if (l > 35800) l -= b;
  l ^= 2971;
  l += a;
  b ^= 2695;
  a -= b;
  l ^= 2159;
}

void step6(void) {
  b += 117;
  a = b << 2;
  a += buf[0];
  vals[3] += b;
  a -= b;
  a -= b;
  a -= b;
  a = b << 2;
  a += b;
  b ^= 2082;
}

void step7(void) {
  for (k = 0; k < 4; k++) {
    vals[k] += a >> k;
    a ^= vals[k];
  }
  n ^= k;
  n += 90;
  a -= b;
  buf[6] += 57;
  if (k < n) k += 3;
  k -= n;
  buf[2] += 33;
  buf[3] += 96;
  n ^= k;
  k -= n;
}

void step8(void) {
  a += b;
  if (l > 8200) l -= b;
  l += a;
  l ^= 465;
  l = l >> 1;
  l -= b;
  l -= b;
  l = l >> 1;
  l = l >> 1;
  l ^= 2494;
}

void step9(void) {
  b ^= 1861;
  a += buf[2];
  a = b << 2;
  a ^= vals[1];
  a ^= vals[1];
  a = b << 2;
  a += b;
  a = b << 2;
  // With the shift before it, this halves b after losing its top two bits: 9 gives 36, then 4.
  b = a >> 3;
  a += buf[3];
}

void step10(void) {
  if (k < n) k += 3;
  k += buf[0];
  n += 11;
  a += b;
  n += 21;
  n += 47;
  if (k < n) k += 3;
  n += 1;
  if (k < n) k += 3;
  a -= b;
}

void step11(void) {
  for (k = 0; k < 4; k++) {
    vals[k] += a >> k;
    a ^= vals[k];
  }
  l += a;
  a += b;
  l = l >> 1;
  a -= b;
  if (l > 295400) l -= b;
  l -= b;
  a -= b;
  l += a;
  a += b;
  l += a;
}

void step12(void) {
  a += b;
  a = b << 2;
  a ^= vals[1];
  b = a >> 3;
  a ^= vals[0];
  if (a > b) a -= 606;
  a ^= vals[1];
  a += b;
  b += 2770;
  a = b << 2;
}

void step13(void) {
  n ^= k;
  b ^= 74;
  a -= b;
  k -= n;
  n ^= k;
  b += 3362;
  if (k < n) k += 3;
  k += buf[7];
  b ^= 1663;
  if (k < n) k += 3;
}

int16 crc_step(int16 crc, int8 v) {
  int8 j;
  // The loop works from the top bit down, so the byte enters at bits 8 to 15; the cast widens v
  // first so that the shift keeps it.
  crc ^= (int16)v << 8;
  for (j = 0; j < 8; j++) {
    // Tests bit 15 before the shift discards it. From 0xFFFF with v = 0 the first turn gives
    // 0xEFDF.
    if (crc & 0x8000)
      crc = (crc << 1) ^ 0x1021;
    else
      crc = crc << 1;
  }
  return crc;
}

int8 count_bits(int16 v) {
  int8 c;
  c = 0;
  // Ends once no set bit is left, so zero takes no turn and 1234 gives 5. This relies on the
  // unsigned shift bringing in zeros.
  while (v) {
    c += v & 1;
    v >>= 1;
  }
  return c;
}

void main(void) {
  int8 i;

  for (i = 0; i < 8; i++) buf[i] = i * 37 + 11;
  for (i = 0; i < 4; i++) vals[i] = i * 1000 + 7;
  a = 1234;
  b = 4321;
  l = 0x12345678;
  k = 3;
  n = 9;
  r_crc = 0xFFFF;
  for (i = 0; i < 2; i++) {
    // The steps pass their results on through the shared variables and arrays, so their order is
    // part of the expected result.
    step0();
    step1();
    step2();
    step3();
    step4();
    step5();
    step6();
    step7();
    step8();
    step9();
    step10();
    step11();
    step12();
    step13();
    r_crc = crc_step(r_crc, k);
    r_crc = crc_step(r_crc, n);
  }
  r_acc = a + b;
  r_mix = vals[0] ^ vals[1] ^ vals[2] ^ vals[3];
  r_long = l;
  r_bits = count_bits(a) + count_bits(b);
  r_small = k + n;
  for (i = 0; i < 8; i++) r_small ^= buf[i];
}
