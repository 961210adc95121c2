// The converter's window offscreen: typing into the rows' edit boxes, the
// row toggles changing the height, Pelto-View written at close and read at
// start, a failed settings write not keeping the window open, screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "pelto_window.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "tool_screens.h"
#include "utility.h"

using namespace pelto;

using toolstest::App;
using toolstest::SaveScreen;

namespace {

QString Shown(const TfrmMain& w, int row) { return w.Panel(row)->Edit()->text(); }

// Keys go to the real edit boxes, so each one passes through the window's change handling and the
// converter. A refused key puts back the row's previous text, and the other rows keep their
// values.
TEST(PeltoWindow, TypingConvertsAndInvalidKeysAreUndone) {
  App();
  testsupport::TempDir dir;
  TfrmMain w(dir / "tesk.ini");
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.windowTitle(), "Convert");
  // These two rows are hidden at first and are switched on before they are typed into.
  w.RowAction(kUnsigned8)->trigger();
  w.RowAction(kBinary)->trigger();
  QTest::keyClicks(w.Panel(kUnsigned8)->Edit(), "255");
  EXPECT_EQ(Shown(w, kHex), "FF");
  EXPECT_EQ(Shown(w, kBinary), "11111111");
  EXPECT_EQ(Shown(w, kUnsigned48), "255");
  // The text would become 2556, beyond 8 bits, so the box returns to 255.
  QTest::keyClicks(w.Panel(kUnsigned8)->Edit(), "6");
  EXPECT_EQ(Shown(w, kUnsigned8), "255");
  SaveScreen(w, "Pelto", "integer");
  // Keys are added to the text already there, so the box is emptied first. 3F800000 is 1065353216.
  w.Panel(kHex)->Edit()->clear();
  QTest::keyClicks(w.Panel(kHex)->Edit(), "3f800000");
  EXPECT_EQ(Shown(w, kUnsigned48), "1065353216");
  QTest::keyClicks(w.Panel(kHex)->Edit(), "g");
  // The row typed into keeps the user's lower-case letters; only rows filled by the conversion
  // show upper case.
  EXPECT_EQ(Shown(w, kHex), "3f800000");
  // With the old text selected, the key replaces it. The 1 is then a float, so hex shows its
  // pattern 0000007F and the integer rows go empty.
  w.Panel(kMchpFloat32)->Edit()->selectAll();
  QTest::keyClicks(w.Panel(kMchpFloat32)->Edit(), "1");
  EXPECT_EQ(Shown(w, kHex), "0000007F");
  EXPECT_EQ(Shown(w, kUnsigned8), "");
  SaveScreen(w, "Pelto", "float");
}

TEST(PeltoWindow, HiddenRowsTakeNoSpace) {
  App();
  testsupport::TempDir dir;
  TfrmMain w(dir / "tesk.ini");
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // The height with the rows shown at first is the base for the two comparisons below.
  const int four = w.height();
  EXPECT_TRUE(w.Panel(kHex)->isVisible());
  EXPECT_FALSE(w.Panel(kUnsigned8)->isVisible());
  w.RowAction(kHex)->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(w.Panel(kHex)->isVisible());
  EXPECT_EQ(w.height(), four - w.Panel(kUnsigned48)->height());
  for (int row : {kUnsigned8, kSigned8, kBinary}) w.RowAction(row)->trigger();
  // Hex is still hidden and three rows were added, so the window is two rows taller than at the
  // start.
  EXPECT_EQ(w.height(), four + 2 * w.Panel(kUnsigned48)->height());
  // Equal limits mean that the user can't drag the height; it follows the rows alone.
  EXPECT_EQ(w.minimumHeight(), w.maximumHeight());
  SaveScreen(w, "Pelto", "rows");
}

TEST(PeltoWindow, ViewSettingsWrittenAtCloseAndReadAtStart) {
  App();
  testsupport::TempDir dir;
  const std::string file = dir / "tesk.ini";
  {
    // The window lives in its own block, so it is closed and destroyed before the file is read and
    // a second window starts on it.
    TfrmMain w(file);
    w.show();
    w.PinAction(Pinning::UpperRight)->trigger();
    w.AlwaysOnTopAction()->trigger();
    w.RowAction(kSigned64)->trigger();
    w.RowAction(kHex)->trigger();
    EXPECT_TRUE(w.close());
  }
  const std::string text = testsupport::ReadFile(file);
  EXPECT_NE(text.find("[Pelto-View]"), std::string::npos);
  // The upper right corner is stored as 3. The item numbers are the row numbers: signed 64-bit,
  // row 9, was switched on and hex, row 10, off.
  EXPECT_NE(text.find("Pinning=3"), std::string::npos);
  EXPECT_NE(text.find("Item9=1"), std::string::npos);
  EXPECT_NE(text.find("Item10=0"), std::string::npos);
  TfrmMain again(file);
  EXPECT_TRUE(again.PinAction(Pinning::UpperRight)->isChecked());
  EXPECT_FALSE(again.PinAction(Pinning::None)->isChecked());
  EXPECT_TRUE(again.AlwaysOnTopAction()->isChecked());
  EXPECT_TRUE(again.RowAction(kSigned64)->isChecked());
  EXPECT_FALSE(again.RowAction(kHex)->isChecked());
}

TEST(PeltoWindow, PinnedWindowMovesToItsCorner) {
  App();
  testsupport::TempDir dir;
  TfrmMain w(dir / "tesk.ini");
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.PinAction(Pinning::LowerRight)->trigger();
  // The pin also holds after a move: a window put at 10, 10 goes back to its corner. The frame is
  // compared, not the client area, so the title bar and borders count.
  w.move(10, 10);
  QApplication::processEvents();
  const QRect work = w.screen()->availableGeometry();
  EXPECT_EQ(w.frameGeometry().right(), work.right());
  EXPECT_EQ(w.frameGeometry().bottom(), work.bottom());
}

TEST(PeltoWindow, AFailedSettingsWriteIsToldAndStillCloses) {
  App();
  testsupport::ScriptedDialogs dialogs;
  TfrmMain w("/nonexistent-folder/tesk.ini");
  w.show();
  // The message about the failed write does not veto the close: close() returns true and exactly
  // one dialog was shown.
  EXPECT_TRUE(w.close());
  EXPECT_FALSE(w.isVisible());
  ASSERT_EQ(dialogs.log.size(), 1u);
  EXPECT_EQ(dialogs.log[0].rfind("Convert: The settings were not saved. Cannot write /nonexistent-folder/tesk.ini", 0),
            0u)
      << dialogs.log[0];
}

TEST(PeltoWindow, BuiltProgramCarriesItsVersion) {
  // The start value is one no program would carry, so a call that leaves the text untouched fails
  // the comparison.
  std::string version = "unset";
  kx::GetFileVersionText(SUITE_ROOT_DIR "/Pelto", version);
  EXPECT_EQ(version, "1.0");
  kx::GetFileVersionText(SUITE_ROOT_DIR "/Orvane", version);
  EXPECT_EQ(version, "1.0");
}

}  // namespace
