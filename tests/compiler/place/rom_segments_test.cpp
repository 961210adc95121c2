// Program memory segments: pages, #org ranges, overlaps and constant blocks.
#include <gtest/gtest.h>

#include "backend/kx_prc_rom.h"
#include "place_test_support.h"

namespace {

using namespace lusk;

// Holds the bounds and owner of one program memory segment, so that whole segment lists can be
// compared with expected ones. The tests select a part with fresh segments, carve ranges or
// allocate constant blocks, and read the global segment table back through Segments(). Both bounds
// are inclusive.
struct Range {
  uint32_t start, end;
  uint16_t owner;
  bool operator==(const Range&) const = default;
};

std::vector<Range> Segments() {
  std::vector<Range> out;
  // Segments are numbered from 1, so entry 0 of the result is segment 1.
  for (uint16_t i = 1; i <= SEGMENT_COUNT(); ++i) out.push_back({SEGMENT_START(i), SEGMENT_END(i), ROM_SEGMENTS().table[i].owner});
  return out;
}

int RaisedBy(uint32_t a, uint32_t b) {
  try {
    FAIL_SEGMENT(a, b, "for #org");
  } catch (const Ecerror& e) {
    return e.raise_code;
  }
  return 0;
}

TEST(RomSegments, OnePerPageAndTheResetWordKeptApart) {
  place_test::SelectPartWithFreshRom("PIC12F509");
  EXPECT_EQ(Segments(), (std::vector<Range>{{0, 0x1FF, 0}, {0x200, 0x3FE, 0}, {0x3FF, 0x3FF, kSegmentCarved}}));
  place_test::SelectPartWithFreshRom("PIC16F57");
  // Four pages and the separate last word make five segments, which is why page 3 ends at 0x7FE.
  EXPECT_EQ(Segments().size(), 5u);
  EXPECT_EQ(Segments()[3], (Range{0x600, 0x7FE, 0}));
}

TEST(RomSegments, OrgCarvesAndOverlapsFail) {
  place_test::SelectPartWithFreshRom("PIC16F57");
  ASSERT_TRUE(CREATE_SEGMENT(0x100, 0x1FF));
  EXPECT_TRUE(ORG_SEGMENT_ACTIVE());
  EXPECT_EQ(Segments()[0], (Range{0, 0xFF, 0}));
  EXPECT_EQ(Segments()[1], (Range{0x100, 0x1FF, kSegmentCarved}));
  // The function number replaces the carved mark as owner and closes the open #org.
  ATTACH_FUNCTION_TO_SEGMENT(7, false);
  EXPECT_FALSE(ORG_SEGMENT_ACTIVE());
  EXPECT_EQ(Segments()[1].owner, 7);

  EXPECT_FALSE(CREATE_SEGMENT(0x180, 0x220));  // two pages
  EXPECT_FALSE(CREATE_SEGMENT(0x150, 0x160));  // given to a function
  EXPECT_FALSE(CREATE_SEGMENT(0x0F0, 0x110));  // across two segments
  EXPECT_EQ(RaisedBy(0x180, 0x220), 111);
  EXPECT_TRUE(CREATE_SEGMENT(0x100, 0));       // re-opens by its start
  EXPECT_TRUE(ORG_SEGMENT_ACTIVE());
  EXPECT_TRUE(CREATE_SEGMENT(0x210, 0x21F));
  // Carving 0x100 adds one segment to the five. Carving 0x210 from the middle of page 1 leaves a
  // piece on both sides and adds two. The refused requests and the re-opening add none.
  EXPECT_EQ(Segments().size(), 8u);
}

TEST(RomSegments, ConstantBlocksGrowDownWithinOnePage) {
  place_test::SelectPartWithFreshRom("PIC16F57");
  const uint32_t first = ALLOCATE_ROM_BLOCK(4);
  EXPECT_EQ(first, 0x7FE - 3u);
  EXPECT_EQ(ALLOCATE_ROM_BLOCK(6), first - 6);  // adjacent below the first
  uint32_t free_at = 0, free_words = 0;
  ASSERT_TRUE(SEGMENT_FREE_SPACE(4, free_at, free_words));
  // Page 3 has 0x1FF words without the reset word, and the two blocks used 4 + 6 of them.
  EXPECT_EQ(free_words, 0x1FF - 10u);

  // Fill page 3 completely, then the next block comes from page 2 and is
  // not stretched across the page boundary.
  ALLOCATE_ROM_BLOCK(free_words);
  const uint32_t next = ALLOCATE_ROM_BLOCK(3);
  // Page 2 ends at 0x5FF, so a block of three words starts at 0x5FD.
  EXPECT_EQ(next, 0x5FD);
  for (const Range& r : Segments()) EXPECT_EQ(r.start / 512, r.end / 512);
  // A block larger than a page cannot be placed, and the result is 0 instead of a raised error.
  EXPECT_EQ(ALLOCATE_ROM_BLOCK(0x1000), 0u);
}

}  // namespace
