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
    "  __config 0x300008, 0x0F\n";

const Program kPic18Programs[] = {{"PIC18F452", kBody, false}, {"PIC18F4520", kBody, false}};

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

class Pic18Test : public FamilyTest {
 protected:
  void TearDown() override {
    DBG_SET_WARNING_CALLBACK(nullptr, nullptr, 0);
    FamilyTest::TearDown();
  }

  icd::TFPIC18& Chip() { return dynamic_cast<icd::TFPIC18&>(*icd::GetPicInstance().CurrentChip()); }

  // The program-memory writes (0x42) at `address`, in order.
  std::vector<std::string> WritesAt(uint32_t address) const {
    std::vector<std::string> writes;
    for (const auto& c : unit->GetRecord().commands)
      if (c.code == 0x42 && c.payload.size() > 3 && (uint8_t(c.payload[0]) | uint8_t(c.payload[1]) << 8 |
                                                      uint32_t(uint8_t(c.payload[2])) << 16) == address)
        writes.push_back(c.payload.substr(3));
    return writes;
  }

  uint8_t Ram(uint32_t address) const { return unit->GetTarget()->ReadRam(address); }
};

// Each part: HEX and COFF written, the simulated memories (program, IDs,
// EEPROM, configuration) holding the file, the upload holding it too.
TEST_F(Pic18Test, DownloadsOfGpasmHexAndGplinkCoffReachTheTarget) {
  for (const Program& p : kPic18Programs) {
    SCOPED_TRACE(p.part);
    Build(p, "prog");
    for (const char* kind : {".hex", ".cof"}) {
      bench.Reset();
      icd::GetPicInstance().Reset();
      icd::Driver().port.reset();
      Start(p);
      Err err;
      ASSERT_TRUE(Download(dir / (std::string("prog") + kind), err)) << kind << ": " << err.Text();
      EXPECT_FALSE(unit->GetRecord().vppOn) << "programming power off afterwards";
      EXPECT_TRUE(Within(dir / "prog.hex", TargetHex())) << kind;
      ASSERT_TRUE(Upload(dir / "upload.hex", err)) << err.Text();
      EXPECT_TRUE(Within(dir / "prog.hex", dir / "upload.hex")) << kind;
    }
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
      {3, 0x26, 0, 1, 0x26, 0xFF},
      {3, 0x22, 0xDF, 2, 0x22, 0xFF},
      {14, 0x26, 0, 2, 0x2F, 0xFF},
      {15, 0x2C, 0, 2, 0x2F, 0xFF},
      {15, 0x2A, 0, 2, 0x2A, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "algorithm " << int(c.algorithm) << " byte 1 " << int(c.byte1));
    bench.Reset();
    icd::GetPicInstance().Reset();
    icd::Driver().port.reset();
    std::string body = kBody;
    body.replace(body.find("0x300001, 0x22"), 14, "0x300001, " + Hex(c.byte1));
    if (c.byte11) body += "  __config 0x30000B, " + Hex(c.byte11) + "\n";
    Build({"PIC18F452", body.c_str(), false}, "prog");
    Start(kPic18Programs[0]);
    Err err;
    ASSERT_TRUE(Download(dir / "prog.hex", err)) << err.Text();  // detects the part
    Chip().chipRecord.SetU8(kx::chip::kProgramming, c.algorithm);
    const size_t before = WritesAt(0x300000).size();
    ASSERT_TRUE(Download(dir / "prog.hex", err)) << err.Text();
    const std::vector<std::string> writes = WritesAt(0x300000);
    ASSERT_EQ(writes.size() - before, c.writes);
    ASSERT_EQ(writes.back().size(), 12u) << "configuration words 1 to 6";
    EXPECT_EQ(uint8_t(writes[before][1]), c.firstByte1);
    EXPECT_EQ(uint8_t(writes[before][11]), c.firstByte11);
    EXPECT_EQ(uint8_t(writes.back()[1]), c.byte1) << "the file's own value last";
    EXPECT_EQ(unit->GetTarget()->ProgramUnit(0x300001), c.byte1);
    EXPECT_EQ(unit->GetTarget()->ProgramUnit(0x30000B), c.byte11 ? c.byte11 : 0xFFu);
  }
}

}  // namespace
}  // namespace dbgtest
