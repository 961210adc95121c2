// I2C streams through the command-line compiler, judged by gpsim's serial
// EEPROM module e24xx16b with pull-ups on two 16F505 pins (lines floating
// high) and by the 12CE518's own EEPROM in gpsim. Bytes written are read
// back by the program and found in the EEPROM's memory; a missing device
// answers with no acknowledge. gpsim's EEPROMs ignore a repeated start (a
// start that does not follow a stop leaves them waiting), so the repeated
// start, the clock's phases and the slave routines run in our simulator on
// a bus of our own: a serial EEPROM, and a scripted master for the slave.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "i2c_bus.h"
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

// Writes two bytes at EEPROM address 5, waits for the write cycle, sets
// the address again and reads the two bytes back from it (acknowledging
// the first), then addresses a missing device. (The read starts after a
// stop: gpsim's EEPROMs answer a repeated start with no acknowledge.)
std::string Program(const std::string& part, const std::string& use, int got) {
  return "#include <" + part + ".h>\n#fuses NOWDT\n#use delay(clock=4000000)\n#use i2c(" + use +
         ")\nint8 got;\n#locate got = " + std::to_string(got) +
         "\nvoid main(void) {\n"
         "  got = 0x55;\n  i2c_start();\n  got = i2c_write(0xA0);\n  got = i2c_write(0x05);\n"
         "  got = i2c_write(0x3C);\n  got = i2c_write(0xC5);\n  i2c_stop();\n  delay_ms(11);\n"
         "  i2c_start();\n  i2c_write(0xA0);\n  i2c_write(0x05);\n  i2c_stop();\n  i2c_start();\n  i2c_write(0xA1);\n"
         "  got = i2c_read();\n  got = i2c_read(0);\n  i2c_stop();\n"
         "  i2c_start();\n  got = i2c_write(0xB0);\n  i2c_stop();\n  got = 0x77;\n  while (1) ;\n}\n";
}

struct I2cRun {
  std::vector<int> got;
  std::string ee_data;  // gpsim's print of the EEPROM memory
};

I2cRun RunWithEeprom(const pic12::Part& part, const pic12::ProgramWords& words, int got, const std::string& setup,
                     const std::string& ee_data) {
  testsupport::TempDir dir;
  const std::string hex = dir.Write("prog.hex", pic12::WriteInhx8m(part, pic12::WithResetWord(part, words)));
  const std::string log = dir / "writes.log";
  const std::string script = dir.Write(
      "run.stc", "load " + hex + "\n" + setup + "log on " + log + "\nlog w " + std::to_string(got) +
                     "\nbreak c 60000\nrun\nlog off\n" + ee_data + "\nquit\n");
  testsupport::RunCaptured({"gpsim", "-i", "-p", std::string(part.gpsimName), "-c", script}, dir / "gpsim.out", 300);
  I2cRun run;
  run.ee_data = testsupport::ReadFile(dir / "gpsim.out");
  std::istringstream in(testsupport::ReadFile(log));
  static const std::regex wrote(R"(Wrote: 0x([0-9A-Fa-f]+) to \S+\(0x([0-9A-Fa-f]+)\))");
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_search(line, m, wrote) && std::stoi(m[2], nullptr, 16) == got)
      run.got.push_back(std::stoi(m[1], nullptr, 16));
  return run;
}

// The value gpsim prints for one EEPROM byte of "<collection>[n]".
int EeByte(const std::string& output, const std::string& collection, int n) {
  const std::regex byte(collection + R"(\[\$)" + std::to_string(n) + R"(\]\s*=\s*\$([0-9A-Fa-f]+))");
  std::smatch m;
  return std::regex_search(output, m, byte) ? std::stoi(m[1], nullptr, 16) : -1;
}

const std::vector<int> kExpected = {0x55, 0, 0, 0, 0, 0x3C, 0xC5, 1, 0x77};

TEST(I2cMaster, EepromOn16F505PinsWithPullUps) {
  testsupport::TempDir dir;
  const Built built = Compile(dir, Program("16F505", "MASTER, SCL=PIN_B0, SDA=PIN_B1", 0x10));
  ASSERT_TRUE(built.ok) << built.messages;
  const std::string setup =
      "module library libgpsim_modules\nmodule load e24xx16b ee\nmodule load pullup pu1\nmodule load pullup pu2\n"
      "node scl\nattach scl portb0 ee.SCL pu1.pin\nnode sda\nattach sda portb1 ee.SDA pu2.pin\n";
  const I2cRun run = RunWithEeprom(*pic12::FindPart("16F505"), built.words, 0x10, setup, "ee.eeData[5]\nee.eeData[6]");
  EXPECT_EQ(run.got, kExpected);
  EXPECT_EQ(EeByte(run.ee_data, "ee.eeData", 5), 0x3C) << run.ee_data;
  EXPECT_EQ(EeByte(run.ee_data, "ee.eeData", 6), 0xC5) << run.ee_data;
}

// The 12CE518's EEPROM in gpsim: the data sheet has SDA on GPIO bit 6 and
// SCL on bit 7, lines the core drives itself (NOFLOAT_HIGH). It takes one
// byte per write; after the address is set again the two bytes are read in
// sequence.
TEST(I2cMaster, InternalEepromOf12CE518) {
  testsupport::TempDir dir;
  const std::string write =
      "  i2c_start();\n  got = i2c_write(0xA0);\n  got = i2c_write(0x0%d);\n"
      "  got = i2c_write(0x%s);\n  i2c_stop();\n  delay_ms(11);\n";
  char first[200], second[200];
  std::snprintf(first, sizeof first, write.c_str(), 5, "3C");
  std::snprintf(second, sizeof second, write.c_str(), 6, "C5");
  const Built built = Compile(dir,
                              "#include <12CE518.h>\n#fuses NOWDT\n#use delay(clock=4000000)\n"
                              "#use i2c(MASTER, SCL=55, SDA=54, NOFLOAT_HIGH)\nint8 got;\n#locate got = 0x10\n"
                              "void main(void) {\n  got = 0x55;\n" +
                                  std::string(first) + second +
                                  "  i2c_start();\n  i2c_write(0xA0);\n  i2c_write(0x05);\n  i2c_stop();\n"
                                  "  i2c_start();\n  i2c_write(0xA1);\n  got = i2c_read();\n  got = i2c_read(0);\n"
                                  "  i2c_stop();\n  i2c_start();\n  got = i2c_write(0xB0);\n  i2c_stop();\n"
                                  "  got = 0x77;\n  while (1) ;\n}\n");
  ASSERT_TRUE(built.ok) << built.messages;
  pic12::Part part = *pic12::FindPart("12C508");  // the same core and memory
  part.name = "12CE518";
  part.gpsimName = "p12ce518";
  const I2cRun run = RunWithEeprom(part, built.words, 0x10, "", "p12ce518.eeData[5]\np12ce518.eeData[6]");
  EXPECT_EQ(run.got, (std::vector<int>{0x55, 0, 0, 0, 0, 0, 0, 0x3C, 0xC5, 1, 0x77}));
  EXPECT_EQ(EeByte(run.ee_data, "p12ce518.eeData", 5), 0x3C) << run.ee_data;
  EXPECT_EQ(EeByte(run.ee_data, "p12ce518.eeData", 6), 0xC5) << run.ee_data;
}

// ---- our simulator with a bus of our own -------------------------------------

constexpr int kScl = 0, kSda = 1;  // PIN_B0 and PIN_B1 of the 16F505

// A 16F505 program at 20 MHz (or `clock`) with one stream on B0/B1; it
// sets `done` (0x1F) last. Its bytes go to `a`, `b`, `c` and `d` (0x10 to
// 0x13).
std::string BusProgram(const std::string& use, const std::string& body, int clock = 20000000) {
  return "#include <16F505.h>\n#fuses NOWDT\n#use delay(clock=" + std::to_string(clock) + ")\n#use i2c(" + use +
         ", SCL=PIN_B0, SDA=PIN_B1)\nint8 a, b, c, d, done;\n#locate a = 0x10\n#locate b = 0x11\n"
         "#locate c = 0x12\n#locate d = 0x13\n#locate done = 0x1F\nvoid main(void) {\n" +
         body + "  done = 1;\n  while (1) ;\n}\n";
}

struct BusRun {
  std::vector<uint8_t> ram;
  int stack_overflows = 0;
};

// Runs the program with the bus on port B until it has set `done` and the
// device has finished.
BusRun RunOnBus(const pic12::ProgramWords& words, pic12::I2cBus& bus) {
  pic12::Simulator sim(*pic12::FindPart("16F505"));
  sim.Load(words);
  sim.Attach(bus.Circuit(6));
  while (sim.cycles < 200000 && (sim.ReadRegister(0x1F) != 1 || !bus.Finished()) && sim.Step()) {}
  return {sim.Ram(), sim.stackOverflows};
}

// A write, a random read through a repeated start (the word address
// written, then the device addressed again for reading without a stop) and
// a missing device; the bus saw each condition and byte, and the clock's
// phases are no shorter than half a bit: at 20 MHz and 100 kHz, 25 cycles.
TEST(I2cMaster, RepeatedStartReadOnOurBus) {
  testsupport::TempDir dir;
  const Built built =
      Compile(dir, BusProgram("MASTER",
                              "  i2c_start();\n  i2c_write(0xA0);\n  i2c_write(0x05);\n  i2c_write(0x3C);\n"
                              "  i2c_write(0xC5);\n  i2c_stop();\n  i2c_start();\n  i2c_write(0xA0);\n"
                              "  i2c_write(0x05);\n  i2c_start();\n  a = i2c_write(0xA1);\n  b = i2c_read();\n"
                              "  c = i2c_read(0);\n  i2c_stop();\n  i2c_start();\n  d = i2c_write(0xB0);\n"
                              "  i2c_stop();\n"));
  ASSERT_TRUE(built.ok) << built.messages;
  pic12::I2cEeprom eeprom(kScl, kSda);
  const BusRun run = RunOnBus(built.words, eeprom);
  ASSERT_EQ(run.ram.at(0x1F), 1) << eeprom.log().Joined();
  EXPECT_EQ(eeprom.log().Joined(), "S A0+ 05+ 3C+ C5+ P S A0+ 05+ Sr A1+ 3C+ C5- P S B0- P");
  EXPECT_EQ(run.ram.at(0x10), 0);  // the device answered its read address
  EXPECT_EQ(run.ram.at(0x11), 0x3C);
  EXPECT_EQ(run.ram.at(0x12), 0xC5);
  EXPECT_EQ(run.ram.at(0x13), 1);  // no acknowledge from a missing device
  EXPECT_EQ(eeprom.memory.at(5), 0x3C);
  EXPECT_EQ(eeprom.memory.at(6), 0xC5);
  EXPECT_GE(eeprom.log().minSclHigh, 25u);
  EXPECT_GE(eeprom.log().minSclLow, 25u);
  EXPECT_EQ(eeprom.log().contentions, 0);
  EXPECT_EQ(run.stack_overflows, 0);
}

struct ClockCase {
  int clock, speed;
};

class I2cClock : public testing::TestWithParam<ClockCase> {};

// The master's clock on our bus, at 100 and 400 kHz from 4 and 20 MHz: no
// bit shorter than the asked rate's period (the shortest high and low
// phases together), no phase shorter than the bus's minimum (standard
// mode: high 4.0 us, low 4.7 us; fast mode: 0.6 and 1.3 us), and the
// transfer intact.
TEST_P(I2cClock, AtMostTheAskedRate) {
  const ClockCase& c = GetParam();
  const bool fast = c.speed > 100000;
  testsupport::TempDir dir;
  const Built built = Compile(dir, BusProgram(fast ? "MASTER, FAST" : "MASTER, SLOW",
                                              "  i2c_start();\n  i2c_write(0xA0);\n  i2c_write(0x05);\n"
                                              "  i2c_write(0x3C);\n  i2c_stop();\n  i2c_start();\n  i2c_write(0xA0);\n"
                                              "  i2c_write(0x05);\n  i2c_start();\n  a = i2c_write(0xA1);\n"
                                              "  b = i2c_read(0);\n  i2c_stop();\n",
                                              c.clock));
  ASSERT_TRUE(built.ok) << built.messages;
  pic12::I2cEeprom eeprom(kScl, kSda);
  const BusRun run = RunOnBus(built.words, eeprom);
  ASSERT_EQ(run.ram.at(0x1F), 1) << eeprom.log().Joined();
  EXPECT_EQ(eeprom.log().Joined(), "S A0+ 05+ 3C+ P S A0+ 05+ Sr A1+ 3C- P");
  EXPECT_EQ(run.ram.at(0x11), 0x3C);
  const double us_per_cycle = 4e6 / c.clock;
  const double high = double(eeprom.log().minSclHigh) * us_per_cycle;
  const double low = double(eeprom.log().minSclLow) * us_per_cycle;
  EXPECT_GE(high + low, 1e6 / c.speed - 1e-9) << "high " << high << " us, low " << low << " us";
  EXPECT_GE(high, fast ? 0.6 : 4.0);
  EXPECT_GE(low, fast ? 1.3 : 4.7);
}

INSTANTIATE_TEST_SUITE_P(Rates, I2cClock,
                         testing::Values(ClockCase{4000000, 100000}, ClockCase{4000000, 400000},
                                         ClockCase{20000000, 100000}, ClockCase{20000000, 400000}),
                         [](const testing::TestParamInfo<ClockCase>& info) {
                           return std::to_string(info.param.clock / 1000000) + "MHz_" +
                                  std::to_string(info.param.speed / 1000) + "kHz";
                         });

// The slave routines against a master that stretches to the slave's pace:
// the slave waits for the start, reads its address and a byte, takes a
// repeated start and its read address, and answers with the byte plus one,
// which the master does not acknowledge.
TEST(I2cSlave, AnswersAScriptedMaster) {
  testsupport::TempDir dir;
  const Built built = Compile(dir, BusProgram("SLAVE, ADDRESS=0xA0",
                                              "  i2c_start();\n  a = i2c_read();\n  b = i2c_read();\n"
                                              "  i2c_start();\n  c = i2c_read();\n  d = i2c_write(b + 1);\n"
                                              "  i2c_stop();\n"));
  ASSERT_TRUE(built.ok) << built.messages;
  pic12::I2cScriptedMaster master(kScl, kSda, 25, 100);
  master.Start();
  master.Write(0xA0);
  master.Write(0x42);
  master.Start();
  master.Write(0xA1);
  master.Read(false);
  master.Stop();
  const BusRun run = RunOnBus(built.words, master);
  ASSERT_EQ(run.ram.at(0x1F), 1) << master.log().Joined();
  EXPECT_EQ(master.log().Joined(), "S A0+ 42+ Sr A1+ 43- P");
  EXPECT_EQ(run.ram.at(0x10), 0xA0);
  EXPECT_EQ(run.ram.at(0x11), 0x42);
  EXPECT_EQ(run.ram.at(0x12), 0xA1);
  EXPECT_EQ(run.ram.at(0x13), 1);
  EXPECT_EQ(master.received, std::vector<uint8_t>{0x43});
  EXPECT_EQ(run.stack_overflows, 0);
}

}  // namespace
