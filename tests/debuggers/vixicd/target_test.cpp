// The simulated unit's target: device ids, memories and code protection
// from the device database, and 12-bit targets running on the rig's own
// simulator, reached through the driver's packet link.
#include "fixture.h"
#include "icd_link.h"
#include "kx_chipr.h"

namespace dbgtest {
namespace {

class TargetTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
  }

  std::shared_ptr<debugunit::Unit> WithTarget(const std::string& part) {
    auto unit = OpenSession();
    auto target = debugunit::Target::FromDatabase(part);
    EXPECT_TRUE(target) << part;
    unit->AttachTarget(std::move(target));
    return unit;
  }

  // One command and its reply's payload.
  std::string Command(uint8_t code, const std::string& payload, uint8_t replyCode) {
    icd::VixPacket command, reply;
    icd::BuildPacket(command, code, payload);
    icd::SendAndExpect(command, replyCode, 2000, reply);
    return icd::UnpackReply(reply).payload;
  }

  uint16_t ReadWord(uint32_t address) {
    std::string r = Command(0x44, B({int(address & 0xFF), int(address >> 8 & 0xFF), 0, 2}), 0xC4);
    return uint16_t(uint8_t(r[3]) | uint8_t(r[4]) << 8);
  }
};

TEST_F(TargetTest, DeviceIdNeedsPowerAndTheAccessMode) {
  WithTarget("PIC12F675");
  EXPECT_EQ(ReadWord(0x2006), 0x3FFF);
  Command(0x40, B({0}), 0x07);
  EXPECT_EQ(ReadWord(0x2006), 0x3FFF) << "no access mode yet";
  Command(0x41, B({23}), 0x07);  // "PIC12Fxxx program only"
  EXPECT_EQ(ReadWord(0x2006), 0x0FC0);
  Command(0x47, "", 0x07);
  EXPECT_EQ(ReadWord(0x2006), 0x3FFF);
}

TEST_F(TargetTest, ProgramMemoryAndCodeProtection) {
  auto unit = WithTarget("PIC12F675");
  Command(0x40, B({0}), 0x07);
  Command(0x42, B({0x10, 0, 0, 0x34, 0x12, 0xFF, 0x3F}), 0x07);
  EXPECT_EQ(ReadWord(0x10), 0x1234);
  EXPECT_EQ(ReadWord(0x11), 0x3FFF);
  // A long read comes back in the long form.
  std::string block = Command(0x44, B({0, 0, 0, 0x2C, 0x01}), 0xC4);
  EXPECT_EQ(block.size(), 3u + 300u);
  // Configuration with CP on (the part's PROTECT setting, bit 7): the
  // program reads as zeros and stays.
  Command(0x42, B({0x07, 0x20, 0, 0x7F, 0x3F}), 0x07);
  EXPECT_EQ(ReadWord(0x10), 0);
  Command(0x43, B({0}), 0x07);
  Command(0x43, B({2}), 0x07);
  EXPECT_EQ(ReadWord(0x10), 0x3FFF) << "a bulk erase clears the protection";
  Command(0x45, B({4, 0, 'a', 'b'}), 0x07);
  EXPECT_EQ(Command(0x46, B({4, 0, 2}), 0xE2), B({4, 0, 'a', 'b'}));
}

TEST_F(TargetTest, TwelveBitTargetRunsToTheGoAddress) {
  auto unit = WithTarget("PIC12F508");
  Command(0x40, B({0}), 0x07);
  // MOVLW 0x2A; MOVWF 0x10; GOTO 2
  Command(0x42, B({0, 0, 0, 0x2A, 0x0C, 0x30, 0x00, 0x02, 0x0A}), 0x07);
  EXPECT_EQ(Command(0x52, B({0}), 0xD0), B({0, 0, 0, 0}));
  EXPECT_EQ(Command(0x55, "", 0xD0), B({0, 1, 0, 0}));
  // Never at the go address: it runs until halted.
  icd::VixPacket go;
  icd::BuildPacket(go, 0x54, B({3, 0, 0, 0}));
  icd::SendPacket(go, 1000);
  EXPECT_EQ(Command(0x56, "", 0xD0), B({1, 0xFF, 0xFF, 0xFF})) << "running";
  EXPECT_EQ(Command(0x53, "", 0xD0), B({0, 2, 0, 0}));
  // At the go address it stops on its own and says so.
  Command(0x52, B({0}), 0xD0);
  icd::BuildPacket(go, 0x54, B({2, 0, 0, 0}));
  icd::SendPacket(go, 1000);
  icd::VixPacket stop;
  ASSERT_TRUE(icd::ReceivePacket(stop, 1000));
  EXPECT_EQ(icd::UnpackReply(stop).code, 0xD0);
  EXPECT_EQ(icd::UnpackReply(stop).payload, B({0, 2, 0, 0}));
  EXPECT_EQ(Command(0x60, B({0x10, 0, 1}), 0xE0), B({0x10, 0, 0x2A}));
  Command(0x61, B({0x11, 0, 0x55}), 0x07);
  EXPECT_EQ(Command(0x60, B({0x11, 0, 1}), 0xE0), B({0x11, 0, 0x55}));
}

// Every family stops at a trap opcode; the ones without a simulator walk
// their program counter an instruction at a time to the go address.
TEST_F(TargetTest, TargetsStopAtTheGoAddressOrATrap) {
  struct Case {
    const char* part;
    std::string trapWrite;  // a trap opcode at 0x08 (bytes on PIC18)
    int step;               // address units an instruction takes
    uint8_t writeCommand;   // the 12-bit trap word is CLRF TMR0: only the debugger's write makes it a trap
  };
  const Case cases[] = {
      {"PIC12F508", B({8, 0, 0, 0x61, 0x00}), 1, 0x64},
      {"PIC16F628A", B({8, 0, 0, 0x61, 0x00}), 1, 0x42},
      {"PIC18F452", B({8, 0, 0, 0x00, 0xE0}), 2, 0x42},
  };
  for (const Case& c : cases) {
    auto unit = WithTarget(c.part);
    Command(0x40, B({0}), 0x07);
    EXPECT_EQ(Command(0x52, B({0}), 0xD0), B({0, 0, 0, 0})) << c.part;
    EXPECT_EQ(Command(0x55, "", 0xD0), B({0, c.step, 0, 0})) << c.part;
    icd::VixPacket go, stop;
    if (std::string(c.part) != "PIC12F508") {  // the 12-bit core runs its code instead
      icd::BuildPacket(go, 0x54, B({6, 0, 0, 0}));
      icd::SendPacket(go, 1000);
      ASSERT_TRUE(icd::ReceivePacket(stop, 1000)) << c.part;
      EXPECT_EQ(icd::UnpackReply(stop).payload, B({0, 6, 0, 0})) << c.part << ": at the go address";
    }
    Command(c.writeCommand, c.trapWrite, 0x07);
    Command(0x52, B({0}), 0xD0);
    icd::BuildPacket(go, 0x54, B({0x40, 0, 0, 0}));
    icd::SendPacket(go, 1000);
    ASSERT_TRUE(icd::ReceivePacket(stop, 1000)) << c.part;
    EXPECT_EQ(icd::UnpackReply(stop).payload, B({0, 8, 0, 0})) << c.part << ": at the trap";
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace dbgtest
