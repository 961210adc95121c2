// Firmware updates of the simulated units from HEX files that srecord's
// srec_cat writes; srec_cat's view of the same file is the oracle for the
// unit's ROM afterwards.
#include "dbg_api.h"
#include "firmware_image.h"
#include "icd_bodies.h"
#include "icd_host.h"
#include "icd_errors.h"
#include "session_fixture.h"

namespace dbgtest {
namespace {

using debugunit::Fault;
using debugunit::Personality;
using debugunit::UnitSettings;

// Runs updates against one simulated unit and judges them by its command record and its ROM.
// Connect has to come first: it notes how many commands and resets the opening itself took, and
// the tests subtract these to see only what the update caused.
class FirmwareTest : public SessionTest {
 protected:
  // Each call writes the same default file name in `dir`, so a later image replaces an earlier
  // one.
  Firmware Make(size_t size, bool pic18, unsigned seed = 1) { return MakeFirmware(dir, size, pic18, seed); }

  std::shared_ptr<debugunit::Unit> Connect(UnitSettings settings) {
    auto unit = AddUnit("MI1", settings);
    WriteSettings("");
    Err err;
    // The result is not asserted, as a test may connect a unit that gives no response; the tests
    // look at the detected type instead.
    Open(err);
    sessionCommands = unit->GetRecord().commands.size();
    sessionResets = unit->GetRecord().resets;
    return unit;
  }

  // The codes the unit received since the session opened.
  std::vector<uint8_t> CodesSinceOpening(const debugunit::Unit& unit) const {
    std::vector<uint8_t> codes;
    const auto& commands = unit.GetRecord().commands;
    for (size_t i = sessionCommands; i < commands.size(); ++i) codes.push_back(commands[i].code);
    return codes;
  }

  // Keeps the codes 0x31 to 0x3A, in order, which drops the link's 0x10 and the 0xB0 that starts
  // the firmware.
  static std::vector<uint8_t> RomCodes(const std::vector<uint8_t>& codes) {
    std::vector<uint8_t> rom;
    for (uint8_t c : codes)
      if (c >= 0x31 && c <= 0x3A) rom.push_back(c);
    return rom;
  }

  // The (address, count) of every erase command.
  static std::vector<std::pair<uint32_t, int>> Erases(const debugunit::Unit& unit) {
    std::vector<std::pair<uint32_t, int>> erases;
    for (const auto& c : unit.GetRecord().commands) {
      if (c.code != 0x3A) continue;
      // The address comes low byte first, so 16320 (0x3FC0) arrives as C0 3F 00. The chunk count
      // is a single byte, which is why one command can erase 255 chunks at most.
      uint32_t a = uint8_t(c.payload[0]) | uint8_t(c.payload[1]) << 8 | uint8_t(c.payload[2]) << 16;
      erases.push_back({a, uint8_t(c.payload[3])});
    }
    return erases;
  }

  size_t sessionCommands = 0;
  int sessionResets = 0;
};

TEST_F(FirmwareTest, BootloaderUnitGetsNoResetAndThenItsFirmwareStarted) {
  UnitSettings settings;
  settings.personality = Personality::IcdBootloader;
  // Without firmware the bootloader itself answers the opening, so the update can erase at once
  // and a reset would be one too many.
  settings.bootloaderHasFirmware = false;
  auto unit = Connect(settings);
  ASSERT_EQ(icd::Link().icdType, icd::kBootloaderRunning);
  Firmware f = Make(1000, false);
  Err err;
  ASSERT_TRUE(Update(f.path, err)) << err.Text();
  EXPECT_EQ(unit->GetRecord().resets, sessionResets);
  std::vector<uint8_t> codes = CodesSinceOpening(*unit);
  // Guards the index two from the end below.
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes.front(), 0x3A);
  // The start command has to follow the ROM commands, and the link is synchronised again only
  // after it, since different code answers from then on.
  EXPECT_EQ(codes[codes.size() - 2], 0xB0);
  EXPECT_EQ(codes.back(), 0x10) << "then the link is re-synchronised";
  ExpectRom(*unit, f);
  // The configuration word and the data EEPROM block stay out of the ROM.
  EXPECT_EQ(unit->Rom()[0x400E], 0xFF);
  EXPECT_EQ(unit->Rom()[0x4200], 0xFF);
  EXPECT_FALSE(DBG_LOCK());
}

TEST_F(FirmwareTest, RunningIcdReloadsThroughItsFirmware) {
  auto unit = Connect({});
  ASSERT_EQ(icd::Link().icdType, icd::kIcd);
  Firmware f = Make(700, false);
  Err err;
  ASSERT_TRUE(Update(f.path, err)) << err.Text();
  std::vector<uint8_t> rom = RomCodes(CodesSinceOpening(*unit));
  ASSERT_FALSE(rom.empty());
  EXPECT_EQ(rom.front(), 0x31);
  EXPECT_EQ(rom.back(), 0x33);
  // On this path the running firmware takes the image itself, between 0x31 and 0x33, and no
  // separate erase command is sent.
  EXPECT_EQ(std::count(rom.begin(), rom.end(), 0x3A), 0);
  // 700 bytes fill ten chunks of 64 and part of an eleventh, hence 11 reads.
  EXPECT_EQ(std::count(rom.begin(), rom.end(), 0x34), 11) << "every chunk is read back";
  ExpectRom(*unit, f);
  EXPECT_EQ(unit->GetRecord().resets, sessionResets);
}

TEST_F(FirmwareTest, IcdWithItsBootloaderIsResetIntoIt) {
  UnitSettings settings;
  settings.personality = Personality::IcdBootloader;
  auto unit = Connect(settings);
  ASSERT_EQ(icd::Link().icdType, icd::kIcd);
  ASSERT_TRUE(icd::Link().icdBootloaderFlag);
  Firmware f = Make(640, false);
  Err err;
  ASSERT_TRUE(Update(f.path, err)) << err.Text();
  // The unit was running its firmware, so exactly one reset is needed to reach the bootloader,
  // which then starts with the erase.
  EXPECT_EQ(unit->GetRecord().resets, sessionResets + 1);
  std::vector<uint8_t> rom = RomCodes(CodesSinceOpening(*unit));
  EXPECT_EQ(rom.front(), 0x3A);
  EXPECT_EQ(CodesSinceOpening(*unit).back(), 0x10);
  ExpectRom(*unit, f);
  // The session must still work after the unit has changed from firmware to bootloader and back.
  EXPECT_TRUE(DBG_TEST_ICD(err.bytes, err.capacity)) << err.Text();
}

TEST_F(FirmwareTest, Pic18ImagesEraseInCommandsOf255Chunks) {
  UnitSettings settings;
  settings.personality = Personality::IcdBootloader;
  settings.bootloaderHasFirmware = false;
  settings.pic18Rom = true;
  for (size_t chunks : {300, 600}) {
    bench.Reset();
    // The old port belongs to the unit of the previous round; dropping it makes Connect open the
    // new one.
    icd::Link().port.reset();
    auto unit = Connect(settings);
    Firmware f = Make(chunks * 64, true, unsigned(chunks));
    Err err;
    ASSERT_TRUE(Update(f.path, err)) << err.Text();
    // Addresses count bytes here: 255 chunks of 64 bytes end at 16320, and 300 chunks leave 45 for
    // the second command. With 600 chunks the third command starts at 510 * 64 = 32640 and takes
    // the remaining 90.
    std::vector<std::pair<uint32_t, int>> expected = {{0, 255}, {16320, int(chunks - 255)}};
    if (chunks == 600) expected = {{0, 255}, {16320, 255}, {32640, 90}};
    EXPECT_EQ(Erases(*unit), expected);
    ExpectRom(*unit, f);
    for (const auto& c : unit->GetRecord().commands) {
      if (c.code != 0x32) continue;
      // The third payload byte holds address bits 16 to 23, so 0x30 would mean a write to the
      // configuration block at 0x300000. ExpectRom could not show such a write.
      EXPECT_LT(uint8_t(c.payload[2]), 0x30) << "the configuration block is dropped";
    }
  }
}

TEST_F(FirmwareTest, WordImagesEraseByWordAddress) {
  UnitSettings settings;
  settings.personality = Personality::IcdBootloader;
  settings.bootloaderHasFirmware = false;
  auto unit = Connect(settings);
  Firmware f = Make(256 * 64, false);  // 256 chunks, below the configuration word
  Err err;
  ASSERT_TRUE(Update(f.path, err)) << err.Text();
  // For this core the erase address counts words: 255 chunks of 64 bytes are 255 * 32 = 8160
  // words, where the PIC18 image has 16320. The 256th chunk needs a command of its own because the
  // count stops at 255.
  std::vector<std::pair<uint32_t, int>> expected = {{0, 255}, {255 * 32, 1}};
  EXPECT_EQ(Erases(*unit), expected);
  ExpectRom(*unit, f);
}

struct FaultCase {
  Fault fault;
  int count;
  const char* text;  // "" when the update must succeed
};

TEST_F(FirmwareTest, InjectedFaultsEndInATextOrACorrectRom) {
  const FaultCase cases[] = {
      {Fault::ShortRomRead, 1, "The ICD did not return the request amount of data"},
      {Fault::WriteNotStick, 1, "The firmware did not verify: 1 block differs, the first at 0000"},
      {Fault::FlipBit, 1, ""},
      {Fault::LoseHostBytes, 3, ""},
      {Fault::NakFirstFrame, 1, ""},
      {Fault::Garbage, 4, ""},
  };
  UnitSettings settings;
  settings.personality = Personality::IcdBootloader;
  settings.bootloaderHasFirmware = false;
  for (const FaultCase& c : cases) {
    bench.Reset();
    icd::Link().port.reset();
    auto unit = Connect(settings);
    Firmware f = Make(500, false);
    // Armed after Connect, so that the fault strikes the update and is not used up by the opening.
    unit->Arm(c.fault, c.count);
    Err err;
    bool result = Update(f.path, err);
    // The text is compared on success too: an update that recovered from a fault must leave no
    // message behind.
    EXPECT_EQ(err.Text(), c.text) << int(c.fault);
    EXPECT_EQ(result, std::string(c.text).empty()) << int(c.fault);
    if (result) ExpectRom(*unit, f);
    EXPECT_FALSE(DBG_LOCK());
  }
}

TEST_F(FirmwareTest, BadFilesLeaveTheSessionAlone) {
  auto unit = Connect({});
  std::string bad = testsupport::ReadFile(Make(64, false).path);
  // Nine characters (colon, count, address, type) come before the data. The search relies on the
  // 32-byte records that MakeFirmware asks for. Changing the digit but not the checksum makes the
  // record fail its check.
  bad[bad.find(":20000000") + 9] ^= 1;  // a digit of the first data record
  // Three kinds of failure keep their own texts: a file that cannot be opened, one without an end
  // record, and one with an end record but no data. Plain notes fall under the second, just like
  // an empty file.
  const std::pair<std::string, std::string> files[] = {
      {dir / "missing.hex", "Could not open file: " + dir / "missing.hex"},
      {dir.Write("empty.hex", ""), "The file ends before its end record: " + dir / "empty.hex"},
      {dir.Write("notes.hex", "These are notes, not firmware.\n"),
       "The file ends before its end record: " + dir / "notes.hex"},
      {dir.Write("end.hex", ":00000001FF\n"), "The file holds no firmware: " + dir / "end.hex"},
      {dir.MakeDir("a folder.hex"), "Could not open file: " + dir / "a folder.hex"},
  };
  for (const auto& [path, text] : files) {
    Err err;
    EXPECT_FALSE(Update(path, err)) << path;
    EXPECT_EQ(err.Text(), text);
    EXPECT_FALSE(DBG_LOCK());
  }
  Err err;
  EXPECT_FALSE(Update(dir.Write("bad.hex", bad), err));
  // rfind with position 0 tests for a prefix; the message goes on after this part.
  EXPECT_EQ(err.Text().rfind("Bad checksum: Offset:   0000    \n\rRec Type: 00", 0), 0u) << err.Text();
  EXPECT_TRUE(RomCodes(CodesSinceOpening(*unit)).empty()) << "the unit never left its firmware";
  EXPECT_TRUE(DBG_TEST_ICD(err.bytes, err.capacity)) << err.Text();
}

// A file cut short (its end record and the records before it missing) is
// refused before anything reaches the unit, however it was cut.
TEST_F(FirmwareTest, FileCutShortIsRefusedByName) {
  auto unit = Connect({});
  std::string whole = testsupport::ReadFile(Make(4096, false).path);
  // 4096 bytes make 128 records of 32, so the cut after 130 lines still holds the whole ROM image.
  // It must be refused all the same, for the missing end record alone.
  for (size_t lines : {size_t(1), size_t(60), size_t(130)}) {
    size_t end = 0;
    // Each step moves `end` just past the next newline, so the cut falls between two records.
    for (size_t i = 0; i < lines; ++i) end = whole.find('\n', end) + 1;
    const std::string path = dir.Write("cut.hex", whole.substr(0, end));
    Err err;
    EXPECT_FALSE(Update(path, err)) << lines;
    EXPECT_EQ(err.Text(), "The file ends before its end record: " + path);
    // Cut inside a record, too.
    EXPECT_FALSE(Update(dir.Write("cut.hex", whole.substr(0, end + 20)), err));
    // The second cut was written under the same name, so `path` is still the file named in the
    // text.
    EXPECT_EQ(err.Text(), "The file ends before its end record: " + path);
  }
  EXPECT_TRUE(RomCodes(CodesSinceOpening(*unit)).empty()) << "nothing was written to the unit";
  EXPECT_FALSE(DBG_LOCK());
}

// The reset export leaves the link in step: the unit's hello is taken and
// the session's rate comes back, so each later reply reaches its own command
// and a firmware update verifies.
TEST_F(FirmwareTest, AfterTheResetExportRepliesReachTheirCommands) {
  auto unit = Connect({});
  // Noted before the reset, because the session's rate is what the export has to bring back.
  const uint32_t rate = unit->UnitBaud();
  Err err;
  ASSERT_TRUE(DBG_ICD_RESET(err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(unit->UnitBaud(), rate);
  EXPECT_EQ(unit->GetRecord().resets, sessionResets + 1);
  uint8_t revision = 0;
  EXPECT_TRUE(DBG_READ_REVISION(&revision, err.bytes, err.capacity)) << err.Text();
  // If the unit's hello were still waiting to be read, this command would take it, or another late
  // reply, for its own answer.
  EXPECT_EQ(revision, 0xC3);
  Firmware f = Make(2048, false);
  EXPECT_TRUE(Update(f.path, err)) << err.Text();
  ExpectRom(*unit, f);
}

// The fault table through the export: a unit that drops, corrupts or
// delays replies, is unplugged part-way or falls silent. Each update ends
// in a clear text or in a unit that holds exactly the image; none is
// reported as done with another image, and none hangs.
TEST_F(FirmwareTest, FaultsEndInATextOrTheWholeImage) {
  struct Case {
    const char* name;
    Fault fault;
    int count;
    uint32_t delayMs;
    uint64_t unplugAfter;
    bool recovered;  // the link's recovery lands the whole image
  };
  // Rows with Fault::None act through the unit's settings, the delay or the unplugging, and the
  // others through Arm. The last column is checked both ways: a fault that should be recovered may
  // not fail, and one that should not may not be reported as done.
  const Case cases[] = {
      {"drop one reply", Fault::NoReply, 1, 0, 0, true},
      {"drop three replies", Fault::NoReply, 3, 0, 0, true},
      {"corrupt one reply", Fault::FlipBit, 1, 0, 0, true},
      {"corrupt twelve replies", Fault::FlipBit, 12, 0, 0, false},
      {"NAK three frames", Fault::NakFirstFrame, 3, 0, 0, true},
      {"delay every reply 40 ms", Fault::None, 0, 40, 0, true},
      {"delay every reply 8 s", Fault::None, 0, 8000, 0, false},
      {"unplug half-way", Fault::None, 0, 0, 2500, false},
      {"fall silent", Fault::Silence, 1, 0, 0, false},
      {"answer garbage", Fault::Garbage, 40, 0, 0, true},
  };
  for (const Case& c : cases) {
    bench.Reset();
    icd::Link().port.reset();
    auto unit = Connect({});
    Firmware f = Make(4096, false);
    // Changed only now, after Connect, so the opening runs at normal speed and with the unit
    // plugged in.
    unit->Settings().replyDelayMs = c.delayMs;
    if (c.unplugAfter) unit->Settings().unplugAfterBytes = c.unplugAfter;
    unit->Arm(c.fault, c.count);
    // The limit is measured on the fixture's virtual clock, so replies delayed by 8 s count
    // towards it without the test waiting that long.
    const uint64_t start = clock.NowMs();
    Err err;
    bool done = Update(f.path, err);
    EXPECT_LT(clock.NowMs() - start, 600000u) << c.name << ": ten virtual minutes";
    EXPECT_EQ(done, c.recovered) << c.name << ": " << err.Text();
    if (done) {
      ExpectRom(*unit, f);
    } else {
      EXPECT_FALSE(err.Text().empty()) << c.name;
    }
    EXPECT_FALSE(DBG_LOCK()) << c.name;
    // Stores each row's outcome in the test report, also when the row passes.
    RecordProperty(c.name, done ? "done" : err.Text());
  }
}

TEST_F(FirmwareTest, UnitThatDoesNotEnterItsBootloader) {
  UnitSettings settings;
  settings.personality = Personality::IcdBootloader;
  auto unit = Connect(settings);
  // The flag is set at the opening and is what makes the update try a reset. It stays set when the
  // personality changes below, so the driver looks for a bootloader that no longer comes up.
  ASSERT_TRUE(icd::Link().icdBootloaderFlag);
  // From now on the unit comes up in its firmware after a reset.
  unit->Settings().personality = Personality::IcdFirmware;
  Err err;
  EXPECT_FALSE(Update(Make(64, false).path, err));
  EXPECT_EQ(err.Text(), "Cannot reset ICD.");
  EXPECT_EQ(unit->GetRecord().resets, sessionResets + 2) << "one more try";
  EXPECT_FALSE(DBG_LOCK());
}

// Returning false cancels. At 49 percent the update goes on; at 50 it stops if a cancel is allowed
// at that point, and otherwise at the first later call that allows it.
bool CancelAtHalf(int32_t percent, bool canCancel, const uint8_t*) { return !(canCancel && percent >= 50); }

TEST_F(FirmwareTest, CancelledUpdate) {
  Connect({});
  Err err;
  EXPECT_FALSE(Update(Make(1024, false).path, err, CancelAtHalf));
  // This exact text belongs to a cancel before the verify; the one during the verify has a longer
  // text, checked in the next test.
  EXPECT_EQ(err.Text(), "Canceled by the user");
  EXPECT_FALSE(DBG_LOCK());
}

// A cancel while the written firmware is read back is no success, also
// when the blocks read so far match; the text says it was canceled, and
// what differed before.
TEST_F(FirmwareTest, ACancelDuringTheVerifyIsNoSuccess) {
  // With 0 no write is lost and the blocks read so far match, yet the update must still fail. With
  // 3 the text must also name the difference found before the cancel.
  for (int lost : {0, 3}) {
    bench.Reset();
    icd::Link().port.reset();
    auto unit = Connect({});
    unit->Arm(Fault::WriteNotStick, lost);
    Err err;
    EXPECT_FALSE(Update(Make(1024, false).path, err, CancelInTheVerify)) << lost;
    EXPECT_FALSE(err.Text().empty()) << lost;
    EXPECT_EQ(err.Text().rfind("Canceled by the user during the verify: ", 0), 0u) << err.Text();
    EXPECT_NE(err.Text().find("written but not verified"), std::string::npos) << err.Text();
    if (lost) {
      EXPECT_NE(err.Text().find("1 block differs, the first at "), std::string::npos) << err.Text();
    }
    EXPECT_FALSE(DBG_LOCK());
  }
}

TEST_F(FirmwareTest, SilentUnitTriesTheBootloaderImageFirst) {
  UnitSettings settings;
  settings.personality = Personality::Silent;
  Connect(settings);
  ASSERT_EQ(icd::Link().icdType, icd::kNoResponse);
  // The host folder is pointed at `dir`, which holds the given firmware but no booload.hex. The
  // error then shows which file the update reached for first.
  icd::SetHostFolder(dir.path());
  Err err;
  EXPECT_FALSE(Update(Make(64, false).path, err));
  // The setting is not part of the fixture and would otherwise still name this test's `dir`
  // afterwards.
  icd::SetHostFolder("");
  EXPECT_EQ(err.Text(), "Could not open file: " + dir / "booload.hex");
  EXPECT_FALSE(DBG_LOCK());
  TSlaveFirmwareRecord request{};
  TSlaveFirmwareResult result{};
  EXPECT_FALSE(DBG_UPDATE_SLAVE_FW(&request, &result));
  EXPECT_EQ(Text(&result.errorText.length), "The current device does not support this operation");
}

}  // namespace
}  // namespace dbgtest
