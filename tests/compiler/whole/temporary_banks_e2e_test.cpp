// Where a function's temporaries lie. On a part with several RAM banks a
// temporary in another bank than the variables beside it costs a bank
// select at every switch; the compiler puts them in the bytes every bank
// shares or in the bank the function works on, where RAM allows. The
// programs are compiled through Vixc, run in gpsim to the end of main()
// and their located results compared with what gcc computes.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "acceptance_rig.h"
#include "temp_dir.h"

namespace {

using namespace acceptance;

// Every variable in bank 0: results placed at 0x10, an array of
// structures with one-bit members right behind them, so that bank 0 keeps
// only a byte or two for main's locals and temporaries.
const char kBankZeroProgram[] =
    "struct channel {\n  int1 on;\n  int1 busy;\n  int8 level;\n};\n"
    "int8 r[6];\n"
    "#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
    "struct channel d[4];\n"
    "void main(void) {\n"
    "  int8 i;\n"
    "  for (i = 0; i < 4; i++) {\n"
    "    d[i].on = i & 1;\n    d[i].busy = i > 1;\n    d[i].level = i + 7;\n"
    "  }\n"
    "  r[0] = d[0].on + d[0].busy * 2 + d[1].on * 4;\n"
    "  r[1] = (d[0].level ^ d[1].level) + (d[1].level & d[2].level) - (d[3].level | 3);\n"
    "  for (i = 0; i < 4; i++) d[i].on = !d[i].on;\n"
    "  r[2] = 0;\n"
    "  for (i = 0; i < 4; i++) r[2] = (r[2] << 1) | d[i].on;\n"
    "  r[3] = (r[0] + r[1]) - (r[2] ^ d[1].level) + (r[0] & 5);\n"
    "  r[4] = d[3].level - d[0].level;\n"
    "  r[5] = r[1] ^ r[3];\n"
    "}\n";

// The addresses the symbol file gives main's temporaries.
std::vector<unsigned> TemporaryAddresses(const std::string& symbol_file) {
  std::ifstream in(symbol_file);
  std::vector<unsigned> addresses;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string address, name;
    if (fields >> address >> name && name.rfind("main.@SCRATCH", 0) == 0)
      addresses.push_back(unsigned(std::stoul(address, nullptr, 16)));
  }
  return addresses;
}

// BCF/BSF of FSR's bank bits (5 and 6).
int BankSelects(const pic12::ProgramWords& words) {
  int count = 0;
  for (const auto& [address, word] : words)
    if (word == 0x4A4 || word == 0x5A4 || word == 0x4C4 || word == 0x5C4) ++count;
  return count;
}

TEST(TemporaryBanks, LeaveTheRightValuesOnOneBankAndFourBanks) {
  for (const char* part : {"16F505", "16F57"}) {
    testsupport::TempDir dir;
    EXPECT_EQ(RunLikeTheHost(kBankZeroProgram, *pic12::FindPart(part), Route::Vixc, dir.path()), "") << part;
  }
}

// On the 16F57 main's temporaries go to the shared bytes and bank 0's last
// byte, not to bank 1 (they went there behind main's locals, with a bank
// select before and after each use).
TEST(TemporaryBanks, GoWhereTheVariablesAreOnTheFourBankPart) {
  testsupport::TempDir dir;
  pic12::ProgramWords words;
  ASSERT_EQ(RunLikeTheHost(kBankZeroProgram, *pic12::FindPart("16F57"), Route::Vixc, dir.path(), &words), "");
  const std::vector<unsigned> temporaries = TemporaryAddresses(dir.path() + "/prog.sym");
  ASSERT_FALSE(temporaries.empty());
  for (unsigned address : temporaries) EXPECT_LT(address, 0x20u) << "a temporary at 0x" << std::hex << address;
  EXPECT_LE(BankSelects(words), 10);
}

// Arrays in banks 0 and 2, main's locals in another: element reads and
// writes at run-time indices, a pointer chosen at run time and calls
// between the accesses.
const char kElementBanksProgram[] =
    "int8 r[6];\n"
    "int8 a[8];\n"
    "int8 b[6];\n"
    "#ifdef __LUSK__\n"
    "#locate r = 0x10\n"
    "#locate a = 0x16\n"
    "#locate b = 0x50\n"
    "#endif\n"
    "int8 twice(int8 x) { return x + x; }\n"
    "void main(void) {\n"
    "  int8 i, s, t, *p;\n"
    "  for (i = 0; i < 8; i++) a[i] = i * 3 + 1;\n"
    "  for (i = 0; i < 6; i++) b[i] = 40 - i;\n"
    "  s = 0;\n"
    "  for (i = 0; i < 6; i++) {\n"
    "    s += a[i];\n"
    "    s ^= b[i];\n"
    "    t = a[i + 1] - b[i];\n"
    "    s += t;\n"
    "  }\n"
    "  r[0] = s;\n"
    "  p = (s & 1) ? a : b;\n"
    "  s = 0;\n"
    "  for (i = 0; i < 6; i++) s += p[i] + twice(a[i]);\n"
    "  r[1] = s;\n"
    "  for (i = 0; i < 6; i++) b[i] += a[7 - i];\n"
    "  r[2] = b[0] ^ b[5] ^ twice(b[3]);\n"
    "  s = 0;\n"
    "  for (i = 0; i < 6; i++)\n"
    "    if (a[i] > 5 && b[i] < 40) s += a[i] - b[i];\n"
    "  r[3] = s;\n"
    "  r[4] = a[r[0] & 7] + b[r[1] % 6];\n"
    "  r[5] = t;\n"
    "}\n";

// After FSR is loaded with the address of an element of an array lying in
// one bank, that bank is the one selected: a local of another bank needs
// only the bits that differ written, one of the same bank none (the
// program took 67 selects before).
TEST(TemporaryBanks, ElementAddressesSelectTheirArraysBank) {
  for (const char* part : {"16F57", "16F505"}) {
    testsupport::TempDir dir;
    pic12::ProgramWords words;
    ASSERT_EQ(RunLikeTheHost(kElementBanksProgram, *pic12::FindPart(part), Route::Vixc, dir.path(), &words), "")
        << part;
    EXPECT_LE(BankSelects(words), 59) << part;
  }
}

}  // namespace
