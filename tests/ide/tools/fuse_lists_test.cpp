// The rows of the fuse and interrupt lists: positions, the RESERVED entry,
// names listed twice, the first and last description match, cut
// descriptions, and every fuse of the installed 12-bit parts described by
// the installed fuses.txt.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuse_lists.h"
#include "kx_int_tables.h"
#include "temp_dir.h"

namespace {

// Gives each test its own copy of the device database and makes the kx functions use it. The
// chosen file and the name pool are reached through free functions and so outlast a test, which is
// why TearDown selects the installed database again and reloads the pool.
class FuseListsTest : public ::testing::Test {
 protected:
  // A copy of the database: the fuse rows add names to its pool.
  void SetUp() override {
    std::filesystem::copy_file(SUITE_ROOT_DIR "/devices4.dat", database);
    kx::SetDeviceFile(database);
    kx::LoadNamePool();
  }
  void TearDown() override {
    kx::SetDeviceFile(SUITE_ROOT_DIR "/devices4.dat");
    kx::LoadNamePool();
  }
  // Looks up a part by name. A function that returns a value cannot use ASSERT, so an unknown name
  // is recorded as a failure and the test goes on with the record as it stands.
  static kx::TChipRecord Part(const char* name) {
    kx::TDeviceFileRecord r;
    EXPECT_TRUE(kx::FindDeviceRecord(name, r)) << name;
    return kx::TChipRecord(r);
  }

  testsupport::TempDir dir;
  // Built from `dir`, which therefore has to be declared before it.
  const std::string database = dir / "devices4.dat";
};

TEST_F(FuseListsTest, FuseRows) {
  kx::TChipRecord part = Part("PIC16F54");
  // Empties the part's own entries, so that only the fuses set below can produce rows.
  for (unsigned i = 1; i <= 150; ++i) part.SetFuse(i, {});
  const uint16_t hs = kx::AddPoolName("HS"), reserved = kx::AddPoolName("Reserved"), wdt = kx::AddPoolName("WDT");
  part.SetFuse(1, {0x0400, 0, wdt, 1});
  // Mask 0x0001 is bit 0 and the last number is 3, which gives the position 3.00. In the same way
  // 0x0008 with 2 gives 2.03, and 0x0400 with 1 gives 1.10.
  part.SetFuse(2, {0x0001, 0, hs, 3});
  part.SetFuse(3, {0x0008, 0, hs, 2});
  part.SetFuse(4, {0x0010, 0, reserved, 1});
  part.SetFuse(131, {0x0001, 0, wdt, 1});  // past the entries shown
  // Three blanks follow the key WDT. The first ends the key, and the other two count among the 100
  // characters kept, which leaves 98 letters.
  const std::string longText(150, 'd');
  // Keys are compared with their case, so the first line does not match HS. Fuse rows take the
  // first match, while DescriptionOf with `true` takes the last.
  const std::vector<std::string> lines{"hs lower case", "HS first", "HS second", "WDT   " + longText, "NOKEY"};
  const std::vector<tools::FuseRow> rows = tools::FuseRows(part, lines);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].position + " " + rows[0].name + " " + rows[0].description, "3.00 HS first");
  EXPECT_EQ(rows[1].position + " " + rows[1].name + " " + rows[1].description, "2.03 HS first");
  EXPECT_EQ(rows[2].position + " " + rows[2].name, "1.10 WDT");
  EXPECT_EQ(rows[2].description, std::string(98, 'd')) << "100 characters after the blank, leading blanks dropped";
  EXPECT_EQ(tools::DescriptionOf(lines, "HS", true), "second");
  EXPECT_EQ(tools::DescriptionOf(lines, "NOKEY", false), "") << "a line without a blank has no key";
  EXPECT_EQ(tools::DescriptionOf({std::string(10000, 'X') + " y"}, std::string(10000, 'X'), false), "y");
}

TEST_F(FuseListsTest, InstalledFusesDescribeEvery12BitFuse) {
  std::vector<std::string> lines;
  std::string error;
  ASSERT_TRUE(tools::ReadDescriptionLines(SUITE_ROOT_DIR "/fuses.txt", lines, error)) << error;
  int parts = 0;
  kx::ForEachDevice(
      [&](const kx::TChipRecord& part) {
        ++parts;
        for (const tools::FuseRow& row : tools::FuseRows(part, lines))
          EXPECT_FALSE(row.description.empty()) << part.Name() << " " << row.name;
        return true;
      },
      kx::FamilyBit(0));
  // Without this check the test would pass if no part had been visited at all.
  EXPECT_GT(parts, 0);
  EXPECT_FALSE(tools::ReadDescriptionLines(SUITE_ROOT_DIR "/missing.txt", lines, error));
  EXPECT_NE(error.find("missing.txt"), std::string::npos);
}

TEST_F(FuseListsTest, InterruptRowsTakeTheLastDescription) {
  const kx::TChipRecord part = Part("PIC16F877A");
  kx::InterruptTables tables;
  tables.INIT_INTERRUPT_TABLES(kx::FamilyLetter(part.FamilyCode()));
  std::vector<std::string> names;
  // Only the part of the name before its first blank is kept, because a key in the description
  // lines ends at a blank.
  for (unsigned n = 1; n <= 255; ++n)
    if (part.HasInterrupt(n)) names.push_back(tables.INTERRUPT_NAME(n).substr(0, tables.INTERRUPT_NAME(n).find(' ')));
  ASSERT_GE(names.size(), 2u);
  // The first name has two descriptions. Taking the first would show "b old" in the last row
  // instead of "z new".
  const std::vector<std::string> lines{names[0] + " b old", names[0] + " z new", names[1] + " a"};
  const std::vector<tools::InterruptRow> rows = tools::InterruptRows(part, lines);
  // An interrupt without a description still gets a row.
  ASSERT_EQ(rows.size(), names.size());
  // Sorted by description: the empty ones first, then "a", then "z new".
  EXPECT_EQ(rows[rows.size() - 1].name + " " + rows[rows.size() - 1].description, names[0] + " z new");
  EXPECT_EQ(rows[rows.size() - 2].name + " " + rows[rows.size() - 2].description, names[1] + " a");
}

}  // namespace
