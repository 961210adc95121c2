// One-bit members in structures: the state of five relay channels, each
// a structure of flags beside a byte, set, cleared, tested and toggled by
// constant and by computed index, copied from one channel to the next and
// packed into result bytes.
struct channel {
  int1 enabled;
  int1 fault;
  int8 level;
  int1 inverted;
  int1 dirty;
};

struct panel {
  int1 armed;
  int1 alarm;
  int1 quiet;
  int8 count;
};

int8 r_enabled, r_fault, r_inverted, r_dirty, r_levels, r_panel, r_toggles, r_copied;
#ifdef __LUSK__
#locate r_enabled = 0x30
#locate r_fault = 0x31
#locate r_inverted = 0x32
#locate r_dirty = 0x33
#locate r_levels = 0x34
#locate r_panel = 0x35
#locate r_toggles = 0x36
#locate r_copied = 0x37
#endif

struct channel ch[5];
struct panel front;

// Shifts before each insert, so channel 0 ends in bit 4 and channel 4 in bit 0: channels 1 and 4
// enabled give 0x09.
int8 pack_enabled(void) {
  int8 i, bits;
  bits = 0;
  for (i = 0; i < 5; i++) {
    bits <<= 1;
    if (ch[i].enabled) bits |= 1;
  }
  return bits;
}

void main(void) {
  int8 i, n;

  for (i = 0; i < 5; i++) {
    ch[i].enabled = 0;
    ch[i].fault = 0;
    ch[i].inverted = 0;
    ch[i].dirty = 0;
    ch[i].level = i * 5;
  }
  ch[1].enabled = 1;
  ch[4].enabled = 1;
  ch[3].fault = 1;
  ch[2].inverted = 1;

  for (i = 0; i < 5; i++) {
    // Strictly above 10: channel 2, at exactly 10, stays disabled, while channel 3, at 15, is
    // enabled.
    if (ch[i].level > 10) ch[i].enabled = 1;
    if (!ch[i].enabled) ch[i].dirty = 1;
    // Runs after the dirty test, so channel 3 loses its enable here without being marked dirty.
    if (ch[i].fault) {
      ch[i].enabled = 0;
      front.alarm = 1;
    }
  }
  r_enabled = pack_enabled();

  front.armed = 1;
  front.quiet = 0;
  front.count = 0;
  n = 0;
  for (i = 0; i < 5; i++) {
    ch[i].inverted = !ch[i].inverted;
    if (ch[i].inverted) n++;
    if (ch[i].dirty && !ch[i].fault) front.count++;
  }
  r_toggles = n;

  // Runs downwards so that each channel takes its neighbour's old flag; upwards, channel 0's flag
  // would spread to all five.
  for (i = 4; i > 0; i--) ch[i].fault = ch[i - 1].fault;
  ch[0].fault = ch[4].enabled;
  r_copied = 0;
  for (i = 0; i < 5; i++)
    if (ch[i].fault) r_copied |= 1 << i;

  r_fault = 0;
  r_inverted = 0;
  r_dirty = 0;
  r_levels = 0;
  // Channel 0 lands in bit 4 here, but in bit 0 of r_copied.
  for (i = 0; i < 5; i++) {
    r_fault <<= 1;
    r_inverted <<= 1;
    r_dirty <<= 1;
    if (ch[i].fault) r_fault |= 1;
    if (ch[i].inverted) r_inverted |= 1;
    if (ch[i].dirty) r_dirty |= 1;
    // Channels 1 and 4 qualify: 5 + 20 = 25.
    if (ch[i].enabled && ch[i].inverted) r_levels += ch[i].level;
  }
  // Must precede the next line, which reads the new quiet.
  front.quiet = !front.alarm;
  front.armed = front.armed && !front.quiet;
  // The count is at most 5, so it stays clear of the flag bits: 2 with armed and alarm gives 0xC2.
  r_panel = front.count;
  if (front.armed) r_panel |= 0x80;
  if (front.alarm) r_panel |= 0x40;
  if (front.quiet) r_panel |= 0x20;
}
