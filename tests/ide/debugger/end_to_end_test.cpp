// The debugger from Enable to breakpoints on the suite's own USB driver
// library and a simulated unit with a 12-bit part on its socket, on virtual
// time: programs compiled by Vixc, the unit's memories compared with the
// files the compiler wrote (srec_cmp), line addresses with gpvo's table and
// stops with gpsim running the same program.
#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QTimer>
#include <fstream>

#include "break_log.h"
#include "breakpoints.h"
#include "monitor.h"
#include "end_to_end_fixture.h"
#include "expression_eval.h"
#include "options.h"
#include "sfr_table.h"
#include "target_diagnostics.h"
#include "target_windows.h"
#include "tasks_view.h"

namespace {

using dbgtest::EndToEnd;
using dbgtest::kAfterCall, dbgtest::kBumpBody, dbgtest::kCallLine, dbgtest::kLoopLine, dbgtest::kEndless,
    dbgtest::kPortProgram;
using debugunit::Fault;
constexpr int kNo = 2;

// Files the session reads relative to the project folder.
std::vector<std::string> WatchFileNames(dbg::TWatchProxy& watch, const std::string& folder) {
  std::vector<std::string> names;
  for (uint32_t i = 0;; ++i) {
    char name[256] = {};
    if (watch.VIXWATCH_GET_FILENAME(i, name) != 1) break;
    names.push_back(plat::FullPath(name[0] == '/' ? std::string(name) : folder + "/" + name));
  }
  return names;
}

TEST_F(EndToEnd, EnableReachesHaltedWithTheProgramInTheChip) {
  for (int format : {3, 4}) {
    SCOPED_TRACE(format);
    Socket("PIC12F508");
    Compile(format, kPortProgram);
    Enable();
    EXPECT_EQ(session->Display().pane[2], "Ready MCU at 4.00 MHz");
    EXPECT_EQ(session->codeTargetName, "PIC12F508");
    EXPECT_EQ(session->sourceFiles, WatchFileNames(*session->GetWatchProxy(), dir.path()));
    EXPECT_EQ(session->sourceFiles.size(), 2u);

    // Program memory as the HEX has it, below the debug executive (the
    // calibration word and the executive are the unit's).
    const uint32_t executive = debugunit::FindDebugInterface("PIC12F508")->execStart;
    ASSERT_TRUE(debugunit::SaveTargetHex(Chip(), dir / "chip.hex"));
    std::ifstream in(Base() + ".hex");
    std::string hex;
    for (std::string line; std::getline(in, line);)
      if (line.rfind(';', 0) != 0) hex += line + "\n";
    dir.Write("program.hex", hex);
    const std::string end = std::to_string(executive * 2);
    EXPECT_EQ(testsupport::RunCaptured({"srec_cmp", dir / "program.hex", "-intel", "-crop", "0", end,
                                        dir / "chip.hex", "-intel", "-crop", "0", end},
                                       dir / "srec_cmp.txt"),
              0)
        << testsupport::ReadFile(dir / "srec_cmp.txt");
    ExpectRamImageIsTheChips();
    session->StopDebugger(true, nullptr);
  }
}

// The progress window names each step of an Enable and follows the
// download's percent while it runs; it is gone when the Enable ends, and
// when it fails.
TEST_F(EndToEnd, EnableShowsItsProgressWindow) {
  Compile(3, kPortProgram);
  std::vector<int> downloading;  // the window's percent at each download report
  view.onDisplay = [&] {
    if (session->Display().pane[2].find('%') != std::string::npos)
      downloading.push_back(view.progressShown ? view.progressPercent : -1);
  };
  Enable();
  view.onDisplay = nullptr;
  EXPECT_FALSE(view.progressShown);
  // The verification is named by the driver's own caption.
  EXPECT_EQ(view.progressSteps,
            (std::vector<std::string>{dbg::TDbgSession::kConnectingStep, dbg::TDbgSession::kDownloadingStep,
                                      "Verify Data: Debugger", dbg::TDbgSession::kResettingStep,
                                      dbg::TDbgSession::kSymbolsStep}));
  ASSERT_FALSE(downloading.empty());
  EXPECT_TRUE(std::is_sorted(downloading.begin(), downloading.end()));
  EXPECT_GE(downloading.front(), 0) << "the window is up during the download";
  session->StopDebugger(true, nullptr);

  view.progressSteps.clear();
  unit->Arm(Fault::TargetWriteLost);
  session->EnableDebugger();
  EXPECT_EQ(int(session->SessionState()), int(dbg::dsNotReady));
  EXPECT_FALSE(view.progressShown);
  EXPECT_EQ(view.progressSteps.front(), dbg::TDbgSession::kConnectingStep);
  session->StopDebugger(true, nullptr);
}

// A word that does not stick, another part on the socket and a unit
// unplugged during the download: the report, the question or the driver's
// text, a session that can be retried, no hang.
TEST_F(EndToEnd, DownloadFaults) {
  Compile(3, kPortProgram);

  unit->Arm(Fault::TargetWriteLost);
  session->EnableDebugger();
  EXPECT_EQ(int(session->SessionState()), int(dbg::dsNotReady));
  EXPECT_EQ(dialogs.log, std::vector<std::string>{}) << "no error box";
  ASSERT_EQ(windows.log.size(), 1u);
  // The lost write was the first row: each of its words with the erased
  // value read and the program's.
  char row[32];
  std::snprintf(row, sizeof row, "\n0010\t0FFF\t%04X\t", words.at(0x10));
  EXPECT_NE(windows.log[0].find(row), std::string::npos) << windows.log[0];
  session->StopDebugger(true, nullptr);

  Socket("PIC16F628A");
  dialogs.Button(kNo);
  dialogs.log.clear();
  windows.log.clear();
  session->EnableDebugger();
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD: The detected target name: PIC16F628A does not match the "
                                                  "code's target: PIC12F508. Do you want to continue anyway?"});
  EXPECT_EQ(int(session->SessionState()), int(dbg::dsNotReady));
  EXPECT_TRUE(Chip().Memory().empty()) << "nothing written";
  session->StopDebugger(true, nullptr);

  Socket("PIC12F508");
  dialogs.log.clear();
  // Unplugged as the program's write begins: the erase is done and the
  // unit has told its packet size.
  view.onDisplay = [&] {
    const auto& commands = unit->GetRecord().commands;
    if (session->Display().pane[2].find('%') != std::string::npos && !commands.empty() && commands.back().code == 0x1B)
      unit->Arm(Fault::Unplug);
  };
  session->EnableDebugger();
  view.onDisplay = nullptr;
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"error: Could not write to target ROM: No response from the device; "
                                                  "the target was erased and only partly written: download the file again"});
  EXPECT_EQ(int(session->SessionState()), int(dbg::dsNotReady));
  session->StopDebugger(true, nullptr);
}

// A breakpoint on a C line is set where gpvo's line table (and gpvc's line
// list of the COD file) puts the line;
// the run stops there with gpsim's PC and W, the line marked in the source
// and the list file, the RAM window and the SFR rows holding the chip's
// registers and gpsim's. Step enters the called function, Step Over runs
// the call in one go, Run to Cursor stops at the cursor's line.
TEST_F(EndToEnd, BreakpointsAndStepsFollowGpsim) {
  Compile(4, kPortProgram);
  const uint32_t bumpBody = GpvoAddress(kBumpBody), call = GpvoAddress(kCallLine), after = GpvoAddress(kAfterCall),
                 loop = GpvoAddress(kLoopLine);
  for (int format : {3, 4}) {
    SCOPED_TRACE(format);
    Socket("PIC12F508");
    Compile(format, kPortProgram);
    if (format == 3) {
      EXPECT_EQ(GpvcAddress(kCallLine), call) << "gpvc's line list of the COD file";
    }
    Enable();
    ExpectRamImageIsTheChips();
    EXPECT_EQ(session->Ram().Byte(2, dbg::TRamImage::kImage), 0) << "PCL after the debug reset";
    dbg::TBreakpoints breaks(*session, documents);
    ASSERT_EQ(breaks.AddBreakpointAtLine(Source(0), kCallLine), 0) << testing::PrintToString(dialogs.log);
    EXPECT_EQ(uint32_t(breaks.GetBreakpoint(0).Address), call);
    documents.open[Source(0)] = -1;
    documents.open[run->ListFileName()] = -1;
    documents.active = Source(0);
    run->RunTarget();
    ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
    EXPECT_EQ(uint32_t(session->pc), call);
    EXPECT_EQ(session->currentLine, kCallLine);
    EXPECT_EQ(documents.open[Source(0)], kCallLine);
    EXPECT_EQ(ListLine(documents.open[run->ListFileName()]).substr(0, 5), [&] {
      char text[8];
      std::snprintf(text, sizeof text, "%04X:", call);
      return std::string(text);
    }());

    const pic12::RunResult gpsim = Gpsim(call);
    ASSERT_TRUE(gpsim.ok) << gpsim.error;
    ASSERT_TRUE(gpsim.reachedStop);
    EXPECT_EQ(uint32_t(session->pc), gpsim.pc);
    EXPECT_EQ(session->w, gpsim.w);
    ExpectRamImageIsTheChips();
    EXPECT_EQ(session->Ram().Byte(2, dbg::TRamImage::kImage), uint8_t(call)) << "PCL";
    // The program's variables (from 7 on, the executive's W cell aside).
    const int wCell = debugunit::FindDebugInterface("PIC12F508")->wCell;
    for (int a = 7; a < 0x20; ++a) {
      if (a == wCell) continue;
      EXPECT_EQ(session->Ram().Byte(a, dbg::TRamImage::kImage), gpsim.ram[size_t(a)]) << a;
    }

    dbg::TSfrTable sfr(*session);
    sfr.ActivateSession();
    sfr.ReadSfrValues(true);
    ASSERT_GT(sfr.Count(), 4);
    for (int row = 0; row < sfr.Count(); ++row) {
      const uint16_t a = sfr.Address(row);
      SCOPED_TRACE(sfr.RegisterName(a));
      if (a == 0 || a == 2) continue;  // INDF, PCL
      EXPECT_EQ(sfr.Value(row), Chip().ReadRam(a));
      // gpsim's STATUS after the reset differs in TO and PD; TMR0 counts
      // its clock, and its port reads the pins.
      if (a == 3) {
        EXPECT_EQ(sfr.Value(row) & 0x67, gpsim.ram[a] & 0x67);
      } else if (a == 4) {
        EXPECT_EQ(sfr.Value(row) & 0x1F, gpsim.ram[a] & 0x1F);
      }
    }
    EXPECT_EQ(sfr.Value(6) & 0x37, 0x15) << "the port the program wrote";

    // Step into the called function, out again with one run.
    run->StepInto();
    EXPECT_EQ(uint32_t(session->pc), bumpBody);
    EXPECT_EQ(session->currentLine, kBumpBody);
    documents.cursorLine = kCallLine;
    run->RunToCursor();
    EXPECT_EQ(uint32_t(session->pc), call);
    const size_t runs = Commands(0x54);
    run->StepOver();
    EXPECT_EQ(uint32_t(session->pc), after);
    EXPECT_EQ(session->currentLine, kAfterCall);
    EXPECT_EQ(Commands(0x54) - runs, 1u) << "one run to the function's end, not a step per instruction";
    EXPECT_EQ(int(session->SessionState()), int(dbg::dsHalted));

    // Reset when halted: the chip and the session at 0; the for loop's line
    // is reached again.
    breaks.FreeBreakpointItems();
    run->ResetOrRestart();
    EXPECT_EQ(session->pc, 0);
    EXPECT_EQ(Chip().Pc(), 0u);
    ExpectRamImageIsTheChips();
    EXPECT_EQ(session->Ram().Byte(2, dbg::TRamImage::kImage), 0) << "PCL after the reset";
    documents.cursorLine = kLoopLine;
    run->RunToCursor();
    EXPECT_EQ(uint32_t(session->pc), loop);

    // Reset without communication starts the whole session again.
    session->SetSessionState(dbg::dsNoCommunication);
    run->ResetOrRestart();
    EXPECT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
    EXPECT_EQ(session->pc, 0);
    EXPECT_EQ(Chip().Pc(), 0u);
    session->StopDebugger(true, nullptr);
  }
}

// Step on a line whose multiply calls a library routine (no source of its
// own) goes through the routine to the next line, with the product in RAM.
TEST_F(EndToEnd, StepGoesThroughALibraryRoutine) {
  const char* const program =
      "#include <12F508.h>\n"
      "int a, b, c;\n"
      "void main(void) {\n"
      "  a = 7; b = 9;\n"
      "  c = a * b;\n"  // line 5
      "  c++;\n"
      "  while (1);\n"
      "}\n";
  Compile(4, program);
  Enable();
  dbg::TBreakpoints breaks(*session, documents);
  ASSERT_EQ(breaks.AddBreakpointAtLine(Source(0), 5), 0) << testing::PrintToString(dialogs.log);
  documents.open[Source(0)] = -1;
  documents.active = Source(0);
  run->RunTarget();
  ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
  ASSERT_EQ(session->currentLine, 5);
  breaks.FreeBreakpointItems();
  run->StepInto();
  EXPECT_EQ(int(session->SessionState()), int(dbg::dsHalted));
  EXPECT_EQ(session->currentLine, 6) << "through the multiply routine to the next line";
  dbg::TSessionScope scope(*session);
  EXPECT_EQ(dbg::EvaluateExpression(scope, "c", 64).text, "63");
  session->StopDebugger(true, nullptr);
}

// Three tasks of the compiler's scheduler; Task2 does the pin's work at
// line 9.
const char* const kRtosProgram =
    "#include <12F508.h>\n"
    "#fuses NOWDT\n"
    "#use delay(clock=4000000)\n"
    "#use rtos(timer=0, minor_cycle=1ms)\n"
    "#task(rate=1ms, max=100us)\n"
    "void one(void) { output_toggle(PIN_B0); }\n"
    "#task(rate=2ms, max=100us)\n"
    "void two(void) {\n"
    "  output_toggle(PIN_B1);\n"  // line 9
    "}\n"
    "#task(rate=3ms)\n"
    "void three(void) { output_toggle(PIN_B2); }\n"
    "void main(void) {\n"
    "  set_tris_b(0x08);\n"
    "  rtos_run();\n"
    "}\n";
constexpr int kTaskTwoLine = 9;


// Stopped at a breakpoint inside a task, the window lists the program's
// three tasks; each record is the chip's RAM at the address the symbol
// file gives the task's record, and the current task is the one stopped in.
TEST_F(EndToEnd, RtosTasksAreTheChipsRecords) {
  Compile(3, kRtosProgram);
  Enable();
  dbg::TBreakpoints breaks(*session, documents);
  ASSERT_EQ(breaks.AddBreakpointAtLine(Source(0), kTaskTwoLine), 0) << testing::PrintToString(dialogs.log);
  run->RunTarget();
  ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
  ASSERT_EQ(session->currentLine, kTaskTwoLine);
  EXPECT_EQ(uint32_t(session->pc), Chip().Pc());

  const std::string sym = testsupport::ReadFile(Base() + ".sym");
  dbg::TTasksView tasks(*session);
  tasks.BuildTaskList();
  const std::vector<std::string> names = {"@TASKINFO1_2_2_0_0", "@TASKINFO2_2_2_0_0", "@TASKINFO3_2_2_0_0"};
  ASSERT_EQ(tasks.TaskSymbols(), names);
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(names[size_t(n)]);
    const int address = dbgtest::SymFileAddress(sym, names[size_t(n)]);
    ASSERT_GE(address, 0);
    uint8_t record[7];
    for (int k = 0; k < 7; ++k) record[k] = Chip().ReadRam(uint32_t(address + k));
    tasks.Select(n);
    tasks.ShowTask();
    ASSERT_TRUE(dialogs.log.empty()) << testing::PrintToString(dialogs.log);
    std::vector<std::string> expected;
    if (record[0] == 0) expected.push_back("Process State:Ready");
    if (record[0] == 128) expected.push_back("Process State:Disabled");
    const char* const names6[6] = {"Lower Minor Cycle Per Run:", "Upper Minor Cycle Per Run:",
                                   "Lower Minor Cycle Counter:", "Upper Minor Cycle Counter:", "Lower PC:", "Upper PC:"};
    for (int k = 0; k < 6; ++k) expected.push_back(names6[k] + std::to_string(record[k + 1]));
    EXPECT_EQ(tasks.text, expected);
    EXPECT_EQ(tasks.currentTask, std::to_string(Chip().ReadRam(uint32_t(dbgtest::SymFileAddress(sym, "@CURRENT_TASK"))) + 1));
  }
  EXPECT_EQ(tasks.currentTask, "2") << "stopped in Task2";
  breaks.FreeBreakpointItems();
  session->StopDebugger(true, nullptr);
}

// A loop of ten passes over 8-bit values; the line after it ends the run.
const char* const kLoopProgram =
    "#include <12F508.h>\n"
    "int n, sum;\n"
    "void main(void) {\n"
    "  sum = 7;\n"
    "  for (n = 1; n <= 10; n++) {\n"
    "    sum += n * n;\n"  // line 6
    "  }\n"
    "  n = 100;\n"  // line 8
    "  while (1) ;\n"
    "}\n";
constexpr int kLoopBody = 6, kAfterLoop = 8;

// What g++ computes for the loop: "n<TAB>sum" at the start of each pass.
std::vector<std::string> LoopPassesByGxx(const testsupport::TempDir& dir) {
  dir.Write("loop.cpp",
            "#include <cstdint>\n#include <cstdio>\n"
            "int main() {\n  uint8_t n, sum = 7;\n"
            "  for (n = 1; n <= 10; n++) {\n    std::printf(\"%u\\t%u\\n\", n, sum);\n"
            "    sum = uint8_t(sum + n * n);\n  }\n}\n");
  EXPECT_EQ(testsupport::RunCaptured({"g++", "-o", dir / "loop", dir / "loop.cpp"}, dir / "gxx.txt"), 0)
      << testsupport::ReadFile(dir / "gxx.txt");
  testsupport::RunCaptured({dir / "loop"}, dir / "loop.txt");
  std::vector<std::string> lines;
  std::istringstream in(testsupport::ReadFile(dir / "loop.txt"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Calls `step` from every pump round until it answers true (at most
// 100,000 rounds, then `last`).
void EachPump(std::function<bool()> step, std::function<void()> last, int left = 100000) {
  QTimer::singleShot(0, [step, last, left] {
    if (step()) return;
    if (left == 0) last();
    else EachPump(step, last, left - 1);
  });
}

// The Break Log on the loop's body, wired to the run as the debug window
// does. The unit reports a stop at a breakpoint with the breakpoint's own
// address: each pass logs a line and the run goes on by itself, the lines
// holding g++'s values; the run is halted once the ten passes are logged.
TEST_F(EndToEnd, BreakLogOnALoopOnTheUnit) {
  dbgtest::PumpedApplication app;  // the driver's pump runs its events
  const std::vector<std::string> passes = LoopPassesByGxx(dir);
  ASSERT_EQ(passes.size(), 10u);
  Compile(3, kLoopProgram);
  Enable();
  dbg::TBreakpoints breaks(*session, documents);
  dbg::TBreakLog log(*session, breaks);
  breaks.SetLogBreakpointCount = [&log](int count) { log.SetBreakpointCount(count); };
  run->IsLoggingBreak = [&log](int32_t pc) { return log.IsLoggingBreak(pc); };
  run->WriteLogEntry = [&log] { log.WriteLogEntry(); };
  log.ActivateSession();
  ASSERT_EQ(breaks.AddBreakpointAtLine(Source(0), kLoopBody), 0) << testing::PrintToString(dialogs.log);
  log.logOn = true;
  log.breakNumber = 1;
  log.expressions = "n;sum";
  EXPECT_TRUE(log.IsLoggingBreak(breaks.GetBreakpoint(0).Address)) << "the unit's stop";

  EachPump(
      [&] {
        if (log.results.size() < passes.size()) return false;
        run->HaltTarget();
        return true;
      },
      [&] { run->HaltTarget(); });
  run->RunTarget();
  ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
  EXPECT_TRUE(dialogs.log.empty()) << testing::PrintToString(dialogs.log);
  EXPECT_EQ(log.results, passes);
  breaks.FreeBreakpointItems();
  session->StopDebugger(true, nullptr);
}

// Calls `action` from the pump's `count`-th round.
void AfterPumps(int count, std::function<void()> action) {
  QTimer::singleShot(0, [count, action] {
    if (count <= 1) action();
    else AfterPumps(count - 1, action);
  });
}

// The wizard's "Read" through the session's driver: the unit's id line and
// the verdict against the database's id and mask of the chosen part.
TEST_F(EndToEnd, WizardReadsTheDeviceId) {
  Compile(3, kPortProgram);
  struct Row {
    const char* socket;
    const char* memo;
  } rows[] = {{"PIC16F877A", "The device ID read match the device ID for the selected target chip."},
              {"PIC16F628A", "The device ID read does not match"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.socket);
    Socket(row.socket);
    dialogs.Button(kNo);  // not the program's part: no download
    session->EnableDebugger();
    ASSERT_EQ(int(session->SessionState()), int(dbg::dsNotReady));
    dbgqt::SessionTargetDriver driver(*session);
    targetdiag::TTargetDiagnostics wizard(driver, [](uint8_t) { return std::string("PIC16F877A"); }, nullptr);
    wizard.Open();
    wizard.CheckSupport();
    ASSERT_TRUE(wizard.readEnabled);
    wizard.ReadDeviceId();
    char line[16];
    std::snprintf(line, sizeof line, "PIC16=%04X", Chip().DeviceId());
    EXPECT_EQ(wizard.readResult, line);
    ASSERT_FALSE(wizard.idMemo.empty());
    EXPECT_EQ(wizard.idMemo[0].substr(0, std::strlen(row.memo)), row.memo);
    session->StopDebugger(true, nullptr);
  }
}

// The program's user stream in the Monitor: what the unit sends appears,
// a key typed while the target runs reaches the unit (and is echoed).
TEST_F(EndToEnd, MonitorShowsTheUserStream) {
  dbgtest::PumpedApplication app;  // the driver's pump runs its events
  debugunit::UnitSettings settings;
  settings.userStream = {{5, debugunit::StreamText("Hi?")},
                         {20, debugunit::StreamInputRequest()},
                         {30, debugunit::StreamText("!")}};
  Socket("PIC12F508", settings);
  Compile(3, kEndless);
  Enable();
  SetOption("Userstream enabled", "True");
  dbg::TMonitor monitor(*session);
  ASSERT_TRUE(monitor.ActivateSession());
  bool typed = false;
  EachPump(
      [&] {
        if (!typed && monitor.Text() == "Hi?") typed = monitor.KeyPress('x');
        if (monitor.Text().find('!') == std::string::npos) return false;
        run->HaltTarget();
        return true;
      },
      [&] { run->HaltTarget(); });
  run->RunTarget();
  EXPECT_EQ(monitor.Text(), "Hi?x!");
  EXPECT_EQ(unit->GetRecord().userInput, "x");
  EXPECT_EQ(int(session->SessionState()), int(dbg::dsHalted));
}

// A run the program never ends: Halt from inside the blocked run stops it
// where the chip stands; Disable from inside it ends the session.
TEST_F(EndToEnd, HaltAndDisableEndAnEndlessRun) {
  dbgtest::PumpedApplication app;  // the driver's pump runs its events
  Compile(3, kEndless);
  Enable();
  AfterPumps(50, [&] { run->HaltTarget(); });
  run->RunTarget();
  EXPECT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
  EXPECT_FALSE(Chip().Running());
  EXPECT_EQ(uint32_t(session->pc), Chip().Pc());
  EXPECT_TRUE(dialogs.log.empty()) << testing::PrintToString(dialogs.log);

  AfterPumps(50, [&] { session->StopDebugger(true, nullptr); });
  run->RunTarget();
  EXPECT_TRUE(view.timer) << "the stop waits for the driver's call to return";
  session->StopDebuggerTimerTick();  // the stop timer's next tick
  EXPECT_FALSE(session->IsDebuggerEnabled());
  EXPECT_EQ(int(session->SessionState()), int(dbg::dsDisabled));
  EXPECT_TRUE(dialogs.log.empty()) << testing::PrintToString(dialogs.log);
}

// The unit unplugged during Step, Step Over, Run and Run to Cursor, and
// while a free run or a Run to Cursor goes on: one error box with the driver's words, then the session shows it lost
// the unit ("No Communication", no execution line) and offers only Reset (a
// new start) and Disable: no further command waits on a unit that is gone.
// The Reset after plugging it back in starts the session again.
TEST_F(EndToEnd, AUnitLostDuringAStepOrARunLeavesOnlyReset) {
  dbgtest::PumpedApplication app;  // the driver's pump runs its events
  Compile(4, kPortProgram);
  const std::pair<const char*, std::function<void()>> commands[] = {
      {"Step", [&] { run->StepInto(); }},
      {"Step Over", [&] { run->StepOver(); }},
      {"Run, unplugged before it", [&] { run->RunTarget(); }},
      {"Run, unplugged while it runs",
       [&] {
         AfterPumps(20, [&] { unit->Arm(Fault::Unplug); });
         run->RunTarget();
       }},
      {"Run to Cursor, unplugged before it",
       [&] {
         documents.cursorLine = kCallLine;
         run->RunToCursor();
       }},
      {"Run to Cursor, unplugged while it runs to a line passed for good",
       [&] {
         documents.cursorLine = kCallLine;
         run->RunToCursor();
         ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
         AfterPumps(20, [&] { unit->Arm(Fault::Unplug); });
         documents.cursorLine = kLoopLine;
         run->RunToCursor();
       }},
  };
  for (const auto& [what, command] : commands) {
    SCOPED_TRACE(what);
    Socket("PIC12F508");
    Enable();
    documents.open[Source(0)] = -1;
    documents.active = Source(0);
    dialogs.log.clear();
    if (std::string(what).find("while") == std::string::npos) unit->Arm(Fault::Unplug);
    command();
    ASSERT_EQ(dialogs.log.size(), 1u) << testing::PrintToString(dialogs.log);
    EXPECT_EQ(dialogs.log[0].rfind("error: ", 0), 0u) << dialogs.log[0];
    EXPECT_EQ(int(session->SessionState()), int(dbg::dsNoCommunication));
    EXPECT_EQ(session->Display().pane[2], "No Communication");
    EXPECT_EQ(session->Display().pane[0], "") << "no PC the target may not have";
    for (const char* action : {"ActionDbgRun", "ActionDbgStep", "ActionDbgStepOver", "ActionDbgRunTo", "ActionDbgHalt"})
      EXPECT_FALSE(session->Display().actions.at(action).enabled) << action;
    EXPECT_TRUE(session->Display().actions.at("ActionDbgReset").enabled);
    EXPECT_EQ(documents.open[Source(0)], -1) << "no execution line";

    // Plugged back in: Reset starts the session again, halted at the reset.
    unit->Replug();
    dialogs.log.clear();
    run->ResetOrRestart();
    ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
    EXPECT_EQ(uint32_t(session->pc), Chip().Pc());
    EXPECT_EQ(session->Display().pane[2], "Ready MCU at 4.00 MHz");
    session->StopDebugger(true, nullptr);
  }
}

}  // namespace
