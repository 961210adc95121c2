// The slot programmer and the gang programmer: sessions, slot selection,
// downloads into memory slots and through the gang's slaves, the slaves'
// status and firmware, against the simulated units on virtual time.
#include <cstring>

#include "dbg_api.h"
#include "firmware_image.h"
#include "icd_bodies.h"
#include "icd_errors.h"
#include "icd_getpic.h"
#include "icd_pic16.h"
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

// Drives the slot and gang programmers through the driver's DBG_ calls and the loader behind them,
// then checks the outcome mostly from the simulated unit's side: its record of commands, the slot
// targets' memories, the slaves' ROM and lamps. Slot() and Gang() describe the unit, Start opens a
// session on it, a MemorySlot record picks the slots, and a download, status query or firmware
// update follows. The loader and its factory are process-wide, so the fixture registers the
// loaders before each test and clears the factory after it.
UnitSettings Slot() {
  UnitSettings s;
  s.personality = Personality::SlotProgrammer;
  s.bootMajor = 3;
  s.bootMinor = 14;
  s.pic18Rom = true;
  return s;
}

// Shares the slot programmer's version and ROM settings; only the personality and the slave list
// differ. The slaves start with default behaviour, and a test that needs a faulty one edits or
// replaces the list before Start.
UnitSettings Gang(size_t slaves) {
  UnitSettings s = Slot();
  s.personality = Personality::GangProgrammer;
  s.slaves.resize(slaves);
  return s;
}

// A memory-slot record of DBG_SET_SLOT: kind and argument, the rest kept.
struct MemorySlot {
  // The two leading bytes are non-zero filler and the remainder is zero; only bytes 4 and 5 are
  // set by the constructor.
  uint8_t bytes[40] = {0xAA, 0xBB};
  MemorySlot(uint8_t kind, uint8_t argument) {
    bytes[4] = kind;
    bytes[5] = argument;
  }
  // The driver takes the record as an integer holding its address, so the MemorySlot must outlive
  // the call. A temporary passed to SetSlot does: it lives until the end of the full expression.
  intptr_t Value() const { return reinterpret_cast<intptr_t>(bytes); }
};

const char kPart[] = "PIC16F628A";
// Code at 0, a lone word at 0x3F0 and a configuration word: three separate regions, so a download
// that handles only the first block does not pass.
const char kProgram[] =
    "  processor 16F628A\n  org 0\n  clrf 0x20\n  incf 0x20, f\n  goto 1\n  org 0x3F0\n  retlw 0x55\n"
    "  __config 0x3F10\n  end\n";

// The counterpart for the PIC16F877A, the part GangTest attaches by default; its second block
// starts at 0x100.
const char kProgram877[] =
    "  processor 16F877A\n  org 0\n  movlw 0x12\n  movwf 0x20\n  goto 0x100\n  org 0x100\n  addlw 1\n"
    "  goto 0x100\n  __config 0x3F72\n  end\n";

class SlotDeviceTest : public SessionTest {
 protected:
  void SetUp() override {
    // The base fixture goes first. The device file has to be set before a test calls
    // Target::FromDatabase, and the loaders registered before Start opens a session.
    SessionTest::SetUp();
    kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
    icd::RegisterSlotLoaders();
  }
  void TearDown() override {
    // These objects are shared by the whole process; without the clean-up, problems and chip state
    // from one test would show up in the next. The loader factory goes last, after the base
    // fixture has finished its own teardown.
    icd::VerificationResultsInstance().ClearProblems();
    icd::GetPicInstance().Reset();
    SessionTest::TearDown();
    icd::SetSlotLoaderFactory(nullptr);
  }
  // A session as a host that speaks the full slot protocol opens it.
  std::shared_ptr<debugunit::Unit> Start(UnitSettings settings, bool fullProtocol = true) {
    TSwSupportInfo support{};
    support.size = sizeof support;
    support.valid = fullProtocol;
    support.fullSlotProtocol = fullProtocol;
    // Announced before Open, so that the session is opened with the host's protocol support
    // already known.
    EXPECT_TRUE(DBG_SET_SW_SUPPORT_INFO(&support));
    auto unit = AddUnit("TV1", settings);
    // The port text must name the unit added just above: "#TV1" here matches "TV1" there.
    WriteSettings("[VOZ-UZA]\nPORT=Vix Mirelo #TV1\n");
    Err err;
    // An EXPECT, because googletest's ASSERT macros cannot be used in a function that returns a
    // value. After a failed open the unit is still returned and the test runs on.
    EXPECT_TRUE(Open(err)) << err.Text();
    return unit;
  }
  bool SetSlot(const MemorySlot& slot, Err& err) { return DBG_SET_SLOT(slot.Value(), err.bytes, err.capacity); }
  // gpasm's HEX file of the small program.
  std::string ProgramFile() {
    const std::string source = dir.Write("prog.asm", kProgram);
    // Needs gpasm on the machine. A failed run is reported here, but the path is returned all the
    // same, so the download that follows fails as well.
    EXPECT_EQ(testsupport::RunCaptured({"gpasm", "-C", source, "-o", dir / "prog.hex"}, ""), 0);
    return dir / "prog.hex";
  }
  std::string ProgramFile877() {
    const std::string source = dir.Write("prog877.asm", kProgram877);
    EXPECT_EQ(testsupport::RunCaptured({"gpasm", "-C", source, "-o", dir / "prog877.hex"}, ""), 0);
    return dir / "prog877.hex";
  }
  bool DownloadFile(const std::string& path, Err& err) {
    // The name is a length-prefixed text: one length byte and up to 255 characters fill the 256
    // bytes.
    uint8_t name[256], debug = 0;
    icd::WriteText(name, 255, path);
    return DBG_DOWNLOAD_TO_TARGET1(name, &debug, nullptr, err.bytes, err.capacity, 1);
  }
  // srec_cmp: the file's bytes are in the target's memory.
  ::testing::AssertionResult Holds(debugunit::Target& target, const std::string& file) {
    const std::string memory = dir / "target.hex", log = dir / "srec_cmp.txt";
    if (!debugunit::SaveTargetHex(target, memory)) return ::testing::AssertionFailure() << "no target image";
    // The target's image is cropped to the addresses the file defines, so memory outside them
    // takes no part in the comparison. Exit status 0 means equal; otherwise the tool's log becomes
    // the failure text.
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
    // Each case adds a unit under the same name, so the bench has to be emptied before the next
    // Start.
    bench.Reset();
    Start(c.settings);
    EXPECT_EQ(icd::Link().icdType, c.type);
    // The version comes from the boot loader's hello, before the firmware starts.
    EXPECT_EQ(icd::Unit().firmwareVersion, "Vix TOVLAR 3.14");
    ASSERT_TRUE(icd::GetSlotLoader());
    EXPECT_EQ(icd::GetSlotLoader()->MaxBaud(), c.maxBaud);
    TIcdInfoRecord info{};
    ASSERT_TRUE(DBG_GET_ICD_INFO(&info));
    // The first two bytes form a number, low byte first: 0x0C + 0x05 * 256 = 1292.
    EXPECT_EQ(info.slotInformation[0] | info.slotInformation[1] << 8, 1292);
    EXPECT_EQ(info.slotInformation[7], c.slaves) << "the running firmware's status frame";
    EXPECT_EQ(info.slotInformation[1288], 1);
    Err err;
    DBG_DISCONNECT(err.bytes, err.capacity);
  }
}

TEST_F(SlotDeviceTest, StatusFramesOfTheBootLoaderAndBadOnes) {
  icd::TChipCmdInterface cmd;
  // The frame's first byte is its code; what follows is stored from offset 4 of the status block,
  // so 1, 2, '1' land at 4 to 6. This frame carries no slave count and the count reads as 0.
  ASSERT_TRUE(cmd.ParseStatus(B({0xE8, 1, 2, '1'})));
  EXPECT_EQ(cmd.StatusSlaveCount(), 0);
  EXPECT_EQ(cmd.statusBlock.substr(4, 3), B({1, 2, '1'}));
  EXPECT_EQ(cmd.statusBlock[1288], 1);
  // A frame with a code that is no status is declined with false, not with an exception.
  EXPECT_FALSE(cmd.ParseStatus(B({0x90, 1, 2, 3})));
  // The fourth byte after the code lands at offset 7, the slave count. A frame that claims 33
  // slaves and brings no data for them throws.
  EXPECT_THROW(cmd.ParseStatus(B({0xA3, 1, 2, 3, 33})), icd::EICDVixBadRsp);
  // A frame shorter than its slaves claim, through the session.
  auto unit = Start(Gang(2));
  // Armed only after Start, so that the session opens on good frames and Resynchronize is the call
  // that meets the short one.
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
  // Both slots get the same part, so that a download into the wrong one would succeed and be
  // noticed by the memory checks below.
  unit->AttachSlotTarget(1, debugunit::Target::FromDatabase(kPart));
  unit->AttachSlotTarget(2, debugunit::Target::FromDatabase(kPart));
  Err err;
  MemorySlot slot(1, 0);
  ASSERT_TRUE(SetSlot(slot, err)) << err.Text();
  // Kind 1 of the record reaches the unit as mode 2; the host's numbering and the unit's are not
  // the same.
  EXPECT_EQ(unit->GetRecord().slotMode, 2);
  EXPECT_EQ(unit->GetRecord().slotArgument, 0) << "slot 1 goes out as 0";
  const std::string file = ProgramFile();
  ASSERT_TRUE(DownloadFile(file, err)) << err.Text();
  EXPECT_TRUE(Holds(*unit->SlotTarget(1), file));
  EXPECT_TRUE(unit->SlotTarget(2)->Memory().empty()) << "the other slot is untouched";
}

TEST_F(SlotDeviceTest, ADownloadCarriedIntoTwoSlots) {
  UnitSettings settings = Slot();
  // Binary 11: two slot bits are set after power-off, which is what the download must report as an
  // error even though a single slot was chosen.
  settings.slotBitsAfterPowerOff = 3;
  auto unit = Start(settings);
  unit->AttachSlotTarget(1, debugunit::Target::FromDatabase(kPart));
  Err err;
  ASSERT_TRUE(SetSlot(MemorySlot(1, 0), err)) << err.Text();
  EXPECT_FALSE(DownloadFile(ProgramFile(), err));
  EXPECT_EQ(err.Text(), "The Download carried into more than one slot");
}

// The supply reading of a slot device goes through its own divider
// (5 V full scale behind 14.7 / 4.7); a plain unit's is 0.026195 V a step.
TEST_F(SlotDeviceTest, TheSupplyIsReadThroughTheSlotDevice) {
  // All cases use reading 80. Behind the divider that is 80 / 255 * 5 * 14.7 / 4.7 = 4.9061 V; on
  // the plain unit 80 * 0.026195 = 2.0956 V.
  struct Case {
    UnitSettings settings;
    double volts;
  } cases[] = {{Slot(), 4.9061}, {Gang(2), 4.9061}, {UnitSettings(), 2.0956}};
  for (Case& c : cases) {
    bench.Reset();
    c.settings.vddReading = 80;
    Start(c.settings);
    Err err;
    double volts = 0;
    ASSERT_TRUE(DBG_READ_VDD(0, &volts, err.bytes, err.capacity)) << err.Text();
    EXPECT_NEAR(volts, c.volts, 1e-3) << int(c.settings.personality);
    DBG_DISCONNECT(err.bytes, err.capacity);
  }
}

// The chip reads and changes the target's configuration itself only in a
// slot device's default slot, and always without a slot device.
TEST_F(SlotDeviceTest, TheChipOwnsTheConfigurationOnlyInTheDefaultSlot) {
  // Kind 0 is the default slot and the only kind here that allows access on a slot device. Having
  // chosen no slot is not the same as the default one: the slot programmer then refuses.
  struct Case {
    UnitSettings settings;
    int kind, argument;  // kind -1: no slot chosen
    bool allows;
  } cases[] = {
      {Slot(), 0, 0, true},  {Slot(), 2, 0, false},  {Slot(), -1, 0, false},
      {Gang(2), 0, 1, true}, {Gang(2), 5, 1, false}, {UnitSettings(), -1, 0, true},
  };
  for (const Case& c : cases) {
    bench.Reset();
    Start(c.settings);
    Err err;
    if (c.kind >= 0) {
      ASSERT_TRUE(SetSlot(MemorySlot(uint8_t(c.kind), uint8_t(c.argument)), err)) << err.Text();
    }
    // Created after the slot is chosen, so the answer reflects the current selection of the
    // session.
    icd::TFPIC16 chip;
    EXPECT_EQ(chip.SlotDeviceAllows(), c.allows) << int(c.settings.personality) << " kind " << c.kind;
    DBG_DISCONNECT(err.bytes, err.capacity);
  }
}

// The serial-number request: slot 0's number as two bytes (first highest),
// written as RETLW words from program word `address` on.
struct SerialRequest {
  uint8_t bytes[932] = {};
  uint8_t value[2];
  // The number is split highest byte first: 0x1234 becomes 0x12, 0x34. The request stores a
  // pointer to its own value member, so it must stay alive during use, and a copy would still
  // point into the original.
  SerialRequest(uint32_t address, uint16_t number) : value{uint8_t(number >> 8), uint8_t(number)} {
    // The fields sit at fixed offsets of a plain byte array; memcpy writes them in the host's byte
    // order without alignment or aliasing trouble.
    std::memcpy(bytes + 4, &address, 4);
    const uint32_t length = 2;
    const uint8_t* pointer = value;
    std::memcpy(bytes + 16, &length, 4);
    std::memcpy(bytes + 20, &pointer, sizeof pointer);
    bytes[32 * 28 + 17] = 1;  // the number form
  }
};

TEST_F(SlotDeviceTest, SerialNumbersGoIntoTheImageOrToTheUnit) {
  auto unit = Start(Slot());
  unit->AttachSlotTarget(1, debugunit::Target::FromDatabase(kPart));
  Err err;
  ASSERT_TRUE(SetSlot(MemorySlot(1, 0), err)) << err.Text();
  const std::string file = ProgramFile();
  ASSERT_TRUE(DownloadFile(file, err)) << err.Text();
  // Mode 0: a pending change of the target image, written by the next download.
  SerialRequest request(0x200, 0x1234);
  ASSERT_TRUE(DBG_SET_SLAVE_SS(request.bytes, 0));
  ASSERT_TRUE(DownloadFile(file, err)) << err.Text();
  // A reference to the live memory of the target. Both words are checked for presence first, since
  // the at() calls below need them to exist.
  const auto& memory = unit->SlotTarget(1)->Memory();
  ASSERT_TRUE(memory.count(0x200) && memory.count(0x201));
  // RETLW on this 14-bit part is 0x34xx, so byte 0x34 becomes 0x3434 and byte 0x12 becomes 0x3412.
  // The request held them the other way round.
  EXPECT_EQ(memory.at(0x200), 0x3434u) << "lowest byte first";
  EXPECT_EQ(memory.at(0x201), 0x3412u);
  EXPECT_TRUE(unit->GetRecord().serialBurns.empty());
  // Modes 1-4: the unit burns the converter's number itself.
  ASSERT_TRUE(DBG_SET_SLAVE_SS(request.bytes, 3));
  ASSERT_TRUE(DownloadFile(file, err)) << err.Text();
  ASSERT_EQ(unit->GetRecord().serialBurns.size(), 1u);
  // The number 0x1234 appears twice in the burn data, lowest byte first as 0x34, 0x12, although
  // the request holds it highest first.
  EXPECT_EQ(unit->GetRecord().serialBurns[0], B({0, 0, 0x34, 0x12, 0, 0, 0x34, 0x12, 0, 0, 3, 0, 0, 0}));
  EXPECT_FALSE(DBG_SET_SLAVE_SS(nullptr, 3));
}

TEST_F(SlotDeviceTest, BadMemorySlotRecords) {
  Start(Slot());
  Err err;
  // A zero value stands for a missing record and has to come back as an error text, not be
  // dereferenced.
  EXPECT_FALSE(DBG_SET_SLOT(0, err.bytes, err.capacity));
  EXPECT_EQ(err.Text(), "No memory-slot record was given");
  EXPECT_FALSE(SetSlot(MemorySlot(9, 0), err));
  EXPECT_EQ(err.Text(), "The memory-slot record names slot kind 9; the kinds are 0 to 5");
}

// ---- the gang programmer ----

using Slave = UnitSettings::Slave;

class GangTest : public SlotDeviceTest {
 protected:
  std::shared_ptr<debugunit::Unit> StartGang(std::vector<Slave> slaves, const char* part = "PIC16F877A") {
    UnitSettings settings = Gang(0);
    // Replaces the empty list from Gang(0), so the unit has exactly the slaves given, in that
    // order; the index is also the bit number in the slave masks.
    settings.slaves = std::move(slaves);
    auto unit = Start(settings);
    for (size_t i = 0; i < settings.slaves.size(); ++i)
      unit->AttachSlotTarget(int(i), debugunit::Target::FromDatabase(part));
    return unit;
  }
  // Returns one status code per slave. The record's data starts with a four-byte count, followed
  // by that many code bytes; the call's own verdict goes to result, because the codes are worth
  // checking even when it is false.
  std::vector<uint8_t> Codes(int32_t mode, bool* result = nullptr) {
    TSlaveStatusRecord status{};
    bool ok = DBG_GET_SLAVE_STATUS(&status, &mode);
    if (result) *result = ok;
    EXPECT_EQ(status.size, 72u);
    uint32_t count = 0;
    std::memcpy(&count, status.status, 4);
    return std::vector<uint8_t>(status.status + 4, status.status + 4 + count);
  }
  // Casting to a reference makes a wrong loader type throw std::bad_cast at once.
  icd::TGangLoader& Loader() { return dynamic_cast<icd::TGangLoader&>(*icd::GetSlotLoader()); }
  uint8_t Enabled() { return dynamic_cast<icd::TGangResults&>(Loader().Cmd()).EnabledMask(); }
};

TEST_F(GangTest, SlavesAcknowledgingPowerWithResultZeroShowLampOne) {
  UnitSettings settings = Gang(3);
  // The slaves still acknowledge, but with a zero power result; with mask 0x07 slaves 0 to 2 are
  // all selected and each must end with lamp 1.
  settings.powerOnMask = 0;
  auto unit = Start(settings);
  Err err;
  ASSERT_TRUE(SetSlot(MemorySlot(5, 0x07), err)) << err.Text();
  Loader().PowerUp();
  EXPECT_EQ(unit->GetRecord().slaveLeds, (std::vector<uint8_t>{1, 1, 1}));
  // One slave that does not acknowledge spoils the master's acknowledgement.
  bench.Reset();
  // The settings are changed between sessions and take effect through the new Start. Only slave 1
  // stays silent, yet PowerUp throws for the whole group.
  settings.powerOnMask = -1;
  settings.slaves[1].noAck = true;
  unit = Start(settings);
  ASSERT_TRUE(SetSlot(MemorySlot(5, 0x07), err)) << err.Text();
  try {
    Loader().PowerUp();
    ADD_FAILURE() << "power-on passed without every acknowledgement";
  } catch (const icd::EGangSlaveFailed& e) {
    EXPECT_EQ(e.Message(), "Device did not ack");
  }
}

TEST_F(GangTest, ADownloadThroughTheSlavesGivesEachItsStatus) {
  // One slave for each outcome. Their order in the StartGang call fixes the positions in every
  // code list below: 0 good, 1 write, 2 verify, 3 write and power, 4 chip, 5 good, 6 absent.
  Slave good, writeFails, verifyFails, neither, chipFails, absent;
  writeFails.writeFails = true;
  verifyFails.verifyFails = true;
  neither.writeFails = neither.powerFails = true;
  chipFails.chipFails = true;
  absent.answers = false;
  auto unit = StartGang({good, writeFails, verifyFails, neither, chipFails, good, absent});
  // Outside a production run the record carries the size and the count only.
  bool result = true;
  EXPECT_EQ(Codes(0, &result), std::vector<uint8_t>(7, 0));
  EXPECT_FALSE(result);
  Err err;
  // 0x1F selects slaves 0 to 4. Slave 5 is present but left out, slave 6 does not answer.
  ASSERT_TRUE(SetSlot(MemorySlot(5, 0x1F), err)) << err.Text();
  // Mode 1 tells the selection: 1 for a selected slave, 4 for one outside the mask, 6 for one that
  // does not answer.
  EXPECT_EQ(Codes(1, &result), (std::vector<uint8_t>{1, 1, 1, 1, 1, 4, 6}));
  EXPECT_TRUE(result);
  EXPECT_EQ(Codes(0), (std::vector<uint8_t>{7, 7, 7, 7, 7, 7, 6})) << "no results yet";
  const std::string file = ProgramFile877();
  // The download as a whole succeeds although slaves 1 to 3 fail; their failures are found only in
  // the status codes.
  EXPECT_TRUE(DownloadFile(file, err)) << err.Text();
  // Mode 0 tells the results: 1 passed, 2 write failed, 3 verify failed, 8 for slave 3 with both
  // write and power failing. Slave 4 still passes, because its fault concerns the chip
  // description, which has not been sent yet.
  EXPECT_EQ(Codes(0), (std::vector<uint8_t>{1, 2, 3, 8, 1, 4, 6})) << err.Text();
  // The target description goes out for debug-capable parts only, which
  // the test database lacks: sent here as the chip classes send it.
  bool acknowledged = false;
  EXPECT_TRUE(Loader().Cmd().SetTargetChip({0x2006, B({0x20, 0x0E}), B({0xE0, 0x3F})}, acknowledged));
  EXPECT_TRUE(acknowledged);
  // Only slave 4 changes, from 1 to 9; the results of the others survive the extra command.
  EXPECT_EQ(Codes(0), (std::vector<uint8_t>{1, 2, 3, 8, 9, 4, 6}));
  EXPECT_TRUE(Holds(*unit->SlotTarget(0), file));
  EXPECT_TRUE(unit->SlotTarget(5)->Memory().empty()) << "a slave outside the mask";
}

// The unit's own firmware through the master's boot loader, then a slave's
// through the slave boot loader: each memory holds exactly the image.
TEST_F(GangTest, FirmwareReloadsOfTheUnitAndOfSlaves) {
  auto unit = StartGang({Slave{}, Slave{}, Slave{}});
  Err err;
  ASSERT_TRUE(SetSlot(MemorySlot(5, 0x01), err)) << err.Text();
  const Firmware own = MakeFirmware(dir, 700, true, 3, "tovlar.hex");
  ASSERT_TRUE(Update(own.path, err)) << err.Text();
  ExpectRom(*unit, own);
  EXPECT_FALSE(Update(dir / "missing.hex", err));
  EXPECT_EQ(err.Text(), "Could not open file: " + dir / "missing.hex");

  const Firmware slave = MakeFirmware(dir, 300, false, 4, "slave.hex");
  TSlaveFirmwareRecord request{};
  icd::WriteText(&request.fileName.length, 255, slave.path);
  // Bits 1 and 2: the reload goes to slaves that the memory slot's mask 0x01 leaves disabled.
  request.slot = 0x06;
  TSlaveFirmwareResult result{};
  ASSERT_TRUE(DBG_UPDATE_SLAVE_FW(&request, &result)) << Text(&result.errorText.length);
  for (int i : {1, 2}) {
    const std::vector<uint8_t>& rom = unit->SlaveRom(i);
    // Compares as many bytes as the image has; the ROM beyond it is not looked at.
    EXPECT_EQ(std::string(rom.begin(), rom.begin() + long(slave.expected.size())), slave.expected) << i;
  }
  EXPECT_EQ(unit->SlaveRom(0)[0], 0xFF) << "slave 0 is outside the mask";
  EXPECT_EQ(Enabled(), 0x01) << "the enabled slaves come back";
}

TEST_F(GangTest, AFailedSlaveReloadRestoresTheEnabledSlaves) {
  Slave broken;
  broken.verifyFails = true;
  auto unit = StartGang({Slave{}, broken});
  Err err;
  ASSERT_TRUE(SetSlot(MemorySlot(5, 0x01), err)) << err.Text();
  const Firmware slave = MakeFirmware(dir, 200, false, 5, "slave.hex");
  TSlaveFirmwareRecord request{};
  icd::WriteText(&request.fileName.length, 255, slave.path);
  request.slot = 0x02;
  TSlaveFirmwareResult result{};
  EXPECT_FALSE(DBG_UPDATE_SLAVE_FW(&request, &result));
  // rfind with position 0 is a starts-with test: the message may carry further detail behind this
  // text.
  EXPECT_EQ(Text(&result.errorText.length).rfind("The slave firmware did not verify", 0), 0u)
      << Text(&result.errorText.length);
  EXPECT_EQ(Enabled(), 0x01);
  bool ok = false;
  // Slave 0 is selected again and slave 1 is merely present outside the mask, just as before the
  // failed reload.
  EXPECT_EQ(Codes(1, &ok), (std::vector<uint8_t>{1, 4}));
  EXPECT_TRUE(ok) << "the production run goes on";
  // Bad requests: no slave of the mask, no record, a missing file.
  request.slot = 0x08;
  EXPECT_FALSE(DBG_UPDATE_SLAVE_FW(&request, &result));
  EXPECT_EQ(Text(&result.errorText.length), "No slave of the mask 08 is present");
  EXPECT_FALSE(DBG_UPDATE_SLAVE_FW(nullptr, &result));
  icd::WriteText(&request.fileName.length, 255, dir / "missing.hex");
  // The mask is still the bad 08, yet the error names the file: a file that cannot be opened is
  // reported ahead of the mask.
  EXPECT_FALSE(DBG_UPDATE_SLAVE_FW(&request, &result));
  EXPECT_EQ(Text(&result.errorText.length), "Could not open file: " + dir / "missing.hex");
}

// DBG_TEST_EX: test 0 runs the lamps through their sequence, test 1 asks
// for the slaves' presence; other tests are not the gang's.
TEST_F(GangTest, LampAndPresenceTests) {
  Slave silent;
  silent.answers = false;
  for (bool allPresent : {true, false}) {
    bench.Reset();
    auto unit = StartGang({Slave{}, allPresent ? Slave{} : silent, Slave{}});
    TTestExRequest request{};
    TTestExResult result{};
    // Opening the session has already sent commands; counting from here leaves only those of the
    // lamp test.
    const size_t before = unit->GetRecord().commands.size();
    request.testNumber = 0;
    EXPECT_TRUE(DBG_TEST_EX(&request, &result)) << Text(&result.resultText.length);
    size_t lampCommands = 0;
    for (size_t i = before; i < unit->GetRecord().commands.size(); ++i)
      lampCommands += unit->GetRecord().commands[i].code == 0xAB && unit->GetRecord().commands[i].payload[0] == 0x11;
    // Ten commands for a gang of three. The total is the same when the middle slave is silent, so
    // the sequence does not skip it.
    EXPECT_EQ(lampCommands, 3u + 2u * 3u + 1u);
    EXPECT_EQ(unit->GetRecord().slaveLeds, (std::vector<uint8_t>{0, 0, 0}));
    request.testNumber = 1;
    // The presence test passes only if every slave answers; one silent slave out of three makes it
    // false.
    EXPECT_EQ(DBG_TEST_EX(&request, &result), allPresent);
    request.testNumber = 2;
    EXPECT_FALSE(DBG_TEST_EX(&request, &result));
    EXPECT_EQ(Text(&result.resultText.length), "The device doesn't support this test");
  }
}

}  // namespace
}  // namespace dbgtest
