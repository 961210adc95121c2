// Where a program's variables and a function's temporaries lie. On a part
// with several RAM banks a variable in another bank than the variables
// beside it costs a bank select at every switch; the compiler puts the
// busiest globals in the bytes every bank shares and in bank 0 with the
// locals behind them, arrays reached through FSR at the top of RAM, and
// temporaries in the shared bytes or in the bank the function works on,
// where RAM allows. The programs are compiled through Vixc, run in gpsim
// to the end of main() and their located results compared with what gcc
// computes.
#include <gtest/gtest.h>

#include <algorithm>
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

// The addresses the symbol file gives the names that begin with `prefix`.
std::vector<unsigned> AddressesOf(const std::string& symbol_file, const std::string& prefix) {
  std::ifstream in(symbol_file);
  std::vector<unsigned> addresses;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string address, name;
    if (fields >> address >> name && name.rfind(prefix, 0) == 0)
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

// Runs the program through Vixc on the 16F57 and the 16F505: gcc's values,
// and at most `most` bank selects on each.
void ExpectHostsValuesWithAtMostSelects(const char* program, int most) {
  for (const char* part : {"16F57", "16F505"}) {
    testsupport::TempDir dir;
    pic12::ProgramWords words;
    ASSERT_EQ(RunLikeTheHost(program, *pic12::FindPart(part), Route::Vixc, dir.path(), &words), "") << part;
    EXPECT_LE(BankSelects(words), most) << part;
  }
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
  const std::vector<unsigned> temporaries = AddressesOf(dir.path() + "/prog.sym", "main.@SCRATCH");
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
// program took 67 selects before; a call between an element's FSR load
// and the access behind it leaves the bank unknown).
TEST(TemporaryBanks, ElementAddressesSelectTheirArraysBank) {
  ExpectHostsValuesWithAtMostSelects(kElementBanksProgram, 60);
}

// Ways FSR's save byte may come to hold another pointer than the element
// address last loaded into it, while the selected bank is taken from that
// load: each program loads an element's address of an array in bank 0 and
// then something else runs before the next access through FSR or to bank
// 0. Arrays at 0x10 (bank 0) and 0x50 (bank 2).
const char kElementBanksPrelude[] =
    "int8 r[4];\n"
    "int8 a[6];\n"
    "int8 b[6];\n"
    "#ifdef __LUSK__\n"
    "#locate r = 0x10\n"
    "#locate a = 0x14\n"
    "#locate b = 0x50\n"
    "#endif\n"
    "int8 bump(int8 j) {\n"
    "  b[j] += 3;\n"
    "  return b[j] ^ a[j];\n"
    "}\n"
    "void fill(void) {\n"
    "  int8 i;\n"
    "  for (i = 0; i < 6; i++) {\n"
    "    a[i] = i * 7 + 1;\n"
    "    b[i] = 90 - i * 5;\n"
    "  }\n"
    "}\n";

struct ElementBanksCase {
  const char* title;
  const char* main;
};

const ElementBanksCase kElementBanksCases[] = {
    // The 32-bit remainder routine leaves its result's address in the save
    // byte (bank 3 on the 16F505); the OR into the structure behind it
    // went to bank 3.
    {"a routine's result read through FSR",
     "struct rec {\n  signed int8 f0[3];\n  int16 f1;\n  signed int32 f2;\n};\n"
     "struct rec g;\n"
     "signed int16 k;\n"
     "void main(void) {\n"
     "  fill();\n"
     "  g.f1 = 0x9CCD;\n  g.f2 = 0x7FFFFFFF;\n  k = 0x7FFF;\n"
     "  g.f0[k & 1] = k;\n"
     "  g.f2 |= ~((int32)126 % ((int32)g.f1 | 1));\n"
     "  r[0] = g.f2;\n  r[1] = g.f2 >> 16;\n  r[2] = g.f2 >> 24;\n  r[3] = g.f0[1];\n"
     "}\n"},
    {"a product through a routine between",
     "void main(void) {\n"
     "  int8 i;\n"
     "  fill();\n"
     "  for (i = 0; i < 6; i++) a[i] = (i + 3) * b[i];\n"
     "  r[0] = a[1] ^ a[5];\n  r[1] = a[2] + b[3];\n  r[2] = a[0];\n  r[3] = b[5];\n"
     "}\n"},
    {"a pointer load between",
     "void main(void) {\n"
     "  int8 i, *p;\n"
     "  fill();\n"
     "  i = a[1] & 3;\n  p = b + i;\n"
     "  a[i] = *p + a[i + 1];\n"
     "  a[i + 1] ^= *p;\n"
     "  r[0] = a[i];\n  r[1] = a[i + 1];\n  r[2] = *p;\n  r[3] = i;\n"
     "}\n"},
    {"a call between",
     "void main(void) {\n"
     "  int8 i;\n"
     "  fill();\n"
     "  i = a[0] + 1;\n"
     "  a[i] = bump(i + 1) + a[i + 1];\n"
     "  r[0] = a[i];\n  r[1] = b[i + 1];\n  r[2] = a[i] + bump(i);\n  r[3] = b[i];\n"
     "}\n"},
    {"a loop back edge and a join of paths",
     "void main(void) {\n"
     "  int8 i, j, s;\n"
     "  fill();\n"
     "  s = 0;\n"
     "  for (i = 0; i < 6; i++) {\n"
     "    j = 5 - i;\n"
     "    a[i] += (s & 1) ? b[j] : 1;\n"
     "    s += a[i];\n"
     "    b[j] ^= s;\n"
     "  }\n"
     "  r[0] = s;\n  r[1] = a[2] ^ b[4];\n  r[2] = a[5] + b[0];\n  r[3] = j;\n"
     "}\n"},
};

TEST(TemporaryBanks, ElementBanksHoldAcrossWhatMayMoveFsr) {
  std::vector<ProgramOnPart> programs;
  for (const char* part : {"16F505", "16F57"})
    for (const ElementBanksCase& c : kElementBanksCases)
      programs.push_back({std::string(kElementBanksPrelude) + c.main, c.title, part});
  for (const std::string& outcome : RunEachThroughTheLibrary(programs)) EXPECT_EQ(outcome, "");
}

}  // namespace

namespace {

std::string AcceptanceProgram(const std::string& name) {
  std::ifstream in(std::string(ACCEPTANCE_DIR) + "/programs/" + name + ".c");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A key scanner: counters, flags and a ring buffer's indices the code
// names all the time, a row array the scans fill at run-time indices, the
// functions' loop counters. Right on four banks, two and eight; on the
// 16F57 the busy globals share bank 0 with the locals (61 bank selects
// while every global came in declaration order and every local above
// them). On the eight-bank 16F59 the arrays lie in the first four banks,
// so that the way back from them clears two FSR bank bits, not three.
TEST(VariableBanks, BusyGlobalsShareTheLocalsBank) {
  const std::string program = AcceptanceProgram("keyqueue");
  ASSERT_FALSE(program.empty());
  for (const char* part : {"16F57", "16F505", "16F59"}) {
    testsupport::TempDir dir;
    pic12::ProgramWords words;
    ASSERT_EQ(RunLikeTheHost(program, *pic12::FindPart(part), Route::Vixc, dir.path(), &words), "") << part;
    if (std::string(part) == "16F57") EXPECT_LE(BankSelects(words), 50);
    if (std::string(part) != "16F59") continue;
    for (const char* array : {"rows", "queue"}) {
      const std::vector<unsigned> addresses = AddressesOf(dir.path() + "/prog.sym", array);
      ASSERT_FALSE(addresses.empty()) << array;
      EXPECT_LT(addresses.front(), 0x80u) << array;
    }
    const auto program_words =
        std::count_if(words.begin(), words.end(), [](const auto& word) { return word.first < 0x800; });
    EXPECT_LE(program_words, 285);
  }
}

// An array the code reaches only through FSR, at the top of RAM, would
// leave main's three arrays of a bank each one bank short: the variables
// then lie in declaration order (the program was refused for want of RAM).
TEST(VariableBanks, DeclarationOrderWhereTheBusiestFirstFindsNoRoom) {
  const char program[] =
      "int8 r[4];\n"
      "#ifdef __LUSK__\n#locate r = 0x10\n#endif\n"
      "int8 hist[10];\n"
      "int8 k;\n"
      "void main(void) {\n"
      "  int8 n, x[16], y[16], z[16];\n"
      "  for (n = 0; n < 16; n++) { x[n] = n; y[n] = n * 3; z[n] = n ^ 0x55; }\n"
      "  for (n = 0; n < 10; n++) hist[n] = x[n] + y[15 - n];\n"
      "  k = 0;\n"
      "  for (n = 0; n < 16; n++) k += z[n] ^ y[n];\n"
      "  r[0] = k;\n  r[1] = hist[n & 7];\n  r[2] = x[k & 15];\n  r[3] = z[hist[k & 3] & 15];\n"
      "}\n";
  testsupport::TempDir dir;
  EXPECT_EQ(RunLikeTheHost(program, *pic12::FindPart("16F57"), Route::Vixc, dir.path()), "");
}

// More busy globals than bank 0 holds beside the locals: the helpers'
// parameters and locals go in the bank of the globals they work on (with
// the globals first they went to bank 1, behind every global, and the
// program took 60 bank selects).
const char kHelpersOnGlobalsProgram[] =
    "int8 r[6];\n"
    "#ifdef __LUSK__\n#locate r = 0x50\n#endif\n"
    "int16 total, last, swing;\n"
    "int8 count, peak, errors, mode, level, step, hits, misses, spare;\n"
    "int8 hist[8];\n"
    "int16 scale(int16 v, int8 k) {\n"
    "  total += v;\n  if (v > last) peak++;\n  swing += v - last;\n  last = v;\n"
    "  return (v >> 1) + k;\n"
    "}\n"
    "void note(int8 x) {\n"
    "  hist[x & 7]++;\n  count++;\n  if (x > 200) errors++;\n"
    "  if (x & 1) hits++; else misses++;\n"
    "}\n"
    "void main(void) {\n"
    "  int8 i;\n  int16 v;\n"
    "  total = 0; last = 0; swing = 0; count = 0; peak = 0; errors = 0; hits = 0; misses = 0;\n"
    "  mode = 3; level = 10; step = 7; spare = 0;\n"
    "  for (i = 0; i < 8; i++) hist[i] = 0;\n"
    "  for (i = 0; i < 20; i++) {\n"
    "    v = scale((int16)i * 37 + level, step);\n"
    "    note((int8)v + i * 11);\n"
    "    level += mode;\n    if (level > 40) level -= 30;\n"
    "  }\n"
    "  r[0] = total; r[1] = total >> 8; r[2] = peak + errors; r[3] = hist[3] ^ hist[5];\n"
    "  r[4] = (int8)swing + hits; r[5] = count + misses;\n"
    "}\n";

TEST(VariableBanks, LocalsLieInTheBankOfTheGlobalsTheirFunctionsWorkOn) {
  for (const char* part : {"16F57", "16F505"}) {
    testsupport::TempDir dir;
    pic12::ProgramWords words;
    ASSERT_EQ(RunLikeTheHost(kHelpersOnGlobalsProgram, *pic12::FindPart(part), Route::Vixc, dir.path(), &words), "")
        << part;
    const std::string symbols = dir.path() + "/prog.sym";
    for (const char* local : {"scale.v", "note.x", "MAIN.i"}) {
      ASSERT_EQ(AddressesOf(symbols, local).size(), 1u) << local;
      EXPECT_EQ(AddressesOf(symbols, local)[0] / 0x20, AddressesOf(symbols, "total")[0] / 0x20) << part << " " << local;
    }
    EXPECT_LE(BankSelects(words), 40) << part;
  }
}

// Two helpers work on busy globals while copies of the results and idle
// bytes fill the banks: once every variable has its place, globals move to
// (or change places with globals of their size in) the bank their code
// works in; placed as they first fell, the program took 49 bank selects.
const char kBusyAndIdleGlobalsProgram[] =
    "int8 r[8];\n"
    "#ifdef __LUSK__\n"
    "#locate r = 0x70\n"
    "#endif\n"
    "int16 vmin, vmax, vsum, last;\n"
    "int16 s_min, s_max, s_sum, s_last;\n"
    "int8 count, flags, seen, hits, misses, spare1, spare2, spare3, spare4, spare5;\n"
    "int8 s_count, s_flags;\n"
    "int8 table[10];\n"
    "void track(int16 v) {\n"
    "  if (v < vmin) vmin = v;\n"
    "  if (v > vmax) vmax = v;\n"
    "  vsum += v;\n"
    "  last = v;\n"
    "  count++;\n"
    "}\n"
    "void tally(int8 x) {\n"
    "  if (x & 1) hits++; else misses++;\n"
    "  flags ^= x;\n"
    "  seen = x;\n"
    "}\n"
    "void main(void) {\n"
    "  int8 i;\n"
    "  vmin = 0xFFFF; vmax = 0; vsum = 0; count = 0; flags = 0; hits = 0; misses = 0;\n"
    "  spare1 = spare2 = spare3 = spare4 = spare5 = 0;\n"
    "  for (i = 0; i < 10; i++) table[i] = i * 37 + 5;\n"
    "  for (i = 0; i < 10; i++) { track((int16)table[i] * 13 + i); tally(table[i]); }\n"
    "  s_min = vmin; s_max = vmax; s_sum = vsum; s_last = last; s_count = count; s_flags = flags;\n"
    "  r[0] = s_min; r[1] = s_max >> 8; r[2] = s_sum; r[3] = s_sum >> 8; r[4] = s_last + s_count;\n"
    "  r[5] = s_flags; r[6] = hits + misses + seen; r[7] = spare1 + spare2 + spare3 + spare4 + spare5;\n"
    "}\n";

TEST(VariableBanks, GlobalsMoveToTheBankTheirCodeWorksIn) {
  ExpectHostsValuesWithAtMostSelects(kBusyAndIdleGlobalsProgram, 42);
}

// Elements stored from a function's result: the element's address is kept
// in a temporary across the call and loaded into FSR behind it, and the
// arrays then lie where the loops' other bytes are, with no bank select
// after each store (placed as they were, the arrays lay in banks 2 and 3
// with 13 selects).
const char kElementsFromCallsProgram[] =
    "int8 r[6];\n"
    "#ifdef __LUSK__\n#locate r = 0x70\n#endif\n"
    "int8 raw[6], smooth[6];\n"
    "int8 hour, gain;\n"
    "int8 sensor(int8 n) { int8 v; v = n * 3 + hour; if (v > 200) v -= 90; return v; }\n"
    "int8 scale(int8 x) { return (x >> 1) + gain; }\n"
    "void sample(void) { int8 i; for (i = 0; i < 6; i++) raw[i] = sensor(i); }\n"
    "void filter(void) { int8 i; for (i = 0; i < 6; i++) smooth[i] = scale(raw[i]); }\n"
    "void main(void) {\n"
    "  int8 i;\n"
    "  hour = 7; gain = 3;\n"
    "  sample(); filter();\n"
    "  for (i = 0; i < 6; i++) r[i] = smooth[i] + raw[i];\n"
    "}\n";

TEST(VariableBanks, ElementsStoredFromCallsNeedNoSelectBehindThem) {
  ExpectHostsValuesWithAtMostSelects(kElementsFromCallsProgram, 4);
}

// The bank selects of straight code that set a bank bit to the value the
// code before it already gave it (no jump target, skip, call or write of
// FSR between), as addresses.
std::vector<unsigned> SelectsAlreadyMade(const pic12::ProgramWords& words) {
  std::vector<bool> target(0x1000, false);
  for (const auto& [address, word] : words) {
    const unsigned k = (word & 0xE00) == 0xA00 ? word & 0x1FF : (word & 0xF00) == 0x900 ? word & 0xFF : 0x1000;
    for (unsigned page = 0; k < 0x1000 && page < 0x1000; page += 0x200) target[page | k] = true;
  }
  auto skip = [](unsigned w) { return (w & 0xC00) == 0x600 || (w & 0xFC0) == 0x2C0 || (w & 0xFC0) == 0x3C0; };
  std::vector<unsigned> found;
  int known[2] = {-1, -1};
  unsigned last = 0xFFFF, before = 0xFFFF, previous = 0;
  for (const auto& [address, word] : words) {
    const bool straight = address == last + 1 && !target[address & 0xFFF] && !skip(previous) &&
                          (word & 0xE00) != 0xA00 && (previous & 0xF00) != 0x900 && (previous & 0xF00) != 0x800 &&
                          (previous & 0xE00) != 0xA00;
    if (!straight) known[0] = known[1] = -1;
    const bool select = (word & 0xE1F) == 0x404 && ((word >> 5) & 7) >= 5 && ((word >> 5) & 7) <= 6;
    if (select) {
      const int bit = int((word >> 5) & 7) - 5, value = (word & 0x100) ? 1 : 0;
      if (known[bit] == value && !skip(before)) found.push_back(address);
      known[bit] = value;
    } else if ((word & 0xC1F) == 0x004 && (word & 0x020 || (word & 0xFE0) == 0x020)) {
      known[0] = known[1] = -1;
    }
    before = previous;
    previous = word;
    last = address;
  }
  return found;
}

// Words packed from bytes: a select that went because its bit was set again
// before anything read it left the select after it setting a bit already set.
TEST(TemporaryBanks, NoSelectSetsABitTheCodeBeforeItSet) {
  const char program[] =
      "int8 r[8];\n"
      "#ifdef __LUSK__\n#locate r = 0x70\n#endif\n"
      "int16 r1, w1;\nint32 r2, r3;\n"
      "void pack(int8 hi, int8 lo, int16 w) {\n"
      "  r1 = ((int16)hi << 8) | lo;\n"
      "  r2 = ((int32)w << 16) | w1;\n"
      "  r3 = ((int32)hi << 24) | ((int32)lo << 16) | ((int16)lo << 8) | hi;\n"
      "}\n"
      "void main(void) {\n"
      "  w1 = 0x4321;\n  pack(0x12, 0x34, 0x789A);\n"
      "  r[0] = r1; r[1] = r1 >> 8; r[2] = r2; r[3] = r2 >> 24; r[4] = r3; r[5] = r3 >> 8;\n"
      "  r[6] = r3 >> 16; r[7] = r3 >> 24;\n"
      "}\n";
  for (const char* part : {"16F57", "16F59"}) {
    testsupport::TempDir dir;
    pic12::ProgramWords words;
    ASSERT_EQ(RunLikeTheHost(program, *pic12::FindPart(part), Route::Vixc, dir.path(), &words), "") << part;
    EXPECT_EQ(SelectsAlreadyMade(words), std::vector<unsigned>{}) << part;
  }
}

// An array of structures of 18 bytes fits only across the shared bytes and
// bank 0: the locals, which would take bank 0 first, go elsewhere.
const char kArrayOnlyBankZeroHolds[] =
      "struct led {\n  int8 level;\n  int8 target;\n  int1 on;\n  int1 up;\n};\n"
      "struct led leds[6];\n"
      "int8 r[4];\n"
      "#ifdef __LUSK__\n#locate r = 0x70\n#endif\n"
      "int8 ticks, lit, moves;\n"
      "void aim(int8 i, int8 t) {\n"
      "  leds[i].target = t;\n  leds[i].up = t > leds[i].level;\n  moves++;\n"
      "}\n"
      "void step(int8 i) {\n"
      "  if (leds[i].up) { if (leds[i].level < leds[i].target) leds[i].level++; }\n"
      "  else if (leds[i].level > leds[i].target) leds[i].level--;\n"
      "  leds[i].on = leds[i].level > 8;\n  if (leds[i].on) lit++;\n"
      "}\n"
      "void main(void) {\n"
      "  int8 i, k;\n"
      "  ticks = 0; lit = 0; moves = 0;\n"
      "  for (i = 0; i < 6; i++) { leds[i].level = i * 5; leds[i].on = 0; aim(i, 30 - i * 4); }\n"
      "  for (k = 0; k < 25; k++) {\n"
      "    for (i = 0; i < 6; i++) step(i);\n    ticks++;\n    if (k == 12) aim(2, 3);\n"
      "  }\n"
      "  r[0] = lit; r[1] = leds[2].level + leds[5].level; r[2] = moves + ticks;\n"
      "  r[3] = leds[0].on + leds[4].up * 2;\n"
      "}\n";

TEST(VariableBanks, AnArrayOnlyBankZeroHoldsKeepsItsPlace) {
  testsupport::TempDir dir;
  EXPECT_EQ(RunLikeTheHost(kArrayOnlyBankZeroHolds, *pic12::FindPart("16F57"), Route::Vixc, dir.path()), "");
  EXPECT_LT(AddressesOf(dir.path() + "/prog.sym", "leds")[0], 0x20u);
}

// The source without its #locate lines, as a user writes it.
std::string WithoutPlacements(const std::string& source) {
  std::istringstream in(source);
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("#locate", 0) != 0) out += line + "\n";
  return out;
}

// A program as users write it, nothing placed by hand, compiled through
// Vixc: gcc's values are compared where the compiler put `result`. "" when
// they agree, else what went wrong.
std::string LeavesTheHostsValuesWhereItLies(const std::string& program, const pic12::Part& part,
                                            const std::string& result) {
  testsupport::TempDir dir;
  const CompileOutcome compiled = CompileForPart(program, part, Route::Vixc, dir.path());
  if (!compiled.ok) return compiled.error;
  const std::vector<unsigned> results = AddressesOf(dir.path() + "/prog.sym", result);
  if (results.size() != 1) return "no one symbol " + result;
  std::ostringstream placed;
  placed << program << "#ifdef __LUSK__\n#locate " << result << " = " << results[0] << "\n#endif\n";
  return CompareWithHost(placed.str(), part, compiled.words, dir.path());
}

// The programs as users write them, nothing placed by hand, on every part
// of several banks: the compiler chooses where every variable lies; gcc's
// values are compared where it put the results.
TEST(VariableBanks, ProgramsAsUsersWriteThemLeaveTheHostsValues) {
  for (const char* source : {kHelpersOnGlobalsProgram, kArrayOnlyBankZeroHolds, kBusyAndIdleGlobalsProgram}) {
    const std::string program = WithoutPlacements(source);
    for (const char* name : {"16F505", "16F57", "16F59"})
      EXPECT_EQ(LeavesTheHostsValuesWhereItLies(program, *pic12::FindPart(name), "r"), "") << name << "\n" << program;
  }
}

// Two 32-bit arguments packed from 16-bit values read from a table, in a
// program of two bytes of globals written as users write it: each argument
// is stored by its bytes, so the temporaries of main fit a bank. Compiled
// on the parts of several banks, run against gcc.
const char kPackedArguments[] =
    "const int16 w[8] = {0, 1, 0x00FF, 0x0100, 0x7FFF, 0x8000, 0x80FF, 0xFFFF};\n"
    "int16 r_lcmp;\n"
    "int8 relations_l(int32 a, int32 b) {\n"
    "  int8 r;\n  r = 0;\n  if (a < b) r |= 1;\n  if (a >= b) r |= 2;\n"
    "  if ((signed int32)a < (signed int32)b) r |= 4;\n  return r;\n}\n"
    "void main(void) {\n"
    "  int8 i, j;\n  int16 a, b;\n  r_lcmp = 0;\n"
    "  for (i = 0; i < 8; i++) {\n    a = w[i];\n"
    "    for (j = 0; j < 8; j++) {\n      b = w[j];\n"
    "      r_lcmp += relations_l(((int32)a << 16) | b, ((int32)b << 16) | a);\n    }\n  }\n}\n";

TEST(VariableBanks, PackedArgumentsFitOnEveryPartOfSeveralBanks) {
  for (const pic12::Part& part : pic12::AllParts()) {
    // The 12F510's two banks leave relations_l's parameters no four bytes
    // together: a matter of where variables lie, not of the temporaries.
    if (part.bankCount < 2 || part.name == "12F510") continue;
    EXPECT_EQ(LeavesTheHostsValuesWhereItLies(kPackedArguments, part, "r_lcmp"), "") << part.name;
  }
}

}  // namespace
