// Damaged COD and COFF files: truncated at every length, with lying counts
// and offsets, with random bytes changed. Every load ends with a result
// code and every query afterwards stays inside the tables; this test runs
// under AddressSanitizer.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "fixtures.h"
#include "programs.h"
#include "watch_library.h"

using namespace watchtest;

namespace {

const char kSource[] =
    "\tlist p=16f54\n"
    "x\tequ 0x07\n"
    "%s"
    "start\n"
    "\tmovlw 5\n"
    "\tmovwf x\n"
    "\tgoto start\n"
    "\tend\n";

void Exercise(watch::WatchLibrary& lib) {
  char text[300];
  char name[256];
  uint8_t ram[32] = {};
  lib.Ram().SetImage(ram, sizeof ram);
  for (uint32_t kind = 1; kind <= 3; ++kind) {
    for (uint32_t v = 0; v < 12; v += 3) {
      uint32_t file = 0, line = v, list = v, address = v;
      uint8_t exact = 0;
      lib.FindLine(uint8_t(kind), &file, &line, &list, &address, &exact);
    }
  }
  for (uint16_t i = 0; i < 3; ++i) lib.GetFileName(i, name);
  uint32_t end = 0, stack[2] = {1, 5};
  lib.FindFunction(5, &end, name, text);
  try {
    lib.InterpretStack(5, 2, stack, text, sizeof text);
  } catch (const coff::TCoffError&) {
    // a function entry naming a parent outside the table: the export's 0x8000
  }
  lib.GetSymbolList(0, 5, 0x0F, text, sizeof text);
  lib.Evaluate(0, 5, "g + p", text, sizeof text, 0);
}

class DamagedFiles : public ::testing::Test {
 protected:
  // Loads bytes as a COD or COFF file; returns the result code.
  uint16_t Load(const std::vector<uint8_t>& bytes, bool coff) {
    WriteBytes(path, bytes);
    uint16_t result = coff ? lib.LoadCoff(path) : lib.LoadCod(2, path);
    Exercise(lib);
    return result;
  }
  void Mutate(const std::vector<uint8_t>& good, bool coff, int rounds) {
    std::mt19937 random(1234);
    for (int r = 0; r < rounds; ++r) {
      std::vector<uint8_t> bad = good;
      int changes = 1 + int(random() % 6);
      for (int c = 0; c < changes; ++c) {
        size_t at = random() % bad.size();
        const uint8_t values[] = {0x00, 0xFF, 0x7F, 0x80, 0x01, uint8_t(random())};
        bad[at] = values[random() % 6];
      }
      Load(bad, coff);
    }
  }
  TempDir dir;
  std::string path = dir.File("damaged");
  watch::WatchLibrary lib;
};

TEST_F(DamagedFiles, TruncatedCoffFailsCleanly) {
  std::vector<uint8_t> good = ProgramCoff().Build();
  ASSERT_EQ(Load(good, true), 1);
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + n);
    uint16_t result = Load(cut, true);
    // Only the trailing symbol dump may be cut short and still load.
    if (result == 1) EXPECT_GE(n, good.size() - 4 * 61 - 4) << n;
    else EXPECT_EQ(result, 0x9000) << n;
  }
}

TEST_F(DamagedFiles, TruncatedCodFailsCleanly) {
  std::vector<uint8_t> good = ProgramCod();
  ASSERT_EQ(Load(good, false), 1);
  for (size_t n = 0; n < good.size(); n += 5) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + n);
    EXPECT_EQ(Load(cut, false), 0x8000) << n;
  }
}

std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, uint16_t value) {
  bytes.at(at) = uint8_t(value);
  bytes.at(at + 1) = uint8_t(value >> 8);
  return bytes;
}

// Directory fields: line table end, debug records end, high word, next.
constexpr size_t kLineLast = 436, kDebugLast = 468, kHighWord = 439, kNext = 441;

TEST_F(DamagedFiles, LyingCodDirectory) {
  const std::vector<uint8_t> good = ProgramCod();
  EXPECT_EQ(Load(Patched(good, kLineLast, 0xFFFF), false), 0x8000);   // line table past the end
  EXPECT_EQ(Load(Patched(good, kDebugLast, 0xFFFF), false), 0x8000);  // debug records past the end
}

// The address of a list line of the loaded file; 0xFFFFFFFF when there is none.
uint32_t ListLineAddress(watch::WatchLibrary& lib, uint32_t listLine) {
  uint32_t file = 0, line = 0, address = 0;
  uint8_t exact = 0;
  return lib.FindLine(2, &file, &line, &listLine, &address, &exact) == 1 ? address : 0xFFFFFFFF;
}

// gpasm's file with two directories (list lines 7 to 10 in the second):
// the second directory's high word makes the upper half of its addresses,
// and a directory that names itself as the next one ends the chain after
// it was read once.
TEST_F(DamagedFiles, SecondCodDirectory) {
  const std::vector<uint8_t> far = FarCod(dir);
  ASSERT_FALSE(far.empty());
  ASSERT_EQ(Load(far, false), 1);
  EXPECT_EQ(ListLineAddress(lib, 5), 0x00002u);
  EXPECT_EQ(ListLineAddress(lib, 8), 0x10002u);
  EXPECT_EQ(ListLineAddress(lib, 11), 0xFFFFFFFFu);

  ASSERT_EQ(Load(Patched(far, kSecondDirectory + kHighWord, 2), false), 1);
  EXPECT_EQ(ListLineAddress(lib, 5), 0x00002u);
  EXPECT_EQ(ListLineAddress(lib, 8), 0x20002u);

  ASSERT_EQ(Load(Patched(far, kSecondDirectory + kNext, 1), false), 1);
  EXPECT_EQ(ListLineAddress(lib, 8), 0x10002u);
  EXPECT_EQ(ListLineAddress(lib, 11), 0xFFFFFFFFu) << "the second directory was read twice";
}

TEST_F(DamagedFiles, RandomDamage) {
  Mutate(ProgramCoff().Build(), true, 400);
  Mutate(ProgramCod(), false, 400);
}

TEST_F(DamagedFiles, GputilsFilesDamaged) {
  char source[200];
  std::snprintf(source, sizeof source, kSource, "");
  WriteText(dir.File("t.asm"), source);
  ASSERT_EQ(RunTool("gpasm", {"-o", dir.File("t.hex"), dir.File("t.asm")}), 0);
  std::vector<uint8_t> cod = ReadBytes(dir.File("t.cod"));  // before gpasm -c removes it
  std::snprintf(source, sizeof source, kSource, "\tcode 0\n");
  WriteText(dir.File("r.asm"), source);
  ASSERT_EQ(RunTool("gpasm", {"-c", "-C", "-o", dir.File("t.o"), dir.File("r.asm")}), 0);
  ASSERT_EQ(RunTool("gplink", {"-c", "-o", dir.File("l.cof"), dir.File("t.o")}), 0);
  AppendCodRecords(cod, {{0x0001, CompilerRecord(2, 1, 8, 0, 0)}, {0x0100, "t.asm"}});
  std::vector<uint8_t> cof = ReadBytes(dir.File("l.cof"));
  ASSERT_EQ(Load(cod, false), 1);
  ASSERT_EQ(Load(cof, true), 1);
  for (size_t n = 0; n < cof.size(); ++n) EXPECT_EQ(Load({cof.begin(), cof.begin() + n}, true), 0x9000) << n;
  for (size_t n = 0; n < cod.size(); n += 11) EXPECT_EQ(Load({cod.begin(), cod.begin() + n}, false), 0x8000);
  Mutate(cod, false, 300);
  Mutate(cof, true, 300);
}

}  // namespace

namespace {

// Random token soup: every text gives a value or an error text, never more
// than the buffer and never a fault.
TEST_F(DamagedFiles, RandomExpressions) {
  WriteBytes(path, ProgramCod());
  ASSERT_EQ(lib.LoadCod(2, path), 1);
  lib.AddDefine("SQR(a)", "((a)*(a))", nullptr);
  lib.AddDefine("SELF", "SELF+1", nullptr);
  lib.AddDefine("STR(a)", "#a", nullptr);
  uint8_t ram[64] = {};
  lib.Ram().SetImage(ram, sizeof ram);
  const char* pieces[] = {"g", "p", "l", "TEN", "SQR(", "SELF", "STR(", "(", ")", "[", "]", "*", "&", "-", "+",
                          "/", "%", "<<", ">>", "~", "!", "?", ":", "=", "+=", "++", "--", "->", ".", ",",
                          "0", "1", "255", "0x7FFFFFFF", "1.5e3", "'a'", "\"s\"", "(int16)", "(float)",
                          "(signed int32)", "(int8 *)", "sizeof", "main", " ", "/*", "*/", "\\", "H", "B",
                          ".3", "#", "$", "0b", "099", "-9223372036854775807", "1e308"};
  std::mt19937 random(99);
  char out[64];
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    int n = 1 + int(random() % 12);
    for (int k = 0; k < n; ++k) text += pieces[random() % (sizeof pieces / sizeof *pieces)];
    std::memset(out, 'x', sizeof out);
    ASSERT_EQ(lib.Evaluate(0, 5, text, out, 40, 0), 1) << text;
    ASSERT_LT(std::strlen(out), 40u) << text;
  }
}

}  // namespace
