/*
 * Reads session settings from an ini file, replaces bad values, writes them back at close, and
 * checks the placement, recent menu and compiler list rules beside them. The Settings cases mostly
 * call ReadSession, alter the SessionSettings it returns, hand it to SaveEnv with a SaveEnvParts,
 * then compare the raw text or a fresh read. The screen size and root folder given to ReadSession
 * supply the fallbacks, so expected numbers follow from those arguments.
 */
#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "temp_dir.h"
#include "tesk_settings.h"

using namespace shell;

// Width and height are three quarters of the screen and the rest is split evenly: 1920 gives 1440,
// and left is (1920 - 1440) / 2 = 240. The pair 1002 and 1006 pins the rounding from both sides:
// truncation would give 751 for the first, rounding halves up would give 755 for the second.
TEST(Placement, ThreeQuartersCentredTiesToEven) {
  const WindowPlacement p = DefaultPlacement(1920, 1080);
  EXPECT_EQ(p.state, kWindowMaximised);
  EXPECT_EQ(p.width, 1440);
  EXPECT_EQ(p.height, 810);
  EXPECT_EQ(p.left, 240);
  EXPECT_EQ(p.top, 135);
  EXPECT_EQ(DefaultPlacement(1002, 1006).width, 752);  // 751.5 rounds to even
  EXPECT_EQ(DefaultPlacement(1002, 1006).height, 754);  // 754.5 rounds to even
}

TEST(Settings, FirstStartDefaults) {
  testsupport::TempDir dir;
  plat::IniFile ini(dir / "tesk.ini");
  const SessionSettings s = ReadSession(ini, 1920, 1080, "/opt/suite/");
  EXPECT_EQ(s.compiler, "DURN");
  EXPECT_EQ(s.ribbonPage, 4);
  EXPECT_EQ(s.window.state, kWindowMaximised);
  EXPECT_EQ(s.window.width, 1440);
  EXPECT_EQ(s.debugDesktop, "Default Debugging");
  EXPECT_TRUE(s.recallOpenFiles);
  EXPECT_TRUE(s.matchCase);
  EXPECT_EQ(s.toolbarStyle, 1);
  EXPECT_EQ(s.includes, "/opt/suite/Devices/;/opt/suite/Drivers/") << "the installed folders";
  EXPECT_EQ(s.defaultDir, "/opt/suite/Examples/") << "the installed folder, as the installation names it";
}

TEST(Settings, AbsurdValuesReadAsDefaults) {
  testsupport::TempDir dir;
  const std::string path = dir.Write("tesk.ini",
                                     "[teskform]\nwidth=-5\nheight=99999999999\nmenupage=2147483648\nsize=7\n"
                                     "top=abc\n[LAST_STYLE]\nTOOLBAR_STYLE=-1\n[openfiles]\ncount=2147483648\n"
                                     "f1=/a.c\nf2=/b.c\n[reopen-prj-mru]\nITEM-COUNT=99999999\nITEM-0=/p/One.pjt\n");
  plat::IniFile ini(path);
  // On an 800 by 600 screen the fallbacks are 600 by 450, with top at (600 - 450) / 2 = 75.
  const SessionSettings s = ReadSession(ini, 800, 600, "/");
  EXPECT_EQ(s.window.width, 600);
  EXPECT_EQ(s.window.height, 450);
  EXPECT_EQ(s.window.top, 75);
  EXPECT_EQ(s.window.state, kWindowMaximised);
  EXPECT_EQ(s.ribbonPage, 4);
  EXPECT_EQ(s.toolbarStyle, 1);
  // A count beyond the int range does not discard the list: f1 and f2 are still read. The huge
  // ITEM-COUNT is handled alike, and neither count appears in ignored.
  EXPECT_EQ(s.openFiles, (std::vector<std::string>{"/a.c", "/b.c"}));
  EXPECT_EQ(s.reopenProjects, (std::vector<std::string>{"/p/One.pjt"}));
  // Entries follow the order in which the keys are read, not their order in the file, which is why
  // menupage comes before height and width.
  EXPECT_EQ(s.ignored, (std::vector<std::string>{
                           "[teskform] menupage=2147483648 (0 to 9)", "[teskform] height=99999999999 (1 to 100000)",
                           "[teskform] width=-5 (1 to 100000)", "[teskform] top=abc (-100000 to 100000)",
                           "[teskform] size=7 (0 to 2)", "[LAST_STYLE] TOOLBAR_STYLE=-1 (0 to 10)"}));
}

TEST(Settings, BinaryFileGivesDefaults) {
  testsupport::TempDir dir;
  std::string junk;
  // 37 and 256 share no factor, so the sequence passes through all 256 byte values, NUL and line
  // breaks included, 16 times over.
  for (int i = 0; i < 4096; ++i) junk += char(i * 37 % 256);
  plat::IniFile ini(dir.Write("tesk.ini", junk));
  const SessionSettings s = ReadSession(ini, 800, 600, "/");
  EXPECT_EQ(s.ribbonPage, 4);
  EXPECT_LE(s.openFiles.size(), 1000u);
}

namespace {
// The callbacks stay unset, so SaveEnv has to work without them.
SaveEnvParts Documents(std::vector<std::string> files) {
  SaveEnvParts parts;
  for (auto& f : files) parts.documents.push_back({f, {}});
  return parts;
}
}  // namespace

TEST(Settings, CloseWritesTheKeysInOrder) {
  testsupport::TempDir dir;
  plat::IniFile ini(dir / "tesk.ini");
  SessionSettings s = ReadSession(ini, 1000, 800, "/r/");
  // The initialiser order is state, top, left, width, height, as the written top=10, left=20,
  // height=480 and width=640 show.
  s.window = {kWindowNormal, 10, 20, 640, 480};
  s.findHistory = {"alpha"};
  s.searchHistory = {"beta"};
  std::vector<std::string> steps;
  SaveEnvParts parts = Documents({"/w/a.c"});
  parts.saveLastDesktop = [&] { steps.push_back("desktop"); };
  parts.afterClose = [&] { steps.push_back("after"); };
  std::string error;
  ASSERT_TRUE(SaveEnv(ini, s, parts, error)) << error;
  EXPECT_EQ(steps, (std::vector<std::string>{"desktop", "after"}));
  // The whole file is compared, so a moved, added or renamed key fails here. The two histories
  // differ in form: findHistory is numbered from 0 without a count, searchHistory carries
  // MRU_Count.
  EXPECT_EQ(testsupport::ReadFile(dir / "tesk.ini"),
            "[teskform-search]\nmatchcase=1\n[DESKTOP_LIST]\nDEBUG_DESKTOP=Default Debugging\n"
            "[teskform]\nsize=0\nmenupage=4\ntop=10\nleft=20\nheight=480\nwidth=640\nuserini=0\n"
            "[lastproject]\ndir=\n[LAST_STYLE]\nTOOLBAR_STYLE=1\n[reopen-prj-mru]\nITEM-COUNT=0\n"
            "[editoptions]\nrecall=1\norderfiles=0\nCollapsMenu=0\n"
            "[openfiles]\ncount=1\nf1=/w/a.c\nprojectfile=\nunitfile=\ncurrentfile=\n"
            "[default]\nincludes=/r/Devices/;/r/Drivers/\ndir=/r/Examples/\n[compiler]\nname=DURN\n"
            "[findhistory]\n0=alpha\n[SEARCH-MRU]\nMRU_Count=1\nMRU_Item0=beta\n");
}

TEST(Settings, MaximisedCloseKeepsTheOlderGeometryAndStaleFilesStay) {
  testsupport::TempDir dir;
  plat::IniFile ini(dir / "tesk.ini");
  SessionSettings s = ReadSession(ini, 1000, 800, "/");
  s.window = {kWindowNormal, 1, 2, 300, 200};
  std::string error;
  ASSERT_TRUE(SaveEnv(ini, s, Documents({"/a.c", "/b.c", "/c.c"}), error));
  // A maximised window updates the state but leaves the stored rectangle, so a later restore can
  // go back to 300 by 200 instead of the full 1000 by 800.
  s.window = {kWindowMaximised, 0, 0, 1000, 800};
  ASSERT_TRUE(SaveEnv(ini, s, Documents({"/z.c"}), error));
  // A second IniFile on the same path shows what a later start would see. The count of 1 limits
  // the open files to /z.c although f2 and f3 remain as keys.
  plat::IniFile again(dir / "tesk.ini");
  const SessionSettings r = ReadSession(again, 1000, 800, "/");
  EXPECT_EQ(r.window.state, kWindowMaximised);
  EXPECT_EQ(r.window.width, 300);
  EXPECT_EQ(r.window.top, 1);
  EXPECT_EQ(r.openFiles, (std::vector<std::string>{"/z.c"}));
  EXPECT_EQ(again.ReadString("openfiles", "f2"), "/b.c");
  EXPECT_EQ(again.ReadString("openfiles", "f3"), "/c.c");
}

TEST(Settings, UnwritableFolderReportsAndKeepsGoing) {
  testsupport::TempDir dir;
  // A file where the folder should be: no one can write there, root neither.
  const std::string folder = dir.Write("locked", "");
  plat::IniFile ini(folder + "/tesk.ini");
  SessionSettings s = ReadSession(ini, 800, 600, "/");
  bool desktopSaved = false;
  SaveEnvParts parts;
  parts.saveLastDesktop = [&] { desktopSaved = true; };
  std::string error;
  // The failed write is reported with the file's name, yet the desktop callback still runs.
  EXPECT_FALSE(SaveEnv(ini, s, parts, error));
  EXPECT_NE(error.find("tesk.ini"), std::string::npos) << error;
  EXPECT_TRUE(desktopSaved);
}

TEST(RecentMenu, NewestFirstTenAtMostCaseKept) {
  std::vector<std::string> items;
  // Twelve additions to a list capped at ten push out File0 and File1.
  for (int i = 0; i < 12; ++i) AddRecentMenuItem(items, "/Work/File" + std::to_string(i) + ".c");
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items.front(), "/Work/File11.c");
  EXPECT_EQ(items.back(), "/Work/File2.c");
  AddRecentMenuItem(items, "/home/user/&file5.C");
  EXPECT_EQ(items.size(), 10u);
  EXPECT_EQ(items.front(), "/home/user/file5.C");  // the case of the newest entry
  EXPECT_EQ(items[1], "/Work/File11.c");

  std::vector<std::string> menu = {"Fixed item"};
  // The third argument keeps that many leading items in place: B goes in at index 1, behind the
  // fixed item and ahead of A.
  AddRecentMenuItem(menu, "A", 1);
  AddRecentMenuItem(menu, "B", 1);
  EXPECT_EQ(menu, (std::vector<std::string>{"Fixed item", "B", "A"}));
}

TEST(RecentMenu, SaveAndLoadKeepOrderAndCase) {
  testsupport::TempDir dir;
  plat::IniFile ini(dir / "tesk.ini");
  const std::vector<std::string> items = {"/P/Two.pjt", "/p/One.pjt"};
  SaveMenuItems(items, "reopen-prj-mru", ini);
  EXPECT_EQ(ini.ReadString("reopen-prj-mru", "ITEM-0"), "/P/Two.pjt");
  std::vector<std::string> loaded;
  LoadMenuItems(loaded, "reopen-prj-mru", ini);
  EXPECT_EQ(loaded, items);
}

TEST(CompilerBox, AvailableInTableOrderAndFallback) {
  const auto none = AvailableCompilers([](const std::string&) { return false; });
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(SelectCompilerItem(none, "DURN"), -1);
  const auto some = AvailableCompilers([](const std::string& code) { return code == "JASK" || code == "LUSK"; });
  ASSERT_EQ(some.size(), 2u);
  // tableIndex is the place in the full compiler table, whereas SelectCompilerItem answers with a
  // place in the filtered list: JASK has table index 5 but is item 1 here.
  EXPECT_EQ(some[0].caption, "LUSK 12-bit core");
  EXPECT_EQ(some[1].tableIndex, 5);
  EXPECT_EQ(SelectCompilerItem(some, "DURN"), 0);  // not installed: the first available
  EXPECT_EQ(SelectCompilerItem(some, "jask"), 1);
}

// A name with a line break (here one that would forge a user tool) never
// becomes lines of the settings file: it is left out, named in the message,
// and the other names and keys are written as ever.
TEST(Settings, NamesWithLineBreaksAreLeftOutAndNamed) {
  testsupport::TempDir dir;
  plat::IniFile ini(dir / "tesk.ini");
  SessionSettings s = ReadSession(ini, 1000, 800, "/r/");
  // Written raw as a value, the text after the first break would be read back as a [usertools]
  // section with keys of its own.
  const std::string forged = "/w/x\n[usertools]\ntitle1=T\ntype1=5\ncommand1=touch /tmp/forged";
  s.currentFile = forged;
  s.projectFile = "/w/p\r.pjt";
  s.reopenProjects = {"/w/q\n.pjt", "/w/ok.pjt"};
  s.findHistory = {"a\nb", "c"};
  SaveEnvParts parts = Documents({"/w/a=b;[c].c", forged, "/w/z.c"});
  std::string error;
  // False here means that something was left out, not that nothing was written. The message spells
  // a break as a backslash and a letter, while =, ; and [ within a name are kept.
  EXPECT_FALSE(SaveEnv(ini, s, parts, error));
  EXPECT_NE(error.find("/w/x\\n[usertools]\\ntitle1=T"), std::string::npos) << error;
  EXPECT_NE(error.find("/w/p\\r.pjt"), std::string::npos) << error;
  EXPECT_EQ(error.find("/w/z.c"), std::string::npos) << error;
  plat::IniFile again(dir / "tesk.ini");
  EXPECT_FALSE(again.SectionExists("usertools"));
  const SessionSettings r = ReadSession(again, 1000, 800, "/r/");
  EXPECT_EQ(r.openFiles, (std::vector<std::string>{"/w/a=b;[c].c", "/w/z.c"}));
  EXPECT_EQ(r.currentFile, "");
  EXPECT_EQ(r.projectFile, "");
  EXPECT_EQ(r.reopenProjects, std::vector<std::string>{"/w/ok.pjt"});
  EXPECT_EQ(r.findHistory, std::vector<std::string>{"c"});
  EXPECT_EQ(r.includes, "/r/Devices/;/r/Drivers/");
}
