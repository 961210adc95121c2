// The mouse-over value hint in the IDE offscreen: the main editor tells the
// Debug window of the mouse, and at a stop the value under the pointer
// shows beside it while the editor keeps the focus.
#include <gtest/gtest.h>

#include <QAction>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <cstring>

#include "dbg_form.h"
#include "debugger_commands.h"
#include "debugger_hooks.h"
#include "edit_hint_form.h"
#include "fakedriver/fake_driver_files.h"
#include "memo_control.h"
#include "modal_dialogs.h"
#include "platform/clock.h"
#include "qt/floating_window.h"
#include "qt/memo_widget.h"
#include "tesk_hooks.h"
#include "window_fixture.h"

namespace {

// The watch library's answer: s.a[3].b is 17 until the program changes it.
const char* hintValue = "17";
// Takes the place of the library's evaluator and compares the whole text, so the test's value
// comes back only when the hint picks exactly `s.a[3].b` out of the line; `a[3].b` alone would get
// the error text. `hintValue` is read at the call, so a test changes the next answer by assigning
// it.
uint16_t Evaluate(uint32_t, uint32_t, const char* expr, char* output, uint32_t size, uint32_t, TReadRamCallback,
                  void*) {
  const char* value = std::strcmp(expr, "s.a[3].b") == 0 ? hintValue : "ERROR : unknown";
  std::snprintf(output, size, "%s", value);
  // An unknown expression returns 1 as well; the failure is carried by the text in `output`.
  return 1;
}

class ValueHintInTheIde : public shelltest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    std::filesystem::copy_file(std::string(SUITE_ROOT_DIR) + "/dll/vixwatch.so", root + "/dll/vixwatch.so");
    testsupport::InstallFakeDriver(root + "/dll", "vixmirelo");
    debugger::InstallShellHooks();
    debugger::InstallCommands();
  }
  // The hook tables outlive the fixture, so they are emptied here; otherwise the functions
  // installed in SetUp would still be in place for the next test in the process.
  void TearDown() override {
    WindowTest::TearDown();
    shell::Hooks() = {};
    shell_qt::DebugHooks() = {};
  }
  dbgqt::TDbgForm& Debug() { return dynamic_cast<dbgqt::TDbgForm&>(window->DebugForm()); }

  // The viewport point over a line's 0-based character.
  QPoint PointOf(editor_qt::MemoWidget& editor, int line, int character) {
    editor::MemoControl& c = editor.Control();
    // Pixels are tried row by row from the top left, so the first hit lies on the upper left edge
    // of the character. The answer is moved two pixels inward so that it doesn't sit on that edge.
    for (int y = 0; y < editor.viewport()->height(); ++y)
      for (int x = 0; x < editor.viewport()->width(); ++x) {
        const editor::TextPos at = c.PixelToLineColumn(x, y);
        if (at.y == line && at.x == character) return {x + 2, y + 2};
      }
    // No visible pixel maps to the character; callers check for a negative x before using the
    // point.
    return {-1, -1};
  }
  void MoveMouse(QWidget& viewport, const QPoint& at) {
    // A sent event doesn't move the cursor, so both are done: the editor gets the event, and
    // QCursor::pos() agrees with it when the test compares the hint's place with the pointer.
    // sendEvent returns after the handlers have run.
    QCursor::setPos(viewport.mapToGlobal(at));
    QMouseEvent move(QEvent::MouseMove, at, viewport.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&viewport, &move);
  }

  testsupport::FakeDriverScript script{dir / "script.txt"};
  dbgtest::ModalDialogs modals;
  plat::FakeClock clock;
};

TEST_F(ValueHintInTheIde, TheValueUnderThePointerShowsBesideIt) {
  // In `  y = s.a[3].b;` the expression covers characters 6 to 13, counted from 0, so the pointer
  // on its last letter must yield all of it and not just `b`.
  const std::string source = Source("main.c", "void main(void) {\n  y = s.a[3].b;\n}\n");
  dir.Write("work/prog.sym", "Compiler Settings:\n    ICD Provisions: Yes\n    Debug/COFF: prog.cof\n");
  Start();
  ASSERT_GE(window->OpenProject(dir.Write("work/prog.pjt", "[PROJECT]\nTarget=prog.hex\n[Units]\nCount=1\n1=main.c\n")), 0);
  window->UpdateActions();
  window->Action("ActionDbgEnable")->trigger();
  ASSERT_TRUE(shell::DebuggerEnabled());
  dbg::TDbgSession& session = Debug().DebugSession();
  // No program has run, so what a stop would leave is put in by hand: the source list, the
  // evaluator and, below, the halted state.
  session.sourceFiles = {source};
  session.GetWatchProxy()->VIXWATCH_EVALUATE2 = Evaluate;
  session.Configure().LoadOptions();
  ASSERT_TRUE(session.Configure().Ide().mouseOverEval) << "on by default";
  session.SetSessionState(dbg::dsHalted);
  window->OpenFileByType(source);
  editor_qt::MemoWidget& editor = window->Editor();
  editor.setFocus();
  QApplication::processEvents();
  // Offscreen the editor may not get the focus at all, so what it has now is kept and compared
  // after the hint shows.
  const bool focused = editor.hasFocus();

  // The fake clock goes in before the mouse move that starts the hint's timer, so the wait is
  // measured on one clock from start to end.
  plat::ScopedClock scoped(&clock);
  dbgqt::TWatchWindows& watch = Debug().WatchWindows();
  // The last letter of s.a[3].b: line 1, character 13.
  const QPoint at = PointOf(editor, 1, 13);
  ASSERT_GE(at.x(), 0);
  MoveMouse(*editor.viewport(), at);
  ASSERT_TRUE(watch.ValueHint().TimerRunning()) << "the editor told the Debug window";
  // Nothing is really waited for: Advance moves the time and Poll makes the check that shows the
  // hint.
  clock.Advance(300);
  watch.ValueHint().Poll();
  dbgqt::TFormEditHint& hint = watch.HintWindow();
  ASSERT_TRUE(hint.HintShowing());
  EXPECT_EQ(hint.EditHintMemo()->toPlainText().toStdString(), "s.a[3].b=17");
  EXPECT_LT(hint.height(), 2 * hint.fontMetrics().height() + 7) << "one line";
  const QPoint pointer = QCursor::pos();
  EXPECT_EQ(hint.geometry().left(), pointer.x()) << "beside the pointer";
  // The top must lie 1 to 39 pixels below the pointer: with the pointer at y = 100, from 101 to
  // 139.
  EXPECT_GT(hint.geometry().top(), pointer.y());
  EXPECT_LT(hint.geometry().top(), pointer.y() + 40);
  EXPECT_EQ(editor.hasFocus(), focused) << "the editor keeps the focus";
  EXPECT_FALSE(hint.isActiveWindow());

  // The picture: the main window with the hint where it shows.
  QPixmap picture = window->grab();
  {
    // The hint is a window of its own and isn't part of the main window's grab, so it is drawn in
    // at its screen position mapped into the main window. The block ends the painter before the
    // picture is saved.
    QPainter painter(&picture);
    painter.drawPixmap(window->mapFromGlobal(hint.geometry().topLeft()), hint.grab());
  }
  picture.save(QString(SUITE_BUILD_DIR "/screens/tesk/value_hint.png"));

  // One pixel keeps it; two close it.
  MoveMouse(*editor.viewport(), at + QPoint(1, 0));
  // The next move goes from one pixel to three, which is two from the last event and three from
  // where the hint came up.
  EXPECT_TRUE(hint.HintShowing());
  MoveMouse(*editor.viewport(), at + QPoint(3, 0));
  EXPECT_FALSE(hint.HintShowing());

  // Shown when a step begins, the hint shows the value of the stop.
  MoveMouse(*editor.viewport(), at);
  clock.Advance(300);
  watch.ValueHint().Poll();
  ASSERT_TRUE(hint.HintShowing());
  // Changed before the step, so that text kept from the first evaluation would fail the check
  // below.
  hintValue = "18";
  ASSERT_TRUE(window->Action("ActionDbgStep")->isEnabled());
  window->Action("ActionDbgStep")->trigger();
  ASSERT_EQ(session.SessionState(), dbg::dsHalted);
  EXPECT_TRUE(hint.HintShowing());
  EXPECT_EQ(hint.EditHintMemo()->toPlainText().toStdString(), "s.a[3].b=18");
  // The value is a global and is put back for whatever evaluates next.
  hintValue = "17";

  // A floating editor window tells of its mouse moves too.
  window->OpenFileByType(Source("other.c"));
  window->UpdateActions();
  ASSERT_TRUE(window->Action("OpenNewWindow")->isEnabled());
  window->Action("OpenNewWindow")->trigger();
  ASSERT_EQ(editor_qt::EditorWindowCount(), 1);
  // The installed hook is kept because the lambda below refers to the local `moves`; it must be
  // back before Disable runs and before `moves` goes.
  const auto installed = shell::Hooks().EditorMouseMoved;
  std::vector<std::string> moves;
  shell::Hooks().EditorMouseMoved = [&](const std::string& file, int x, int y) {
    moves.push_back(file + " " + std::to_string(x) + "," + std::to_string(y));
  };
  MoveMouse(*editor_qt::GetEditorWindow(0)->Editor().viewport(), QPoint(30, 12));
  EXPECT_EQ(moves, std::vector<std::string>{dir / "work/other.c 30,12"}) << "with the file it shows";
  shell::Hooks().EditorMouseMoved = installed;
  window->Action("ActionDbgDisable")->trigger();
}

}  // namespace
