// The debugger from Enable to breakpoints on the suite's own USB driver
// library and a simulated unit with a 12-bit part on its socket, on virtual
// time: programs compiled by Vixc, the unit's memories compared with the
// files the compiler wrote (srec_cmp), line addresses with gpvo's table and
// stops with gpsim running the same program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "debug_database.h"
#include "debugunit.h"
#include "options.h"
#include "pic12_gpsim.h"
#include "platform/clock.h"
#include "platform/dynlib.h"
#include "run_fixture.h"
#include "run_tool.h"
#include "breakpoints.h"
#include "sfr_table.h"

namespace {

using debugunit::Fault;
constexpr int kYes = 3, kNo = 2;

// Writes a port and the direction register, fills an array, then calls a
// function forever.
const char* const kPortProgram =
    "#include <12F508.h>\n"
    "int counter;\n"
    "int values[4];\n"
    "void bump(int by) {\n"
    "  counter += by;\n"  // line 5
    "}\n"
    "void main(void) {\n"
    "  int i;\n"
    "  set_tris_b(0x08);\n"
    "  output_b(0x15);\n"
    "  for (i = 0; i < 4; i++) values[i] = i * 3;\n"
    "  while (1) {\n"
    "    bump(2);\n"  // line 13
    "  }\n"
    "}\n";
constexpr int kBumpBody = 5, kLoopLine = 11, kCallLine = 13, kAfterCall = 14;

// A program that never stops by itself.
const char* const kEndless =
    "#include <12F508.h>\n"
    "int n;\n"
    "void main(void) {\n"
    "  while (1) n++;\n"
    "}\n";

class EndToEnd : public dbgtest::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    std::filesystem::remove(dll + "/vixicd.so");
    CopyLibrary("vixmirelo.so");
    // The driver finds the database in the user data folder; the IDE is told.
    const std::string database = debugunit::InstallDebugDatabase(dir / "config");
    ASSERT_FALSE(database.empty());
    kx::ResetDirs(root + "/tesk");
    kx::SetDeviceFile(database);
    const std::string provider = std::string(SUITE_BUILD_DIR) + "/tests/d2xxsim.so";
    ASSERT_TRUE(bridge.Open(provider)) << bridge.Error();
    bench = bridge.Bind<debugunit::Bench* (*)()>("debugunit_bench")();
    setenv("SUITE_D2XX", provider.c_str(), 1);
    Socket("PIC12F508");
    configure->ListDriverLibraries();
  }
  void TearDown() override {
    RunFixture::TearDown();
    unsetenv("SUITE_D2XX");
    bench->Reset();
  }
  // A fresh unit with `part` on its socket (answering `deviceId` when set).
  void Socket(const std::string& part, uint16_t deviceId = 0) {
    bench->Reset();
    unit = std::make_shared<debugunit::Unit>();
    unit->AttachTarget(debugunit::Target::FromDatabase(part));
    ASSERT_TRUE(unit->GetTarget());
    if (deviceId) unit->GetTarget()->SetDeviceId(deviceId);
    bench->Attach(unit);
  }
  debugunit::Target& Chip() { return *unit->GetTarget(); }
  // The unit's commands with `code` so far (0x54 runs the target).
  size_t Commands(uint8_t code) {
    size_t n = 0;
    for (const auto& command : unit->GetRecord().commands) n += command.code == code;
    return n;
  }
  // The list file's text at a line (1 the first).
  std::string ListLine(int line) {
    std::istringstream in(testsupport::ReadFile(run->ListFileName()));
    std::string text;
    for (int i = 0; i < line && std::getline(in, text);) ++i;
    return text;
  }

  void Enable() {
    session->EnableDebugger();
    ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
  }

  // The first address gpvo's line table gives for a line of the program
  // (the program compiled with a COFF file).
  uint32_t GpvoAddress(int line) {
    testsupport::RunCaptured({"gpvo", Base() + ".cof"}, dir / "gpvo.txt");
    std::istringstream in(testsupport::ReadFile(dir / "gpvo.txt"));
    static const std::regex row(R"(^(\d+)\s+(0x[0-9a-fA-F]+|\d+)\s+(\S+))");
    bool table = false;
    std::smatch m;
    for (std::string text; std::getline(in, text);) {
      if (text.rfind("Line Number Table", 0) == 0) table = true;
      if (table && std::regex_search(text, m, row) && std::stoi(m[1]) == line &&
          m[3].str().size() >= 3 && m[3].str().substr(m[3].str().size() - 3) == "p.c")
        return uint32_t(std::stoul(m[2], nullptr, 0));
    }
    ADD_FAILURE() << "gpvo has no line " << line;
    return 0;
  }

  // gpsim running the HEX the compiler wrote to `address`.
  pic12::RunResult Gpsim(uint32_t address) {
    const pic12::Part& part = *pic12::FindPart("12F508");
    pic12::ProgramWords words;
    for (const auto& [a, value] : Chip().Memory())
      if (a < uint32_t(part.programWords)) words[a] = uint16_t(value);
    return pic12::RunInGpsim(part, words, pic12::StopAt(uint16_t(address)));
  }

  // The RAM window's image is the chip's RAM: every cell the driver calls
  // real but INDF; PCL (the driver's last stop) is left to the caller.
  void ExpectRamImageIsTheChips() {
    dbg::TRamImage& ram = session->Ram();
    ASSERT_TRUE(ram.ActivateSession()) << "as the RAM window does";
    ASSERT_TRUE(ram.ReadAllRam(true));
    ASSERT_EQ(ram.LastAddress(), 0x1F);
    for (int a = 0; a <= ram.LastAddress(); ++a) {
      SCOPED_TRACE(a);
      EXPECT_EQ(ram.Valid(a), a != 0) << "INDF is no memory";
      if (a != 0 && a != 2) {
        EXPECT_EQ(ram.Byte(a, dbg::TRamImage::kImage), Chip().ReadRam(uint32_t(a)));
      }
    }
  }

  plat::FakeClock clock;
  plat::ScopedClock scoped{&clock};
  plat::DynamicLibrary bridge;
  debugunit::Bench* bench = nullptr;
  std::shared_ptr<debugunit::Unit> unit;
};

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
  view.onDisplay = [&] {
    if (session->Display().pane[2].find('%') != std::string::npos) unit->Arm(Fault::Unplug);
  };
  session->EnableDebugger();
  view.onDisplay = nullptr;
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"error: Could not write to target ROM: No response from the device."});
  EXPECT_EQ(int(session->SessionState()), int(dbg::dsNotReady));
  session->StopDebugger(true, nullptr);
}

// A breakpoint on a C line is set where gpvo's line table puts the line;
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
    Enable();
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
    documents.cursorLine = kLoopLine;
    run->RunToCursor();
    EXPECT_EQ(uint32_t(session->pc), loop);
    session->StopDebugger(true, nullptr);
  }
}

// Calls `action` from the pump's `count`-th round.
void AfterPumps(int count, std::function<void()> action) {
  QTimer::singleShot(0, [count, action] {
    if (count <= 1) action();
    else AfterPumps(count - 1, action);
  });
}

// A run the program never ends: Halt from inside the blocked run stops it
// where the chip stands; Disable from inside it ends the session.
TEST_F(EndToEnd, HaltAndDisableEndAnEndlessRun) {
  int argc = 1;
  char name[] = "ide_debugger_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);  // the driver's pump runs its events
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

}  // namespace
