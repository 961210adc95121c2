/*
 * Makes firmware files for the update tests, together with the ROM contents they must lead to.
 * MakeFirmware has srec_cat build the image from seeded random bytes and then cut the expected ROM
 * out of the finished file, which ExpectRom compares with a unit. RandomWords and WriteWordImage
 * do the same job for word images through the driver's own HEX writer. The seeds make the contents
 * repeatable, so a failing test fails again with the same image.
 */
#include "firmware_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "run_tool.h"

namespace dbgtest {

Firmware MakeFirmware(const testsupport::TempDir& dir, size_t size, bool pic18, unsigned seed,
                      const std::string& name) {
  std::mt19937 random(seed);
  std::string data(size, '\0');
  for (char& c : data) c = char(random());
  dir.Write("data.bin", data);
  dir.Write("config.bin", "\x3F\x3F");
  dir.Write("eeprom.bin", "EEPROM");
  std::vector<std::string> args = {
      "srec_cat", dir / "data.bin", "-binary", dir / "config.bin", "-binary", "-offset", pic18 ? "0x300000" : "0x400E"};
  if (!pic18) args.insert(args.end(), {dir / "eeprom.bin", "-binary", "-offset", "0x4200"});
  args.insert(args.end(), {"-o", dir / "srec.hex", "-intel", "-obs=32"});
  EXPECT_EQ(testsupport::RunCaptured(args, ""), 0);
  Firmware f;
  f.path = dir.Write(name, testsupport::ReadFile(dir / "srec.hex") + (pic18 ? ";PIC18F4550\r\n" : ";PIC16F877A\r\n"));
  // The crop keeps the configuration and EEPROM blocks out of `expected`. For the 14-bit image
  // `size` must not exceed 0x4000, or its tail would be cut off too.
  const char* limit = pic18 ? "0x300000" : "0x4000";
  EXPECT_EQ(testsupport::RunCaptured(
                {"srec_cat", f.path, "-intel", "-crop", "0", limit, "-o", dir / "rom.bin", "-binary"}, ""),
            0);
  f.expected = testsupport::ReadFile(dir / "rom.bin");
  return f;
}

void ExpectRom(debugunit::Unit& unit, const Firmware& f, size_t erasedAfter) {
  // The ROM must reach `erasedAfter` bytes past the image: for 1000 bytes and the default, bytes
  // 1000 to 1255 must read 0xFF.
  std::string rom(unit.Rom().begin(), unit.Rom().begin() + long(f.expected.size() + erasedAfter));
  EXPECT_EQ(rom.substr(0, f.expected.size()), f.expected);
  EXPECT_EQ(rom.substr(f.expected.size()), std::string(erasedAfter, '\xFF'));
}

Words RandomWords(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  Words words(count);
  for (uint16_t& w : words) w = uint16_t(random() & 0x3FFF);
  return words;
}

std::string WriteWordImage(const testsupport::TempDir& dir, const std::string& name, uint32_t at, const Words& words,
                           const std::string& comments, const std::string& trailer,
                           const std::vector<icd::memdata>& more) {
  icd::THEXWriter writer;
  for (const icd::memdata& block : more) writer.AddRecord(block);
  for (size_t i = 0; i < words.size(); i += 8) {
    icd::memdata block;
    // Records carry byte addresses, two per word: with `at` 0, the second block starts at word 8,
    // byte 0x10. The last block may be shorter.
    block.address = 2 * (at + uint32_t(i));
    for (size_t j = i; j < std::min(words.size(), i + 8); ++j)
      block.data += {char(words[j] & 0xFF), char(words[j] >> 8)};
    writer.AddRecord(block);
  }
  std::string path = dir / name;
  writer.WriteFile(path, trailer, false);
  // The writer only takes a trailer, so its file is read back and written again with the comment
  // lines in front.
  return dir.Write(name, comments + testsupport::ReadFile(path));
}

}  // namespace dbgtest
