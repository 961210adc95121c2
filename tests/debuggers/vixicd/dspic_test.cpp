// The 24-bit chip class through the exports on the simulated unit: files
// that srec_cat writes (gputils has no 24-bit core) downloaded and read
// back, where loaded blocks go, the masked configuration verify, the bulk
// erase, data reads in 32-byte pieces and the hardware breakpoint's debug
// registers.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "dbg_api.h"
#include "family_fixture.h"
#include "icd_bodies.h"
#include "icd_dspic.h"
#include "icd_errors.h"
#include "icd_getpic.h"
#include "icd_results.h"
#include "kx_chipr.h"
#include "run_tool.h"

namespace dbgtest {
namespace {

using Commands = std::vector<debugunit::Record::Command>;

// Instructions in the file's form: 3 bytes and a zero byte each.
std::string Instructions(std::initializer_list<uint32_t> words) {
  std::string bytes;
  for (uint32_t w : words) bytes += {char(w & 0xFF), char((w >> 8) & 0xFF), char(w >> 16), '\0'};
  return bytes;
}

class DspicTest : public FamilyTest {
 protected:
  icd::Tfdspic& Chip() { return dynamic_cast<icd::Tfdspic&>(*icd::GetPicInstance().CurrentChip()); }

  // A HEX file of the blocks (file address, bytes), written by srec_cat
  // from binary pieces in 16-byte records.
  std::string WriteHex(const std::string& name, const std::vector<std::pair<uint32_t, std::string>>& blocks) {
    std::vector<std::string> args{"srec_cat"};
    for (size_t i = 0; i < blocks.size(); ++i) {
      const std::string piece = dir.Write(name + std::to_string(i) + ".bin", blocks[i].second);
      args.insert(args.end(), {piece, "-binary", "-offset", HexNumber(blocks[i].first)});
    }
    const std::string path = dir / (name + ".hex");
    args.insert(args.end(), {"-o", path, "-intel", "-output_block_size=16", "-address-length=4"});
    EXPECT_EQ(testsupport::RunCaptured(args, dir / "srec_cat.log"), 0) << testsupport::ReadFile(dir / "srec_cat.log");
    return path;
  }

  // The commands of `code` sent from `from` on.
  std::vector<std::string> Sent(uint8_t code, size_t from = 0) const {
    std::vector<std::string> payloads;
    const Commands& commands = unit->GetRecord().commands;
    for (size_t i = from; i < commands.size(); ++i)
      if (commands[i].code == code) payloads.push_back(commands[i].payload);
    return payloads;
  }
};

struct Part24 {
  const char* part;
  uint32_t dataFile;  // the part's data EEPROM in the file
};
const Part24 kParts[] = {{"DSPIC30F2010", 0xFFF800}, {"PIC24FJ64GA002", 0}};

// A program in two places, data EEPROM where the part has it and the
// configuration words: held by the simulated memories after the download
// and in the upload (which has no data EEPROM: compared without it).
TEST_F(DspicTest, FilesOfSrecCatReachTheTargetAndComeBack) {
  for (const Part24& p : kParts) {
    SCOPED_TRACE(p.part);
    bench.Reset();
    icd::ForgetSession();
    kx::TDeviceFileRecord record;
    ASSERT_TRUE(kx::FindDeviceRecord(p.part, record));
    const kx::TChipRecord chip(record);
    const uint32_t configFile = 2 * chip.U32(kx::chip::kConfigLocation);
    std::vector<std::pair<uint32_t, std::string>> blocks = {
        {0, Instructions({0x040100, 0x000000, 0x2ABCD0, 0x883A00})},
        {0x200, Instructions({0x200120, 0xE80000, 0x37FFFE, 0xFE0000})},
        {configFile,
         Instructions(std::initializer_list<uint32_t>{0x00C301, 0x00003F}).substr(0, 4 * icd::ConfigWordCount(chip))}};
    if (p.dataFile) blocks.push_back({p.dataFile, std::string("\x11\x22\0\0\x33\x44\0\0", 8)});
    // The 30F2010's FBORPOR (F80004) and FGS (F8000A), apart from the first two.
    if (p.dataFile)
      blocks.insert(blocks.end(),
                    {{configFile + 8, Instructions({0x0087B3})}, {configFile + 20, Instructions({0x000005})}});
    const std::string file = WriteHex("prog", blocks);
    Start({p.part, "", false});
    Err err;
    ASSERT_TRUE(Download(file, err)) << err.Text();
    EXPECT_FALSE(unit->GetRecord().vppOn);
    EXPECT_TRUE(Within(file, TargetHex()));
    ASSERT_TRUE(Upload(dir / "upload.hex", err)) << err.Text();
    const std::string program = dir / "program.hex";
    ASSERT_EQ(testsupport::RunCaptured({"srec_cat", file, "-intel", "-crop", "0", "0xFFE000", "0x1000000", "0x4000000",
                                        "-o", program, "-intel"},
                                       ""),
              0);
    EXPECT_TRUE(Within(program, dir / "upload.hex"));
  }
}

// The checksum of a programmed part, computed from the file: each
// instruction of program memory as three bytes (the file's, erased ones
// 0xFFFFFF where the file has none), taken two bytes at a time, and the
// configuration words as DBG_READ_CONFIGURATION reads them where they lie
// outside program memory. Nothing beyond program memory counts.
TEST_F(DspicTest, ChecksumIsTheWordSumOfProgramMemory) {
  const std::string file = WriteHex("prog", {{0, Instructions({0x040100, 0x000000, 0x2ABCD0, 0x883A00})},
                                             {0x200, Instructions({0x200120, 0xE80000, 0x37FFFE, 0xFE0000})}});
  const std::map<uint32_t, uint8_t> bytes = HexBytes(file);
  for (const char* part : {"PIC24FJ64GA002", "DSPIC30F2010"}) {
    SCOPED_TRACE(part);
    Restart({part, "", false});
    Err err;
    ASSERT_TRUE(Download(file, err)) << err.Text();
    uint16_t checksum = 0;
    ASSERT_TRUE(DBG_CALC_CHECKSUM(&checksum, nullptr, err.bytes, err.capacity)) << err.Text();
    std::string image;
    const uint32_t instructions = Chip().ChipRecord().ProgramWords();
    for (uint32_t i = 0; i < instructions; ++i)
      for (uint32_t b = 0; b < 3; ++b) image += char(bytes.count(4 * i + b) ? bytes.at(4 * i + b) : 0xFF);
    uint8_t config[256] = {}, described[256] = {};
    ASSERT_TRUE(DBG_READ_CONFIGURATION(config, 255, described, 255, err.bytes, err.capacity)) << err.Text();
    if (Chip().configRecord.address >= 2 * instructions) {
      std::istringstream fields(Text(config));
      for (std::string field; std::getline(fields, field, '\t');) image += char(std::stoul(field, nullptr, 16));
    }
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < image.size(); i += 2) sum += uint8_t(image[i]) + 256u * uint8_t(image[i + 1]);
    EXPECT_EQ(checksum, uint16_t(sum));
  }
}

// Where loaded blocks go: EEPROM words lose their upper byte and land at
// (file / 2) & 0xFFFF; configuration from twice the configuration start;
// anything outside the part's memories, or EEPROM data that is no whole
// words, is refused with a clear text.
TEST_F(DspicTest, FilingOfLoadedBlocks) {
  icd::Tfdspic chip;
  kx::TDeviceFileRecord record;
  ASSERT_TRUE(kx::FindDeviceRecord("DSPIC30F2010", record));
  chip.SetChipRecord(record);
  ASSERT_TRUE(chip.AddMemoryRecord({0xFFE000, std::string("\x11\x22\0\x33\x44\0", 6), 0}));
  ASSERT_EQ(chip.dataImage.size(), 1u);
  EXPECT_EQ(chip.dataImage[0].address, 0xF000u);
  EXPECT_EQ(chip.dataImage[0].data, "\x11\x22\x33\x44");
  ASSERT_TRUE(chip.AddMemoryRecord({0x1F00000, std::string("\x01\xC3\0", 3), 0}));
  ASSERT_EQ(chip.configBlocks.size(), 1u);
  EXPECT_EQ(chip.configBlocks[0].address, 0x1F00000u);
  ASSERT_TRUE(chip.AddMemoryRecord({0x100, std::string("\x01\x02\x03", 3), 0}));
  EXPECT_EQ(chip.programImage.size(), 1u);
  EXPECT_FALSE(chip.AddMemoryRecord({0, "abc", 1})) << "a flagged block is refused";
  for (const icd::memdata& bad : {icd::memdata{0x400000, "abc", 0}, icd::memdata{0xFFE000, "abcd", 0}}) {
    try {
      chip.AddMemoryRecord(bad);
      ADD_FAILURE() << std::hex << bad.address;
    } catch (const icd::EBadHexFile& e) {
      EXPECT_NE(e.Message().find(bad.address == 0x400000 ? "outside the memories" : "whole words"), std::string::npos)
          << e.Message();
    }
  }
  EXPECT_EQ(chip.ToByteAddress(0xF80000), 0x1F00000u);
  EXPECT_EQ(chip.ToByteAddress(0x100), 0x200u);
  EXPECT_EQ(chip.ToByteAddress(0x200000), 0x200000u);
}

// A HEX file whose address record jumps into the EEPROM window with odd
// record lengths: refused with a clear text, power off, nothing written.
// Configuration words out of order are refused too.
TEST_F(DspicTest, BadFilesGiveAClearText) {
  Start({"DSPIC30F2010", "", false});
  struct Case {
    const char* hex;
    const char* text;
  };
  const Case cases[] = {
      {":0200000400FFFB\n:05E00000112200334471\n:00000001FF\n", "whole words"},
      {":0200000401F009\n:0400040001020300F2\n:040000000A0B0C00DB\n:00000001FF\n", "Bad HEX file config bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    Err err;
    EXPECT_FALSE(Download(dir.Write("bad.hex", c.hex), err));
    EXPECT_NE(err.Text().find(c.text), std::string::npos) << err.Text();
    EXPECT_FALSE(unit->GetRecord().vppOn);
    EXPECT_TRUE(Sent(0x42).empty());
    EXPECT_TRUE(Sent(0x43).empty());
  }
}

// The configuration verify ANDs both sides with the verify mask: bits the
// part keeps fixed (RESERVED) never fail it; others do.
TEST_F(DspicTest, ConfigurationVerifiesUnderItsMask) {
  // A copy of the database whose name pool holds the RESERVED entry.
  std::filesystem::copy_file(std::string(SUITE_ROOT_DIR) + "/devices4.dat", dir / "devices4.dat");
  kx::SetDeviceFile(dir / "devices4.dat");
  uint16_t reserved = 0;
  ASSERT_EQ(kx::SaveDeviceChanges([&] { reserved = kx::AddPoolName("RESERVED"); }), "");
  ASSERT_NE(reserved, 0);
  icd::Tfdspic chip;
  kx::TDeviceFileRecord record;
  ASSERT_TRUE(kx::FindDeviceRecord("DSPIC30F2010", record));
  kx::TChipRecord part(record);
  unsigned free = 1;
  while (part.Fuse(free).nameIndex) ++free;
  part.SetFuse(free, {0x00F0, 0x0000, reserved, 1});
  chip.SetChipRecord(part);
  std::string target;
  chip.readHook = [&](uint32_t, uint32_t count, icd::memdata& block) { block = {0, target.substr(0, count), 0}; };
  const icd::memdata expected{0xF80000, std::string("\x01\xC3\0\x3F\x80\0", 6), 0};
  icd::memdata read;
  target = std::string("\xF1\xC3\0\x3F\x80\0", 6);  // reserved bits read 1
  EXPECT_TRUE(chip.VerifyConfigRecord(expected, read));
  EXPECT_EQ(read.data, std::string("\x01\xC3\0\x3F\x80\0", 6)) << "the masked read comes back";
  target = std::string("\x01\xC3\0\x3F\x00\0", 6);
  EXPECT_FALSE(chip.VerifyConfigRecord(expected, read));
}

// DBG_ERASE_CHIP 2 is the bulk erase alone; a download in erase mode 0
// bulk-erases only with every memory selected.
TEST_F(DspicTest, OnlyBulkErases) {
  Start({"DSPIC30F2010", "", false});
  Err err;
  ASSERT_TRUE(DBG_ERASE_CHIP(2, err.bytes, err.capacity)) << err.Text();
  EXPECT_EQ(Sent(0x43), std::vector<std::string>{std::string(1, '\x02')});
  EXPECT_FALSE(unit->GetRecord().vppOn);
  const std::string file = WriteHex("prog", {{0, Instructions({0x040100})}});
  for (uint8_t selection : {7, 1}) {
    const size_t from = unit->GetRecord().commands.size();
    ASSERT_TRUE(DBG_SET_BURN_MODE(selection, err.bytes, err.capacity));
    ASSERT_TRUE(Download(file, err)) << err.Text();
    EXPECT_EQ(Sent(0x43, from).size(), selection == 7 ? 1u : 0u) << int(selection);
  }
}

// Data reads through the executive: at most 32 bytes a command, the
// address moving on by 16 after a full piece.
TEST_F(DspicTest, DataReadsInPiecesOf32) {
  Start({"DSPIC30F2010", "", false});
  Err err;
  ASSERT_TRUE(Download(WriteHex("prog", {{0, Instructions({0x040100})}}), err)) << err.Text();
  for (uint32_t i = 0; i < 64; ++i) unit->GetTarget()->EepromAt(0xFC00 + i) = uint8_t(i);
  const icd::memdata got = Chip().DebugReadData(0xFC00, 40);
  EXPECT_EQ(Sent(0x6A), (std::vector<std::string>{std::string("\x00\xFC\x20", 3), std::string("\x10\xFC\x08", 3)}));
  ASSERT_EQ(got.data.size(), 40u);
  EXPECT_EQ(uint8_t(got.data[32]), 0x10) << "the second piece from the address plus 16";
}

// The hardware breakpoint's four debug registers by part group: on a
// PIC24 the address's low half goes to 0xFD0010, on a dsPIC30F to
// 0xFD000E; removing writes zeros.
TEST_F(DspicTest, HardwareBreakpointInTheDebugRegisters) {
  struct Case {
    const char* part;
    std::vector<std::pair<uint32_t, uint32_t>> registers;
  };
  const Case cases[] = {
      {"PIC24FJ64GA002", {{0xFD0004, 0x100}, {0xFD0006, 0xC00}, {0xFD000E, 0x1}, {0xFD0010, 0x2344}}},
      {"DSPIC30F2010", {{0xFD0004, 0x800}, {0xFD0006, 0xC00}, {0xFD000C, 0x1}, {0xFD000E, 0x2344}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    bench.Reset();
    icd::ForgetSession();
    Start({c.part, "", false});
    Err err;
    ASSERT_TRUE(Download(WriteHex("prog", {{0, Instructions({0x040100})}}), err)) << err.Text();
    icd::Tfdspic& chip = Chip();
    chip.programImage.clear();
    const size_t from = unit->GetRecord().commands.size();
    ASSERT_TRUE(chip.AddBreakpoint(0x12344, 0, 0));
    std::vector<std::pair<uint32_t, uint32_t>> written;
    for (const std::string& p : Sent(0x64, from))
      written.push_back({uint8_t(p[0]) | uint8_t(p[1]) << 8 | uint32_t(uint8_t(p[2])) << 16,
                         uint8_t(p[3]) | uint8_t(p[4]) << 8 | uint32_t(uint8_t(p[5])) << 16});
    EXPECT_EQ(written, c.registers);
    const size_t cleared = unit->GetRecord().commands.size();
    ASSERT_TRUE(chip.RemoveBreakpoint(0x12344, 0));
    for (const std::string& p : Sent(0x64, cleared)) EXPECT_EQ(p.substr(3), std::string(3, '\0'));
    EXPECT_EQ(Sent(0x64, cleared).size(), 4u);
  }
}

}  // namespace
}  // namespace dbgtest
