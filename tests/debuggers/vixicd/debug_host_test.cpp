// Debug sessions through the USB driver library as a host loads it: the
// stand-in bridge library, the host's virtual clock and pump, and the
// simulated unit's device database with debugger-interface records. The
// 12-bit parts run in the simulated unit on the rig's simulator and gpsim
// runs the same program as the oracle; the 14-bit parts walk their program
// over a data memory built from the part's maps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "dbg_api.h"
#include "debug_database.h"
#include "debugunit.h"
#include "host_hooks.h"
#include "kx_chipr.h"
#include "kx_dirs.h"
#include "pic12_gpsim.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

using debugunit::Fault;

#define DRIVER_EXPORTS(X)                                                                                            \
  X(DBG_ESTABLISH_COMMUNICATION1)                                                                                    \
  X(DBG_FORCE_CHIP) X(DBG_DOWNLOAD_TO_TARGET1) X(DBG_RESET) X(DBG_GO1) X(DBG_GO2) X(DBG_STEP) X(DBG_STEP2) X(DBG_STOP) \
  X(DBG_SET_BREAK1) X(DBG_CLEAR_BREAK1) X(DBG_SET_BREAK_MODE) X(DBG_SET_RAM_BREAK) X(DBG_CLEAR_RAM_BREAK)         \
  X(DBG_READ_RAM) X(DBG_WRITE_RAM)                                                                                   \
  X(DBG_VALID_RAM) X(DBG_READ_STACK) X(DBG_SET_TARGET_OUTPUT) X(DBG_SEND_TARGET_INPUT) X(DBG_GET_DEVICE_ID)          \
  X(DBG_READ_ROM) X(DBG_WRITE_ROM) X(DBG_READ_EEPROM) X(DBG_WRITE_EEPROM) X(dbg_test_read_prog_data)           \
  X(DBG_HALT) X(DBG_RUN) X(DBG_MCLR_VDD) X(DBG_READ_VDD) X(DBG_GET_CLOCK_SPEED) X(DBG_CALIBRATE_TARGET)

#define EXPORT_TYPE(name) using name##_t = decltype(&::name);
DRIVER_EXPORTS(EXPORT_TYPE)
#undef EXPORT_TYPE

// The exports, bound by name as a host binds them.
struct Exports {
#define FIELD(name) name##_t name = nullptr;
  DRIVER_EXPORTS(FIELD)
#undef FIELD
};

struct Err {
  uint8_t bytes[256] = {};
  int32_t capacity = 255;
  std::string Text() const { return std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0]); }
};

struct Pascal {
  explicit Pascal(const std::string& text) {
    bytes[0] = uint8_t(std::min<size_t>(text.size(), 255));
    text.copy(reinterpret_cast<char*>(bytes + 1), bytes[0]);
  }
  uint8_t bytes[256];
};

// One user-data folder for the whole program: a driver library that stays
// loaded keeps the folder it found.
const std::string& ConfigHome() {
  static testsupport::TempDir* home = new testsupport::TempDir;  // outlives every test
  return home->path();
}

// The target output the host's callback saw.
std::string output;
extern "C" void CollectOutput(uint8_t character) { output += char(character); }

class DebugSession : public ::testing::Test {
 protected:
  void SetUp() override {
    scoped_ = std::make_unique<plat::ScopedClock>(&hosthooks::clock);
    hosthooks::pumpHook = nullptr;
    output.clear();
  }

  void TearDown() override {
    hosthooks::pumpHook = nullptr;
    driver_.Close();
    unsetenv("SUITE_D2XX");
    if (bench_) bench_->Reset();
    unsetenv("XDG_CONFIG_HOME");
    kx::ResetDirs();
  }

  // The fixture database (changed by `edit`), a unit with `part` on its
  // socket (none for ""), the library loaded and a session opened; parts
  // without a device id are forced by name.
  void Start(const std::string& part, debugunit::UnitSettings settings = {},
             const debugunit::InterfaceEdit& edit = nullptr) {
    ASSERT_FALSE(debugunit::InstallDebugDatabase(ConfigHome(), edit).empty());
    const std::string provider = std::string(SUITE_BUILD_DIR) + "/tests/d2xxsim.so";
    ASSERT_TRUE(bridge_.Open(provider)) << bridge_.Error();
    bench_ = bridge_.Bind<debugunit::Bench* (*)()>("debugunit_bench")();
    bench_->Reset();
    unit = std::make_shared<debugunit::Unit>(settings);
    if (!part.empty()) {
      unit->AttachTarget(debugunit::Target::FromDatabase(part));
      ASSERT_TRUE(unit->GetTarget()) << part;
    }
    debugunit::VirtualDevice device;
    device.productId = productId;
    bench_->Attach(unit, device);
    setenv("SUITE_D2XX", provider.c_str(), 1);
    ASSERT_TRUE(driver_.Open(std::string(SUITE_ROOT_DIR) + "/dll/vixmirelo.so")) << driver_.Error();
#define BIND(name)                                   \
  x.name = driver_.Bind<name##_t>(#name);            \
  ASSERT_NE(x.name, nullptr) << #name;
    DRIVER_EXPORTS(BIND)
#undef BIND
    Err err;
    const Pascal settingsFile(dir.Write("tesk.ini", "[VOZ-UZA]\nBAUD_RATE=115200\n" + moreSettings));
    ASSERT_TRUE(x.DBG_ESTABLISH_COMMUNICATION1(settingsFile.bytes, err.bytes, err.capacity)) << err.Text();
    if (!part.empty() && unit->GetTarget()->Family() == 0) {
      ASSERT_TRUE(x.DBG_FORCE_CHIP(Pascal(part).bytes, err.bytes, err.capacity)) << err.Text();
    }
  }

  // gpasm's HEX file of the program for `part`.
  std::string Assemble(const std::string& part, const std::string& body) {
    const std::string source = dir.Write("prog.asm", "  processor " + part.substr(3) + "\n" + body + "  end\n");
    EXPECT_EQ(testsupport::RunCaptured({"gpasm", source, "-o", dir / "prog.hex"}, dir / "gpasm.txt"), 0)
        << testsupport::ReadFile(dir / "gpasm.txt");
    return dir / "prog.hex";
  }

  // A debug download: true with `debug` as the library returned it.
  bool DebugDownload(const std::string& file, uint8_t& debug, Err& err) {
    debug = 1;
    return x.DBG_DOWNLOAD_TO_TARGET1(Pascal(file).bytes, &debug, nullptr, err.bytes, err.capacity, 1);
  }

  // The program downloaded for debugging and the target reset into it.
  void StartDebugging(const std::string& part, const std::string& body, debugunit::UnitSettings settings = {}) {
    Start(part, settings);
    const std::string file = Assemble(part, body);
    Err err;
    uint8_t debug = 0;
    ASSERT_TRUE(DebugDownload(file, debug, err)) << err.Text();
    ASSERT_EQ(debug, 1);
    ASSERT_TRUE(x.DBG_RESET(err.bytes, err.capacity)) << err.Text();
  }

  struct Stop {
    bool ok = false;
    int32_t address = -1;
    uint16_t reg = 0xFFFF;
    uint8_t breakHit = 0xFF;
  };
  Stop Go(Err& err, uint8_t mode = 0) {
    Stop s;
    s.ok = x.DBG_GO2(&s.address, &s.reg, &s.breakHit, err.bytes, err.capacity, mode);
    return s;
  }

  // A run that DBG_STOP, called from the host's pump at its `atPump`-th
  // round, ends.
  Stop GoUntilTheHostStops(Err& err, int atPump = 50, uint8_t mode = 0) {
    int pumps = 0;
    hosthooks::pumpHook = [&] {
      if (++pumps == atPump) {
        Err e;
        EXPECT_TRUE(x.DBG_STOP(e.bytes, e.capacity)) << e.Text();
      }
    };
    const Stop s = Go(err, mode);
    hosthooks::pumpHook = nullptr;
    return s;
  }

  uint32_t Word(uint32_t address) { return unit->GetTarget()->ProgramUnit(address); }
  size_t Sent() { return unit->GetRecord().commands.size(); }
  // The commands with `code` from the `from`-th on.
  std::vector<debugunit::Record::Command> SentSince(size_t from, uint8_t code) {
    std::vector<debugunit::Record::Command> found;
    const auto& commands = unit->GetRecord().commands;
    for (size_t i = from; i < commands.size(); ++i)
      if (commands[i].code == code) found.push_back(commands[i]);
    return found;
  }
  // The address of a label in the symbol table of gpasm's listing.
  uint32_t Label(const std::string& name) {
    std::istringstream lines(testsupport::ReadFile(dir / "prog.lst"));
    const std::regex line("^" + name + "\\s+([0-9A-Fa-f]{8})\\s*$");
    std::smatch m;
    for (std::string text; std::getline(lines, text);)
      if (std::regex_search(text, m, line)) return uint32_t(std::stoul(m[1], nullptr, 16));
    ADD_FAILURE() << "no label " << name;
    return 0;
  }

  testsupport::TempDir dir;
  Exports x;
  std::shared_ptr<debugunit::Unit> unit;
  uint16_t productId = 0xF9D0;  // of the unit's bridge chip
  std::string moreSettings;     // lines of the driver's settings section

 private:
  std::unique_ptr<plat::ScopedClock> scoped_;
  plat::DynamicLibrary bridge_, driver_;
  debugunit::Bench* bench_ = nullptr;
};

// ---- 12-bit parts against gpsim ----

// A loop with a call, indirect writes through FSR (bank 1 on the 16F505)
// and a last W of 0x3C; the executive's W cell 0x1F stays unused. Its
// CLRF TMR0 has the word of the 14-bit core's breakpoint trap.
std::string TwelveBitProgram(uint8_t fsr) {
  return "  org 0\n  clrf 1\n  movlw 5\n  movwf 0x10\nloop\n  call sub\n  decfsz 0x10, f\n  goto loop\n  movlw " +
         std::to_string(fsr) +
         "\n  movwf 4\n  movlw 0xAB\n  movwf 0\n  movlw 0x3C\nstop\n  goto stop\nsub\n  incf 0x11, f\n  retlw 7\n";
}

struct TwelveBitCase {
  const char* part;
  uint8_t fsr;
};
const TwelveBitCase kTwelveBit[] = {{"PIC12F508", 0x15}, {"PIC16F505", 0x35}};

// The program memory gpsim gets: everything the target holds below its
// configuration (the calibration word at the reset vector included).
pic12::ProgramWords TargetProgram(debugunit::Target& target, const pic12::Part& part) {
  pic12::ProgramWords words;
  for (const auto& [address, value] : target.Memory())
    if (address < uint32_t(part.programWords)) words[address] = uint16_t(value);
  return words;
}

// The addresses gpsim executes, step by step from power-up.
std::vector<uint32_t> GpsimSteps(const pic12::Part& part, const pic12::ProgramWords& words, int steps,
                                 testsupport::TempDir& dir) {
  const std::string hex = dir.Write("steps.hex", pic12::WriteInhx8m(part, words));
  std::string script = "load " + hex + "\n";
  for (int i = 0; i < steps; ++i) script += "step\n";
  const std::string scriptPath = dir.Write("steps.stc", script + "quit\n");
  testsupport::RunCaptured({"gpsim", "-i", "-p", std::string(part.gpsimName), "-c", scriptPath}, dir / "steps.out");
  std::istringstream lines(testsupport::ReadFile(dir / "steps.out"));
  static const std::regex executed(R"(^0x[0-9A-Fa-f]+ p1\w+ 0x([0-9A-Fa-f]{4}) 0x)");
  std::vector<uint32_t> addresses;
  std::smatch m;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_search(line, m, executed)) addresses.push_back(uint32_t(std::stoul(m[1], nullptr, 16)));
  return addresses;
}

// Debug-downloaded, run to a breakpoint at a label: the stop, the register
// value and every RAM address are gpsim's at the same stop. INDF (never read
// by the executive) reads 0, the executive's W cell holds W and PCL the
// stop's low byte (gpsim's PCL is one past it: the fetch has counted it).
// Left out: TMR0, which gpsim counts from the instruction clock although
// OPTION selects the T0CKI pin at reset, and STATUS's TO and PD, which
// gpsim clears at its start (the rig's simulator compares them the same way).
TEST_F(DebugSession, TwelveBitPartsStopWhereGpsimStops) {
  for (const TwelveBitCase& c : kTwelveBit) {
    SCOPED_TRACE(c.part);
    StartDebugging(c.part, TwelveBitProgram(c.fsr));
    const uint32_t stop = Label("stop");
    Err err;
    ASSERT_TRUE(x.DBG_SET_BREAK1(int32_t(stop), err.bytes, err.capacity, 1, 0)) << err.Text();
    const Stop s = Go(err);
    ASSERT_TRUE(s.ok) << err.Text();
    EXPECT_EQ(s.breakHit, 1);
    EXPECT_EQ(s.address, int32_t(stop));

    const pic12::Part& part = *pic12::FindPart(std::string(c.part).substr(3));
    const pic12::RunResult gpsim = pic12::RunInGpsim(part, TargetProgram(*unit->GetTarget(), part), pic12::StopAt(uint16_t(stop)));
    ASSERT_TRUE(gpsim.ok) << gpsim.error;
    ASSERT_TRUE(gpsim.reachedStop);
    EXPECT_EQ(s.reg, gpsim.w) << "the register value is W, its high byte 0";

    const uint16_t size = uint16_t(part.RamSize());
    std::vector<uint8_t> ram(size + 1, 0xEE), valid(size + 1, 0xEE);
    ASSERT_TRUE(x.DBG_READ_RAM(0, size, ram.data(), err.bytes, err.capacity)) << err.Text();
    ASSERT_TRUE(x.DBG_VALID_RAM(0, size, valid.data(), err.bytes, err.capacity)) << err.Text();
    const uint16_t wCell = debugunit::FindDebugInterface(c.part)->wCell;
    constexpr uint8_t kStatusCompared = 0x67;  // PA1, PA0, Z, DC, C
    for (uint16_t a = 0; a < size; ++a) {
      const uint8_t offset = a & 0x1F;
      EXPECT_EQ(valid[a], offset == 0 ? 0 : 1) << "address " << a;
      if (offset == 1) continue;
      uint8_t expected = offset == 0 ? 0 : offset == 2 ? uint8_t(stop) : a == wCell ? gpsim.w : gpsim.ram[a];
      const uint8_t mask = offset == 3 ? kStatusCompared : 0xFF;
      EXPECT_EQ(ram[a] & mask, expected & mask) << "address " << a;
    }
    EXPECT_EQ(ram[size], 0xEE) << "nothing past the count";
    EXPECT_EQ(valid[size], 0xEE);
    TearDown();
  }
}

// Single steps from the reset follow gpsim's program counter.
TEST_F(DebugSession, TwelveBitStepsFollowGpsim) {
  for (const TwelveBitCase& c : kTwelveBit) {
    SCOPED_TRACE(c.part);
    StartDebugging(c.part, TwelveBitProgram(c.fsr));
    const pic12::Part& part = *pic12::FindPart(std::string(c.part).substr(3));
    constexpr int kSteps = 50;
    const std::vector<uint32_t> trace = GpsimSteps(part, TargetProgram(*unit->GetTarget(), part), kSteps + 2, dir);
    ASSERT_EQ(trace.size(), size_t(kSteps + 2));
    ASSERT_EQ(trace[0], part.ResetAddress()) << "gpsim runs the reset word first";
    Err err;
    for (int k = 1; k <= kSteps; ++k) {
      int32_t pc = -1;
      uint8_t reg = 0;
      ASSERT_TRUE(x.DBG_STEP(&pc, &reg, 0, err.bytes, err.capacity)) << err.Text();
      ASSERT_EQ(uint32_t(pc), trace[size_t(k) + 1]) << "step " << k;
    }
    TearDown();
  }
}

// ---- the executive ----

const char kLoop877A[] = "  __config 0x3772\n  org 0\n  movlw 0x12\n  movwf 0x20\nloop\n  incf 0x21, f\n  goto loop\n";

// A debug download leaves the record's executive in program memory, the
// 14-bit debug vector at word 0x2004, and the target unpowered.
TEST_F(DebugSession, DebugDownloadWritesTheExecutiveAndItsVector) {
  for (const char* part : {"PIC16F877A", "PIC12F508"}) {
    SCOPED_TRACE(part);
    Start(part);
    const std::string file = Assemble(part, std::string(part) == "PIC16F877A" ? kLoop877A : TwelveBitProgram(0x15));
    Err err;
    uint8_t debug = 0;
    ASSERT_TRUE(DebugDownload(file, debug, err)) << err.Text();
    EXPECT_EQ(debug, 1);
    EXPECT_FALSE(unit->GetRecord().vppOn);
    const debugunit::DebugInterface& i = *debugunit::FindDebugInterface(part);
    const std::vector<uint16_t> words = debugunit::ExecutiveWords(i);
    for (size_t k = 0; k < words.size(); ++k) ASSERT_EQ(Word(i.execStart + uint32_t(k)), words[k]) << k;
    if (i.wordMask == 0x3FFF) {
      EXPECT_EQ(Word(0x2004), 0x2800u | (i.execStart & 0x7FF));
    }
    EXPECT_EQ(Word(0), i.wordMask == 0x3FFF ? 0x3012u : 0x061u) << "the program is there too";
    TearDown();
  }
}

// A part the database holds no executive for: the debug download and the
// reset say so, naming the part, and nothing is written.
TEST_F(DebugSession, NoExecutiveNoDebugSession) {
  struct Case {
    const char* what;
    debugunit::InterfaceEdit edit;
  };
  const Case cases[] = {{"no interface record", [](const std::string& part, kx::TIcdRecord& r) {
                           if (part == "PIC16F877A") r.SetU8(kx::TIcdRecord::kId, 99);
                         }},
                        {"an executive of size 0", [](const std::string& part, kx::TIcdRecord& r) {
                           if (part == "PIC16F877A") r.SetU16(kx::TIcdRecord::kExecSize, 0);
                         }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start("PIC16F877A", {}, c.edit);
    const std::string file = Assemble("PIC16F877A", kLoop877A);
    Err err;
    uint8_t debug = 0;
    EXPECT_FALSE(DebugDownload(file, debug, err));
    EXPECT_EQ(err.Text(), "The device database holds no debug executive for PIC16F877A");
    EXPECT_TRUE(unit->GetTarget()->Memory().empty());
    EXPECT_FALSE(unit->GetRecord().vppOn);
    EXPECT_FALSE(x.DBG_RESET(err.bytes, err.capacity));
    EXPECT_EQ(err.Text(), "Could not enter debug mode: The device database holds no debug executive for PIC16F877A");
    TearDown();
  }
}

// An executive larger than the record's image is refused before anything is written.
TEST_F(DebugSession, AnExecutiveLargerThanItsImageIsRefused) {
  Start("PIC16F877A", {}, [](const std::string& part, kx::TIcdRecord& r) {
    if (part == "PIC16F877A") r.SetU16(kx::TIcdRecord::kExecSize, 0x800);
  });
  const std::string file = Assemble("PIC16F877A", kLoop877A);
  Err err;
  uint8_t debug = 0;
  EXPECT_FALSE(DebugDownload(file, debug, err));
  EXPECT_EQ(err.Text(),
            "The debug executive of PIC16F877A is larger than the image of its interface record PIC16F877A debug");
  EXPECT_TRUE(unit->GetTarget()->Memory().empty());
}

// ---- runs and halts ----

// PCL reads the low byte of where the chip stands: at the reset address
// right after the debug reset, then where a step leaves it.
TEST_F(DebugSession, PclFollowsTheChipFromTheDebugReset) {
  for (const char* part : {"PIC12F508", "PIC16F877A"}) {
    SCOPED_TRACE(part);
    StartDebugging(part, std::string(part) == "PIC12F508" ? TwelveBitProgram(0x15) : kLoop877A);
    const debugunit::Target& target = *unit->GetTarget();
    Err err;
    uint8_t pcl = 0xEE;
    ASSERT_TRUE(x.DBG_READ_RAM(2, 1, &pcl, err.bytes, err.capacity)) << err.Text();
    EXPECT_EQ(target.Pc(), 0u);
    EXPECT_EQ(pcl, 0) << "after the debug reset";
    int32_t pc = -1;
    uint8_t reg = 0;
    ASSERT_TRUE(x.DBG_STEP(&pc, &reg, 0, err.bytes, err.capacity)) << err.Text();
    ASSERT_TRUE(x.DBG_READ_RAM(2, 1, &pcl, err.bytes, err.capacity)) << err.Text();
    EXPECT_EQ(pcl, uint8_t(target.Pc())) << "after a step";
    EXPECT_EQ(pcl, 1);
    TearDown();
  }
}

// The host's handler stops a run that has no breakpoint: break-hit 0 and
// the address where the unit halted the target. While the run waits, the
// exports without a lock answer from the chip or refuse and send nothing;
// with the user stream on the unit reports the halt, which the library
// takes in before the halt command.
TEST_F(DebugSession, StopFromTheHostsHandlerEndsARun) {
  for (uint8_t mode : {0, 1}) {
    SCOPED_TRACE(int(mode));
    StartDebugging("PIC16F877A", kLoop877A);
    unit->GetTarget()->WriteRam(0x20, 0x12);
    const uint32_t loop = Label("loop");
    int pumps = 0;
    size_t sentBefore = 0;
    std::vector<std::string> answers;
    hosthooks::pumpHook = [&] {
      if (++pumps == 50) {
        sentBefore = Sent();
        Err e;
        uint8_t value = 1, ids[256] = {};
        answers.push_back(x.DBG_WRITE_RAM(0x20, 1, &value, e.bytes, e.capacity) ? "written" : e.Text());
        answers.push_back(x.DBG_GET_DEVICE_ID(2, ids, 255, e.bytes, e.capacity) ? "ids" : e.Text());
        answers.push_back(x.DBG_SEND_TARGET_INPUT('a', e.bytes, e.capacity) ? "queued" : e.Text());
        answers.push_back(Sent() == sentBefore ? "nothing sent" : "sent");
      }
      if (pumps == 60) {
        Err e;
        answers.push_back(x.DBG_STOP(e.bytes, e.capacity) ? "stopped" : e.Text());
      }
    };
    Err err;
    const Stop s = Go(err, mode);
    hosthooks::pumpHook = nullptr;
    ASSERT_TRUE(s.ok) << err.Text();
    EXPECT_EQ(s.breakHit, 0);
    EXPECT_EQ(uint32_t(s.address), unit->GetTarget()->Pc());
    EXPECT_TRUE(s.address == int32_t(loop) || s.address == int32_t(loop + 1)) << s.address;
    EXPECT_EQ(answers, (std::vector<std::string>{"The target is running", "The target is running", "queued",
                                                 "nothing sent", "stopped"}));
    EXPECT_EQ(SentSince(0, 0x53).size(), 1u);
    // The link is in step afterwards: the next exchange reads its own reply.
    uint8_t cell = 0;
    EXPECT_TRUE(x.DBG_READ_RAM(0x20, 1, &cell, err.bytes, err.capacity)) << err.Text();
    EXPECT_EQ(cell, 0x12);
    TearDown();
  }
}

// A stop asked for at the first rounds of the host's pump, while the run
// command is still on its way, ends the run as well.
TEST_F(DebugSession, AStopRightAfterTheRunCommandEndsTheRun) {
  for (uint8_t mode : {0, 1})
    for (int atPump : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << ", pump " << atPump);
      StartDebugging("PIC16F877A", kLoop877A);
      Err err;
      const Stop s = GoUntilTheHostStops(err, atPump, mode);
      ASSERT_TRUE(s.ok) << err.Text();
      EXPECT_EQ(s.breakHit, 0);
      EXPECT_EQ(uint32_t(s.address), unit->GetTarget()->Pc());
      EXPECT_FALSE(unit->GetTarget()->Running()) << "the target is halted";
      TearDown();
    }
}

// A unit that reports the run it starts (program counter 0xFFFFFF) is
// polled until the target stops at the breakpoint.
TEST_F(DebugSession, AStatusPacketSayingRunningSwitchesToPolling) {
  debugunit::UnitSettings settings;
  settings.announceRun = true;
  StartDebugging("PIC16F877A", kLoop877A, settings);
  const size_t before = Sent();
  Err err;
  const uint32_t loop = Label("loop");
  ASSERT_TRUE(x.DBG_SET_BREAK1(int32_t(loop + 1), err.bytes, err.capacity, 1, 0)) << err.Text();
  const Stop s = Go(err);
  ASSERT_TRUE(s.ok) << err.Text();
  EXPECT_EQ(s.breakHit, 1);
  EXPECT_EQ(s.address, int32_t(loop + 1));
  EXPECT_EQ(s.reg >> 8, 0) << "one byte of register on the 14-bit core";
  EXPECT_GE(SentSince(before, 0x56).size(), 1u);
}

// ---- breakpoints ----

// Software breakpoints put 0x0061 into program memory (as the whole
// four-word group on the parts that write four words at a time), a run
// stops on one and the next run steps over it first; clearing restores the
// program's word.
TEST_F(DebugSession, SoftwareBreakpointsPatchProgramMemory) {
  struct Case {
    const char* part;
    uint32_t group;
  };
  for (const Case c : {Case{"PIC16F628A", 4}, Case{"PIC12F675", 1}, Case{"PIC12F508", 1}}) {
    SCOPED_TRACE(c.part);
    StartDebugging(c.part, "  org 0\n  clrf 1\n  clrf 0x10\nloop\n  incf 0x10, f\n  goto loop\n");
    const uint32_t loop = Label("loop");
    const uint32_t word = Word(loop);
    Err err;
    ASSERT_TRUE(x.DBG_SET_BREAK_MODE(1, err.bytes, err.capacity)) << err.Text();
    const size_t before = Sent();
    ASSERT_TRUE(x.DBG_SET_BREAK1(int32_t(loop), err.bytes, err.capacity, 1, 0)) << err.Text();
    EXPECT_EQ(Word(loop), 0x0061u);
    const auto writes = SentSince(before, 0x64);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].payload.size(), 3 + 2 * c.group);
    EXPECT_EQ(uint8_t(writes[0].payload[0]) % c.group, 0u) << "aligned to the group";
    for (int run = 1; run <= 2; ++run) {
      const Stop s = Go(err);
      ASSERT_TRUE(s.ok) << err.Text();
      EXPECT_EQ(s.breakHit, 1);
      EXPECT_EQ(s.address, int32_t(loop)) << "run " << run;
    }
    ASSERT_TRUE(x.DBG_CLEAR_BREAK1(int32_t(loop), err.bytes, err.capacity, 1)) << err.Text();
    EXPECT_EQ(Word(loop), word);
    TearDown();
  }
}

// One hardware breakpoint: a second is refused with the capacity, one
// outside program memory is refused, address -1 clears them all, and
// setting the break mode the chip has sends nothing.
TEST_F(DebugSession, HardwareBreakpointLimits) {
  StartDebugging("PIC16F877A", kLoop877A);
  Err err;
  EXPECT_FALSE(x.DBG_SET_BREAK1(0x2000, err.bytes, err.capacity, 1, 0));
  EXPECT_EQ(err.Text(), "Could not add breakpoint address: 00002000, it is outside program memory");
  EXPECT_TRUE(x.DBG_SET_BREAK1(0x10, err.bytes, err.capacity, 1, 0)) << err.Text();
  EXPECT_FALSE(x.DBG_SET_BREAK1(0x11, err.bytes, err.capacity, 1, 0));
  EXPECT_EQ(err.Text(), "The target chip does not support more than 1 breakpoints");
  const size_t before = Sent();
  EXPECT_TRUE(x.DBG_SET_BREAK_MODE(0, err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(Sent(), before) << "an unchanged break mode sends nothing";
  EXPECT_TRUE(x.DBG_CLEAR_BREAK1(-1, err.bytes, err.capacity, 1)) << err.Text();
  EXPECT_TRUE(x.DBG_SET_BREAK1(0x11, err.bytes, err.capacity, 1, 0)) << err.Text();
  EXPECT_FALSE(x.DBG_CLEAR_BREAK1(0x12, err.bytes, err.capacity, 1));
  EXPECT_EQ(err.Text(), "Could not remove, breakpoint address: 00000012 was not set");
  const uint8_t none[4] = {};
  EXPECT_FALSE(x.DBG_SET_RAM_BREAK(0x20, none[0], none[1], err.bytes, err.capacity, none[2], none[3]));
}

// ---- RAM through the aliases ----

// Every address of the four banks, read through the interface record's
// rows, gives what the simulated data memory (built from the part's RAM
// and register maps) holds there; a write through a mirror reaches its cell.
TEST_F(DebugSession, RamAcrossAllBanksAgreesWithTheTargetsMemory) {
  for (const char* part : {"PIC16F877A", "PIC16F628A"}) {
    SCOPED_TRACE(part);
    const std::string config = std::string(part) == "PIC16F877A" ? "  __config 0x3772\n" : "";
    StartDebugging(part, config + "  org 0\nloop\n  nop\n  goto loop\n");
    debugunit::Target& target = *unit->GetTarget();
    // STATUS and FSR stay 0 (INDF reaches nothing); every other cell gets
    // the value of the last address written that reaches it.
    for (uint32_t a = 0; a < 0x200; ++a)
      if ((a & 0x7F) != 0x03 && (a & 0x7F) != 0x04) target.WriteRam(a, uint8_t(a * 7 + 1));
    target.SetW(0x42);
    Err err;
    ASSERT_TRUE(x.DBG_SET_BREAK1(1, err.bytes, err.capacity, 1, 0)) << err.Text();
    ASSERT_TRUE(Go(err).ok) << err.Text();
    std::vector<uint8_t> ram(0x200), valid(0x200);
    ASSERT_TRUE(x.DBG_READ_RAM(0, 0x200, ram.data(), err.bytes, err.capacity)) << err.Text();
    ASSERT_TRUE(x.DBG_VALID_RAM(0, 0x200, valid.data(), err.bytes, err.capacity)) << err.Text();
    const uint16_t wCell = debugunit::FindDebugInterface(part)->wCell;
    for (uint32_t a = 0; a < 0x200; ++a) {
      const bool indf = (a & 0x7F) == 0;
      EXPECT_EQ(ram[a], indf ? 0 : target.ReadRam(a)) << std::hex << "address 0x" << a;
      EXPECT_EQ(valid[a], !indf && target.RamImplemented(a) ? 1 : 0) << std::hex << "address 0x" << a;
    }
    EXPECT_EQ(ram[wCell], 0x42) << "the executive's W cell";
    const uint8_t value = 0x5A;
    ASSERT_TRUE(x.DBG_WRITE_RAM(0x1F0, 1, &value, err.bytes, err.capacity)) << err.Text();
    EXPECT_EQ(target.ReadRam(0x70), 0x5A) << "0x1F0 is 0x70";
    TearDown();
  }
}

// ---- PIC18 and the 24-bit core ----

// Every address of the rows' ranges reads through the aliases as the
// simulated RAM holds it.
void ExpectRamAsTheTargetHolds(const Exports& x, debugunit::Target& target, uint16_t from, uint16_t count) {
  for (uint32_t a = from; a < uint32_t(from) + count; ++a) target.WriteRam(a, uint8_t(a * 7 + 1));
  std::vector<uint8_t> ram(count);
  Err err;
  ASSERT_TRUE(x.DBG_READ_RAM(from, count, ram.data(), err.bytes, err.capacity)) << err.Text();
  for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(ram[i], target.ReadRam(from + i)) << std::hex << from + i;
}

// A PIC18 session: debug download and reset, a run to a hardware
// breakpoint (its address in the executive's cells as well), RAM through
// the aliases, a run to a software breakpoint patched into its row, and
// DBG_STOP from the host's pump ending a run without breakpoints.
TEST_F(DebugSession, Pic18SessionToBreakpointsAndRam) {
  StartDebugging("PIC18F452", "  org 0\nloop\n  incf 0x20, f, 0\n  nop\nthere\n  nop\n  nop\n  bra loop\n");
  debugunit::Target& target = *unit->GetTarget();
  const uint32_t there = Label("there");
  Err err;
  ASSERT_TRUE(x.DBG_SET_BREAK1(int32_t(there), err.bytes, err.capacity, 1, 0)) << err.Text();
  EXPECT_EQ(uint32_t(target.ReadRam(0xFB7) | target.ReadRam(0xFB8) << 8), there / 2);
  Stop s = Go(err);
  ASSERT_TRUE(s.ok) << err.Text();
  EXPECT_EQ(s.breakHit, 1);
  EXPECT_EQ(s.address, int32_t(there));
  ExpectRamAsTheTargetHolds(x, target, 0, 0x600);
  ExpectRamAsTheTargetHolds(x, target, 0xF80, 0x2D);  // below the executive's cells

  ASSERT_TRUE(x.DBG_CLEAR_BREAK1(int32_t(there), err.bytes, err.capacity, 1)) << err.Text();
  ASSERT_TRUE(x.DBG_SET_BREAK_MODE(1, err.bytes, err.capacity)) << err.Text();
  ASSERT_TRUE(x.DBG_SET_BREAK1(int32_t(there + 2), err.bytes, err.capacity, 1, 0)) << err.Text();
  EXPECT_EQ(Word(there + 2), 0xE0u);
  EXPECT_EQ(Word(there + 3), 0x00u);
  for (int run = 1; run <= 2; ++run) {
    s = Go(err);
    ASSERT_TRUE(s.ok) << err.Text();
    EXPECT_EQ(s.breakHit, 1);
    EXPECT_EQ(s.address, int32_t(there + 2)) << "run " << run;
  }
  ASSERT_TRUE(x.DBG_CLEAR_BREAK1(int32_t(there + 2), err.bytes, err.capacity, 1)) << err.Text();
  EXPECT_EQ(Word(there + 2), 0x00u) << "the nop back";

  s = GoUntilTheHostStops(err);
  ASSERT_TRUE(s.ok) << err.Text();
  EXPECT_EQ(s.breakHit, 0);
  EXPECT_EQ(uint32_t(s.address), target.Pc());
}

// Three hardware breakpoints on a PIC18 that has them: the run goes to the
// first one's address, and the executive also stops at the address in the
// second set's cells, which comes first.
TEST_F(DebugSession, Pic18StopsAtEachHardwareBreakpoint) {
  StartDebugging("PIC18F4520", "  org 0\n  nop\n  nop\nfirst\n  nop\n  nop\nsecond\n  nop\nloop\n  bra loop\n");
  const uint32_t first = Label("first"), second = Label("second");
  Err err;
  ASSERT_TRUE(x.DBG_SET_BREAK1(int32_t(second), err.bytes, err.capacity, 1, 0)) << err.Text();
  ASSERT_TRUE(x.DBG_SET_BREAK1(int32_t(first), err.bytes, err.capacity, 2, 0)) << err.Text();
  EXPECT_EQ(unit->GetTarget()->ReadRam(0xFB4), 0x10) << "set 2 carries bit 20";
  Stop s = Go(err);
  ASSERT_TRUE(s.ok) << err.Text();
  EXPECT_EQ(s.breakHit, 1);
  EXPECT_EQ(s.address, int32_t(first));
  s = Go(err);
  ASSERT_TRUE(s.ok) << err.Text();
  EXPECT_EQ(s.address, int32_t(second));
}

// Data breakpoints on a PIC18: the run stops after the instruction whose
// access matches a set's control word: kind 2 only when the value written
// equals the set's value, kind 3 on any access to the address.
TEST_F(DebugSession, Pic18StopsAfterAMatchingDataAccess) {
  StartDebugging("PIC18F452", "  org 0\n  nop\nfirst\n  nop\n  nop\nsecond\n  nop\n  nop\nthird\n  nop\n  nop\n");
  const uint32_t first = Label("first"), second = Label("second"), third = Label("third");
  debugunit::Target& target = *unit->GetTarget();
  target.dataAccesses = {{first, {0x123, 0x66}}, {second, {0x123, 0x55}}, {third, {0x2AB, 0x01}}};
  Err err;
  ASSERT_TRUE(x.DBG_SET_RAM_BREAK(0x123, 2, 0, err.bytes, err.capacity, 1, 0x55)) << err.Text();
  Stop s = Go(err);
  ASSERT_TRUE(s.ok) << err.Text();
  EXPECT_EQ(s.breakHit, 1);
  EXPECT_EQ(s.address, int32_t(second + 2)) << "not after the first write of another value";
  ASSERT_TRUE(x.DBG_CLEAR_RAM_BREAK(0x123, err.bytes, err.capacity, 1)) << err.Text();
  ASSERT_TRUE(x.DBG_SET_RAM_BREAK(0x2AB, 3, 0, err.bytes, err.capacity, 2, 0)) << err.Text();
  s = Go(err);
  ASSERT_TRUE(s.ok) << err.Text();
  EXPECT_EQ(s.address, int32_t(third + 2));
}

// Firmware before 2.0 cannot halt a PIC18's peripherals itself: the debug
// download sets bit 6 of 0xFD4 as HALT_PERIPHERALS says (on by default);
// newer firmware leaves the register alone.
TEST_F(DebugSession, Pic18PeripheralsHaltOnOlderFirmware) {
  struct Case {
    uint8_t major;
    const char* settings;
    uint8_t expected;
  };
  for (const Case& c : {Case{1, "", 0xC1}, Case{1, "HALT_PERIPHERALS=0\n", 0x81}, Case{2, "", 0x81}}) {
    SCOPED_TRACE(::testing::Message() << "firmware " << int(c.major) << " " << c.settings);
    debugunit::UnitSettings settings;
    settings.major = c.major;
    moreSettings = c.settings;
    Start("PIC18F452", settings);
    unit->GetTarget()->WriteRam(0xFD4, 0x81);
    Err err;
    uint8_t debug = 0;
    ASSERT_TRUE(DebugDownload(Assemble("PIC18F452", "  org 0\nloop\n  bra loop\n"), debug, err)) << err.Text();
    EXPECT_EQ(unit->GetTarget()->ReadRam(0xFD4), c.expected);
    TearDown();
  }
}

// A dsPIC30F session on a file srec_cat writes: a run to the hardware
// breakpoint, DBG_GO2's register in 16 bits from the executive's W cell,
// RAM through the aliases, a software breakpoint patched into its row, and
// DBG_STOP from the pump.
TEST_F(DebugSession, DspicSessionToBreakpointsAndRam) {
  Start("DSPIC30F2010");
  std::string code;
  for (int i = 0; i < 32; ++i) code += {'\0', '\0', '\0', '\0'};  // nop
  code += {'\xFF', '\xFF', '\x37', '\0'};                              // bra $ at 0x40
  const std::string bin = dir.Write("prog.bin", code);
  ASSERT_EQ(testsupport::RunCaptured({"srec_cat", bin, "-binary", "-o", dir / "prog.hex", "-intel",
                                      "-output_block_size=16", "-address-length=4"},
                                     ""),
            0);
  Err err;
  uint8_t debug = 0;
  ASSERT_TRUE(DebugDownload(dir / "prog.hex", debug, err)) << err.Text();
  ASSERT_EQ(debug, 1);
  ASSERT_TRUE(x.DBG_RESET(err.bytes, err.capacity)) << err.Text();
  debugunit::Target& target = *unit->GetTarget();
  ASSERT_TRUE(x.DBG_SET_BREAK1(0x10, err.bytes, err.capacity, 1, 0)) << err.Text();
  target.SetW(0x34);
  target.WriteRam(0xBFF, 0x12);
  Stop s = Go(err);
  ASSERT_TRUE(s.ok) << err.Text();
  EXPECT_EQ(s.breakHit, 1);
  EXPECT_EQ(s.address, 0x10);
  EXPECT_EQ(s.reg, 0x1234) << "the register in 16 bits";
  ExpectRamAsTheTargetHolds(x, target, 0x800, 0x3FE);  // below the W cell

  ASSERT_TRUE(x.DBG_CLEAR_BREAK1(0x10, err.bytes, err.capacity, 1)) << err.Text();
  ASSERT_TRUE(x.DBG_SET_BREAK_MODE(1, err.bytes, err.capacity)) << err.Text();
  ASSERT_TRUE(x.DBG_SET_BREAK1(0x18, err.bytes, err.capacity, 1, 0)) << err.Text();
  EXPECT_EQ(Word(0x18), 0x00E0u);
  s = Go(err);
  ASSERT_TRUE(s.ok) << err.Text();
  EXPECT_EQ(s.breakHit, 1);
  EXPECT_EQ(s.address, 0x18);
  ASSERT_TRUE(x.DBG_CLEAR_BREAK1(0x18, err.bytes, err.capacity, 1)) << err.Text();
  EXPECT_EQ(Word(0x18), 0u) << "the nop back";

  s = GoUntilTheHostStops(err);
  ASSERT_TRUE(s.ok) << err.Text();
  EXPECT_EQ(s.breakHit, 0);
  EXPECT_EQ(s.address, 0x40) << "halted in the loop";
}

// ---- the user stream ----

// The target's output reaches the host's callback in order, its request for
// input is answered by the host from inside the run, and what it pushed and
// did not pop shows in the host's stack read.
TEST_F(DebugSession, UserStreamBetweenTargetAndHost) {
  debugunit::UnitSettings settings;
  settings.userStream = {{5, debugunit::StreamText("Hi?")},       {10, debugunit::StreamPush(0x41)},
                         {11, debugunit::StreamPush(0x42)},      {12, debugunit::StreamPop()},
                         {20, debugunit::StreamInputRequest()}, {30, debugunit::StreamText("!")}};
  StartDebugging("PIC16F877A", kLoop877A, settings);
  ASSERT_TRUE(x.DBG_SET_TARGET_OUTPUT(CollectOutput));
  bool answered = false, stopped = false;
  hosthooks::pumpHook = [&] {
    Err e;
    if (!answered && output == "Hi?") answered = x.DBG_SEND_TARGET_INPUT('x', e.bytes, e.capacity);
    if (!stopped && output == "Hi?!") stopped = x.DBG_STOP(e.bytes, e.capacity);
  };
  Err err;
  const Stop s = Go(err, 1);
  hosthooks::pumpHook = nullptr;
  ASSERT_TRUE(s.ok) << err.Text();
  EXPECT_EQ(output, "Hi?!");
  EXPECT_EQ(unit->GetRecord().userInput, "x");
  uint16_t depth = 0;
  uint8_t stack[4] = {};
  ASSERT_TRUE(x.DBG_READ_STACK(&depth, stack, err.bytes, err.capacity)) << err.Text();
  ASSERT_EQ(depth, 1);
  EXPECT_EQ(stack[0], 0x41);
}

// ---- the program-memory dump ----

TEST_F(DebugSession, ProgramMemoryDump) {
  Start("PIC16F877A");
  const std::string file = Assemble("PIC16F877A", kLoop877A);
  Err err;
  uint8_t debug = 0;
  ASSERT_TRUE(x.DBG_DOWNLOAD_TO_TARGET1(Pascal(file).bytes, &debug, nullptr, err.bytes, err.capacity, 1))
      << err.Text();
  x.dbg_test_read_prog_data(0, 64, Pascal(dir / "dump.txt").bytes);
  std::string expected;
  for (uint32_t row = 0; row < 64; row += 32) {
    expected += (row ? "00000020:\t" : "00000000:\t");
    for (uint32_t a = row; a < row + 32; ++a) {
      char bytes[16];
      std::snprintf(bytes, sizeof bytes, "%02X %02X ", Word(a) & 0xFF, Word(a) >> 8);
      expected += bytes;
    }
    expected += "\r\n";
  }
  EXPECT_EQ(testsupport::ReadFile(dir / "dump.txt"), expected);
  EXPECT_FALSE(unit->GetRecord().vppOn);
  x.dbg_test_read_prog_data(0, 0, Pascal(dir / "empty.txt").bytes);
  EXPECT_TRUE(plat::FileExists(dir / "empty.txt"));
  EXPECT_EQ(testsupport::ReadFile(dir / "empty.txt"), "");
  x.dbg_test_read_prog_data(0, -5, Pascal(dir / "negative.txt").bytes);
  EXPECT_EQ(testsupport::ReadFile(dir / "negative.txt"), "");
}

TEST_F(DebugSession, ProgramMemoryDumpWithoutATargetWritesNoFile) {
  Start("");
  x.dbg_test_read_prog_data(0, 64, Pascal(dir / "dump.txt").bytes);
  EXPECT_FALSE(plat::FileExists(dir / "dump.txt"));
}

// ---- memories through the executive ----

// Program memory and data EEPROM through the running executive: written,
// read back, the ROM read with command 0x65.
TEST_F(DebugSession, MemoriesThroughTheExecutive) {
  StartDebugging("PIC16F877A", kLoop877A);
  Err err;
  const uint8_t code[4] = {0x34, 0x12, 0x78, 0x06};
  ASSERT_TRUE(x.DBG_WRITE_ROM(1, 0x300, 4, code, err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(Word(0x300), 0x1234u);
  EXPECT_EQ(Word(0x301), 0x0678u);
  const size_t before = Sent();
  uint8_t read[40] = {};
  ASSERT_TRUE(x.DBG_READ_ROM(1, 0x300, 20, read, err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(read), 4), std::string(reinterpret_cast<const char*>(code), 4));
  EXPECT_EQ(read[4], 0xFF);
  EXPECT_EQ(read[5], 0x3F) << "erased words after them";
  EXPECT_EQ(SentSince(before, 0x65).size(), 3u) << "40 bytes in pieces of 16";
  const uint8_t data[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  ASSERT_TRUE(x.DBG_WRITE_EEPROM(1, 0x10, 20, data, err.bytes, err.capacity)) << err.Text();
  uint8_t back[20] = {};
  ASSERT_TRUE(x.DBG_READ_EEPROM(1, 0x10, 20, back, err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(std::string(back, back + 20), std::string(data, data + 20));
}

// ---- faults and bad input ----

// A unit that stops answering the polls of a run, and one that refuses the
// RAM read: false with the layered text, the run over, no hang. (A run
// that only waits for the unit's report ends when the host stops it.)
TEST_F(DebugSession, FaultsDuringARunAndARamRead) {
  debugunit::UnitSettings settings;
  settings.announceRun = true;
  StartDebugging("PIC16F877A", kLoop877A, settings);
  Err err;
  ASSERT_TRUE(x.DBG_SET_BREAK1(0x100, err.bytes, err.capacity, 1, 0)) << err.Text();  // never reached: polled
  const size_t before = Sent();
  bool armed = false;
  hosthooks::pumpHook = [&] {
    // Once the run began, the unit answers no poll.
    if (!armed && !SentSince(before, 0x54).empty()) unit->Arm(Fault::NoReply, 8);
    armed = armed || !SentSince(before, 0x54).empty();
  };
  const Stop s = Go(err);
  hosthooks::pumpHook = nullptr;
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(err.Text().rfind("Could not run the target: No response from the ICD", 0), 0u) << err.Text();
  unit->Arm(Fault::None);
  uint8_t value = 7;
  EXPECT_TRUE(x.DBG_WRITE_RAM(0x20, 1, &value, err.bytes, err.capacity)) << "not running any more: " << err.Text();
  unit->Settings().refusedCommands = {0x60};
  uint8_t ram[4] = {};
  EXPECT_FALSE(x.DBG_READ_RAM(0x20, 4, ram, err.bytes, err.capacity));
  EXPECT_EQ(err.Text(), "Could not read from target's RAM: Unit in wrong mode or command not supported");
}

TEST_F(DebugSession, AnUnpluggedUnitEndsARun) {
  StartDebugging("PIC16F877A", kLoop877A);
  int pumps = 0;
  hosthooks::pumpHook = [&] {
    if (++pumps == 20) unit->Arm(Fault::Unplug);
  };
  Err err;
  const Stop s = Go(err);
  hosthooks::pumpHook = nullptr;
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(err.Text().rfind("Could not run the target: ", 0), 0u) << err.Text();
}

// Records and calls a host can get wrong: a "Use Alias" row as the last
// row read, rows past the RAM, missing buffers and callbacks, a range past
// 0xFFFF: a text or a defined result, nothing written past a buffer.
TEST_F(DebugSession, BadRowsAndBadCalls) {
  Start("PIC16F877A", {}, [](const std::string& part, kx::TIcdRecord& r) {
    if (part != "PIC16F877A") return;
    r.SetReadRow(40, {0xFFF0, 0x40, 1});  // past the RAM's end
    r.SetReadRow(47, {0x8F, 1, 6});       // its alias address is row 48
    r.SetReadRow(48, {0x20, 0, 0});
  });
  const std::string file = Assemble("PIC16F877A", kLoop877A);
  Err err;
  uint8_t debug = 0;
  ASSERT_TRUE(DebugDownload(file, debug, err)) << err.Text();
  ASSERT_TRUE(x.DBG_RESET(err.bytes, err.capacity)) << err.Text();
  std::vector<uint8_t> map(0x10001, 0xEE);
  ASSERT_TRUE(x.DBG_VALID_RAM(0xFFF0, 0x10, map.data(), err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(map[0xFFF0], 1);
  EXPECT_EQ(map[0xFFEF], 0xEE);
  EXPECT_EQ(map[0x10000], 0xEE);
  EXPECT_FALSE(x.DBG_VALID_RAM(0xFFF0, 0x20, map.data(), err.bytes, err.capacity));
  EXPECT_EQ(err.Text(), "Could not get valid RAM: the range FFF0 to 1000F goes past the RAM's last address FFFF");
  uint8_t two[3] = {0, 0, 0xEE};
  ASSERT_TRUE(x.DBG_READ_RAM(0xFFFE, 2, two, err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(two[2], 0xEE);
  EXPECT_FALSE(x.DBG_READ_RAM(0x20, 4, nullptr, err.bytes, err.capacity));
  EXPECT_EQ(err.Text(), "Could not read from target's RAM: No buffer for the data");
  EXPECT_FALSE(x.DBG_VALID_RAM(0x20, 4, nullptr, err.bytes, err.capacity));
  unit->GetTarget()->WriteRam(0x20, 0x99);
  uint8_t aliased = 0;
  ASSERT_TRUE(x.DBG_READ_RAM(0x8F, 1, &aliased, err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(aliased, 0x99) << "row 47's alias reaches row 48's address";
  EXPECT_TRUE(x.DBG_SET_TARGET_OUTPUT(nullptr));
  uint16_t depth = 9;
  EXPECT_TRUE(x.DBG_READ_STACK(&depth, nullptr, err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(depth, 0);
}

// ---- reset lines, supply, clock and calibration ----

// The supply reading by unit: 255 steps through the 6.2:1 divider of the
// 0xF9D4 unit and 0.026195 V a step on the others.
TEST_F(DebugSession, SupplyReadingsByUnit) {
  struct Case {
    uint16_t productId;
    double volts;
  };
  for (const Case c : {Case{0xF9D4, 31.0}, Case{0xF9D0, 6.679725}}) {
    SCOPED_TRACE(c.volts);
    debugunit::UnitSettings settings;
    settings.vddReading = 255;
    productId = c.productId;
    Start("PIC16F877A", settings);
    Err err;
    double volts = 0;
    ASSERT_TRUE(x.DBG_READ_VDD(2, &volts, err.bytes, err.capacity)) << err.Text();
    EXPECT_NEAR(volts, c.volts, 1e-9);
    EXPECT_FALSE(x.DBG_READ_VDD(2, nullptr, err.bytes, err.capacity));
    EXPECT_EQ(err.Text(), "No buffer for the data");
    TearDown();
  }
}

// Holding and releasing the reset and powering the target show in the
// unit; a release with no target says why in the release's words.
TEST_F(DebugSession, ResetLinesAndPower) {
  Start("PIC16F877A");
  Err err;
  ASSERT_TRUE(x.DBG_HALT(err.bytes, err.capacity)) << err.Text();
  EXPECT_TRUE(unit->GetRecord().resetHeld);
  ASSERT_TRUE(x.DBG_RUN(err.bytes, err.capacity)) << err.Text();
  EXPECT_FALSE(unit->GetRecord().resetHeld);
  EXPECT_FALSE(unit->GetRecord().vppOn) << "detection leaves the power off";
  ASSERT_TRUE(x.DBG_HALT(err.bytes, err.capacity)) << err.Text();
  ASSERT_TRUE(x.DBG_MCLR_VDD(err.bytes, err.capacity)) << err.Text();
  EXPECT_TRUE(unit->GetRecord().vppOn);
  EXPECT_FALSE(unit->GetRecord().resetHeld);
  TearDown();

  Start("");
  EXPECT_FALSE(x.DBG_RUN(err.bytes, err.capacity));
  EXPECT_EQ(err.Text(), "Could not release the target from reset: Could not detect target chip");
  unit->Arm(Fault::NoReply, 8);
  EXPECT_FALSE(x.DBG_HALT(err.bytes, err.capacity));
  EXPECT_EQ(err.Text().rfind("Could not hold the target in reset : ", 0), 0u) << err.Text();
}

// The clock from the executive's count: none before a detection, the
// count of a started executive, and a count of 0 refused.
TEST_F(DebugSession, ClockSpeed) {
  Start("PIC16F877A");
  Err err;
  double clock = 0;
  EXPECT_FALSE(x.DBG_GET_CLOCK_SPEED(0, &clock, err.bytes, err.capacity));
  EXPECT_EQ(err.Text(), "Cannot calculate the clock speed for a target that does not support debugging");
  ASSERT_TRUE(x.DBG_GET_CLOCK_SPEED(1, &clock, err.bytes, err.capacity)) << err.Text();
  EXPECT_DOUBLE_EQ(clock, 4.0) << "512 counts at the revision's factor 64";
  unit->Settings().speedCount = 400;
  ASSERT_TRUE(x.DBG_GET_CLOCK_SPEED(0, &clock, err.bytes, err.capacity)) << err.Text();
  EXPECT_DOUBLE_EQ(clock, 5.12);
  unit->Settings().speedCount = 0;
  EXPECT_FALSE(x.DBG_GET_CLOCK_SPEED(0, &clock, err.bytes, err.capacity));
  EXPECT_EQ(err.Text().rfind("Invalid clock value from the debugger.", 0), 0u) << err.Text();
}

// The oscillator calibration of the 12F675 through the executive: the
// binary search ends at the model's value, the word (a RETLW of it) is in
// the last program word and the band-gap bits are the part's own.
TEST_F(DebugSession, CalibrationSearch) {
  constexpr uint32_t kOscCal = 0x90;
  struct Case {
    const char* what;
    uint8_t start;   // the register's value before
    int center;      // the value that gives 4.0 MHz
    uint16_t word;
    size_t writes;   // of the register (kAny: not counted)
  };
  constexpr size_t kAny = 99;
  const Case cases[] = {
      {"converges from below", 0x80, 0xA4, 0x34A4, kAny},
      {"converges from above", 0xC0, 0x30, 0x3430, kAny},
      {"4.0 MHz at the first middle", 0x40, 0x9E, 0x349C, 1},
      {"still fast at 0", 0x80, -64, 0x3400, 7},
      {"nothing left to search", 0xFE, 0x200, 0x34FC, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    debugunit::UnitSettings settings;
    settings.oscCenter = c.center;
    Start("PIC12F675", settings);
    debugunit::Target& target = *unit->GetTarget();
    target.WriteUnit(0x2007, 0x11FF);  // band-gap bits 01
    target.WriteUnit(0x3FF, 0x3480);
    target.WriteRam(kOscCal, c.start);
    const size_t before = Sent();
    Err err;
    uint16_t word = 0;
    ASSERT_TRUE(x.DBG_CALIBRATE_TARGET(&word, 0, err.bytes, err.capacity, 1)) << err.Text();
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(Word(0x3FF), c.word);
    EXPECT_EQ(Word(0x2007) & 0x3000, 0x1000u) << "band-gap bits";
    EXPECT_FALSE(unit->GetRecord().vppOn);
    size_t writes = 0;
    for (const auto& command : SentSince(before, 0x61)) writes += uint8_t(command.payload[0]) == kOscCal;
    if (c.writes != kAny) {
      EXPECT_EQ(writes, c.writes);
    }
    TearDown();
  }
}

// What a calibration refuses or cannot finish: a part without a
// calibration program, a missing program, a word that does not stick, a
// unit that stops answering. The target is unpowered after each.
TEST_F(DebugSession, CalibrationFailures) {
  Err err;
  uint16_t word = 0;
  Start("PIC16F628A");
  EXPECT_FALSE(x.DBG_CALIBRATE_TARGET(&word, 0, err.bytes, err.capacity, 0));
  EXPECT_EQ(err.Text(), "Invalid file format. This format is not supported.");
  EXPECT_FALSE(unit->GetRecord().vppOn);
  TearDown();

  Start("PIC12F675");
  EXPECT_FALSE(x.DBG_CALIBRATE_TARGET(&word, 0, err.bytes, err.capacity, 0));
  EXPECT_NE(err.Text().find("vixdbgpic12f629_675-calib.hex"), std::string::npos) << err.Text();
  EXPECT_FALSE(unit->GetRecord().vppOn);
  EXPECT_FALSE(x.DBG_CALIBRATE_TARGET(nullptr, 0, err.bytes, err.capacity, 1));
  EXPECT_EQ(err.Text(), "No buffer for the data");

  // The search wrote the register: the word's write is the next to the ROM.
  const size_t before = Sent();
  bool armed = false;
  hosthooks::pumpHook = [&] {
    if (armed || SentSince(before, 0x61).empty()) return;
    unit->Arm(Fault::TargetWriteLost);
    armed = true;
  };
  EXPECT_FALSE(x.DBG_CALIBRATE_TARGET(&word, 0, err.bytes, err.capacity, 1));
  hosthooks::pumpHook = nullptr;
  EXPECT_EQ(err.Text(), "Calibration value was not written correctly");
  EXPECT_FALSE(unit->GetRecord().vppOn);

  // A unit that refuses the clock count: the layered text, power off.
  unit->Settings().refusedCommands = {0x66};
  EXPECT_FALSE(x.DBG_CALIBRATE_TARGET(&word, 0, err.bytes, err.capacity, 1));
  EXPECT_EQ(err.Text(), "Cannot determine the target speed: Unit in wrong mode or command not supported") << err.Text();
  EXPECT_FALSE(unit->GetRecord().vppOn);
  unit->Settings().refusedCommands = {};

  // A unit that falls silent during the search cannot be told to switch the
  // power off: false and a text, no hang.
  int pumps = 0;
  hosthooks::pumpHook = [&] {
    if (++pumps == 40) unit->Arm(Fault::Silence);
  };
  EXPECT_FALSE(x.DBG_CALIBRATE_TARGET(&word, 0, err.bytes, err.capacity, 1));
  hosthooks::pumpHook = nullptr;
  EXPECT_FALSE(err.Text().empty());
  unit->Arm(Fault::None);
}

}  // namespace

#undef DRIVER_EXPORTS
