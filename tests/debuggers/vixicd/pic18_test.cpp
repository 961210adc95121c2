// The PIC18 chip class through the exports on the simulated unit: gpasm's
// and gplink's files downloaded and read back (srec_cmp), the configuration
// writes, the processor-mode warning, the protection-aware erase, and the
// breakpoints kept in the debug executive's RAM or patched into rows.
#include <algorithm>
#include <cstdio>

#include "dbg_api.h"
#include "family_fixture.h"
#include "icd_bodies.h"
#include "icd_getpic.h"
#include "icd_pic18.h"
#include "icd_trace.h"
#include "kx_chipr.h"
#include "run_tool.h"

namespace dbgtest {
namespace {

using Commands = std::vector<debugunit::Record::Command>;

// Code in two places, user IDs, data EEPROM and configuration bytes.
const char kBody[] =
    "  org 0\n  movlw 0x12\n  movwf 0x20\n  goto 0x100\n  org 0x100\n  addlw 1\n  bra 0x100\n"
    "  org 0x200000\n  db 1, 2, 3, 4\n  org 0xF00000\n  de 0x11, 0x22, 0x33\n"
    "  __config 0x300001, 0x22\n  __config 0x300002, 0x0F\n  __config 0x300006, 0x81\n"
    "  __config 0x300008, 0x0F\n  __config 0x30000C, 0x0E\n";

const Program kPic18Programs[] = {{"PIC18F452", kBody, false}, {"PIC18F4520", kBody, false}};

// The host's warning callback: what it was shown and its answer.
struct Warnings {
  static std::vector<std::pair<std::string, std::string>> shown;
  static uint8_t answer;
  static uint8_t Callback(const uint8_t* message, const uint8_t* caption) {
    shown.push_back({Text(message), Text(caption)});
    return answer;
  }
};
std::vector<std::pair<std::string, std::string>> Warnings::shown;
uint8_t Warnings::answer = 0;

// The lines the driver writes to the communication log.
class LogLines : public icd::TraceSink {
 public:
  std::vector<std::string> lines;
  void Line(const std::string& text) override { lines.push_back(text); }
  void Sent(const std::string&) override {}
  void Received(const std::string&) override {}
};

class Pic18Test : public FamilyTest {
 protected:
  void TearDown() override {
    DBG_SET_WARNING_CALLBACK(nullptr, nullptr, 0);
    icd::SetTraceSink(nullptr);
    FamilyTest::TearDown();
  }

  // The part on the socket, detected by a first download of `body`.
  void StartDetected(const char* part, const std::string& body) {
    Build({part, body.c_str(), false}, "prog");
    Start({part, "", false});
    Err err;
    ASSERT_TRUE(Download(dir / "prog.hex", err)) << err.Text();
  }

  // The RAM writes (0x61) through the executive: address and bytes.
  std::vector<std::pair<uint32_t, std::string>> RamWrites(size_t from = 0) const {
    std::vector<std::pair<uint32_t, std::string>> writes;
    const Commands& commands = unit->GetRecord().commands;
    for (size_t i = from; i < commands.size(); ++i)
      if (commands[i].code == 0x61 && commands[i].payload.size() >= 2)
        writes.push_back(
            {uint8_t(commands[i].payload[0]) | uint8_t(commands[i].payload[1]) << 8, commands[i].payload.substr(2)});
    return writes;
  }

  icd::TFPIC18& Chip() { return dynamic_cast<icd::TFPIC18&>(*icd::GetPicInstance().CurrentChip()); }

  // The program-memory writes (0x42) at `address`, in order.
  std::vector<std::string> WritesAt(uint32_t address) const {
    std::vector<std::string> writes;
    for (const auto& c : unit->GetRecord().commands)
      if (c.code == 0x42 && c.payload.size() > 3 &&
          (uint8_t(c.payload[0]) | uint8_t(c.payload[1]) << 8 | uint32_t(uint8_t(c.payload[2])) << 16) == address)
        writes.push_back(c.payload.substr(3));
    return writes;
  }

  uint8_t Ram(uint32_t address) const { return unit->GetTarget()->ReadRam(address); }
};

// Each part: HEX and COFF written, the simulated memories (program, IDs,
// EEPROM, configuration) holding the file, the upload holding it too.
TEST_F(Pic18Test, DownloadsOfGpasmHexAndGplinkCoffReachTheTarget) {
  for (const Program& p : kPic18Programs) ExpectBothFilesReachTheTarget(p);
}

// The checksum of a programmed part: the sum of the words of the whole
// image as an upload reads it (without data EEPROM), summed here.
TEST_F(Pic18Test, ChecksumIsTheWordSumOfTheImage) {
  StartProgrammed(kPic18Programs[0]);
  Err err;
  uint16_t checksum = 0;
  ASSERT_TRUE(DBG_CALC_CHECKSUM(&checksum, nullptr, err.bytes, err.capacity)) << err.Text();
  ASSERT_TRUE(Upload(dir / "upload.hex", err)) << err.Text();
  EXPECT_TRUE(Within(dir / "prog.hex", dir / "upload.hex"));
  EXPECT_EQ(checksum, WordSum(dir / "upload.hex", 0xF00000, 0xF00100));
  EXPECT_NE(checksum, 0);
}

// Where loaded blocks go (configuration bytes anywhere in the words, EEPROM
// up to its size inclusive, user IDs with the program), the debug fuse a
// download clears (byte 6 bit 7; byte 0 on J parts), and the breakpoint
// capacity from the part's resources and the break mode.
TEST_F(Pic18Test, FilingConfigurationBitsAndCapacity) {
  kx::TDeviceFileRecord record;
  ASSERT_TRUE(kx::FindDeviceRecord("PIC18F452", record));
  icd::TFPIC18 chip;
  chip.SetChipRecord(record);
  EXPECT_TRUE(chip.AddMemoryRecord({0x300008, "\x0F\xC0", 0}));
  EXPECT_TRUE(chip.AddMemoryRecord({0xF00100, "\x5A", 0}));
  EXPECT_TRUE(chip.AddMemoryRecord({0x200000, "\x01\x02", 0}));
  EXPECT_FALSE(chip.AddMemoryRecord({0, "ab", 1})) << "a flagged block is refused";
  ASSERT_EQ(chip.configBlocks.size(), 1u);
  ASSERT_EQ(chip.dataImage.size(), 1u);
  EXPECT_EQ(chip.dataImage[0].address, 0x100u);
  ASSERT_EQ(chip.programImage.size(), 1u);
  icd::memdata out;
  chip.DataRecordToFile({0x10, "\x01", 0}, out);
  EXPECT_EQ(out.address, 0xF00010u);

  chip.configRecord.data = std::string(14, '\0');
  EXPECT_TRUE(chip.CheckConfigBits());
  chip.ApplyConfigBits();
  EXPECT_EQ(uint8_t(chip.configRecord.data[6]), 0x80);
  EXPECT_FALSE(chip.CheckConfigBits()) << "debugging off";
  chip.configRecord.data = std::string(4, '\0');
  EXPECT_FALSE(chip.CheckConfigBits()) << "fewer bytes than the words";
  kx::TChipRecord j(record);
  j.SetName("PIC18F45J10");
  chip.SetChipRecord(j);
  chip.configRecord.data = std::string(12, '\0');
  chip.ApplyConfigBits();
  EXPECT_EQ(uint8_t(chip.configRecord.data[0]), 0x80);
  EXPECT_EQ(uint8_t(chip.configRecord.data[6]), 0x00);

  struct Case {
    uint8_t resources, breakMode;
    int capacity;
  };
  for (const Case c : {Case{1, 0, 1}, Case{2, 0, 3}, Case{3, 0, 3}, Case{0, 0, 1}, Case{3, 1, -1}, Case{3, 2, 1}}) {
    kx::TChipRecord part(record);
    part.SetU8(1226, c.resources);
    chip.SetChipRecord(part);
    chip.breakMode = c.breakMode;
    EXPECT_EQ(chip.MaxBreakpoints(), c.capacity) << int(c.resources) << " " << int(c.breakMode);
  }
}

// Written once; twice for algorithms 14 and 15 (byte 1's oscillator 6 or
// 12 going in as 0x2F first) and for a file that write-protects the
// configuration (byte 11 bit 5 clear: first written with the bit set).
TEST_F(Pic18Test, ConfigurationWrittenOnceOrTwice) {
  struct Case {
    uint8_t algorithm, byte1, byte11;  // byte 11 0: not in the file
    size_t writes;
    uint8_t firstByte1, firstByte11;
  };
  const Case cases[] = {
      {3, 0x26, 0, 1, 0x26, 0xFF},  {3, 0x22, 0xDF, 2, 0x22, 0xFF}, {14, 0x26, 0, 2, 0x2F, 0xFF},
      {15, 0x2C, 0, 2, 0x2F, 0xFF}, {15, 0x2A, 0, 2, 0x2A, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "algorithm " << int(c.algorithm) << " byte 1 " << int(c.byte1));
    bench.Reset();
    icd::ForgetSession();
    std::string body = kBody;
    body.replace(body.find("0x300001, 0x22"), 14, "0x300001, " + HexNumber(c.byte1));
    if (c.byte11) body += "  __config 0x30000B, " + HexNumber(c.byte11) + "\n";
    Build({"PIC18F452", body.c_str(), false}, "prog");
    Start(kPic18Programs[0]);
    Err err;
    ASSERT_TRUE(Download(dir / "prog.hex", err)) << err.Text();  // detects the part
    Chip().chipRecord.SetU8(kx::chip::kProgramming, c.algorithm);
    const size_t before = WritesAt(0x300000).size();
    ASSERT_TRUE(Download(dir / "prog.hex", err)) << err.Text();
    const std::vector<std::string> writes = WritesAt(0x300000);
    ASSERT_EQ(writes.size() - before, c.writes);
    ASSERT_EQ(writes.back().size(), 14u) << "configuration words 1 to 7";
    EXPECT_EQ(uint8_t(writes[before][1]), c.firstByte1);
    EXPECT_EQ(uint8_t(writes[before][11]), c.firstByte11);
    EXPECT_EQ(uint8_t(writes.back()[1]), c.byte1) << "the file's own value last";
    EXPECT_EQ(unit->GetTarget()->ProgramUnit(0x300001), c.byte1);
    EXPECT_EQ(unit->GetTarget()->ProgramUnit(0x30000B), c.byte11 ? c.byte11 : 0xFFu);
  }
}

// A file for microprocessor mode (configuration byte 4 bits 0-1 = 2) on a
// part with processor modes: the host is warned; answering 1 cancels with
// power off; accepting switches the part to microcontroller mode (0x83 at
// 0x300004) and leaves program memory erased. Boot-block mode (1) warns
// and keeps the program.
TEST_F(Pic18Test, ProcessorModeWarningBeforeTheErase) {
  const std::string body = "  org 0\n  movlw 0x12\n  bra 0\n  __config 0x300004, 0x02\n";
  StartDetected("PIC18F4520", body);
  Chip().chipRecord.SetU8(kx::chip::kExternalMem, 1);
  Err err;
  ASSERT_TRUE(DBG_SET_WARNING_CALLBACK(&Warnings::Callback, err.bytes, err.capacity));
  Warnings::shown.clear();
  Warnings::answer = 1;
  EXPECT_FALSE(Download(dir / "prog.hex", err));
  EXPECT_NE(err.Text().find("Canceled by the user"), std::string::npos) << err.Text();
  EXPECT_FALSE(unit->GetRecord().vppOn);
  ASSERT_EQ(Warnings::shown.size(), 1u);
  EXPECT_EQ(Warnings::shown[0].first,
            "The file being downloaded is for Microprocessor mode. If you continue it will be switched to "
            "Microcontroller mode.");
  EXPECT_EQ(Warnings::shown[0].second, "ICD Warning");

  Warnings::answer = 0;
  const size_t before = WritesAt(0x300004).size();
  ASSERT_TRUE(Download(dir / "prog.hex", err)) << err.Text();
  ASSERT_GT(WritesAt(0x300004).size(), before);
  EXPECT_EQ(WritesAt(0x300004)[before], std::string(1, char(0x83)));
  for (const auto& [address, value] : unit->GetTarget()->Memory())
    EXPECT_GE(address, 0x8000u) << "program memory only erased, not written";

  Warnings::shown.clear();
  dir.Write("boot.asm", "");
  Build({"PIC18F4520", "  org 0\n  movlw 0x12\n  bra 0\n  __config 0x300004, 0x01\n", false}, "boot");
  ASSERT_TRUE(Download(dir / "boot.hex", err)) << err.Text();
  ASSERT_EQ(Warnings::shown.size(), 1u);
  EXPECT_NE(Warnings::shown[0].first.find("Microprocessor Boot Block mode"), std::string::npos);
  EXPECT_TRUE(Within(dir / "boot.hex", TargetHex()));
}

// Hardware breakpoints go to the executive's cells: a kind above 3 to set
// 1 (address / 2 in 3 bytes, then the pass count); a data breakpoint of
// kind 3 on set 2 writes its control word (A | 0xC000 | 0x1000) and no
// value; removing clears the cells.
TEST_F(Pic18Test, BreakpointsInTheExecutivesCells) {
  StartDetected("PIC18F4520", kBody);
  Err err;
  ASSERT_TRUE(DBG_SET_BREAK_MODE(0, err.bytes, err.capacity)) << err.Text();
  size_t from = unit->GetRecord().commands.size();
  ASSERT_TRUE(DBG_SET_BREAK1(0x1234, err.bytes, err.capacity, 5, 7)) << err.Text();
  EXPECT_EQ(RamWrites(from),
            (std::vector<std::pair<uint32_t, std::string>>{{0xFB7, std::string("\x1A\x09\x00", 3)}, {0xFB6, "\x07"}}));
  EXPECT_EQ(Ram(0xFB7), 0x1A);
  EXPECT_EQ(Ram(0xFB8), 0x09);

  from = unit->GetRecord().commands.size();
  ASSERT_TRUE(DBG_SET_RAM_BREAK(0x0ABC, 3, 0, err.bytes, err.capacity, 2, 0x55)) << err.Text();
  EXPECT_EQ(RamWrites(from), (std::vector<std::pair<uint32_t, std::string>>{{0xFB3, "\xBC\xDA"}}));
  from = unit->GetRecord().commands.size();
  ASSERT_TRUE(DBG_SET_RAM_BREAK(0x0ABC, 4, 2, err.bytes, err.capacity, 3, 0x55)) << err.Text();
  EXPECT_EQ(RamWrites(from),
            (std::vector<std::pair<uint32_t, std::string>>{{0xFAD, "\x02"}, {0xFAF, "\xBC\xFA"}, {0xFAE, "\x55"}}));

  from = unit->GetRecord().commands.size();
  ASSERT_TRUE(DBG_CLEAR_BREAK1(0x1234, err.bytes, err.capacity, 5)) << err.Text();
  EXPECT_EQ(RamWrites(from), (std::vector<std::pair<uint32_t, std::string>>{{0xFB7, std::string(3, '\0')},
                                                                            {0xFB6, std::string(1, '\0')}}));
  EXPECT_FALSE(DBG_SET_BREAK1(0x8000, err.bytes, err.capacity, 1, 0)) << "past program memory";
  EXPECT_NE(err.Text().find("outside program memory"), std::string::npos) << err.Text();
}

// Software breakpoints patch E0 00 into their 64-byte row: a row that reads
// back wrong is written again, the attempt logged; ten failures give false
// and leave the program as it was.
TEST_F(Pic18Test, SoftwareBreakpointRowsReadBack) {
  StartDetected("PIC18F452", kBody);
  LogLines log;
  icd::SetTraceSink(&log);
  Err err;
  ASSERT_TRUE(DBG_SET_BREAK_MODE(1, err.bytes, err.capacity)) << err.Text();
  unit->Arm(debugunit::Fault::DebugRomCorrupt, 2);
  ASSERT_TRUE(DBG_SET_BREAK1(0x102, err.bytes, err.capacity, 1, 0)) << err.Text();
  EXPECT_EQ(unit->GetTarget()->ProgramUnit(0x102), 0xE0u);
  EXPECT_EQ(unit->GetTarget()->ProgramUnit(0x103), 0x00u);
  EXPECT_EQ(unit->GetTarget()->ProgramUnit(0x100), 0x01u) << "the rest of the row kept";
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "added breakpoint at 102 on 03 attempt"), log.lines.end());

  ASSERT_TRUE(DBG_CLEAR_BREAK1(0x102, err.bytes, err.capacity, 1)) << err.Text();
  EXPECT_EQ(unit->GetTarget()->ProgramUnit(0x102), 0xFEu);
  EXPECT_EQ(unit->GetTarget()->ProgramUnit(0x103), 0xD7u);
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "removed breakpoint at 102 on 01 attempt"), log.lines.end());

  unit->Arm(debugunit::Fault::DebugRomCorrupt, 10);
  EXPECT_FALSE(DBG_SET_BREAK1(0x102, err.bytes, err.capacity, 1, 0));
  EXPECT_FALSE(err.Text().empty());
  unit->Arm(debugunit::Fault::DebugRomCorrupt, 0);
  EXPECT_EQ(Chip().breakpoints.Count(), 0u);
}

// The protection word at 0x300008 decides the chip erase in erase mode 1:
// a protected part (code and data) is erased with the erase flag, an open
// one is not; in erase mode 0 every download erases it.
TEST_F(Pic18Test, ProtectionAwareErase) {
  StartDetected("PIC18F452", kBody);
  struct Case {
    uint8_t eraseMode;
    bool isProtected;
    bool erased;
  };
  for (const Case c : {Case{1, false, false}, Case{1, true, true}, Case{0, false, true}}) {
    SCOPED_TRACE(::testing::Message() << "erase mode " << int(c.eraseMode) << " protected " << c.isProtected);
    Err err;
    ASSERT_TRUE(DBG_SET_ERASE_MODE(c.eraseMode, 0, err.bytes, err.capacity)) << err.Text();
    if (c.isProtected) unit->GetTarget()->Protect();
    const size_t from = unit->GetRecord().commands.size();
    ASSERT_TRUE(Download(dir / "prog.hex", err)) << err.Text();
    const Commands& commands = unit->GetRecord().commands;
    const bool erased = std::any_of(
        commands.begin() + long(from), commands.end(),
        [](const debugunit::Record::Command& k) { return k.code == 0x43 && k.payload == std::string(1, '\x02'); });
    EXPECT_EQ(erased, c.erased);
    EXPECT_TRUE(std::any_of(commands.begin() + long(from), commands.end(), [](const debugunit::Record::Command& k) {
      return k.code == 0x44 && k.payload.substr(0, 3) == std::string("\x08\x00\x30", 3);
    })) << "the protection word read";
  }
}

// Bad files: a block outside every memory of the part, configuration
// bytes past the configuration words; a clear text, power off, nothing
// written.
TEST_F(Pic18Test, BadFilesGiveAClearText) {
  StartDetected("PIC18F452", kBody);
  struct Case {
    const char* hex;
    const char* text;
  };
  const Case cases[] = {
      {":020000040010EA\n:020000001234B8\n:00000001FF\n", "outside the memories of PIC18F452"},
      {":020000040030CA\n:02000E001234AA\n:00000001FF\n", "outside the memories of PIC18F452"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    const std::string path = dir.Write("bad.hex", c.hex);
    const size_t from = unit->GetRecord().commands.size();
    Err err;
    EXPECT_FALSE(Download(path, err));
    EXPECT_NE(err.Text().find(c.text), std::string::npos) << err.Text();
    EXPECT_FALSE(unit->GetRecord().vppOn);
    const Commands& commands = unit->GetRecord().commands;
    EXPECT_TRUE(std::none_of(commands.begin() + long(from), commands.end(),
                             [](const debugunit::Record::Command& k) { return k.code == 0x42 || k.code == 0x43; }));
  }
}

}  // namespace
}  // namespace dbgtest
