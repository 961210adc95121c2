// Where code and constant tables go: first fit, the out-of-ROM report, and
// tables that read back correctly from every page in the simulator.
#include <gtest/gtest.h>

#include "backend/kx_prc_rom.h"
#include "backend/kx_prc_rom_place.h"
#include "pic12_parts.h"
#include "pic12_sim.h"
#include "pic12_words.h"
#include "place_test_support.h"

namespace {

using namespace lusk;

TEST(RomPlacement, FirstFitAndTheOutOfRomReport) {
  place_test::SelectPartWithFreshRom("PIC12F509");
  const StubWordsOf no_stubs;
  ROM_SEGMENTS().table[1].used = 0x1F0;  // page 0 nearly full
  EXPECT_EQ(FIND_SEGMENT_FOR("f", 0x20, 1, 0, no_stubs), 2);
  EXPECT_EQ(FIND_SEGMENT_FOR("g", 0x08, 2, 0, no_stubs), 1);  // an earlier segment with room wins
  // Three stubs on page 0 take the room that was left.
  EXPECT_EQ(FIND_SEGMENT_FOR("g", 0x08, 2, 0, [](uint16_t s) { return s == 1 ? 9u : 0u; }), 2);

  const auto [code, detail] = place_test::Raised([&] { FIND_SEGMENT_FOR("big", 0x258, 1, 0, no_stubs); });
  EXPECT_EQ(code, 60);
  EXPECT_EQ(detail,
            "  big\r\n"
            "  Seg 00000-001FF, 0010 left, need 0258\r\n"
            "  Seg 00200-003FE, 01FF left, need 0258\r\n"
            "  Seg 003FF-003FF, 0000 left, need 0258\r\n");
  // A function bound to an #org segment reports that segment alone.
  ASSERT_TRUE(CREATE_SEGMENT(0x300, 0x30F));
  const uint16_t org = ROM_SEGMENTS().open_segment;
  EXPECT_EQ(place_test::Raised([&] { FIND_SEGMENT_FOR("h", 0x20, 1, org, no_stubs); }).second,
            "  h\r\n  Seg 00300-0030F, 0010 left, need 0020\r\n");
}

TEST(RomPlacement, TablesStayInTheLowHalf) {
  EXPECT_TRUE(TABLE_FITS_LOW_HALF(10, 246, 0));
  EXPECT_FALSE(TABLE_FITS_LOW_HALF(10, 250, 0));
  EXPECT_FALSE(TABLE_FITS_LOW_HALF(0x100, 2, 0));
  EXPECT_FALSE(TABLE_FITS_LOW_HALF(250, 4, 3));  // the stubs push it over
}

// One table of 40 entries per page of the 16F57 (each page already holds
// 200 words of code), read by a caller in page 0 through ADDWF PCL.
TEST(RomPlacement, TablesReadBackFromEveryPage) {
  using namespace pic12::op;
  place_test::SelectPartWithFreshRom("PIC16F57");
  for (uint16_t s = 1; s <= 4; ++s) ROM_SEGMENTS().table[s].used = 200;
  place_test::PageImages image;
  std::vector<uint32_t> tables;
  for (int t = 0; t < 4; ++t) {
    const uint32_t at = PLACE_CONSTANT_TABLE("@const" + std::to_string(t), 41, 0);
    tables.push_back(at);
    image.Put(at, ADDWF(2, 1));
    for (int k = 0; k < 40; ++k) image.Put(at + 1 + uint32_t(k), RETLW(0x40 + t * 8 + k));
  }
  for (int t = 0; t < 4; ++t) EXPECT_EQ(tables[size_t(t)] / 512, uint32_t(t)) << std::hex << tables[size_t(t)];

  std::vector<uint16_t> caller;
  for (int t = 0; t < 4; ++t) {
    const uint32_t page = tables[size_t(t)] / 512;
    caller.push_back(page & 1 ? BSF(3, 5) : BCF(3, 5));
    caller.push_back(page & 2 ? BSF(3, 6) : BCF(3, 6));
    caller.push_back(MOVLW(t * 9 + 3));
    caller.push_back(CALL(int(tables[size_t(t)] & 0xFF)));
    caller.push_back(MOVWF(0x10 + t));
  }
  caller.push_back(NOP());
  image.PutAll(0, caller);
  BUILD_ROM_IMAGE();
  testsupport::TempDir dir;
  uint8_t status = STATUS_NO_ERROR;
  WRITE_INTEL_HEX(dir / "t.hex", false, status, 0, 0xFFFFFF, 0, 1, 1);
  pic12::ProgramWords words;
  std::string error;
  ASSERT_TRUE(pic12::ReadInhx8m(testsupport::ReadFile(dir / "t.hex"), words, error)) << error;
  pic12::Simulator sim(*pic12::FindPart("16F57"));
  sim.Load(words);
  const pic12::RunResult run = sim.Run(pic12::StopAt(uint16_t(caller.size() - 1)));
  ASSERT_TRUE(run.reachedStop);
  for (int t = 0; t < 4; ++t) EXPECT_EQ(run.ram.at(size_t(0x10 + t)), 0x40 + t * 8 + t * 9 + 3) << t;
}

}  // namespace
