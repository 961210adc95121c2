// The packet link and the unit commands against the simulated unit, with
// its faults, on virtual time.
#include <algorithm>

#include "fixture.h"
#include "icd_chip.h"
#include "icd_commands.h"
#include "icd_errors.h"
#include "icd_host.h"
#include "icd_link.h"
#include "icd_log.h"
#include "temp_dir.h"

namespace dbgtest {
namespace {

using debugunit::Fault;
using debugunit::Personality;

// BuildPacket does the checking here, so this helper can raise too: a 255-byte payload under code
// 0x61 fails before any frame is made. Tests of such refusals call it inside Failure.
icd::VixPacket Packet(uint8_t code, const std::string& payload = "") {
  icd::VixPacket p;
  icd::BuildPacket(p, code, payload);
  return p;
}

// Runs `work` and returns the message of the family's exception it raised.
template <typename E = icd::EICDException, typename F>
std::string Failure(F&& work) {
  // Only E and classes derived from it are caught. An exception of another kind leaves the helper
  // and fails the test, so naming E at the call checks the class of the error as well as its text.
  try {
    work();
  } catch (const E& e) {
    return e.Message();
  }
  // A fixed text instead of an empty string lets a test ask for success with EXPECT_EQ and for
  // some failure, whatever its wording, with EXPECT_NE.
  return "(no failure)";
}

TEST(PacketFraming, ShortAndLongForms) {
  // A frame is 0x04, the length, the code, the payload and an XOR check byte. The length counts
  // the code, so an empty payload gives 1, and the check is 0x01 ^ 0x10 = 0x11, without the
  // leading 0x04.
  EXPECT_EQ(icd::FramePacket(Packet(0x10)), B({0x04, 0x01, 0x10, 0x11}));
  // The longest short form: 254 payload bytes and the code make 255, which still fits the one
  // length byte. The whole frame is 1 + 1 + 1 + 254 + 1 = 258 bytes.
  std::string frame254 = icd::FramePacket(Packet(0x42, std::string(254, '\x01')));
  EXPECT_EQ(frame254.substr(0, 3), B({0x04, 0xFF, 0x42}));
  EXPECT_EQ(frame254.size(), 258u);
  // One byte more makes the length 256. A zero in the length byte then marks the long form, and
  // the real length follows in two bytes, low byte first: 00 01.
  std::string payload(255, '\x01');
  std::string frame = icd::FramePacket(Packet(0x42, payload));
  EXPECT_EQ(frame.substr(0, 5), B({0x04, 0x00, 0x00, 0x01, 0x42}));
  // In the long form the check also covers the zero marker and both length bytes, and still leaves
  // out the leading 0x04.
  uint8_t x = 0x00 ^ 0x00 ^ 0x01 ^ 0x42;
  for (char c : payload) x ^= uint8_t(c);
  EXPECT_EQ(uint8_t(frame.back()), x);
  // Only the block commands may go long.
  EXPECT_NE(Failure([&] { Packet(0x61, payload); }), "(no failure)");
}

TEST(PacketFraming, BaudCodes) {
  EXPECT_EQ(icd::BaudToCode(115200), 6);
  // The codes do not follow the order of the rates: 250000 has 7 and 230400 has 8. Comparing codes
  // does not tell which rate is faster.
  EXPECT_EQ(icd::BaudToCode(250000), 7);
  EXPECT_EQ(icd::BaudToCode(230400), 8);
  // Both directions have a value for "no match": 255 for a rate without a code, 0 for a code
  // without a rate.
  EXPECT_EQ(icd::BaudToCode(200000), 255);
  EXPECT_EQ(icd::CodeToBaud(4), 0u);
  EXPECT_EQ(icd::CodeToBaud(10), 921600u);
  std::string pattern = icd::Rs232TestPattern();
  EXPECT_EQ(pattern.substr(0, 3), B({0x00, 0x05, 0x0A}));
  EXPECT_EQ(uint8_t(pattern.back()), 0x3B);
}

TEST_F(DriverTest, CommandExchangeReachesTheUnit) {
  auto unit = OpenSession();
  EXPECT_EQ(icd::CmdReportFirmwareVersion(), "2.50");
  unit->Settings().major = 2;
  unit->Settings().minor = 0x0A;
  // The minor number is shown as two hexadecimal digits, so 0x0A reads 0A and not 10.
  EXPECT_EQ(icd::CmdReportFirmwareVersion(), "2.0A");
  // Two version requests and nothing else, so the record holds no commands from opening the
  // session. The exact counts in the tests below rest on this.
  ASSERT_EQ(unit->GetRecord().commands.size(), 2u);
  EXPECT_EQ(unit->GetRecord().commands[0].code, 0x10);
  // A long-form block arrives whole at the unit.
  icd::VixPacket reply;
  // The exchange itself is expected to fail. What matters is the next check, that all 300 payload
  // bytes of the long frame reached the unit.
  EXPECT_NE(Failure([&] { icd::SendAndExpect(Packet(0x42, std::string(300, 'z')), 0x07, 1000, reply); }),
            "(no failure)");
  EXPECT_EQ(unit->GetRecord().commands.back().payload.size(), 300u);
}

TEST_F(DriverTest, ANakMakesTheHostSendTheSameFrameAgain) {
  auto unit = OpenSession();
  unit->Arm(Fault::NakFirstFrame);
  EXPECT_EQ(icd::CmdGetSupportedFamilies(), 7);
  EXPECT_EQ(unit->GetRecord().naksSent, 1);
  // The refused frame is not recorded as a command, so the count stays at 1 although the frame was
  // sent twice.
  EXPECT_EQ(unit->GetRecord().commands.size(), 1u);
}

TEST_F(DriverTest, ALoneDoneByteIsACompleteReply) {
  auto unit = OpenSession();
  icd::memdata block;
  block.address = 4;
  block.data = "ab";
  // The write has to return without raising although its answer is no framed packet. The read-back
  // after it also shows that host and unit are still in step.
  icd::CmdWriteIcdEeprom(block);
  EXPECT_EQ(unit->Eeprom()[4], 'a');
  EXPECT_EQ(icd::CmdReadIcdEeprom(4, 2).data, "ab");
}

TEST_F(DriverTest, WrongReplyCodesAreRetriedSixTimes) {
  auto unit = OpenSession();
  // Six faults match the host's six attempts exactly. A seventh attempt would get the right reply
  // and no error would be raised, so the failure together with the count of 6 fixes the limit from
  // both sides.
  unit->Arm(Fault::WrongCode, 6);
  std::string text = Failure<icd::EICDVixDifferentCommand>([] { icd::CmdGetSupportedFamilies(); });
  EXPECT_EQ(text, "Cannot get the supported target family: An unexpected response E6, Need E5");
  EXPECT_EQ(unit->GetRecord().commands.size(), 6u);
}

TEST_F(DriverTest, BadCommandCodeIsRetriedUnlessLast) {
  auto unit = OpenSession();
  unit->Arm(Fault::BadCommandCode, 1);
  EXPECT_EQ(icd::CmdGetSupportedFamilies(), 7);
  unit->Arm(Fault::BadCommandCode, 6);
  EXPECT_EQ(Failure<icd::EICDVixBadCommand>([] { icd::CmdGetSupportedFamilies(); }),
            "Cannot get the supported target family: Unit in wrong mode or command not supported");
  // The six armed faults are used up by the failed call, so this command is answered normally.
  EXPECT_EQ(icd::CmdGetMaxPacketSize(), 0x100);
  // CmdGetMaxPacketSize hands on the unit's number as it is, 0 included. The lower limit is
  // applied in UsablePayload, where 10 becomes 0 and 11 stays 11.
  unit->Settings().maxPacketSize = 0;
  EXPECT_EQ(icd::CmdGetMaxPacketSize(), 0);
  unit->Settings().maxPacketSize = 0x40;
  EXPECT_EQ(icd::CmdGetMaxPacketSize(), 0x40);
  // Too small to give a block: used as a unit that does not say.
  unit->Settings().maxPacketSize = 10;
  EXPECT_EQ(icd::UsablePayload(), 0);
  unit->Settings().maxPacketSize = 11;
  EXPECT_EQ(icd::UsablePayload(), 11);
}

TEST_F(DriverTest, DamagedRepliesAreRefusedAndSentAgain) {
  auto unit = OpenSession();
  unit->Arm(Fault::FlipBit);
  EXPECT_EQ(icd::CmdGetSupportedFamilies(), 7);
  // Here the refusal goes the other way: the host refuses the damaged reply and the unit counts
  // that refusal.
  EXPECT_EQ(unit->GetRecord().naksReceived, 1);
  // A lost acknowledgement: the reply that follows it reads as the unit's
  // own packet, so the host takes it in and sends the command again.
  size_t before = unit->GetRecord().commands.size();
  unit->Arm(Fault::LoseUnitBytes, 1);
  EXPECT_EQ(icd::CmdGetSupportedFamilies(), 7);
  EXPECT_EQ(unit->GetRecord().commands.size(), before + 2);
}

TEST_F(DriverTest, LostHostBytesEndInTheUnitsRefusalAndAResend) {
  auto unit = OpenSession();
  unit->Arm(Fault::LoseHostBytes, 1);
  EXPECT_EQ(icd::CmdGetSupportedFamilies(), 7);
  EXPECT_EQ(unit->GetRecord().naksSent, 1) << "the unit refused the stalled frame";
  // With one fault the resend gets through; with four the host gives up. The error is a missing
  // acknowledgement, not a wrong reply, and 1A in its text is the command code in hexadecimal.
  unit->Arm(Fault::LoseHostBytes, 4);
  EXPECT_EQ(Failure<icd::EICDVixNoAck>([] { icd::CmdGetSupportedFamilies(); }),
            "Cannot get the supported target family: Did not ack message 1A");
}

TEST_F(DriverTest, SilenceEndsInNoAcknowledgement) {
  auto unit = OpenSession();
  unit->Arm(Fault::Silence);
  uint64_t start = clock.NowMs();
  EXPECT_EQ(Failure<icd::EICDVixNoAck>([] { icd::CmdGetSupportedFamilies(); }),
            "Cannot get the supported target family: Did not ack message 1A");
  // The whole series of waits has to take between 7.5 and 9 seconds. It is measured on the virtual
  // clock, so the test does not really wait that long.
  EXPECT_GE(clock.NowMs() - start, 7500u);
  EXPECT_LT(clock.NowMs() - start, 9000u);
  // The silence lasts beyond the first failed command. The version request meets the same missing
  // acknowledgement but words it as a hint to check the power.
  EXPECT_EQ(Failure<icd::EICDVixNoAck>([] { icd::CmdReportFirmwareVersion(); }),
            "Cannot get firmware version: Check ICD power");
}

TEST_F(DriverTest, GarbageInsteadOfAReply) {
  auto unit = OpenSession();
  unit->Arm(Fault::Garbage, 12);
  icd::VixPacket reply;
  EXPECT_EQ(Failure<icd::EICDVixDifferentCommand>([&] { icd::SendAndExpect(Packet(0x1A), 0xE5, 500, reply); }),
            "(no failure)")
      << "a later attempt gets the reply";
  // 250 bytes still waiting: the text lists 201 of them.
  unit->SendRaw(std::string(250, '\x55'));
  // The clock has to move before the bytes sent by the unit are there for the host to find.
  clock.Advance(50);
  std::string text = Failure<icd::EICDVixNoRsp>([] { icd::RaiseNoResponse("No response from the ICD"); });
  std::string dump;
  // i runs from 0 to 200, which gives 201 entries with a blank before each but the first. The
  // closing dots stand for the other 49 bytes.
  for (int i = 0; i < 201; ++i) dump += i ? " 55" : "55";
  EXPECT_EQ(text, "No response from the ICD Data in buffer: " + dump + "...");
}

TEST_F(DriverTest, AnUnsolicitedPacketDuringTheAckWaitIsTakenIn) {
  auto unit = OpenSession();
  unit->Arm(Fault::UnsolicitedPacket);
  icd::VixPacket reply;
  icd::SendAndExpect(Packet(0x1A), 0xE5, 1000, reply);
  EXPECT_EQ(icd::UnpackReply(reply).code, 0xE5);
  // The clock is stepped on before the record is read, so that the repeated frame is counted too.
  // The value of HostQueued is not used.
  clock.Advance(20);
  unit->HostQueued();
  EXPECT_EQ(unit->GetRecord().commands.size(), 2u) << "the frame went again after the unit's packet";
}

TEST_F(DriverTest, ProbeAfterAReset) {
  struct Case {
    Personality personality;
    std::string expected;  // the code as text, or the failure
  };
  const Case cases[] = {
      {Personality::IcdFirmware, "90"},
      {Personality::IcdBootloader, "90"},
      {Personality::ProgrammerBootloader, "A1"},
      {Personality::Silent, "No response from the device."},
      {Personality::BadHello, "Bad response from the ICD."},
  };
  for (const Case& c : cases) {
    debugunit::UnitSettings settings;
    settings.personality = c.personality;
    // Each case needs a unit of its own, so the bench is emptied and the old port dropped before
    // OpenSession runs with the new settings.
    bench.Reset();
    icd::Link().port.reset();
    OpenSession(settings);
    icd::PulseUnitReset();
    std::string result;
    try {
      // The code is turned into two hexadecimal digits so that a successful probe and a failure
      // text can be compared with the same expected string.
      result = icd::Format("%.2X", icd::ProbeUnit());
    } catch (const icd::EICDException& e) {
      result = e.Message();
    }
    EXPECT_EQ(result, c.expected) << int(c.personality);
  }
  // These are read after the last case. The loop body itself resets just the bench and the port,
  // so they show what the series of probes left in the link state.
  EXPECT_TRUE(icd::Link().programmerBootloaderFlag);
  EXPECT_EQ(icd::Link().helloRevision, 0xC3);
}

TEST_F(DriverTest, BootloaderThatDoesNotAcknowledgeTheStart) {
  debugunit::UnitSettings settings;
  settings.personality = Personality::IcdBootloader;
  auto unit = OpenSession(settings);
  icd::PulseUnitReset();
  clock.Advance(30);
  unit->HostQueued();
  // The fault is armed after the reset and the 30 ms step, when the bootloader is already up, so
  // that it falls on the probe's start request.
  unit->Arm(Fault::WithholdAck);
  EXPECT_EQ(Failure<icd::EICDVixNewFirmwareNeedsReloading>([] { icd::ProbeUnit(); }),
            "The Vix firmware needs reloading");
  EXPECT_TRUE(icd::Link().icdBootloaderFlag);
  // A bootloader without firmware acknowledges but never starts it.
  bench.Reset();
  icd::Link().port.reset();
  // Cleared by hand because the first half has set it. Otherwise the last check would pass on the
  // old value even if the second probe never set the flag.
  icd::Link().icdBootloaderFlag = false;
  settings.bootloaderHasFirmware = false;
  OpenSession(settings);
  icd::PulseUnitReset();
  EXPECT_EQ(Failure<icd::EICDVixNewFirmwareNeedsReloading>([] { icd::ProbeUnit(); }),
            "The Vix firmware needs reloading");
  EXPECT_TRUE(icd::Link().icdBootloaderFlag);
}

TEST_F(DriverTest, BaudChangeOnBothEndsAndItsTiming) {
  auto unit = OpenSession();
  // SetBaud changes the host's end alone. The command after it works because the unit is at 19200
  // as well.
  icd::DevicePort().SetBaud(19200);
  uint64_t start = clock.NowMs();
  icd::CmdGetSupportedFamilies();
  uint64_t slow = clock.NowMs() - start;
  // 4 bytes out, an acknowledgement and a 4-byte reply at 10 bits a byte.
  EXPECT_GE(slow, 9u * 10000 / 19200);
  icd::CmdChangeBaudRate(921600, 1000);
  EXPECT_EQ(unit->UnitBaud(), 921600u);
  EXPECT_EQ(icd::DevicePort().Baud(), 921600);
  EXPECT_EQ(unit->GetRecord().hostBaudRates.back(), 921600u);
  start = clock.NowMs();
  icd::CmdTestRs232Link(1500);
  icd::CmdGetSupportedFamilies();
  EXPECT_LT(clock.NowMs() - start, slow + 60);
  // Ends that disagree on the rate cannot talk.
  icd::DevicePort().SetBaud(115200);
  EXPECT_NE(Failure([] { icd::CmdTestRs232Link(1500); }), "(no failure)");
  // A rate without a code is refused before anything is sent.
  size_t sent = unit->GetRecord().commands.size();
  EXPECT_EQ(Failure<icd::EICDInvalidBaudRate>([] { icd::CmdChangeBaudRate(200000, 1000); }),
            "Invalid baud rate 200000");
  EXPECT_EQ(unit->GetRecord().commands.size(), sent);
}

// A slot programmer that refuses the rate keeps the port's rate, silently.
TEST_F(DriverTest, SlotProgrammerRefusingARateKeepsThePortsRate) {
  debugunit::UnitSettings settings;
  // 0x11 is the command that CmdChangeBaudRate sends, so the unit refuses each change of rate in
  // this test.
  settings.refusedCommands = {0x11};
  OpenSession(settings, icd::kSlotProgrammer);
  EXPECT_EQ(Failure([] { icd::CmdChangeBaudRate(115200, 1000); }), "(no failure)");
  EXPECT_EQ(icd::DevicePort().Baud(), 19200);
  // The unit and its refusal stay the same and just the host's idea of the unit type changes. That
  // alone decides whether the refusal is swallowed or raised.
  icd::Link().icdType = icd::kIcd;
  EXPECT_NE(Failure([] { icd::CmdChangeBaudRate(115200, 1000); }), "(no failure)") << "an ICD says so";
}

TEST_F(DriverTest, LinkTestFailsAboveTheUnitsLimit) {
  debugunit::UnitSettings settings;
  // The limit itself still works: 230400 passes and 250000 fails. The change to 250000 raises
  // nothing, so it takes the link test after it to show that the rate is unusable.
  settings.failsAbove = 230400;
  OpenSession(settings);
  icd::CmdChangeBaudRate(230400, 1000);
  icd::CmdTestRs232Link(1500);
  icd::CmdChangeBaudRate(250000, 1000);
  EXPECT_EQ(Failure<icd::EICDVixRS232LinkFailed>([] { icd::CmdTestRs232Link(1500); }),
            "RS232 link failed: The ICD reported that it recieved bad data");
}

TEST_F(DriverTest, IcdRomAddressWidthFollowsTheFirmwareState) {
  auto unit = OpenSession();
  icd::memdata block;
  block.address = 0x0120;
  block.data = "xy";
  icd::CmdWriteIcdRom(block);
  // The address goes low byte first in two bytes: 0x0120 becomes 20 01.
  EXPECT_EQ(unit->GetRecord().commands.back().payload, B({0x20, 0x01, 'x', 'y'}));
  // In its bootloader the unit takes 3-byte addresses.
  unit->Settings().personality = Personality::IcdBootloader;
  icd::PulseUnitReset();
  clock.Advance(30);
  unit->HostQueued();
  // Left in the buffer, the hello would be read as the start of the answer to the next command.
  icd::Link().port->PurgeRx();  // its hello
  // No probe runs in this test, so the host's flag is set by hand. It has to agree with the unit's
  // real state, because the address width differs between the two: 0x0200 is now sent as 00 02 00.
  icd::Link().icdBootloaderFlag = true;
  block.address = 0x0200;
  icd::CmdWriteIcdRom(block);
  EXPECT_EQ(unit->GetRecord().commands.back().payload, B({0x00, 0x02, 0x00, 'x', 'y'}));
  EXPECT_EQ(icd::CmdReadIcdRom(0x200, 2).data, "xy");
}

TEST_F(DriverTest, UserStreamMessages) {
  auto unit = OpenSession();
  icd::VixPacket packet;
  uint8_t first = 0;
  unit->SendRaw(B({0x08, 0x01}));
  ASSERT_TRUE(icd::ReceiveReply(packet, first, 100));
  EXPECT_EQ(first, 0x08);
  EXPECT_EQ(packet.data, B({0x01}));
  // The byte after the leading 0x08 decides how much follows: 0x01 and 'A' stand alone, while 0x02
  // takes two more bytes. The second 0x08 here is therefore data and does not start a new message.
  unit->SendRaw(B({0x08, 0x02, 0x08, 'k'}));
  ASSERT_TRUE(icd::ReceiveReply(packet, first, 100));
  EXPECT_EQ(packet.data, B({0x02, 0x08, 'k'}));
  unit->SendRaw(B({0x08, 'A'}));
  ASSERT_TRUE(icd::ReceiveReply(packet, first, 100));
  EXPECT_EQ(packet.data, "A");
  unit->SendUnsolicited(0xA0, B({0x00}));
  ASSERT_TRUE(icd::ReceiveReply(packet, first, 100));
  // `first` tells the two kinds apart: 0x08 for a user stream message, 0x04 for a framed packet.
  EXPECT_EQ(first, 0x04);
  unit->SendUnsolicited(0xA0, B({0x00}));
  EXPECT_EQ(icd::PollButtonPress(), 1);
  EXPECT_FALSE(icd::ReceiveReply(packet, first, 20)) << "nothing more came";
}

TEST_F(DriverTest, UnpluggingEndsInConnectionLost) {
  auto unit = OpenSession();
  testsupport::TempDir dir;
  icd::GetDebugLog().StartLog(dir / "mirelolog.txt");
  unit->Arm(Fault::Unplug);
  Err err;
  // RunFrame does not let the exception out. It returns false and puts the message into the
  // caller's buffer.
  EXPECT_FALSE(icd::RunFrame(icd::Frame("DBG_TEST_ICD", icd::kBusy | icd::kPort), {err.bytes, 255}, [] {
    icd::CmdGetSupportedFamilies();
    return true;
  }));
  EXPECT_EQ(err.Text(), "Cannot get the supported target family: Connection Lost");
  EXPECT_FALSE(DBG_LOCK());
  // The log is finished before the file is read back.
  icd::GetDebugLog().FinishLog();
  EXPECT_NE(testsupport::ReadFile(dir / "mirelolog.txt").find("Connection Lost"), std::string::npos);
  unit->Replug();
  EXPECT_EQ(icd::CmdGetSupportedFamilies(), 7) << "the port was reopened";
}

// The port opened by index comes back on the same index after the unit
// went away; Peek looks without taking; a closed port has no rate.
TEST_F(DriverTest, PortByIndexAfterALostConnection) {
  // This unit takes index 0, so that the one under test sits on index 1 and a reopening on the
  // wrong index would show.
  Attach();
  auto second = Attach();
  icd::TD2Comm port;
  ASSERT_TRUE(port.OpenByIndex(1));
  port.SetBaud(19200);
  second->Arm(Fault::Unplug);
  EXPECT_THROW(port.QueueCount(), icd::EmireloException);
  second->Replug();
  // Emptied so that the FT_Open found below can come from the reopening alone, not from
  // OpenByIndex above.
  bench.calls.clear();
  EXPECT_EQ(port.QueueCount(), 0u);
  EXPECT_NE(std::find(bench.calls.begin(), bench.calls.end(), "FT_Open 1"), bench.calls.end());
  EXPECT_EQ(port.DeviceIndex(), 1u);
  second->SendRaw(B({0x5A}));
  clock.SleepMs(5);
  EXPECT_EQ(port.Peek(1), 0x5A);
  EXPECT_EQ(port.Peek(2), 0) << "nothing at the second place";
  EXPECT_EQ(port.ReadByte(), 0x5A) << "Peek left it there";
  EXPECT_TRUE(port.Close());
  EXPECT_EQ(port.Baud(), -1);
}

// Waiting for bytes that do not come sleeps a millisecond a poll: no spin.
TEST_F(DriverTest, AnEmptyPollSleepsAMillisecond) {
  OpenSession();
  icd::TDevicePort& port = *icd::Link().port;
  int polls = 0;
  icd::SetMessagePump([&] { ++polls; });  // pumped once a poll that found nothing
  uint64_t start = clock.NowMs();
  // One byte is asked for and none comes, so the wait runs its full 50 ms: 50 polls of 1 ms each.
  // A loop that spins would pump more often than that, and one that sleeps longer would pump less.
  EXPECT_FALSE(port.WaitForBytes(1, 50));
  EXPECT_EQ(clock.NowMs() - start, 50u);
  EXPECT_EQ(polls, 50);
}

TEST_F(DriverTest, AnExchangeInsideAnotherOnesWaitIsRefused) {
  auto unit = OpenSession();
  std::string nested;
  icd::SetMessagePump([&] {
    // The pump runs again and again during the outer wait. The text kept from the first try stops
    // further ones, so exactly one nested exchange is tested.
    if (!nested.empty()) return;
    nested = Failure([] { icd::CmdReportSignalStates(); });
  });
  EXPECT_EQ(icd::CmdGetSupportedFamilies(), 7);
  EXPECT_EQ(nested, std::string("Cannot report signal states: ") + icd::kNestedExchangeText);
  // The refused exchange sent nothing: the unit saw the outer command alone, and that one still
  // got its reply.
  EXPECT_EQ(unit->GetRecord().commands.size(), 1u);
}

}  // namespace
}  // namespace dbgtest
