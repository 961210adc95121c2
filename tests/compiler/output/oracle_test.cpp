// The list file and the symbol map of the acceptance programs against
// outside tools: every code line of the assembler-style listing agrees
// with gpdasm's disassembly of the same HEX file, and the programs, their
// result variables left for the compiler to place, run in gpsim to the
// values g++ computes, read at the addresses the symbol map gives.
#include <filesystem>
#include <regex>
#include <sstream>

#include "acceptance_rig.h"
#include "output_fixture.h"
#include "pic12_parts.h"
#include "run_tool.h"

namespace outputtest {
namespace {

struct ListedProgram {
  const char* name;
  const char* part;
};
const ListedProgram kPrograms[] = {{"statements", "16C54"}, {"copy", "16F505"},     {"logic", "16C54"},
                             {"bits", "16C54"},       {"loops", "12F508"},     {"arrays", "12F509"},
                             {"functions", "12F509"}, {"arith16", "16F505"},   {"structs", "16F505"},
                             {"pointers", "16F57"},   {"consttables", "16F505"}};

// Numbers of an operand text, W as 0 and F as 1: "13,W" and "0x13, 0x0"
// both give {0x13, 0}.
std::vector<long> OperandNumbers(std::string text, bool hex_prefixed) {
  const size_t paren = text.find('(');
  if (paren != std::string::npos) text.erase(paren);
  std::vector<long> numbers;
  static const std::regex item(R"(\b([WF])\b|(0x)?([0-9A-Fa-f]+))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), item); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (m[1].matched) numbers.push_back(m[1] == "W" ? 0 : 1);
    else if (!hex_prefixed || m[2].matched) numbers.push_back(std::stol(m[3], nullptr, 16));
  }
  return numbers;
}

// The code lines of prog.lst (assembler-style layout) against gpdasm of
// prog.hex: address, word, mnemonic and operands; the number checked.
int ListingAgreesWithGpdasm(const testsupport::TempDir& dir, const pic12::Part& part) {
  std::string plain;
  std::istringstream hex(testsupport::ReadFile(dir / "prog.hex"));
  for (std::string line; std::getline(hex, line);)
    if (!line.empty() && line[0] != ';') plain += line + "\n";
  dir.Write("plain.hex", plain);
  EXPECT_EQ(testsupport::RunCaptured({"gpdasm", "-p", "p" + Lower(std::string(part.name)), dir / "plain.hex"},
                                     dir / "gpdasm.txt"),
            0);
  // gpdasm: "00a:  c34  movlw   0x34"
  std::map<long, std::pair<long, std::string>> disassembly;
  static const std::regex gp(R"(^([0-9a-f]+):\s+([0-9a-f]+)\s+(\w+)\s*(.*)$)");
  std::istringstream gp_lines(testsupport::ReadFile(dir / "gpdasm.txt"));
  for (std::string line; std::getline(gp_lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, gp)) disassembly[std::stol(m[1], nullptr, 16)] = {std::stol(m[2], nullptr, 16), m[3].str() + " " + m[4].str()};
  }
  // Our listing: "000A 0C34          00012 MOVLW  34"
  static const std::regex ours(R"(^([0-9A-F]{4}) ([0-9A-F]{4}) {10}\d{4,5} (\w+)\s*(.*?)\r?$)");
  std::istringstream lst(testsupport::ReadFile(dir / "prog.lst"));
  int checked = 0;
  for (std::string line; std::getline(lst, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, ours)) continue;
    const long address = std::stol(m[1], nullptr, 16);
    SCOPED_TRACE(line);
    if (!disassembly.count(address)) {
      ADD_FAILURE() << "gpdasm shows no word there";
      continue;
    }
    const auto& [word, text] = disassembly[address];
    EXPECT_EQ(std::stol(m[2], nullptr, 16), word);
    const std::string mnemonic = text.substr(0, text.find(' '));
    EXPECT_EQ(Lower(m[3].str()), mnemonic);
    EXPECT_EQ(OperandNumbers(m[4], false), OperandNumbers(text.substr(mnemonic.size()), true));
    ++checked;
  }
  return checked;
}

TEST_F(OutputTest, ListedCodeAgreesWithGpdasm) {
  for (const ListedProgram& p : kPrograms) {
    SCOPED_TRACE(p.name);
    const pic12::Part& part = *pic12::FindPart(p.part);
    Options o;
    o.list_format = 1;
    ASSERT_EQ(Compile(DeviceLine(part) + ProgramSource(p.name), o), 186) << Read("prog.err");
    EXPECT_GT(ListingAgreesWithGpdasm(dir, part), 10);
  }
}

// A user memory space of two ranges: each of its blocks in the symbol map
// lists only the variables of its range. A definition after its prototype
// keeps the prototype's parameters: each stands once in the map.
const char kSpaces[] = R"(#device PIC16F505
int8 add(int8 x, int8 y);
int8 seen;
void ext_read(int32 address, int8* data, int8 count) {
  *data = seen;
}
void ext_write(int32 address, int8* data, int8 count) {
  seen = *data;
}
addressmod(ext, ext_read, ext_write, 0x10, 0x13, 0x40, 0x4F);
ext int8 e1;
ext int16 e2;
ext int8 e3;
ext int16 e4;
int8 sum;
int8 add(int8 x, int8 y) {
  return x + y;
}
void main() {
  e1 = 7;
  e4 = 9;
  sum = add(seen, 3);
}
)";

TEST_F(OutputTest, TwoRangeSpaceAndAPrototypesParameters) {
  Options o;
  o.list_format = 1;
  ASSERT_EQ(Compile(kSpaces, o), 186) << Read("prog.err");
  ExpectGolden("prog.sym", "spaces.sym");
  ExpectGolden("prog.lst", "spaces.lst");
  EXPECT_GT(ListingAgreesWithGpdasm(dir, *pic12::FindPart("16F505")), 10);
}

TEST_F(OutputTest, UnlocatedResultsRunInGpsimAtTheirSymbolMapAddresses) {
  int runs = 0;
  for (const ListedProgram& p : kPrograms) {
    const pic12::Part& part = *pic12::FindPart(p.part);
    if (part.gpsimName.empty()) continue;
    SCOPED_TRACE(p.name);
    const std::string source = ProgramSource(p.name);
    const std::vector<acceptance::LocatedVariable> located = acceptance::LocatedVariables(source);
    // Only #locate lines go: a #byte line declares its variable.
    static const std::regex locate(R"((^|\n)[ \t]*#[ \t]*locate[^\n]*)");
    const std::string unlocated = std::regex_replace(source, locate, "$1");
    if (unlocated == source) continue;
    ASSERT_EQ(Compile(DeviceLine(part) + unlocated), 186) << Read("prog.err");
    std::vector<acceptance::LocatedVariable> placed;
    for (const acceptance::LocatedVariable& v : located) {
      const int address = SymbolAddress(Read("prog.sym"), v.name);
      ASSERT_GE(address, 0) << v.name << " not in the symbol map";
      placed.push_back({v.name, uint16_t(address)});
    }
    acceptance::ExpectedRam expected;
    std::string error;
    ASSERT_TRUE(acceptance::ComputeOnHost(source, placed, dir.MakeDir(std::string("host_") + p.name), expected, error))
        << error;
    pic12::ProgramWords all, words;
    ASSERT_TRUE(pic12::ReadInhx8m(Read("prog.hex"), all, error)) << error;
    for (const auto& [a, w] : all)
      if (a < uint32_t(part.programWords)) words[a] = w;
    pic12::RunResult result;
    ASSERT_TRUE(acceptance::RunToEnd(part, words, result, error)) << error;
    EXPECT_EQ(acceptance::CompareRam(expected, result.ram), "");
    ++runs;
  }
  EXPECT_GE(runs, 5);
}

}  // namespace
}  // namespace outputtest
