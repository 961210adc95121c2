// Screenshots of the editor's test host in the states the control shows:
// colours, selection, gutter marks, folding, the completion pop-up and the
// parameter hint; written to build/screens/editor/.
#include <QDir>
#include <QPainter>

#include "test_host.h"
#include "widget_fixture.h"

using namespace widget_test;

namespace {

// The host is shown, exposed and focused before a test body runs. Tests change the control through
// C() and call Save after each state. The constructor uses EXPECT_TRUE because ASSERT_TRUE returns
// from the function, which a constructor does not allow.
class EditorScreens : public ::testing::Test, public WithApp {
 protected:
  EditorScreens() {
    host.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    host.activateWindow();
    host.Editor().setFocus();
    QApplication::processEvents();
  }
  editor::MemoControl& C() { return host.Editor().Control(); }
  // The host window with the editor's pop-ups drawn where they stand.
  void Save(const char* name) {
    host.Editor().FlushCaret();
    QApplication::processEvents();
    QImage image = host.grab().toImage();
    QPainter p(&image);
    // The pop-up and the hint are windows of their own, so grabbing the host misses them. Each
    // visible one is painted at its screen position, converted to host coordinates.
    for (QWidget* w : {static_cast<QWidget*>(host.Editor().Popup()), static_cast<QWidget*>(host.Editor().HintWindow())})
      if (w->isVisible()) p.drawPixmap(host.mapFromGlobal(w->pos()), w->grab());
    p.end();
    const QString dir = QString(SUITE_BUILD_DIR) + "/screens/editor";
    QDir().mkpath(dir);
    ASSERT_TRUE(image.save(dir + "/" + name + ".png"));
  }
  editor_qt::TestHost host;
};

// The states build up on one control: marks and folds made for one picture are still there in the
// next, so moving a step changes the later pictures.
TEST_F(EditorScreens, States) {
  Save("colours");
  C().SetSelection({4, 5}, {10, 8});
  Save("selection");
  C().CollapseSelection();
  C().SetBreakpoint(17, true);
  C().SetBookmark(1, 13);
  C().SetLineModified(18, true);
  C().SetLineModified(19, true);
  C().MarkerList.HasImages = true;
  C().MarkerList.Markers = {{"check", 2, 9}};
  C().ActiveLineSettings.ShowActiveLineIndicator = true;
  C().MoveCursorTo(4, 15);
  Save("gutter-marks");
  C().AddRegion(6, 11);
  C().SetRegionExpanded(6, false);
  Save("folding");
  C().MoveCursorTo(0, 19);
  C().KeyDown(editor::vkEnd, 0);
  C().KeyPress('\r');
  for (char ch : std::string("de")) C().KeyPress(ch);
  C().KeyDown(editor::vkSpace, editor::ssCtrl);
  Save("completion-popup");
  C().KeyDown(editor::vkEscape, 0);
  // Escape closed the list and left "de" in the text, so these keys complete it to "delay_ms(",
  // the call whose hint is shown.
  QTest::keyClicks(&host.Editor(), "lay_ms(");
  C().ShowParameterHint();
  Save("parameter-hint");
  EXPECT_TRUE(C().HintVisible());
  C().HideParameterHint();
  // The words in front of the names give the list different kinds of entry, and "memset" has none.
  host.Styler().AutoCompletion = {"var count", "property Size", "event OnClick", "function delay_ms(int ms)",
                                  "procedure reset", "method Run()", "memset"};
  C().AutoCompletion.ShowImages = true;
  C().MoveCursorTo(0, 12);
  C().KeyDown(editor::vkSpace, editor::ssCtrl);
  Save("completion-kinds");
  C().KeyDown(editor::vkEscape, 0);
}

}  // namespace
