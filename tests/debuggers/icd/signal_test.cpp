// The signal tests of the interface frames: which reading becomes the
// reference, the lines they report, and whole runs on worker threads
// through the frames on the fake driver, each stopped as the user stops it.
// The same tests run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "advanced_fixture.h"
#include "advancedwindow.h"
#include "frames.h"
#include "sqwave.h"

namespace {

// Pins which values can be a reference. Zero, -1, 0x3FFF and 0xFFFF are dropped before anything is
// counted, and a result of 0 means that no valid reading was left, so 0 can never be a real
// reference.
TEST(SignalTexts, TheReferenceIsTheValidReadingReadMostOften) {
  struct Case {
    std::array<long long, 3> readings;
    long long reference;
  };
  // In the second row 0x1040 occurs twice and beats the earlier 0x0E20. In the third each reading
  // occurs once, and the tie goes to the first. In the sixth 0xFFFF occurs twice yet loses to the
  // single valid 0x0E20.
  const Case cases[] = {{{0x0E20, 0x0E20, 0x0E20}, 0x0E20},
                        {{0x0E20, 0x1040, 0x1040}, 0x1040},
                        {{0x0E20, 0x1040, 0x0F80}, 0x0E20},
                        {{0x3FFF, 0x3FFF, 0x3FFF}, 0},
                        {{0xFFFF, 0, -1}, 0},
                        {{0xFFFF, 0xFFFF, 0x0E20}, 0x0E20},
                        {{0, 0x1040, 0}, 0x1040}};
  for (const Case& c : cases)
    EXPECT_EQ(icd::ReferenceReading(c.readings), c.reference)
        << c.readings[0] << " " << c.readings[1] << " " << c.readings[2];
  long long reading = 0;
  EXPECT_TRUE(icd::FamilyReading("DSPIC=0F80/03", reading));
  EXPECT_EQ(reading, 0x0F80) << "the revision after the / is cut off";
  // The PIC18 line stands first in this text, so the result shows that the order of the search is
  // set by the keys and not by the position in the answer.
  EXPECT_TRUE(icd::FamilyReading("PIC18=1040\r\nPIC16=0E20", reading));
  EXPECT_EQ(reading, 0x0E20) << "PIC16 is looked for first";
  EXPECT_FALSE(icd::FamilyReading("nothing", reading));
}

TEST(SignalTexts, CountsAndEndLines) {
  EXPECT_EQ(icd::RunningLine(0x0E20, 7, 1), "Device ID: 00000E20 Correct count: 7 Incorrect count: 1");
  // A reference of 0 replaces the whole line, even though the counts 7 and 1 are passed in.
  EXPECT_EQ(icd::RunningLine(0, 7, 1), "Correct result counting is disabled due to an incorrect device ID");
  // 2 right out of 2 + 1 counted gives 66.67. Readings that were not counted do not enter the
  // division.
  EXPECT_EQ(icd::EndLine(0x0E20, 2, 1),
            "Device ID: 00000E20 Correct count: 2 Incorrect count: 1 Percentage correct: 66.67");
  // With nothing counted the percentage is given as 0.00, so the division by a zero total must be
  // avoided.
  EXPECT_EQ(icd::EndLine(0x0E20, 0, 0),
            "Device ID: 00000E20 Correct count: 0 Incorrect count: 0 Percentage correct: 0.00");
  EXPECT_EQ(icd::EndLine(0, 5, 0), "A valid device ID could not be found");
}

// The MCLR test's pause, held until the test lets it go.
class Gate {
 public:
  // Called on the worker. It announces its arrival before it sleeps, so AwaitEntered can return
  // while the worker is still held here.
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void AwaitEntered() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return entered_; });
  }
  // The gate is never closed again: once open, this and every later Wait returns at once. Open may
  // therefore come before the worker's first Wait without a wake-up being lost.
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false, open_ = false;
};

class SignalTests : public icdtest::AdvancedFixture {
 protected:
  SignalTests() {
    adv.FormCreate();
    state.AddListener(&adv);
    // Only counts the post and wakes the waiting test. The handed-over calls themselves run later
    // on the test's thread, in DrainWorkerCalls.
    adv.hooks.wake = [this] {
      std::lock_guard<std::mutex> lock(mutex_);
      ++posts_;
      posted_.notify_all();
    };
  }
  // Runs what the worker hands over, as the user-interface thread does,
  // until the worker has reported a driver failure (after which it ends by
  // itself).
  void AwaitDriverFailure() {
    // Only lines logged from here on count, so a failure reported by an earlier run does not end
    // this wait.
    const size_t before = windows.log.size();
    // posts_ runs on through the whole test while seen starts at 0. In a second run the first pass
    // may thus go through on old posts; it then drains whatever is there and waits for a newer
    // one.
    for (int seen = 0;;) {
      {
        // The lock is released before the calls are drained, because the wake hook takes the same
        // mutex and the worker could not post while it was held.
        std::unique_lock<std::mutex> lock(mutex_);
        posted_.wait(lock, [&] { return posts_ > seen; });
        seen = posts_;
      }
      adv.DrainWorkerCalls();
      for (size_t i = before; i < windows.log.size(); ++i)
        if (windows.log[i].rfind("special: ", 0) == 0) return;
    }
  }
  // The cast is unchecked, so kind must be one whose frame really is a TInterfaceFrame.
  icd::TInterfaceFrame& Frame(icd::FrameKind kind) {
    adv.ShowFrame(kind);
    return static_cast<icd::TInterfaceFrame&>(*adv.Frame());
  }
  icd::TAdvancedCtrl adv{icd::Drivers(), state, window};

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  int posts_ = 0;
};

// Stops the wave while it runs normally. What matters is the order of the driver calls at the end:
// the voltage must be switched off last.
TEST_F(SignalTests, AStoppedSquareWaveLeavesTheProgrammingPowerOff) {
  icd::TInterfaceFrame& frame = Frame(icd::FrameKind::Pic16);
  Gate gate;
  // Takes the place of the worker's pause, so the test decides when the wave goes on.
  frame.testWait = [&](uint32_t ms) {
    EXPECT_EQ(ms, 1000u);
    gate.Wait();
  };
  frame.Click(icd::TInterfaceFrame::SquareWave);
  EXPECT_TRUE(frame.Down(icd::TInterfaceFrame::SquareWave));
  // The pressed button stays enabled because a second click on it is the stop. The other test
  // buttons and the window's OK button are locked meanwhile.
  EXPECT_TRUE(adv.FrameButtonEnabled(icd::TInterfaceFrame::SquareWave));
  EXPECT_FALSE(adv.FrameButtonEnabled(icd::TInterfaceFrame::Vpp));
  EXPECT_FALSE(adv.Enabled(icd::AdvControl::okbutton));
  // Makes sure that the worker has reached its pause before the stop, so the click meets a running
  // wave and not one that has yet to start.
  gate.AwaitEntered();
  gate.Open();
  const uint64_t before = icdtest::hostClock.NowMs();
  frame.Click(icd::TInterfaceFrame::SquareWave);
  EXPECT_GE(icdtest::hostClock.NowMs() - before, 1000u) << "the stop waits a second";
  EXPECT_EQ(adv.OpResult(), "Operation complete\n");
  const std::vector<std::string> voltage = Calls("vixmirelo DBG_SET_PROGRAMMING_VOLTAGE");
  ASSERT_GE(voltage.size(), 2u);
  EXPECT_EQ(voltage.back(), "vixmirelo DBG_SET_PROGRAMMING_VOLTAGE 0");
  // Compares with the last driver call of any kind, so nothing may follow the switch-off.
  EXPECT_EQ(Calls("vixmirelo DBG_").back(), "vixmirelo DBG_SET_PROGRAMMING_VOLTAGE 0");
  EXPECT_FALSE(frame.Down(icd::TInterfaceFrame::SquareWave));
  EXPECT_TRUE(adv.FrameButtonEnabled(icd::TInterfaceFrame::Vpp));
  EXPECT_FALSE(adv.Busy());
}

TEST_F(SignalTests, TheSquareWaveEndsAtADriverFailureWithItsText) {
  icd::TInterfaceFrame& frame = Frame(icd::FrameKind::Pic18);
  Gate gate;
  frame.testWait = [&](uint32_t) { gate.Wait(); };
  // Only switching the voltage off is made to fail. The wave therefore switches on, pauses once
  // and fails at its first switch-off.
  Unit("[DBG_SET_PROGRAMMING_VOLTAGE 0]\nresult = 0\nerr = Vpp short circuit\n");
  frame.Click(icd::TInterfaceFrame::SquareWave);
  gate.Open();
  AwaitDriverFailure();
  EXPECT_EQ(windows.log.back(), "special: ICD Error: Vpp short circuit");
  // The failure ends the worker but not the test: the frame stays busy until the second click
  // collects the result.
  EXPECT_TRUE(adv.Busy()) << "until the user stops the ended test";
  frame.Click(icd::TInterfaceFrame::SquareWave);
  EXPECT_EQ(adv.OpResult(), "Vpp short circuit");
  // Exactly two calls: neither the failure nor the stop tries to switch the voltage off again.
  EXPECT_EQ(
      Calls("vixmirelo DBG_SET_PROGRAMMING_VOLTAGE"),
      (std::vector<std::string>{"vixmirelo DBG_SET_PROGRAMMING_VOLTAGE 1", "vixmirelo DBG_SET_PROGRAMMING_VOLTAGE 0"}));
  EXPECT_FALSE(adv.Busy());
}

TEST_F(SignalTests, ContinuousReadsCountUntilAReadFails) {
  icd::TInterfaceFrame& frame = Frame(icd::FrameKind::Pic16);
  // A key with #n answers the nth call and the plain key the others. Calls 1 to 3 give the
  // reference 0x0E20, and counting starts with call 4. Call 6 carries the same value under another
  // family's key and still counts as right.
  Unit(
      "[DBG_GET_DEVICE_ID 2]\nlines = PIC16=0E20\nlines#5 = PIC16=0E21\nlines#6 = PIC18=0E20\n"
      "lines#7 = nothing\nresult#8 = 0\nerr#8 = Target lost\n");
  frame.Click(icd::TInterfaceFrame::Continuous);
  EXPECT_TRUE(adv.FrameButtonEnabled(icd::TInterfaceFrame::Continuous));
  AwaitDriverFailure();
  frame.Click(icd::TInterfaceFrame::Continuous);
  EXPECT_EQ(adv.OpResult(), "Device ID: 00000E20 Correct count: 2 Incorrect count: 1 Percentage correct: 66.67\n")
      << "reads 4 and 6 right, 5 wrong, 7 without a key, 8 failed";
  EXPECT_EQ(windows.log.back(), "special: ICD Error: Target lost");
  EXPECT_EQ(Calls("vixmirelo DBG_GET_DEVICE_ID").size(), 8u);
}

TEST_F(SignalTests, DsPicReadingsFindTheirReference) {
  icd::TInterfaceFrame& frame = Frame(icd::FrameKind::DsPic);
  // The reference takes three reads, the fourth is the only one counted and the fifth fails, hence
  // 1 of 1 and 100.00. The revision after the slash takes no part in the comparison.
  Unit("[DBG_GET_DEVICE_ID 16]\nlines = DSPIC=0F80/03\nresult#5 = 0\nerr#5 = Done\n");
  frame.Click(icd::TInterfaceFrame::Continuous);
  AwaitDriverFailure();
  frame.Click(icd::TInterfaceFrame::Continuous);
  EXPECT_EQ(adv.OpResult(), "Device ID: 00000F80 Correct count: 1 Incorrect count: 0 Percentage correct: 100.00\n");
}

TEST_F(SignalTests, WithoutAValidReadingNothingIsCounted) {
  icd::TInterfaceFrame& frame = Frame(icd::FrameKind::Pic16);
  // 0x3FFF three times leaves no reference, so the fourth read, which fails, is the end and no
  // counts are reported.
  Unit("[DBG_GET_DEVICE_ID 2]\nlines = PIC16=3FFF\nresult#4 = 0\nerr#4 = Done\n");
  frame.Click(icd::TInterfaceFrame::Continuous);
  AwaitDriverFailure();
  frame.Click(icd::TInterfaceFrame::Continuous);
  EXPECT_EQ(adv.OpResult(), "A valid device ID could not be found\n");
  // A failure during the reference search ends the test at once.
  Unit("[DBG_GET_DEVICE_ID 2]\nresult = 0\nerr = No unit\n");
  windows.log.clear();
  frame.Click(icd::TInterfaceFrame::Continuous);
  AwaitDriverFailure();
  frame.Click(icd::TInterfaceFrame::Continuous);
  EXPECT_EQ(adv.OpResult(), "A valid device ID could not be found\n");
  // One call in this second run: the first failed read ends the search, and the other two
  // reference reads are not tried.
  EXPECT_EQ(Calls("vixmirelo DBG_GET_DEVICE_ID").size(), 1u);
  EXPECT_EQ(windows.log.back(), "special: ICD Error: No unit");
}

}  // namespace
