/*
 * Checks how the about box builds its rows from a callback that supplies tool versions, how a
 * program path is cut out of a command line, and how a system error number becomes text.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "temp_dir.h"
#include "tesk_about.h"
#include "toolbar_setup.h"

using namespace shell;

TEST(About, RowsInTableOrder) {
  const AboutContent none = AboutBox("/x/tesk", "1.0", 2026, [](int, std::string&) { return false; });
  EXPECT_EQ(none.title, "TESK Compiler");
  ASSERT_EQ(none.rows.size(), 1u);
  EXPECT_EQ(none.rows[0], (std::pair<std::string, std::string>{"IDE", "Version 1.0"}));
  EXPECT_EQ(none.notices[0], "Copyright Vix, Inc. 1996-2026");

  // Only indexes 0 and 5 are accepted, adding two rows after the IDE row; text written for a
  // refused index is ignored.
  const AboutContent some = AboutBox("/x/Vixc", "1.0", 2026, [](int i, std::string& v) {
    v = "5." + std::to_string(i);
    return i == 5 || i == 0;
  });
  EXPECT_EQ(some.title, "VIX C Compiler");
  ASSERT_EQ(some.rows.size(), 3u);
  EXPECT_EQ(some.rows[1].first, "LUSK");
  EXPECT_EQ(some.rows[2], (std::pair<std::string, std::string>{"JASK", "Version 5.5"}));
}

TEST(ToolPaths, ProgramOfACommand) {
  EXPECT_EQ(ProgramFileOfCommand("C:\\Tools\\Prog.EXE /q file"), "C:\\Tools\\Prog.exe");
  // Quotes let the path contain spaces; without them it ends at the first one.
  EXPECT_EQ(ProgramFileOfCommand("\"/opt/my tools/prog.exe\" -x"), "/opt/my tools/prog.exe");
  EXPECT_EQ(ProgramFileOfCommand("/usr/bin/gpsim -i"), "/usr/bin/gpsim");
  EXPECT_EQ(ProgramFileOfCommand("\"/opt/my tools/Teskwiz\" +x"), "/opt/my tools/Teskwiz");
  EXPECT_EQ(ProgramFileOfCommand(""), "");
}

TEST(ToolPaths, SystemErrorTexts) {
  EXPECT_EQ(GetSystemErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(GetSystemErrorText(0), "");
  EXPECT_EQ(GetSystemErrorText(99999), "");
}
