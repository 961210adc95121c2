// The stop's one read of the target: with the Stack, Watches, SFR,
// Peripherals and ROM windows showing, a step and a Run to Cursor read the
// data memory once (and the stack once), on the suite's USB driver and a simulated unit, and
// every window shows the chip's values of that stop.
#include <gtest/gtest.h>

#include "floating_windows.h"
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

}  // namespace
