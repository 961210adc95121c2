/*
 * Runs the unit's numbered self-tests and the production programmer's pin test, several of them by
 * comparing a fixture's answer on a second COM port with the expected text. RunHardwareSelfTest
 * offers the test to a slot device first and otherwise goes on to RunUnitSelfTest, which picks the
 * test by args.test. SelfTestArgs carries state between calls: test 5 stores the vdd and vpp
 * readings that tests 6 and 7 judge, so it has to run before them on the same values. A failed
 * check returns false with its text in ErrText, while a port that cannot be opened raises an
 * exception.
 */
#include "icd_production.h"

#include "icd_bodies.h"
#include "icd_build.h"
#include "icd_commands.h"
#include "icd_errors.h"
#include "icd_host.h"
#include "icd_link.h"
#include "icd_slots.h"
#include "icd_target.h"
#include "icd_trace.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace icd {

const char kProductionTestsSection[] = "Production Tests";
const char kProgrammerTestsSection[] = "BREVAN Production Tests";

namespace {

const char kTeskIni[] = "TESK.INI";
constexpr uint32_t kFixtureBaud = 9600;

}  // namespace

// ---- the test vectors ----

Ttestvalues InitProductionTestVectors() {
  const std::vector<Ttestrec> rev96 = {{{0x0B, 0x00, 0x99, 0x24, 0x06, 0x02}, "*UUUP"},
                                       {{0x0F, 0x00, 0x91, 0x20, 0x06, 0x20}, "*ULUL"},
                                       {{0x2B, 0x02, 0x88, 0x04, 0x04, 0x00}, "*LULH"},
                                       {{0x2F, 0x02, 0x80, 0x00, 0x04, 0x20}, "*LLLL"}};
  Ttestvalues values;
  // Parallel to values.tests: the id at position i owns the list at position i, so both must
  // change together. Ids 96 and 160 share the rev96 steps.
  values.revisions = {96, 100, 101, 160, 102};
  values.tests = {rev96,
                  {{{0x2F, 0x00, 0x81, 0x00, 0x06, 0x0A}, "*LHUP"},
                   {{0x2F, 0x00, 0x81, 0x00, 0x06, 0x18}, "*HHUH"},
                   {{0x2F, 0x00, 0x81, 0x00, 0x06, 0x00}, "*LLUH"},
                   {{0x2F, 0x02, 0x80, 0x00, 0x04, 0x10}, "*HLLH"},
                   {{0x2F, 0x02, 0x80, 0x00, 0x04, 0x20}, "*LLLL"}},
                  {{{0x2F, 0x02, 0x80, 0x00, 0x04, 0x11}, "*HLHH"},
                   {{0x2F, 0x02, 0x80, 0x00, 0x04, 0x0A}, "*LHLP"},
                   {{0x2F, 0x02, 0x80, 0x00, 0x04, 0x19}, "*HHHH"},
                   {{0x2F, 0x02, 0x80, 0x00, 0x04, 0x08}, "*LHLH"},
                   {{0x2F, 0x02, 0x80, 0x00, 0x04, 0x20}, "*LLLL"}},
                  rev96,
                  {{{0xDB, 0xFF, 0x84, 0x00, 0x00, 0x51}, "*HLHH"},
                   {{0xDB, 0xFF, 0x84, 0x00, 0x00, 0x4A}, "*LHLP"},
                   {{0xDB, 0xFF, 0x84, 0x00, 0x00, 0x59}, "*HHHH"},
                   {{0xDB, 0xFF, 0x84, 0x00, 0x00, 0x48}, "*LHLH"},
                   {{0xDB, 0xFF, 0x84, 0x00, 0x00, 0x68}, "*LHLL"},
                   {{0xDB, 0xFF, 0x84, 0x00, 0x00, 0x60}, "*LLLL"}}};
  return values;
}

const std::vector<Ttestrec>* Ttestvalues::Choose(uint8_t& revision) const {
  // The exact id is tried over the whole list before the masked one. 101 finds its own steps,
  // while 103 (0x67) has none, is masked to 0x60 and takes the steps of 96, with revision set to
  // 96. Without a match revision keeps its value. The returned pointer refers into tests, so this
  // object must outlive its use.
  for (uint8_t wanted : {revision, uint8_t(revision & 0xE0)}) {
    for (size_t i = 0; i < revisions.size(); ++i) {
      if (revisions[i] != wanted) continue;
      revision = wanted;
      return &tests[i];
    }
  }
  return nullptr;
}

// ---- the fixture port ----

namespace {

// The host's TESK.INI, found ignoring case; where a new one goes otherwise.
std::string TeskIniPath() {
  std::string path = plat::JoinPath(HostFolder(), kTeskIni);
  return plat::FindPathIgnoringCase(path).value_or(path);
}

[[noreturn]] void RaiseFixtureSetup(const std::string& message) {
  Raise<EICDException>("Could not set up COMM port: " + message + ". Try modifying TESK.INI.");
}

// "Port" of `section`: a COM port number from 1 to 99.
int FixturePortNumber(const char* section, int defaultPort) {
  plat::IniFile ini(TeskIniPath());
  // The default passes through the same parsing and range check as a stored value.
  std::string text = ini.ReadString(section, "Port", std::to_string(defaultPort));
  long long number = 0;
  if (!plat::ParseInteger(text, number) || number < 1 || number > 99)
    RaiseFixtureSetup("\"" + text + "\" is no COM port number from 1 to 99");
  return int(number);
}

}  // namespace

std::unique_ptr<TComPort> OpenFixturePort(const char* section, int defaultPort) {
  // Read before the try, because its error already carries the whole setup text that the handler
  // below adds to what it catches.
  int number = FixturePortNumber(section, defaultPort);
  auto port = std::make_unique<TComPort>();
  try {
    port->SetPortNumber(number);
    port->SetBaudRate(kFixtureBaud);
    port->SetOpen(true);
  } catch (const std::exception& e) {
    RaiseFixtureSetup(e.what());
  }
  return port;
}

void KeepFixturePortNumber(const char* section, int number) {
  try {
    plat::IniFile ini(TeskIniPath());
    ini.WriteInteger(section, "Port", number);
  } catch (const std::exception& e) {
    // The test's outcome stands; the next run asks for the same port again.
    LogLine(std::string("Could not keep the fixture port in ") + kTeskIni + ": " + e.what());
  }
}

std::string ReadFixtureReply(TComPort& fixture, size_t count, uint64_t limitMs, bool pump) {
  if (!pump) return ReadCountWithTimeout(fixture, count, limitMs);
  plat::Clock& clock = DriverClock();
  const uint64_t start = clock.NowMs();
  for (;;) {
    PumpHostMessages();
    // The buffer is checked before the clock, so characters that arrived during the last pump
    // still count and a limit of 0 still gets one look. Nothing is read until all are there; on a
    // timeout a partial answer is left in the port, which is why callers that go on using it purge
    // the input.
    if (fixture.Buffered(count) >= count) return fixture.Read(count);
    if (clock.NowMs() - start >= limitMs) return std::string();
    SleepPlain(1);
  }
}

// ---- the self-tests ----

namespace {

// The two packets differ in their fifth byte alone, 0xFF against 0x00, so a change on CTS between
// them comes from that byte.
constexpr std::array<uint8_t, 6> kB5High = {0xFF, 0xDF, 0x99, 0x00, 0xFF, 0x40};
constexpr std::array<uint8_t, 6> kB5Low = {0xFF, 0xDF, 0x99, 0x00, 0x00, 0x40};

const SelfTestProfile& Profile() { return Build().SelfTest(); }

// The slot device when this build lets it take part in the test.
TSlotLoader* TestSlotDevice() { return Profile().forwardsToSlotDevice ? GetSlotLoader() : nullptr; }

std::array<uint8_t, 5> ReadSignals() {
  if (TSlotLoader* loader = TestSlotDevice()) return loader->ReportSignalStates();
  return CmdReportSignalStates();
}

bool Fail(const ErrText& err, const std::string& text) {
  err.Set(text);
  return false;
}

bool B4Set() { return ReadSignals()[1] & 0x10; }

// The port's RTS state shows up inverted in B4: with SetRts(false) the bit must read 1, with
// SetRts(true) it must read 0. The texts speak of the line's level, not of the argument. Success
// leaves RTS on.
bool TestRtsToB4(const ErrText& err) {
  CmdSetSignalStates(kB5High);
  DevicePort().SetRts(false);
  if (!B4Set()) return Fail(err, "B4 did not reflect RTS when set high");
  DevicePort().SetRts(true);
  if (B4Set()) return Fail(err, "B4 did not reflect RTS when set low");
  return true;
}

// Inverted like RTS: Cts() must be true after the kB5Low packet and false after kB5High. A pass
// leaves the unit with the kB5High packet.
bool TestB5ToCts(const ErrText& err) {
  CmdSetSignalStates(kB5Low);
  if (!DevicePort().Cts()) return Fail(err, "CTS did not reflect B5 when set to high");
  CmdSetSignalStates(kB5High);
  if (DevicePort().Cts()) return Fail(err, "CTS did not reflect B5 when set to low");
  return true;
}

// Reset, probe and re-synchronise: test 1, and the power-off of test 5.
void RestartUnit() {
  PulseUnitReset();
  ProbeUnit();
  ResyncUnit();
}

// With a slot device its own power-off is enough. The unit itself is first reset, probed and
// synchronised again, so that the voltage command reaches it in a known state.
void PowerOffAfterVectors() {
  if (TSlotLoader* loader = TestSlotDevice()) {
    loader->PowerOffTarget();
    return;
  }
  RestartUnit();
  CmdProgrammingVoltageOff();
}

// A failed step leaves the unit's programming power off when the build
// says so; a failure to switch it off changes nothing of the outcome.
void PowerOffAfterFailure() {
  if (!Profile().powerOffAfterFailedStep) return;
  try {
    if (TSlotLoader* loader = TestSlotDevice()) loader->PowerOffTarget();
    else CmdProgrammingVoltageOff();
  } catch (const std::exception& e) {
    LogLine(std::string("Turn off programming voltage: ") + e.what());
  }
}

// Sets the signals, lets them settle, then sends the revision byte, which prompts the fixture to
// report what it sees. The index in the failure text counts from 0, so the first step of a list
// appears as test #0.
bool RunStep(TComPort& fixture, const Ttestrec& step, size_t index, uint8_t revision, const ErrText& err) {
  const SelfTestProfile& profile = Profile();
  CmdSetSignalStates(step.states);
  SleepPlain(500);
  fixture.WriteByte(revision);
  SleepPlain(500);
  // Five is the length of the reply strings in the vectors. A shorter answer comes back as "" and
  // is therefore reported as too little data, not as a wrong response.
  std::string reply = ReadFixtureReply(fixture, 5, profile.vectorReplyMs, profile.pumpWhileReading);
  // Drops surplus characters, which would otherwise be taken for the start of the next step's
  // reply.
  fixture.PurgeInput();
  if (reply == step.reply) return true;
  std::string text = reply.empty() ? "The test fixture did not provide enough data"
                                   : "The test fixture provided an incorrect response: " + reply;
  text += " for test #" + std::to_string(index) + " the response should have been " + step.reply;
  if (profile.revisionInMismatchText) text += " rev" + std::to_string(revision);
  return Fail(err, text);
}

// Powers the target, stores the analog readings, then opens the fixture and runs the steps in
// order up to the first failure. The readings are stored before the port is opened, so tests 6 and
// 7 have them even when the fixture is absent.
bool TestVectors(SelfTestArgs& args, const ErrText& err) {
  const Ttestvalues vectors = InitProductionTestVectors();
  try {
    if (TSlotLoader* loader = TestSlotDevice()) loader->PowerUpTarget();
    else CmdProgrammingVoltageOn(0);
    CmdSetTargetRomAccess(1, 2, 0);
    SleepPlain(1000);
    std::array<uint8_t, 5> signals = ReadSignals();
    args.vdd = signals[3];
    args.vpp = signals[4];
  } catch (const EICDException& e) {
    return Fail(err, "Could not set the programming voltage: " + e.Message());
  }
  std::unique_ptr<TComPort> fixture;
  try {
    fixture = OpenFixturePort(kProductionTestsSection, Profile().fixturePort);
  } catch (const EICDException& e) {
    PowerOffAfterFailure();
    return Fail(err, e.Message());
  }
  // A copy, because Choose may replace it by the masked id. The fixture gets the replaced value,
  // while the caller's args.revision stays as it was.
  uint8_t revision = args.revision;
  if (const std::vector<Ttestrec>* steps = vectors.Choose(revision)) {
    for (size_t i = 0; i < steps->size(); ++i) {
      bool passed = false;
      try {
        passed = RunStep(*fixture, (*steps)[i], i, revision, err);
      } catch (const std::exception& e) {
        // An exception within a step becomes an ordinary failure here, so that the port is still
        // closed and the power-off below still runs.
        err.Set(e.what());
      }
      if (!passed) {
        fixture.reset();
        PowerOffAfterFailure();
        return false;
      }
    }
  }
  try {
    PowerOffAfterVectors();
  } catch (const EICDException& e) {
    return Fail(err, "Could not turn off the programming voltage: " + e.Message());
  }
  return true;
}

// The supply current from the fixture's reading C: (1 - C / 256) * 4.95 / 2
// * 1000 mA, rounded to the nearest integer, halves to even.
int64_t CurrentFromReading(long long reading) {
  // 4.95 / 2 * 1000 is exactly 2475, so integers give an exact result. C = 250 makes 6 * 2475 =
  // 14850, which is 58 * 256 + 2 and yields 58. C = 128 leaves a remainder of 128 on 1237, an odd
  // quotient, and yields 1238. The wide type keeps the product from overflowing for any reading.
  __int128 scaled = __int128(256 - __int128(reading)) * 2475;
  __int128 quotient = scaled / 256, remainder = scaled % 256;
  // C++ division truncates towards zero; this turns it into a floor so that the rounding below
  // also fits readings above 256. C = 257 gives -9 remainder -171, which becomes -10 remainder 85
  // and stays -10.
  if (remainder < 0) {
    remainder += 256;
    --quotient;
  }
  if (remainder > 128 || (remainder == 128 && (quotient & 1))) ++quotient;
  return int64_t(quotient);
}

bool TestCurrent(SelfTestArgs& args, const ErrText& err) {
  std::string text;
  if (MeasureSupplyCurrent(args, Profile(), text)) return true;
  return Fail(err, text);
}

bool RunUnitSelfTest(SelfTestArgs& args, const ErrText& err) {
  switch (args.test) {
    case 1: try { RestartUnit();
      } catch (const EICDException&) {
        return Fail(err, "The device did not reset correctly");
      }
      return true;
    case 2: args.firmwareVersion = CmdReportFirmwareVersion(Profile().versionTimeoutMs); return true;
    case 3: return TestRtsToB4(err);
    case 4: return TestB5ToCts(err);
    case 5: return TestVectors(args, err);
    case 6:
      // Judges the reading that test 5 stored: 163 fails and 164 passes. Without a prior test 5
      // the field still holds its initial 0 and fails.
      if (args.vdd < 164) return Fail(err, "Analog input 0 (" + std::to_string(args.vdd) + ") was not in range");
      return true;
    case 7:
      // Works like test 6 on the other stored reading, with 90 as the lowest passing value.
      if (args.vpp < 90) return Fail(err, "Analog input 1 (" + std::to_string(args.vpp) + ") was not in range");
      return true;
    case 8: return TestCurrent(args, err);
    default: return Fail(err, "This test is not supported in this DLL");
  }
}

}  // namespace

bool MeasureSupplyCurrent(SelfTestArgs& args, const SelfTestProfile& profile, std::string& text) {
  std::unique_ptr<TComPort> fixture = OpenFixturePort(kProductionTestsSection, profile.fixturePort);
  fixture->WriteString("C");
  SleepPlain(profile.currentPauseMs);
  // Waits for the first character alone, since the length of the number is not known; the rest is
  // then drained from what the port holds. The pause before it gives the fixture time to finish
  // sending.
  std::string reply = ReadFixtureReply(*fixture, 1, profile.currentReplyMs, profile.pumpWhileReading);
  if (reply.empty()) {
    text = "The test fixture did not respond to command \"C\"";
    return false;
  }
  while (fixture->HasData()) reply += char(fixture->ReadByte());
  // Reached after an answer has come, so a port on which nothing replied is not written to the
  // file.
  if (profile.keepsFixturePort) KeepFixturePortNumber(kProductionTestsSection, fixture->GetPortNumber());
  fixture.reset();
  // The characters after the number (CR LF) are not part of the reading.
  std::string number = reply.substr(0, reply.size() - std::min<size_t>(reply.size(), 2));
  long long reading = 0;
  // The bounds keep the computed current well within int64_t, where CurrentFromReading has to
  // return it.
  if (!plat::ParseInteger(number, reading) || reading < -(1LL << 40) || reading > (1LL << 40)) {
    text = "The current(C=" + number + ") is not a number";
    return false;
  }
  int64_t current = CurrentFromReading(reading);
  // The field takes the low eight bits, while the limit is checked on the full value: 300 mA is
  // stored as 44 but judged as 300. It is set for a current out of range too.
  args.currentMa = uint8_t(current);
  if (current <= profile.currentLimitMa) return true;
  text = "The current(C=" + number + " " + std::to_string(current) + " ma) is not in range";
  return false;
}

bool RunHardwareSelfTest(SelfTestArgs& args, const ErrText& err) {
  if (TSlotLoader* loader = TestSlotDevice()) {
    std::string text;
    bool passed = false;
    // The return value says whether the slot device took the test, and passed holds the verdict.
    // When it did not take it, the unit's own test runs.
    if (loader->RunProductionTest(args, text, passed)) {
      err.Set(text);
      return passed;
    }
  }
  return RunUnitSelfTest(args, err);
}

// ---- the production programmer ----

bool BrevanFixtureTest(const ErrText& err) {
  ResyncUnit();
  std::unique_ptr<TComPort> fixture = OpenFixturePort(kProgrammerTestsSection, 1);
  fixture->WriteString("E");
  std::string echo = ReadFixtureReply(*fixture, 1, 1000, true);
  if (echo != "E") return Fail(err, "Brevan Test Fixture didnot echo properly, expected an E got" + echo);
  // Groups are lettered from A, so 17 of them end at Q and 18 at R.
  const int groups = Link().helloRevision < 4 ? 17 : 18;
  for (int g = 0; g < groups; ++g) {
    // Group 2 sends "TC" and passes on "TC00". An answer of "TC07" names pin 07, and "P07" then
    // asks for the details that go into the failure text.
    const std::string expected = std::string("T") + char('A' + g) + "00";
    CmdSetPinoutAndVdd(uint8_t(g), 0xF4, 1);
    CmdSetTargetRomAccess(1, 2, 0);
    CmdConfigurePinout();
    fixture->WriteString(expected.substr(0, 2));
    SleepPlain(75);
    std::string reply = ReadFixtureReply(*fixture, 4, 100, true);
    fixture->PurgeInput();
    if (reply == expected) continue;
    if (reply.empty()) return Fail(err, "didnot receive response, expected " + expected + "received nothing");
    // A reply that is not empty has all four characters, so both substr calls stay within it.
    const std::string pin = reply.substr(2, 2);
    fixture->WriteString("P" + pin);
    std::string answer = ReadFixtureReply(*fixture, 14, 1000, true);
    fixture->PurgeInput();
    return Fail(err, "expected " + expected + " received " + reply + "\n\rpin " + pin + " in group " +
                         reply.substr(1, 1) + " failed \n\rthe pin response is " + answer);
  }
  return true;
}

// The letter gives the index and its case the VPP choice: 'C' is index 2 with 4, 'c' is index 2
// with 3. Any other character keeps its own code as the index, with 4. The setting is split into
// bytes, so 0x01F4 passes 0xF4 and 1, the values the pin test uses.
void BrevanSetTarget(char target, uint16_t setting) {
  ResyncUnit();
  uint8_t code = uint8_t(target);
  uint8_t vpp = 4, index = code;
  if (target >= 'A' && target <= 'Z') {
    index = uint8_t(code - 'A');
  } else if (target >= 'a' && target <= 'z') {
    vpp = 3;
    index = uint8_t(code - 'a');
  }
  CmdSelectVpp(vpp);
  CmdSetPinoutAndVdd(index, uint8_t(setting & 0xFF), uint8_t(setting >> 8));
}

void BrevanDeactivate(uint8_t mode) {
  ResyncUnit();
  CmdDeactivateSocket(mode);
}

// Polls without a ResyncUnit first, unlike the other Brevan calls.
uint8_t BrevanButtonPressed() { return PollButtonPress(); }

void BrevanSetStatus(uint8_t status) {
  ResyncUnit();
  CmdSetLedStatus(status);
}

void BrevanButtonControl(uint8_t mode) {
  ResyncUnit();
  CmdButtonControl(mode);
}

void BrevanToggleClockData() {
  ResyncUnit();
  // The same access setting as in the vector and pin tests; it goes out before the toggle.
  CmdSetTargetRomAccess(1, 2, 0);
  CmdToggleClockData();
}

}  // namespace icd
