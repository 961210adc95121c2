/*
 * Checks the list of saved desktops, held in an ini section as a count and numbered keys, and the
 * decisions built on it: whether this is a first run, the menu's order and the row a choice dialog
 * starts on. The list functions keep their state in the ini file, so the tests that need one open
 * it in a temporary directory of their own. The menu order and the starting row are worked out
 * from plain vectors of names.
 */
#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "temp_dir.h"
#include "tesk_desktops.h"

using namespace shell;

TEST(Desktops, AddingTwiceListsOnceAndNewKeysGoLast) {
  testsupport::TempDir dir;
  plat::IniFile ini(dir / "tesk.ini");
  EXPECT_TRUE(AddDesktopName(ini, "Default"));
  EXPECT_TRUE(AddDesktopName(ini, "Default Debugging"));
  ini.WriteString("DESKTOP_LIST", "DEBUG_DESKTOP", "Default Debugging");
  EXPECT_TRUE(AddDesktopName(ini, "Mine"));
  // DESKTOP3 now stands on the section's fifth line, after DEBUG_DESKTOP:
  // found by its value, it is not listed a second time.
  EXPECT_FALSE(AddDesktopName(ini, "Mine"));
  // Names are compared without regard to case, so "default" counts as already listed.
  EXPECT_FALSE(AddDesktopName(ini, "default"));
  EXPECT_EQ(LoadDesktopList(ini), (std::vector<std::string>{"Default", "Default Debugging", "Mine"}));
  EXPECT_EQ(testsupport::ReadFile(dir / "tesk.ini"),
            "[DESKTOP_LIST]\nCOUNT=3\nDESKTOP1=Default\nDESKTOP2=Default Debugging\n"
            "DEBUG_DESKTOP=Default Debugging\nDESKTOP3=Mine\n");
}

TEST(Desktops, DeletingTheFirstOfThreeShiftsAndLeavesTheLastKey) {
  testsupport::TempDir dir;
  plat::IniFile ini(dir / "tesk.ini");
  for (const char* name : {"A", "B", "C"}) AddDesktopName(ini, name);
  DeleteDesktopName(ini, 0);
  EXPECT_EQ(LoadDesktopList(ini), (std::vector<std::string>{"B", "C"}));
  // Only COUNT drops to 2; the third key keeps its old value, so a reader must stop at COUNT.
  EXPECT_EQ(ini.ReadString("DESKTOP_LIST", "DESKTOP3"), "C");
  DeleteDesktopName(ini, 1);
  DeleteDesktopName(ini, 0);
  EXPECT_TRUE(LoadDesktopList(ini).empty());
  DeleteDesktopName(ini, 5);  // nothing listed there: nothing happens
  EXPECT_EQ(ini.ReadInteger("DESKTOP_LIST", "COUNT", -1), 0);
}

TEST(Desktops, MenuReversedAndAbsurdCount) {
  EXPECT_EQ(DesktopMenuOrder({"A", "B", "C"}), (std::vector<std::string>{"C", "B", "A"}));
  testsupport::TempDir dir;
  // The count is one more than a signed 32-bit number can hold. The list comes back empty, even
  // though DESKTOP1 is there.
  plat::IniFile ini(dir.Write("tesk.ini", "[DESKTOP_LIST]\nCOUNT=2147483648\nDESKTOP1=A\n"));
  EXPECT_TRUE(LoadDesktopList(ini).empty());
  plat::IniFile negative(dir.Write("t2.ini", "[DESKTOP_LIST]\nCOUNT=-3\n"));
  EXPECT_TRUE(LoadDesktopList(negative).empty());
}

TEST(Desktops, FirstRunAndHeader) {
  testsupport::TempDir dir;
  plat::IniFile settings(dir / "tesk.ini");
  plat::IniFile desktops(dir / "desktops.ini");
  EXPECT_TRUE(IsFirstDesktopRun(settings, desktops, false));
  AddDesktopName(settings, "Default");
  WriteDesktopHeader(desktops, "Default", false);
  EXPECT_FALSE(IsFirstDesktopRun(settings, desktops, true));
  EXPECT_EQ(desktops.ReadString("DESKTOP__NAME__Default", "ID_DockHost"), "-FLOATING");
  EXPECT_EQ(desktops.ReadString("version", "version"), "1.1");
  // An empty version brings back the first run although the settings still list a desktop.
  desktops.WriteString("version", "version", "");
  EXPECT_TRUE(IsFirstDesktopRun(settings, desktops, true));
}

TEST(Desktops, ChoiceDialogStart) {
  const std::vector<std::string> names = {"Default", "Default Debugging"};
  // A given index is used as it is. With -1 the name decides, ignoring case; an unknown name falls
  // back to row 0, or to no row when the second argument is true.
  EXPECT_EQ(SelectDesktopIndex(names, false, 1, ""), 1);
  EXPECT_EQ(SelectDesktopIndex(names, false, -1, "default debugging"), 1);
  EXPECT_EQ(SelectDesktopIndex(names, false, -1, "gone"), 0);
  EXPECT_EQ(SelectDesktopIndex(names, true, -1, "New one"), -1);
  EXPECT_EQ(SelectDesktopIndex({}, false, -1, "x"), -1);
}
