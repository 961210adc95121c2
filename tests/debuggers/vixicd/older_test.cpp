// The older ICD: its text link byte for byte in the simulated unit's
// record, its firmware reload and target downloads through the exports.
#include <sstream>

#include "dbg_api.h"
#include "firmware_image.h"
#include "fmcicd.h"
#include "hexfile.h"
#include "icd_errors.h"
#include "icd_bodies.h"
#include "icd_host.h"
#include "icd_older.h"
#include "kx_chipr.h"
#include "run_tool.h"
#include "session_fixture.h"

namespace dbgtest {
namespace {

using debugunit::Fault;
using debugunit::Personality;
using debugunit::UnitSettings;

// Gives each test a simulated older ICD, version 5.12, with a PIC16F877A attached. The tests drive
// it through the Mc functions or the exported calls, then compare the command words in the unit's
// record and the contents of its memories. Image files are written to the test folder, which also
// serves as the host folder.
class OlderTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // The database has to be chosen before FromDatabase looks the target part up in it.
    kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
    UnitSettings settings;
    settings.personality = Personality::OlderIcd;
    settings.major = 5;
    settings.minor = 0x12;
    unit = OpenSession(settings, icd::kNoResponse);
    unit->AttachTarget(debugunit::Target::FromDatabase("PIC16F877A"));
    // The host folder outlives the test object, so TearDown clears it again; otherwise a later
    // test would look in a folder that is gone.
    icd::SetHostFolder(dir.path());
  }
  void TearDown() override {
    icd::SetHostFolder("");
    SessionTest::TearDown();
  }

  // The command words the unit took from the `from`th on.
  Words Commands(size_t from = 0) const {
    // Without this, words the driver has sent but the unit has not yet read would be absent from
    // the record.
    unit->Service();  // takes in what is still on its way
    Words words;
    const auto& commands = unit->GetRecord().olderCommands;
    for (size_t i = from; i < commands.size(); ++i) words.push_back(commands[i].word);
    return words;
  }
  // The text of the driver exception `work` raises.
  template <typename F>
  static std::string Failure(F&& work) {
    // An empty result means nothing was thrown. Only the driver's own exception is turned into
    // text; another type passes through and fails the test.
    try {
      work();
    } catch (const icd::EICDException& e) {
      return e.Message();
    }
    return std::string();
  }
  std::string WriteImage(const std::string& name, uint32_t at, const Words& words, const std::string& comments,
                         const std::string& trailer = "", const std::vector<icd::memdata>& more = {}) {
    return WriteWordImage(dir, name, at, words, comments, trailer, more);
  }
  // The unit's own memory as srec_cat sees the file's program part (the
  // records without the comment lines, which srec_cat does not read).
  void ExpectUnitHolds(const std::string& file) {
    std::string records;
    std::istringstream lines(testsupport::ReadFile(file));
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] == ':') records += line + "\n";
    dir.Write("records.hex", records);
    // Cropping to bytes 0 to 0x3FFF cuts off the configuration word at 0x400E and the data at
    // 0x4200, neither of which belongs to the program part.
    ASSERT_EQ(testsupport::RunCaptured({"srec_cat", dir / "records.hex", "-intel", "-crop", "0", "0x4000", "-o",
                                        dir / "rom.bin",
                                        "-binary"},
                                       ""),
              0);
    std::string expected = testsupport::ReadFile(dir / "rom.bin");
    // The comparison starts at ROM byte 0 and runs for the length of the cropped image, so it
    // suits images that begin at address 0.
    std::string held(unit->Rom().begin(), unit->Rom().begin() + long(expected.size()));
    EXPECT_EQ(held, expected);
  }

  std::shared_ptr<debugunit::Unit> unit;
};

// ---- the text link ----

TEST_F(OlderTest, DataBytesGoAsWordsAndComeBackWith3F) {
  icd::McStartTargetDataWrite({0, "", 0});
  // Each data byte arrives as a pair with a zero high byte, so four bytes are two EEPROM cells. On
  // the link, 0x2000 carries the start address 0 and 0x8000 is added to each value: 0x12 goes as
  // 0x8012. The next address is therefore 2.
  icd::McWriteTargetData({0, B({0x12, 0x00, 0x34, 0x00}), 0});
  EXPECT_EQ(Commands(), (Words{0x7000, 0x7006, 0x2000, 0x8012, 0x8034}));
  EXPECT_EQ(unit->GetTarget()->Eeprom()[0], 0x12);
  EXPECT_EQ(unit->GetTarget()->Eeprom()[1], 0x34);
  EXPECT_EQ(icd::OlderNext().data, 2u);
  for (bool rts : unit->GetRecord().rtsAtReplyBytes) EXPECT_TRUE(rts) << "RTS is set while the unit answers";
  EXPECT_GE(unit->GetRecord().olderAcks, 4) << "every reply read is acknowledged";
}

TEST_F(OlderTest, AdjoiningProgramBlocksKeepTheReloadAGapRestartsIt) {
  // Addresses count words while the data is in bytes: four bytes at 0x10 fill 0x10 and 0x11, so
  // the block at 0x12 joins on and sends only its word, 0x3003 as 0xB003. The block at 0x20 does
  // not join, so 0x7001 ends the reload and the whole opening sequence is sent again with the new
  // address.
  icd::McStartTargetReload({0x10, "", 0});
  icd::McWriteTargetProgram({0x10, B({0x01, 0x00, 0x02, 0x00}), 0});
  icd::McWriteTargetProgram({0x12, B({0x03, 0x30}), 0});
  icd::McWriteTargetProgram({0x20, B({0x04, 0x00}), 0});
  EXPECT_EQ(Commands(), (Words{0x7005, 0x7020, 0x7000, 0x7005, 0x2010, 0x8001, 0x8002, 0xB003, 0x7001, 0x7005,
                               0x7020, 0x7000, 0x7005, 0x2020, 0x8004}));
  for (auto [address, word] : {std::pair{0x10u, 1u}, {0x11u, 2u}, {0x12u, 0x3003u}, {0x20u, 4u}})
    EXPECT_EQ(unit->GetTarget()->ReadUnit(address, true, 0), word) << address;
}

TEST_F(OlderTest, TheLinkSpeedChangesOnlyWhenTheUnitSaysU) {
  // A refusal and silence (answer 0) must both leave the port at its old rate, or PC and unit
  // would no longer understand each other.
  struct Case {
    char answer;
    const char* text;
    int32_t rate;
  } cases[] = {{'x', "Cannot change the baud rate of MC", 19200}, {0, "No response", 19200}, {'u', "", 57600}};
  for (const Case& c : cases) {
    unit->Settings().olderBaudAnswer = c.answer;
    EXPECT_EQ(Failure([] { icd::McChangeBaud(57600); }), c.text);
    EXPECT_EQ(icd::DevicePort().Baud(), c.rate);
    // Puts the rate back, so that each case starts from 19200 whatever the one before it did.
    icd::DevicePort().SetBaud(19200);
  }
}

TEST_F(OlderTest, FaultsNameTheirStepAndKeepTheNextAddress) {
  unit->Arm(Fault::ShortReply);
  EXPECT_EQ(Failure([] { icd::McInitializeIcd(500); }),
            "Could not initialize ICD: The ICD did not respond to a MC command 6300")
      << "one byte is no reply";

  icd::McStartTargetReload({0x40, "", 0});
  icd::McWriteTargetProgram({0x40, B({0x01, 0x00}), 0});
  // The fault is armed only after the block at 0x40 has gone through. The next block joins it, so
  // its first word, 0002, is what meets the wrong echo. No word of that block is confirmed, and
  // the next address stays at 0x41.
  unit->Arm(Fault::WrongCode);
  EXPECT_EQ(Failure([] { icd::McWriteTargetProgram({0x41, B({0x02, 0x00, 0x03, 0x00}), 0}); }),
            "Cannot write to target program memory: The response 0003 did not match 0002");
  EXPECT_EQ(icd::OlderNext().program, 0x41u) << "just after the last word echoed";

  unit->Arm(Fault::Silence);
  // 0x50 does not follow 0x41, so the open reload has to be finished first. That step is the one
  // that meets the silence, and its message is nested inside that of the write.
  EXPECT_EQ(Failure([] { icd::McWriteTargetProgram({0x50, B({0x05, 0x00}), 0}); }),
            "Cannot write to target program memory: Cannot finish target reload: The ICD did not respond to a MC "
            "command 7001");
  unit->Arm(Fault::None);

  unit->Arm(Fault::Garbage, 3);
  EXPECT_EQ(Failure([] { icd::McInitializeIcd(500); }),
            "Could not initialize ICD: The response A5A5 did not match 6300");
}

// ---- the unit's own firmware ----

TEST_F(OlderTest, TheSwitchCodeIsWrittenLastAndTheSwitchFollowsASecondLater) {
  // The 0x60 words fall into three parts: 0 to 0x1F, the switch code from 0x20, and 0x40 to 0x5F.
  // With a length of 0x1F the whole stretch 0x20 to 0x3F is held back to the end. The two extra
  // blocks lie beyond the program part and must not show up among the commands.
  Words words = RandomWords(0x60, 7);
  std::string file = WriteImage("mc.hex", 0, words,
                                ";SWITCH_CODE_START = 0x0020\r\n;SWITCH_CODE_LENGTH = 0x001F\r\n", "",
                                {{0x400E, B({0x72, 0x3F}), 0}, {0x4200, B({1, 0, 2, 0}), 0}});
  // Taken before the update, so the words sent while the session was opened are not compared.
  size_t from = unit->GetRecord().olderCommands.size();
  Err err;
  ASSERT_TRUE(Update(file, err)) << err.Text();
  // Each block that does not join the one before closes the write and
  // opens another at its address.
  Words expected = {0x6300, 0x4000, 0x6356, 0x6365};
  expected.insert(expected.end(), words.begin(), words.begin() + 0x20);
  expected.insert(expected.end(), {0x6308, 0x4040, 0x6356, 0x6365});
  expected.insert(expected.end(), words.begin() + 0x40, words.end());
  expected.insert(expected.end(), {0x6308, 0x4020, 0x6356, 0x6365});
  expected.insert(expected.end(), words.begin() + 0x20, words.begin() + 0x40);
  expected.push_back(0x6308);
  EXPECT_EQ(Commands(from), expected);

  const auto& commands = unit->GetRecord().olderCommands;
  // The last two commands are the final data word and the closing 0x6308, so their distance is the
  // wait before the switch.
  EXPECT_GE(commands.back().atMs - commands[commands.size() - 2].atMs, 1000u) << "the switch after a second";
  ExpectUnitHolds(file);
  EXPECT_EQ(unit->Rom()[0x400E], 0xFF) << "the configuration word is left out";
}

TEST_F(OlderTest, AFileWithoutSwitchCodeLeavesTheUnitAlone) {
  std::string plain = WriteImage("plain.hex", 0, RandomWords(16, 3), "");
  std::string outside = WriteImage("outside.hex", 0, RandomWords(16, 4),
                                   ";SWITCH_CODE_START = 0x0800\r\n;SWITCH_CODE_LENGTH = 0x0010\r\n");
  size_t from = unit->GetRecord().olderCommands.size();
  Err err;
  EXPECT_TRUE(Update(plain, err)) << err.Text();
  EXPECT_EQ(Commands(from), Words{0x6300}) << "only the wake-up";
  EXPECT_TRUE(Update(outside, err)) << "a switch code outside the blocks moves nothing";
  // `from` is not moved between the two updates, so the count still includes the wake-up of the
  // first. The start is three words: the address, 0x6356 and 0x6365.
  EXPECT_EQ(Commands(from).size(), 2u + 3 + 16 + 1) << "two wake-ups, the start, the words, the switch";
  EXPECT_FALSE(DBG_LOCK());
}

TEST_F(OlderTest, AFamilyFileGetsTheBootloaderImageASessionAndThenTheFile) {
  Words boot = RandomWords(8, 5), firmware = RandomWords(8, 6);
  const std::string switchCode = ";SWITCH_CODE_START = 0x0000\r\n;SWITCH_CODE_LENGTH = 0x0001\r\n";
  Err err;
  // The part name in the trailer is what sets this file apart from the ones above: it makes the
  // update look for booload.hex in the host folder first.
  std::string file = WriteImage("family.hex", 0x100, firmware, switchCode, ";PIC16F877A");
  EXPECT_FALSE(Update(file, err)) << "no bootloader image in the host folder";

  EXPECT_EQ(err.Text(), "Could not open file: " + dir / "booload.hex");
  EXPECT_FALSE(DBG_LOCK());

  WriteImage("booload.hex", 0, boot, switchCode, ";PIC16F877A");
  int resets = unit->GetRecord().resets;
  size_t from = unit->GetRecord().olderCommands.size();
  EXPECT_TRUE(Update(file, err)) << err.Text();
  EXPECT_GT(unit->GetRecord().resets, resets) << "the new session resets the unit";
  Words seen = Commands(from);
  // Each search needs all eight words in a row and in file order, so a part that was split or
  // reordered would not be found.
  auto bootAt = std::search(seen.begin(), seen.end(), boot.begin(), boot.end());
  auto fileAt = std::search(seen.begin(), seen.end(), firmware.begin(), firmware.end());
  EXPECT_NE(bootAt, seen.end());
  EXPECT_NE(fileAt, seen.end());
  EXPECT_LT(bootAt, fileAt);
}

// ---- target downloads ----

TEST_F(OlderTest, ATargetDownloadLandsWithoutItsConfigurationWord) {
  dir.Write("p.asm",
            "  list p=16f877a\n  __config 0x3F72\n  org 0\n  movlw 0x12\n  movwf 0x20\n  goto 0\n"
            "  org 0x100\n  dw 0x3FFF, 0x1234, 0x0001\n  org 0x2100\n  de 7, 8, 9\n  end\n");
  ASSERT_EQ(testsupport::RunCaptured({"gpasm", dir / "p.asm", "-o", dir / "p.hex"}, ""), 0);
  std::string file = dir / "p.hex";
  uint8_t debug;
  Err err;
  // Word 0x2007 is byte 0x400E of the HEX file, where the program's __config puts 0x3F72. The
  // value is read beforehand to show that the download leaves it as it was.
  uint32_t configBefore = unit->GetTarget()->ReadUnit(0x2007, true, 0);
  ASSERT_TRUE(Download(file, debug, err)) << err.Text();
  EXPECT_EQ(debug, 0);
  Words seen = Commands();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 0x2007), 0) << "0x400E is never programmed";
  EXPECT_EQ(unit->GetTarget()->ReadUnit(0x2007, true, 0), configBefore);
  EXPECT_EQ(seen.back(), 0x7001);

  // The target's program memory as a HEX file against gpasm's, through srec_cmp.
  icd::THEXWriter writer;
  // The program fills exactly three words at 0 and three at 0x100. Addresses double for the HEX
  // file, so the second block lies at byte 0x200, and each word goes low byte first: 0x3FFF
  // becomes FF 3F.
  for (uint32_t at : {0u, 0x100u}) {
    icd::memdata block;
    block.address = at * 2;
    for (uint32_t w = at; w < at + 3; ++w) {
      uint32_t word = unit->GetTarget()->ReadUnit(w, true, 0);
      block.data += {char(word & 0xFF), char(word >> 8)};
    }
    writer.AddRecord(block);
  }
  writer.WriteFile(dir / "target.hex", "", false);
  // The crop applies to gpasm's file alone and removes its configuration word and EEPROM data,
  // which the file written here does not have. The EEPROM is checked separately below.
  EXPECT_EQ(testsupport::RunCaptured({"srec_cmp", file, "-intel", "-crop", "0", "0x4000", dir / "target.hex",
                                      "-intel"},
                                     ""),
            0);
  EXPECT_EQ(unit->GetTarget()->Eeprom()[0], 7);
  EXPECT_EQ(unit->GetTarget()->Eeprom()[2], 9);
}

TEST_F(OlderTest, ADownloadToASilentUnitFailsWithItsStep) {
  std::string file = WriteImage("t.hex", 0, RandomWords(4, 9), "");
  unit->Arm(Fault::Silence, 1000);
  uint8_t debug;
  Err err;
  EXPECT_FALSE(Download(file, debug, err));
  EXPECT_EQ(err.Text(), "Cannot start target reload: The ICD did not respond to a MC command 7005");
  EXPECT_FALSE(DBG_LOCK());
  // The unit was armed to stay silent, yet the error is about the file, and it replaces the text
  // left in `err` by the first failure.
  EXPECT_FALSE(Download(dir / "missing.hex", debug, err));
  EXPECT_EQ(err.Text(), "Could not open file: " + dir / "missing.hex");
}

}  // namespace
}  // namespace dbgtest
