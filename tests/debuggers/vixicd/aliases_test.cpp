// The register alias list built from a debugger-interface record's read
// algorithm rows, and the grouping of scattered reads.
#include <gtest/gtest.h>

#include <algorithm>

#include "icd_aliases.h"

namespace {

using icd::BuildAliases;
using icd::TAliasList;
using icd::TOptimizeAliases;

// A record whose rows are all empty (0xFFFF), then `rows` from row 1 on.
kx::TIcdRecord RecordWithRows(std::initializer_list<kx::TReadRow> rows) {
  kx::TIcdRecord record;
  for (unsigned j = 1; j <= kx::TIcdRecord::kReadRowCount; ++j) record.SetReadRow(j, {0xFFFF, 0xFF, 0xFF});
  unsigned j = 1;
  for (const kx::TReadRow& row : rows) record.SetReadRow(j++, row);
  return record;
}

uint32_t Target(const TAliasList& list, uint32_t address) {
  uint32_t target = 0;
  return list.Lookup(address, target) ? target : 0xFFFFFFFF;
}

TEST(Aliases, AnEmptyFirstRowGivesAnEmptyList) {
  const TAliasList list = BuildAliases(RecordWithRows({}));
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(Target(list, 0x20), 0xFFFFFFFFu);
}

TEST(Aliases, RowsByMethod) {
  // 0x20..0x2F real; 0x07 unimplemented; 0x02 the program counter low;
  // bank 1 mirrors all three; 0x190 is an alias of 0x10F (the next row,
  // which is no row of its own although its method says "real").
  const TAliasList list = BuildAliases(RecordWithRows({{0x20, 0x10, 1},
                                                       {0x07, 1, 4},
                                                       {0x02, 1, 5},
                                                       {0xA0, 0x10, 2},
                                                       {0x87, 1, 2},
                                                       {0x82, 1, 2},
                                                       {0x190, 1, 6},
                                                       {0x10F, 0x30, 1},
                                                       {0x120, 4, 3}}));
  EXPECT_EQ(Target(list, 0x2F), 0x2Fu);
  EXPECT_EQ(Target(list, 0xA5), 0x25u);
  EXPECT_EQ(Target(list, 0xB0), 0xFFFFFFFFu);
  EXPECT_EQ(Target(list, 0x190), 0x10Fu);
  EXPECT_EQ(Target(list, 0x10F), 0xFFFFFFFFu) << "the alias address is not a row of its own";
  EXPECT_EQ(Target(list, 0x121), 0x21u) << "256 below";
  EXPECT_TRUE(list.IsUnimplemented(0x87)) << "a mirror of an unimplemented cell reads 0";
  EXPECT_TRUE(list.IsPcLow(0x82));
  EXPECT_FALSE(list.IsUnimplemented(0x88));
  uint32_t asked = 0;
  int next = list.NextRequester(0x25, asked, 0);
  ASSERT_NE(next, -1);
  EXPECT_EQ(asked, 0x25u);
  next = list.NextRequester(0x25, asked, next);
  ASSERT_NE(next, -1);
  EXPECT_EQ(asked, 0xA5u);
  EXPECT_EQ(list.NextRequester(0x25, asked, next), -1);
}

// A mirror over two shorter real ranges maps every address, not only the
// first of the range the first holder covers.
TEST(Aliases, AMirrorSpanningTwoRangesMapsAllOfIt) {
  const TAliasList list = BuildAliases(RecordWithRows({{0x20, 0x10, 1}, {0x30, 0x10, 1}, {0xA0, 0x20, 2}}));
  for (uint32_t a = 0xA0; a < 0xC0; ++a) EXPECT_EQ(Target(list, a), a - 0x80) << std::hex << a;
  EXPECT_EQ(Target(list, 0xC0), 0xFFFFFFFFu);
}

// Row 47 is the last row read; a "Use Alias" row there takes row 48 as its
// alias address, and an empty one leaves the alias out.
TEST(Aliases, AUseAliasRowInTheLastRow) {
  kx::TIcdRecord record = RecordWithRows({});
  record.SetReadRow(kx::TIcdRecord::kReadRowCount - 1, {0x40, 1, 6});
  EXPECT_TRUE(BuildAliases(record).Empty());
  record.SetReadRow(kx::TIcdRecord::kReadRowCount, {0x50, 1, 1});
  EXPECT_EQ(Target(BuildAliases(record), 0x40), 0x50u);
}

TEST(Aliases, ReadsJoinAcrossGapsOfAtMostFive) {
  struct Case {
    std::vector<uint32_t> addresses;
    uint32_t maxSize;
    std::vector<std::pair<uint32_t, uint32_t>> groups;
  } cases[] = {
      {{0x20, 0x26}, 64, {{0x20, 7}}},
      {{0x20, 0x27}, 64, {{0x20, 1}, {0x27, 1}}},
      {{0x26, 0x20, 0x21}, 64, {{0x20, 7}}},
      {{0x20, 0x26}, 3, {{0x20, 3}, {0x23, 3}, {0x26, 1}}},
      {{}, 64, {}},
  };
  for (const Case& c : cases) {
    TOptimizeAliases reads;
    for (uint32_t a : c.addresses) reads.Add(a, 1);
    reads.Optimize(5, c.maxSize);
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (size_t i = 0; i < reads.Count(); ++i) got.emplace_back(reads.Group(i).start, reads.Group(i).length);
    EXPECT_EQ(got, c.groups) << "first " << (c.addresses.empty() ? 0 : c.addresses[0]) << " max " << c.maxSize;
  }
}

}  // namespace
