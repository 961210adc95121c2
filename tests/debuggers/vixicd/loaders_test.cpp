// Program file loaders: the registry, the HEX loader's failures, and COFF
// files from gputils (and one made here) giving the blocks the HEX files of
// the same programs give; the COFF code listing against gpdasm.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "coff_format.h"
#include "icd_errors.h"
#include "icd_loaders.h"
#include "icd_loading_utils.h"
#include "kx_chipr.h"
#include "run_tool.h"
#include "temp_dir.h"
#include "test_chip.h"

namespace dbgtest {
namespace {

// Flattens the blocks into one byte per address, so two loaders that cut the same program into
// different blocks still compare equal. A block at 0x200 holding 01 02 becomes {0x200: 1, 0x201:
// 2}. Where blocks overlap, the later one wins.
std::map<uint32_t, uint8_t> Bytes(const icd::MemoryList& blocks) {
  std::map<uint32_t, uint8_t> bytes;
  for (const auto& b : blocks)
    for (size_t i = 0; i < b.data.size(); ++i) bytes[b.address + uint32_t(i)] = uint8_t(b.data[i]);
  return bytes;
}

class LoaderTest : public ::testing::Test {
 protected:
  // Runs before each test, so a test that changed the database path cannot pass its choice on to
  // the next.
  void SetUp() override { kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat"); }
  // Assembles and links a program for `part` with gputils: `name`.cof and
  // `name`.hex in the test folder.
  void BuildWithGputils(const std::string& name, const char* part, const std::string& body) {
    // The body goes between the processor line and `end`, so callers give neither. The assertions
    // below leave only this helper when a tool fails; the calling test carries on and then fails
    // at its own load.
    std::string asmPath = dir.Write(name + ".asm", std::string("  processor ") + part + "\n" + body + "  end\n");
    ASSERT_EQ(testsupport::RunCaptured({"gpasm", "-C", "-c", asmPath, "-o", dir / (name + ".o")}, ""), 0) << part;
    // Only the .cof is named here; gplink writes the .hex of the same base name beside it, and the
    // tests load both.
    ASSERT_EQ(testsupport::RunCaptured({"gplink", "-c", dir / (name + ".o"), "-o", dir / (name + ".cof")}, ""), 0)
        << part;
  }
  // An empty result means the load succeeded. A path the registry has no loader for gives "no
  // loader", so it cannot pass for success. The chip keeps whatever the loader put in before an
  // error.
  std::string Load(const std::string& path, TestChip& chip) {
    icd::IFileLoader* loader = icd::TGetFileLoader::Instance().GetLoader(path);
    if (!loader) return "no loader";
    std::string error;
    loader->Load(chip, error);
    return error;
  }
  testsupport::TempDir dir;
};

TEST_F(LoaderTest, ExtensionsChooseTheLoader) {
  auto& registry = icd::TGetFileLoader::Instance();
  EXPECT_TRUE(dynamic_cast<icd::THexFileLoader*>(registry.GetLoader("a/prog.hex")));
  EXPECT_TRUE(dynamic_cast<icd::THexFileLoader*>(registry.GetLoader("PROG.HEX")));
  EXPECT_TRUE(dynamic_cast<icd::TCoffFileLoader*>(registry.GetLoader("prog.o")));
  // The loader found for a path also remembers it, which is why Load() above never passes the path
  // a second time.
  EXPECT_EQ(registry.GetLoader("prog.o")->GetFileName(), "prog.o");
  EXPECT_EQ(registry.GetLoader("prog"), nullptr);
  // The dot belongs to the folder name, so it must not count as an extension.
  EXPECT_EQ(registry.GetLoader("dir.hex/prog"), nullptr);
}

TEST_F(LoaderTest, HexFailuresKeepWhatWasReadAndSaySo) {
  TestChip chip;
  // The first record sums to 02+AB+CD = 0x17A, whose low byte negated is the checksum 86. The
  // second, at address 2, gives 84. The third would need 82 but carries 00, so reading stops there
  // with two blocks already handed over.
  std::string path = dir.Write("a.hex", ":02000000ABCD86\n:02000200ABCD84\n:02000400ABCD00\n:00000001FF\n");
  std::string error = Load(path, chip);
  // Only the 14 characters of the prefix are compared; what follows them is left open.
  EXPECT_EQ(error.substr(0, 14), "Bad checksum: ");
  EXPECT_EQ(chip.programImage.size(), 2u);
  EXPECT_EQ(chip.imageName, "") << "LoadFinished was not reached";
  EXPECT_EQ(Load(dir / "missing.hex", chip), "Could not open file: " + dir / "missing.hex");
  EXPECT_EQ(Load(dir.Write("t.o", "COFF?"), chip), "Error loading the COF file: " + dir / "t.o");
  const std::string truncated = dir / "t.cof";
  // The explicit length keeps the final zero byte, which a plain literal would lose. Four bytes
  // end well inside the 20-byte file header, so the rest of it cannot be read.
  dir.Write("t.cof", std::string("\x34\x12\x01\x00", 4));
  EXPECT_EQ(Load(truncated, chip), "Error loading the COF file: " + truncated);
}

// Opening a COFF file leaves the database the program chose in place.
TEST_F(LoaderTest, CoffReaderKeepsTheChosenDatabase) {
  const std::string chosen = kx::DEVICE_DATABASE_PATH();
  coff::TCoff reader;
  EXPECT_EQ(kx::DEVICE_DATABASE_PATH(), chosen);
}

// One program as .hex and .cof from gputils: the two loaders give the same bytes.
TEST_F(LoaderTest, CoffAndHexOfOneProgramGiveTheSameBlocks) {
  // Both programs leave a gap before the code at 0x300, so the comparison covers addresses as well
  // as contents. The PIC18 one also has an odd number of data bytes.
  const std::pair<const char*, const char*> programs[] = {
      {"16f628a", "  org 0\n  movlw 0x12\n  movwf 0x20\n  goto 0\n  org 0x300\n  retlw 5\n  retlw 6\n"},
      {"18f452", "  org 0\n  movlw 0x12\n  movwf 0x20\n  goto 0\n  org 0x300\n  db 7, 8, 9\n  org 0x400\n  retlw 6\n"},
  };
  for (auto [part, body] : programs) {
    BuildWithGputils("p", part, body);
    TestChip fromHex, fromCoff;
    ASSERT_EQ(Load(dir / "p.hex", fromHex), "") << part;
    ASSERT_EQ(Load(dir / "p.cof", fromCoff), "") << part;
    EXPECT_EQ(Bytes(fromCoff.programImage), Bytes(fromHex.programImage)) << part;
    // The image name is the file's name without its folder.
    EXPECT_EQ(fromCoff.imageName, "p.cof");
  }
}

// A COFF file made here for a 24-bit part: header, optional header, a code
// section and a data section, an empty string table.
std::string TwentyFourBitCoff() {
  // Room for the 20-byte file header, the 16-byte optional header and two 40-byte section headers,
  // 116 bytes in all. The vector starts zeroed, so each field not set below reads as 0, including
  // the symbol count.
  std::vector<uint8_t> f(20 + 16 + 2 * 40);
  coff::PutU16(&f[0], coff::kMagicV1);
  coff::PutU16(&f[2], 2);
  coff::PutU16(&f[16], 16);
  coff::PutU16(&f[20], coff::kOptMagic);
  coff::PutU32(&f[24], 0x2464);  // the PIC24FJ64GA002
  coff::PutU32(&f[28], 24);
  coff::PutU32(&f[32], 16);
  // Three instructions of four bytes each, the fourth byte being zero. The length is given because
  // the literal contains zero bytes.
  const std::string code("\x01\x02\x03\x00\x04\x05\x06\x00\x07\x08\x09\x00", 12);
  // Fills one section header at offset `at`. The name is copied without a terminator into an
  // 8-byte field, so a longer name would run into the address that follows it.
  auto section = [&](size_t at, const char* name, uint32_t paddr, uint32_t size, uint32_t flags, uint32_t data) {
    std::memcpy(&f[at], name, std::strlen(name));
    coff::PutU32(&f[at + 8], paddr);
    coff::PutU32(&f[at + 12], paddr);
    coff::PutU32(&f[at + 16], size);
    coff::PutU32(&f[at + 20], data);
    coff::PutU32(&f[at + 36], flags);
  };
  // The headers sit at 36 (20 + 16) and 76 (36 + 40). The raw data is appended after them, so
  // f.size() is its file offset: 116 for the code and 116 + 12 = 128 for the data.
  section(36, ".code", 0x100, 12, coff::STYP_TEXT, uint32_t(f.size()));
  section(76, ".data", 0x800, 4, coff::STYP_DATA, uint32_t(f.size()) + 12);
  std::string file(f.begin(), f.end());
  file += code + std::string("\xAA\xBB\xCC\xDD", 4);
  // The offset is known only once the section data is in place: 116 + 16 = 132. It is patched into
  // bytes 8 to 11 of the file header, low byte first. With no symbols, the string table starts
  // right there, and its length of 4 counts just the length field itself.
  uint32_t symbols = uint32_t(file.size());
  file.replace(8, 4, std::string{char(symbols), char(symbols >> 8), char(symbols >> 16), char(symbols >> 24)});
  return file + std::string("\x04\x00\x00\x00", 4);
}

TEST_F(LoaderTest, TwentyFourBitCoffPacksItsCode) {
  TestChip chip;
  ASSERT_EQ(Load(dir.Write("d.cof", TwentyFourBitCoff()), chip), "");
  ASSERT_EQ(chip.programImage.size(), 1u) << "the data section is not handed over";
  // The section's address 0x100 comes out doubled, and its 12 bytes shrink to 9 because the zero
  // fourth byte of each instruction is dropped.
  EXPECT_EQ(chip.programImage[0].address, 0x200u);
  EXPECT_EQ(chip.programImage[0].data, "\x01\x02\x03\x04\x05\x06\x07\x08\x09");
}

// The code listing of TCoff2 names the instructions gpdasm names.
TEST_F(LoaderTest, CoffListingAgreesWithGpdasm) {
  const std::pair<const char*, const char*> programs[] = {
      {"16f628a", "  movlw 0x12\n  movwf 0x20\n  addwf 0x21, f\n  btfss 3, 2\n  goto 0\n  call 2\n  retlw 7\n"},
      {"18f452", "  movlw 0x12\n  movwf 0x20, a\n  goto 0x40\n  lfsr 1, 0x123\n  addwf 0x21, f, a\n  return 0\n"},
  };
  for (auto [part, body] : programs) {
    BuildWithGputils("q", part, std::string("  org 0\n") + body);
    ASSERT_EQ(testsupport::RunCaptured({"gpdasm", "-p", part, dir / "q.hex"}, dir / "q.dis"), 0);
    icd::TCoff2 file;
    file.LoadFile(dir / "q.cof");
    std::ostringstream listing;
    file.DumpHeaders(listing);
    std::ifstream dis(dir / "q.dis");
    std::string line;
    int compared = 0;
    while (std::getline(dis, line)) {
      // gpdasm: "000000:  3012  movlw\t0x12"; the mnemonic is the third field.
      std::istringstream fields(line);
      std::string address, word, mnemonic;
      if (!(fields >> address >> word >> mnemonic) || address.back() != ':') continue;
      std::string hexWord = word;
      for (char& c : hexWord) c = char(std::toupper(uint8_t(c)));
      std::string text = listing.str();
      // The row is found by its instruction word, not by its address, so a word that occurs twice
      // is checked against its first row both times. The listing has the word in upper case, hence
      // the conversion above.
      size_t at = text.find("]:  " + hexWord);
      ASSERT_NE(at, std::string::npos) << part << " " << line;
      std::string rest = text.substr(at, text.find('\n', at) - at);
      for (char& c : rest) c = char(std::tolower(uint8_t(c)));
      EXPECT_NE(rest.find(mnemonic), std::string::npos) << part << ": " << rest << " vs " << line;
      ++compared;
    }
    // Without a minimum the test would also pass when gpdasm printed nothing that parses as an
    // instruction line.
    EXPECT_GE(compared, 5) << part;
  }
}

TEST(SerialNumbers, Forms) {
  struct Case {
    const char* what;
    // `kind` says how the value is stored and `form` how it is to be written; the cases pair them
    // as number 0 with 1, text 2 with 2, and raw form 0.
    uint8_t kind, form;
    bool byteMemory;
    uint32_t length;
    std::string stored, part, expected;
  };
  // A length of 0 leaves the size to the stored number. In word form each byte is followed by
  // 0x34, so a length of 4 gives eight bytes. Some literals are split because a hex escape would
  // otherwise swallow the letter B after it.
  const Case cases[] = {
      {"number, byte form, two bytes", 0, 1, true, 0, std::string("\x12\x34", 2), "PIC16F628A",
       std::string("\x34\x12", 2)},
      {"number, word form, RETLW words", 0, 1, false, 0, std::string("\x12\x34", 2), "PIC16F628A",
       std::string("\x34\x34\x12\x34", 4)},
      {"number of three bytes read high byte first", 0, 1, true, 0, std::string("\x01\x02\x03", 3), "PIC16F628A",
       std::string("\x03\x02\x01", 3)},
      {"text, byte form, right-aligned in zeros", 2, 2, true, 6, "123", "PIC16F628A", "000123"},
      {"text, word form", 2, 2, false, 4, "AB", "PIC16F628A", std::string("A\x34" "B\x34\0\x34\0\x34", 8)},
      {"text, PIC18 takes bytes", 2, 2, false, 2, "7", "PIC18F452", "0007"},
      {"raw form", 2, 0, true, 6, "xyz", "PIC16F628A", "xyz"},
  };
  for (const Case& c : cases) {
    icd::TSerialSettings s;
    s.storedKind = c.kind;
    s.byteMemory = c.byteMemory;
    s.writeLength = c.length;
    // The value sits in slot 3 and slot 3 is asked for below, so reading a fixed slot 0 would
    // fail.
    s.slotValues[3] = c.stored;
    EXPECT_EQ(icd::TSerialNumConverter::MakeSerialData(s, c.form, c.part, 3), c.expected) << c.what;
  }
  icd::TSerialSettings s;
  s.storedKind = 2;
  s.writeLength = 2;
  s.byteMemory = true;
  s.widen = true;
  s.slotValues[0] = "12";
  // Each character gets a zero byte after it. The literal is split because "\02" would be read as
  // one octal escape.
  EXPECT_EQ(icd::TSerialNumConverter::MakeSerialData(s, 2, "PIC16F628A", 0), std::string("1\0" "2\0", 4))
      << "the widened text keeps every byte";
  // The number form cannot take a character that is not a digit, so it throws instead of
  // converting part of the text.
  s.slotValues[0] = "1x";
  EXPECT_THROW(icd::TSerialNumConverter::MakeSerialData(s, 1, "PIC16F628A", 0), icd::EICDException);
}

}  // namespace
}  // namespace dbgtest
