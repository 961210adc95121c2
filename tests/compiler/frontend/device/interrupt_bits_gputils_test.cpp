// The flag, enable and priority bits of the 14-bit and PIC18 interrupt
// tables against gputils' register files of a part of each family.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>

#include "kx_int_tables.h"

using namespace kx;

namespace {

// "REG" -> address and "REG.BIT" -> bit number from a gputils .inc file.
std::map<std::string, unsigned> ReadInc(const std::string& part) {
  // Maps two kinds of key: a bare register name to its address, and "REG.BIT" to the bit's number.
  // A file that can't be opened gives no lines and so an empty map, which Check turns into a
  // failure naming the part.
  std::map<std::string, unsigned> facts;
  std::ifstream in("/usr/share/gputils/header/p" + part + ".inc");
  const std::regex equ(R"(^(\w+)\s+EQU\s+H'([0-9A-Fa-f]+)')");
  const std::regex section(R"(^;-+ (\w+) Bits)");
  std::string line, current;
  std::smatch m;
  // Says which kind of EQU line is being read. The "Register Files" heading turns it on and a
  // "Bits" heading turns it off, so the same EQU syntax can mean an address or a bit number.
  bool registers = false;
  while (std::getline(in, line)) {
    if (line.find("Register Files") != std::string::npos) registers = true;
    if (std::regex_search(line, m, section)) {
      current = m[1];
      registers = false;
      continue;
    }
    // A line with no hexadecimal EQU adds nothing. An EQU before either kind of heading is dropped
    // too, because registers is still false and current still empty.
    if (!std::regex_search(line, m, equ)) continue;
    const unsigned value = unsigned(std::stoul(m[2], nullptr, 16));
    // A register that is defined twice keeps its last address, while emplace keeps the first
    // number of a repeated bit name.
    if (registers) facts[m[1]] = value;
    else if (!current.empty()) facts.emplace(current + "." + std::string(m[1]), value);
  }
  return facts;
}

// One row of expected names. The number n counts from 1, and priority is null where the family has
// no priority bit to compare.
struct Expected {
  unsigned n;
  const char* flag;  // "REG.BIT"
  const char* enable;
  const char* priority;
};

// Joins both facts into one bit address, register * 8 + bit. With INTCON at 0x0B and T0IF at bit 2
// the result is 11 * 8 + 2 = 90.
uint16_t BitAddress(const std::map<std::string, unsigned>& inc, const std::string& reg_bit) {
  const size_t dot = reg_bit.find('.');
  const auto reg = inc.find(reg_bit.substr(0, dot));
  const auto bit = inc.find(reg_bit);
  // Both the register and the bit must be known. 0xFFFF stands for a name the .inc file lacks, so
  // a misspelt row shows up as a mismatch instead of passing as address 0.
  if (reg == inc.end() || bit == inc.end()) return 0xFFFF;
  return uint16_t(reg->second * 8 + bit->second);
}

void Check(char family, const std::string& part, const std::vector<Expected>& cases) {
  const auto inc = ReadInc(part);
  ASSERT_FALSE(inc.empty()) << part;
  const auto& list = FamilyInterrupts(family);
  for (const Expected& c : cases) {
    // The table is indexed from 0, hence n - 1. at() throws when a row names an interrupt past the
    // family's list.
    const InterruptEntry& e = list.at(c.n - 1);
    EXPECT_EQ(e.flag, BitAddress(inc, c.flag)) << e.name << " " << c.flag;
    EXPECT_EQ(e.enable, BitAddress(inc, c.enable)) << e.name << " " << c.enable;
    if (c.priority) {
      EXPECT_EQ(e.priority, BitAddress(inc, c.priority)) << e.name << " " << c.priority;
    }
  }
}

}  // namespace

TEST(InterruptBitsAgainstGputils, MidrangeTableOn16F877A) {
  Check('M', "16f877a",
        {{1, "INTCON.T0IF", "INTCON.T0IE", nullptr},   {2, "INTCON.RBIF", "INTCON.RBIE", nullptr},
         {4, "INTCON.INTF", "INTCON.INTE", nullptr},   {7, "PIR1.ADIF", "PIE1.ADIE", nullptr},
         {9, "PIR1.TXIF", "PIE1.TXIE", nullptr},       {10, "PIR1.RCIF", "PIE1.RCIE", nullptr},
         {11, "PIR1.TMR1IF", "PIE1.TMR1IE", nullptr},  {12, "PIR1.TMR2IF", "PIE1.TMR2IE", nullptr},
         {13, "PIR1.CCP1IF", "PIE1.CCP1IE", nullptr},  {15, "PIR2.CCP2IF", "PIE2.CCP2IE", nullptr},
         {16, "PIR1.SSPIF", "PIE1.SSPIE", nullptr},    {18, "PIR1.PSPIF", "PIE1.PSPIE", nullptr},
         {23, "PIR2.BCLIF", "PIE2.BCLIE", nullptr},    {25, "PIR2.EEIF", "PIE2.EEIE", nullptr},
         {32, "PIR2.CMIF", "PIE2.CMIE", nullptr}});
}

// Rows 7 and 8 take flag, enable and priority all from INTCON3, while row 1 finds its priority in
// INTCON2, so the three registers can't be derived from one another.
TEST(InterruptBitsAgainstGputils, Pic18TableOn18F452) {
  Check('H', "18f452",
        {{1, "INTCON.TMR0IF", "INTCON.TMR0IE", "INTCON2.TMR0IP"}, {3, "PIR1.TMR1IF", "PIE1.TMR1IE", "IPR1.TMR1IP"},
         {4, "PIR1.TMR2IF", "PIE1.TMR2IE", "IPR1.TMR2IP"},        {5, "PIR2.TMR3IF", "PIE2.TMR3IE", "IPR2.TMR3IP"},
         {7, "INTCON3.INT1IF", "INTCON3.INT1IE", "INTCON3.INT1IP"}, {8, "INTCON3.INT2IF", "INTCON3.INT2IE", "INTCON3.INT2IP"},
         {10, "INTCON.RBIF", "INTCON.RBIE", "INTCON2.RBIP"},      {12, "PIR1.ADIF", "PIE1.ADIE", "IPR1.ADIP"},
         {13, "PIR1.RCIF", "PIE1.RCIE", "IPR1.RCIP"},             {14, "PIR1.TXIF", "PIE1.TXIE", "IPR1.TXIP"},
         {15, "PIR1.SSPIF", "PIE1.SSPIE", "IPR1.SSPIP"},          {16, "PIR1.CCP1IF", "PIE1.CCP1IE", "IPR1.CCP1IP"},
         {17, "PIR2.CCP2IF", "PIE2.CCP2IE", "IPR2.CCP2IP"},       {18, "PIR2.BCLIF", "PIE2.BCLIE", "IPR2.BCLIP"},
         {19, "PIR2.LVDIF", "PIE2.LVDIE", "IPR2.LVDIP"},          {24, "PIR2.EEIF", "PIE2.EEIE", "IPR2.EEIP"}});
}
