// The Intel HEX reader under AddressSanitizer, fed damaged, binary and
// large files: it ends each of them with blocks or a clear exception.
#include <gtest/gtest.h>

#include <random>

#include "hexfile.h"
#include "icd_errors.h"
#include "temp_dir.h"

namespace {

// Reads every block; the number read, or -1 when the file was refused.
int ReadAll(const std::string& path) {
  icd::THEXLoader loader;
  if (!loader.Open(path)) return -1;
  icd::memdata block;
  int blocks = 0;
  try {
    // Reads the file once per address mode, each time from a new Open, and adds up both passes. A
    // good file with 30000 data records therefore counts 60000.
    for (bool mode24 : {false, true}) {
      loader.Open(path);
      while (loader.ReadRecord(mode24, block)) ++blocks;
    }
  } catch (const icd::EBadHexFile& e) {
    // A refusal must carry one of these two texts. Other exception types are not caught here and
    // fail the test.
    const std::string& text = e.Message();
    EXPECT_TRUE(text.rfind("Bad checksum: ", 0) == 0 || text == "The file ends before its end record: " + path)
        << text;
    return -1;
  }
  icd::THEXLoader::ReadFamilyComment(path);
  return blocks;
}

TEST(HexReaderFuzz, MutatedFilesEndCleanly) {
  testsupport::TempDir dir;
  const std::string valid =
      ";SWITCH_CODE_START = 0x1F00\r\n:020000040001F9\r\n:0800000012345600789ABC008E\r\n:02001000ABCD76\r\n"
      ":020000021000EC\r\n:00000001FF\r\n;PIC18F4550\r\n";
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(11);
  int refused = 0;
  for (int round = 0; round < 1000; ++round) {
    std::string text = valid;
    for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
      // The position may equal the size: an insert then appends, a cut keeps the whole text, and
      // the overwrite is skipped because there is no character to replace.
      size_t at = random() % (text.size() + 1);
      switch (random() % 3) {
        case 0: if (at < text.size()) text[at] = char(random()); break;
        case 1: text.insert(at, 1, char(random())); break;
        default: text = text.substr(0, at); break;
      }
    }
    refused += ReadAll(dir.Write("m.hex", text)) < 0;
  }
  EXPECT_GT(refused, 0);
}

TEST(HexReaderFuzz, BinaryEmptyAndLargeFiles) {
  testsupport::TempDir dir;
  std::mt19937 random(5);
  std::string binary(1 << 16, '\0');
  for (char& c : binary) c = char(random());
  ReadAll(dir.Write("binary.hex", binary));
  EXPECT_EQ(ReadAll(dir.Write("empty.hex", "")), -1) << "no end record";
  std::string large;
  for (int i = 0; i < 30000; ++i) large += ":02001000ABCD76\r\n";
  EXPECT_EQ(ReadAll(dir.Write("large.hex", large + ":00000001FF\r\n")), 60000);
  // The same records without the end record: 30000 good ones do not save a file that stops early.
  EXPECT_EQ(ReadAll(dir.Write("cut.hex", large)), -1);
}

}  // namespace
