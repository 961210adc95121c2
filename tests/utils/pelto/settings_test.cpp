// The converter's settings file rule, the "Pelto-View" section, a write
// that fails, and the corner placement.
#include <gtest/gtest.h>

#include "pelto_settings.h"
#include "temp_dir.h"

using namespace pelto;

namespace {

// The same root is found from a program beside the dll folder, one level below it and two levels
// below it. The folders come back with a slash at the end, so a file name can be appended
// directly.
TEST(PeltoSettings, RootAndQuandelFolders) {
  testsupport::TempDir dir;
  dir.MakeDir("root/dll");
  dir.MakeDir("root/bin/sub");
  EXPECT_EQ(GetConverterRoot(dir / "root/Pelto"), dir / "root/");
  EXPECT_EQ(GetConverterRoot(dir / "root/bin/Pelto"), dir / "root/");
  EXPECT_EQ(GetConverterRoot(dir / "root/bin/sub/Pelto"), dir / "root/");  // up twice, whatever is there
  // Without a quandel folder the root itself is the answer; once the folder exists, the next call
  // returns it.
  EXPECT_EQ(GetConverterQuandelDir(dir / "root/Pelto"), dir / "root/");
  dir.MakeDir("root/quandel");
  EXPECT_EQ(GetConverterQuandelDir(dir / "root/Pelto"), dir / "root/quandel/");
}

// The user's tesk.ini is the one the installation setup makes in the user
// data folder.
TEST(PeltoSettings, SettingsFileRule) {
  testsupport::TempDir dir;
  dir.MakeDir("root/dll");
  const std::string user = dir.MakeDir("config/suite") + "/";
  const std::string program = dir / "root/Pelto";
  EXPECT_EQ(GetConverterSettingsFile(program, user), dir / "root/tesk.ini");  // no tesk.ini of the user's
  // The user's file is rewritten between the calls and each call gives the answer for its present
  // content. Only an existing file whose userini is not 0 is chosen over the one in the root.
  dir.Write("config/suite/tesk.ini", "[teskform]\nuserini=1\n");
  EXPECT_EQ(GetConverterSettingsFile(program, user), user + "tesk.ini");
  dir.Write("config/suite/tesk.ini", "[teskform]\nuserini=0\n");
  EXPECT_EQ(GetConverterSettingsFile(program, user), dir / "root/tesk.ini");
  dir.Write("config/suite/tesk.ini", "[other]\n");  // userini defaults to true
  EXPECT_EQ(GetConverterSettingsFile(program, user), user + "tesk.ini");
}

TEST(PeltoSettings, ViewSectionRoundTripAndDefaults) {
  testsupport::TempDir dir;
  const std::string file = dir / "tesk.ini";
  // The file does not exist yet, so these are the built-in defaults.
  const ViewSettings defaults = ReadViewSettings(file);
  EXPECT_EQ(defaults.pinning, Pinning::None);
  EXPECT_FALSE(defaults.alwaysOnTop);
  // Rows count from 1 and the visible array from 0.
  for (int row = 1; row <= kRowCount; ++row) EXPECT_EQ(defaults.visible[row - 1], RowOf(row).shownAtFirst);
  dir.Write("tesk.ini", "[keep]\nx=1\n[font]\nname=Liberation Mono\nsize=11\nbold=1\n");
  ViewSettings view;
  view.pinning = Pinning::LowerRight;
  view.alwaysOnTop = true;
  view.visible.fill(true);
  // Index 4 is row 5. With a single row off among all the others on, a shifted index on either
  // side would make the comparison fail.
  view.visible[4] = false;
  std::string error;
  ASSERT_TRUE(WriteViewSettings(file, view, error)) << error;
  const ViewSettings read = ReadViewSettings(file);
  EXPECT_EQ(read.pinning, Pinning::LowerRight);
  EXPECT_TRUE(read.alwaysOnTop);
  EXPECT_EQ(read.visible, view.visible);
  const FontSettings font = ReadFontSettings(file);
  EXPECT_EQ(font.name, "Liberation Mono");
  EXPECT_EQ(font.size, 11);
  EXPECT_TRUE(font.bold);
  EXPECT_FALSE(font.italic);
  // Writing the view must leave the other sections of the shared file in place, both [keep] and
  // the [font] read above.
  EXPECT_NE(testsupport::ReadFile(file).find("[keep]"), std::string::npos);
  dir.Write("tesk.ini", "[Pelto-View]\nPinning=9\n");
  // 9 stands for no corner, so it reads as None and not as an invalid enum value.
  EXPECT_EQ(ReadViewSettings(file).pinning, Pinning::None);
}

TEST(PeltoSettings, AFailedWriteIsReported) {
  std::string error;
  EXPECT_FALSE(WriteViewSettings("/nonexistent-folder/tesk.ini", ViewSettings(), error));
  // rfind with position 0 tests for a prefix, so whatever follows the file name in the message is
  // free.
  EXPECT_EQ(error.rfind("Cannot write /nonexistent-folder/tesk.ini", 0), 0u) << error;
}

TEST(PeltoSettings, SnapToCorners) {
  // The work area does not start at 0, so a placement that ignores its origin shows up. For the
  // lower right corner, x is 0 + 1000 - 200 = 800 and y is 20 + 700 - 100 = 620.
  const Rect work{0, 20, 1000, 700};
  const Rect frame{300, 300, 200, 100};
  struct Case {
    Pinning pin;
    int x, y;
  };
  for (const Case& c : {Case{Pinning::None, 300, 300}, Case{Pinning::UpperLeft, 0, 20}, Case{Pinning::LowerLeft, 0, 620},
                        Case{Pinning::UpperRight, 800, 20}, Case{Pinning::LowerRight, 800, 620}}) {
    const Rect placed = SnapToCorner(frame, work, c.pin);
    EXPECT_EQ(placed.x, c.x);
    EXPECT_EQ(placed.y, c.y);
  }
  // The first two heights are added, 20 + 100 = 120, and the sum is capped by the third: 1020
  // becomes 700.
  EXPECT_EQ(ClientHeight(20, 100, 700), 120);
  EXPECT_EQ(ClientHeight(20, 1000, 700), 700);
}

}  // namespace
