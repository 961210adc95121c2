// Run control on the fake driver, with the watch library's line and
// function lookups answered from small tables: C-line stepping, runs with
// logging breakpoints, Run to Cursor with its temporary breakpoint, Reset.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "run_fixture.h"

namespace {

using RunControl = dbgtest::RunFixture;

TEST_F(RunControl, StepsByCLines) {
  struct Row {
    const char* what;
    bool into;
    uint32_t start;
    std::string steps;  // the driver's stop addresses, in turn
    uint32_t runStop;   // where the run to a function's end stops
    uint32_t pc;
    size_t stepCalls, runCalls;
  } rows[] = {
      {"Step enters a called C function", true, 0x11, "0x20", 0, 0x20, 1, 0},
      {"Step Over leaves it with one run", false, 0x11, "0x20 0x12", 0x25, 0x12, 2, 1},
      {"the same line steps on", false, 0x10, "0x11 0x20 0x12", 0x25, 0x12, 3, 1},
      {"inside a compiler routine: steps until it is left", true, 0x31, "0x32 0x12", 0, 0x12, 2, 0},
      {"from a function's end address by single steps", false, 0x25, "0x12", 0, 0x12, 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string answers = "[DBG_STEP2]\n";
    int n = 0;
    // Turns "0x20 0x12" into "address#1 = 0x20" and "address#2 = 0x12", so that successive steps
    // get successive stops. At the last word `blank` is npos, the substring takes the rest, and
    // `at` moves to the end to finish the loop.
    for (size_t at = 0; at < row.steps.size();) {
      const size_t blank = row.steps.find(' ', at);
      answers += "address#" + std::to_string(++n) + " = " + row.steps.substr(at, blank - at) + "\n";
      at = blank == std::string::npos ? row.steps.size() : blank + 1;
    }
    answers += "[DBG_GO2]\naddress = " + std::to_string(row.runStop) + "\n";
    HaltedAt(row.start, answers);
    // Both commands share one table because they differ here only in what they do on entering a
    // function that has source.
    row.into ? run->StepInto() : run->StepOver();
    EXPECT_EQ(session->pc, int32_t(row.pc));
    EXPECT_EQ(Calls("DBG_STEP2").size(), row.stepCalls);
    EXPECT_EQ(Calls("DBG_GO2").size(), row.runCalls);
    EXPECT_EQ(int(session->SessionState()), int(dbg::dsHalted));
    EXPECT_TRUE(dialogs.log.empty()) << testing::PrintToString(dialogs.log);
  }
}

TEST_F(RunControl, RunToAFunctionsEndSetsAndClearsItsBreakpoint) {
  HaltedAt(0x11, "[DBG_STEP2]\naddress#1 = 0x20\naddress#2 = 0x12\n[DBG_GO2]\naddress = 0x25\n");
  run->StepOver();
  const auto calls = script.Calls("vixmirelo DBG_");
  // 37 is 0x25, the last address of bump. The breakpoint is set before the run and cleared again
  // before the closing step that leaves the function.
  const std::vector<std::string> expected = {"vixmirelo DBG_STEP2 0",          "vixmirelo DBG_CLEAR_BREAK1 -1 1",
                                             "vixmirelo DBG_SET_BREAK1 37 0 1", "vixmirelo DBG_GO2 0",
                                             "vixmirelo DBG_CLEAR_BREAK1 37 1", "vixmirelo DBG_STEP2 0"};
  // Guards the iterator range below, which would reach past the end of a shorter list. Calls after
  // the expected six are not compared.
  ASSERT_GE(calls.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + long(expected.size())), expected);
}

// A step or run the driver could not complete leaves the target where no
// one knows: reported once, then the session has no communication.
TEST_F(RunControl, AFailedStepOrRunIsReportedOnceAndTheSessionHasNoCommunication) {
  // Each answer fails the first driver call of its command, so the three commands are checked for
  // the same outcome.
  const std::pair<const char*, std::function<void()>> commands[] = {
      {"[DBG_STEP2]\nresult = 0\nerr = Target lost\n", [&] { run->StepInto(); }},
      {"[DBG_STEP2]\nresult = 0\nerr = Target lost\n", [&] { run->StepOver(); }},
      {"[DBG_GO2]\nresult = 0\nerr = Target lost\n", [&] { run->RunTarget(); }},
  };
  for (const auto& [answers, command] : commands) {
    SCOPED_TRACE(answers);
    HaltedAt(0x10, answers);
    command();
    // Stops here if nothing was reported, since the next line reads the first entry.
    ASSERT_EQ(dialogs.log.size(), 1u);
    EXPECT_NE(dialogs.log[0].find("Target lost"), std::string::npos);
    // Steps and runs together come to one call: after the failure the command does not try again
    // or go on to another.
    EXPECT_EQ(Calls("DBG_STEP2").size() + Calls("DBG_GO2").size(), 1u);
    EXPECT_EQ(int(session->SessionState()), int(dbg::dsNoCommunication));
  }
}

TEST_F(RunControl, MachineStepsWhileTheListFileIsActive) {
  HaltedAt(0x11, "[DBG_STEP2]\naddress = 0x20\n[DBG_GO2]\naddress = 0x25\n");
  // Minus one stands for an open document without a marked line.
  documents.open[run->ListFileName()] = -1;
  documents.active = run->ListFileName();
  run->StepInto();
  EXPECT_EQ(session->pc, 0x20) << "one machine step, into the call";
  EXPECT_EQ(documents.open[run->ListFileName()], 60) << "the list line marked";
  // Halting again restarts the session at 0x11 with fresh answers, so the counts below cover only
  // the step over.
  HaltedAt(0x11, "[DBG_STEP2]\naddress = 0x20\n[DBG_GO2]\naddress = 0x25\n");
  documents.active = run->ListFileName();
  run->StepOver();
  // Unlike a step by C lines, this one stays at 0x25 and makes no further step out to 0x12.
  EXPECT_EQ(session->pc, 0x25) << "a step over the call runs to the function's end";
  EXPECT_EQ(Calls("DBG_STEP2").size(), 1u);
  EXPECT_EQ(Calls("DBG_GO2").size(), 1u);
}

TEST_F(RunControl, RunStopsAndMarksTheLineInTheSourceAndTheListFile) {
  HaltedAt(0x10, "[DBG_GO2]\naddress = 0x12\nreg = 0x5A\nbreakHit = 1\n");
  documents.open[Source(0)] = -1;
  documents.open[run->ListFileName()] = -1;
  documents.active = run->ListFileName();
  run->RunTarget();
  EXPECT_TRUE(Calls("DBG_SEND_TARGET_INPUT").empty()) << "no stale byte for the program's input";
  EXPECT_EQ(session->pc, 0x12);
  EXPECT_EQ(session->w, 0x5A);
  EXPECT_EQ(session->pcBeforeRun, 0x10);
  EXPECT_EQ(session->currentLine, 11);
  EXPECT_EQ(documents.open[run->ListFileName()], 43);
  EXPECT_EQ(documents.open[Source(0)], 11);
  EXPECT_EQ(documents.active, run->ListFileName()) << "the list file in front stays there";
  EXPECT_TRUE(session->Ram().IsRamCacheStale());
  EXPECT_EQ(int(session->SessionState()), int(dbg::dsHalted));

  // A stop in the other file opens it and brings it to the front; a stop
  // without a C line clears every mark.
  HaltedAt(0x10, "[DBG_GO2]\naddress = 0x21\n");
  documents.active = Source(0);
  run->RunTarget();
  EXPECT_EQ(documents.open[Source(1)], 4);
  EXPECT_EQ(documents.active, Source(1));
  // 0x33 lies inside @mul, for which the line table has no entry.
  HaltedAt(0x10, "[DBG_GO2]\naddress = 0x33\n");
  run->RunTarget();
  for (const auto& [file, line] : documents.open) EXPECT_EQ(line, -1) << file;
}

// A logging breakpoint writes an entry and starts the next run by itself. In the first row runs
// one and two stop at 0x14 and log, and the third stops at 0x12, which is not a logging address:
// three runs, two entries.
TEST_F(RunControl, LoggingBreakpointsRunOn) {
  struct Row {
    const char* what;
    std::string go;
    bool halt;
    size_t runs, entries;
    int32_t pc;
    bool error;
  } rows[] = {
      {"an ordinary breakpoint ends the loop",
       "breakHit = 1\naddress#1 = 0x14\naddress#2 = 0x14\naddress#3 = 0x12\n", false, 3, 2, 0x12, false},
      {"a stop that is no breakpoint ends it", "breakHit = 1\nbreakHit#2 = 0\naddress = 0x14\n", false, 2, 1, 0x14,
       false},
      {"Halt during the next run ends it", "breakHit = 1\naddress = 0x14\n", true, 2, 1, 0x14, false},
      {"a failed run is reported and the session has no communication", "breakHit = 1\naddress = 0x14\nresult#2 = 0\nerr#2 = Lost\n",
       false, 2, 1, 0x14, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HaltedAt(0x10, "[DBG_GO2]\n" + row.go);
    size_t entries = 0;
    // Both hooks are installed anew for each row, before the run, since the second one refers to
    // this pass's own counter and row.
    run->IsLoggingBreak = [](int32_t pc) { return pc == 0x14; };
    run->WriteLogEntry = [&] {
      ++entries;
      if (row.halt) run->HaltTarget();  // as it arrives inside the next run
    };
    run->RunTarget();
    EXPECT_EQ(Calls("DBG_GO2").size(), row.runs);
    EXPECT_EQ(entries, row.entries);
    // In the failed row the PC remains at 0x14, the last stop the driver reported.
    EXPECT_EQ(session->pc, row.pc);
    EXPECT_EQ(dialogs.log.size(), row.error ? 1u : 0u);
    EXPECT_EQ(int(session->SessionState()), int(row.error ? dbg::dsNoCommunication : dbg::dsHalted));
  }
}

TEST_F(RunControl, RunToCursor) {
  struct Row {
    const char* what;
    std::string file;  // empty: the program
    int line;
    bool userBreakpoint;
    std::string message;
    std::vector<std::string> calls;
  } rows[] = {
      {"a file outside the session", "/elsewhere/q.c", 11, false,
       "error: Error: The file /elsewhere/q.c does not belong to the debugging session.", {}},
      {"a line without code", "", 7, false, "error: Cannot resolve the address at line 7", {}},
      {"the list file's line", "list", 46, false, "",
       {"DBG_CLEAR_BREAK1 -1 1", "DBG_SET_BREAK1 20 0 1", "DBG_GO2 0", "DBG_CLEAR_BREAK1 20 1"}},
      {"the user's breakpoint comes back", "", 12, true, "",
       {"DBG_CLEAR_BREAK1 -1 1", "DBG_SET_BREAK1 20 0 1", "DBG_GO2 0", "DBG_CLEAR_BREAK1 20 1",
        "DBG_SET_BREAK1 16 0 1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HaltedAt(0x10, "[DBG_GO2]\naddress = 0x14\n");
    const std::string file = row.file.empty() ? Source(0) : row.file == "list" ? run->ListFileName() : row.file;
    documents.open[file] = -1;
    documents.active = file;
    documents.cursorLine = row.line;
    // The user's breakpoint is at 0x10, so it returns as 16 in the last expected call, after the
    // temporary one has been cleared.
    run->FirstUserBreakpoint = [&]() -> std::optional<int32_t> {
      return row.userBreakpoint ? std::optional<int32_t>(0x10) : std::nullopt;
    };
    run->RunToCursor();
    std::vector<std::string> calls;
    // Drops the ten characters of "vixmirelo " so the table can list bare calls.
    for (const std::string& call : script.Calls("vixmirelo DBG_")) calls.push_back(call.substr(10));
    EXPECT_EQ(calls, row.calls);
    EXPECT_EQ(dialogs.log, row.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.message});
    EXPECT_EQ(session->pc, row.calls.empty() ? 0x10 : 0x14);
    EXPECT_EQ(int(session->SessionState()), int(dbg::dsHalted));
  }
}

TEST_F(RunControl, ResetWhenHaltedAndReconnectWithoutCommunication) {
  HaltedAt(0x12);
  run->ResetOrRestart();
  EXPECT_EQ(Calls("DBG_RESET").size(), 1u);
  EXPECT_EQ(session->pc, 0) << "a 12-bit part starts at 0";
  EXPECT_TRUE(Calls("DBG_ESTABLISH_COMMUNICATION1").empty());
  EXPECT_EQ(int(session->SessionState()), int(dbg::dsHalted));

  // Forces the lost state without a failing driver, then empties the log so the earlier reset does
  // not count.
  session->SetSessionState(dbg::dsNoCommunication);
  script.ClearLog();
  run->ResetOrRestart();
  EXPECT_EQ(Calls("DBG_ESTABLISH_COMMUNICATION1").size(), 1u) << "the whole session start again";
  EXPECT_EQ(int(session->SessionState()), int(dbg::dsHalted));
}

}  // namespace
