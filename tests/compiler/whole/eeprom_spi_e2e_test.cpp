// Data EEPROM and SPI streams through the command-line compiler. The
// self-written data memory of the 12F519 and 16F526 (which gpsim lacks)
// runs in our simulator, modelled from their data sheets; SPI transfers
// run in gpsim on a 16F505 with DO looped back to DI, and the clock and
// data pins are decoded from gpsim's log of the port writes, and our
// simulator runs each transfer again counting the stack's levels. The bad
// input of both serial directives (SPI and I2C) is checked here too.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "pic12_compile.h"
#include "pic12_gpsim.h"
#include "pic12_parts.h"
#include "pic12_sim.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

using Built = pic12::CompiledProgram;

Built Compile(testsupport::TempDir& dir, const std::string& source) {
  return pic12::CompileWithVixc(dir, source, {pic12::DeviceHeaderOption()});
}

// ---- Data EEPROM -----------------------------------------------------------

struct EepromRun {
  std::vector<int> got;              // the values written to `got`, in order
  std::array<uint8_t, 64> data{};    // the data memory afterwards
  int stack_overflows = 0;
};

// Runs with the data memory all 0 at first; `got` is followed write by write.
EepromRun RunWithDataMemory(const std::string& part_name, const pic12::ProgramWords& words, int got) {
  pic12::Simulator sim(*pic12::FindPart(part_name));
  sim.Load(words);
  sim.flashData.fill(0);
  EepromRun run;
  uint8_t last = sim.ReadRegister(got);
  while (sim.cycles < 40000 && sim.Step()) {
    const uint8_t now = sim.ReadRegister(got);
    if (now != last) run.got.push_back(now);
    last = now;
  }
  run.data = sim.flashData;
  run.stack_overflows = sim.stackOverflows;
  return run;
}

class DataEeprom : public testing::TestWithParam<const char*> {};

// A row erased, bytes written (each write or erase right after the one
// before, which it must wait for), then, once the last write is done,
// read back; a byte programmed over an erased row.
TEST_P(DataEeprom, EraseWriteReadRoundTrip) {
  const std::string part = GetParam();
  testsupport::TempDir dir;
  const Built built = Compile(
      dir, "#include <" + part + ".h>\n#fuses NOWDT\n#use delay(clock=4000000)\nint8 got;\n#locate got = 0x1F\n"
           "void main(void) {\n  int8 v = 0xC3;\n  got = 0x11;\n  erase_eeprom(9);\n  write_eeprom(8, 0x5A);\n"
           "  write_eeprom(9, v);\n  erase_eeprom(63);\n  write_eeprom(63, 0x0F);\n  delay_ms(3);\n"
           "  got = read_eeprom(8);\n  got = read_eeprom(9);\n  got = read_eeprom(15);\n  got = read_eeprom(16);\n"
           "  got = read_eeprom(63);\n  got = read_eeprom(v);\n  got = 0x22;\n  while (1) ;\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  const EepromRun run = RunWithDataMemory(part, built.words, 0x1F);
  // Address 0xC3 reads byte 3 of the 64: still 0.
  EXPECT_EQ(run.got, (std::vector<int>{0x11, 0x5A, 0xC3, 0xFF, 0x00, 0x0F, 0x00, 0x22}));
  std::array<uint8_t, 64> expected{};
  for (int k = 8; k < 16; ++k) expected[k] = 0xFF;
  expected[8] = 0x5A, expected[9] = 0xC3;
  for (int k = 56; k < 64; ++k) expected[k] = 0xFF;
  expected[63] = 0x0F;
  EXPECT_EQ(run.data, expected);
  EXPECT_EQ(run.stack_overflows, 0);
}

INSTANTIATE_TEST_SUITE_P(Parts, DataEeprom, testing::Values("12F519", "16F526"));

// ---- SPI -------------------------------------------------------------------

constexpr int kClk = 0, kDo = 1, kEnable = 4;  // port B bits; DI is bit 2
constexpr int kPortB = 6, kGot = 0x10, kDone = 0x14;

struct SpiCase {
  const char* options;  // after the pins
  int mode;             // the SPI mode the options ask for
  int bits;
  bool lsb_first;
  uint32_t value;
  int active, idle;  // phase lengths asked, in cycles (0: none asked)
};

struct Edge {
  uint64_t cycle;
  bool level;   // the clock's new level
  bool data;    // DO at that write
};

// The clock edges of the transfer from the log of port B writes, while
// ENABLE is active.
std::vector<Edge> ClockEdges(const pic12::RegisterWrites& writes, bool idle) {
  std::vector<Edge> edges;
  bool clock = idle, selected = false;
  for (const auto& [cycle, value] : writes) {
    const bool now = (value >> kClk) & 1;
    if (((value >> kEnable) & 1) && !selected) selected = true;
    if (selected && now != clock) edges.push_back({cycle, now, bool((value >> kDo) & 1)});
    clock = now;
  }
  return edges;
}

class SpiTransfer : public testing::TestWithParam<SpiCase> {};

// DO carries the value's bits in the asked order at the sampling edges,
// DI (looped back from DO) brings them back, the clock idles at the mode's
// level and each phase lasts as long as asked.
TEST_P(SpiTransfer, SendsReceivesAndTimesEachBit) {
  const SpiCase& c = GetParam();
  testsupport::TempDir dir;
  const Built built = Compile(
      dir, std::string("#include <16F505.h>\n#fuses NOWDT\n#use delay(clock=4000000)\n"
                       "#use spi(MASTER, CLK=PIN_B0, DO=PIN_B1, DI=PIN_B2, ENABLE=PIN_B4, ENABLE_ACTIVE=1, ") +
               c.options + ")\nint32 got;\n#locate got = 0x10\nint8 done;\n#locate done = 0x14\nvoid main(void) {\n"
               "  got = spi_xfer(" + std::to_string(c.value) + ");\n  done = 1;\n  while (1) ;\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  const pic12::Part& part = *pic12::FindPart("16F505");
  const std::string loop = "node loop\nattach loop portb1 portb2\n";
  const auto port = pic12::GpsimRegisterWrites(part, built.words, kPortB, 20000, loop);
  const bool idle = c.mode >= 2;
  const bool sample_rise = c.mode == 0 || c.mode == 3;
  const std::vector<Edge> edges = ClockEdges(port, idle);
  ASSERT_EQ(edges.size(), size_t(2 * c.bits));
  uint32_t sent = 0;
  for (int k = 0; k < c.bits; ++k) {
    const Edge& leading = edges[2 * k];
    const Edge& trailing = edges[2 * k + 1];
    EXPECT_EQ(leading.level, !idle);
    const Edge& sample = leading.level == sample_rise ? leading : trailing;
    const int place = c.lsb_first ? k : c.bits - 1 - k;
    sent |= uint32_t(sample.data) << place;
    if (c.active > 0) {
      EXPECT_EQ(int(trailing.cycle - leading.cycle), c.active) << "bit " << k;
    }
    if (c.idle > 0 && k + 1 < c.bits) {
      EXPECT_EQ(int(edges[2 * k + 2].cycle - trailing.cycle), c.idle) << "bit " << k;
    }
  }
  const uint32_t mask = c.bits == 32 ? 0xFFFFFFFFu : (1u << c.bits) - 1;
  EXPECT_EQ(sent, c.value & mask);
  uint32_t got = 0;
  for (int k = 0; k < 4; ++k) {
    const auto byte = pic12::GpsimRegisterWrites(part, built.words, kGot + k, 20000, loop);
    if (!byte.empty()) got |= uint32_t(byte.back().second) << (8 * k);
  }
  EXPECT_EQ(got, c.value & mask);
  EXPECT_FALSE(pic12::GpsimRegisterWrites(part, built.words, kDone, 20000, loop).empty());
  // Our simulator, DO looped back to DI as well: the same value, and no
  // call pushes a return address out of the 2-level stack.
  pic12::Simulator sim(part);
  sim.Load(built.words);
  sim.Attach({kPortB, [](uint8_t latch, uint8_t, uint64_t) { return uint8_t((latch & ~4) | ((latch << 1) & 4)); }});
  while (sim.cycles < 20000 && sim.ReadRegister(kDone) != 1 && sim.Step()) {}
  ASSERT_EQ(sim.ReadRegister(kDone), 1);
  uint32_t ours = 0;
  for (int k = 0; k < 4; ++k) ours |= uint32_t(sim.ReadRegister(kGot + k)) << (8 * k);
  EXPECT_EQ(ours, c.value & mask);
  EXPECT_EQ(sim.stackOverflows, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SpiTransfer,
    testing::Values(SpiCase{"MODE=0, BITS=8", 0, 8, false, 0xA5, 0, 0},
                    SpiCase{"MODE=1, BITS=12", 1, 12, false, 0xA5C, 0, 0},
                    SpiCase{"MODE=2, BITS=16, LSB_FIRST", 2, 16, true, 0x1234, 0, 0},
                    SpiCase{"MODE=3, BITS=32", 3, 32, false, 0x89ABCDEF, 0, 0},
                    SpiCase{"MODE=0, BITS=1", 0, 1, false, 1, 0, 0},
                    SpiCase{"MODE=0, BITS=7, LSB_FIRST", 0, 7, true, 0x5B, 0, 0},
                    SpiCase{"MODE=0, BITS=8, CLOCK_HIGH=20, CLOCK_LOW=30", 0, 8, false, 0x3C, 20, 30},
                    SpiCase{"MODE=3, BITS=16, BAUD=20000", 3, 16, false, 0xBEEF, 25, 25},
                    SpiCase{"MODE=1, BITS=24, CLOCK_HIGH=40", 1, 24, false, 0x5A5A5A, 40, 40},
                    SpiCase{"MODE=0, BITS=8, SAMPLE_COUNT=3, CLOCK_HIGH=60, CLOCK_LOW=20", 0, 8, false, 0x96, 60, 20}));

// ---- Bad input -------------------------------------------------------------

struct BadCase {
  const char* head;   // the line before main (line 4)
  const char* body;   // the statement in main (line 6)
  const char* shows;
  int line;
};

class SerialBadInput : public testing::TestWithParam<BadCase> {};

TEST_P(SerialBadInput, DiagnosticAtItsLineAndNoHex) {
  const BadCase& c = GetParam();
  testsupport::TempDir dir;
  const Built built = Compile(dir, std::string("#include <16F505.h>\n#use delay(clock=4000000)\n#byte x = 0x10\n") +
                                       c.head + "\nvoid main(void) {\n  " + c.body + "\n}\n");
  EXPECT_EQ(built.exitCode, 1) << "a crash or a success";
  EXPECT_NE(built.messages.find(c.shows), std::string::npos) << built.messages;
  EXPECT_NE(built.messages.find("prog.c " + std::to_string(c.line) + " :"), std::string::npos) << built.messages;
  EXPECT_FALSE(std::ifstream(dir / "prog.hex").good());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SerialBadInput,
    testing::Values(BadCase{"#use spi(CLK=PIN_B0, DO=PIN_B1, MODE=4)", "", "Invalid Mode: MODE", 4},
                    BadCase{"#use spi(CLK=PIN_B0, BITS=33)", "", "Must be 1-32 bits: BITS", 4},
                    BadCase{"#use spi(CLK=PIN_B0, SAMPLE_COUNT=2)", "", "Need odd number of samples: SAMPLE_COUNT", 4},
                    BadCase{"#use spi(CLK=PIN_B0, BAUD=100)", "", "Baud too slow: BAUD", 4},
                    BadCase{"#use spi(CLK=PIN_B0, BAUD=0)", "", "Must not be 0: BAUD", 4},
                    BadCase{"#use spi(CLK=PIN_B0, CLOCK_HIGH=0)", "", "Must not be 0: CLOCK_HIGH", 4},
                    BadCase{"#use spi(CLK=PIN_B0, IDLE=2)", "", "Expect 0 or 1: IDLE", 4},
                    BadCase{"#use spi(CLK=PIN_B0, SPEED=3)", "", "Bad Option: SPEED", 4},
                    BadCase{"#use spi(CLK=PIN_B0, DO=PIN_B1", "", "Expecting a close paren", 4},
                    BadCase{"#use spi(FORCE_HW)", "", "Chip does not have H/W SSP", 4},
                    BadCase{"#use spi(SPI1)", "", "Chip does not have H/W SSP", 4},
                    BadCase{"#use spi(CLK=PIN_B0, DO=PIN_B1)", "spi_xfer(0, 5);", "Stream must be a constant", 6},
                    BadCase{"#use spi(CLK=PIN_B0, DO=PIN_B1)", "spi_xfer(2, 5);", "Stream must be a constant", 6},
                    BadCase{"#use spi(CLK=PIN_B0, DO=PIN_B1)", "spi_xfer(x, 5);", "Stream must be a constant", 6},
                    BadCase{"", "read_eeprom(0);", "Undefined identifier", 6},
                    BadCase{"#use i2c(MASTER, SCL=PIN_B0, SDA=PIN_B1, SPEEDY)", "", "Bad Option: SPEEDY", 4},
                    BadCase{"#use i2c(MASTER, SCL=PIN_B0, SDA=PIN_B1", "", "Expecting a close paren", 4},
                    BadCase{"#use i2c(MASTER, FAST=0)", "", "Must not be 0: FAST", 4},
                    BadCase{"#use i2c(MASTER, SLOW=0)", "", "Must not be 0: SLOW", 4},
                    BadCase{"#use i2c(MASTER, STREAM=9X)", "", "Bad Option: STREAM", 4},
                    BadCase{"#use i2c(MASTER) x", "", "Extra characters", 4},
                    BadCase{"#use i2c(MASTER, SCL=PIN_B0, SDA=PIN_B1)", "i2c_write(5, 1);", "Stream must be a constant",
                            6},
                    BadCase{"#use i2c(MASTER, SCL=PIN_B0, SDA=PIN_B1)", "i2c_stop(x);", "Stream must be a constant",
                            6},
                    BadCase{"#use i2c(SLAVE, SCL=PIN_B0, SDA=PIN_B1)", "x = i2c_isr_state();",
                            "Chip does not have H/W SSP", 6},
                    BadCase{"", "i2c_start();", "Undefined identifier", 6}));

// No #use delay before the directive.
TEST(SpiDirective, NeedsAClock) {
  testsupport::TempDir dir;
  const Built built = Compile(dir, "#include <16F505.h>\n#use spi(CLK=PIN_B0, DO=PIN_B1)\nvoid main(void) {}\n");
  EXPECT_NE(built.messages.find("Must have a #USE DELAY before this #USE"), std::string::npos) << built.messages;
  EXPECT_NE(built.messages.find("prog.c 2 :"), std::string::npos) << built.messages;
}

// A 33rd stream is refused; 32 are fine.
TEST(SpiDirective, ThirtyTwoStreamsAtMost) {
  testsupport::TempDir dir;
  std::string source = "#include <16F505.h>\n#use delay(clock=4000000)\n";
  for (int k = 0; k < 33; ++k) source += "#use spi(CLK=PIN_B0, DO=PIN_B1, BITS=8)\n";
  const Built built = Compile(dir, source + "void main(void) {}\n");
  EXPECT_NE(built.messages.find("Internal compiler limit reached"), std::string::npos) << built.messages;
  EXPECT_NE(built.messages.find("prog.c 35 :"), std::string::npos) << built.messages;
  EXPECT_EQ(built.messages.find("prog.c 34 :"), std::string::npos) << built.messages;
}

}  // namespace
