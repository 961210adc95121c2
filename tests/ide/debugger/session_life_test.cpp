// A debug session's life as a user leads it, on the suite's USB driver and a
// simulated unit, on virtual time: a breakpoint kept across Disable, Enable,
// an edit and a Compile Reload, and across an edit while no session runs, a
// project file with damaged breakpoint entries, a program compiled from
// another working folder, a list-file breakpoint taking a C line's place,
// steps over a line whose library routine the compiler expanded with a
// loop and through copies of a function expanded in line (with the Stack
// window inside one), and the first step from the reset; each stop
// compared with gpsim running the same program.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include <QCoreApplication>
#include <QTimer>

#include "breakpoints.h"
#include "stack_view.h"
#include "watch_list.h"
#include "end_to_end_fixture.h"
#include "platform/ini_file.h"

namespace {

// Four globals, an array, a loop, a call two levels deep, and an 8-bit
// remainder the compiler expands in line with a loop.
const char* const kProgram =
    "#include <16F505.h>\n"
    "int counter;\n"
    "int total;\n"
    "int table[5];\n"
    "int last;\n"
    "int square(int r) {\n"
    "  return r * r;\n"  // line 7
    "}\n"
    "void account(int v) {\n"
    "  total += square(v);\n"  // line 10
    "}\n"
    "void main(void) {\n"
    "  counter = 3;\n"
    "  while (1) {\n"
    "    table[counter % 5] += 2;\n"  // line 15
    "    account(counter);\n"         // line 16
    "    last = counter;\n"           // line 17
    "    counter++;\n"
    "  }\n"
    "}\n";
constexpr int kTableLine = 15, kAccountLine = 16, kLastLine = 17;

// The program with a line inserted above `line`.
std::string WithLineInserted(int line) {
  std::string text = kProgram;
  size_t at = 0;
  for (int n = 1; n < line; ++n) at = text.find('\n', at) + 1;
  return text.insert(at, "    total++;\n");
}

// The Breaks window as the session drives it.
class BreaksWindow : public dbgtest::WindowStub {
 public:
  BreaksWindow(dbg::TBreakpoints& breaks, std::vector<std::string>& log)
      : WindowStub("TDebugFormBreaks", log), breaks_(breaks) {}
  bool DeactivateSession() override {
    breaks_.EndSession();
    return WindowStub::DeactivateSession();
  }
  bool LoadWindowSettings(plat::IniFile& ini) override {
    breaks_.LoadWindowSettings(ini);
    return true;
  }
  bool SaveWindowSettings(plat::IniFile& ini) override {
    breaks_.SaveWindowSettings(ini);
    return true;
  }

 private:
  dbg::TBreakpoints& breaks_;
};

class SessionLife : public dbgtest::EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    Socket(kPart);
    breaks = std::make_unique<dbg::TBreakpoints>(*session, documents);
    window = std::make_unique<BreaksWindow>(*breaks, log);
    std::vector<dbg::IDebugWindow*> table;
    for (auto& stub : stubs) table.push_back(stub.get());
    table[dbg::kBreaksWindow] = window.get();
    session->SetWindows(table, *configure);
    // As the Debug window lends it: a run to an address puts it back.
    run->FirstUserBreakpoint = [this]() -> std::optional<int32_t> {
      if (breaks->BreakpointCount() == 0) return std::nullopt;
      return breaks->GetBreakpoint(0).Address;
    };
    documents.open[Source(0)] = -1;
    documents.active = Source(0);
  }
  void TearDown() override {
    if (session->IsDebuggerEnabled()) session->StopDebugger(true, nullptr);
    EndToEnd::TearDown();
  }
  std::string Source(int) const { return plat::FullPath(dir / "p.c"); }
  long long SavedCount() { return plat::IniFile(dir / "p.pjt").ReadInteger("debugbreak", "count", -1); }
  std::vector<int32_t> Listed() const {
    std::vector<int32_t> list;
    for (int i = 0; i < breaks->BreakpointCount(); ++i) list.push_back(breaks->GetBreakpoint(i).Address);
    return list;
  }
  // Runs to the breakpoint; the stop is gpsim's first arrival there.
  void RunToBreakpointAsGpsim(uint32_t address, int line) {
    run->RunTarget();
    ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
    EXPECT_EQ(uint32_t(session->pc), address);
    EXPECT_EQ(session->currentLine, line);
    ExpectGpsimAt(address);
  }
  // Step or Step Over; a step that never ends is halted after a few runs
  // or five seconds on the unit's clock.
  void StepWithinFewRuns(bool into) {
    const size_t runs = Commands(0x54);
    const uint64_t start = clock.NowMs();
    // The watchdog goes with this call: no check of it is left queued.
    QTimer watchdog;
    watchdog.setInterval(0);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
      if (!session->IsDebuggerEnabled() || (Commands(0x54) - runs <= 8 && clock.NowMs() - start <= 5000)) return;
      watchdog.stop();
      run->HaltTarget();
    });
    watchdog.start();
    into ? run->StepInto() : run->StepOver();
    watchdog.stop();
    EXPECT_LE(Commands(0x54) - runs, 8u);
    EXPECT_LE(clock.NowMs() - start, 5000u) << "halted";
  }
  // PC, W and the program's RAM (bank 0) are gpsim's at its first arrival
  // at `address`, gpsim running the program the chip holds.
  void ExpectGpsimAt(uint32_t address) {
    const pic12::Part& part = *pic12::FindPart(socketed.substr(3));
    pic12::ProgramWords words;
    for (const auto& [a, value] : Chip().Memory())
      if (a < uint32_t(part.programWords)) words[a] = uint16_t(value);
    const pic12::RunResult gpsim = pic12::RunInGpsim(part, words, pic12::StopAt(uint16_t(address)));
    ASSERT_TRUE(gpsim.ok) << gpsim.error;
    ASSERT_TRUE(gpsim.reachedStop);
    EXPECT_EQ(uint32_t(session->pc), gpsim.pc);
    EXPECT_EQ(session->w, gpsim.w);
    const int wCell = debugunit::FindDebugInterface(socketed)->wCell;
    for (int a = 8; a < 0x20; ++a) {
      if (a != wCell) {
        EXPECT_EQ(Chip().ReadRam(uint32_t(a)), gpsim.ram[size_t(a)]) << a;
      }
    }
  }
  static constexpr const char* kPart = "PIC16F505";
  std::string socketed = kPart;  // the part on the unit's socket

  dbgtest::PumpedApplication app;  // the driver's pump runs its events
  std::unique_ptr<dbg::TBreakpoints> breaks;
  std::unique_ptr<BreaksWindow> window;
};

// The unit and the IDE keep the same one breakpoint through three Disable
// and Enable rounds, an inserted line and a Compile Reload: no message, one
// entry in the project file, the stop where gpvo's line table puts the line
// and where gpsim stands. A window refresh waiting in the message queue when
// Disable comes reads nothing while the stop's driver calls pump messages.
TEST_F(SessionLife, BreakpointStaysInStepAcrossDisableEnableEditAndReload) {
  Compile(4, kProgram);
  const uint32_t last = GpvoAddress(kLastLine);
  Enable();
  const auto hasPort = [&] {
    const auto& items = configure->Items();
    return std::any_of(items.begin(), items.end(), [](const auto& item) { return item.caption == "Port"; });
  };
  ASSERT_TRUE(hasPort()) << "the driver's rows";
  ASSERT_EQ(breaks->AddBreakpointAtLine(Source(0), kLastLine), 0) << testing::PrintToString(dialogs.log);
  EXPECT_EQ(Listed(), std::vector<int32_t>{int32_t(last)});
  RunToBreakpointAsGpsim(last, kLastLine);

  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    bool readWhileStopping = false;
    QTimer::singleShot(0, [&] {
      if (!session->IsTargetHalted()) return;
      readWhileStopping = true;
      session->Ram().ReadAllRam(true);
    });
    session->StopDebugger(true, nullptr);
    ASSERT_FALSE(session->IsDebuggerEnabled());
    EXPECT_FALSE(readWhileStopping);
    EXPECT_EQ(breaks->BreakpointCount(), 0) << "the list goes with the session";
    EXPECT_EQ(SavedCount(), 1);
    Enable();
    EXPECT_EQ(dialogs.log, std::vector<std::string>{});
    EXPECT_EQ(Listed(), std::vector<int32_t>{int32_t(last)});
    RunToBreakpointAsGpsim(last, kLastLine);
  }

  // A line inserted above: the editor moves the mark, the list follows; the
  // compile writes the new program, and the reload sets the breakpoint at
  // the line's new address.
  breaks->AdjustBreakpointLines({{kLastLine + 1}, Source(0)});
  EXPECT_EQ(breaks->GetBreakpoint(0).SourceLine, kLastLine + 1);
  // The stops until the reload are the downloaded program's, and the first
  // one says so.
  for (int stop = 0; stop < 2; ++stop) {
    run->RunTarget();
    EXPECT_EQ(uint32_t(session->pc), last);
  }
  ASSERT_EQ(dialogs.log.size(), 1u) << testing::PrintToString(dialogs.log);
  EXPECT_NE(dialogs.log[0].find("changed since the program was downloaded"), std::string::npos) << dialogs.log[0];
  dialogs.log.clear();
  Compile(4, WithLineInserted(kLastLine).c_str());
  const uint32_t moved = GpvoAddress(kLastLine + 1);
  ASSERT_NE(moved, last) << "the edit moves the code";
  SetOption("Compile Reload", "True");
  session->ReloadAfterCompile();
  ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
  EXPECT_EQ(dialogs.log, std::vector<std::string>{});
  // The Configure grid keeps the driver's rows across the reload.
  EXPECT_TRUE(hasPort());
  configure->Abort();
  EXPECT_TRUE(hasPort()) << "after Abort";
  EXPECT_EQ(Listed(), std::vector<int32_t>{int32_t(moved)});
  EXPECT_EQ(breaks->GetBreakpoint(0).SourceLine, kLastLine + 1);
  EXPECT_EQ(SavedCount(), 1);
  RunToBreakpointAsGpsim(moved, kLastLine + 1);

  breaks->ClearAllBreakpoints();
  EXPECT_EQ(breaks->BreakpointCount(), 0);
  EXPECT_EQ(dialogs.log, std::vector<std::string>{});
  session->StopDebugger(true, nullptr);
  EXPECT_EQ(SavedCount(), 0);
}

// A project file whose breakpoint entries repeat a line or name no line:
// one breakpoint, one message naming the damaged entry, the unit stopping
// at the line.
TEST_F(SessionLife, DamagedBreakpointEntriesOfTheProjectFile) {
  Compile(4, kProgram);
  const uint32_t last = GpvoAddress(kLastLine);
  {
    plat::IniFile project(dir / "p.pjt");
    project.WriteInteger("debugbreak", "count", 3);
    for (const char* key : {"1", "2", "3"}) project.WriteString("debugbreak", std::string("f") + key, Source(0));
    project.WriteInteger("debugbreak", "l1", kLastLine);
    project.WriteInteger("debugbreak", "l2", kLastLine);
    project.WriteString("debugbreak", "l3", "seventeen");
  }
  Enable();
  EXPECT_EQ(Listed(), std::vector<int32_t>{int32_t(last)});
  ASSERT_EQ(dialogs.log.size(), 1u) << testing::PrintToString(dialogs.log);
  EXPECT_NE(dialogs.log[0].find("breakpoint 3 of the project file is not valid"), std::string::npos) << dialogs.log[0];
  dialogs.log.clear();
  RunToBreakpointAsGpsim(last, kLastLine);
}

// A breakpoint kept while no session runs follows its statement through a
// line inserted above it and a compile: the next Enable sets it on the
// statement's new line, where gpvo's table and gpsim put it.
TEST_F(SessionLife, KeptBreakpointFollowsItsStatementThroughAnEdit) {
  Compile(4, kProgram);
  Enable();
  ASSERT_EQ(breaks->AddBreakpointAtLine(Source(0), kLastLine), 0) << testing::PrintToString(dialogs.log);
  session->StopDebugger(true, nullptr);
  ASSERT_EQ(SavedCount(), 1);
  Compile(4, WithLineInserted(kTableLine).c_str());
  const uint32_t moved = GpvoAddress(kLastLine + 1);
  Enable();
  EXPECT_EQ(dialogs.log, std::vector<std::string>{});
  EXPECT_EQ(Listed(), std::vector<int32_t>{int32_t(moved)});
  ASSERT_EQ(breaks->BreakpointCount(), 1);
  EXPECT_EQ(breaks->GetBreakpoint(0).SourceLine, kLastLine + 1);
  RunToBreakpointAsGpsim(moved, kLastLine + 1);
}

// Compiled from another working folder (as by an IDE that last worked in
// another project's folder): the debug file names the program's own
// sources, and the session takes a breakpoint in them and stops there.
TEST_F(SessionLife, CompiledFromAnotherWorkingFolder) {
  const std::string elsewhere = dir.MakeDir("elsewhere");
  Compile(4, kProgram);
  const uint32_t last = GpvoAddress(kLastLine);
  for (int format : {3, 4}) {
    SCOPED_TRACE(format);
    Compile(format, kProgram, elsewhere);
    Enable();
    ASSERT_FALSE(session->sourceFiles.empty());
    EXPECT_EQ(session->sourceFiles[0], Source(0));
    for (const std::string& file : session->sourceFiles) EXPECT_TRUE(std::filesystem::exists(file)) << file;
    ASSERT_EQ(breaks->AddBreakpointAtLine(Source(0), kLastLine), 0) << testing::PrintToString(dialogs.log);
    RunToBreakpointAsGpsim(last, kLastLine);
    breaks->ClearAllBreakpoints();
    session->StopDebugger(true, nullptr);
  }
}

// With Multiple Breakpoints off, a breakpoint on a list-file line inside a
// C line's code takes the place of the C line's one in the unit and the
// list: the C line's mark goes (the run does not stop where it starts), the
// list line carries it, and the run stops at its address where gpsim does.
TEST_F(SessionLife, ListFileBreakpointTakesTheCLinesPlace) {
  Compile(4, kProgram);
  const uint32_t last = GpvoAddress(kLastLine);
  Enable();
  ASSERT_FALSE(configure->Ide().multipleBreakpoints);
  const std::string list = run->ListFileName();
  documents.open[list] = -1;
  ASSERT_EQ(breaks->AddBreakpointAtLine(Source(0), kLastLine), 0) << testing::PrintToString(dialogs.log);
  EXPECT_EQ(documents.marks[Source(0)], std::vector<int>{kLastLine - 1});
  // The list line of the C line's second word.
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%04X:", last + 1);
  std::istringstream lines(testsupport::ReadFile(list));
  int listLine = 0;
  for (std::string text; std::getline(lines, text);)
    if (++listLine, text.rfind(prefix, 0) == 0) break;
  ASSERT_EQ(ListLine(listLine).substr(0, 5), prefix);
  ASSERT_EQ(breaks->AddBreakpointAtLine(list, listLine), 0) << testing::PrintToString(dialogs.log);
  EXPECT_EQ(Listed(), std::vector<int32_t>{int32_t(last + 1)});
  EXPECT_EQ(documents.marks[Source(0)], std::vector<int>{});
  EXPECT_EQ(documents.marks[list], std::vector<int>{listLine - 1});
  RunToBreakpointAsGpsim(last + 1, kLastLine);
}

// Step Over and Step on the line whose remainder the compiler expanded with
// a loop end on the next line, with gpsim's state there, in a few runs.
TEST_F(SessionLife, StepsThroughAnExpandedLoopRoutine) {
  Compile(4, kProgram);
  const uint32_t table = GpvoAddress(kTableLine), account = GpvoAddress(kAccountLine);
  for (const auto& [format, into] : {std::pair{3, false}, {3, true}, {4, false}, {4, true}}) {
    SCOPED_TRACE(into ? "Step" : "Step Over");
    SCOPED_TRACE(format);
    Compile(format, kProgram);
    Enable();
    ASSERT_EQ(breaks->AddBreakpointAtLine(Source(0), kTableLine), 0) << testing::PrintToString(dialogs.log);
    RunToBreakpointAsGpsim(table, kTableLine);
    StepWithinFewRuns(into);
    ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
    EXPECT_EQ(session->currentLine, kAccountLine);
    EXPECT_EQ(uint32_t(session->pc), account);
    ExpectGpsimAt(account);
    EXPECT_EQ(Listed(), std::vector<int32_t>{int32_t(table)}) << "the user's breakpoint stays";
    session->StopDebugger(true, nullptr);
  }
}

// A function called once, which the compiler enters by a jump straight to
// its first word, and a loop whose first words are a copy of a function
// expanded in line, so the loop's jump back lands on the copy's first word.
// work() takes an argument, so that setup() comes back to main() (a call by
// jump with none right behind would have it run on into work() itself).
const char* const kJumpEntryProgram =
    "#include <16F505.h>\n"
    "int counter;\n"
    "int other;\n"
    "#inline\n"
    "void tick(void) {\n"
    "  counter++;\n"  // line 6
    "}\n"
    "void work(int step) {\n"
    "  while (1) {\n"
    "    tick();\n"
    "    other += step;\n"
    "  }\n"  // line 12: the jump back
    "}\n"
    "void setup(int v) {\n"
    "  other = v;\n"  // line 15
    "}\n"
    "void main(void) {\n"
    "  counter = 3;\n"
    "  setup(5);\n"  // line 19
    "  work(3);\n"   // line 20
    "}\n";

// Step Over on the line that jumps into the function runs it in one go to
// the next line, Step stops in it; Step Over at the loop's end stops on the
// copy's line the jump back reaches, as it is no call. COD and COFF files.
TEST_F(SessionLife, StepsOverAFunctionEnteredByAJump) {
  enum { kTick = 6, kLoopEnd = 12, kSetupBody = 15, kSetupCall = 19, kWorkCall = 20 };
  Compile(4, kJumpEntryProgram);
  const uint32_t body = GpvoAddress(kSetupBody), call = GpvoAddress(kSetupCall), next = GpvoAddress(kWorkCall),
                 tick = GpvoAddress(kTick), loopEnd = GpvoAddress(kLoopEnd);
  // The call line's jump goes to the function's first word, no stub between.
  bool direct = false;
  for (uint32_t a = call; a < next; ++a) direct |= words.count(a) && words.at(a) == (0xA00 | body);
  ASSERT_TRUE(direct) << "setup() is entered by a jump to its first word";
  for (const int format : {3, 4}) {
    SCOPED_TRACE(format);
    for (const bool into : {false, true}) {
      SCOPED_TRACE(into ? "Step" : "Step Over");
      Compile(format, kJumpEntryProgram);
      Enable();
      documents.cursorLine = kSetupCall;
      run->RunToCursor();
      ASSERT_EQ(uint32_t(session->pc), call);
      const size_t runs = Commands(0x54);
      StepWithinFewRuns(into);
      ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
      EXPECT_EQ(session->currentLine, into ? kSetupBody : kWorkCall);
      EXPECT_EQ(uint32_t(session->pc), into ? body : next);
      if (!into) {
        EXPECT_EQ(Commands(0x54) - runs, 1u) << "one run to the function's end";
      }
      ExpectGpsimAt(uint32_t(session->pc));
      session->StopDebugger(true, nullptr);
    }
    Enable();
    documents.cursorLine = kLoopEnd;
    run->RunToCursor();
    ASSERT_EQ(uint32_t(session->pc), loopEnd);
    StepWithinFewRuns(false);
    EXPECT_EQ(session->currentLine, kTick);
    EXPECT_EQ(uint32_t(session->pc), tick);
    const std::string sym = testsupport::ReadFile(Base() + ".sym");
    EXPECT_EQ(Chip().ReadRam(uint32_t(dbgtest::SymFileAddress(sym, "counter"))), 4) << "once round the loop";
    EXPECT_EQ(Chip().ReadRam(uint32_t(dbgtest::SymFileAddress(sym, "other"))), 8);
    session->StopDebugger(true, nullptr);
  }
}

// A function expanded in line at two places of main, with a multiply the
// compiler expands in line in it; the last line's code ends in a skip over
// its last word, which leaves the copy without passing its end.
std::string InlineProgram(const std::string& part) {
  return "#include <" + part + ".h>\n"
         "int8 total;\n"
         "int16 big;\n"
         "int8 counter;\n"
         "int8 square(int8 r) {\n"
         "  return r * r;\n"
         "}\n"
         "#inline\n"
         "void account(int8 v) {\n"
         "  total += square(v);\n"  // line 10
         "  big += total;\n"        // line 11
         "}\n"
         "void main(void) {\n"
         "  counter = 3;\n"
         "  while (1) {\n"
         "    account(counter);\n"  // line 16
         "    counter++;\n"         // line 17
         "    account(7);\n"        // line 18
         "    counter += 2;\n"      // line 19
         "  }\n"
         "}\n";
}

// Compiled for the debugger as the IDE compiles it: Step Over from the
// last line of the first copy stops on the caller's next line and on a call
// line runs the whole second copy; Step goes into the second copy, and Step
// Over from its last line leaves it; every stop where gpsim stands.
class InlineCopySteps : public SessionLife {
 protected:
  enum { kSum = 10, kBig = 11, kAfterFirst = 17, kSecondCall = 18, kAfterSecond = 19 };
  // The parts and debug-file formats the tests below go through: the COD
  // file on a 16F505, the COFF file on a 12F508.
  static constexpr std::pair<const char*, int> kBothDebugFiles[] = {{"16F505", 3}, {"12F508", 4}};

  // The program socketed, compiled for the debugger in `format` and enabled.
  void EnableInlineProgram(const std::string& part, int format) {
    socketed = "PIC" + part;
    Socket(socketed);
    CompileForDebugger(format, InlineProgram(part).c_str());
    Enable();
  }
  // The same, then run to the second call's line.
  void HaltOnSecondCall(const std::string& part, int format) {
    EnableInlineProgram(part, format);
    documents.cursorLine = kSecondCall;
    run->RunToCursor();
    ASSERT_EQ(session->currentLine, kSecondCall) << testing::PrintToString(dialogs.log);
  }

  void StepThrough(const std::string& part, int format, bool intoSecond) {
    EnableInlineProgram(part, format);
    const auto expectStop = [&](int line) {
      ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
      EXPECT_EQ(session->currentLine, line);
      ExpectGpsimAt(uint32_t(session->pc));
    };
    documents.cursorLine = intoSecond ? kSecondCall : kBig;
    run->RunToCursor();
    expectStop(documents.cursorLine);
    const std::vector<std::pair<bool, int>> steps =
        intoSecond ? std::vector<std::pair<bool, int>>{{true, kSum}, {false, kBig}, {false, kAfterSecond}}
                   : std::vector<std::pair<bool, int>>{{false, kAfterFirst}, {false, kSecondCall}, {false, kAfterSecond}};
    for (const auto& [into, line] : steps) {
      SCOPED_TRACE(line);
      StepWithinFewRuns(into);
      expectStop(line);
    }
    EXPECT_EQ(dialogs.log, std::vector<std::string>{});
  }
};

TEST_F(InlineCopySteps, FirstCopyOn16F505WithCod) { StepThrough("16F505", 3, false); }
TEST_F(InlineCopySteps, SecondCopyOn12F508WithCoff) { StepThrough("12F508", 4, true); }

// A line of the function expanded at two places: Run to Cursor on it from
// the second call's line stops in the second copy, the next one reached; a
// breakpoint on it, on this unit that holds one, is armed in the first
// copy, and the user is told which one. Each stop where gpsim stands.
TEST_F(InlineCopySteps, RunToCursorStopsAtTheNextCopyAndTheBreakpointNamesItsCopy) {
  for (const auto& [part, format] : kBothDebugFiles) {
    SCOPED_TRACE(format);
    ASSERT_NO_FATAL_FAILURE(HaltOnSecondCall(part, format));
    const int32_t secondCall = session->pc;
    documents.cursorLine = kBig;
    run->RunToCursor();
    ASSERT_EQ(session->currentLine, kBig) << testing::PrintToString(dialogs.log);
    EXPECT_GT(session->pc, secondCall) << "in the second copy";
    ExpectGpsimAt(uint32_t(session->pc));
    const uint32_t inSecond = uint32_t(session->pc);

    run->ResetOrRestart();
    dialogs.log.clear();
    ASSERT_EQ(breaks->AddBreakpointAtLine(Source(0), kBig), 0) << testing::PrintToString(dialogs.log);
    ASSERT_EQ(breaks->BreakpointCount(), 1);
    const uint32_t first = uint32_t(breaks->GetBreakpoint(0).Address);
    EXPECT_LT(first, uint32_t(secondCall));
    char text[200];
    std::snprintf(text, sizeof text,
                  "Breaks: Line %d runs in 2 in-line copies (at %04X, %04X); the unit holds no more breakpoints, so only "
                  "the copy at %04X is armed.",
                  kBig, first, inSecond, first);
    EXPECT_EQ(dialogs.log, std::vector<std::string>{text});
    RunToBreakpointAsGpsim(first, kBig);
    breaks->RemoveBreakpointsAtLine(Source(0), kBig);
    EXPECT_EQ(breaks->BreakpointCount(), 0);
    session->StopDebugger(true, nullptr);
  }
}

// Stepped into the second copy, the Stack window lists the copy and below
// it the function it was expanded into, from either debug file; gputils
// reads the files the compile wrote.
TEST_F(InlineCopySteps, StackWindowListsTheCopyAboveItsCaller) {
  for (const auto& [part, format] : kBothDebugFiles) {
    SCOPED_TRACE(format);
    ASSERT_NO_FATAL_FAILURE(HaltOnSecondCall(part, format));
    StepWithinFewRuns(true);
    ASSERT_EQ(session->currentLine, kSum) << testing::PrintToString(dialogs.log);
    ExpectGpsimAt(uint32_t(session->pc));
    dbg::TStackView stack(*session, *run);
    stack.Refresh();
    EXPECT_EQ(stack.Entries(), (std::vector<std::string>{"account(7)", "MAIN()"}))
        << testing::PrintToString(dialogs.log);
    const std::vector<std::string> reader =
        format == 4 ? std::vector<std::string>{"gpvo", Base() + ".cof"}
                    : std::vector<std::string>{"env", "-C", dir.path(), "gpvc", Base() + ".cod"};
    EXPECT_EQ(testsupport::RunCaptured(reader, dir / "gputils.txt"), 0) << testsupport::ReadFile(dir / "gputils.txt");
    session->StopDebugger(true, nullptr);
  }
}

// The first Step from the reset lands on the line of main() that its first
// words belong to, a line that holds code, where gpsim stands after its
// first word.
TEST_F(InlineCopySteps, FirstStepFromResetLandsOnMainsLine) {
  constexpr int kMainLine = 13;
  for (const auto& [part, format] : kBothDebugFiles) {
    SCOPED_TRACE(format);
    EnableInlineProgram(part, format);
    ASSERT_EQ(session->pc, 0);
    StepWithinFewRuns(true);
    ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
    EXPECT_EQ(session->currentLine, kMainLine);
    EXPECT_EQ(documents.open[Source(0)], kMainLine) << "the arrow";
    ExpectGpsimAt(uint32_t(session->pc));
    session->StopDebugger(true, nullptr);
  }
}

// A loop on one line and copies of a function with branches expanded in
// line, stepped from the reset with Step and Step Over on a part of one
// page: every stop where gpsim first arrives, in the lines single steps
// reach, each within a time on the unit's clock a user does not wait for.
TEST_F(InlineCopySteps, LongLinesAndCopiesStepQuicklyAsGpsim) {
  socketed = "PIC12F508";
  Socket(socketed);
  CompileForDebugger(4, dbgtest::kInlineBranches);
  Enable();
  // Line 9 holds the jump past the else branch.
  const std::pair<bool, int> steps[] = {{true, 13}, {true, 15}, {true, 16}, {true, 18},  {true, 7},  {true, 8},
                                        {true, 9},  {true, 11}, {true, 19}, {false, 20}, {false, 21}};
  std::vector<int> lines;
  for (const auto& [into, line] : steps) {
    SCOPED_TRACE(line);
    const uint64_t start = clock.NowMs();
    StepWithinFewRuns(into);
    ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
    lines.push_back(session->currentLine);
    EXPECT_LE(clock.NowMs() - start, 80u) << "on the unit";
    ExpectGpsimAt(uint32_t(session->pc));
  }
  std::vector<int> expected;
  for (const auto& step : steps) expected.push_back(step.second);
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(dialogs.log, std::vector<std::string>{});
}

// Reset while halted: the RAM window's next read without force shows PCL
// 0, as the chip and the status pane have it.
TEST_F(SessionLife, ResetRereadsTheRegisters) {
  Compile(4, kProgram);
  Enable();
  ASSERT_EQ(breaks->AddBreakpointAtLine(Source(0), kLastLine), 0) << testing::PrintToString(dialogs.log);
  RunToBreakpointAsGpsim(GpvoAddress(kLastLine), kLastLine);
  ASSERT_TRUE(session->Ram().ReadAllRam(false));
  EXPECT_EQ(session->Ram().Byte(2, dbg::TRamImage::kImage), uint8_t(GpvoAddress(kLastLine)));
  run->ResetOrRestart();
  ASSERT_EQ(session->pc, 0);
  EXPECT_EQ(session->Display().pane[0], "PC=0000");
  ASSERT_TRUE(session->Ram().ReadAllRam(false));
  EXPECT_EQ(session->Ram().Byte(2, dbg::TRamImage::kImage), 0) << "PCL after the reset";
}

}  // namespace

namespace {

// Functions called from two places each, which the compiler reaches with
// CALL: square is called two levels deep.
const char* const kCallChain =
    "#include <16F505.h>\n"
    "int counter;\n"
    "int total;\n"
    "int last;\n"
    "int square(int r) {\n"
    "  return r * r;\n"  // line 6
    "}\n"
    "void account(int v) {\n"
    "  total += square(v);\n"
    "  total += square(last);\n"
    "}\n"
    "void main(void) {\n"
    "  counter = 3;\n"
    "  while (1) {\n"
    "    account(counter);\n"
    "    account(last);\n"
    "    last = counter;\n"
    "    counter++;\n"
    "  }\n"
    "}\n";
constexpr int kSquareBody = 6;

// Stopped in square, called two levels deep, the Stack window lists it and
// its callers from the hardware stack's return addresses, with their
// arguments, where gpsim stands.
TEST_F(SessionLife, StackWindowListsTheCallChain) {
  Compile(4, kCallChain);
  Enable();
  ASSERT_EQ(breaks->AddBreakpointAtLine(Source(0), kSquareBody), 0) << testing::PrintToString(dialogs.log);
  RunToBreakpointAsGpsim(GpvoAddress(kSquareBody), kSquareBody);
  dbg::TStackView stack(*session, *run);
  stack.Refresh();
  EXPECT_EQ(stack.Entries(), (std::vector<std::string>{"square(3)", "account(3)", "MAIN()"}))
      << testing::PrintToString(dialogs.log);
}

}  // namespace
namespace {

// Stopped in square, the Watch entry list offers its local r and the
// globals, and none of the compiler's unnamed temporaries of its multiply.
TEST_F(SessionLife, WatchEntryListOffersNamesOnly) {
  Compile(4, kCallChain);
  Enable();
  ASSERT_EQ(breaks->AddBreakpointAtLine(Source(0), kSquareBody), 0) << testing::PrintToString(dialogs.log);
  RunToBreakpointAsGpsim(GpvoAddress(kSquareBody), kSquareBody);
  dbg::TWatchEntry entry;
  entry.FillSymbolLists(session->GetWatchProxy(), session->currentFile, session->currentLine);
  const std::vector<std::string>& names = entry.variables;
  EXPECT_NE(std::find(names.begin(), names.end(), "r (Local to square)"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "counter"), names.end());
  for (const std::string& name : names) EXPECT_NE(name.rfind("??", 0), 0u) << name;
}

}  // namespace
namespace {

// leaf expanded in line in mid, mid in top, top in main; and a 16-bit
// multiply, which the compiler does in its library routine.
const char* const kNestedCopies =
    "#include <12F508.h>\n"
    "int8 total;\n"
    "int16 big;\n"
    "#inline\n"
    "void leaf(int8 v) {\n"
    "  total += v;\n"  // line 6
    "}\n"
    "#inline\n"
    "void mid(int8 v) {\n"
    "  leaf(v);\n"
    "}\n"
    "#inline\n"
    "void top(int8 v) {\n"
    "  mid(v);\n"
    "}\n"
    "void main(void) {\n"
    "  while (1) {\n"
    "    top(5);\n"
    "    big = big * big;\n"  // line 19
    "  }\n"
    "}\n";

// The address gpvo's symbol table gives a function of the compiled program.
uint32_t GpvoFunctionAddress(const std::string& gpvo, const std::string& name) {
  const std::regex row(R"(^\d+\s+)" + name + R"(\s+\.text\s+(0x[0-9a-fA-F]+)\s+\S+\s+DT_FCN)");
  std::istringstream in(gpvo);
  std::smatch m;
  for (std::string text; std::getline(in, text);)
    if (std::regex_search(text, m, row)) return uint32_t(std::stoul(m[1], nullptr, 0));
  ADD_FAILURE() << "gpvo has no function " << name << "\n" << gpvo;
  return 0;
}

// Stopped in the innermost of nested copies the Stack window lists every
// copy out to main; halted in the multiply routine, it names the routine,
// which has no source, plainly. From either debug file.
TEST_F(SessionLife, StackWindowListsNestedCopiesAndLibraryRoutines) {
  enum { kLeafBody = 6 };
  Compile(4, kNestedCopies);
  const uint32_t leaf = GpvoAddress(kLeafBody);
  const uint32_t multiply = GpvoFunctionAddress(testsupport::ReadFile(dir / "gpvo.txt"), "@MUL1616");
  for (const int format : {4, 3}) {
    SCOPED_TRACE(format);
    Compile(format, kNestedCopies);
    Enable();
    ASSERT_EQ(breaks->AddBreakpointAtLine(Source(0), kLeafBody), 0) << testing::PrintToString(dialogs.log);
    RunToBreakpointAsGpsim(leaf, kLeafBody);
    dbg::TStackView stack(*session, *run);
    stack.Refresh();
    EXPECT_EQ(stack.Entries(), (std::vector<std::string>{"leaf(5)", "mid(5)", "top(5)", "MAIN()"}))
        << testing::PrintToString(dialogs.log);
    breaks->RemoveBreakpointsAtLine(Source(0), kLeafBody);
    ASSERT_GE(breaks->AddBreakpointAtAddress(int32_t(multiply), 0), 0) << testing::PrintToString(dialogs.log);
    run->RunTarget();
    ASSERT_EQ(uint32_t(session->pc), multiply) << testing::PrintToString(dialogs.log);
    ExpectGpsimAt(multiply);
    stack.Refresh();
    EXPECT_EQ(stack.Entries(), (std::vector<std::string>{"@MUL1616", "MAIN()"}))
        << testing::PrintToString(dialogs.log);
    session->StopDebugger(true, nullptr);
  }
}

}  // namespace
