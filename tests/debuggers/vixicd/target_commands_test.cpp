// The target commands against the simulated unit: payloads as the unit's
// trace shows them, reply checks and their texts, and the time-outs on
// virtual time.
#include "fixture.h"
#include "icd_errors.h"
#include "icd_target.h"
#include "kx_chipr.h"

namespace dbgtest {
namespace {

// Runs the driver's target commands one at a time against the simulated unit and compares what the
// unit recorded, or the exception that came back, with the expected bytes and text. WithTarget
// opens the session and attaches a part, Last reads the newest recorded command, and Message turns
// a failure into a string. Changes made through unit->Settings() act on later commands, so one
// session serves several cases.
class TargetCommandTest : public DriverTest {
 protected:
  std::shared_ptr<debugunit::Unit> WithTarget(const std::string& part, debugunit::UnitSettings settings = {}) {
    kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
    auto unit = OpenSession(settings);
    unit->AttachTarget(debugunit::Target::FromDatabase(part));
    return unit;
  }
  // Needs at least one recorded command. The reference points into the unit's growing record, so
  // use it before sending another.
  static const debugunit::Record::Command& Last(const debugunit::Unit& unit) {
    return unit.GetRecord().commands.back();
  }
  // Catches by base class, yet ClassName still gives the actual one, so tests can pin the exact
  // type. Exceptions outside EICDException pass through and fail the test.
  static std::string Message(const std::function<void()>& work) {
    try {
      work();
    } catch (const icd::EICDException& e) {
      return std::string(e.ClassName()) + ": " + e.Message();
    }
    return "no failure";
  }
};

TEST_F(TargetCommandTest, PayloadsAsTheUnitSeesThem) {
  auto unit = WithTarget("PIC18F452");
  struct Case {
    std::function<void()> command;
    uint8_t code;
    std::string payload;
  };
  // Multi-byte values go out low byte first: address 0x12345 as 45 23 01. A ROM read length takes
  // one byte when it fits and two otherwise: 300 is 0x012C, sent as 2C 01.
  const Case cases[] = {
      {[] { icd::CmdProgrammingVoltageOn(1); }, 0x40, B({1})},
      {[] { icd::CmdProgrammingVoltageOn(0); }, 0x40, B({0})},
      {[] { icd::CmdSetTargetRomAccess(3, 0, 0); }, 0x41, B({0xFF})},  // algorithm 0: no mode
      {[] { icd::CmdSetTargetRomAccess(3, 3, 1); }, 0x41, B({43})},
      {[] { icd::CmdSetTargetRomAccess(3, 200, 0); }, 0x41, B({0xFF})},
      {[] { icd::CmdEraseTarget(2); }, 0x43, B({2})},
      {[] { icd::CmdEraseTarget(3); }, 0x43, ""},
      {[] { icd::CmdWriteTargetRom({0x12345, "\x01\x02", 0}, 1000); }, 0x42, B({0x45, 0x23, 0x01, 1, 2})},
      {[] { icd::CmdReadTargetRom(0x10, 4); }, 0x44, B({0x10, 0, 0, 4})},
      {[] { icd::CmdReadTargetRom(0x10, 300); }, 0x44, B({0x10, 0, 0, 0x2C, 0x01})},
      {[] { icd::CmdWriteTargetEeprom({0x21, "\x07", 0}); }, 0x45, B({0x21, 0, 7})},
      {[] { icd::CmdReadTargetEeprom(0x21, 3); }, 0x46, B({0x21, 0, 3})},
      {[] { icd::CmdResetIntoDebugger(true, false); }, 0x52, B({3})},
      {[] { icd::CmdResetIntoDebugger(false, true); }, 0x52, B({0})},
      {[] { icd::CmdContinue(0x123456, true); }, 0x54, B({0x56, 0x34, 0x12, 1})},
      {[] { icd::CmdDebugReadRam16(0x80, 7); }, 0x69, B({0x80, 0, 8})},
      {[] { icd::CmdDebugReadRam8(0x80, 7); }, 0x60, B({0x80, 0, 7})},
      {[] { icd::CmdDebugWriteEeprom({0x10, "\x05\x06", 0}); }, 0x63, B({0x10, 0, 5, 6})},
  };
  for (const Case& c : cases) {
    c.command();
    EXPECT_EQ(Last(*unit).code, c.code);
    EXPECT_EQ(Last(*unit).payload, c.payload) << std::hex << int(c.code);
  }
  EXPECT_EQ(icd::CmdReadTargetRom(0x10, 300).data.size(), 300u) << "the long-form reply";
  // The 16-bit read rounds an odd count up to whole words, as 7 became 8 above; 255 would become
  // 256.
  EXPECT_NE(Message([] { icd::CmdDebugReadRam16(0, 255); }), "no failure") << "256 bytes do not fit the count";
}

TEST_F(TargetCommandTest, ReplyChecksAndTheirTexts) {
  auto unit = WithTarget("PIC16F628A");
  unit->Arm(debugunit::Fault::WrongEcho);
  EXPECT_EQ(Message([] { icd::CmdReadTargetRom(0x2006, 2); }),
            "EICDException: Could not read target ROM: The returned address (002106) was not the one requested "
            "(002006)");
  // The two values mark the boundary: a program counter of 2 after the reset still counts as
  // reset, 3 does not.
  unit->Settings().resetPc = 2;
  EXPECT_EQ(Message([] { icd::CmdResetIntoDebugger(false, false); }), "no failure");
  unit->Settings().resetPc = 3;
  EXPECT_EQ(Message([] { icd::CmdResetIntoDebugger(false, false); }),
            "EICDDebugNotReset: The target was not reset");
  unit->Settings().refusedCommands = {0x41};
  EXPECT_EQ(Message([] { icd::CmdSetTargetRomAccess(1, 12, 0); }),
            "EICDVixBadCommand: Could not set target ROM access: Unit in wrong mode or command not supported");
}

TEST_F(TargetCommandTest, DataEepromWriteWaitsTenMillisecondsAPayloadByte) {
  // 16 data bytes and the address: 18 payload bytes, 5180 ms. A reply
  // just inside is taken; one just after is a time-out.
  debugunit::UnitSettings settings;
  // The limit is 5000 ms plus 10 ms for each payload byte; 5178 lies 2 ms inside the 5180 of this
  // write.
  settings.busyMs[0x63] = 5178;
  auto unit = WithTarget("PIC16F628A", settings);
  EXPECT_EQ(Message([] { icd::CmdDebugWriteEeprom({0, std::string(16, '\x5A'), 0}); }), "no failure");
  // One recorded command shows that the slow write was waited for, not sent again.
  EXPECT_EQ(unit->GetRecord().commands.size(), 1u);
  EXPECT_EQ(unit->GetTarget()->Eeprom()[15], 0x5A);
  unit->Settings().busyMs[0x63] = 5182;
  EXPECT_EQ(Message([] { icd::CmdDebugWriteEeprom({0, std::string(16, '\x5A'), 0}); }).substr(0, 37),
            "EICDVixNoRsp: No response from the IC");
  unit->Settings().busyMs[0x63] = 5178;
  EXPECT_EQ(Message([] { icd::CmdDebugWriteEeprom({0, std::string(15, '\x5A'), 0}); }).substr(0, 12),
            "EICDVixNoRsp") << "15 bytes wait only 5170 ms";
}

}  // namespace
}  // namespace dbgtest
