// Many functions: fourteen routines of loops, a switch and 16-bit
// arithmetic, enough code to spread over several pages of program memory,
// called one after another with each result feeding the next call.
int16 result;
// Each slot gathers results by XOR: main folds two into slots 0 to 5 and one into slots 6 and 7.
int16 trail[8];
#ifdef __LUSK__
#locate result = 0x10
#locate trail = 0x30
#endif

// Mixes start through count rounds, alters the sum once according to count's low two bits, then
// brings it down to at most 1000. With count 0 the rounds are skipped and start goes straight to
// the switch. From main, work0(3, 0) leaves 3960, 6801 and 1515 after its rounds, inverts to 64020
// and returns 720.
int16 work0(int8 count, int16 start) {
  int8 i;
  int16 sum;
  sum = start;
  for (i = 0; i < count; i++) {
    sum += i;
    sum ^= 0x1234;
    // The comparison keeps the subtraction from borrowing: the smallest sum reduced, 2001, becomes
    // 1301.
    if (sum > 2000)
      sum -= 700;
  }
  switch (count & 3) {
    case 0:
      sum += 0;
      break;
    case 1:
      sum = sum << 1;
      break;
    case 2:
      sum = sum >> 2;
      break;
    default:
      // Plain int16 is unsigned here, so inverting a small sum gives a large one: 1515 becomes
      // 64020, and the loop below then needs 211 passes.
      sum = ~sum;
      break;
  }
  // A sum above 1000 ends between 701 and 1000, while a smaller one passes unchanged.
  while (sum > 1000)
    sum -= 300;
  return sum;
}

// Same steps as work0 with other constants: from one routine to the next the XOR mask grows by
// 0x11, and the threshold, the amount taken off and the case 0 addend grow by 1.
int16 work1(int8 count, int16 start) {
  int8 i;
  int16 sum;
  sum = start;
  for (i = 0; i < count; i++) {
    sum += i;
    sum ^= 0x1245;
    if (sum > 2001)
      sum -= 701;
  }
  switch (count & 3) {
    case 0:
      // Reached from main, since count is 4: the rounds end at 5874, this makes 5875, and the
      // closing loop returns 775.
      sum += 1;
      break;
    case 1:
      sum = sum << 1;
      break;
    case 2:
      sum = sum >> 2;
      break;
    default:
      sum = ~sum;
      break;
  }
  while (sum > 1000)
    sum -= 300;
  return sum;
}

int16 work2(int8 count, int16 start) {
  int8 i;
  int16 sum;
  sum = start;
  for (i = 0; i < count; i++) {
    sum += i;
    sum ^= 0x1256;
    if (sum > 2002)
      sum -= 702;
  }
  switch (count & 3) {
    case 0:
      sum += 2;
      break;
    case 1:
      // Main's call with count 5 comes here with 1887, doubles it to 3774 and returns 774.
      sum = sum << 1;
      break;
    case 2:
      sum = sum >> 2;
      break;
    default:
      sum = ~sum;
      break;
  }
  while (sum > 1000)
    sum -= 300;
  return sum;
}

int16 work3(int8 count, int16 start) {
  int8 i;
  int16 sum;
  sum = start;
  for (i = 0; i < count; i++) {
    sum += i;
    sum ^= 0x1267;
    if (sum > 2003)
      sum -= 703;
  }
  switch (count & 3) {
    case 0:
      sum += 3;
      break;
    case 1:
      sum = sum << 1;
      break;
    case 2:
      // The shift drops the remainder of a division by four. Main's count of 6 arrives with 4692,
      // giving 1173 and a return value of 873.
      sum = sum >> 2;
      break;
    default:
      sum = ~sum;
      break;
  }
  while (sum > 1000)
    sum -= 300;
  return sum;
}

// Called with 7 and 873, it takes the default branch: 1750 inverts to 63785 and comes down to 785.
int16 work4(int8 count, int16 start) {
  int8 i;
  int16 sum;
  sum = start;
  for (i = 0; i < count; i++) {
    sum += i;
    sum ^= 0x1278;
    if (sum > 2004)
      sum -= 704;
  }
  switch (count & 3) {
    case 0:
      sum += 4;
      break;
    case 1:
      sum = sum << 1;
      break;
    case 2:
      sum = sum >> 2;
      break;
    default:
      sum = ~sum;
      break;
  }
  while (sum > 1000)
    sum -= 300;
  return sum;
}

int16 work5(int8 count, int16 start) {
  int8 i;
  int16 sum;
  sum = start;
  for (i = 0; i < count; i++) {
    sum += i;
    // The mask can cancel the high bits: in main's call the seventh round turns 0x12B0 into 0x39,
    // so that round skips the reduction.
    sum ^= 0x1289;
    if (sum > 2005)
      sum -= 705;
  }
  switch (count & 3) {
    case 0:
      sum += 5;
      break;
    case 1:
      sum = sum << 1;
      break;
    case 2:
      sum = sum >> 2;
      break;
    default:
      sum = ~sum;
      break;
  }
  while (sum > 1000)
    sum -= 300;
  return sum;
}

int16 work6(int8 count, int16 start) {
  int8 i;
  int16 sum;
  sum = start;
  for (i = 0; i < count; i++) {
    sum += i;
    sum ^= 0x129A;
    if (sum > 2006)
      sum -= 706;
  }
  switch (count & 3) {
    case 0:
      sum += 6;
      break;
    case 1:
      // No bit is lost for main's arguments: with start at most 1000 and i at most 15, sum stays
      // below 8192 after every round. Here 6815 becomes 13630.
      sum = sum << 1;
      break;
    case 2:
      sum = sum >> 2;
      break;
    default:
      sum = ~sum;
      break;
  }
  while (sum > 1000)
    sum -= 300;
  return sum;
}

int16 work7(int8 count, int16 start) {
  int8 i;
  int16 sum;
  sum = start;
  for (i = 0; i < count; i++) {
    sum += i;
    sum ^= 0x12AB;
    if (sum > 2007)
      sum -= 707;
  }
  switch (count & 3) {
    case 0:
      sum += 7;
      break;
    case 1:
      sum = sum << 1;
      break;
    case 2:
      sum = sum >> 2;
      break;
    default:
      sum = ~sum;
      break;
  }
  // Main's call gets here with 582, from 2330 >> 2, so the loop body does not run.
  while (sum > 1000)
    sum -= 300;
  return sum;
}

int16 work8(int8 count, int16 start) {
  int8 i;
  int16 sum;
  sum = start;
  for (i = 0; i < count; i++) {
    sum += i;
    sum ^= 0x12BC;
    if (sum > 2008)
      sum -= 708;
  }
  switch (count & 3) {
    case 0:
      sum += 8;
      break;
    case 1:
      sum = sum << 1;
      break;
    case 2:
      sum = sum >> 2;
      break;
    default:
      sum = ~sum;
      break;
  }
  while (sum > 1000)
    sum -= 300;
  return sum;
}

// With count 12 from main, the case 0 addend of 9 is used.
int16 work9(int8 count, int16 start) {
  int8 i;
  int16 sum;
  sum = start;
  for (i = 0; i < count; i++) {
    sum += i;
    sum ^= 0x12CD;
    if (sum > 2009)
      sum -= 709;
  }
  switch (count & 3) {
    case 0:
      sum += 9;
      break;
    case 1:
      sum = sum << 1;
      break;
    case 2:
      sum = sum >> 2;
      break;
    default:
      sum = ~sum;
      break;
  }
  while (sum > 1000)
    sum -= 300;
  return sum;
}

int16 work10(int8 count, int16 start) {
  int8 i;
  int16 sum;
  sum = start;
  for (i = 0; i < count; i++) {
    sum += i;
    sum ^= 0x12DE;
    if (sum > 2010)
      sum -= 710;
  }
  switch (count & 3) {
    case 0:
      sum += 10;
      break;
    case 1:
      sum = sum << 1;
      break;
    case 2:
      sum = sum >> 2;
      break;
    default:
      sum = ~sum;
      break;
  }
  while (sum > 1000)
    sum -= 300;
  return sum;
}

// Main passes 14, whose low two bits select the right shift.
int16 work11(int8 count, int16 start) {
  int8 i;
  int16 sum;
  sum = start;
  for (i = 0; i < count; i++) {
    sum += i;
    sum ^= 0x12EF;
    if (sum > 2011)
      sum -= 711;
  }
  switch (count & 3) {
    case 0:
      sum += 11;
      break;
    case 1:
      sum = sum << 1;
      break;
    case 2:
      sum = sum >> 2;
      break;
    default:
      sum = ~sum;
      break;
  }
  while (sum > 1000)
    sum -= 300;
  return sum;
}

int16 work12(int8 count, int16 start) {
  int8 i;
  int16 sum;
  sum = start;
  for (i = 0; i < count; i++) {
    sum += i;
    sum ^= 0x1300;
    if (sum > 2012)
      sum -= 712;
  }
  switch (count & 3) {
    case 0:
      sum += 12;
      break;
    case 1:
      sum = sum << 1;
      break;
    case 2:
      sum = sum >> 2;
      break;
    default:
      sum = ~sum;
      break;
  }
  while (sum > 1000)
    sum -= 300;
  return sum;
}

// Main's count of 16 has both low bits clear, so 13 is added after sixteen rounds.
int16 work13(int8 count, int16 start) {
  int8 i;
  int16 sum;
  sum = start;
  for (i = 0; i < count; i++) {
    sum += i;
    sum ^= 0x1311;
    if (sum > 2013)
      sum -= 713;
  }
  switch (count & 3) {
    case 0:
      sum += 13;
      break;
    case 1:
      sum = sum << 1;
      break;
    case 2:
      sum = sum >> 2;
      break;
    default:
      sum = ~sum;
      break;
  }
  while (sum > 1000)
    sum -= 300;
  return sum;
}

void main(void) {
  int8 i;

  result = 0;
  // The slots must start at zero because every later write XORs into them.
  for (i = 0; i < 8; i++)
    trail[i] = 0;
  // The order of calls matters, as each takes the previous result as start. The counts run from 3
  // to 16, so the selected case cycles through default, 0, 1 and 2.
  result = work0(3, result);
  trail[0] ^= result;
  result = work1(4, result);
  trail[1] ^= result;
  result = work2(5, result);
  trail[2] ^= result;
  result = work3(6, result);
  trail[3] ^= result;
  result = work4(7, result);
  trail[4] ^= result;
  result = work5(8, result);
  trail[5] ^= result;
  result = work6(9, result);
  trail[6] ^= result;
  result = work7(10, result);
  trail[7] ^= result;
  // From here the trail index wraps round to 0, and slots 0 to 5 combine a second result with the
  // one they hold.
  result = work8(11, result);
  trail[0] ^= result;
  result = work9(12, result);
  trail[1] ^= result;
  result = work10(13, result);
  trail[2] ^= result;
  result = work11(14, result);
  trail[3] ^= result;
  result = work12(15, result);
  trail[4] ^= result;
  result = work13(16, result);
  trail[5] ^= result;
}
