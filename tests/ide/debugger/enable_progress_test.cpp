// The Enable's progress window on the suite's USB driver and a simulated
// unit, on virtual time, for a program the IDE's own compile request made:
// while the unit erases and writes the program, the bar moves with the
// unit's work, never back, and is painted as it moves.
#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <functional>

#include "floating_windows.h"
#include "target_windows.h"

namespace {

// The erases' share of the bar is known only as each erase is sent, so the
// bar runs ahead of the unit's work while it erases by about the share the
// erases take of the whole: on a program of some 30 words (a third of the
// work) by two in a hundred. The program keeps the divide routine so that
// its writes outweigh the erases as a program of the usual size does.
const char* const kProgram =
    "#include <16F505.h>\n"
    "int counter;\n"
    "int table[8];\n"
    "void main(void) {\n"
    "  int i;\n"
    "  for (i = 0; i < 8; i++) table[i] = i * 5;\n"
    "  while (1) counter += table[counter & 7] / 3;\n"
    "}\n";

// The fixture's clock, calling back after each step of virtual time.
class SteppingClock : public plat::Clock {
 public:
  SteppingClock(plat::FakeClock& clock, std::function<void()> stepped) : clock_(clock), stepped_(std::move(stepped)) {}
  uint64_t NowMs() override { return clock_.NowMs(); }
  void SleepMs(uint64_t ms) override {
    clock_.SleepMs(ms);
    stepped_();
  }
  double NowDateTime() override { return clock_.NowDateTime(); }

 private:
  plat::FakeClock& clock_;
  std::function<void()> stepped_;
};

// The values a progress bar had at its paint events.
class PaintedValues : public QObject {
 public:
  explicit PaintedValues(QProgressBar& bar) : bar_(bar) { bar.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) values.push_back(bar_.value());
    return false;
  }
  std::vector<int> values;

 private:
  QProgressBar& bar_;
};

// The writing of the program has the bar's first half (the verification
// follows): 0 to 50.
constexpr int kWriteEnd = 50;

TEST(EnableProgress, TheBarFollowsTheUnitsEraseAndWrite) {
  dbgtest::DebugWindow s;
  s.Socket("PIC16F505");
  s.CompileForDebugger(4, kProgram);
  s.OpenDebugWindow(4);
  struct Sample {
    int value;
    uint64_t busyUs;  // the unit's erase and write time so far
  };
  std::vector<Sample> samples;
  std::unique_ptr<PaintedValues> painted;
  SteppingClock stepping(s.clock, [&] {
    dbgqt::EnableProgressWindow* window = s.form->GetTargetWindows().EnableProgress();
    if (window && !painted) painted = std::make_unique<PaintedValues>(*window->bar());
    if (!window || window->label()->text() != "Downloading") return;
    const int value = window->bar()->value();
    if (samples.empty() || samples.back().value != value) {
      samples.push_back({value, s.unit->GetRecord().targetBusyUs});
      if (value > 0 && value < kWriteEnd) {
        EXPECT_TRUE(window->grab().save(dbgtest::ScreenPath("enable_progress_downloading.png")));
      }
    }
  });
  {
    plat::ScopedClock scoped(&stepping);
    s.form->DebugSession().EnableDebugger();
  }
  ASSERT_TRUE(s.Halted()) << testing::PrintToString(s.dialogs.log);
  ASSERT_FALSE(samples.empty());
  ASSERT_TRUE(painted);

  std::vector<int> values;
  for (const Sample& sample : samples) values.push_back(sample.value);
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << testing::PrintToString(values);
  // The unit's work from the step's start to the written program.
  const auto written =
      std::find_if(samples.begin(), samples.end(), [](const Sample& x) { return x.value >= kWriteEnd; });
  ASSERT_NE(written, samples.end()) << testing::PrintToString(values);
  const uint64_t start = samples.front().busyUs, work = written->busyUs - start;
  ASSERT_GT(work, 0u);
  std::vector<int> whileWriting;
  for (auto sample = samples.begin(); sample != written; ++sample) {
    whileWriting.push_back(sample->value);
    // Never ahead of the work the unit has begun.
    EXPECT_LE(sample->value, 1 + kWriteEnd * double(sample->busyUs - start) / double(work))
        << testing::PrintToString(values);
  }
  EXPECT_TRUE(std::any_of(whileWriting.begin(), whileWriting.end(), [](int v) { return v > 0 && v < kWriteEnd; }))
      << "the bar moves before the program is written: " << testing::PrintToString(values);
  // Painted while it moves, not only at the end.
  EXPECT_TRUE(std::any_of(painted->values.begin(), painted->values.end(), [](int v) { return v > 0 && v < kWriteEnd; }))
      << testing::PrintToString(painted->values);
}

}  // namespace
