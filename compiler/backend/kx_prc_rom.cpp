/*
 * Keeps program memory as a table of page-bound segments, cut into smaller ones as ranges are
 * claimed. Laying out the table comes first and discards whatever was carved before. Carving a
 * range leaves its segment open; the open segment is then either given to a function or marked
 * full and closed. Constant blocks are taken from the top of free segments, growing the previous
 * block where possible. Table indexes shift whenever a segment is inserted or erased, so functions
 * remember a segment by its identifier.
 */
#include "backend/kx_prc_rom.h"

#include <algorithm>
#include <cstdio>

#include "backend/kx_prc.h"
#include "backend/kx_prc_images.h"

#include "frontend/kx_chips.h"
#include "frontend/kx_chips_links.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_image.h"
#include "gen/kx_gen_build.h"

namespace lusk {

namespace {

constexpr uint32_t kRomPageWords = 512;
constexpr uint32_t kExternalMemoryByte = 127;

RomSegmentState& RomState() { return ROM_SEGMENTS(); }
SEGMENT_RECORD& SegmentOf(uint16_t n) { return RomState().table[n]; }

void AddSegment(uint32_t page, uint16_t start, uint16_t end) {
  SEGMENT_RECORD r;
  r.page = uint8_t(page);
  r.start = start;
  r.end = end;
  r.identifier = NEW_LABEL();
  RomState().table.push_back(r);
  MAP_PAGE_IMAGE(page);
}

// Insertion can reallocate the table, so references from SegmentOf must be fetched again
// afterwards.
void InsertSegment(uint16_t at, const SEGMENT_RECORD& r) { RomState().table.insert(RomState().table.begin() + at, r); }

std::string RomHex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

}  // namespace

RomSegmentState& ROM_SEGMENTS() {
  static RomSegmentState state;
  return state;
}

uint16_t SEGMENT_COUNT() { return uint16_t(RomState().table.size() - 1); }

void INIT_ROM_SEGMENTS() {
  RomSegmentState& s = RomState();
  s.open_segment = 0;
  s.last_block_segment = 0;
  s.table.assign(1, SEGMENT_RECORD{});
  s.external_low = s.external_high = 0;
  const uint32_t size = ROM_SIZE();
  const uint32_t pages = (size + kRomPageWords - 1) / kRomPageWords;
  // Images must be reset before the loop below, since AddSegment maps each page to one.
  INIT_PAGE_IMAGES(0, std::max<int>(int(pages), int(PAGE_IMAGES().size())) - 1);
  // The last page may be short: with 1000 words, page 0 ends at 511 and page 1 at 999 % 512 = 487.
  for (uint32_t i = 0; i < pages; ++i)
    AddSegment(i, 0, i * kRomPageWords + 511 < size - 1 ? 511 : uint16_t((size - 1) % kRomPageWords));
  // The reset word at the top of memory is never given to code or data.
  if (size && RESET_VECTOR_ADDRESS() != 0 && CREATE_SEGMENT(size - 1, size - 1)) RESERVE_ORG_SEGMENT();
  const BuildSettings& build = BUILD_SETTINGS();
  if (CURRENT_DEVICE().U8(kExternalMemoryByte) == 0 || build.memory_end == 0x0FFFFFFF) return;
  const uint32_t m0 = build.memory_start, m1 = build.memory_end;
  s.external_low = m0;
  for (uint32_t i = m0 / kRomPageWords; i <= m1 / kRomPageWords; ++i) {
    // Pages of the part already have a segment; a second one over the same words would make
    // CREATE_SEGMENT find two holders.
    if (i < pages) continue;
    const uint16_t start = i * kRomPageWords < m0 ? uint16_t(m0 % kRomPageWords) : 0;
    const uint16_t end = i * kRomPageWords + 511 < m1 ? 511 : uint16_t(m1 % kRomPageWords);
    AddSegment(i, start, end);
    s.external_high = std::max(s.external_high, i * kRomPageWords + end);
  }
}

// Carves a..b out of one free segment and leaves it open; false means the table is unchanged.
// Carving 100-199 from a free 0-511 gives 0-99, 100-199 and 200-511, where the middle piece keeps
// the old identifier.
bool CREATE_SEGMENT(uint32_t a, uint32_t b) {
  RomSegmentState& s = RomState();
  const uint16_t count = SEGMENT_COUNT();
  // An end of zero with a nonzero start reopens the existing segment that begins exactly there,
  // whoever owns it.
  if (b == 0 && a != 0) {
    for (uint16_t i = 1; i <= count; ++i)
      if (SegmentOf(i).page * kRomPageWords + SegmentOf(i).start == a) {
        s.open_segment = i;
        return true;
      }
    return false;
  }
  if (a > b || a / kRomPageWords != b / kRomPageWords) return false;
  const uint32_t page = a / kRomPageWords;
  const uint16_t lo = uint16_t(a % kRomPageWords), hi = uint16_t(b % kRomPageWords);
  uint16_t k = 0;
  int found = 0;
  for (uint16_t i = 1; i <= count; ++i) {
    const SEGMENT_RECORD& r = SegmentOf(i);
    if (r.page != page) continue;
    const bool holds_a = lo >= r.start && lo <= r.end, holds_b = hi >= r.start && hi <= r.end;
    if (holds_a || holds_b) {
      ++found;
      k = i;
    }
  }
  // Two matches mean the ends lie in different segments; none means neither end lies in a segment.
  if (found != 1) return false;
  SEGMENT_RECORD& r = SegmentOf(k);
  if (lo < r.start || hi > r.end || r.owner != 0) return false;
  // A range already partly filled by placement is not free either.
  if (r.used != 0 && lo < r.start + r.used) return false;
  // The tail goes in first, at k + 1, so k still names the segment being cut. It starts empty
  // because the check above keeps the range beyond the filled words.
  if (hi != r.end) {
    SEGMENT_RECORD after = r;
    after.start = uint16_t(hi + 1);
    after.used = 0;
    after.owner = 0;
    after.identifier = NEW_LABEL();
    InsertSegment(uint16_t(k + 1), after);
  }
  // The front piece keeps the fill count, as words already placed lie there. Inserting it at k
  // pushes the carved piece to k + 1.
  if (lo != SegmentOf(k).start) {
    SEGMENT_RECORD before = SegmentOf(k);
    before.end = uint16_t(lo - 1);
    before.identifier = NEW_LABEL();
    InsertSegment(k, before);
    ++k;
  }
  SEGMENT_RECORD& carved = SegmentOf(k);
  carved.start = lo;
  carved.end = hi;
  carved.used = 0;
  carved.owner = kSegmentCarved;
  s.open_segment = k;
  // Clears any earlier value, so SET_ORG_AUTO has to come after the carving to take effect.
  s.pending_org_auto = 0;
  return true;
}

// Reports each segment and then the refused range before throwing, so the user can see what was
// available.
void FAIL_SEGMENT(uint32_t a, uint32_t b, const std::string& context) {
  for (uint16_t i = 1; i <= SEGMENT_COUNT(); ++i) {
    const SEGMENT_RECORD& r = SegmentOf(i);
    const uint32_t base = r.page * kRomPageWords;
    SET_ERROR_DETAIL("Segment at " + RomHex(base + r.start, 5) + "-" + RomHex(base + r.end, 5) + " (" + RomHex(r.used, 4) +
                     " used)" + (r.owner != 0 ? "  Priv" : ""));
    REPORT_DIAGNOSTIC(kMoreInfo, kPosToken);
  }
  SET_ERROR_DETAIL("Attempted to create: " + RomHex(a, 5) + "-" + RomHex(b, 5) + "  " + context);
  REPORT_DIAGNOSTIC(kMoreInfo, kPosToken);
  throw Ecerror(kBadOrgRange, "");
}

// With page 1, range 0-511 and 10 words used, the first free address is 522 and 502 words remain.
// An owned segment reports no free words, and a bad index leaves both outputs untouched.
bool SEGMENT_FREE_SPACE(uint16_t n, uint32_t& first_free, uint32_t& free_words) {
  if (n == 0 || n > SEGMENT_COUNT()) return false;
  const SEGMENT_RECORD& r = SegmentOf(n);
  first_free = r.page * kRomPageWords + r.start + r.used;
  free_words = r.owner != 0 ? 0 : uint32_t(r.end - r.start - r.used + 1);
  return true;
}

// These three do not check n, which must be a valid table index.
uint32_t SEGMENT_START(uint16_t n) { return SegmentOf(n).page * kRomPageWords + SegmentOf(n).start; }
uint32_t SEGMENT_NEXT_FREE(uint16_t n) { return SEGMENT_START(n) + SegmentOf(n).used; }
uint32_t SEGMENT_END(uint16_t n) { return SegmentOf(n).page * kRomPageWords + SegmentOf(n).end; }

uint16_t FIND_SEGMENT_BY_ID(uint16_t identifier) {
  for (uint16_t i = 1; i <= SEGMENT_COUNT(); ++i)
    if (SegmentOf(i).identifier == identifier) return i;
  return 0;
}

// Takes n words from the end of the highest-indexed free segment with room; 0 means failure. On an
// empty page 3, 16 words give address 2032, and 8 more extend that block down to 2024.
uint32_t ALLOCATE_ROM_BLOCK(uint32_t n) {
  RomSegmentState& s = RomState();
  uint16_t c = 0;
  for (uint16_t i = SEGMENT_COUNT(); i >= 1 && !c; --i) {
    const SEGMENT_RECORD& r = SegmentOf(i);
    if (r.owner == 0 && int32_t(r.end) - r.start - r.used + 1 >= int32_t(n)) c = i;
  }
  if (!c || n == 0) return 0;
  // The last block grows downward only when it follows c directly in the
  // same page; a block is never stretched across a page boundary.
  const uint16_t last = s.last_block_segment;
  if (last == c + 1 && last <= SEGMENT_COUNT() && SegmentOf(last).page == SegmentOf(c).page && SegmentOf(c).end + 1 == SegmentOf(last).start) {
    SEGMENT_RECORD& block = SegmentOf(last);
    block.start = uint16_t(block.start - n);
    block.used = uint16_t(block.end - block.start + 1);
    const uint32_t address = block.page * kRomPageWords + block.start;
    if (int32_t(SegmentOf(c).end) - int32_t(n) < int32_t(SegmentOf(c).start)) {
      // c is used up: it leaves the table rather than staying with end < start.
      s.table.erase(s.table.begin() + c);
      // The block slid down into the erased slot, and later indexes drop by one too.
      s.last_block_segment = c;
      if (s.open_segment > c) --s.open_segment;
    } else {
      SegmentOf(c).end = uint16_t(SegmentOf(c).end - n);
    }
    return address;
  }
  const uint32_t base = SegmentOf(c).page * kRomPageWords;
  const uint32_t end = base + SegmentOf(c).end;
  if (!CREATE_SEGMENT(end - n + 1, end)) return 0;
  s.last_block_segment = s.open_segment;
  // Read before reserving, which may close the open segment and clear its index.
  const uint32_t start = SEGMENT_START(s.open_segment);
  RESERVE_ORG_SEGMENT();
  return start;
}

bool ORG_SEGMENT_ACTIVE() { return RomState().open_segment != 0; }

// A default segment stays open until SET_ORG_DEFAULT(false).
void END_ORG_SEGMENT() {
  if (!RomState().org_default) RomState().open_segment = 0;
}

void RESERVE_ORG_SEGMENT() {
  if (RomState().open_segment) {
    SEGMENT_RECORD& r = SegmentOf(RomState().open_segment);
    r.used = uint16_t(r.end - r.start + 1);
  }
  END_ORG_SEGMENT();
}

void SET_ORG_AUTO(uint32_t value) { RomState().pending_org_auto = value; }

void SET_ORG_DEFAULT(bool flag) {
  RomState().org_default = flag;
  if (!flag) RomState().open_segment = 0;
}


// Without a default, one function consumes both the open segment and the pending auto value. With
// a default, the segment stays open for later functions, and its owner is the latest one attached.
void ATTACH_FUNCTION_TO_SEGMENT(uint16_t f, bool d) {
  RomSegmentState& s = RomState();
  if (!s.open_segment) return;
  SEGMENT_RECORD& r = SegmentOf(s.open_segment);
  r.owner = f;
  uint16_t org_auto = 0;
  if (!s.org_default) {
    s.open_segment = 0;
    org_auto = uint16_t(s.pending_org_auto);
    s.pending_org_auto = 0;
  }
  FUNCTION_RECORD& function = FUNCTION(f);
  function.segment = r.identifier;
  function.org_default = d && s.org_default;
  function.org_auto = org_auto;
}

void InstallRomSegments() {
  DeviceDirectiveHooks().init_rom_segments = [] { INIT_ROM_SEGMENTS(); };
  ImageDirectiveHooks().init_rom_segments = [] { INIT_ROM_SEGMENTS(); };
}

}  // namespace lusk
