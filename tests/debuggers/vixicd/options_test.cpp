// The option lines, the connection configuration through a stand-in control
// program, the raw low-level scripts and the port diagnostics report.
#include <sys/stat.h>

#include <vector>

#include "dbg_api.h"
#include "icd_host.h"
#include "icd_trace.h"
#include "platform/paths.h"
#include "session_fixture.h"
#include "session_state.h"

namespace dbgtest {
namespace {

using debugunit::Fault;

// Flattens the exported option list into plain strings. A refused call becomes a single pseudo
// line holding the count, so a test can check the refusal and the count in one comparison.
std::vector<std::string> Options() {
  // The export is told no capacity, so the array has to be larger than the list can get; the
  // longest list expected here is eight lines.
  std::vector<TOptionLine> lines(16);
  // Starts at -1 so that a call that leaves the count alone shows up as "-1 lines" and not as an
  // empty list.
  int32_t count = -1;
  if (!DBG_GET_OPTIONS(lines.data(), &count)) return {"(false, " + std::to_string(count) + " lines)"};
  std::vector<std::string> texts;
  for (int32_t i = 0; i < count; ++i) texts.push_back(Text(&lines[size_t(i)].length));
  return texts;
}

const std::string kFirst = "ICD F/W;SR;;Vix 2.50";
const std::string kSecond = "Processor;SR;;";
const std::vector<std::string> kTail = {
    "Baud Rate;I;;250000;Speed for the serial communications from the PC to the ICD",
    "CPU Fuse Warning;B;;True;Warns when the CCP2MX is set to Microprocessor mode",
    "Low Voltage Warning;B;;True;Warns when the current settings are not compatible with 3V programming",
    "Halt Peripherals;B;;True;Halt peripherals on reset",
    "Use External Oscillator;B;;True;Only Measure Speed On Reset",
};

// The expected list in the driver's order: two fixed lines, the Port line if there is one, then
// the five of kTail. That makes eight lines with a port and seven without, and the Port line has
// index 2.
std::vector<std::string> Golden(const std::string& port) {
  std::vector<std::string> lines = {kFirst, kSecond};
  if (!port.empty()) lines.push_back(port);
  lines.insert(lines.end(), kTail.begin(), kTail.end());
  return lines;
}

TEST_F(SessionTest, OptionLines) {
  EXPECT_EQ(Options(), std::vector<std::string>{"(false, 0 lines)"}) << "no session";
  AddUnit("MI1");
  AddUnit("MI2");
  WriteSettings("");
  Err err;
  ASSERT_TRUE(Open(err));
  const std::string port =
      "Port;L;Vix Mirelo #MI1,Vix Mirelo #MI2;Vix Mirelo #MI1;PC USB communications device to be used for the ICD";
  // With no PORT in the settings, the first listed unit is the current value.
  EXPECT_EQ(Options(), Golden(port));
  // The second unit chosen by its serial number.
  WriteSettings("[VOZ-UZA]\nPORT=Vix Mirelo #MI2\n");
  EXPECT_EQ(Options()[2],
            "Port;L;Vix Mirelo #MI1,Vix Mirelo #MI2;Vix Mirelo #MI2;PC USB communications device to be used for the "
            "ICD");
  // Entry 5 of two: no unit, no Port line.
  WriteSettings("[VOZ-UZA]\nPORT=Vix Mirelo5\n");
  EXPECT_EQ(Options(), Golden(""));
  // These settings replace the earlier ones, so the PORT entry is gone and the Port line is back.
  // That makes eight lines again, with Halt Peripherals at index 6.
  WriteSettings("[VOZ-UZA]\nHALT_PERIPHERALS=0\n");
  std::vector<std::string> lines = Options();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[6], "Halt Peripherals;B;;False;Halt peripherals on reset");
  // No listed unit.
  icd::Settings().unitList.clear();
  WriteSettings("");
  EXPECT_EQ(Options(), Golden(""));
}

// ---- the control program ----

class LaunchTest : public SessionTest {
 protected:
  // A stand-in control program: a shell script named icd in `folder`.
  void WriteProgram(const std::string& folder, const std::string& body) {
    // The folder must lie below the test's temporary directory, because Write takes a path
    // relative to it. The prefix and one separator are cut off: with dir at /tmp/x,
    // /tmp/x/tools/icd becomes tools/icd.
    std::string path = plat::JoinPath(folder, "icd");
    dir.Write(path.substr(dir.path().size() + 1), "#!/bin/sh\n" + body);
    // Without the execute bit the script could not be started as a program.
    chmod(path.c_str(), 0755);
  }
  bool Launch(const std::string& folder, TLaunchConnection& connection, Err& err) {
    // One length byte and up to 255 characters, the layout the exports take for text.
    uint8_t text[256];
    icd::WriteText(text, 255, folder);
    return DBG_LAUNCH_CONFIGURATION(text, &connection, err.bytes, err.capacity);
  }
};

TEST_F(LaunchTest, ConnectionFromTheControlProgram) {
  // The blank and the two-byte UTF-8 character check that the path reaches the program unsplit and
  // unchanged.
  const std::string folder = dir.MakeDir("install folder \xc3\xbc");
  // The script finds its own folder through $0, since its working directory is a different one,
  // and leaves there both the directory it ran in and the result file the driver reads.
  WriteProgram(folder, "pwd > \"$(dirname \"$0\")/cwd.txt\"\n"
                       "printf '[CONNECTION]\\nPort=7\\nBaud=57600\\n' > \"$(dirname \"$0\")/caldra.ini\"\n");
  int pumped = 0;
  icd::SetMessagePump([&] { ++pumped; });
  TLaunchConnection connection{};
  Err err;
  ASSERT_TRUE(Launch(folder, connection, err)) << err.Text();
  EXPECT_EQ(connection.comPort, 7u);
  EXPECT_EQ(connection.baudRate, 57600u);
  EXPECT_GT(pumped, 0) << "the host stays responsive meanwhile";
  EXPECT_EQ(testsupport::ReadFile(folder + "/cwd.txt"),
            plat::WithoutTrailingSlash(plat::FolderOf(plat::ExecutablePath())) + "\n")
      << "it runs in the host's folder";
}

TEST_F(LaunchTest, MissingProgramAndMissingOrBrokenResults) {
  const std::string folder = dir.MakeDir("empty");
  TLaunchConnection connection{};
  Err err;
  EXPECT_FALSE(Launch(folder, connection, err));
  EXPECT_EQ(err.Text(), "Could not run " + folder + "/icd: Could not start the program");
  WriteProgram(folder, "exit 3\n");
  // The exit code 3 does not fail the call, and with no result file the connection gets the
  // defaults, port 1 and 19200 baud.
  ASSERT_TRUE(Launch(folder, connection, err)) << err.Text();
  EXPECT_EQ(connection.comPort, 1u);
  EXPECT_EQ(connection.baudRate, 19200u);
  // COM3 is not a number and Baud is empty, so both values fall back to their defaults; the stray
  // bytes after them do not fail the call either.
  dir.Write("empty/caldra.ini", "[CONNECTION]\nPort=COM3\nBaud=\n\xff\xfe");
  ASSERT_TRUE(Launch(folder, connection, err));
  EXPECT_EQ(connection.comPort, 1u);
  EXPECT_EQ(connection.baudRate, 19200u);
}

TEST_F(LaunchTest, TheSessionPortIsClosedAndReopened) {
  AddUnit("MI1");
  WriteSettings("");
  Err err;
  ASSERT_TRUE(Open(err));
  const std::string folder = dir.MakeDir("tools");
  WriteProgram(folder, "true\n");
  TLaunchConnection connection{};
  size_t closes = 0;
  // Drops the calls made while opening the session, so that only closes made by the launch are
  // counted.
  bench.calls.clear();
  ASSERT_TRUE(Launch(folder, connection, err)) << err.Text();
  for (const std::string& call : bench.calls) closes += call == "FT_Close";
  EXPECT_EQ(closes, 1u);
  EXPECT_TRUE(icd::DevicePort().IsOpen());
  EXPECT_TRUE(DBG_TEST_ICD(err.bytes, err.capacity)) << err.Text();
  // A unit that went away meanwhile cannot be reopened.
  bench.devices[0].unit->Arm(Fault::Unplug);
  // The control program is still in place; what fails is opening the port again afterwards.
  EXPECT_FALSE(Launch(folder, connection, err));
  EXPECT_EQ(err.Text(), "Error reopening the port: Device Not Found.");
}

// ---- raw low-level scripts ----

class Captured : public icd::TraceSink {
 public:
  // Grows with every send until a test clears it. The sink is set before the session opens, so the
  // opening traffic lands here too.
  std::string sent;
  void Line(const std::string&) override {}
  void Sent(const std::string& bytes) override { sent += bytes; }
  void Received(const std::string&) override {}
};

class ScriptTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    icd::SetTraceSink(&trace);
  }
  void TearDown() override {
    // The sink is a member of this fixture, so the driver must let go of it before the fixture is
    // destroyed. Doing it first also keeps the base class's teardown out of the trace.
    icd::SetTraceSink(nullptr);
    SessionTest::TearDown();
  }
  bool Run(uint8_t kind, const std::string& script, std::string& response, Err& err) {
    // The reply starts zeroed, so a call that writes nothing to it reads as an empty response.
    uint8_t text[256], reply[256] = {};
    icd::WriteText(text, 255, script);
    bool result = DBG_SEND_LL_COMMAND(kind, text, reply, 255, err.bytes, err.capacity);
    response = Text(reply);
    return result;
  }
  Captured trace;
};

TEST_F(ScriptTest, KindsModulo128AndTheAcknowledge) {
  OpenSession();
  std::string response;
  Err err;
  // 137 is 128 + 9, so both values must act as kind 9 and send the single byte 0x06.
  for (uint8_t kind : {9, 137}) {
    trace.sent.clear();
    EXPECT_TRUE(Run(kind, "", response, err)) << int(kind);
    EXPECT_EQ(trace.sent, "\x06");
  }
  // An unknown kind is refused without any error text.
  EXPECT_FALSE(Run(11, "", response, err));
  EXPECT_EQ(err.Text(), "");
  EXPECT_FALSE(DBG_LOCK());
}

TEST_F(ScriptTest, ReadsWithTimeOutAndMaxChars) {
  debugunit::UnitSettings silent;
  silent.personality = debugunit::Personality::Silent;
  auto unit = OpenSession(silent);
  std::string response;
  Err err;
  uint64_t start = clock.NowMs();
  EXPECT_TRUE(Run(8, "TimeOut=20", response, err)) << err.Text();
  EXPECT_EQ(response, "");
  // Time is virtual, so the wait can be compared exactly: the full 20 ms pass when nothing
  // arrives, and the empty read still counts as success.
  EXPECT_EQ(clock.NowMs() - start, 20u);
  unit->SendRaw("abcde");
  clock.Advance(50);
  // Only two of the five characters are taken. The rest, "cde", stays queued for the next read.
  EXPECT_TRUE(Run(8, "TimeOut=20\r\nMaxChars=2", response, err));
  EXPECT_EQ(response, "ab");
  // The paced read acknowledges what it read.
  trace.sent.clear();
  // Continues with the queued characters and also shows that option names are matched without
  // regard to case.
  EXPECT_TRUE(Run(7, "maxchars=2", response, err));
  EXPECT_EQ(response, "cd");
  EXPECT_EQ(trace.sent, "\x06");
  // A unit that keeps sending ends the read at 255 characters.
  unit->SendRaw(std::string(600, 'x'));
  EXPECT_TRUE(Run(8, "TimeOut=50", response, err));
  // The reply's length byte can count no further than 255; the "e" left over from before and the
  // 600 new characters would exceed it.
  EXPECT_EQ(response.size(), 255u);
  EXPECT_FALSE(Run(8, "TimeOut=soon", response, err));
  EXPECT_EQ(err.Text(), "'soon' is not a valid value for TimeOut");
}

TEST_F(ScriptTest, PacketsFromTheScript) {
  auto unit = OpenSession();
  std::string response;
  Err err;
  trace.sent.clear();
  EXPECT_TRUE(Run(5, "\x10", response, err)) << err.Text();
  // The script's one character, 0x10, goes out as the third byte of a four-byte packet, and the
  // unit records it as the command code.
  EXPECT_EQ(trace.sent, std::string("\x04\x01\x10\x11", 4));
  EXPECT_EQ(response, "\x06") << "the unit's acknowledgement";
  EXPECT_EQ(unit->GetRecord().commands.back().code, 0x10);
  // A packet kind with an empty script has no command to send and is refused.
  EXPECT_FALSE(Run(6, "", response, err));
  EXPECT_EQ(err.Text(), "Internal error");
}

TEST_F(ScriptTest, TakingThePortAwayAndBack) {
  OpenSession();
  std::string response;
  Err err;
  EXPECT_TRUE(Run(0, "", response, err));
  // Kind 0 takes the port out of the link, so the other exports find no connection until kind 1
  // puts it back.
  EXPECT_FALSE(icd::Link().port);
  EXPECT_FALSE(DBG_TEST_ICD(err.bytes, err.capacity));
  EXPECT_EQ(err.Text(), "No communication has been established");
  // Each kind that needs the port must name its own action in the error. Kinds 5 and 6 share a
  // text, as do 7 and 8.
  const std::pair<uint8_t, const char*> withoutPort[] = {
      {4, "Cannot reset"}, {5, "Cannot send"},        {6, "Cannot send"},  {7, "Cannot read"},
      {8, "Cannot read"},  {9, "Cannot acknowledge"}, {10, "Cannot purge"},
  };
  for (const auto& [kind, what] : withoutPort) {
    EXPECT_FALSE(Run(kind, "\x10", response, err)) << int(kind);
    EXPECT_EQ(err.Text(), std::string(what) + ": the port was not opened");
  }
  EXPECT_TRUE(Run(1, "", response, err));
  EXPECT_TRUE(DBG_TEST_ICD(err.bytes, err.capacity)) << err.Text();
  EXPECT_TRUE(Run(4, "", response, err)) << err.Text();
  // Kind 1 without a kind 0 before it leaves the driver without a port.
  EXPECT_TRUE(Run(1, "", response, err));
  EXPECT_FALSE(icd::Link().port);
  // The handle was really closed and not just dropped from the link.
  EXPECT_EQ(bench.openHandles, 0);
}

// ---- the diagnostics report ----

TEST_F(SessionTest, DiagnosticsReport) {
  AddUnit("MI1");
  WriteSettings("");
  Err err;
  ASSERT_TRUE(Open(err));
  EXPECT_TRUE(DBG_TEST_COMM(0, err.bytes, err.capacity));
  EXPECT_EQ(err.Text(),
            "Baud result: ok for all rates\nPort result: ok\nReset result: ok\nPacket result: ok");
  EXPECT_FALSE(DBG_LOCK());
}

TEST_F(SessionTest, DiagnosticsReportAUnitFailingAt250000) {
  debugunit::UnitSettings settings;
  // 250000 lies above this limit and 230400 does not, so 250000 is the one rate reported as
  // failed.
  settings.failsAbove = 230400;
  auto unit = AddUnit("MI1", settings);
  // The session has to open at a rate this unit can handle; the default of 250000 is the very one
  // it fails at.
  WriteSettings("[VOZ-UZA]\nBAUD_RATE=115200\n");
  Err err;
  ASSERT_TRUE(Open(err));
  EXPECT_FALSE(DBG_TEST_COMM(0, err.bytes, err.capacity)) << "a failed rate is no success";
  std::string report = err.Text();
  // Only the first line of the report is compared, the one about the baud rates.
  EXPECT_EQ(report.substr(0, report.find('\n')), "Baud result: Baud rates that failed: 250000");
  const auto& hostRates = unit->GetRecord().hostBaudRates;
  // Proves that the host really switched to 250000 and did not report the failure without trying.
  EXPECT_NE(std::find(hostRates.begin(), hostRates.end(), 250000u), hostRates.end());
}

}  // namespace
}  // namespace dbgtest
