// The ROM window's image from HEX files and its rows.
#include <gtest/gtest.h>

#include "gpdasm_oracle.h"
#include "kx_chipr.h"
#include "normalise.h"
#include "rom_image.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

class RomImage : public testing::Test {
 protected:
  // Loads HEX `lines` for a part of `family` with `programWords`.
  void Load(const std::string& lines, uint8_t family, uint32_t programWords = 0x2000) {
    rom.LoadHexFile(dir.Write("p.hex", lines), family, programWords);
  }
  testsupport::TempDir dir;
  dbg::TRomImage rom;
};

TEST_F(RomImage, RowsOfEachFamily) {
  struct Row {
    uint8_t family;
    std::string hex;
    int row;
    std::string text;
  } rows[] = {
      {kx::kFamily14Bit, ":02002000123094\n:00000001FF\n", 0x10, "0010:  3012   MOVLW  12"},
      {kx::kFamilyPic18, ":0400800012EF34F0\n:00000001FF\n", 0x40, "0080:  EF12   GOTO   6824"},
      {kx::kFamilyPic18, ":0400800012EF34F0\n:00000001FF\n", 0x41, "0082:  F034   "},
      {kx::kFamily12Bit, ":02002000120CC0\n", 0x10, "0010:  0C12   MOVLW  12"},
      {kx::kFamilySx, ":02002000120CC0\n", 0x10, ""},
      {kx::kFamily14Bit, "", 0, "0000:  "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Load(row.hex, row.family);
    EXPECT_EQ(rom.GetRowText(row.row, row.family), row.text);
  }
  EXPECT_EQ(rom.RowCount(), 1) << "an empty file leaves row 0";
}

TEST_F(RomImage, RecordsAtTheBoundAndAtOddAddresses) {
  // Bound 8 bytes (4 words): a record starting below it loads completely.
  Load(":0400060011223344\n:04000A0055667788\n", kx::kFamily14Bit, 4);
  EXPECT_EQ(rom.Word(3), 0x2211u);
  EXPECT_EQ(rom.Word(4), 0x4433u);
  EXPECT_FALSE(rom.Loaded(5)) << "a record starting at the bound is skipped";
  // An odd start: the first byte is still a word's low byte.
  Load(":02000100AABB00\n", kx::kFamily14Bit);
  EXPECT_EQ(rom.Word(0) & 0xFF, 0xAAu);
  EXPECT_EQ(rom.Word(1) >> 8, 0xBBu);
  // PIC24: three bytes of every four, four bytes a word.
  Load(":080000000102030004050600E8\n", kx::kFamilyPic24, 0x100);
  EXPECT_EQ(rom.Word(0), 0x030201u);
  EXPECT_EQ(rom.Word(1), 0x060504u);
  EXPECT_EQ(rom.RowCount(), 2);
  EXPECT_EQ(rom.GetRowText(1, kx::kFamilyPic24).substr(0, 18), "000002:  060504   ");
  // The last word's partner past the image reads as nothing.
  EXPECT_NO_THROW(rom.GetRowText(dbg::TRomImage::kWords - 1, kx::kFamilyPic18));
}

TEST_F(RomImage, ScrollKeepsThePcInView) {
  struct Row {
    int32_t pc;
    uint8_t family;
    int top, visible, expected;
  } rows[] = {{10, kx::kFamily14Bit, 0, 20, 0},   {30, kx::kFamily14Bit, 0, 20, 21},
               {60, kx::kFamilyPic18, 0, 20, 21}, {5, kx::kFamily14Bit, 40, 20, 0},
               {19, kx::kFamily14Bit, 0, 20, 10}};
  for (const Row& row : rows) EXPECT_EQ(dbg::TRomImage::ScrollTop(row.pc, row.family, row.top, row.visible), row.expected);
}

}  // namespace

namespace {

// Rows of a HEX file gpasm wrote agree with gpdasm's listing of it.
TEST_F(RomImage, RowsAgreeWithGpdasm) {
  struct Row {
    const char* processor;
    uint8_t family;
    picdis_test::Core core;
    const char* source;
  } rows[] = {
      {"p16f505", kx::kFamily12Bit, picdis_test::Core::Baseline,
       " org 0\n movlw 0x12\n movwf 0x10\n bsf 0x03,5\n bcf 0x03,6\n addwf 0x11,1\n decfsz 0x12,0\n goto 0x10\n"
       " call 0x20\n retlw 0x44\n clrf 0x13\n rlf 0x14,1\n nop\n org 0x210\n goto 0x3FF\n call 0x220\n end\n"},
      {"p16f877a", kx::kFamily14Bit, picdis_test::Core::MidRange,
       " org 0\n movlw 0x12\n movwf 0x20\n bsf 0x03,5\n bcf 0x03,6\n addwf 0x21,1\n decfsz 0x22,0\n goto 0x10\n"
       " call 0x20\n retlw 0x44\n clrf 0x23\n rlf 0x24,1\n return\n nop\n end\n"},
      {"p18f452", kx::kFamilyPic18, picdis_test::Core::Pic18,
       " org 0\n movlw 0x12\n movwf 0x20, 0\n goto 0x1234\n call 0x200, 0\n addwf 0x21, 1, 0\n btfsc 0x22, 3, 0\n"
       " lfsr 1, 0x123\n movff 0x10, 0x20\n bra $+4\n return 0\n nop\n end\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.processor);
    const std::string source = dir.Write("prog.asm", row.source), hex = dir / "prog.hex";
    ASSERT_EQ(testsupport::RunCaptured({"gpasm", "-p", row.processor, "-o", hex, source}, dir / "gpasm.out"), 0);
    std::string error;
    const auto listing = picdis_test::RunGpdasmOnHex(row.processor, hex, error);
    ASSERT_FALSE(listing.empty()) << error;
    Load(testsupport::ReadFile(hex), row.family);
    int compared = 0;
    for (const auto& [word, line] : listing) {
      if (line.mnemonic.empty()) continue;  // the second word of an instruction
      ASSERT_TRUE(rom.Loaded(int(word)));
      const std::string text = rom.GetRowText(int(word), row.family);
      // "0010:  3012   MOVLW  12": the disassembly follows the word.
      const std::string code = text.size() > 14 ? text.substr(14) : "";
      EXPECT_EQ(picdis_test::CanonicalFromDecoder(row.core, code), picdis_test::CanonicalFromGpdasm(line)) << text;
      ++compared;
    }
    EXPECT_GE(compared, 11);
  }
}

}  // namespace
