// The Monitor window's terminal on the fake driver: target output with
// backspace and form feed, keys sent while running with or without echo,
// typing while halted left to the editor.
#include <gtest/gtest.h>

#include "monitor.h"
#include "run_fixture.h"

namespace {

// Starts each test with a halted session and an active terminal; a test that needs a running
// target switches the state itself.
class Monitor : public dbgtest::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    HaltedAt(0x10);
    monitor = std::make_unique<dbg::TMonitor>(*session);
    ASSERT_TRUE(monitor->ActivateSession());
  }
  // Sets the option by its text and checks that the configuration took it, so a misspelt option
  // fails here and not in a later comparison.
  void Echo(bool on) {
    SetOption("Echo on Monitor", on ? "True" : "False");
    ASSERT_EQ(configure->Ide().monitorEcho, on);
  }
  std::unique_ptr<dbg::TMonitor> monitor;
};

TEST_F(Monitor, TargetOutput) {
  // Backspace moves the output position back without deleting: after AB it stands before B, and C
  // is inserted there, giving ACB.
  for (uint8_t c : {uint8_t('A'), uint8_t('B'), uint8_t(8), uint8_t('C')}) monitor->AppendTargetChar(c);
  EXPECT_EQ(monitor->Text(), "ACB");
  EXPECT_EQ(monitor->OutputColumn(), 2) << "after C";
  // Output goes on between C and B. CR breaks the line, the LF after it adds nothing, and the
  // later lone LF breaks again, so B is pushed to the end.
  for (uint8_t c : {uint8_t(13), uint8_t(10), uint8_t('x'), uint8_t(10), uint8_t('y')}) monitor->AppendTargetChar(c);
  EXPECT_EQ(monitor->Text(), "AC\nx\nyB") << "inserted at the output position; CR LF is one break";
  monitor->SetOutputPosition(0, 0);
  monitor->AppendTargetChar(8);
  monitor->AppendTargetChar('>');
  EXPECT_EQ(monitor->Lines()[0], ">AC") << "a backspace at the first column stays";
  monitor->AppendTargetChar(12);
  EXPECT_EQ(monitor->Text(), "");
}

TEST_F(Monitor, KeysGoToTheRunningTarget) {
  struct Row {
    bool echo;
    uint8_t key;
    // With echo off, A stays hidden, yet 13 and 200 are still shown; with echo on, backspace on an
    // empty text leaves it empty.
    std::string shown;
  } rows[] = {{false, 'A', ""}, {true, 'A', "A"}, {false, 13, "\n"}, {false, 200, "\xC8"}, {true, 8, ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.key));
    monitor->Clear();
    Echo(row.echo);
    script.ClearLog();
    session->SetSessionState(dbg::dsRunning);
    EXPECT_TRUE(monitor->KeyPress(row.key));
    EXPECT_EQ(Calls("DBG_SEND_TARGET_INPUT"),
              std::vector<std::string>{"vixmirelo DBG_SEND_TARGET_INPUT " + std::to_string(row.key)});
    EXPECT_EQ(monitor->Text(), row.shown);
  }
  // Halted, the key is the editor's and nothing is sent.
  session->SetSessionState(dbg::dsHalted);
  // Drops the sends logged by the loop, which would otherwise hide whether this key was sent.
  script.ClearLog();
  EXPECT_FALSE(monitor->KeyPress('A'));
  EXPECT_TRUE(Calls("DBG_SEND_TARGET_INPUT").empty());
}

TEST_F(Monitor, ARefusedKeyIsReportedAndLeftToTheEditor) {
  // A result of 0 is the refusal, and err is the text the user sees.
  script.Set(dbgtest::kGoodUnit + "[DBG_SEND_TARGET_INPUT]\nresult = 0\nerr = The target does not listen\n");
  session->SetSessionState(dbg::dsRunning);
  EXPECT_FALSE(monitor->KeyPress('A'));
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"error: The target does not listen"});
}

}  // namespace
