// The Intel HEX reader, with srecord's srec_cat as the oracle of what a
// file holds.
#include <map>
#include <random>

#include "fixture.h"
#include "hexfile.h"
#include "icd_errors.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace dbgtest {
namespace {

// Every block the reader gives, byte by byte into an address map.
std::map<uint32_t, uint8_t> ReadAll(const std::string& path, bool mode24 = false) {
  icd::THEXLoader loader;
  EXPECT_TRUE(loader.Open(path));
  std::map<uint32_t, uint8_t> bytes;
  icd::memdata block;
  while (loader.ReadRecord(mode24, block))
    for (size_t i = 0; i < block.data.size(); ++i) bytes[block.address + uint32_t(i)] = uint8_t(block.data[i]);
  return bytes;
}

icd::memdata First(const std::string& path, bool mode24, icd::THEXLoader& loader) {
  EXPECT_TRUE(loader.Open(path));
  icd::memdata block;
  loader.ReadRecord(mode24, block);
  return block;
}

TEST(HexReader, ReadsWhatSrecCatWrote) {
  testsupport::TempDir dir;
  std::mt19937 random(7);
  std::string data(3000, '\0');
  for (char& c : data) c = char(random());
  dir.Write("data.bin", data);
  // Records of 16 to 255 bytes, across the 64 KB boundaries.
  for (const char* size : {"16", "255"}) {
    ASSERT_EQ(testsupport::RunCaptured({"srec_cat", dir / "data.bin", "-binary", "-offset", "0x1FA00", "-o",
                                        dir / "a.hex", "-intel", std::string("-obs=") + size},
                                       ""),
              0);
    std::map<uint32_t, uint8_t> bytes = ReadAll(dir / "a.hex");
    ASSERT_EQ(bytes.size(), data.size());
    for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(bytes[0x1FA00 + uint32_t(i)], uint8_t(data[i])) << i;
  }
}

TEST(HexReader, EdgeCasesOfTheFormat) {
  testsupport::TempDir dir;
  icd::THEXLoader loader;
  // An extended linear address first.
  icd::memdata block = First(dir.Write("a.hex", ":020000040001F9\n:02001000ABCD76\n"), false, loader);
  EXPECT_EQ(block.address, 0x10010u);
  EXPECT_EQ(block.data, "\xAB\xCD");
  // The 24-bit mode drops every fourth byte of a data record.
  block = First(dir.Write("b.hex", ":0800000012345600789ABC008E\n"), true, loader);
  EXPECT_EQ(block.data, "\x12\x34\x56\x78\x9A\xBC");
  // Settings in comments, also between records; lower-case digits are digits.
  First(dir.Write("c.hex", ";SWITCH_CODE_START = 0x1F00\n:02001000abcd76\n;SWITCH_CODE_LENGTH = 0x20\n:00000001FF\n"),
        false, loader);
  EXPECT_EQ(loader.SwitchCodeStart(), 0x1F00u);
  EXPECT_TRUE(loader.ReadRecord(false, block));
  EXPECT_EQ(loader.SwitchCodeLength(), 0x20u);
  EXPECT_EQ(block.flag, 1);
  EXPECT_TRUE(block.data.empty());
  // No end record: the reading ends at the last character.
  First(dir.Write("d.hex", ":02001000ABCD76"), false, loader);
  EXPECT_FALSE(loader.ReadRecord(false, block));
  EXPECT_TRUE(block.data.empty());
  // An extended segment address moves what follows by segment * 16.
  block = First(dir.Write("e.hex", ":020000021000EC\n:02001000ABCD76\n"), false, loader);
  EXPECT_EQ(block.address, 0x10010u);
}

TEST(HexReader, BadChecksumText) {
  testsupport::TempDir dir;
  icd::THEXLoader loader;
  ASSERT_TRUE(loader.Open(dir.Write("a.hex", ":02001000ABCD77\n")));
  icd::memdata block;
  try {
    loader.ReadRecord(false, block);
    ADD_FAILURE();
  } catch (const icd::EBadHexFile& e) {
    EXPECT_EQ(e.Message(),
              "Bad checksum: Offset:   0010    \n\rRec Type: 00    \n\rData:     ABCD    \n\rCheckSum: 77\r\n"
              "Checksum should be: 76");
  }
  // A character that is no hex digit is found by the checksum.
  ASSERT_TRUE(loader.Open(dir.Write("b.hex", ":02001000ABCG76\n")));
  EXPECT_THROW(loader.ReadRecord(false, block), icd::EBadHexFile);
  EXPECT_FALSE(loader.Open(dir / "missing.hex"));
}

TEST(HexReader, FamilyComment) {
  testsupport::TempDir dir;
  EXPECT_EQ(icd::THEXLoader::ReadFamilyComment(dir.Write("a.hex", ";header\n:00000001FF\n; ;PIC18F4550 \n")),
            "PIC18F4550");
  EXPECT_FALSE(icd::THEXLoader::HasFamilyComment(dir.Write("b.hex", ";one\n;two\n")));
  EXPECT_FALSE(icd::THEXLoader::HasFamilyComment(dir.Write("c.hex", ":00000001FF\n")));
  EXPECT_FALSE(icd::THEXLoader::HasFamilyComment(dir.Write("d.hex", ":00000001FF\n:00000001FF\n")));
  EXPECT_FALSE(icd::THEXLoader::HasFamilyComment(dir / "missing.hex"));
}

}  // namespace
}  // namespace dbgtest
