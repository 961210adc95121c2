// The errata frame: revisions and rows of part errata texts, our errata
// data file, texts cut short, and "Copy" reading its CSV file.
#include <gtest/gtest.h>

#include "kx_dirs.h"
#include "morvane_fixture.h"
#include "mverrata.h"
#include "platform/ini_file.h"

namespace morvanetest {
namespace {

// A part text: name, revisions (count, name), then the item numbers.
std::string PartText(const std::string& name, const std::vector<std::pair<std::string, std::vector<uint16_t>>>& revs) {
  // The item numbers are gathered apart from the head because they follow the zero byte as one
  // run, in revision order; the counts in the head tell which numbers belong to which revision.
  std::string head = name + ":", numbers;
  for (const auto& [rev, items] : revs) {
    // The count is a single byte, so a revision here can hold at most 255 items.
    head += char(items.size());
    head += rev + ":";
    for (uint16_t n : items) {
      // Low byte first: item 300 is written as 2C 01.
      numbers += char(n & 0xFF);
      numbers += char(n >> 8);
    }
  }
  // The zero byte ends the revision list. A part without revisions has it right after the colon,
  // with no numbers behind it.
  return head + '\0' + numbers;
}

mv::ErrataTables Tables() {
  mv::ErrataTables t;
  // Item numbers in the part texts count from 1 in this order, so number 4 is DS80161:0010. The
  // second value is the status, which picks the text of the row.
  t.items = {{"DS80044:0001", 0}, {"DS80044:0002", 1}, {"DS80044:0003", 253}, {"DS80161:0010", 254},
             {"DS80161:0011", 255}};
  t.partTexts = {PartText("PIC18F452", {{"A2", {1, 2, 3}}, {"B1", {4, 5}}}), PartText("PIC16F54", {}),
                 PartText("PIC16F84A", {{"C0", {1, 300}}})};
  return t;
}

TEST(Errata, RevisionsAndRowsWithSelection) {
  mv::ErrataFrame f;
  f.SetTables(Tables());
  f.ShowErrata("PIC18F452");
  ASSERT_EQ(f.Revisions().size(), 2u);
  EXPECT_EQ(f.Revisions()[0].name, "A2");
  EXPECT_EQ(f.Revisions()[1].name, "B1");
  EXPECT_TRUE(f.Revisions()[0].selected && f.Revisions()[1].selected);
  using Row = mv::ErrataFrame::Row;
  ASSERT_EQ(f.Rows().size(), 5u);
  EXPECT_EQ(f.Rows()[0], (Row{"DS80044", "0001", "", "0"}));  // status 0: empty text
  EXPECT_EQ(f.Rows()[1], (Row{"DS80044", "0002", "Compiler implements work-around", "1"}));
  EXPECT_EQ(f.Rows()[2], (Row{"DS80044", "0003", "Compiler handles", "253"}));
  EXPECT_EQ(f.Rows()[3], (Row{"DS80161", "0010", "Programmer responsibility", "254"}));
  EXPECT_EQ(f.Rows()[4], (Row{"DS80161", "0011", "Must be addressed in H/W", "255"}));
  // With A2 unselected only B1's items 4 and 5 are left, so the first row becomes 0010.
  f.Select(0, false);
  f.RevlistClick();
  ASSERT_EQ(f.Rows().size(), 2u);
  EXPECT_EQ(f.Rows()[0][1], "0010");
}

TEST(Errata, NoRevisionsUnknownPartsAndBadTexts) {
  mv::ErrataFrame f;
  f.SetTables(Tables());
  f.ShowErrata("PIC16F54");  // the zero byte right after the name
  EXPECT_TRUE(f.Revisions().empty());
  EXPECT_TRUE(f.Rows().empty());
  f.ShowErrata("PIC12F508");
  EXPECT_TRUE(f.Revisions().empty());
  // An item number past the items: "??" and the number.
  f.ShowErrata("PIC16F84A");
  ASSERT_EQ(f.Rows().size(), 2u);
  EXPECT_EQ(f.Rows()[1][0], "??300");
  // Texts cut short at every length: no crash, never more rows than items.
  const std::string full = PartText("PIC18F452", {{"A2", {1, 2, 3}}, {"B1", {4, 5}}});
  // The full text is 29 bytes: 18 of name and revisions, the zero byte, then five numbers of two
  // bytes. The cuts therefore include the empty text, a revision list without its end, and numbers
  // split in half, as at 20.
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    mv::ErrataTables t = Tables();
    t.partTexts = {full.substr(0, cut)};
    f.SetTables(t);
    f.ShowErrata("PIC18F452");
    EXPECT_LE(f.Rows().size(), 5u) << cut;
  }
}

TEST_F(DatabaseTest, ErrataFileOfOurs) {
  const std::string path = dir_.Write("errata.txt",
                                      "# our own test errata\n"
                                      "item 1 DS1:0001 0\nitem 2 DS1:0002 254\n"
                                      "part PIC18F452 A2=1,2 B1=2\npart PIC16F54\n");
  mv::ErrataTables t;
  std::string error;
  ASSERT_TRUE(mv::LoadErrataFile(path, t, error)) << error;
  mv::ErrataFrame f;
  f.SetTables(t);
  f.ShowErrata("PIC18F452");
  ASSERT_EQ(f.Revisions().size(), 2u);
  // Item 2 is listed under both A2 and B1 and gets a row for each, so three rows come from two
  // items.
  EXPECT_EQ(f.Rows().size(), 3u);
  EXPECT_EQ(f.Rows()[2][2], "Programmer responsibility");
  // Bad lines are named; a missing file gives empty tables.
  const std::pair<const char*, const char*> bad[] = {
      {"item 2 DS:1 0\n", "line 1: items are numbered"},
      {"item 1 DS1 0\n", "line 1: an item is DOCUMENT:ITEM"},
      {"item 1 DS1:1 256\n", "line 1: a status"},
      {"part P A=1,x\n", "line 1: a revision"},
      {"# ok\nbogus\n", "line 2: a line begins"},
  };
  // The tables still hold the good file when the first bad one is loaded, so the check for empty
  // tables shows that a failed load clears them.
  for (const auto& [text, message] : bad) {
    EXPECT_FALSE(mv::LoadErrataFile(dir_.Write("bad.txt", text), t, error)) << text;
    EXPECT_NE(error.find(message), std::string::npos) << error;
    EXPECT_TRUE(t.partTexts.empty() && t.items.empty());
  }
  EXPECT_TRUE(mv::LoadErrataFile(dir_ / "none.txt", t, error));
  EXPECT_TRUE(t.partTexts.empty());
}

TEST_F(DatabaseTest, CopyReadsTheCsvAndChangesNothing) {
  plat::IniFile settings(kx::GetSettingsFileName());
  // The setting is put back at the end. The checks in between are all EXPECT, which carry on after
  // a failure, so the last line is still reached.
  const std::string before = settings.ReadString("errata", "import", "");
  mv::ErrataFrame f;
  f.SetTables(Tables());
  f.ShowErrata("PIC18F452");
  const auto rows = f.Rows();
  // Copy takes no path; it finds the file through this setting, so each case stores its own file
  // there first.
  auto copyFrom = [&](const std::string& csv) {
    settings.WriteString("errata", "import", dir_.Write("e.csv", csv));
    return f.Copy();
  };
  // Both line endings are accepted, and document numbers of five or eight digits.
  EXPECT_TRUE(copyFrom("D80044,1,2\r\nD00012345,a,b\n"));
  EXPECT_TRUE(dialogs_.log.empty());
  EXPECT_FALSE(copyFrom("D80044,1,2\nDXYZ,1,2\n"));
  EXPECT_NE(dialogs_.log.back().find("line 2"), std::string::npos);
  EXPECT_FALSE(copyFrom("D80044\n"));
  settings.WriteString("errata", "import", dir_ / "missing.csv");
  EXPECT_FALSE(f.Copy());
  EXPECT_NE(dialogs_.log.back().find("missing.csv"), std::string::npos);
  // Compared with the rows from before the first Copy, so this covers the successful read as well
  // as the refused ones.
  EXPECT_EQ(f.Rows(), rows);
  settings.WriteString("errata", "import", before);
}

}  // namespace
}  // namespace morvanetest
