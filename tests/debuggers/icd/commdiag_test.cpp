// "ICD Serial Tests" on the fake driver: each failing call becomes one memo
// line, the final text only comes when none did, and the baud test's
// packets and checks.
#include <gtest/gtest.h>

#include "commdiag.h"
#include "driverbinding.h"
#include "icd_fixture.h"

namespace {

using icd::TSerialTests;

// Binds the serial tests to a fake driver. The driver has to be installed before the libraries are
// loaded, and loaded before it can be selected. Each test then scripts the answers by command kind
// and reads the memo or the logged commands.
class SerialTests : public icdtest::IcdFixture {
 protected:
  SerialTests() {
    InstallDriver("vixicd");
    EXPECT_TRUE(icd::Drivers().LoadDriverLibraries());
    EXPECT_TRUE(icd::Drivers().SelectDriver(icd::kSerialDriver));
  }
  std::vector<std::string> Sent(const std::string& kind) { return Calls("vixicd DBG_SEND_LL_COMMAND " + kind); }
  // Built before the constructor body runs, so it exists before a driver is selected and the tests
  // must reach the driver through the shared binding later.
  TSerialTests tests{icd::Drivers()};
};

// One run of a test method: the command kind that is to fail and the whole memo expected
// afterwards.
struct TestCase {
  const char* name;
  void (TSerialTests::*run)();
  const char* failing;  // the kind scripted to fail, or ""
  std::vector<std::string> memo;
};

// The cases share one TSerialTests object, yet each expects only its own line, so every run has to
// start with an empty memo.
TEST_F(SerialTests, EachFailingCallAddsALineAndTheFinalTextOnlyComesWithoutOne) {
  const std::vector<TestCase> cases = {
      {"show", &TSerialTests::FormShow, "", {"Troubleshooter initialized"}},
      {"show failing", &TSerialTests::FormShow, "0", {"kind 0 failed"}},
      {"hide", &TSerialTests::FormHide, "", {"Troubleshooter closed"}},
      {"hide failing", &TSerialTests::FormHide, "1", {"kind 1 failed"}},
      {"port", &TSerialTests::PortTest, "", {"Port test finished sucessfully"}},
      {"port failing", &TSerialTests::PortTest, "2", {"kind 2 failed"}},
      {"reset", &TSerialTests::ResetTest, "", {"Reset test finished sucessfully"}},
      {"reset failing twice", &TSerialTests::ResetTest, "3", {"kind 3 failed"}},
  };
  for (const TestCase& c : cases) {
    std::string text;
    // A result of 0 makes the driver call fail, and its err text is what the memo shows. An empty
    // script leaves the calls succeeding.
    if (*c.failing) text = std::string("[DBG_SEND_LL_COMMAND ") + c.failing + "]\nresult = 0\nerr = kind " + c.failing + " failed\n";
    script.Set(text);
    (tests.*c.run)();
    EXPECT_EQ(tests.Memo(), c.memo) << c.name;
  }
  // Without a kind the section answers every command. Three lines show that the reset test sends
  // three commands and does not stop at a failure; above, with only kind 3 failing, it gave one
  // line.
  script.Set("[DBG_SEND_LL_COMMAND]\nresult = 0\nerr = No port\n");
  tests.ResetTest();
  EXPECT_EQ(tests.Memo(), std::vector<std::string>(3, "No port")) << "the test goes on after a failure";
}

// For each rate the test sends a command of kind 5 holding 11 and the rate code, expects 06 back,
// opens the port again at that rate and checks the reply to kind 7. The codes run 0, 1, 2, 3 for
// 9600 to 57600 and jump to 6 for 115200.
TEST_F(SerialTests, TheBaudTestSendsTheRateCodeAndChecksTheAckAndTheReply) {
  script.Set(
      "[DBG_SEND_LL_COMMAND 5]\nresponse = 06\n"
      "[DBG_SEND_LL_COMMAND 7]\nresponse = 00 00 91 00 00\n");
  tests.SetPort(4);
  tests.BaudRateTest();
  EXPECT_EQ(tests.Memo(), std::vector<std::string>{"Baud rate test finished sucessfully"});
  EXPECT_EQ(Sent("5"), (std::vector<std::string>{
                           "vixicd DBG_SEND_LL_COMMAND 5 \"\\x11\\x00\"", "vixicd DBG_SEND_LL_COMMAND 5 \"\\x11\\x01\"",
                           "vixicd DBG_SEND_LL_COMMAND 5 \"\\x11\\x02\"", "vixicd DBG_SEND_LL_COMMAND 5 \"\\x11\\x03\"",
                           "vixicd DBG_SEND_LL_COMMAND 5 \"\\x11\\x06\""}));
  std::vector<std::string> opened = Sent("2");
  ASSERT_EQ(opened.size(), 6u) << "the port, then once more at each rate";
  // The port is first opened at 19200, whatever rate is tested next. The settings are separated by
  // line feed and then carriage return, in that order.
  EXPECT_EQ(opened[0], "vixicd DBG_SEND_LL_COMMAND 2 \"Port=4\\x0A\\x0DBaud=19200\"");
  EXPECT_EQ(opened[5], "vixicd DBG_SEND_LL_COMMAND 2 \"Port=4\\x0A\\x0DBaud=115200\"");
  EXPECT_EQ(Sent("3").size(), 1u);
  EXPECT_EQ(Sent("7").size(), 5u);
}

TEST_F(SerialTests, AMissingAckABadReplyAndAFailureEachGiveTheirLine) {
  // A number after # picks the nth call of that kind. At 9600 the ack is wrong but the reply is
  // still read, which uses up the good response#1; 19200 therefore gets response#2 with 90 in
  // place of 91. The next two rates get three bytes, too short even though the 91 is there. At
  // 115200 the command itself fails, so its error is the only line and no reply is checked.
  script.Set(
      "[DBG_SEND_LL_COMMAND 5]\nresponse#1 = 15 02\nresponse = 06\nresult#5 = 0\nerr#5 = Timeout\n"
      "[DBG_SEND_LL_COMMAND 7]\nresponse#1 = 00 00 91 00 00\nresponse#2 = 00 00 90 00 00\nresponse = 00 00 91\n");
  tests.BaudRateTest();
  EXPECT_EQ(tests.Memo(), (std::vector<std::string>{"Baud 9600: No ack for baud rate command: 1502",
                                                    "Baud 19200: Bad rsp for baud rate command: 0000900000",
                                                    "Baud 38400: Bad rsp for baud rate command: 000091",
                                                    "Baud 57600: Bad rsp for baud rate command: 000091",
                                                    "Baud 115200: Timeout"}));
}

TEST_F(SerialTests, ATestKeepsTheWindowBusyUntilItsEndAndTheResultsCanBeSaved) {
  std::vector<std::string> states;
  // Takes a picture of the window's state at each change, so the order of the steps can be
  // compared as a list.
  tests.changed = [&] {
    states.push_back(std::string(tests.Busy() ? "busy" : "idle") + (tests.CanClose() ? " closable" : "") +
                     (tests.Red() ? " red" : "") + (tests.ControlsEnabled() ? " enabled" : ""));
  };
  uint64_t start = icdtest::hostClock.NowMs();
  tests.PortTest();
  // Red is shown by a test that succeeds, so it marks the running test and not a failure. Closing
  // is refused until the test has ended.
  EXPECT_EQ(states, (std::vector<std::string>{"busy", "busy red", "idle closable enabled"}));
  EXPECT_GE(icdtest::hostClock.NowMs() - start, 500u) << "red for half a second";
  // The name is given without an extension, and saving adds .txt.
  dialogs.Text(dir / "results");
  tests.SaveResults();
  EXPECT_EQ(testsupport::ReadFile(dir / "results.txt"), "Port test finished sucessfully\r\n");
  // Port numbers above the range are cut to 99 and not refused.
  tests.SetPort(150);
  EXPECT_EQ(tests.Port(), 99);
}

}  // namespace
