#pragma once
// Program memory as a table of segments: every page starts as one free
// segment; #org, #rom, imports and constant data carve ranges out of them,
// and placement fills the free ones. A segment never crosses a page.
#include <cstdint>
#include <string>
#include <vector>

namespace lusk {

struct SEGMENT_RECORD {
  uint8_t page = 0;
  uint8_t reserved1 = 0;
  uint16_t start = 0;  // first word offset in the page
  uint16_t end = 0;    // last word offset (inclusive)
  uint16_t used = 0;
  uint16_t owner = 0;  // 0 free, 0xFFFF carved, else the function's index
  uint16_t identifier = 0;
  uint16_t reserved12 = 0;
};

constexpr uint16_t kSegmentCarved = 0xFFFF;

struct RomSegmentState {
  std::vector<SEGMENT_RECORD> table = std::vector<SEGMENT_RECORD>(1);  // index 0 unused
  uint16_t open_segment = 0;
  bool org_default = false;
  uint32_t pending_org_auto = 0;
  uint16_t last_block_segment = 0;
  uint32_t external_low = 0, external_high = 0;
};
RomSegmentState& ROM_SEGMENTS();
uint16_t SEGMENT_COUNT();

// Lays out one free segment per page of the part (each page given its
// image), the reset word and external memory kept apart.
void INIT_ROM_SEGMENTS();
bool CREATE_SEGMENT(uint32_t start, uint32_t end);
[[noreturn]] void FAIL_SEGMENT(uint32_t start, uint32_t end, const std::string& context);
bool SEGMENT_FREE_SPACE(uint16_t n, uint32_t& first_free, uint32_t& free_words);
uint32_t SEGMENT_START(uint16_t n);
uint32_t SEGMENT_NEXT_FREE(uint16_t n);
uint32_t SEGMENT_END(uint16_t n);
uint16_t FIND_SEGMENT_BY_ID(uint16_t identifier);
uint32_t ALLOCATE_ROM_BLOCK(uint32_t words);
bool ORG_SEGMENT_ACTIVE();
void END_ORG_SEGMENT();
void RESERVE_ORG_SEGMENT();
void SET_ORG_AUTO(uint32_t value);
void SET_ORG_DEFAULT(bool flag);
void ATTACH_FUNCTION_TO_SEGMENT(uint16_t function, bool default_flag);

// Installs INIT_ROM_SEGMENTS into #device and #build.
void InstallRomSegments();

}  // namespace lusk
