// GETENV against gputils' register files and linker scripts for every
// 12-bit part the device descriptions hold, and its syntax errors.
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "output/kx_out_getenv.h"
#include "output_fixture.h"

namespace outputtest {
namespace {

// gputils' view of one part: register addresses, pins ("B3") and the sizes
// of program memory (unprotected code pages) and of the data flash.
struct GputilsPart {
  // Two names for one address are two entries here; the test that reads this map groups them by
  // address again.
  std::map<std::string, long> registers;
  // Holds only pins the part has, so a missing key means no such pin.
  std::map<std::string, bool> pins;
  long program_words = 0;
  // Stays 0 when the linker script has no page named flashdata.
  long data_bytes = 0;
};

// Reads the header for registers and pins, then the linker script for sizes. The caller checks
// first that both files exist.
GputilsPart ReadGputils(const std::string& part) {
  GputilsPart g;
  const std::string inc = testsupport::ReadFile("/usr/share/gputils/header/p" + Lower(part) + ".inc");
  static const std::regex equ(R"(^(\w+)\s+EQU\s+H'([0-9A-Fa-f]+)')"), bits(R"(^;-+ (\w+) Bits)");
  std::istringstream lines(inc);
  bool in_registers = false;
  std::string port;
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    // Collection starts at this heading and stops at the first "Bits" heading, so that bit numbers
    // defined further down are not taken for register addresses.
    if (line.find("Register Files") != std::string::npos) in_registers = true;
    if (std::regex_search(line, m, bits)) {
      in_registers = false;
      port = m[1];
      continue;
    }
    if (!std::regex_search(line, m, equ)) continue;
    const long value = std::stol(m[2], nullptr, 16);
    if (in_registers) g.registers[m[1]] = value;
    // The count check also keeps the lookup by operator[] below from adding a register that was
    // never defined.
    if (port.empty() || !g.registers.count(port)) continue;
    const bool gpio = port == "GPIO";
    if (!gpio && !(port.size() == 5 && port.starts_with("PORT"))) continue;
    // GPIO takes its letter from its address: 5 gives A and 6 gives B. PORTB gives its own last
    // letter.
    const char letter = gpio ? char('A' + g.registers[port] - 5) : port.back();
    // The number in the name must equal the value: RB3 with value 3 records "B3", while another
    // name for the same bit is passed over.
    if (m[1] == (gpio ? std::string("GP") : std::string("R") + port.back()) + std::to_string(value))
      g.pins[std::string(1, letter) + std::to_string(value)] = true;
  }
  const std::string lkr = testsupport::ReadFile("/usr/share/gputils/lkr/" + Lower(part) + "_g.lkr");
  static const std::regex page(R"(CODEPAGE\s+NAME=(\S+)\s+START=(0x[0-9A-Fa-f]+)\s+END=(0x[0-9A-Fa-f]+)\s*(PROTECTED)?)");
  std::istringstream lkr_lines(lkr);
  for (std::string line; std::getline(lkr_lines, line);) {
    std::smatch m;
    if (!line.starts_with("CODEPAGE") || !std::regex_search(line, m, page)) continue;
    // END is inclusive, hence the 1: 0x000 to 0x1FF is 0x200, or 512 words.
    const long size = std::stol(m[3], nullptr, 16) - std::stol(m[2], nullptr, 16) + 1;
    if (m[1] == "flashdata") g.data_bytes = size;
    else if (!m[4].matched) g.program_words += size;
  }
  return g;
}

TEST_F(OutputTest, GetenvAgreesWithGputilsForEvery12BitPart) {
  int parts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SUITE_SOURCE_DIR "/data/devices")) {
    const std::string name = entry.path().stem().string();
    if (!name.starts_with("PIC")) continue;
    const std::string part = name.substr(3);
    if (!std::filesystem::exists("/usr/share/gputils/header/p" + Lower(part) + ".inc") ||
        !std::filesystem::exists("/usr/share/gputils/lkr/" + Lower(part) + "_g.lkr"))
      continue;
    // This compile also selects the part: the GETENV_VALUE calls below take no part argument.
    if (Compile("#device " + name + "\nvoid main() { }\n") != 186) continue;  // not a 12-bit part
    SCOPED_TRACE(part);
    ++parts;
    const GputilsPart g = ReadGputils(part);
    EXPECT_EQ(lusk::GETENV_VALUE("PROGRAM_MEMORY"), std::to_string(g.program_words));
    // The serial EEPROM inside the 12CE5xx packages is outside gputils' map.
    if (part.find("CE") == std::string::npos) {
      EXPECT_EQ(lusk::GETENV_VALUE("DATA_EEPROM"), std::to_string(g.data_bytes));
    }
    // gputils gives some registers a second name: one of the names of
    // each address must find it.
    std::map<long, std::string> found;
    // An empty name marks an address no name has matched yet. A match overwrites it, while emplace
    // leaves an existing entry alone, so a later failing name cannot undo a match.
    for (const auto& [reg, address] : g.registers) {
      // W and F are the destination operands 0 and 1, not registers.
      if (reg == "INDF" || reg == "W" || reg == "F") continue;
      char text[16];
      std::snprintf(text, sizeof text, "0x%03lX", address);
      if (lusk::GETENV_VALUE("SFR:" + reg) == text) found[address] = reg;
      else found.emplace(address, "");
    }
    for (const auto& [address, name] : found) EXPECT_FALSE(name.empty()) << "register at " << address;
    // Pins the part lacks are asked for too and must answer "0".
    for (char letter = 'A'; letter <= 'E'; ++letter)
      for (int bit = 0; bit < 8; ++bit) {
        const std::string pin = std::string(1, letter) + char('0' + bit);
        EXPECT_EQ(lusk::GETENV_VALUE("PIN:" + pin), g.pins.count(pin) ? "1" : "0") << pin;
      }
  }
  // Parts without gputils files are skipped silently, so without this count the test would pass
  // having compared nothing.
  EXPECT_GT(parts, 20);
}

TEST_F(OutputTest, GetenvInSourceAndItsSyntaxErrors) {
  const std::string head = "#device PIC16F505\nint16 x;\nvoid main() {\n  x = ";
  struct Case {
    const char* call;
    uint16_t raise;
  };
  // Keys ignore case, and an unknown key still compiles; only malformed calls raise an error.
  for (const Case& c : {Case{"GETENV(\"program_memory\")", 186}, Case{"GETENV(PROGRAM_MEMORY)", 21},
                        Case{"GETENV(\"PROGRAM_MEMORY)", 3}, Case{"GETENV(\"PROGRAM_MEMORY\" 1)", 26},
                        Case{"GETENV(\"NO_SUCH_KEY\")", 186}}) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(Compile(head + c.call + ";\n}\n"), c.raise) << Read("prog.err");
  }
  // These values belong to the last case above, which compiles without error.
  EXPECT_EQ(lusk::GETENV_VALUE("PROGRAM_MEMORY"), "1024");
  // A text value carries its own quotes, unlike the numbers.
  EXPECT_EQ(lusk::GETENV_VALUE("DEVICE"), "\"PIC16F505\"");
  EXPECT_EQ(lusk::GETENV_VALUE("BITS_PER_INSTRUCTION"), "12");
  EXPECT_EQ(lusk::GETENV_VALUE("UART3_TX"), "0");
  EXPECT_EQ(lusk::GETENV_VALUE("CLOCK"), "0");
  EXPECT_EQ(lusk::GETENV_VALUE("NO_SUCH_KEY"), "0");
}

// CLOCK is the frequency #use delay set, in source and after the compile;
// without #use delay it stays 0.
TEST_F(OutputTest, GetenvClockFollowsUseDelay) {
  for (const auto& [use, clock] : {std::pair{"#use delay(clock=20MHz)\n", "20000000"},
                                   std::pair{"#use delay(clock=32768)\n", "32768"}, std::pair{"", "0"}}) {
    SCOPED_TRACE(use);
    // A wrong value in the preprocessor reaches #error and changes the raise code. The division
    // keeps the run-time value within int16: 20000000 / 1000 is 20000.
    const std::string source = std::string("#device PIC16F505\n") + use +
                               "#if GETENV(\"CLOCK\") != " + clock + "\n#error wrong clock\n#endif\n"
                               "int16 x;\nvoid main() {\n  x = GETENV(\"CLOCK\") / 1000;\n}\n";
    EXPECT_EQ(Compile(source), 186) << Read("prog.err");
    EXPECT_EQ(lusk::GETENV_VALUE("CLOCK"), clock);
  }
}

}  // namespace
}  // namespace outputtest
