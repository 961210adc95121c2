// The Break Log: which stops log, the fields of a line, switching logging
// off with the last breakpoint, Clear and Save.
#include <gtest/gtest.h>

#include "break_log.h"
#include "breakpoints.h"
#include "platform/clock.h"
#include "run_fixture.h"

namespace {

// The watch library's evaluation: "a" is 1, "n+1" is 6, anything else fails.
uint16_t EvaluateAOrNPlusOne(uint32_t, uint32_t, const char* expr, char* output, uint32_t size, uint32_t, TReadRamCallback,
                  void*) {
  const std::string e = expr;
  const char* value = e == "a" ? "1" : e == "n+1" ? "6" : nullptr;
  // The failure code: for "b" in FieldsOfALine the log must then write its own error text, as
  // output is left unwritten.
  if (!value) return 4;
  std::snprintf(output, size, "%s", value);
  return 1;
}

// Ties a real breakpoint list to a real Break Log: the list reports its count through a callback,
// and the log evaluates its expressions through the replaced watch function and reads the time
// from a fake clock.
class BreakLog : public dbgtest::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    HaltedAt(0x10);
    session->GetWatchProxy()->VIXWATCH_EVALUATE2 = EvaluateAOrNPlusOne;
    breaks = std::make_unique<dbg::TBreakpoints>(*session, documents);
    log = std::make_unique<dbg::TBreakLog>(*session, *breaks);
    // Hooked up before the two breakpoints are added, so that their count reaches the log and
    // breakMaximum becomes 2.
    breaks->SetLogBreakpointCount = [this](int n) { log->SetBreakpointCount(n); };
    log->ActivateSession();
    ASSERT_EQ(breaks->AddBreakpointAtLine(Source(0), 10), 0);
    ASSERT_EQ(breaks->AddBreakpointAtLine(Source(0), 12), 1);
    // The fraction is the time of day: 47045 of 86400 seconds, which prints as 13:04:05.
    clock.SetDateTime(45000.0 + (13 * 3600 + 4 * 60 + 5) / 86400.0);
  }
  void TearDown() override {
    // Emptied while log still exists, because the count callback points into it and log is
    // destroyed before breaks.
    breaks->FreeBreakpointItems();
    RunFixture::TearDown();
  }
  plat::FakeClock clock;
  plat::ScopedClock scoped{&clock};
  std::unique_ptr<dbg::TBreakpoints> breaks;
  std::unique_ptr<dbg::TBreakLog> log;
};

TEST_F(BreakLog, FieldsOfALine) {
  struct Row {
    std::string expressions;
    bool timeStamp;
    std::string line;
  } rows[] = {
      {"a;n+1", true, "1\t6\t13:04:05"},
      {"a;;n+1", false, "1\t6"},
      {" a ; %date ; %Time ; b", false, "1\t[Error: unsupported flag]\t13:04:05\t[Error evaluating the expression]"},
      {"", false, ""},
  };
  // Empty fields are dropped and spaces trimmed, flags ignore case, and an empty expression list
  // still logs one empty line.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expressions);
    log->Clear();
    log->expressions = row.expressions;
    log->timeStamp = row.timeStamp;
    log->WriteLogEntry();
    EXPECT_EQ(log->results, std::vector<std::string>{row.line});
  }
}

TEST_F(BreakLog, OnlyTheChosenBreakpointLogs) {
  // Breakpoints at 0x10 (line 10) and 0x14 (line 12).
  log->logOn = true;
  // Counts from 1, so 2 picks the entry at 0x14. A halt up to two addresses past it still matches.
  log->breakNumber = 2;
  struct Row {
    int32_t pc;
    bool logs;
  } rows[] = {{0x14, true}, {0x15, true}, {0x16, true}, {0x10, false}, {0x11, false}, {0x30, false}};
  for (const Row& row : rows) EXPECT_EQ(log->IsLoggingBreak(row.pc), row.logs) << row.pc;
  log->logOn = false;
  EXPECT_FALSE(log->IsLoggingBreak(0x15));
}

TEST_F(BreakLog, TheLastBreakpointGoneSwitchesLoggingOff) {
  EXPECT_EQ(log->breakMaximum, 2);
  EXPECT_TRUE(log->logEnabled);
  breaks->RemoveBreakpoint(1, true);
  EXPECT_EQ(log->breakMaximum, 1) << "the spin edit fixed at 1";
  // Set by hand so that the removal below has something to clear.
  log->logOn = log->timeStamp = true;
  breaks->RemoveBreakpoint(0, true);
  EXPECT_FALSE(log->logOn);
  EXPECT_FALSE(log->logEnabled);
  EXPECT_FALSE(log->timeStamp);
  EXPECT_FALSE(log->timeStampEnabled);
}

TEST_F(BreakLog, ClearAndSave) {
  log->expressions = "a";
  log->WriteLogEntry();
  log->WriteLogEntry();
  EXPECT_TRUE(log->Save(dir / "log.txt"));
  EXPECT_EQ(testsupport::ReadFile(dir / "log.txt"), "1\n1\n");
  EXPECT_FALSE(log->Save(dir / "no/such/folder/log.txt"));
  EXPECT_EQ(dialogs.log.back(), "error: Error saving the logging information to " + dir / "no/such/folder/log.txt");
  session->snapshotLogMark = 5;
  log->Clear();
  EXPECT_TRUE(log->results.empty());
  EXPECT_EQ(session->snapshotLogMark, -1);
}

}  // namespace
