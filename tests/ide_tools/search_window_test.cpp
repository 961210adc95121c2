// Compare Files, Find in Files and the source formatter in the IDE
// offscreen, reached through the window's commands. Pictures in
// build/screens/tesk.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "compare_dialog.h"
#include "dialog_parts.h"
#include "editor_file.h"
#include "tools_window_fixture.h"

namespace {

using testsupport::ReadFile;
using toolstest::ToolsWindow;

TEST_F(ToolsWindow, CompareFilesOpensTheResultBesideTheFirstFile) {
  const std::string one = dir.Write("work/one.c", "int x;\nx = 1;\nreturn;\n");
  const std::string two = dir.Write("work/two.c", "int x;\nX = 1;\ny = 2;\nreturn;\n");
  Start();
  // The handler must be registered before the command is triggered, since it acts on the dialog
  // while that is open. Its last click starts the comparison.
  OnDialog<tools_qt::Tfteskfcd>([&](tools_qt::Tfteskfcd& d) {
    EXPECT_FALSE(d.IgnoreBox().isVisible());
    EXPECT_TRUE(d.IgnoreCase().isChecked());
    // Set before the file type changes, to tell this box from the other three. Button 1 checks
    // those three and shows the group; button 0 clears them again but must not touch this one.
    d.Movlw().setChecked(true);
    d.FileType().button(1)->click();
    EXPECT_TRUE(d.IgnoreBox().isVisible());
    EXPECT_TRUE(d.RomAddresses().isChecked() && d.RamAddresses().isChecked() && d.Movlb().isChecked());
    d.FileType().button(0)->click();
    EXPECT_FALSE(d.RomAddresses().isChecked() || d.RamAddresses().isChecked() || d.Movlb().isChecked());
    EXPECT_TRUE(d.Movlw().isChecked()) << "left as the user set it";
    d.Movlw().setChecked(false);
    d.File1().SetFileName(one);
    d.File2().SetFileName(two);
    ScreenOf(d, "compare_files");
    d.Compare().click();
  });
  Trigger("ActionToolsFileCompare");
  const std::string result = dir / "work/compare.$$$";
  // Ignore Case is on, so "x = 1;" and "X = 1;" match and the first file's spelling is printed. "y
  // = 2;" exists only in the second file and gets the insertion mark. Lines end in CR LF although
  // the inputs use LF.
  EXPECT_EQ(ReadFile(result), "Comparing " + one + " and " + two + "\r\n  int x;\r\n  x = 1;\r\nI !> y = 2;\r\n  return;\r\n");
  ASSERT_NE(Active(), nullptr);
  EXPECT_EQ(Active()->FullName, result);
  Screen("compare_result");
}

// A failed comparison answers Cancel: the stale result of an earlier run
// is not opened.
TEST_F(ToolsWindow, FailedCompareOpensNothing) {
  dir.Write("work/compare.$$$", "Comparing old\r\n");
  const std::string one = dir.Write("work/one.c", "x\n");
  Start();
  // Both paths are built before the first pass, and only two.c is written. The first pass
  // therefore stops at the missing file, and the second gets as far as the check of the file's
  // format.
  for (const std::string& second : {dir / "work/missing.c", dir.Write("work/two.c", "y\n")}) {
    OnDialog<tools_qt::Tfteskfcd>([&](tools_qt::Tfteskfcd& d) {
      d.File1().SetFileName(one);
      d.File2().SetFileName(second);
      d.FileType().button(1)->click();  // "one.c" is no list file
      d.Compare().click();
    });
    Trigger("ActionToolsFileCompare");
    EXPECT_EQ(Active(), nullptr);
  }
  // One message per pass, in loop order. The count is asserted because the next lines index the
  // log.
  ASSERT_EQ(dialogs.log.size(), 2u);
  EXPECT_NE(dialogs.log[0].find("File not found"), std::string::npos) << dialogs.log[0];
  EXPECT_NE(dialogs.log[1].find("not a compatible list file"), std::string::npos) << dialogs.log[1];
}

}  // namespace
