// The slot programmer and the gang programmer: sessions, slot selection,
// downloads into memory slots and through the gang's slaves, the slaves'
// status and firmware, against the simulated units on virtual time.
#include <cstring>

#include "dbg_api.h"
#include "firmware_image.h"
#include "icd_bodies.h"
#include "icd_errors.h"
#include "icd_getpic.h"
#include "icd_results.h"
#include "kx_chipr.h"
#include "options.h"
#include "run_tool.h"
#include "session_fixture.h"
#include "tovlar_loaders.h"

namespace dbgtest {
namespace {

using debugunit::Fault;
using debugunit::Personality;
using debugunit::UnitSettings;

// The boot version set here is the one the session test expects back in the driver's firmware
// version text, 3.14.
UnitSettings Slot() {
  UnitSettings s;
  s.personality = Personality::SlotProgrammer;
  s.bootMajor = 3;
  s.bootMinor = 14;
  return s;
}

// Starts from the slot programmer's settings, so the gang programmer has the same boot version and
// differs in its personality and its slaves.
UnitSettings Gang(size_t slaves) {
  UnitSettings s = Slot();
  s.personality = Personality::GangProgrammer;
  s.slaves.resize(slaves);
  return s;
}

// A memory-slot record of DBG_SET_SLOT: kind and argument, the rest kept.
struct MemorySlot {
  // Bytes 0 and 1 hold marker values, 4 and 5 the kind and the argument, and the rest are zero.
  uint8_t bytes[40] = {0xAA, 0xBB};
  MemorySlot(uint8_t kind, uint8_t argument) {
    bytes[4] = kind;
    bytes[5] = argument;
  }
  // The export takes the record's address as an integer, so the record must live until the call
  // returns. A temporary passed to SetSlot does, as it lasts to the end of the full expression.
  intptr_t Value() const { return reinterpret_cast<intptr_t>(bytes); }
};

const char kPart[] = "PIC16F628A";
// The word at 0x3F0 lies far from the code at 0, so the HEX file has a gap between them, with the
// configuration word as a further separate piece.
const char kProgram[] =
    "  processor 16F628A\n  org 0\n  clrf 0x20\n  incf 0x20, f\n  goto 1\n  org 0x3F0\n  retlw 0x55\n"
    "  __config 0x3F10\n  end\n";

class SlotDeviceTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
    // The slot loaders are registered before a test opens its session, and TearDown takes the
    // factory away again only after the session's own clean-up.
    icd::RegisterSlotLoaders();
  }
  void TearDown() override {
    icd::VerificationResultsInstance().ClearProblems();
    icd::GetPicInstance().Reset();
    SessionTest::TearDown();
    icd::SetSlotLoaderFactory(nullptr);
  }
  std::shared_ptr<debugunit::Unit> Start(UnitSettings settings) {
    auto unit = AddUnit("TV1", settings);
    // The #TV1 in the port setting matches the name given to AddUnit, which ties the session to
    // this unit.
    WriteSettings("[VOZ-UZA]\nPORT=Vix Mirelo #TV1\n");
    Err err;
    // An EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
    // value. After a failed open the test still goes on with the unit.
    EXPECT_TRUE(Open(err)) << err.Text();
    return unit;
  }
  bool SetSlot(const MemorySlot& slot, Err& err) { return DBG_SET_SLOT(slot.Value(), err.bytes, err.capacity); }
  // gpasm's HEX file of the small program.
  std::string ProgramFile() {
    const std::string source = dir.Write("prog.asm", kProgram);
    EXPECT_EQ(testsupport::RunCaptured({"gpasm", "-C", source, "-o", dir / "prog.hex"}, ""), 0);
    return dir / "prog.hex";
  }
  bool DownloadFile(const std::string& path, Err& err) {
    uint8_t name[256], debug = 0;
    icd::WriteText(name, 255, path);
    return DBG_DOWNLOAD_TO_TARGET1(name, &debug, nullptr, err.bytes, err.capacity, 1);
  }
  // srec_cmp: the file's bytes are in the target's memory.
  ::testing::AssertionResult Holds(debugunit::Target& target, const std::string& file) {
    const std::string memory = dir / "target.hex", log = dir / "srec_cmp.txt";
    if (!debugunit::SaveTargetHex(target, memory)) return ::testing::AssertionFailure() << "no target image";
    if (testsupport::RunCaptured(
            {"srec_cmp", file, "-intel", memory, "-intel", "-crop", "-within", file, "-intel", "-verbose"}, log) == 0)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << testsupport::ReadFile(log);
  }
};

TEST_F(SlotDeviceTest, ASessionOnEachPersonality) {
  struct Case {
    UnitSettings settings;
    uint8_t type;
    uint32_t maxBaud, slaves;
  } cases[] = {{Slot(), icd::kSlotProgrammer, 921600, 0}, {Gang(3), icd::kGangProgrammer, 250000, 3}};
  for (const Case& c : cases) {
    bench.Reset();
    Start(c.settings);
    EXPECT_EQ(icd::Driver().icdType, c.type);
    // The version comes from the boot loader's hello, before the firmware starts.
    EXPECT_EQ(icd::Driver().firmwareVersion, "Vix TOVLAR 3.14");
    ASSERT_TRUE(icd::GetSlotLoader());
    EXPECT_EQ(icd::GetSlotLoader()->MaxBaud(), c.maxBaud);
    TIcdInfoRecord info{};
    ASSERT_TRUE(DBG_GET_ICD_INFO(&info));
    // The first two bytes are a length, low byte first: 0x0C and 0x05 give 12 + 5 * 256 = 1292.
    EXPECT_EQ(info.slotInformation[0] | info.slotInformation[1] << 8, 1292);
    EXPECT_EQ(info.slotInformation[7], c.slaves) << "the running firmware's status frame";
    EXPECT_EQ(info.slotInformation[1288], 1);
    Err err;
    DBG_DISCONNECT(err.bytes, err.capacity);
  }
}

TEST_F(SlotDeviceTest, StatusFramesOfTheBootLoaderAndBadOnes) {
  icd::TChipCmdInterface cmd;
  // The three ways a frame can end: 0xE8 is taken as a status with no slaves and its remaining
  // bytes land at offset 4 of the block, 0x90 is turned down with false, and the 0xA3 frame
  // throws.
  ASSERT_TRUE(cmd.ParseStatus(B({0xE8, 1, 2, '1'})));
  EXPECT_EQ(cmd.StatusSlaveCount(), 0);
  EXPECT_EQ(cmd.statusBlock.substr(4, 3), B({1, 2, '1'}));
  EXPECT_EQ(cmd.statusBlock[1288], 1);
  EXPECT_FALSE(cmd.ParseStatus(B({0x90, 1, 2, 3})));
  EXPECT_THROW(cmd.ParseStatus(B({0xA3, 1, 2, 3, 33})), icd::EICDVixBadRsp);
  // A frame shorter than its slaves claim, through the session.
  auto unit = Start(Gang(2));
  // Armed after the session is open, so the opening still gets a whole status frame and the short
  // one meets Resynchronize.
  unit->Arm(Fault::ShortStatus);
  try {
    icd::GetSlotLoader()->Resynchronize();
    ADD_FAILURE() << "a short status frame passed";
  } catch (const icd::EICDVixBadRsp& e) {
    EXPECT_EQ(e.Message(), "The status frame is shorter than its 2 slaves need");
  }
}

TEST_F(SlotDeviceTest, MemorySlotSelectionAndDownload) {
  auto unit = Start(Slot());
  unit->AttachSlotTarget(1, debugunit::Target::FromDatabase(kPart));
  unit->AttachSlotTarget(2, debugunit::Target::FromDatabase(kPart));
  Err err;
  MemorySlot slot(1, 0);
  ASSERT_TRUE(SetSlot(slot, err)) << err.Text();
  // Kind 1 with argument 0 in the record reaches the unit as mode 2 with argument 0.
  EXPECT_EQ(unit->GetRecord().slotMode, 2);
  EXPECT_EQ(unit->GetRecord().slotArgument, 0) << "slot 1 goes out as 0";
  const std::string file = ProgramFile();
  ASSERT_TRUE(DownloadFile(file, err)) << err.Text();
  EXPECT_TRUE(Holds(*unit->SlotTarget(1), file));
  EXPECT_TRUE(unit->SlotTarget(2)->Memory().empty()) << "the other slot is untouched";
}

TEST_F(SlotDeviceTest, ADownloadCarriedIntoTwoSlots) {
  UnitSettings settings = Slot();
  // 3 is binary 11, one bit for each of two slots, so the unit reports both after power-off
  // although only the first was selected.
  settings.slotBitsAfterPowerOff = 3;
  auto unit = Start(settings);
  unit->AttachSlotTarget(1, debugunit::Target::FromDatabase(kPart));
  Err err;
  ASSERT_TRUE(SetSlot(MemorySlot(1, 0), err)) << err.Text();
  // Selecting the slot succeeds; it is the download that fails, with the text below.
  EXPECT_FALSE(DownloadFile(ProgramFile(), err));
  EXPECT_EQ(err.Text(), "The Download carried into more than one slot");
}

TEST_F(SlotDeviceTest, BadMemorySlotRecords) {
  Start(Slot());
  Err err;
  // A zero address is turned down with an error text and is not read as a record.
  EXPECT_FALSE(DBG_SET_SLOT(0, err.bytes, err.capacity));
  EXPECT_EQ(err.Text(), "No memory-slot record was given");
  EXPECT_FALSE(SetSlot(MemorySlot(9, 0), err));
  EXPECT_EQ(err.Text(), "The memory-slot record names slot kind 9; the kinds are 0 to 5");
}

}  // namespace
}  // namespace dbgtest
