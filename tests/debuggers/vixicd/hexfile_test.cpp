// The Intel HEX reader, with srecord's srec_cat as the oracle of what a
// file holds.
#include <cerrno>
#include <map>
#include <random>

#include "fixture.h"
#include "hexfile.h"
#include "icd_errors.h"
#include "platform/safe_file.h"
#include "run_tool.h"
#include "small_file_system.h"
#include "temp_dir.h"

namespace dbgtest {
namespace {

// Every block the reader gives, byte by byte into an address map.
std::map<uint32_t, uint8_t> ReadAll(const std::string& path, bool mode24 = false) {
  icd::THEXLoader loader;
  EXPECT_TRUE(loader.Open(path));
  std::map<uint32_t, uint8_t> bytes;
  icd::memdata block;
  // Stops when ReadRecord returns false at the end record. Where two blocks cover an address, the
  // later one wins.
  while (loader.ReadRecord(mode24, block))
    for (size_t i = 0; i < block.data.size(); ++i) bytes[block.address + uint32_t(i)] = uint8_t(block.data[i]);
  return bytes;
}

// The caller owns the loader, so it can go on reading after the first block or ask for settings
// met on the way.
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
    // 3000 bytes from 0x1FA00 end at 0x205B7, so they cross 0x20000 and the file must change its
    // upper address half on the way.
    ASSERT_EQ(testsupport::RunCaptured({"srec_cat", dir / "data.bin", "-binary", "-offset", "0x1FA00", "-o",
                                        dir / "a.hex", "-intel", std::string("-obs=") + size},
                                       ""),
              0);
    std::map<uint32_t, uint8_t> bytes = ReadAll(dir / "a.hex");
    // Compared before the loop, because bytes[] adds a zero for an address that is missing.
    ASSERT_EQ(bytes.size(), data.size());
    for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(bytes[0x1FA00 + uint32_t(i)], uint8_t(data[i])) << i;
  }
}

// srec_cat's image of a HEX file from address 0 to `end`, holes filled
// with 0xA5.
std::string SrecImage(testsupport::TempDir& dir, const std::string& hex, uint32_t end) {
  // With the holes filled from address 0, the position of a byte in the image is its address.
  EXPECT_EQ(testsupport::RunCaptured({"srec_cat", hex, "-intel", "-fill", "0xA5", "0", std::to_string(end), "-o",
                                      dir / "image.bin", "-binary"},
                                     ""),
            0);
  return testsupport::ReadFile(dir / "image.bin");
}

// A failing ASSERT ends this helper but not the test that called it, which goes on with its next
// step.
void ExpectSameImage(const std::map<uint32_t, uint8_t>& bytes, const std::string& image) {
  ASSERT_FALSE(bytes.empty());
  // The map is sorted, so its last key is the highest address. Data that srec_cat found above it
  // would make the image longer and fail here.
  ASSERT_EQ(image.size(), bytes.rbegin()->first + 1);
  for (uint32_t a = 0; a < image.size(); ++a) {
    auto it = bytes.find(a);
    ASSERT_EQ(uint8_t(image[a]), it == bytes.end() ? 0xA5 : it->second) << std::hex << a;
  }
}

TEST(HexReader, LoadsGpasmFilesToSrecCatsImage) {
  testsupport::TempDir dir;
  struct Program {
    const char* format;
    const char* source;
  };
  // In the first program org 0x2100 counts words of two bytes each in the file, so the data starts
  // at byte 0x4200. The second reaches 0x1FFFF, above 64 KB, which takes the extended addresses of
  // inhx32.
  const Program programs[] = {
      {"inhx8m", "  processor 16f628a\n  org 0\n  movlw 0x12\n  movwf 0x20\n  goto 0\n  org 0x7F0\n  retlw 5\n"
                 "  org 0x2100\n  de 1, 2, 3\n  end\n"},
      {"inhx32", "  processor 18f8722\n  org 0\n  movlw 0x12\n  org 0x1FFF8\n  retlw 5\n  retlw 6\n  retlw 7\n"
                 "  retlw 8\n  org 0x1FF00\n  retlw 9\n  end\n"},
  };
  for (const Program& p : programs) {
    dir.Write("p.asm", p.source);
    ASSERT_EQ(testsupport::RunCaptured({"gpasm", "-a", p.format, dir / "p.asm", "-o", dir / "p.hex"}, ""), 0);
    std::map<uint32_t, uint8_t> bytes = ReadAll(dir / "p.hex");
    ExpectSameImage(bytes, SrecImage(dir, dir / "p.hex", bytes.rbegin()->first + 1));
  }
}

TEST(HexWriter, WritesFilesThatSrecCatReads) {
  testsupport::TempDir dir;
  icd::THEXWriter writer;
  icd::memdata block;
  block.address = 0x00012000;
  block.data = "\x12\x34";
  writer.AddRecord(block);
  EXPECT_EQ(writer.WriteFile(dir / "a.hex", "", false), 1);
  // 0x12000 is split into an upper half 0001, in its own type 04 record, and 2000 in the data
  // record. Its bytes 02, 20, 00, 00, 12 and 34 add up to 0x68, so the checksum is 0x98. Without a
  // closing comment no line break follows the end record.
  EXPECT_EQ(testsupport::ReadFile(dir / "a.hex"), ":020000040001F9\r\n:02200000123498\r\n:00000001FF");
  // Blocks longer than a record and across a 64 KB boundary.
  std::mt19937 random(3);
  std::map<uint32_t, uint8_t> written;
  // 600 bytes from 0x1FF80 run to 0x201D7, so that block must be split at 0x20000 as well as by
  // record length.
  for (auto [address, size] : {std::pair<uint32_t, size_t>{0x100, 40}, {0x1FF80, 600}, {0x30000, 255}}) {
    block.address = address;
    block.data.resize(size);
    for (size_t i = 0; i < size; ++i) written[address + uint32_t(i)] = uint8_t(block.data[i] = char(random()));
    writer.AddRecord(block);
  }
  writer.WriteFile(dir / "b.hex", ";written back", true);
  std::string text = testsupport::ReadFile(dir / "b.hex");
  EXPECT_EQ(text.substr(0, 17), ":020000040000FA\r\n");
  // 26 is the 11 characters of the end record, 2 for the line break and 13 for the comment.
  EXPECT_EQ(text.substr(text.size() - 26), ":00000001FF\r\n;written back");
  writer.WriteFile(dir / "c.hex", "", false);
  EXPECT_EQ(testsupport::ReadFile(dir / "c.hex"), ":00000001FF") << "the list was emptied";
  EXPECT_EQ(ReadAll(dir / "b.hex"), written);
  ExpectSameImage(written, SrecImage(dir, dir / "b.hex", written.rbegin()->first + 1));
  writer.AddRecord(block);
  // A folder already stands at this path, so no file can be put there and the writer must throw.
  EXPECT_THROW(writer.WriteFile(dir.MakeDir("folder.hex"), "", false), icd::EICDException);
}

// An upload that cannot be written whole (a failing write, a full disk)
// leaves the file that was there, not a fragment that looks like HEX.
TEST(HexWriter, AFailedWriteKeepsTheFileThatWasThere) {
  testsupport::TempDir dir;
  testsupport::SmallFileSystem disk(dir / "disk", 16 * 1024);
  // The small disk may not be mountable here. The test then uses the plain folder and still runs
  // the part with the injected fault.
  const std::string folder = disk.Mounted() ? disk.path() : dir.path();
  icd::THEXWriter writer;
  icd::memdata block;
  block.address = 0;
  block.data = "\x25\x0C";
  writer.AddRecord(block);
  ASSERT_EQ(writer.WriteFile(folder + "/keep.hex", ";PIC16F54", false), 1);
  const std::string kept = testsupport::ReadFile(folder + "/keep.hex");
  auto image = [&] {
    block.data.assign(8192, '\x3F');
    writer.AddRecord(block);
  };
  image();
  // The hook returns an errno value for the step to fail with, or 0 to let it go ahead, so just
  // the write step fails.
  plat::SetFileFaultHook([](plat::FileStep step) { return step == plat::FileStep::Write ? ENOSPC : 0; });
  EXPECT_THROW(writer.WriteFile(folder + "/keep.hex", ";PIC16F54", false), icd::EICDException);
  // The hook outlives the writer's call, so it is removed before the file is checked and before
  // the full-disk part runs.
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(testsupport::ReadFile(folder + "/keep.hex"), kept);
  // Filling up a disk needs the small one, so without it the test ends here.
  if (!disk.Mounted()) return;
  disk.Fill();
  image();
  try {
    writer.WriteFile(folder + "/keep.hex", ";PIC16F54", false);
    ADD_FAILURE() << "a full disk reported as written";
  } catch (const icd::EICDException& e) {
    // The system's reason must reach the user's message, not just the fact that writing failed.
    EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
  }
  EXPECT_EQ(testsupport::ReadFile(folder + "/keep.hex"), kept);
}

TEST(HexReader, EdgeCasesOfTheFormat) {
  testsupport::TempDir dir;
  icd::THEXLoader loader;
  // An extended linear address first.
  icd::memdata block = First(dir.Write("a.hex", ":020000040001F9\n:02001000ABCD76\n"), false, loader);
  // The upper half 0x0001 shifted by 16 plus the record's own 0x0010.
  EXPECT_EQ(block.address, 0x10010u);
  EXPECT_EQ(block.data, "\xAB\xCD");
  // The 24-bit mode drops every fourth byte of a data record.
  block = First(dir.Write("b.hex", ":0800000012345600789ABC008E\n"), true, loader);
  // Bytes 4 and 8 of the record, both 00, are gone, and 6 of the 8 remain.
  EXPECT_EQ(block.data, "\x12\x34\x56\x78\x9A\xBC");
  // Settings in comments, also between records; lower-case digits are digits.
  First(dir.Write("c.hex", ";SWITCH_CODE_START = 0x1F00\n:02001000abcd76\n;SWITCH_CODE_LENGTH = 0x20\n:00000001FF\n"),
        false, loader);
  EXPECT_EQ(loader.SwitchCodeStart(), 0x1F00u);
  EXPECT_FALSE(loader.ReadRecord(false, block)) << "the end record ends the reading";
  // This comment stands behind the first data record, so its value is known once the second
  // ReadRecord has passed it.
  EXPECT_EQ(loader.SwitchCodeLength(), 0x20u);
  EXPECT_EQ(block.flag, 1);
  EXPECT_TRUE(block.data.empty());
  // A file that ends before its end record (cut after a record, or inside
  // one) is refused by name.
  for (const char* text : {":02001000ABCD76", ":02001000ABCD76\n:0200200011"}) {
    // The second text promises 2 data bytes but stops after one, with no checksum. It must be
    // reported as a cut file and not as a bad checksum.
    const std::string path = dir.Write("d.hex", text);
    First(path, false, loader);
    try {
      loader.ReadRecord(false, block);
      ADD_FAILURE() << "no end record, yet read to the end: " << text;
    } catch (const icd::EBadHexFile& e) {
      EXPECT_EQ(e.Message(), "The file ends before its end record: " + path);
    }
  }
  // An extended segment address moves what follows by segment * 16.
  block = First(dir.Write("e.hex", ":020000021000EC\n:02001000ABCD76\n"), false, loader);
  // 0x1000 * 16 = 0x10000, plus the record's 0x0010.
  EXPECT_EQ(block.address, 0x10010u);
}

TEST(HexReader, BadChecksumText) {
  testsupport::TempDir dir;
  icd::THEXLoader loader;
  // The bytes 02, 00, 10, 00, AB and CD add up to 0x18A. The low byte 8A needs 76 to reach 0x100,
  // so 77 is one too many.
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
  // A missing file is reported by the return value, not by an exception.
  EXPECT_FALSE(loader.Open(dir / "missing.hex"));
}

TEST(HexReader, FamilyComment) {
  testsupport::TempDir dir;
  // The comment before the end record is ignored, and the inner semicolon and the blanks around
  // the name are stripped.
  EXPECT_EQ(icd::THEXLoader::ReadFamilyComment(dir.Write("a.hex", ";header\n:00000001FF\n; ;PIC18F4550 \n")),
            "PIC18F4550");
  EXPECT_FALSE(icd::THEXLoader::HasFamilyComment(dir.Write("b.hex", ";one\n;two\n")));
  EXPECT_FALSE(icd::THEXLoader::HasFamilyComment(dir.Write("c.hex", ":00000001FF\n")));
  // What follows the end record here is a record, not a comment, so it names no family.
  EXPECT_FALSE(icd::THEXLoader::HasFamilyComment(dir.Write("d.hex", ":00000001FF\n:00000001FF\n")));
  EXPECT_FALSE(icd::THEXLoader::HasFamilyComment(dir / "missing.hex"));
  // The compiler's checksum line after the part line is passed over.
  EXPECT_EQ(icd::THEXLoader::ReadFamilyComment(
                dir.Write("e.hex", ":00000001FF\r\n;PIC16F57\r\n;CRC=1A2B  CREATED=\"16-Dec-26 12:00\"\r\n")),
            "PIC16F57");
  // A checksum line on its own must not be taken for a part name.
  EXPECT_FALSE(icd::THEXLoader::HasFamilyComment(dir.Write("f.hex", ":00000001FF\r\n;CRC=1A2B  CREATED=\"x\"\r\n")));
  icd::THEXLoader loader;
  ASSERT_TRUE(loader.Open(dir.Write("g.hex", ";head\n:00000001FF\n;one\n\n; two \n")));
  // Only comments behind the end record count, so ";head" is missing, and the empty line adds no
  // entry.
  EXPECT_EQ(loader.ClosingComments(), (std::vector<std::string>{"one", "two"}));
}

}  // namespace
}  // namespace dbgtest
