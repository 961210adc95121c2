// The stop's one read of the target: with the RAM, Stack, Watches, SFR
// and ROM windows showing, a step and a Run to Cursor read the
// data memory once (and the stack once), on the suite's USB driver and a simulated unit, and
// every window shows the chip's values of that stop. An Eval shows and
// leaves only what the target holds. A unit unplugged during a read.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "eval_form.h"
#include "floating_windows.h"
#include "ram_form.h"
#include "sfr_table.h"

namespace {

TEST(HaltSnapshot, AStopReadsTheTargetOnceForEveryWindow) {
  dbgtest::FiveWindows s;
  ASSERT_TRUE(s.Halted());
  dbg::TDbgSession& session = s.form->DebugSession();
  auto& watches = static_cast<dbgqt::TDebugFormWatches&>(s.form->GetDebugWindow(dbg::kWatchesWindow));
  const auto stops = {+[](dbgtest::FiveWindows& w) { w.form->RunControl().StepInto(); },
                      +[](dbgtest::FiveWindows& w) {
                        w.main->documents.cursorLine = dbgtest::kCallLine;
                        w.form->RunControl().RunToCursor();
                      }};
  const int counter = dbgtest::SymFileAddress(testsupport::ReadFile(s.Base() + ".sym"), "counter");
  int round = 0;
  for (int pass = 0; pass < 3; ++pass)
    for (auto stop : stops) {
      SCOPED_TRACE(++round);
      const size_t before = s.RamReads(), stackBefore = s.StackReads();
      stop(s);
      QApplication::processEvents();
      ASSERT_TRUE(s.Halted());
      EXPECT_EQ(s.RamReads() - before, 1u);
      EXPECT_EQ(s.StackReads() - stackBefore, 1u) << "the Stack window's return addresses";
      // The windows show the chip's memory at the stop.
      for (int a = 8; a <= session.Ram().LastAddress(); ++a)
        EXPECT_EQ(session.Ram().Byte(a, dbg::TRamImage::kImage), s.Chip().ReadRam(uint32_t(a))) << a;
      EXPECT_EQ(watches.GetWatchElement(0).ValueText, std::to_string(s.Chip().ReadRam(uint32_t(counter))));
    }
}

// An Eval that assigns, with "Keep side effects" off: the target keeps its
// value, and neither the RAM window nor a later Eval or watch shows another.
// With it on: the chip holds the new value and the RAM and Watches windows
// show it at once, before any stop.
TEST(HaltSnapshot, EvalShowsOnlyWhatTheTargetHolds) {
  dbgtest::FloatingWindows s;
  ASSERT_TRUE(s.Halted());
  dbg::TDbgSession& session = s.form->DebugSession();
  auto& watches = static_cast<dbgqt::TDebugFormWatches&>(s.form->GetDebugWindow(dbg::kWatchesWindow));
  auto& eval = static_cast<dbgqt::TDebugFormEval&>(s.form->GetDebugWindow(dbg::kEvalWindow));
  watches.AddWatchText("counter");
  s.main->documents.cursorLine = dbgtest::kCallLine;
  s.form->RunControl().RunToCursor();
  QApplication::processEvents();
  ASSERT_TRUE(s.Halted());
  const uint32_t counter =
      uint32_t(dbgtest::SymFileAddress(testsupport::ReadFile(s.Base() + ".sym"), "counter"));
  const auto evaluate = [&](const char* expression, bool keep) {
    eval.eexpr()->setText(expression);
    eval.esideeffects()->setChecked(keep);
    eval.evalbut()->click();
    QApplication::processEvents();
    return eval.evalue()->toPlainText().toStdString();
  };
  const auto expectWindowsShowTheChip = [&] {
    for (int a = 8; a <= session.Ram().LastAddress(); ++a)
      EXPECT_EQ(session.Ram().Byte(a, dbg::TRamImage::kImage), s.Chip().ReadRam(uint32_t(a))) << a;
    EXPECT_EQ(watches.GetWatchElement(0).ValueText, std::to_string(s.Chip().ReadRam(counter)));
  };
  const uint8_t held = s.Chip().ReadRam(counter);
  ASSERT_NE(held, 55);

  EXPECT_EQ(evaluate("counter = 55", false), "55");
  EXPECT_EQ(s.Chip().ReadRam(counter), held);
  expectWindowsShowTheChip();
  EXPECT_EQ(evaluate("counter + 0", false), std::to_string(held));
  watches.EvaluateWatches();
  expectWindowsShowTheChip();

  EXPECT_EQ(evaluate("counter = 55", true), "55");
  EXPECT_EQ(s.Chip().ReadRam(counter), 55);
  expectWindowsShowTheChip();
  EXPECT_EQ(evaluate("counter + 1", false), "56");

  // A byte typed into the RAM window's grid: its mirrors in the other banks
  // and the watch on it follow at once.
  ASSERT_TRUE(session.Ram().EditByte(int(counter), 77));
  EXPECT_EQ(s.Chip().ReadRam(counter), 77);
  expectWindowsShowTheChip();
}

// The unit unplugged while the RAM window's Refresh reads the target: the
// error box says what happened, and behind it and after it the status pane
// is back on the session's state, not "Reading RAM".
TEST(HaltSnapshot, AnUnplugDuringARamReadEndsTheReadingState) {
  dbgtest::FloatingWindows s;
  ASSERT_TRUE(s.Halted());
  auto& ram = static_cast<dbgqt::TDebugFormRAM&>(s.form->GetDebugWindow(dbg::kRamWindow));
  const QLabel* pane = s.form->findChild<QLabel*>("StatusPane3");
  ASSERT_TRUE(pane);
  const std::string ready = pane->text().toStdString();
  // Each error box: the pane behind it, then what the box says.
  std::vector<std::string> boxes;
  QTimer closer;
  closer.setInterval(0);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    std::string text = pane->text().toStdString() + ":";
    for (const QLabel* label : box->findChildren<QLabel*>()) text += " " + label->text().toStdString();
    boxes.push_back(text);
    box->close();
  });
  closer.start();
  s.unit->Arm(debugunit::Fault::Unplug);
  ram.refreshButton()->click();
  QApplication::processEvents();
  closer.stop();
  EXPECT_EQ(boxes, std::vector<std::string>{ready + ": Communication failed Connection Lost"});
  EXPECT_EQ(pane->text().toStdString(), ready);
  EXPECT_TRUE(s.Halted());
}

}  // namespace
