// COD and COFF files written by gputils load, and the line queries agree
// with what gpvc and gpvo print for the same files.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "fixtures.h"
#include "programs.h"
#include "coff_dump.h"
#include "watch_library.h"

using namespace watchtest;

namespace {

const char kMain[] =
    "\tlist p=16f54\n"
    "x\tequ 0x07\n"
    "\torg 0\n"
    "start\n"
    "\tmovlw 5\n"
    "\tmovwf x\n"
    "\tcall sub\n"
    "\n"
    "\tgoto start\n"
    "\tinclude \"sub.inc\"\n"
    "\tend\n";
const char kSub[] =
    "; helper\n"
    "sub\n"
    "\tincf x,f\n"
    "\tmovf x,w\n"
    "\tnop\n"
    "\tnop\n"
    "\tretlw 0\n";

struct GpvcRow {
  uint32_t listLine, line, address, flags;
  std::string file;
};

// googletest builds a new fixture for each test, so each one gets its own directory with fresh
// sources and an empty library. `dir` is declared before `lib`, so the library object is destroyed
// first.
class GputilsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteText(dir.File("m.asm"), kMain);
    WriteText(dir.File("sub.inc"), kSub);
  }
  TempDir dir;
  watch::WatchLibrary lib;
};

// Works in one pass with two states: lines are matched as rows until the source file heading, then
// each line up to a blank one is taken as a file name. Names are appended to `files` in printed
// order and their index serves as the file number, so the caller passes in an empty vector.
std::vector<GpvcRow> ParseGpvcLines(const std::string& text, std::vector<std::string>& files) {
  std::istringstream in(text);
  std::string line;
  bool inFiles = false;
  std::vector<GpvcRow> rows;
  // The groups are list line, source line, address, flags and file name; the column between flags
  // and name is matched but not kept. A line that does not fit is skipped, which drops headings
  // and other text.
  std::regex row(R"(^\s+(\d+)\s+(\d+)\s+([0-9a-fA-F]{6})\s+([0-9a-fA-F]{2})\s+\S+\s+(\S+))");
  while (std::getline(in, line)) {
    if (line.rfind("Source File Information", 0) == 0) {
      inFiles = true;
      std::getline(in, line);  // underline
      continue;
    }
    if (inFiles) {
      if (line.empty()) inFiles = false;
      else files.push_back(line);
      continue;
    }
    std::smatch m;
    if (std::regex_search(line, m, row))
      rows.push_back({uint32_t(std::stoul(m[1])), uint32_t(std::stoul(m[2])), uint32_t(std::stoul(m[3], nullptr, 16)),
                      uint32_t(std::stoul(m[4], nullptr, 16)), m[5]});
  }
  return rows;
}

// gpvc's listing is the reference. Each row is looked up by list line, and rows with code are then
// looked up by file and line and back again by address, so the three kinds of query are also
// checked against one another.
TEST_F(GputilsFiles, CodLineQueriesAgreeWithGpvc) {
  ASSERT_EQ(RunTool("gpasm", {"-I", dir.Path(), "-o", dir.File("m.hex"), dir.File("m.asm")}), 0);
  std::vector<uint8_t> cod = ReadBytes(dir.File("m.cod"));
  ASSERT_FALSE(cod.empty());
  ASSERT_EQ(RunTool("gpvc", {"-a", dir.File("m.cod")}, dir.File("gpvc.txt")), 0);
  std::vector<std::string> files;
  std::vector<GpvcRow> rows = ParseGpvcLines(ReadText(dir.File("gpvc.txt")), files);
  ASSERT_EQ(files.size(), 2u);
  // Guards the loops below, which would pass without checking anything if the listing no longer
  // matched the row pattern.
  ASSERT_GT(rows.size(), 10u);

  // As gputils writes it, the file is no program of our compiler.
  WriteBytes(dir.File("plain.cod"), cod);
  EXPECT_EQ(lib.LoadCod(2, dir.File("plain.cod")), 2);

  // With our compiler's records added (compiler record and file names,
  // numbered as in gputils' file table) it loads.
  std::vector<CodRecord> records = {{0x0001, CompilerRecord(2, 1, 8, 0, 0)}};
  // File i goes under record number 0x0100 + i, so the two names take 0x0100 and 0x0101 and an
  // index into `files` is also the number the queries use.
  for (size_t i = 0; i < files.size(); ++i) records.push_back({uint16_t(0x0100 + i), files[i]});
  AppendCodRecords(cod, records);
  WriteBytes(dir.File("m2.cod"), cod);
  ASSERT_EQ(lib.LoadCod(2, dir.File("m2.cod")), 1);
  char name[256];
  ASSERT_EQ(lib.GetFileName(1, name), 1);
  EXPECT_EQ(std::string(name), files[1]);

  for (const GpvcRow& r : rows) {
    // Kind 2 takes its input from `list` alone; the other variables start at zero and receive the
    // answer. Rows without code are tried here too, and they must also come back as exact.
    uint32_t f = 0, l = 0, list = r.listLine, address = 0;
    uint8_t exact = 0;
    ASSERT_EQ(lib.FindLine(2, &f, &l, &list, &address, &exact), 1);
    EXPECT_EQ(address, r.address) << "list line " << r.listLine;
    EXPECT_EQ(exact, 1);
  }
  int checked = 0;
  for (const GpvcRow& r : rows) {
    if (r.flags != 0x80) continue;  // lines with code
    uint32_t fileNo = uint32_t(std::find(files.begin(), files.end(), r.file) - files.begin());
    uint32_t f = fileNo, l = r.line, list = 0, address = 0;
    uint8_t exact = 0;
    ASSERT_EQ(lib.FindLine(1, &f, &l, &list, &address, &exact), 1) << r.file << ":" << r.line;
    EXPECT_EQ(address, r.address) << r.file << ":" << r.line;
    EXPECT_EQ(exact, 1);
    // File, line and list are cleared so that the address query has to fill them itself and cannot
    // pass on the previous answer.
    f = l = list = 0;
    address = r.address;
    ASSERT_EQ(lib.FindLine(3, &f, &l, &list, &address, &exact), 1);
    EXPECT_EQ(f, fileNo) << "address " << r.address;
    EXPECT_EQ(l, r.line) << "address " << r.address;
    EXPECT_EQ(exact, 1);
    EXPECT_EQ(list, r.listLine);
    ++checked;
  }
  // Four code lines in m.asm and five in sub.inc. The count shows that the flags test above did
  // not skip any of them.
  EXPECT_EQ(checked, 9);

  // A blank line between code lines gives the next line with code.
  uint32_t f = 0, l = 8, list = 0, address = 0;
  uint8_t exact = 1;
  ASSERT_EQ(lib.FindLine(1, &f, &l, &list, &address, &exact), 1);
  EXPECT_EQ(address, 3u);
}

// Past the first 64k bytes of code space gpasm starts a second directory,
// whose line records hold the low 16 bits of each address and whose high
// word holds the rest: the queries give the full addresses gpvc prints.
TEST_F(GputilsFiles, CodSecondDirectoryAddsItsHighWord) {
  // far.cod stays as gpasm wrote it, and that is what gpvc reads. The returned bytes also hold our
  // compiler's records and go to a file of their own for the library.
  const std::vector<uint8_t> cod = FarCod(dir);
  ASSERT_FALSE(cod.empty());
  ASSERT_EQ(RunTool("gpvc", {"-a", dir.File("far.cod")}, dir.File("gpvc.txt")), 0);
  std::vector<std::string> files;
  const std::vector<GpvcRow> rows = ParseGpvcLines(ReadText(dir.File("gpvc.txt")), files);
  ASSERT_EQ(rows.size(), 10u);
  WriteBytes(dir.File("far2.cod"), cod);
  ASSERT_EQ(lib.LoadCod(2, dir.File("far2.cod")), 1);
  int far = 0;
  for (const GpvcRow& r : rows) {
    uint32_t f = 0, l = 0, list = r.listLine, address = 0;
    uint8_t exact = 0;
    ASSERT_EQ(lib.FindLine(2, &f, &l, &list, &address, &exact), 1) << "list line " << r.listLine;
    EXPECT_EQ(address, r.address) << "list line " << r.listLine;
    if (r.flags != 0x80) continue;  // lines with code
    f = 0, l = r.line, list = 0, address = 0;
    ASSERT_EQ(lib.FindLine(1, &f, &l, &list, &address, &exact), 1) << "line " << r.line;
    EXPECT_EQ(address, r.address) << "line " << r.line;
    f = l = list = 0;
    // Low words repeat between the directories: the two `movlw` lines are at 0 and 0x10000, both
    // with low word 0. Without the high word this lookup could not tell them apart.
    address = r.address;
    ASSERT_EQ(lib.FindLine(3, &f, &l, &list, &address, &exact), 1) << "address " << r.address;
    EXPECT_EQ(l, r.line) << "address " << r.address;
    EXPECT_EQ(exact, 1);
    // The comparison counts as 1 or 0. The three instructions after the second `org` take two
    // bytes each and sit at 0x10000, 0x10002 and 0x10004.
    far += r.address >= 0x10000;
  }
  EXPECT_EQ(far, 3);  // movlw 6, nop, bra far
}

struct GpvoRow {
  uint32_t line, address;
  std::string file;
};

// The reference here is gpvo's line number table for the linked file. Unlike the COD test, nothing
// of our compiler's is added: the plain file loads, and only the queries that need the extension
// block are refused.
TEST_F(GputilsFiles, CoffLineQueriesAgreeWithGpvo) {
  ASSERT_EQ(RunTool("gpasm", {"-I", dir.Path(), "-c", "-C", "-o", dir.File("m.o"), dir.File("m.asm")}), 0);
  ASSERT_EQ(RunTool("gplink", {"-c", "-o", dir.File("m.cof"), dir.File("m.o")}), 0);
  ASSERT_EQ(RunTool("gpvo", {dir.File("m.cof")}, dir.File("gpvo.txt")), 0);
  std::istringstream in(ReadText(dir.File("gpvo.txt")));
  std::string line;
  std::vector<GpvoRow> rows;
  bool inTable = false;
  std::regex row(R"(^(\d+)\s+(0x[0-9a-fA-F]+|\d+)\s+(\S+))");
  while (std::getline(in, line)) {
    if (line.rfind("Line Number Table", 0) == 0) {
      inTable = true;
      std::getline(in, line);
      continue;
    }
    // A blank line ends the table. Blank lines before its heading do not stop the loop, because
    // `inTable` is still false there.
    if (inTable && line.empty()) break;
    std::smatch m;
    if (inTable && std::regex_search(line, m, row))
      rows.push_back({uint32_t(std::stoul(m[1])), uint32_t(std::stoul(m[2], nullptr, 0)), m[3]});
  }
  ASSERT_EQ(rows.size(), 9u);

  ASSERT_EQ(lib.LoadCoff(dir.File("m.cof")), 1);
  std::map<std::string, uint32_t> fileNumbers;
  char name[256];
  // File numbers run from 0 until GetFileName refuses one. The check after the loop uses the size
  // of the map as the next number, so a name reported under two numbers would make it fail.
  for (uint32_t i = 0; lib.GetFileName(uint16_t(i), name) == 1; ++i) fileNumbers[name] = i;
  EXPECT_EQ(lib.GetFileName(uint16_t(fileNumbers.size()), name), 4);

  for (const GpvoRow& r : rows) {
    ASSERT_TRUE(fileNumbers.count(r.file)) << r.file;
    uint32_t f = fileNumbers[r.file], l = r.line, list = 0, address = 0;
    uint8_t exact = 0;
    ASSERT_EQ(lib.FindLine(1, &f, &l, &list, &address, &exact), 1) << r.file << ":" << r.line;
    EXPECT_EQ(address, r.address);
    EXPECT_EQ(exact, 1);
    f = l = 0;
    address = r.address;
    ASSERT_EQ(lib.FindLine(3, &f, &l, &list, &address, &exact), 1);
    EXPECT_EQ(f, fileNumbers[r.file]);
    EXPECT_EQ(l, r.line);
    EXPECT_EQ(exact, 1);
  }
  // No extension block: list-file lines are not known.
  uint32_t f = 0, l = 0, list = 5, address = 0;
  uint8_t exact = 0;
  EXPECT_EQ(lib.FindLine(2, &f, &l, &list, &address, &exact), 4);
  // A line after the last line with code of its file.
  f = fileNumbers["m.asm"];
  l = 100;
  EXPECT_EQ(lib.FindLine(1, &f, &l, &list, &address, &exact), 4);
  uint32_t stack[1] = {0};
  char out[64];
  EXPECT_EQ(lib.InterpretStack(0, 0, stack, out, sizeof out), 6);
}

}  // namespace

namespace {

// Name, physical address, size, relocations, line numbers and flags of each
// section, as gpvo prints them and as the COFF dump does.
using SectionRows = std::vector<std::string>;

SectionRows GpvoSections(const std::string& text) {
  SectionRows rows;
  std::istringstream in(text);
  std::map<std::string, std::string> fields;
  static const std::regex field(R"(^(Name|Physical address|Size of Section|Number of Relocations|Number of Line Numbers|Flags)\s+(\S+)$)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, field)) continue;
    fields[m[1]] = m[2];
    // Flags is the last field of a section, so its arrival completes the row. Address and flags go
    // through stoul with base 0 and come out in decimal, so 0x20 and 32 compare as equal.
    if (m[1] == "Flags")
      rows.push_back(fields["Name"] + " " + std::to_string(std::stoul(fields["Physical address"], nullptr, 0)) + " " +
                     fields["Size of Section"] + " " + fields["Number of Relocations"] + " " +
                     fields["Number of Line Numbers"] + " " + std::to_string(std::stoul(m[2], nullptr, 0)));
  }
  return rows;
}

// Builds rows in the same order and number format as GpvoSections, so the two lists can be
// compared as plain strings. The size is converted as well, which makes 0x10 read as 16.
SectionRows DumpSections(const std::string& text) {
  SectionRows rows;
  std::istringstream in(text);
  std::map<std::string, std::string> fields;
  static const std::regex field(R"(^(s_name|s_paddr|s_size|s_nreloc|s_nlnno|s_flags)=(.*)$)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, field)) continue;
    fields[m[1]] = m[2];
    if (m[1] == "s_flags")
      rows.push_back(fields["s_name"] + " " + std::to_string(std::stoul(fields["s_paddr"], nullptr, 0)) + " " +
                     std::to_string(std::stoul(fields["s_size"], nullptr, 0)) + " " + fields["s_nreloc"] + " " +
                     fields["s_nlnno"] + " " + std::to_string(std::stoul(m[2], nullptr, 0)));
  }
  return rows;
}

// An empty reference is refused first, because two empty lists would compare as equal. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void ExpectSectionsAsGpvo(const TempDir& dir, const std::string& cof) {
  ASSERT_EQ(RunTool("gpvo", {cof}, dir.File("gpvo.txt")), 0);
  coff::TCoff reader;
  reader.LoadFile(cof);
  std::ostringstream dump;
  reader.DumpHeaders(dump);
  const SectionRows theirs = GpvoSections(ReadText(dir.File("gpvo.txt")));
  ASSERT_FALSE(theirs.empty());
  EXPECT_EQ(DumpSections(dump.str()), theirs);
}

// Section names longer than eight characters live in the string table: a
// PIC18 program's configuration sections as gplink names them, and the
// constant tables of a program our compiler wrote.
TEST(CoffDump, SectionHeadersAgreeWithGpvo) {
  TempDir dir;
  WriteText(dir.File("c.asm"),
            "  list p=18f452\n  include <p18f452.inc>\n  config OSC=HS, WDT=OFF, LVP=OFF\n  code 0\n"
            "start:\n  bra start\n  end\n");
  ASSERT_EQ(RunTool("gpasm", {"-C", "-c", "-o", dir.File("c.o"), dir.File("c.asm")}), 0);
  ASSERT_EQ(RunTool("gplink", {"-c", "-o", dir.File("c.cof"), dir.File("c.o")}), 0);
  ExpectSectionsAsGpvo(dir, dir.File("c.cof"));

  WriteText(dir.File("t.c"),
            "#device PIC16F54\nconst int8 table[4] = {3, 1, 4, 1};\nint8 x, i;\n"
            "void main() { for (i = 0; i < 4; i++) x += table[i]; }\n");
  ASSERT_EQ(RunTool(SUITE_ROOT_DIR "/Vixc", {"+CC", "+DF", dir.File("t.c")}), 0) << ReadText(dir.File("t.err"));
  ExpectSectionsAsGpvo(dir, dir.File("t.cof"));
  std::ostringstream dump;
  coff::TCoff reader;
  reader.LoadFile(dir.File("t.cof"));
  reader.DumpHeaders(dump);
  // `.romdata1` has nine characters, one more than a header's name field holds. The newline in the
  // search text makes sure the name ends there and was not cut or run on.
  EXPECT_NE(dump.str().find("s_name=.romdata1\n"), std::string::npos);
}

}  // namespace
