// The part selector's view of a record and its part list; the calibration
// words of a HEX image and the include file that puts them back; the
// control program's arguments for reading a target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "gcal.h"
#include "icdoptions.h"
#include "kx_float.h"
#include "platform/paths.h"
#include "run_tool.h"
#include "selpart.h"
#include "temp_dir.h"
#include "word_records.h"

namespace {

using testsupport::ReadFile;

struct Database : ::testing::Test {
  Database() { kx::SetDeviceFile(SUITE_ROOT_DIR "/devices4.dat"); }
};

TEST_F(Database, PartListOfAFamilySet) {
  const kx::DeviceSet eightBit = kx::FamilyBit(0) | kx::FamilyBit(1) | kx::FamilyBit(3);
  kx::PartChoice choice = kx::TargetChipList(eightBit);
  ASSERT_GE(choice.selected, 0);
  EXPECT_EQ(choice.parts[size_t(choice.selected)], "PIC16F877A");
  choice = kx::TargetChipList(kx::FamilyBit(kx::kFamily12Bit));
  EXPECT_FALSE(choice.parts.empty());
  EXPECT_EQ(choice.selected, -1) << "a family set without the PIC16F877A selects nothing";
}

// The marks follow the record's bytes; programming algorithm 13 is the one
// neither tool programs.
TEST(TargetChip, MarksOfARecord) {
  const struct {
    unsigned algorithm;
    bool programming;
  } algorithms[] = {{0, false},  {1, true},  {12, true},  {13, false}, {14, true}, {17, true},
                    {18, false}, {20, true}, {21, false}, {24, true},  {45, true}, {46, false}};
  for (const auto& a : algorithms) {
    kx::TChipRecord r;
    r.SetU8(134, uint8_t(a.algorithm));
    EXPECT_EQ(kx::TargetChipInfoOf(r).programming, a.programming) << a.algorithm;
  }
  kx::TChipRecord r;
  r.SetU8(kx::chip::kFamily, kx::kFamilyPic18);
  r.SetU16(132, 0xFFE0);
  r.SetU8(135, 1);
  r.SetU8(136, 5);
  r.SetU8(137, 1);
  r.SetU8(139, 1);
  r.SetU8(1217, 1);
  const kx::TargetChipInfo info = kx::TargetChipInfoOf(r);
  EXPECT_EQ(info.compiler, "KESH");
  EXPECT_TRUE(info.debugging && info.icdHeader && info.threeVolt && info.betaSupport);
  EXPECT_FALSE(info.noDevice);
  EXPECT_FALSE(info.icdBeta);
  // An empty record: no device id, a beta debugger support level.
  const kx::TargetChipInfo empty = kx::TargetChipInfoOf(kx::TChipRecord());
  EXPECT_TRUE(empty.noDevice && empty.icdBeta);
  EXPECT_FALSE(empty.programming || empty.debugging);
}

TEST_F(Database, UnknownNameShowsAnEmptyRecord) {
  const kx::TargetChipInfo info = kx::TargetChipInfoOf(std::string("PIC99X99"));
  EXPECT_TRUE(info.noDevice);
  EXPECT_EQ(info.compiler, "LUSK");
  EXPECT_FALSE(kx::TargetChipInfoOf(std::string("PIC16F877A")).noDevice);
}

using testsupport::WordRecords;

TEST_F(Database, IncludeLineOfTheLastWord) {
  const struct {
    const char* part;
    std::string hex;
    const char* line;
  } cases[] = {
      {"PIC12F675", WordRecords({{0x10, 0x2804}, {0x3FF, 0x3480}}), "#rom 0x03FF={0x3480}\r\n"},
      // A MOVLW calibration word (12-bit parts) keeps its byte order.
      {"PIC12F508", WordRecords({{0x1FF, 0x0C24}}), "#rom 0x01FF={0x0C24}\r\n"},
      // The first non-zero value of a word wins.
      {"PIC12F675", WordRecords({{0x3FF, 0x0000}, {0x3FF, 0x3455}, {0x3FF, 0x3480}}), "#rom 0x03FF={0x3455}\r\n"},
  };
  for (const auto& c : cases) {
    std::string text, error;
    ASSERT_TRUE(tools::CalibrationIncludeText(c.part, c.hex, text, error)) << error;
    EXPECT_EQ(text, c.line) << c.part;
  }
  std::string text, error;
  EXPECT_FALSE(tools::CalibrationIncludeText("PIC99X99", WordRecords({}), text, error));
  EXPECT_EQ(error, "The part PIC99X99 is not in the device database.");
  // An image without the word: a zero in its place would erase the part's
  // calibration, so there is no text.
  EXPECT_FALSE(tools::CalibrationIncludeText("PIC12F675", WordRecords({{0x10, 0x2804}}), text, error));
  EXPECT_EQ(error, "the file holds no calibration word at 0x03FF. Nothing was written.");
}

// The image as the tools write it: gpasm's image of a 16F505 with its
// calibration MOVLW gives the include file, and a program Vixc compiles
// with that file holds the word again; the image of a program Vixc
// compiled holds no calibration word and gives no file.
TEST_F(Database, CalibrationRoundTripThroughTheAssemblerAndTheCompiler) {
  testsupport::TempDir dir;
  dir.Write("chip.asm", "  list p=16f505\n  org 0\nstart:\n  goto start\n  org 0x3ff\n  movlw 0x24\n  end\n");
  ASSERT_EQ(testsupport::RunCaptured({"env", "-C", dir.path(), "gpasm", "-p", "16f505", "chip.asm"}, dir / "gpasm.out"),
            0)
      << ReadFile(dir / "gpasm.out");
  std::string error;
  ASSERT_TRUE(tools::CreateCalibrationInclude("PIC16F505", dir / "chip.hex", dir / "prog_cal.h", error)) << error;
  EXPECT_EQ(ReadFile(dir / "prog_cal.h"), "#rom 0x03FF={0x0C24}\r\n");
  const std::string c = dir.Write("prog.c", "#device PIC16F505\n#include \"prog_cal.h\"\nint8 x;\nvoid main() { x = 1; }\n");
  ASSERT_EQ(testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", c}, dir / "vixc.out"), 0) << ReadFile(dir / "prog.err");
  std::map<uint32_t, uint16_t> words;
  ASSERT_TRUE(tools::ReadCalibrationWords(ReadFile(dir / "prog.hex"), 0x3FF, 0x3FF, words, error)) << error;
  EXPECT_EQ(words[0x3FF], 0x0C24);

  const std::string plain = dir.Write("plain.c", "#device PIC16F505\nint8 x;\nvoid main() { x = 1; }\n");
  ASSERT_EQ(testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", plain}, dir / "vixc.out"), 0);
  EXPECT_FALSE(tools::CreateCalibrationInclude("PIC16F505", dir / "plain.hex", dir / "plain_cal.h", error));
  EXPECT_EQ(error, "Cannot read " + dir / "plain.hex" + ": the file holds no calibration word at 0x03FF. Nothing was written.");
  EXPECT_FALSE(plat::FileExists(dir / "plain_cal.h"));
}

// The PIC14000 kind keeps a table of constants at 0x0FC0, each word a RETLW
// whose low byte holds one byte of a Microchip float (most significant
// first); the fifth row holds the oscillator and watchdog numbers.
TEST(Calibration, ConstantsOfThe14000Kind) {
  testsupport::TempDir dir;
  const std::string database = dir / "devices4.dat";
  std::filesystem::copy_file(SUITE_ROOT_DIR "/devices4.dat", database);
  kx::SetDeviceFile(database);
  kx::TDeviceFileRecord record;
  ASSERT_TRUE(kx::FindDeviceRecord("PIC16C54", record));
  record.SetName("PIC14000");
  ASSERT_EQ(kx::SaveDeviceChanges([&] { kx::AddDeviceRecord(record); }), "");
  const uint32_t kref = *kx::REAL_TO_MCHP_FLOAT32(1.5), kbg = *kx::REAL_TO_MCHP_FLOAT32(0.5);
  auto retlw = [](uint32_t pattern, int byte) { return uint16_t(0x3400 | ((pattern >> (24 - 8 * byte)) & 0xFF)); };
  const std::string hex = WordRecords({{0x0FC0, retlw(kref, 0)},
                                       {0x0FC1, retlw(kref, 1)},
                                       {0x0FC2, retlw(kref, 2)},
                                       {0x0FC3, retlw(kref, 3)},
                                       {0x0FC4, retlw(kbg, 0)},
                                       {0x0FC5, retlw(kbg, 1)},
                                       {0x0FC6, retlw(kbg, 2)},
                                       {0x0FC7, retlw(kbg, 3)},
                                       {0x0FD0, 0x3440},
                                       {0x0FD2, 0x3412}});
  std::string text, error;
  ASSERT_TRUE(tools::CalibrationIncludeText("PIC14000", hex, text, error)) << error;
  kx::SetDeviceFile(SUITE_ROOT_DIR "/devices4.dat");
  auto row = [](int k, uint32_t pattern) {
    char line[64];
    std::snprintf(line, sizeof line, "#rom 0x%04X={0x%04X,0x%04X,0x%04X,0x%04X}", 0x0FC0 + 4 * k,
                  0x3400 | pattern >> 24, 0x3400 | (pattern >> 16 & 0xFF), 0x3400 | (pattern >> 8 & 0xFF),
                  0x3400 | (pattern & 0xFF));
    return std::string(line);
  };
  EXPECT_EQ(text, row(0, kref) + " // Kref= 1.5000000E+00\r\n" + row(1, kbg) + " // Kbg= 5.0000000E-01\r\n" +
                      "#rom 0x0FC8={0x0000,0x0000,0x0000,0x0000} // Ktherm= 0.0000000E+00\r\n" +
                      "#rom 0x0FCC={0x0000,0x0000,0x0000,0x0000} // Ktc= 0.0000000E+00\r\n" +
                      "#rom 0x0FD0={0x3440,0x0000,0x3412,0x0000} // Fosc=13376, Twdt=13330\r\n");
}

TEST_F(Database, PartsWithCalibration) {
  const std::vector<std::string> parts = tools::CalibrationParts(kx::kAllFamilies);
  for (const char* part : {"PIC12F508", "PIC12F675", "PIC10F200"})
    EXPECT_NE(std::find(parts.begin(), parts.end(), part), parts.end()) << part;
  EXPECT_EQ(std::find(parts.begin(), parts.end(), "PIC16F877A"), parts.end());
}

TEST(Calibration, ConstantsInExponentForm) {
  EXPECT_EQ(tools::CalibrationConstantText(*kx::REAL_TO_MCHP_FLOAT32(1.5)), " 1.5000000E+00");
  EXPECT_EQ(tools::CalibrationConstantText(*kx::REAL_TO_MCHP_FLOAT32(0.5)), " 5.0000000E-01");
  EXPECT_EQ(tools::CalibrationConstantText(*kx::REAL_TO_MCHP_FLOAT32(-2.25)), "-2.2500000E+00");
}

TEST_F(Database, CreateWritesNothingOnAFailure) {
  testsupport::TempDir dir;
  std::string error;
  const std::string hex = dir.Write("image.hex", WordRecords({{0x3FF, 0x3480}}));
  ASSERT_TRUE(tools::CreateCalibrationInclude("PIC12F675", hex, dir / "prog_cal.h", error)) << error;
  EXPECT_EQ(ReadFile(dir / "prog_cal.h"), "#rom 0x03FF={0x3480}\r\n");
  EXPECT_FALSE(tools::CreateCalibrationInclude("PIC12F675", dir / "none.hex", dir / "other.h", error));
  EXPECT_NE(error.find("none.hex"), std::string::npos) << error;
  const std::string bad = dir.Write("bad.hex", ":02000000ZZZZ00\n");
  EXPECT_FALSE(tools::CreateCalibrationInclude("PIC12F675", bad, dir / "other.h", error));
  EXPECT_EQ(error.rfind("Cannot read " + bad + ": line 1", 0), 0u) << error;
  EXPECT_EQ(ReadFile(dir / "other.h"), "");
}

// The control program reads its own command line out of the arguments: the
// file to read the whole target into, and the part.
TEST(Calibration, ReadTargetArgumentsAsTheControlProgramReadsThem) {
  const std::vector<std::string> args = tools::ReadTargetArguments("/tmp/run/target.hex", "PIC12F675");
  EXPECT_EQ(args, (std::vector<std::string>{"/RA/tmp/run/target.hex", "PIC12F675"}));
  const icd::TStartupOptions options = icd::ParseCommandLine(args, nullptr);
  EXPECT_EQ(options.readAllFile, "/tmp/run/target.hex");
  EXPECT_EQ(options.deviceArgument, "PIC12F675");
  EXPECT_TRUE(options.HasBatchFile());
}

}  // namespace
