// Record layout: the packed register map (golden bytes and round trips),
// fuse entries, short strings and the field table.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "kx_chipr.h"

using namespace kx;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds one unbroken run: the address moves by d and the number by 1 at each pair. Pass d = -1
// for addresses above 0x900, where runs are packed going downwards.
AddressList Pairs(uint16_t address, uint16_t number, int count, int d = 1) {
  AddressList l;
  for (int k = 0; k < count; ++k) l.push_back({uint16_t(address + d * k), uint16_t(number + k)});
  return l;
}

AddressList RoundTrip(const AddressList& list) {
  TDeviceFileRecord r;
  PackAddressTable(r, list);
  AddressList out;
  UnpackAddressTable(r, out);
  return out;
}

// The text is shown through SCOPED_TRACE when a case fails; the bytes include the 0 that closes
// the map.
struct GoldenCase {
  const char* what;
  AddressList list;
  Bytes bytes;
};

TEST(RegisterMap, GoldenBytes) {
  // A run is 0x80 + count, then its first address and number, low byte first. A delta group is a
  // plain count, its first pair in the same form, then an address step and a signed number step
  // for each further pair. So 3, 5 0, 1 0, 2 2, 3 0xFF reads as (5,1), (7,3), (10,2).
  const GoldenCase cases[] = {
      {"empty list", {}, {0}},
      {"a run longer than 126 pairs continues in a second run group", Pairs(0x10, 1, 128),
       {0x80 + 126, 0x10, 0x00, 0x01, 0x00, 0x82, 0x8E, 0x00, 0x7F, 0x00, 0}},
      {"a single pair left after a full run is a delta group", Pairs(0x10, 1, 127),
       {0x80 + 126, 0x10, 0x00, 0x01, 0x00, 0x01, 0x8E, 0x00, 0x7F, 0x00, 0}},
      {"two pairs that are no run give two one-pair delta groups", {{5, 1}, {7, 9}},
       {1, 5, 0, 1, 0, 1, 7, 0, 9, 0, 0}},
      {"the last pair never joins a delta group", {{5, 1}, {7, 3}, {10, 2}, {20, 9}},
       {3, 5, 0, 1, 0, 2, 2, 3, 0xFF, 1, 20, 0, 9, 0, 0}},
      {"a delta group stops before a run", {{5, 1}, {9, 4}, {10, 5}, {11, 6}},
       {1, 5, 0, 1, 0, 0x83, 9, 0, 4, 0, 0}},
      {"an address step above 254 ends a delta group", {{1, 1}, {300, 2}, {302, 7}},
       {1, 1, 0, 1, 0, 1, 0x2C, 0x01, 2, 0, 1, 0x2E, 0x01, 7, 0, 0}},
      {"above 0x900 runs go downwards", Pairs(0xFFF, 1, 3, -1), {0x83, 0xFF, 0x0F, 1, 0, 0}},
      {"above 0x900 delta steps go downwards", {{0xFE0, 5}, {0xFD0, 4}, {0xFC0, 9}},
       {2, 0xE0, 0x0F, 5, 0, 0x10, 0xFF, 1, 0xC0, 0x0F, 9, 0, 0}},
      {"0x900 itself still counts upwards", Pairs(0x900, 7, 2), {0x82, 0x00, 0x09, 7, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The bytes are compared as well because a round trip alone would still pass if writer and
    // reader changed the layout together.
    EXPECT_EQ(PackAddressBytes(c.list), c.bytes);
    EXPECT_EQ(RoundTrip(c.list), c.list);
  }
}

TEST(RegisterMap, RoundTripOfRandomSortedLists) {
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 400; ++trial) {
    const bool high = trial % 3 == 0;  // registers above 0x900, listed downwards
    // Zero is possible, so the empty list is covered too. At five bytes a pair, 189 pairs and the
    // closing 0 take at most 946 bytes.
    const int count = int(rng() % 190);
    std::vector<uint16_t> addresses;
    uint16_t a = uint16_t(high ? 0xFFFF - rng() % 64 : rng() % 64);
    for (int k = 0; k < count; ++k) {
      addresses.push_back(a);
      // About one step in four is drawn from 1 to 400, so some exceed the 254 that a delta group
      // can hold.
      const unsigned step = (rng() % 4 == 0) ? 1 + rng() % 400 : 1 + rng() % 3;
      a = uint16_t(high ? a - step : a + step);
      // The packing direction changes above 0x900, so a list has to stay on one side; 0x900 itself
      // belongs to the upward side.
      if (high ? a <= 0x900 : a > 0x900) break;
    }
    AddressList list;
    uint16_t number = uint16_t(rng() % 1000);
    for (uint16_t addr : addresses) {
      list.push_back({addr, number});
      // Jumps of -150 to 149 go past what a signed byte holds, and the number may wrap around 16
      // bits.
      number = uint16_t(number + ((rng() % 3 == 0) ? int(rng() % 300) - 150 : 1));
    }
    SCOPED_TRACE(trial);
    ASSERT_EQ(RoundTrip(list), list);
  }
}

TEST(RegisterMap, WriterRefusesWhatDoesNotFit) {
  TDeviceFileRecord r;
  // Packed as runs these pairs take only 26 bytes, so it is the limit of 512 pairs that refuses
  // them, not the size of the area.
  EXPECT_THROW(PackAddressTable(r, Pairs(0, 1, 513)), DeviceFileError);
  AddressList scattered;  // 5 bytes a pair: 201 pairs need 1006 bytes
  for (uint16_t k = 0; k < 201; ++k) scattered.push_back({uint16_t(k * 3), uint16_t(k * 200)});
  EXPECT_THROW(PackAddressTable(r, scattered), DeviceFileError);
  EXPECT_NO_THROW(PackAddressTable(r, Pairs(0, 1, 512)));
}

TEST(RegisterMap, ReaderKeepsAtMost512PairsOverwritingTheLast) {
  TDeviceFileRecord r;
  uint8_t* area = &r.bytes[chip::kRegisterMap];
  for (int g = 0; g < 5; ++g) {  // five runs of 126 pairs: 630 pairs
    area[5 * g] = 0x80 + 126;
    area[5 * g + 1] = 0;
    area[5 * g + 2] = uint8_t(g);  // address g * 256
    area[5 * g + 3] = 1;
  }
  AddressList out;
  UnpackAddressTable(r, out);
  // Four runs give 504 pairs and the fifth fills the last eight places. Its remaining 118 pairs
  // each replace the last one, which ends as address 1024 + 125 = 1149.
  ASSERT_EQ(out.size(), 512u);
  EXPECT_EQ(out.back().address, 4 * 256 + 125);
}

TEST(RegisterMap, ReaderStopsAtTheEndOfTheArea) {
  TDeviceFileRecord r;
  // With no 0 byte to close the map, only the reader's own limits can end the loop.
  std::fill(r.bytes.begin(), r.bytes.end(), 0x7F);  // delta groups of 127 pairs up to the record's end
  AddressList out;
  UnpackAddressTable(r, out);
  EXPECT_GT(out.size(), 0u);
  EXPECT_LE(out.size(), 512u);
}

TEST(FuseEntries, TenBitNameAndSixBitWord) {
  TChipRecord r;
  r.SetFuse(1, TFuseEntry{0x0003, 0x0002, 0x3FF, 63});
  // Entry 150 is the last valid one. Name 0x155 with word 2 splits into 0x55 and 0x42.
  r.SetFuse(150, TFuseEntry{0x0800, 0x0000, 0x155, 2});
  EXPECT_EQ(r.bytes[186], 0x03);  // entry 1 at 180 + 6
  EXPECT_EQ(r.bytes[186 + 4], 0xFF);
  EXPECT_EQ(r.bytes[186 + 5], 0xFF);  // name bits 9-8 in bits 7-6, word 63
  EXPECT_EQ(GetFuseMask(r, 1), 0x0003);
  EXPECT_EQ(TFuseEntry_VALUE(r, 1), 0x0002);
  EXPECT_EQ(GetFuseNameIndex(r, 1), 0x3FF);
  EXPECT_EQ(GetFuseWordNumber(r, 1), 63);
  EXPECT_EQ(GetFuseNameIndex(r, 150), 0x155);
  EXPECT_EQ(GetFuseWordNumber(r, 150), 2);
  // Entries count from 1, so 0 and anything past 150 must read as 0.
  for (unsigned i : {0u, 151u, 1000u}) {
    EXPECT_EQ(GetFuseMask(r, i), 0);
    EXPECT_EQ(TFuseEntry_VALUE(r, i), 0);
    EXPECT_EQ(GetFuseNameIndex(r, i), 0);
    EXPECT_EQ(GetFuseWordNumber(r, i), 0);
  }
}

TEST(Records, ShortStringsAreClampedToTheirField) {
  TDeviceFileRecord r;
  r.bytes[0] = 255;  // a length the name field cannot hold
  std::fill(r.bytes.begin() + 1, r.bytes.begin() + 60, 'A');
  EXPECT_EQ(r.Name(), std::string(32, 'A'));
  r.SetName(std::string(40, 'B'));
  EXPECT_EQ(r.bytes[0], 32);
  EXPECT_EQ(r.Name(), std::string(32, 'B'));
  r.SetCreationDay(45000);
  // The stored day is 30000 less than the one given, which lets later days fit in 16 bits.
  EXPECT_EQ(r.U16(41), 15000);
  EXPECT_EQ(r.CreationDay(), 45000);
}

TEST(Records, LabelledFieldsLieInsideThePartRecordWithoutOverlap) {
  std::vector<std::pair<unsigned, unsigned>> spans;
  for (const auto& f : ChipFields()) {
    EXPECT_LE(f.offset + f.width, chip::kRegisterMap) << f.label;
    spans.push_back({f.offset, f.offset + f.width});
  }
  std::sort(spans.begin(), spans.end());
  // Once sorted by offset, comparing neighbours is enough to rule out every overlap; fields may
  // touch.
  for (size_t i = 1; i < spans.size(); ++i) EXPECT_LE(spans[i - 1].second, spans[i].first) << spans[i].first;
  ASSERT_NE(FindChipField("config location"), nullptr);
  EXPECT_EQ(FindChipField("Config Location")->offset, 1243);
  EXPECT_EQ(ChipCodeOf("Programming", "PIC16F54"), 26);
  EXPECT_EQ(ChipCodeOf("Reset Vector", "End of ROM"), 1);
  EXPECT_EQ(ChipCodeOf("Reset Vector", "nowhere"), -1);
}

TEST(Families, CodesLettersAndUnknownCodes) {
  std::string text = "unchanged";
  FamilyCodeName(0x80 | 3, text);
  EXPECT_EQ(text, "KESH");
  // A code without a name leaves the caller's string as it was, so the earlier result must
  // survive.
  FamilyCodeName(9, text);
  EXPECT_EQ(text, "KESH");
  EXPECT_EQ(FamilyIndexOf("DORRAN"), 5u);
  // A longer name must not match by its beginning: this one does not give DORRAN's 5.
  EXPECT_EQ(FamilyIndexOf("DORRANC"), 7u);
  EXPECT_EQ(FamilyIndexOf("lusk"), 7u);
  EXPECT_EQ(FamilyLetter(0), 'B');
  EXPECT_EQ(FamilyLetter(6), 'D');
  EXPECT_EQ(FamilyLetter(7), 'E');
}

}  // namespace
