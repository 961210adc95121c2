// The serial build's port diagnostics, production self-tests and firmware
// updates: simulated units and the test fixture behind pseudo-terminals
// that the user's COM table names, on virtual time.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "dbg_api.h"
#include "firmware_image.h"
#include "fixture.h"
#include "fixture_peer.h"
#include "icd_frame.h"
#include "icd_host.h"
#include "platform/paths.h"
#include "serial_fixture.h"

namespace dbgtest {
namespace {

using debugunit::FixturePeer;
using debugunit::FixtureScript;
using debugunit::Personality;
using debugunit::UnitSettings;

class SerialMaintenanceTest : public SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    icd::SetHostFolder(dir.MakeDir("host"));
  }
  void TearDown() override {
    // The base teardown empties clock.peers, which may hold a plain pointer to the fixture, so it
    // has to run before the fixture is destroyed.
    SerialTest::TearDown();
    fixture.reset();
    icd::SetHostFolder("");
  }

  // A session on the unit at COM 3.
  std::shared_ptr<debugunit::Unit> Connect(UnitSettings settings = {}) {
    auto unit = AttachUnit(3, settings);
    WriteDriverSettings("PORT=Com3\n");
    std::string err;
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void. A
    // failed opening is reported and the test goes on.
    EXPECT_TRUE(Open(err)) << err;
    return unit;
  }

  // Returns the report, which arrives in the error buffer on success as well as on failure. It
  // also checks that the driver's lock was released, whichever result was expected.
  std::string Diagnose(int32_t port, bool expected = true) {
    Err err;
    EXPECT_EQ(DBG_TEST_COMM(port, err.bytes, err.capacity), expected) << err.Text();
    EXPECT_FALSE(DBG_LOCK());
    return err.Text();
  }

  // The session still reaches its unit.
  static void ExpectSessionWorks() {
    Err err;
    EXPECT_TRUE(DBG_TEST_ICD(err.bytes, err.capacity)) << err.Text();
  }

  std::unique_ptr<FixturePeer> fixture;
};

// Compared as a whole, so the order of the four results and their line ends count too.
const char kHealthy[] = "Baud result: ok for all rates\r\nPort result: ok\r\nReset result: ok\r\nPacket result: ok\r\n";

// ---- diagnostics ----

TEST_F(SerialMaintenanceTest, DiagnosticsOfAHealthyUnitOnTheSessionsPort) {
  auto unit = Connect();
  // Counted after the session's opening, so that only resets made by the diagnostics are measured
  // against it.
  int resets = unit->GetRecord().resets;
  EXPECT_EQ(Diagnose(-1), kHealthy) << "port -1 is the session's";
  EXPECT_GE(unit->GetRecord().resets, resets + 3);
  const auto& rates = unit->GetRecord().baudRates;
  for (uint32_t rate : {9600u, 38400u, 57600u, 115200u})
    EXPECT_NE(std::find(rates.begin(), rates.end(), rate), rates.end()) << rate;
  EXPECT_EQ(std::find(rates.begin(), rates.end(), 250000u), rates.end()) << "the serial sweep stops at 115200";
  auto& port = static_cast<icd::TComPort&>(icd::DevicePort());
  EXPECT_EQ(port.GetPortNumber(), 3);
  EXPECT_EQ(port.BaudRate(), 19200u) << "the port of the last check stays";
  ExpectSessionWorks();
}

// A port named by number is checked also without a session (the checks
// are for a link that does not work yet), and no session is left behind.
TEST_F(SerialMaintenanceTest, DiagnosticsWithoutASession) {
  AttachUnit(3);
  EXPECT_EQ(Diagnose(3), kHealthy);
  EXPECT_FALSE(icd::Link().port) << "no session was made";
  Err err;
  EXPECT_FALSE(DBG_TEST_COMM(-1, err.bytes, err.capacity)) << "port -1 names the session's";
  EXPECT_EQ(err.Text(), "No communication has been established");
}

// Checking another unit's port leaves the session on its own unit.
TEST_F(SerialMaintenanceTest, DiagnosticsOfAnotherPortKeepTheSessionsUnit) {
  Connect();
  AttachUnit(4);
  EXPECT_EQ(Diagnose(4), kHealthy);
  EXPECT_EQ(static_cast<icd::TComPort&>(icd::DevicePort()).GetPortNumber(), 3);
  ExpectSessionWorks();
}

TEST_F(SerialMaintenanceTest, DiagnosticsNameTheRatesThatFailed) {
  UnitSettings settings;
  // With the limit at 38400, the rates 9600 and 38400 still pass and 57600 and 115200 are the ones
  // listed. The other three checks must stay ok, so a bad rate does not spoil them.
  settings.failsAbove = 38400;
  Connect(settings);
  std::string report = Diagnose(3, false);
  EXPECT_EQ(report.substr(0, report.find("\r\n")), "Baud result: Baud rates that failed: 57600 115200");
  EXPECT_EQ(report.substr(report.find("\r\n")), "\r\nPort result: ok\r\nReset result: ok\r\nPacket result: ok\r\n");
}

TEST_F(SerialMaintenanceTest, DiagnosticsOfAPortAnotherProgramHolds) {
  Connect();
  RawPty other;
  MapCom(4, other.Path());
  // The test plays the other program itself. A flock lock belongs to the open file description, so
  // this separate open conflicts with the driver's own even inside one process. LOCK_NB makes a
  // lock already taken fail the test instead of hanging it.
  int held = open(other.Path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  std::string report = Diagnose(4, false);
  // Closing drops the lock, so it has to wait until the report has been made.
  close(held);
  EXPECT_EQ(report.substr(0, report.find("\r\n")), "Baud result: Invalid com port number: 4");
  EXPECT_NE(report.find("\r\nPort result: Port number: 4 is not avalible\r\n"), std::string::npos) << report;
  EXPECT_EQ(static_cast<icd::TComPort&>(icd::DevicePort()).GetPortNumber(), 3) << "the session's port is back";
  ExpectSessionWorks();
}

TEST_F(SerialMaintenanceTest, DiagnosticsOfAUnitAnsweringWithTheStatusCode) {
  auto unit = Connect();
  // Changed after Connect, so the opening still gets the normal version reply and the wrong code
  // first shows up in the diagnostics.
  unit->Settings().versionReplyCode = 0xA3;
  std::string report = Diagnose(3, false);
  EXPECT_NE(report.find("\r\nPacket result: Response code was invalid. \r\n"), std::string::npos) << report;
}

TEST_F(SerialMaintenanceTest, APeerHangingUpMidSweepInterruptsTheReport) {
  Connect();
  auto other = AttachUnit(4);
  // Runs inside the diagnostics and waits until the unit on COM 4 has seen 38400, which puts the
  // hang-up in the middle of the sweep. The lambda refers to local variables, so it must be
  // removed before the test returns.
  icd::SetMessagePump([&] {
    const auto& rates = other->GetRecord().baudRates;
    // After the hang-up one peer is left, the session's. The size check keeps later calls from
    // removing that one too, since the old rate stays in the record.
    if (peers.size() < 2 || std::find(rates.begin(), rates.end(), 38400u) == rates.end()) return;
    // COM 4 was attached last, so it is the last entry in both lists. The clock's plain pointer
    // goes before the object it points to.
    clock.peers.pop_back();
    peers.pop_back();  // the far end of COM 4 hangs up
  });
  std::string report = Diagnose(4, false);
  EXPECT_EQ(report, "Interrupted by exception: TComException\r\n");
  icd::SetMessagePump(nullptr);
  EXPECT_EQ(static_cast<icd::TComPort&>(icd::DevicePort()).GetPortNumber(), 3) << "the session's port is back";
  ExpectSessionWorks();
}

// ---- the production self-tests ----

struct SelfTestCase {
  // vdd and vpp are the values the arguments hold before the call; the test may overwrite them, as
  // test 5 does with vdd.
  uint8_t test, revision, vdd, vpp;
  std::string reading;  // the fixture's current reading
  bool passed;
  const char* text;
  uint8_t current;  // 77: untouched
};

TEST_F(SerialMaintenanceTest, ProductionSelfTestsWithTheFixtureOnComTwo) {
  auto unit = Connect();
  // Test 3 depends on this: without the line control RTS does not reach the unit and the test
  // fails, as the next test case shows.
  UseLineControl();
  fixture = std::make_unique<FixturePeer>(unit);
  // The fixture is not in peers, so it must be given to the clock by hand, or no virtual time
  // would move its bytes.
  clock.peers.push_back(fixture.get());
  MapCom(2, fixture->SlavePath());
  // Pairs sit on either side of a limit: 164 passes test 6 and 163 fails, 90 passes test 7 and 89
  // fails. In test 8 a lower reading means more current: 250 comes back as 58 and passes, 241 as
  // 145 and is out of range.
  const SelfTestCase cases[] = {
      {1, 0, 0, 0, "", true, "", 77},
      {2, 0, 0, 0, "", true, "", 77},
      {3, 0, 0, 0, "", true, "", 77},
      {4, 0, 0, 0, "", true, "", 77},
      {5, 0xA5, 0, 0, "", true, "", 77},
      {6, 0, 164, 0, "", true, "", 77},
      {6, 0, 163, 0, "", false, "Analog input 0 (163) was not in range", 77},
      {7, 0, 0, 90, "", true, "", 77},
      {7, 0, 0, 89, "", false, "Analog input 1 (89) was not in range", 77},
      {8, 0, 0, 0, "250", true, "", 58},
      {8, 0, 0, 0, "241", false, "The current(C=241 145 ma) is not in range", 145},
      {9, 0, 0, 0, "", false, "This test is not supported in this DLL", 77},
  };
  for (const SelfTestCase& c : cases) {
    SCOPED_TRACE(int(c.test));
    fixture->script.currentReading = c.reading;
    // Remembers how much the fixture had already received, so the comparison for test 5 sees the
    // bytes of this case alone.
    size_t heard = fixture->Received().size();
    uint8_t version[256] = {}, current = 77, vdd = c.vdd, vpp = c.vpp;
    Err err;
    EXPECT_EQ(DBG_TEST_PRODUCTION(c.test, c.revision, version, 255, &current, &vdd, &vpp, err.bytes, err.capacity),
              c.passed)
        << err.Text();
    EXPECT_EQ(err.Text(), c.text);
    EXPECT_EQ(current, c.current);
    // The fixture's port must be let go after failed cases as well, or the following case would
    // start with it still open.
    EXPECT_FALSE(fixture->HeldOpen());
    EXPECT_FALSE(DBG_LOCK());
    if (c.test == 2) {
      EXPECT_EQ(Text(version), "2.50");
    }
    if (c.test == 5) {
      EXPECT_EQ(fixture->Received().substr(heard), std::string(4, char(0xA0)));
      EXPECT_EQ(vdd, 191);
      EXPECT_FALSE(unit->GetRecord().vppOn);
    }
  }
  EXPECT_EQ(fixture->LineRate(), 9600u);
  EXPECT_FALSE(plat::FileExists(dir / "host/TESK.INI")) << "the serial build keeps no port number";
}

TEST_F(SerialMaintenanceTest, SelfTestFailuresOfTheSerialBuild) {
  auto unit = Connect();
  fixture = std::make_unique<FixturePeer>(unit);
  clock.peers.push_back(fixture.get());
  MapCom(2, fixture->SlavePath());
  // Runs one self-test with fixed arguments and checks that the fixture's port and the driver's
  // lock are released. Most calls below fail on purpose, so this covers the error paths.
  auto run = [&](uint8_t test, Err& err) {
    uint8_t version[256] = {}, current = 0, vdd = 0, vpp = 0;
    bool passed = DBG_TEST_PRODUCTION(test, 0x60, version, 255, &current, &vdd, &vpp, err.bytes, err.capacity);
    EXPECT_FALSE(fixture->HeldOpen());
    EXPECT_FALSE(DBG_LOCK());
    return passed;
  };
  // Without modem lines (a bare terminal) RTS never reaches B4.
  Err err;
  EXPECT_FALSE(run(3, err));
  EXPECT_EQ(err.Text(), "B4 did not reflect RTS when set high");

  fixture->script.answer = FixtureScript::Answer::Garbage;
  // One answer is normal before the garbage starts, so test 5 gets past its first exchange and
  // fails at the one its message calls test #1.
  fixture->script.normalAnswers = 1;
  EXPECT_FALSE(run(5, err));
  EXPECT_EQ(err.Text(),
            "The test fixture provided an incorrect response: \xA5\xA5\xA5\xA5\xA5 for test #1 the response should "
            "have been *ULUL");
  EXPECT_TRUE(unit->GetRecord().vppOn) << "the serial build leaves the unit as the failure found it";

  unit->Settings().refusedCommands = {0x14};
  EXPECT_FALSE(run(4, err));
  // rfind with position 0 can match only at the start, so this checks the beginning of the text
  // and leaves the rest open.
  EXPECT_EQ(err.Text().rfind("Cannot set signal states ", 0), 0u) << err.Text();
  // Cleared so that the following failures come from the fixture and not from the refused command.
  unit->Settings().refusedCommands.clear();

  // Large enough that the garbage answer does not set in again; the reading "x" then arrives as a
  // regular answer and fails as a number.
  fixture->script.normalAnswers = 1000;
  fixture->script.currentReading = "x";
  EXPECT_FALSE(run(8, err));
  EXPECT_EQ(err.Text(), "The current(C=x) is not a number");
  fixture->script.answer = FixtureScript::Answer::Silence;
  fixture->script.normalAnswers = 0;
  EXPECT_FALSE(run(8, err));
  EXPECT_EQ(err.Text(), "The test fixture did not respond to command \"C\"");

  // One value is not a number and the other is just above the limit of 99. Both must be rejected
  // with the same text, quoting the value as written.
  for (const char* port : {"abc", "100"}) {
    dir.Write("host/TESK.INI", std::string("[Production Tests]\nPort=") + port + "\n");
    EXPECT_FALSE(run(8, err));
    EXPECT_EQ(err.Text(), std::string("Could not set up COMM port: \"") + port +
                              "\" is no COM port number from 1 to 99. Try modifying TESK.INI.");
  }
}

// ---- firmware ----

bool KeepCancelling(int32_t, bool, const uint8_t*) { return false; }

// The callback asks to cancel at each call. BOOLOAD.HEX is written in full regardless, while
// other.hex, made with the same size, stops with the cancel text.
TEST_F(SerialMaintenanceTest, TheBootloaderImageIsProgrammedWithoutCancelling) {
  UnitSettings settings;
  settings.personality = Personality::IcdBootloader;
  auto unit = Connect(settings);
  Firmware boot = MakeFirmware(dir, 700, false, 3, "BOOLOAD.HEX");
  Err err;
  ASSERT_TRUE(Update(boot.path, err, KeepCancelling)) << err.Text();
  ExpectRom(*unit, boot);
  ExpectSessionWorks();
  Firmware other = MakeFirmware(dir, 700, false, 4, "other.hex");
  EXPECT_FALSE(Update(other.path, err, KeepCancelling));
  EXPECT_EQ(err.Text(), "Canceled by the user");
  EXPECT_FALSE(DBG_LOCK());
}

TEST_F(SerialMaintenanceTest, AUnitWaitingInItsBootloaderSkipsTheVersionRefresh) {
  UnitSettings settings;
  settings.personality = Personality::IcdBootloader;
  settings.bootloaderHasFirmware = false;
  auto unit = Connect(settings);
  ASSERT_EQ(icd::Link().icdType, icd::kBootloaderRunning);
  // The number of commands so far is also the index of the first one the update will send. The
  // size check below must pass before that index is used.
  size_t opened = unit->GetRecord().commands.size();
  Firmware f = MakeFirmware(dir, 300, false);
  Err err;
  ASSERT_TRUE(Update(f.path, err)) << err.Text();
  ExpectRom(*unit, f);
  const auto& commands = unit->GetRecord().commands;
  ASSERT_GT(commands.size(), opened);
  EXPECT_NE(commands[opened].code, 0x10) << "no version request before the writing";
}

struct FirmwareFault {
  debugunit::Fault fault;
  int count;
};

// Both outcomes are accepted, but success counts only if the ROM holds the file, and failure only
// if it comes with a text.
TEST_F(SerialMaintenanceTest, FirmwareFaultsEndInATextOrACorrectRom) {
  UnitSettings settings;
  settings.personality = Personality::IcdBootloader;
  for (FirmwareFault c : {FirmwareFault{debugunit::Fault::NoReply, 1},
                          {debugunit::Fault::WriteNotStick, 1},
                          {debugunit::Fault::ShortRomRead, 1},
                          {debugunit::Fault::FlipBit, 2}}) {
    SCOPED_TRACE(debugunit::FaultName(c.fault));
    auto unit = Connect(settings);
    Firmware f = MakeFirmware(dir, 400, false, 7);
    // Armed after the session is open, so the fault hits the update and not the opening.
    unit->Arm(c.fault, c.count);
    Err err;
    if (Update(f.path, err)) {
      ExpectRom(*unit, f);
    } else {
      EXPECT_FALSE(err.Text().empty());
    }
    EXPECT_FALSE(DBG_LOCK());
    // Gives the next fault a fresh driver, clock list and terminals. The last SetUp is matched by
    // the teardown that gtest runs itself.
    TearDown();
    SetUp();
  }
}

// The far end hangs up between two blocks of an update.
std::function<void()> hangUp;

// The exchange empties hangUp before calling it, so the hang-up happens once even though later
// calls also report 50 or more. The empty hangUp then tells the test that half-way was reached.
bool HangUpAtHalf(int32_t percent, bool, const uint8_t*) {
  if (percent >= 50 && hangUp) std::exchange(hangUp, nullptr)();
  return true;
}

TEST_F(SerialMaintenanceTest, APeerHangingUpDuringAnUpdate) {
  UnitSettings settings;
  settings.personality = Personality::IcdBootloader;
  auto unit = Connect(settings);
  // Kept in a global because the progress callback is a plain function and cannot capture the
  // fixture.
  hangUp = [&] {
    clock.peers.clear();
    peers.clear();
  };
  Err err;
  EXPECT_FALSE(Update(MakeFirmware(dir, 2048, false).path, err, HangUpAtHalf));
  EXPECT_EQ(hangUp, nullptr) << "the update got half-way";
  EXPECT_EQ(err.Text(), "Could not output to COM3");
  EXPECT_FALSE(DBG_LOCK());
  EXPECT_FALSE(DBG_TEST_ICD(err.bytes, err.capacity)) << "the unit is gone";
  // Disconnecting must still succeed with the far end gone, although the unit test just before it
  // fails.
  EXPECT_TRUE(DBG_DISCONNECT(err.bytes, err.capacity)) << err.Text();
}

TEST_F(SerialMaintenanceTest, FirmwareFilesThatCannotBeUsed) {
  Connect();
  struct BadFile {
    // An empty text below means that the wording is left open and any message will do.
    std::string content;  // "-": no file
    std::string text;
  };
  const std::string path = dir / "bad.hex";
  // The last file is well formed except for its checksum: 04+12+34+56+78 is 118 in hex, so the
  // check byte would have to be E8 and not FF.
  const BadFile cases[] = {
      {"-", "Could not open file: " + path},
      {"", "The file ends before its end record: " + path},
      {"this is no hex file\n", ""},
      {":0400000012345678FF\n:00000001FF\n", ""},
  };
  for (const BadFile& c : cases) {
    // Removes the previous case's file, so that "-" really finds none.
    unlink(path.c_str());
    if (c.content != "-") dir.Write("bad.hex", c.content);
    Err err;
    EXPECT_FALSE(Update(path, err)) << c.content;
    if (!c.text.empty()) EXPECT_EQ(err.Text(), c.text);
    else EXPECT_FALSE(err.Text().empty());
    EXPECT_FALSE(DBG_LOCK());
  }
  ExpectSessionWorks();
}

// An older unit given a packet-protocol file gets the bootloader image from
// the host's folder first, a new session, then the file; without the new
// session the serial build stops with the opening's text.
bool sessionLost = false;
// Global for the same reason as hangUp: the callback below has no other way to reach the unit.
std::shared_ptr<debugunit::Unit> olderUnit;

// Silences the unit when the first image reports 100 percent, so the image is in but the new
// session gets no reply. The flag limits this to one time and shows the test that it happened.
bool LoseTheUnitAfterTheImage(int32_t percent, bool, const uint8_t*) {
  if (percent >= 100 && !sessionLost) {
    olderUnit->Settings().personality = Personality::Silent;
    sessionLost = true;
  }
  return true;
}

TEST_F(SerialMaintenanceTest, AnOlderUnitGetsTheBootloaderImageAndANewSessionFirst) {
  const std::string switchCode = ";SWITCH_CODE_START = 0x0000\r\n;SWITCH_CODE_LENGTH = 0x0001\r\n";
  // Different seeds give the two images different words, and they go to word addresses 0 and
  // 0x100, so the ROM shows which of them was written.
  const Words boot = RandomWords(8, 5), firmware = RandomWords(8, 6);
  for (bool loseSession : {false, true}) {
    SCOPED_TRACE(loseSession);
    UnitSettings settings;
    settings.personality = Personality::OlderIcd;
    olderUnit = AttachUnit(3, settings);
    WriteDriverSettings("PORT=Com3\n");
    std::string text;
    ASSERT_TRUE(Open(text, false)) << text;
    ASSERT_EQ(icd::Link().icdType, icd::kNoResponse);
    WriteWordImage(dir, "host/booload.hex", 0, boot, switchCode, ";PIC16F877A");
    std::string file = WriteWordImage(dir, "packet.hex", 0x100, firmware, switchCode, ";PIC16F877A");
    sessionLost = false;
    // Counted after the first opening, so an increase can only come from the update.
    int resets = olderUnit->GetRecord().resets;
    Err err;
    bool updated = Update(file, err, loseSession ? LoseTheUnitAfterTheImage : nullptr);
    EXPECT_GT(olderUnit->GetRecord().resets, resets) << "the new session's opening resets the unit";
    // Rebuilds words from the ROM's bytes, low byte first: word 0x100 is read from bytes 0x200 and
    // 0x201.
    auto held = [&](uint32_t at, size_t count) {
      Words words;
      for (size_t i = 0; i < count; ++i)
        words.push_back(uint16_t(olderUnit->Rom()[2 * (at + i)] | olderUnit->Rom()[2 * (at + i) + 1] << 8));
      return words;
    };
    // Expected in both rounds, because the unit is lost only after the bootloader image has gone
    // in.
    EXPECT_EQ(held(0, 8), boot);
    if (loseSession) {
      EXPECT_FALSE(updated);
      EXPECT_TRUE(sessionLost);
      EXPECT_EQ(err.Text(), "No response from icd, check connection and power to icd");
      EXPECT_EQ(held(0x100, 8), Words(8, 0xFFFF)) << "the file never went in";
    } else {
      EXPECT_TRUE(updated) << err.Text();
      EXPECT_EQ(held(0x100, 8), firmware);
    }
    EXPECT_FALSE(DBG_LOCK());
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace dbgtest
