// The chip model's image handling and the programming sequences, run with
// the test chip family on the simulated unit's parts.
#include <algorithm>

#include "chip_fixture.h"
#include "firmware_image.h"
#include "icd_errors.h"
#include "icd_getpic.h"
#include "icd_loaders.h"
#include "icd_results.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace dbgtest {
namespace {

using icd::MemoryList;
using icd::StoredMem;

TEST(ChipImage, SplitRules) {
  struct Case {
    const char* what;
    MemoryList blocks;
    size_t maxSize;
    icd::SplitRules rules;
    MemoryList expected;
  };
  // In the first case the two blocks join to seven bytes at 0 and are cut at 0, 3 and 6, while the
  // block at 20 is not adjacent and stays alone. In the last, six bytes fill eight units, so the
  // block at 8 is adjacent and joins. The cut after four bytes then falls at unit 4 * 4 / 3,
  // rounded down to 5.
  const Case cases[] = {
      {"adjacent blocks join, then cut at the size", {{0, "abcd"}, {4, "efg"}, {20, "h"}}, 3, {},
       {{0, "abc"}, {3, "def"}, {6, "g"}, {20, "h"}}},
      {"PIC18: an odd start moves down and gains 0xFF", {{0x101, "ab"}}, 8, {false, true}, {{0x100, "\xFF" "ab"}}},
      {"24-bit: three bytes take four units", {{0, "abcdef"}, {8, "gh"}}, 4, {true, false},
       {{0, "abcd"}, {5, "efgh"}}},
  };
  for (const Case& c : cases) {
    MemoryList got = icd::SplitMemoryBlocks(c.blocks, c.maxSize, c.rules);
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].address, c.expected[i].address) << c.what << " " << i;
      EXPECT_EQ(got[i].data, c.expected[i].data) << c.what << " " << i;
    }
  }
}

// The program sizes fit the payload less 5, rounded down to a multiple of 6: 64 gives 59, then 54,
// and 11 gives 6. The RAM sizes fit the payload less 4, rounded down to a multiple of 4: 11 gives
// 7, then 4. A payload of 5 leaves nothing by either rule and falls back to 64.
TEST(ChipImage, BlockSizesFromThePacketPayload) {
  struct Case {
    uint16_t payload;
    size_t program, executive, pendingData, ram;
  };
  // 0 and anything too small to give a block: 64 bytes.
  const Case cases[] = {{0, 64, 64, 64, 64},     {5, 64, 64, 64, 64},       {11, 6, 6, 2, 4},
                        {64, 54, 60, 56, 60},    {256, 246, 252, 248, 252}, {1000, 990, 996, 992, 996}};
  for (const Case& c : cases) {
    EXPECT_EQ(icd::TFPIC::ProgramBlockSize(c.payload), c.program) << c.payload;
    EXPECT_EQ(icd::TFPIC::ExecutiveBlockSize(c.payload), c.executive) << c.payload;
    EXPECT_EQ(icd::TFPIC::PendingDataBlockSize(c.payload), c.pendingData) << c.payload;
    EXPECT_EQ(icd::TFPIC::RamReadBlockSize(c.payload), c.ram) << c.payload;
  }
}

TEST(ChipImage, PendingDataMerge) {
  TestChip chip;
  chip.dataImage = {{0, "0123456789"}, {10, "abcdefghij"}};
  const uint8_t change[] = {'X', 'Y'};
  // Address 13 is offset 3 of the block at 10, so X and Y replace its d and e. The merge also
  // empties the pending data, which lets the next change start afresh.
  chip.ModifyEeprom(13, 2, change);
  chip.MergePendingData(10);
  EXPECT_EQ(chip.dataImage[1].data, "abcXYfghij");
  EXPECT_TRUE(chip.pendingData.data.empty());
  // The image ends at 20, so 45 lies in no block and the merge appends a new one.
  chip.ModifyEeprom(45, 2, change);
  chip.MergePendingData(10);
  ASSERT_EQ(chip.dataImage.size(), 3u) << "beyond the image: a block of its own";
  EXPECT_EQ(chip.dataImage[2].address, 45u);
  // Program addresses count words here: 0x101 is one word past the block's start, so the change
  // begins at its third byte.
  chip.ModifyRom(0x101, 2, change);
  chip.programImage = {{0x100, "aabbcc"}};
  chip.MergePendingProgram(true);
  EXPECT_EQ(chip.programImage[0].data, "aaXYcc");
}

// A chip that only records the configuration steps.
struct ConfigStepChip : TestChip {
  void WriteProgramRecord(const icd::memdata&) override { steps += "W"; }
  // The comma expression adds the letter and then answers true, so the sequence sees a good verify
  // and goes on to its last step.
  bool VerifyProgramRecord(const icd::memdata&, icd::memdata&) override { return (steps += "V", true); }
  void AfterConfigWrite() override { steps += "A"; }
  std::string steps;
};

// Each letter stands for one overridden step, so the string shows both how often a step ran and in
// what order. It is cleared before each further run because the steps are appended.
TEST(ChipImage, ConfigurationWriteSteps) {
  ConfigStepChip chip;
  chip.WriteConfiguration();
  EXPECT_EQ(chip.steps, "A") << "no configuration: nothing written, the last step still taken";
  chip.configRecord = {0x2007, "\x3F\x3F", 0};
  chip.steps.clear();
  chip.WriteConfiguration();
  EXPECT_EQ(chip.steps, "WVA");
  chip.chipRecord.SetU8(kx::chip::kProgramming, 14);
  chip.steps.clear();
  chip.WriteConfiguration();
  EXPECT_EQ(chip.steps, "WWVA") << "algorithm 14 writes it twice";
  // With this selection even the last step is left out, unlike the case of an empty configuration
  // record, where it still runs.
  chip.memorySelection = 3;
  chip.steps.clear();
  chip.WriteConfiguration();
  EXPECT_EQ(chip.steps, "") << "configuration not selected";
}

// A unit that answers a read with no bytes ends the direct read with a text
// instead of asking for ever.
TEST(ChipImage, DirectReadOfAUnitThatReturnsNothing) {
  // BeforeRead does nothing, so the direct read needs no open session, and each block comes back
  // empty.
  struct SilentReadChip : TestChip {
    void BeforeRead(uint32_t) override {}
    void ReadProgramBlock(uint32_t, uint32_t, icd::memdata& block) override { block.data.clear(); }
  } chip;
  uint8_t buffer[40];
  // A request for no bytes succeeds even on this chip, since there is nothing for the unit to
  // return.
  EXPECT_EQ(chip.ReadRom(0, 0, buffer), 0u);
  try {
    chip.ReadRom(0, 40, buffer);
    ADD_FAILURE() << "no failure";
  } catch (const icd::EICDMemoryReadFailed& e) {
    EXPECT_EQ(e.Message(), "The ICD did not return the request amount of data");
  }
}

class SequenceTest : public ChipTest {};

TEST_F(SequenceTest, ProgramsAndVerifiesAnImage) {
  testsupport::TempDir dir;
  TestChip& chip = Start("PIC16F628A");
  const std::vector<uint16_t> words = RandomWords(700, 1);
  std::string error = chip.LoadFile(icd::TGetFileLoader::Instance().GetLoader(WriteWordImage(dir / "a.hex", 0x10, words)));
  ASSERT_EQ(error, "");
  EXPECT_EQ(chip.imageName, "a.hex");
  uint32_t sum = 0;
  for (uint16_t w : words) sum += w;
  // The checksum is the sum of the image's words cut to 16 bits.
  EXPECT_EQ(chip.Checksum(), uint16_t(sum));
  ProgressLog::Reset();
  chip.ProgramChip(ProgressLog::Callback, true, true, true);
  EXPECT_EQ(TargetWords(0x10, words.size()), words);
  EXPECT_FALSE(icd::VerificationResultsInstance().HasProgramProblems());
  ASSERT_FALSE(ProgressLog::percents.empty());
  EXPECT_EQ(ProgressLog::percents.front(), 0);
  EXPECT_EQ(ProgressLog::percents.back(), 100);
  // The target changes behind the driver's back: the verify lists it.
  unit->GetTarget()->WriteUnit(0x20, 0x1234);
  chip.VerifyChip(nullptr, false, false, true);
  // The image starts at word 0x10, so target word 0x20 should hold words[0x10]. The problem line
  // gives the value found, 0x1234, before the one expected.
  EXPECT_EQ(icd::VerificationResultsInstance().ReportText(),
            icd::TVerificationResults::FormatProblemLine({0x20, 2, 0x1234, words[0x10]}) + "\r\n\r\n\r\n");
}

TEST_F(SequenceTest, CancelSwitchesPowerOffAndSaysSo) {
  testsupport::TempDir dir;
  TestChip& chip = Start("PIC16F628A");
  chip.LoadFile(icd::TGetFileLoader::Instance().GetLoader(WriteWordImage(dir / "a.hex", 0, RandomWords(2000, 2))));
  // Three progress calls are let through and the fourth cancels, so the sequence is already under
  // way when it stops.
  ProgressLog::Reset(3);
  try {
    chip.ProgramChip(ProgressLog::Callback, true, true, true);
    FAIL() << "not cancelled";
  } catch (const icd::EICDMemoryWriteFailed& e) {
    EXPECT_EQ(e.Message().rfind("Canceled by the user: ", 0), 0u) << e.Message();
  }
  EXPECT_FALSE(unit->GetRecord().vppOn);
  // Nothing is sent after 0x47, so the cancelled sequence ends with the programming voltage off.
  EXPECT_EQ(unit->GetRecord().commands.back().code, 0x47);
}

TEST_F(SequenceTest, SelectionZeroFramesButMovesNoData) {
  testsupport::TempDir dir;
  TestChip& chip = Start("PIC16F628A");
  // Burn mode 0 selects no memory, and it is stored before the load and the programming that must
  // respect it.
  icd::GetPicInstance().StoreBurnMode(0);
  chip.LoadFile(icd::TGetFileLoader::Instance().GetLoader(WriteWordImage(dir / "a.hex", 0, RandomWords(100, 3))));
  chip.ProgramChip(nullptr, true, true, true);
  std::string codes;
  // Adds a mark for each 0x42 or 0x44 command and nothing for others, so an empty string means
  // that neither was sent.
  for (const auto& c : unit->GetRecord().commands) codes += c.code == 0x42 || c.code == 0x44 ? "!" : "";
  EXPECT_EQ(codes, "");
  EXPECT_TRUE(unit->GetRecord().vppOn) << "programming mode was entered";
}

TEST_F(SequenceTest, UploadSavesWhatSrecCmpFindsEqual) {
  testsupport::TempDir dir;
  TestChip& chip = Start("PIC16F628A");
  const std::vector<uint16_t> words = RandomWords(2048, 4);
  std::string original = WriteWordImage(dir / "a.hex", 0, words);
  chip.LoadFile(icd::TGetFileLoader::Instance().GetLoader(original));
  chip.ProgramChip(nullptr, false, false, true);
  chip.UploadChip(nullptr, true, false);
  chip.SaveUploadAsHex(dir / "up.hex");
  // 2048 words are 0x1000 bytes. The crop limits the upload to that range, as it may also hold
  // user IDs and configuration that the original file lacks.
  EXPECT_EQ(testsupport::RunCaptured({"srec_cmp", dir / "up.hex", "-intel", "-crop", "0", "0x1000", original, "-intel"}, ""), 0);
}

TEST_F(SequenceTest, CalibrationWordSurvivesTheBulkErase) {
  testsupport::TempDir dir;
  TestChip& chip = Start("PIC12F675");
  const uint16_t factory = uint16_t(unit->GetTarget()->ReadUnit(0x3FF, true, 255));
  ASSERT_EQ(factory >> 8, 0x34) << "a RETLW with the factory value";
  chip.LoadFile(icd::TGetFileLoader::Instance().GetLoader(WriteWordImage(dir / "a.hex", 0, RandomWords(64, 5))));
  // Has to come before ProgramChip, whose bulk erase clears the word. The 64-word image does not
  // reach 0x3FF, so programming does not put it back either.
  chip.SaveCalibrationWord();
  chip.ProgramChip(nullptr, false, false, true);
  // An erased 14-bit word reads as all ones, 0x3FFF.
  EXPECT_EQ(TargetWords(0x3FF, 1)[0], 0x3FFF) << "the erase took it";
  chip.RestoreCalibrationWord();
  EXPECT_EQ(TargetWords(0x3FF, 1)[0], factory);
}

TEST_F(SequenceTest, TwelveBitCalibrationWordAndItsBackup) {
  testsupport::TempDir dir;
  TestChip& chip = Start("PIC12F508");
  const uint16_t factory = uint16_t(unit->GetTarget()->ReadUnit(0x1FF, true, 255));
  ASSERT_EQ(factory >> 8, 0xC) << "a MOVLW with the factory value";
  ASSERT_EQ(TargetWords(0x204, 1)[0], factory) << "the backup after the user IDs";
  chip.LoadFile(icd::TGetFileLoader::Instance().GetLoader(WriteWordImage(dir / "a.hex", 0, RandomWords(64, 6))));
  chip.SaveCalibrationWord();
  chip.ProgramChip(nullptr, false, false, true);
  // Both copies must be gone here, or the checks after the restore would prove nothing. An erased
  // 12-bit word reads 0xFFF.
  EXPECT_EQ(TargetWords(0x1FF, 1)[0], 0xFFF);
  EXPECT_EQ(TargetWords(0x204, 1)[0], 0xFFF);
  chip.RestoreCalibrationWord();
  EXPECT_EQ(TargetWords(0x1FF, 1)[0], factory);
  EXPECT_EQ(TargetWords(0x204, 1)[0], factory);
}

// The upload reads the four user ID words after program memory, at twice
// the part's ID word address.
TEST_F(SequenceTest, UploadTakesTheUserIds) {
  struct Case {
    const char* part;
    uint32_t idWords;
  };
  for (const Case& c : {Case{"PIC16F628A", 0x2000}, Case{"PIC12F508", 0x200}}) {
    TestChip& chip = Start(c.part);
    // Multiples of 0x101 have two equal bytes, 0x0101 up to 0x0404, so the expected text does not
    // depend on the byte order.
    for (uint32_t i = 0; i < 4; ++i) unit->GetTarget()->WriteUnit(c.idWords + i, 0x101 * (i + 1));
    chip.UploadChip(nullptr, false, false);
    // Image addresses count bytes after an upload: ID word 0x2000 is looked for at 0x4000, and
    // 0x200 at 0x400.
    auto ids = std::find_if(chip.programImage.begin(), chip.programImage.end(),
                            [&](const StoredMem& b) { return b.address == 2 * c.idWords; });
    ASSERT_NE(ids, chip.programImage.end()) << c.part;
    EXPECT_EQ(ids->data, std::string("\x01\x01\x02\x02\x03\x03\x04\x04")) << c.part;
    // Run by hand so that the next part gets a new session. SetUp comes last, which leaves the
    // fixture ready for the framework's own TearDown.
    TearDown();
    SetUp();
  }
}

// Loading regroups and translates the image once per load, however often
// the sequences ask.
TEST_F(SequenceTest, EachLoadIsTranslatedOnce) {
  testsupport::TempDir dir;
  TestChip& chip = Start("PIC16F628A");
  const std::string file = WriteWordImage(dir / "a.hex", 0x10, RandomWords(8, 7));
  // The second pass shows that a new load starts again from byte addresses and is translated in
  // its turn, not skipped because the first one was.
  for (int load = 0; load < 2; ++load) {
    chip.LoadFile(icd::TGetFileLoader::Instance().GetLoader(file));
    ASSERT_EQ(chip.programImage.front().address, 0x20u) << "byte addresses as loaded";
    chip.TranslateAddresses();
    chip.TranslateAddresses();
    chip.ProgramChip(nullptr, false, false, true);
    chip.VerifyChip(nullptr, false, false, false);
    // Word 0x10 is loaded as byte address 0x20 and halved to 0x10; a second halving would give
    // 0x08.
    EXPECT_EQ(chip.programImage.front().address, 0x10u) << "word addresses, halved once";
  }
}

}  // namespace
}  // namespace dbgtest
