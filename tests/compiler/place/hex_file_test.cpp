// The Intel HEX program file: contents against gpasm's image of the same
// words through srec_cmp, record layout, comment lines and the CRC line,
// and a program run from the file in the 12-bit simulator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pic12_parts.h"
#include "pic12_sim.h"
#include "pic12_words.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "place_test_support.h"

namespace {

using namespace lusk;
using namespace place_test;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

unsigned HexByte(const std::string& line, size_t at) { return unsigned(std::stoul(line.substr(at, 2), nullptr, 16)); }

// A 16F57 program spread over the pages, with configuration words, ID
// locations and a run of ROM data, and the same image as gpasm source.
struct Fixture {
  PageImages image;
  std::string gpasm_source;

  Fixture() {
    SelectPart("PIC16F57");
    std::ostringstream src;
    src << "  processor 16f57\n  #include <p16f57.inc>\n  __config _HS_OSC & _WDT_OFF & _CP_OFF\n"
        << "  __idlocs 0xC0DE\n";
    auto put = [&](uint32_t origin, uint32_t count) {
      src << "  org 0x" << std::hex << origin << "\n";
      for (uint32_t i = 0; i < count; ++i) {
        const uint16_t w = uint16_t((origin * 7 + i * 13) & 0xFFF);
        image.Put(origin + i, w);
        src << "  dw 0x" << w << "\n";
      }
    };
    put(0, 20);
    put(0x1F9, 20);   // across the page boundary
    put(0x5F3, 30);
    put(0x7F0, 14);   // up to the word below the reset word
    uint8_t status = STATUS_NO_ERROR;
    // 40 bytes of data from word 0x183 on: records of 16 bytes that do not
    // follow the 16-byte boundaries.
    src << "  org 0x183\n";
    for (uint32_t k = 0; k < 20; ++k) {
      const uint16_t w = uint16_t(0x100 + k);
      ROM_DATA_PUT_BYTE(2 * (0x183 + k), uint8_t(w & 0xFF), status);
      ROM_DATA_PUT_BYTE(2 * (0x183 + k) + 1, uint8_t(w >> 8), status);
      src << "  dw 0x" << w << "\n";
    }
    src << "  org 0x7ff\n  dw 0xa00\n  end\n";
    gpasm_source = src.str();
    APPLY_FUSES("HS,NOWDT,NOPROTECT", status);
    APPLY_ID("0xC0DE", status);
    EXPECT_EQ(status, STATUS_NO_ERROR);
    BUILD_ROM_IMAGE();
  }
};

TEST(IntelHex, ContentsEqualGpasmsImage) {
  Fixture fixture;
  testsupport::TempDir dir;
  std::string log;
  const std::string theirs8 = Assemble(dir, "ref8", fixture.gpasm_source, log);
  ASSERT_FALSE(theirs8.empty()) << log;
  ASSERT_EQ(testsupport::RunCaptured({"gpasm", "-a", "inhx16", "-o", dir / "ref16.hex", dir / "ref8.asm"}, ""), 0);

  for (const bool words : {false, true}) {
    uint8_t status = STATUS_NO_ERROR;
    HEXCOMMENT_LIST() = {"a leading comment", "\\a trailing comment"};
    const std::string ours = dir / (words ? "ours16.hex" : "ours8.hex");
    WRITE_INTEL_HEX(ours, words, status, 0, 0xFFFFFF, 0, 1, 1);
    ASSERT_EQ(status, STATUS_NO_ERROR);
    const std::string text = testsupport::ReadFile(ours);
    // srecord reads the file as it stands (its comment lines are skipped
    // with a warning) and finds every checksum right.
    EXPECT_EQ(testsupport::RunCaptured({"srec_info", ours, words ? "-Intel_16" : "-Intel"}, dir / "info.log"), 0)
        << testsupport::ReadFile(dir / "info.log");
    const std::string plain = dir.Write(words ? "plain16.hex" : "plain8.hex", WithoutComments(text));
    const std::string format = words ? "-Intel_16" : "-Intel";
    const int rc = testsupport::RunCaptured(
        {"srec_cmp", plain, format, words ? dir / "ref16.hex" : theirs8, format}, dir / "cmp.log");
    EXPECT_EQ(rc, 0) << testsupport::ReadFile(dir / "cmp.log") << text;
  }
}

TEST(IntelHex, RecordLayout) {
  Fixture fixture;
  testsupport::TempDir dir;
  uint8_t status = STATUS_NO_ERROR;
  WRITE_INTEL_HEX(dir / "t.hex", false, status, 0, 0xFFFFFF, 0, 1, 1);
  const std::vector<std::string> lines = Lines(testsupport::ReadFile(dir / "t.hex"));
  bool data_run_whole = false, top_alone = false;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] != ':' || line.substr(7, 2) != "00") continue;
    const unsigned count = HexByte(line, 1), address = unsigned(std::stoul(line.substr(3, 4), nullptr, 16));
    EXPECT_LE(count, 16u) << line;
    const bool program = address < 2 * 0x7FF && !(address >= 2 * 0x183 && address < 2 * 0x197);
    if (program) {
      EXPECT_LE(address % 16 + count, 16u) << line;  // never across a 16-byte boundary
    }
    if (address == 2 * 0x183) data_run_whole = count == 16;
    if (address == 2 * 0x7FF) top_alone = count == 2;
  }
  EXPECT_TRUE(data_run_whole);
  EXPECT_TRUE(top_alone);
}

TEST(IntelHex, CommentLinesAndCrcLine) {
  SelectPart("PIC12F509");
  PageImages image;
  image.Put(0, 0xC01);
  plat::FakeClock clock;
  clock.SetDateTime(plat::EncodeDateTime({2026, 3, 7, 14, 5, 0, 0}));
  plat::ScopedClock scoped(&clock);
  testsupport::TempDir dir;
  struct Case {
    std::vector<std::string> comments;
    bool crc_line;
  } cases[] = {{{"nocrc", "\\tail", "BURNTIME x"}, true}, {{"NOCRC", "head"}, false}};
  for (const Case& c : cases) {
    HEXCOMMENT_LIST() = c.comments;
    uint8_t status = STATUS_NO_ERROR;
    WRITE_INTEL_HEX(dir / "t.hex", false, status, 0, 0xFFFFFF, 0, 1, 1);
    const std::vector<std::string> lines = Lines(testsupport::ReadFile(dir / "t.hex"));
    ASSERT_GE(lines.size(), 4u);
    if (c.crc_line) {
      EXPECT_EQ(lines[0], "; nocrc");
      EXPECT_EQ(lines[lines.size() - 3], ";tail");
      EXPECT_EQ(lines[lines.size() - 2], ";PIC12F509");
      std::string before;
      for (size_t i = 0; i + 1 < lines.size(); ++i) before += lines[i];
      uint16_t crc = 0;
      for (char ch : before) crc = CRC16_UPDATE(crc, uint8_t(ch));
      char expected[64];
      std::snprintf(expected, sizeof expected, ";CRC=%04X  CREATED=\"07-Mar-26 14:05\"", crc);
      EXPECT_EQ(lines.back(), expected);
    } else {
      EXPECT_EQ(lines[0], "; head");
      EXPECT_EQ(lines.back(), ";PIC12F509");
    }
  }
}

TEST(IntelHex, BoundsOffsetFillAndHalves) {
  SelectPart("PIC16F57");
  PageImages image;
  image.PutAll(0, {0x123, 0x456, 0x789});
  image.Put(0x10, 0xABC);
  testsupport::TempDir dir;
  auto write = [&](uint32_t lower, uint32_t upper, uint32_t offset, uint8_t odd, uint8_t even) {
    uint8_t status = STATUS_NO_ERROR;
    WRITE_INTEL_HEX(dir / "t.hex", false, status, lower, upper, offset, odd, even);
    std::vector<std::string> data;
    for (const std::string& line : Lines(testsupport::ReadFile(dir / "t.hex")))
      if (line.size() > 9 && line[0] == ':' && line.substr(7, 2) != "01") data.push_back(line);
    return data;
  };
  EXPECT_EQ(write(1, 2, 0, 1, 1), (std::vector<std::string>{":040002005604890710"}));
  // The low bytes alone: record addresses are word addresses.
  EXPECT_EQ(write(0, 0xFFFFFF, 0, 0, 1), (std::vector<std::string>{":03000000235689FB", ":01001000BC33"}));
  // An offset above 64K words brings an extended linear address record.
  EXPECT_EQ(write(0x10, 0x10, 0x10000, 1, 1), (std::vector<std::string>{":020000040002F8", ":02002000BC0A18"}));
  SET_FILL_ROM(0x3FF);
  const std::vector<std::string> filled = write(0, 0xFFFFFF, 0, 1, 1);
  EXPECT_EQ(filled.size(), (2u * 0x7FF + 15) / 16);  // every word below the reset word
  EXPECT_EQ(filled[1].substr(9, 4), "FF03");
  EXPECT_EQ(filled[2].substr(9, 4), "BC0A");
}

TEST(IntelHex, FileThatCannotBeCreated) {
  SelectPart("PIC16F57");
  PageImages image;
  uint8_t status = STATUS_NO_ERROR;
  WRITE_INTEL_HEX("/nonexistent-folder/t.hex", false, status, 0, 0xFFFFFF, 0, 1, 1);
  EXPECT_EQ(status, 114);
  // A device that refuses the data: reported, and the device is left alone.
  status = STATUS_NO_ERROR;
  image.PutAll(0, std::vector<uint16_t>(600, 0x123));
  WRITE_INTEL_HEX("/dev/full", false, status, 0, 0xFFFFFF, 0, 1, 1);
  EXPECT_EQ(status, 114);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// ROM data over a program word: a loader would keep whichever record comes
// last, so the writer refuses the file (nothing is written) in both formats.
TEST(IntelHex, TwoValuesForOneAddressAreRefused) {
  Fixture fixture;
  uint8_t status = STATUS_NO_ERROR;
  ROM_DATA_PUT_BYTE(2 * 5, 0x34, status);
  ROM_DATA_PUT_BYTE(2 * 5 + 1, 0x01, status);
  ASSERT_EQ(status, STATUS_NO_ERROR);
  testsupport::TempDir dir;
  for (const bool words : {false, true}) {
    status = STATUS_NO_ERROR;
    WRITE_INTEL_HEX(dir / "t.hex", words, status, 0, 0xFFFFFF, 0, 1, 1);
    EXPECT_EQ(status, kBadOrgRange);
    EXPECT_FALSE(std::filesystem::exists(dir / "t.hex"));
  }
}

// The image of a program in page 3 that the reset word reaches through
// GOTO 0 and a jump across pages, read from our HEX file by the simulator.
TEST(IntelHex, ProgramRunsFromTheFile) {
  SelectPart("PIC16F57");
  PageImages image;
  using namespace pic12;
  using namespace pic12::op;
  image.PutAll(0, {BSF(3, 5), BSF(3, 6), GOTO(0x10)});      // page 3
  image.PutAll(0x610, {MOVLW(0x5A), MOVWF(0x10), NOP()});
  BUILD_ROM_IMAGE();
  testsupport::TempDir dir;
  uint8_t status = STATUS_NO_ERROR;
  WRITE_INTEL_HEX(dir / "t.hex", false, status, 0, 0xFFFFFF, 0, 1, 1);
  ProgramWords words;
  std::string error;
  ASSERT_TRUE(ReadInhx8m(testsupport::ReadFile(dir / "t.hex"), words, error)) << error;
  EXPECT_EQ(words.at(0x7FF), 0xA00);
  Simulator sim(*FindPart("16F57"));
  sim.Load(words);
  const RunResult run = sim.Run(StopAt(0x612));
  EXPECT_TRUE(run.reachedStop);
  EXPECT_EQ(run.ram.at(0x10), 0x5A);
}

}  // namespace
