// The File pop-up's recent files and projects and their [reopen-mru].
#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "temp_dir.h"
#include "tesk_recent.h"

using namespace shell;

namespace {

// Collects the visible lines in their order. The result can differ in size from Count(), as a list
// may show one line more than it counts, or count a blank entry it does not show.
std::vector<std::string> Shown(const RecentLines& lines) {
  std::vector<std::string> texts;
  for (const auto& l : lines.Lines())
    if (l.visible) texts.push_back(l.text);
  return texts;
}

}  // namespace

// Follows ten files through adding, saving and loading. The list shows ten lines but counts nine
// entries, and only those nine are written, as ITEM-0 to ITEM-8, so File0.c is gone after loading.
TEST(RecentLines, TenFilesShowTenSaveNine) {
  testsupport::TempDir dir;
  RecentLists lists;
  for (int i = 0; i < 10; ++i) lists.files.Add("/w/File" + std::to_string(i) + ".c");
  const std::vector<std::string> shown = Shown(lists.files);
  ASSERT_EQ(shown.size(), 10u);
  EXPECT_EQ(shown.front(), "/w/File9.c") << "newest first, case kept";
  EXPECT_EQ(shown.back(), "/w/File0.c") << "the tenth line keeps the entry pushed out";
  EXPECT_EQ(lists.files.Count(), 9u);
  plat::IniFile ini(dir / "tesk.ini");
  SaveRecentLists(lists, ini);
  EXPECT_EQ(ini.ReadInteger("reopen-mru", "ITEM-COUNT", -1), 9);
  EXPECT_EQ(ini.ReadString("reopen-mru", "ITEM-0"), "/w/File9.c");
  EXPECT_EQ(ini.ReadString("reopen-mru", "ITEM-8"), "/w/File1.c");
  EXPECT_FALSE(ini.ValueExists("reopen-mru", "ITEM-9"));
  RecentLists again;
  LoadRecentLists(again, ini);
  EXPECT_EQ(Shown(again.files).size(), 9u);
  EXPECT_EQ(Shown(again.files).front(), "/w/File9.c");
}

TEST(RecentLines, MovesIgnoringCase) {
  RecentLines lines(10, 9);
  for (const char* f : {"/a.c", "/b.c", "/c.c", "/d.c"}) lines.Add(f);
  // Matches the first entry when case is ignored, so even its old spelling stays.
  lines.Add("/D.C");
  EXPECT_EQ(Shown(lines), (std::vector<std::string>{"/d.c", "/c.c", "/b.c", "/a.c"})) << "already first: no change";
  // Matches the third entry, which moves to the front and takes the new spelling; the count stays
  // 4.
  lines.Add("/B.c");
  EXPECT_EQ(Shown(lines), (std::vector<std::string>{"/B.c", "/d.c", "/c.c", "/a.c"}));
  EXPECT_EQ(lines.Count(), 4u);
}

TEST(RecentLines, SixthProjectAndMissingSection) {
  testsupport::TempDir dir;
  RecentLists lists;
  for (int i = 1; i <= 6; ++i) lists.projects.Add("/p/p" + std::to_string(i) + ".pjt");
  EXPECT_EQ(Shown(lists.projects).size(), 5u);
  // The same rule with five lines and four entries: p6 to p2 are shown, p6 to p3 are counted.
  EXPECT_EQ(lists.projects.Count(), 4u);

  // Without [reopen-mru] ten empty values are read: one blank entry counts.
  plat::IniFile ini(dir / "tesk.ini");
  RecentLists loaded;
  LoadRecentLists(loaded, ini);
  EXPECT_EQ(loaded.files.Count(), 1u);
  EXPECT_TRUE(Shown(loaded.files).empty());
  loaded.files.Add("/w/x.c");
  SaveRecentLists(loaded, ini);
  // The blank entry is saved too, behind the new file, which makes two.
  EXPECT_EQ(ini.ReadInteger("reopen-mru", "ITEM-COUNT", -1), 2);
  EXPECT_EQ(ini.ReadString("reopen-mru", "ITEM-0"), "/w/x.c");
  EXPECT_TRUE(ini.ValueExists("reopen-mru", "ITEM-1"));
  // A missing key would give the default "?", so the empty result shows that the key was stored
  // with no value.
  EXPECT_EQ(ini.ReadString("reopen-mru", "ITEM-1", "?"), "");
}

TEST(RecentLines, AbsurdCountsReadWithinTheLines) {
  testsupport::TempDir dir;
  const std::string file =
      dir.Write("tesk.ini", "[reopen-mru]\nITEM-COUNT=2147483647\nITEM-0=/a.c\nPRJ-ITEM-CNT=-5\n");
  RecentLists lists;
  LoadRecentLists(lists, plat::IniFile(file));
  EXPECT_EQ(Shown(lists.files), std::vector<std::string>{"/a.c"});
  // A negative count reads as no entries.
  EXPECT_EQ(lists.projects.Count(), 0u);
}

TEST(RecentLines, EntryPaths) {
  EXPECT_EQ(RecentEntryPath("&main.c", "/w/p/"), "/w/p/main.c");
  // Each & is dropped, doubled ones too, and a full path does not get the folder put in front.
  EXPECT_EQ(RecentEntryPath("/x/&&y.c", "/w/p/"), "/x/y.c");
  EXPECT_EQ(MenuItemPath("ma&in.c"), "main.c") << "a menu item's bare name stays bare";
}
