// I2C streams through the command-line compiler, judged by gpsim's serial
// EEPROM module e24xx16b with pull-ups on two 16F505 pins (lines floating
// high). Bytes written are read back by the program and found in the
// EEPROM's memory; a missing device answers with no acknowledge.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pic12_compile.h"
#include "pic12_gpsim.h"
#include "pic12_parts.h"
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

}  // namespace
