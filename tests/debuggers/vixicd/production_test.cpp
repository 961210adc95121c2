// The production line's tests and the production programmer's commands,
// against the simulated unit on the USB bridge and the test fixture on a
// pseudo-terminal that the user's COM table names, on virtual time.
#include <cstring>
#include <fstream>
#include <functional>

#include "dbg_api.h"
#include "fixture.h"
#include "fixture_peer.h"
#include "icd_host.h"
#include "kx_dirs.h"
#include "platform/paths.h"
#include "pty_peer.h"
#include "temp_dir.h"
#include "tovlar_loaders.h"

namespace dbgtest {
namespace {

using debugunit::FixturePeer;
using debugunit::FixtureScript;
using debugunit::Personality;
using debugunit::UnitSettings;

// Drives the driver's exported test and programmer calls and checks three sides of each: what the
// host gets back, which commands the simulated unit recorded and what the fixture received. A test
// opens a session with Start, which also puts the fixture on a pseudo-terminal and writes the port
// table, then calls an export directly or through SelfTest, which gathers the results in an
// Outcome. The shared virtual clock moves the fixture along, so timeouts of many seconds can be
// checked. Table-driven tests call TearDown and SetUp after each case, so that no unit, fixture or
// settings file carries over to the next.
struct Outcome {
  bool passed = false;
  std::string err;
  std::string version;
  // These go both ways: vdd and vpp carry the readings into the analog input tests, while test 5
  // overwrites them and test 8 writes current.
  uint8_t current = 0, vdd = 0, vpp = 0;
};

// The commands the unit took from `from` on, as "code payload" in hex,
// separated by "|"; the re-synchronising version requests left out.
std::string Trace(const debugunit::Unit& unit, size_t from = 0) {
  // Passing the record's size before a call as `from` limits the text to what that call sent. A
  // command 0x20 with payload 02 34 12 becomes "20 02 34 12".
  std::string text;
  const auto& commands = unit.GetRecord().commands;
  for (size_t i = from; i < commands.size(); ++i) {
    if (commands[i].code == 0x10) continue;
    // The longest piece is a space and two digits, such as " F4", which with the terminator fills
    // the four bytes exactly.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", commands[i].code);
    text += (text.empty() ? "" : "|") + std::string(hex);
    for (char c : commands[i].payload) {
      // Without the step through uint8_t a negative char would be sign-extended: 0xF4 would become
      // FFFFFFF4 and be cut off by the small buffer.
      std::snprintf(hex, sizeof hex, " %02X", unsigned(uint8_t(c)));
      text += hex;
    }
  }
  return text;
}

class ProductionTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    // The old scoped clock has to be gone before the new one is made; a plain assignment would
    // construct the new one first and destroy the old one after it.
    scoped.reset();
    scoped = std::make_unique<plat::ScopedClock>(&ptyClock);
    // Points the settings lookup into the temporary folder, so the tests neither read nor
    // overwrite the user's own COM table. ResetDirs follows the change here and in TearDown.
    setenv("XDG_CONFIG_HOME", dir.MakeDir("config").c_str(), 1);
    kx::ResetDirs();
    icd::SetHostFolder(dir.MakeDir("host"));
  }
  void TearDown() override {
    DriverTest::TearDown();
    // The clock keeps raw pointers to its peers, so the list is emptied before the fixture it
    // points to is destroyed.
    ptyClock.peers.clear();
    fixture.reset();
    icd::SetHostFolder("");
    kx::ResetDirs();
    unsetenv("XDG_CONFIG_HOME");
  }

  // A session on a unit, the fixture on COM `com` (and COM 5 a missing device).
  std::shared_ptr<debugunit::Unit> Start(UnitSettings settings = {}, uint8_t type = icd::kIcd, int com = 1) {
    // The unit comes first because the fixture is built on it; the fixture comes before the
    // settings file because that file needs its pseudo-terminal path.
    auto unit = OpenSession(settings, type);
    fixture = std::make_unique<FixturePeer>(unit);
    ptyClock.peers.push_back(fixture.get());
    std::string settingsFile = kx::GetSettingsFileName();
    plat::CreateDirectories(plat::FolderOf(settingsFile));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before an export can look up the port.
    std::ofstream(settingsFile) << "[Serial Ports]\nCOM" << com << "=" << fixture->SlavePath()
                                << "\nCOM5=" << dir / "absent"
                                << "\n";
    return unit;
  }

  // Runs one production test by number and returns all it reported. The two checks at the end hold
  // for every call, passed or failed, so each test that goes through here also covers the release
  // of the busy flag and of the port.
  Outcome SelfTest(uint8_t test, uint8_t revision = 0x60, uint8_t vdd = 0, uint8_t vpp = 0) {
    Outcome o;
    uint8_t version[256] = {};
    Err err;
    o.vdd = vdd;
    o.vpp = vpp;
    // A marker value: a test that reports no current leaves 77 standing, which the current tests
    // check for.
    o.current = 77;
    o.passed = DBG_TEST_PRODUCTION(test, revision, version, 255, &o.current, &o.vdd, &o.vpp, err.bytes, err.capacity);
    o.err = err.Text();
    o.version = Text(version);
    EXPECT_FALSE(DBG_LOCK()) << "the busy flag is released";
    EXPECT_FALSE(fixture->HeldOpen()) << "the fixture port is closed";
    return o;
  }

  std::string TeskIni(const std::string& text) { return dir.Write("host/TESK.INI", text); }

  debugunit::PtyClock ptyClock;
  testsupport::TempDir dir;
  std::unique_ptr<FixturePeer> fixture;
};

// ---- test 5: the pin vectors ----

struct VectorCase {
  uint8_t revision;
  std::string toFixture;  // the revision bytes the fixture got, one per step
};

// The fixture gets the revision byte once per step, so the length of the received string is the
// number of steps run. A revision without its own list falls back to the one with the low digit
// cleared: 0x67 runs the four steps of 0x60, and 0xA5 those of 0xA0.
TEST_F(ProductionTest, VectorsFollowTheRevisionAndPowerTheUnitOnAndOff) {
  const VectorCase cases[] = {
      {0x67, std::string(4, char(0x60))},  // no list of its own: its masked value's
      {0x60, std::string(4, char(0x60))},
      {0x64, std::string(5, char(0x64))},
      {0xA5, std::string(4, char(0xA0))},
      {0x66, std::string(6, char(0x66))},
      {0x20, ""},  // no list at all: power on and off, nothing to test
  };
  for (const VectorCase& c : cases) {
    SCOPED_TRACE(int(c.revision));
    auto unit = Start();
    Outcome o = SelfTest(5, c.revision);
    EXPECT_TRUE(o.passed) << o.err;
    EXPECT_EQ(fixture->Received(), c.toFixture);
    EXPECT_EQ(o.vdd, 191);
    EXPECT_EQ(o.vpp, 130);
    std::string trace = Trace(*unit);
    // The start and end of the trace are checked apart from the middle, whose length varies with
    // the number of steps. The 14 characters cover the first three commands, and the last two the
    // closing 47.
    EXPECT_EQ(trace.substr(0, 14), "40 00|41 13|15") << trace;
    EXPECT_EQ(trace.substr(trace.size() - 2), "47") << trace;
    EXPECT_FALSE(unit->GetRecord().vppOn);
    EXPECT_EQ(unit->GetRecord().resets, 1) << "the power-off restarts the unit";
    TearDown();
    SetUp();
  }
}

struct FixtureFault {
  FixtureScript::Answer answer;
  // How many steps are answered properly before the fault sets in. Steps count from 0, so 1 makes
  // test #1 the first to fail.
  int normalAnswers;
  const char* text;
  uint64_t atLeastMs;  // virtual time the test took
};

// The garbage is five bytes, as long as an expected answer like *ULUL, so it is judged without a
// wait. Short and silent answers have to run into the timeout, hence at least 11000 ms of virtual
// time. The "rev96" in the texts is 0x60 in decimal.
TEST_F(ProductionTest, AStepTheFixtureDoesNotConfirmFailsWithPowerOff) {
  const std::string garbage(5, char(0xA5));
  const FixtureFault cases[] = {
      {FixtureScript::Answer::Garbage, 1,
       "The test fixture provided an incorrect response: \xA5\xA5\xA5\xA5\xA5 for test #1 the response should have "
       "been *ULUL rev96",
       0},
      {FixtureScript::Answer::Short, 0,
       "The test fixture did not provide enough data for test #0 the response should have been *UUUP rev96", 11000},
      {FixtureScript::Answer::Silence, 3,
       "The test fixture did not provide enough data for test #3 the response should have been *LLLL rev96", 11000},
  };
  for (const FixtureFault& c : cases) {
    SCOPED_TRACE(c.text);
    auto unit = Start();
    fixture->script.answer = c.answer;
    fixture->script.normalAnswers = c.normalAnswers;
    uint64_t start = ptyClock.NowMs();
    Outcome o = SelfTest(5, 0x60);
    EXPECT_FALSE(o.passed);
    EXPECT_EQ(o.err, c.text);
    EXPECT_GE(ptyClock.NowMs() - start, c.atLeastMs);
    EXPECT_LT(ptyClock.NowMs() - start, 60000u) << "no hang";
    EXPECT_FALSE(unit->GetRecord().vppOn) << "programming power goes off";
    TearDown();
    SetUp();
  }
}

TEST_F(ProductionTest, ARefusedSignalPacketEndsTheTest) {
  auto unit = Start();
  // The refusal is set after the session is open, so it only meets the signal packets of the test
  // itself.
  unit->Settings().refusedCommands = {0x14};
  Outcome o = SelfTest(5, 0x60);
  EXPECT_FALSE(o.passed);
  EXPECT_EQ(o.err, "Cannot set signal states Unit in wrong mode or command not supported");
  EXPECT_FALSE(unit->GetRecord().vppOn);
}

struct PortCase {
  std::string teskIni;  // "" : none
  const char* text;     // "" : passes
};

// Without the file the test uses COM 1, where Start puts the fixture. The second row shows that
// section and key names are matched ignoring case. Port 5 is in the table but its device does not
// exist, so that row fails on opening, while "abc" and 100 are turned down as numbers.
TEST_F(ProductionTest, TheFixturePortComesFromTeskIniInTheHostFolder) {
  const PortCase cases[] = {
      {"", ""},
      {"[production tests]\nport=1\n", ""},
      {"[Production Tests]\nPort=5\n", "Could not set up COMM port: "},
      {"[Production Tests]\nPort=abc\n",
       "Could not set up COMM port: \"abc\" is no COM port number from 1 to 99. Try modifying TESK.INI."},
      {"[Production Tests]\nPort=100\n",
       "Could not set up COMM port: \"100\" is no COM port number from 1 to 99. Try modifying TESK.INI."},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.teskIni);
    auto unit = Start();
    // An empty entry writes no file at all, which is a different case from an empty TESK.INI.
    if (!c.teskIni.empty()) TeskIni(c.teskIni);
    Outcome o = SelfTest(5, 0x60);
    EXPECT_EQ(o.passed, *c.text == 0) << o.err;
    // Only the beginning is compared, as the Port=5 row leaves out the details of the failed
    // opening. For the passing rows the prefix is empty and matches anything, so there the check
    // on `passed` does the work.
    EXPECT_EQ(o.err.substr(0, strlen(c.text)), c.text);
    if (!o.passed) {
      EXPECT_EQ(o.err.substr(o.err.size() - 25), ". Try modifying TESK.INI.") << o.err;
    }
    EXPECT_FALSE(unit->GetRecord().vppOn);
    TearDown();
    SetUp();
  }
}

TEST_F(ProductionTest, TheFixtureFileIsFoundIgnoringCase) {
  // The fixture sits on COM 7 instead of the default COM 1, so the test can pass only if the
  // lower-case file was found and read.
  Start({}, icd::kIcd, 7);
  dir.Write("host/tesk.ini", "[Production Tests]\nPort=7\n");
  Outcome o = SelfTest(5, 0x60);
  EXPECT_TRUE(o.passed) << o.err;
  EXPECT_EQ(fixture->LineRate(), 9600u);
}

// ---- test 8: the supply current ----

struct CurrentCase {
  std::string reading;  // the fixture adds CR LF
  bool passed;
  uint8_t current;  // 77: untouched
  const char* text;
};

// The rows fit (256 - reading) * 2475 / 256 mA: 242 gives 14 * 9.668 = 135, which passes, and 241
// gives 145, which does not. The current returned is a single byte, so for -128 the text says 3712
// (0xE80) while the caller gets the low byte 0x80. A reading that is no number leaves the caller's
// value alone.
TEST_F(ProductionTest, TheCurrentComesFromTheFixturesReading) {
  const CurrentCase cases[] = {
      {"245", true, 106, ""},
      {"242", true, 135, ""},
      {"241", false, 145, "The current(C=241 145 ma) is not in range"},
      {"230", false, 251, "The current(C=230 251 ma) is not in range"},
      {"-128", false, 0x80, "The current(C=-128 3712 ma) is not in range"},  // 3712.5: halves to even
      {"abc", false, 77, "The current(C=abc) is not a number"},
      {"", false, 77, "The current(C=) is not a number"},
  };
  for (const CurrentCase& c : cases) {
    SCOPED_TRACE(c.reading);
    Start();
    fixture->script.currentReading = c.reading;
    Outcome o = SelfTest(8);
    EXPECT_EQ(o.passed, c.passed) << o.err;
    EXPECT_EQ(o.err, c.text);
    EXPECT_EQ(o.current, c.current);
    EXPECT_EQ(fixture->Received(), "C");
    // Start writes no TESK.INI, so the test itself created it. That happens for each reading here,
    // even "abc": an answer from the fixture is enough, the current need not be in range.
    EXPECT_EQ(testsupport::ReadFile(dir / "host/TESK.INI"), "[Production Tests]\nPort=1\n") << "the port is kept";
    TearDown();
    SetUp();
  }
}

TEST_F(ProductionTest, AFixtureThatDoesNotAnswerTheCurrentRequest) {
  Start();
  fixture->script.answer = FixtureScript::Answer::Silence;
  Outcome o = SelfTest(8);
  EXPECT_FALSE(o.passed);
  EXPECT_EQ(o.err, "The test fixture did not respond to command \"C\"");
  EXPECT_EQ(o.current, 77);
  // The counterpart of the check above: a port on which nothing answered is not stored.
  EXPECT_FALSE(plat::FileExists(dir / "host/TESK.INI"));
}

// ---- the other tests ----

TEST_F(ProductionTest, ResetVersionAndAnalogInputs) {
  auto unit = Start();
  Outcome o = SelfTest(1);
  EXPECT_TRUE(o.passed) << o.err;
  EXPECT_EQ(unit->GetRecord().resets, 1);
  o = SelfTest(2);
  EXPECT_TRUE(o.passed) << o.err;
  EXPECT_EQ(o.version, "2.50");
  struct Analog {
    uint8_t test, vdd, vpp;
    const char* text;
  };
  // The rows sit on both sides of the limits: 163 fails and 164 passes on input 0, 89 fails and 90
  // passes on input 1. Test 6 judges vdd and test 7 vpp; the failing rows put 200 in the other
  // value to show that it does not count.
  const Analog analog[] = {{6, 164, 0, ""},
                           {6, 163, 200, "Analog input 0 (163) was not in range"},
                           {7, 0, 90, ""},
                           {7, 200, 89, "Analog input 1 (89) was not in range"},
                           {9, 255, 255, "This test is not supported in this DLL"},
                           {0, 255, 255, "This test is not supported in this DLL"}};
  for (const Analog& a : analog) {
    o = SelfTest(a.test, 0x60, a.vdd, a.vpp);
    EXPECT_EQ(o.passed, *a.text == 0) << int(a.test);
    EXPECT_EQ(o.err, a.text);
  }
  // Comes last because the unit gives no more answers from here on.
  unit->Settings().personality = Personality::Silent;
  o = SelfTest(1);
  EXPECT_FALSE(o.passed);
  EXPECT_EQ(o.err, "The device did not reset correctly");
}

struct PinCase {
  // The level at which the line is stuck, 0 or 1; -1 leaves it working.
  int stuckB4, stuckCts;
  uint8_t test;
  const char* text;
};

// Each test drives its line both high and low, since a stuck line agrees with one of the two: B4
// stuck at 0 is only noticed when RTS is set high.
TEST_F(ProductionTest, RtsReachesB4AndB5ReachesCts) {
  const PinCase cases[] = {
      {-1, -1, 3, ""},
      {-1, -1, 4, ""},
      {0, -1, 3, "B4 did not reflect RTS when set high"},
      {1, -1, 3, "B4 did not reflect RTS when set low"},
      {-1, 0, 4, "CTS did not reflect B5 when set to high"},
      {-1, 1, 4, "CTS did not reflect B5 when set to low"},
  };
  for (const PinCase& c : cases) {
    SCOPED_TRACE(c.text);
    UnitSettings settings;
    settings.stuckB4 = c.stuckB4;
    settings.stuckCts = c.stuckCts;
    auto unit = Start(settings);
    Outcome o = SelfTest(c.test);
    EXPECT_EQ(o.passed, *c.text == 0) << o.err;
    EXPECT_EQ(o.err, c.text);
    // The first 20 characters are one whole signal packet of seven bytes. Tests 3 and 4 differ in
    // its sixth byte alone, FF against 00.
    EXPECT_EQ(Trace(*unit).substr(0, 20), "14 FF DF 99 00 " + std::string(c.test == 3 ? "FF" : "00") + " 40");
    TearDown();
    SetUp();
  }
}

// ---- the production programmer ----

UnitSettings Programmer(uint8_t revision = 3) {
  UnitSettings settings;
  settings.personality = Personality::ProgrammerFirmware;
  settings.hardwareRevision = revision;
  return settings;
}

// The 16-bit value travels low byte first, so 0x1234 is sent as 34 12. Both 'c' and 'C' send 02
// before it and differ in the preceding 22 command, 03 against 04; '#' sends its own character
// code, 0x23.
TEST_F(ProductionTest, ProgrammerCommandsSendOneCommandEach) {
  auto unit = Start(Programmer(), icd::kProductionProgrammer);
  struct Command {
    std::function<bool(Err&)> call;
    const char* trace;
  };
  const Command commands[] = {
      {[](Err& e) { return DBG_BREVAN_SET_TARGET('c', 0x1234, e.bytes, e.capacity); }, "22 03|20 02 34 12"},
      {[](Err& e) { return DBG_BREVAN_SET_TARGET('C', 0x01F4, e.bytes, e.capacity); }, "22 04|20 02 F4 01"},
      {[](Err& e) { return DBG_BREVAN_SET_TARGET('#', 0, e.bytes, e.capacity); }, "22 04|20 23 00 00"},
      {[](Err& e) { return DBG_BREVAN_DEACTIVATE(5, e.bytes, e.capacity); }, "21 05"},
      {[](Err& e) { return DBG_BREVAN_SET_STATUS(3, e.bytes, e.capacity); }, "23 03"},
      {[](Err& e) { return DBG_BREVAN_BUTTON_CONTROL(1, e.bytes, e.capacity); }, "25 01"},
      {[](Err& e) { return DBG_BREVAN_PRODUCTION(e.bytes, e.capacity); }, "41 13|1C"},
  };
  for (const Command& c : commands) {
    // Remembers where the record ends, so that the trace below holds this call's commands and not
    // those of the rows before.
    size_t from = unit->GetRecord().commands.size();
    Err err;
    EXPECT_TRUE(c.call(err)) << err.Text();
    EXPECT_EQ(err.Text(), "");
    EXPECT_EQ(Trace(*unit, from), c.trace);
  }
  // The state left after the whole table, so row order matters: pinout 0x23 and selection 4 come
  // from '#', the last of the three target calls.
  const debugunit::Record::Programmer& state = unit->GetRecord().programmer;
  EXPECT_EQ(state.pinout, 0x23);
  EXPECT_EQ(state.vppSelect, 4);
  EXPECT_EQ(state.socket, 5);
  EXPECT_EQ(state.leds, 3);
  EXPECT_EQ(state.buttonMode, 1);
  EXPECT_EQ(state.clockDataToggles, 1);

  unit->Settings().refusedCommands = {0x23};
  Err err;
  EXPECT_FALSE(DBG_BREVAN_SET_STATUS(3, err.bytes, err.capacity));
  // rfind with position 0 can only match at the start, which makes this a prefix test; the unit's
  // own reason follows the prefix.
  EXPECT_EQ(err.Text().rfind("Could not set led status: ", 0), 0u) << err.Text();
}

// The production programmer's supply on a channel, in hundredths of a volt.
TEST_F(ProductionTest, ProgrammerSupplyByChannel) {
  UnitSettings settings = Programmer();
  // 0x01F4 is 500 hundredths, hence the 5.0 V expected below. Only channel 2 is set, so the
  // reading also shows that the channel number is passed on.
  settings.programmerVdd[2] = 0x01F4;
  auto unit = Start(settings, icd::kProductionProgrammer);
  Err err;
  double volts = 0;
  ASSERT_TRUE(DBG_READ_VDD(2, &volts, err.bytes, err.capacity)) << err.Text();
  EXPECT_DOUBLE_EQ(volts, 5.0);
  EXPECT_EQ(Trace(*unit), "24 02");
}

// The two exports report the wrong unit type differently: the target call returns true and leaves
// only the text, the deactivation returns false as well. Neither sends the unit a command, as the
// empty trace shows.
TEST_F(ProductionTest, ProgrammerCommandsOnADebuggerUnit) {
  auto unit = Start();
  Err err;
  EXPECT_TRUE(DBG_BREVAN_SET_TARGET('c', 0x1234, err.bytes, err.capacity));
  EXPECT_EQ(err.Text(), "Current ICD type does not support this operation");
  EXPECT_FALSE(DBG_BREVAN_DEACTIVATE(1, err.bytes, err.capacity));
  EXPECT_EQ(err.Text(), "Current ICD type does not support this operation");
  EXPECT_EQ(Trace(*unit), "");
}

TEST_F(ProductionTest, TheButtonIsReadFromTheProgrammersReport) {
  UnitSettings settings = Programmer();
  auto unit = Start(settings, icd::kProductionProgrammer);
  struct Press {
    int status;  // -1: none
    uint8_t pressed;
  };
  // The status byte is the inverse of the result: 0 means pressed and 1 released. With no report
  // waiting, the poll still succeeds and says not pressed.
  for (Press p : {Press{0, 1}, Press{1, 0}, Press{-1, 0}}) {
    if (p.status >= 0) unit->SendUnsolicited(0xA0, std::string(1, char(p.status)));
    // Lets virtual time pass so that the report can arrive before the poll; the time measured
    // below starts after this.
    ptyClock.SleepMs(20);
    // Neither 0 nor 1, so a poll that did not write its result would be noticed.
    uint8_t pressed = 9;
    Err err;
    uint64_t start = ptyClock.NowMs();
    // Takes the flag as a running command would, so that the check below shows the poll itself
    // clearing it.
    icd::TryTakeBusyFlag("DBG_GO2");
    EXPECT_TRUE(DBG_BREVAN_BUTTON_PRESSED(&pressed, err.bytes, err.capacity)) << err.Text();
    EXPECT_EQ(pressed, p.pressed) << p.status;
    EXPECT_FALSE(DBG_LOCK()) << "the poll clears the busy flag";
    if (p.status < 0) {
      EXPECT_LE(ptyClock.NowMs() - start, 4u) << "3 ms of silence";
    }
  }
  // A press on the unit's own schedule.
  TearDown();
  SetUp();
  // Status 0 is due at 50 ms; the sleep of 60 ms below passes that moment before the poll.
  settings.buttonPresses = {{50, 0}};
  Start(settings, icd::kProductionProgrammer);
  ptyClock.SleepMs(60);
  uint8_t pressed = 9;
  Err err;
  EXPECT_TRUE(DBG_BREVAN_BUTTON_PRESSED(&pressed, err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(pressed, 1);
}

struct GroupCase {
  uint8_t revision;
  std::string groups;  // the group letters the fixture was asked for
};

// The test opens with an "E" and then sends "T" and a letter per group: revision 3 runs the 17
// groups A to Q, revision 4 adds R. Each group configures one pinout, numbered from 0, so revision
// 3 ends on pinout 16 after 17 configurations.
TEST_F(ProductionTest, PinTestRunsTheGroupsOfTheHardwareRevision) {
  for (const GroupCase& c : {GroupCase{3, "ABCDEFGHIJKLMNOPQ"}, GroupCase{4, "ABCDEFGHIJKLMNOPQR"}}) {
    auto unit = Start(Programmer(c.revision), icd::kProductionProgrammer);
    // The link's revision is set by hand to match the unit's, so that both sides agree on the
    // groups to run.
    icd::Link().helloRevision = c.revision;
    Err err;
    EXPECT_TRUE(DBG_BREVAN_PRODUCTION_TEST(err.bytes, err.capacity)) << err.Text();
    std::string asked;
    for (char g : c.groups) asked += std::string("T") + g;
    EXPECT_EQ(fixture->Received(), "E" + asked);
    EXPECT_EQ(unit->GetRecord().programmer.pinout, c.groups.size() - 1);
    EXPECT_EQ(unit->GetRecord().programmer.pinoutsConfigured, int(c.groups.size()));
    EXPECT_FALSE(fixture->HeldOpen());
    TearDown();
    SetUp();
  }
}

struct PinFailure {
  std::function<void(FixtureScript&)> script;
  const char* text;
};

// An answer ending in 00 means the group is good; any other ending is taken as the failing pin, as
// TC07 for pin 07 in group C. In the echo texts the character received is appended straight to
// "got", which gives "gote", or a bare "got" on silence.
TEST_F(ProductionTest, PinTestFailuresNameWhatTheFixtureSaid) {
  const PinFailure cases[] = {
      {[](FixtureScript& s) { s.echo = 'e'; }, "Brevan Test Fixture didnot echo properly, expected an E gote"},
      {[](FixtureScript& s) { s.answer = FixtureScript::Answer::Silence; },
       "Brevan Test Fixture didnot echo properly, expected an E got"},
      {[](FixtureScript& s) { s.failingPins['C'] = "07"; },
       "expected TC00 received TC07\n\rpin 07 in group C failed \n\rthe pin response is 07 NO CONTACT "},
      {[](FixtureScript& s) {
         // The three good answers go to E, TA and TB, so the silence first meets group C.
         s.answer = FixtureScript::Answer::Silence;
         s.normalAnswers = 3;
       },
       "didnot receive response, expected TC00received nothing"},
      {[](FixtureScript& s) {
         // Only the E is answered in full. The cut-off answer to TA is then reported as nothing
         // received, just like silence.
         s.answer = FixtureScript::Answer::Short;
         s.normalAnswers = 1;
       },
       "didnot receive response, expected TA00received nothing"},
  };
  for (const PinFailure& c : cases) {
    SCOPED_TRACE(c.text);
    Start(Programmer(), icd::kProductionProgrammer);
    c.script(fixture->script);
    Err err;
    EXPECT_FALSE(DBG_BREVAN_PRODUCTION_TEST(err.bytes, err.capacity));
    EXPECT_EQ(err.Text(), c.text);
    EXPECT_FALSE(fixture->HeldOpen());
    EXPECT_FALSE(DBG_LOCK());
    TearDown();
    SetUp();
  }
}

TEST_F(ProductionTest, PinTestWithoutItsFixture) {
  Start(Programmer(), icd::kProductionProgrammer);
  // The pin test reads its port from a section of its own, here sent to the device that does not
  // exist. The fixture stays reachable on COM 1, so the empty Received below shows that there is
  // no fallback to it.
  TeskIni("[BREVAN Production Tests]\nPort=5\n");
  Err err;
  EXPECT_FALSE(DBG_BREVAN_PRODUCTION_TEST(err.bytes, err.capacity));
  EXPECT_EQ(err.Text().rfind("Could not set up COMM port: ", 0), 0u) << err.Text();
  EXPECT_EQ(fixture->Received(), "");
}

// ---- the gang programmer ----

// The slave the memory-slot record names gives the revision and the
// version; the fixture tests run through the gang's loader.
TEST_F(ProductionTest, TheGangProgrammersFixtureTests) {
  icd::RegisterSlotLoaders();
  UnitSettings settings;
  settings.personality = Personality::GangProgrammer;
  settings.slaves.resize(2);
  // Only slave 1 is given 0x60, and the calls below pass 0x20, a revision with no vectors. Four
  // steps at the fixture therefore prove that the slave's value was used.
  settings.slaves[1].revision = 0x60;
  auto unit = Start(settings, icd::kGangProgrammer);
  icd::GetSlotLoader()->StartSlotFirmware(7000);
  uint8_t record[40] = {};
  record[5] = 1;  // the default slot, slave 1
  Err err;
  ASSERT_TRUE(DBG_SET_SLOT(reinterpret_cast<intptr_t>(record), err.bytes, err.capacity)) << err.Text();

  Outcome o = SelfTest(1, 0x20);
  EXPECT_TRUE(o.passed) << o.err;
  EXPECT_EQ(o.version, "1.1");
  o = SelfTest(5, 0x20);
  EXPECT_TRUE(o.passed) << o.err;
  EXPECT_EQ(fixture->Received(), std::string(4, char(0x60))) << "the slave's revision, not the caller's";
  EXPECT_EQ(o.vdd, 191);
  EXPECT_FALSE(unit->GetRecord().vppOn);
  // The limits differ from those of the debugger unit: 95 passes and 96 fails here, while 163
  // fails and 164 passes there.
  EXPECT_TRUE(SelfTest(6, 0, 95).passed);
  o = SelfTest(6, 0, 96);
  EXPECT_FALSE(o.passed);
  EXPECT_EQ(o.err, "Analog input 0 (96) was not in range");
  fixture->script.currentReading = "241";
  o = SelfTest(8);
  EXPECT_FALSE(o.passed);
  EXPECT_EQ(o.err, "The current(C=241 145 ma) is not in range");
  fixture->script.currentReading = "242";
  EXPECT_TRUE(SelfTest(8).passed);
  EXPECT_TRUE(SelfTest(9).passed) << "other tests pass";
  // A fixture answering short: the receive log is in the text.
  fixture->script.answer = FixtureScript::Answer::Short;
  // Through this loader a short answer counts as an incorrect response and not as too little data.
  // The text quotes the four characters that came, and the log after "Data RCV" repeats them
  // behind the step number 0.
  o = SelfTest(5);
  EXPECT_FALSE(o.passed);
  EXPECT_EQ(o.err,
            "The test fixture provided an incorrect response: *UUU for test #0 the response should have been *UUUP "
            "rev96 Data RCV = 0:*UUU\r\n   ");
  EXPECT_FALSE(unit->GetRecord().vppOn);
  // Undoes the registration made at the start of the test, which this class's own TearDown does
  // not touch.
  icd::SetSlotLoaderFactory(nullptr);
}

}  // namespace
}  // namespace dbgtest
