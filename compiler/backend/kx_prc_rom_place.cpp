/*
 * Searches the shared ROM segment table for places to put code and constant tables, and works out
 * where start-up should store the oscillator calibration. Segments are numbered from 1, and the
 * search helpers skip owned ones and return the count plus one when none qualifies.
 * FIND_SEGMENT_FOR merely names a segment and leaves its used count alone, while
 * PLACE_CONSTANT_TABLE also claims the words it hands out.
 */
#include "backend/kx_prc_rom_place.h"

#include <cstdio>

#include "backend/kx_ins_image.h"
#include "backend/kx_prc_rom.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_read_diag.h"

namespace lusk {

namespace {

constexpr uint32_t kPlacePageWords = 512;
constexpr uint32_t kPlaceLowHalf = 256;

const SEGMENT_RECORD& SegmentAt(uint16_t n) { return ROM_SEGMENTS().table[n]; }

// The end address is inclusive, and the result is signed because stubs can push it below zero: 0
// to 511 with 508 used and 6 stub words gives -2. An empty callback counts as no stubs.
int32_t FreeWordsOf(uint16_t n, const StubWordsOf& stub_words) {
  const SEGMENT_RECORD& r = SegmentAt(n);
  return int32_t(r.end - r.start + 1) - r.used - int32_t(stub_words ? stub_words(n) : 0);
}

std::string PlaceHex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// The RAM address of the part's OSCCAL register; 0 when it has none.
uint16_t OsccalRegister() {
  const std::string text = SFR_ADDRESS_TEXT("OSCCAL");
  if (text.rfind("0x", 0) != 0) return 0;
  return uint16_t(std::stoul(text.substr(2), nullptr, 16));
}

}  // namespace

uint16_t FIRST_SEGMENT_OF_PAGE(uint32_t page) {
  for (uint16_t i = 1; i <= SEGMENT_COUNT(); ++i)
    if (SegmentAt(i).page == page && SegmentAt(i).owner == 0) return i;
  return uint16_t(SEGMENT_COUNT() + 1);
}

uint16_t NEXT_SEGMENT_WITH_ROOM(uint16_t first, uint32_t words) {
  for (uint16_t i = std::max<uint16_t>(first, 1); i <= SEGMENT_COUNT(); ++i)
    if (SegmentAt(i).owner == 0 && int32_t(SegmentAt(i).end) - SegmentAt(i).start - SegmentAt(i).used + 1 >= int32_t(words)) return i;
  return uint16_t(SEGMENT_COUNT() + 1);
}

uint16_t OSCCAL_LOCATION_IF_NEEDED() {
  // The device record holds a code (the part calibrates from the value its
  // reset word loads); the store goes to the OSCCAL register itself.
  if (DEVICE_OSCCAL_LOCATION() == 0) return 0;
  const uint16_t location = OsccalRegister();
  if (location == 0) return 0;
  // Family 3 gets the store whatever its fuses say, and so does a part without an INTRC fuse;
  // otherwise one of the two internal oscillator fuses must be in state 2.
  if (DEVICE_FAMILY() == 3) return location;
  uint16_t mask = 0, value = 0;
  uint8_t word = 0;
  if (!FIND_FUSE("INTRC", mask, value, word)) return location;
  for (const char* fuse : {"INTRC", "INTRC_IO"})
    if (FUSE_STATE(fuse) == 2) return location;
  return 0;
}

// The sum may reach 256 exactly: offset 200 with 6 stub words takes a table of 50 words, but not
// 51.
bool TABLE_FITS_LOW_HALF(uint32_t offset, uint32_t words, uint32_t stub_words) {
  return offset + stub_words + words <= kPlaceLowHalf;
}

uint16_t FIND_SEGMENT_FOR(const std::string& name, uint32_t need, uint16_t current, uint16_t forced,
                          const StubWordsOf& stub_words) {
  const uint16_t count = SEGMENT_COUNT();
  if (forced) {
    if (FreeWordsOf(forced, stub_words) >= int32_t(need)) return forced;
    current = forced;
  } else {
    if (current == 0 || current > count) current = 1;
    // First fit: an earlier segment with room wins over the current one.
    const uint16_t first = NEXT_SEGMENT_WITH_ROOM(1, need);
    // NEXT_SEGMENT_WITH_ROOM knows nothing of stubs, so each candidate is measured again with them
    // counted.
    for (uint16_t s = first; s <= count; s = NEXT_SEGMENT_WITH_ROOM(uint16_t(s + 1), need))
      if (FreeWordsOf(s, stub_words) >= int32_t(need)) return s;
  }
  std::string report;
  uint16_t s = current;
  // Here current only sets where the report starts; a forced segment gives a single line.
  do {
    const int32_t free = std::max(FreeWordsOf(s, stub_words), 0);
    report += "  Seg " + PlaceHex(SEGMENT_START(s), 5) + "-" + PlaceHex(SEGMENT_END(s), 5) + ", " + PlaceHex(uint32_t(free), 4) +
              " left, need " + PlaceHex(need, 4) + "\r\n";
    s = s == count ? 1 : uint16_t(s + 1);
  } while (!forced && s != current);
  throw Ecerror(kOutOfRom, "  " + name + "\r\n" + report);
}

uint32_t PLACE_CONSTANT_TABLE(const std::string& name, uint32_t words, uint32_t stub_reserve) {
  for (uint16_t i = 1; i <= SEGMENT_COUNT(); ++i) {
    SEGMENT_RECORD& r = ROM_SEGMENTS().table[i];
    if (r.owner != 0 || int32_t(r.end) - r.start - r.used + 1 < int32_t(words)) continue;
    const uint32_t offset = uint32_t(r.start) + r.used;
    if (!TABLE_FITS_LOW_HALF(offset, words, stub_reserve)) continue;
    // Claiming the words here makes the next table start behind this one. On page 1, start 0 with
    // 16 used returns 512 + 16 = 528.
    r.used = uint16_t(r.used + words);
    return r.page * kPlacePageWords + offset;
  }
  throw Ecerror(kOutOfRom, "  " + name);
}

}  // namespace lusk
