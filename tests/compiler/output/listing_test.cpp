// The symbol map and the list file of small programs against goldens, and
// the source-line records against the list file they follow.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

#include "frontend/kx_read_links.h"
#include "output/kx_out_lines.h"
#include "output_fixture.h"

namespace outputtest {
namespace {

// Scratch bytes, bit and word variables, locals of two functions sharing
// their bytes, a temporary, a function and a label on page 1, #case.
const char kSymbols[] = R"(#device PIC16F505
#case
#fuses NOWDT
int8 Counter;
int1 ready, done;
int16 total;
int8 square(int8 v) {
  int8 t;
  t = v + 1;
  return t + v;
}
int8 twice(int8 w) {
  int8 u;
  u = w + w;
  return u;
}
void main() {
  total = 0;
  ready = 1;
  Counter = square(3) + twice(4);
  if (Counter) done = 1;
  total = total + Counter;
}
#org 0x200, 0x2FF
void far(void) {
  Counter = 1;
page1:
  Counter++;
  goto page1;
}
)";

TEST_F(OutputTest, SymbolMapShortAndMapFormats) {
  ASSERT_EQ(Compile(kSymbols), 186) << Read("prog.err");
  ExpectGolden("prog.sym", "short.sym");
  Options map;
  map.debug_type = 2;
  Compile(kSymbols, map);
  ExpectGolden("prog.sym", "map.sym");
}

TEST_F(OutputTest, SymbolMapListsVariablesWithoutRoomWhenRamRunsOut) {
  const uint16_t raise = Compile("#device PIC16C54\nint8 a[20], b[20], c[20];\n"
                                 "void main() { a[1] = 1; b[1] = 2; c[1] = 3; }\n");
  EXPECT_EQ(raise, 63) << Read("prog.err");
  const std::string sym = Read("prog.sym");
  EXPECT_NE(sym.find(" na     "), std::string::npos) << sym;
  EXPECT_NE(sym.find("\r\n\r\n*** na indicates variables that would not fit into memory\r\n"), std::string::npos);
}

TEST_F(OutputTest, SymbolMapHasNoFootnoteWhenAllFits) {
  ASSERT_EQ(Compile(kSymbols), 186);
  EXPECT_EQ(Read("prog.sym").find("*** na"), std::string::npos);
}

// Listed and unlisted lines, configuration words, ID locations, ROM data.
const char kListing[] = R"(#device PIC12F509
#fuses NOWDT,NOPROTECT
#id 0x1234
#rom 0x300 = {0x123, 0x456, 0x789}
int8 a, b;
#nolist
void hidden(void) {
  b = 7;
}
#list
void main() {
  a = 5;
  hidden();
  a = a + b;
}
)";

struct ListCase {
  uint32_t format;
  const char* golden;
  uint32_t first_list_line;
};

TEST_F(OutputTest, ListFileStylesAndTheirLineRecords) {
  for (const ListCase c : {ListCase{0, "style0.lst", 11}, ListCase{1, "style1.lst", 13}, ListCase{2, "style2.lst", 4},
                           ListCase{3, "style3.lst", 11}, ListCase{0x20, "filler.lst", 11},
                           ListCase{0x11, "opcode_sym.lst", 11}}) {
    SCOPED_TRACE(c.golden);
    std::vector<lusk::LINE_RECORD> records;
    lusk::FrontEndHooks().delete_line_record_file = [&] {
      for (lusk::LINE_RECORD r; lusk::NEXT_LINE_RECORD(r);) records.push_back(r);
    };
    Options o;
    o.list_format = c.format;
    ASSERT_EQ(Compile(kListing, o), 186) << Read("prog.err");
    lusk::FrontEndHooks().delete_line_record_file = lusk::DELETE_LINE_RECORD_FILE;
    ExpectGolden("prog.lst", c.golden);
    // Every program-word record stands on the list line that shows its
    // address; the first record is on the first line after the header.
    std::vector<std::string> lines{""};
    std::istringstream in(Read("prog.lst"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().list_line, c.first_list_line);
    int code_records = 0;
    for (const lusk::LINE_RECORD& r : records) {
      if (!r.code || !r.listed) continue;
      ++code_records;
      ASSERT_LT(r.list_line, lines.size());
      char address[8];
      std::snprintf(address, sizeof address, "%04X", r.address);
      EXPECT_NE(lines[r.list_line].find(address), std::string::npos)
          << "line " << r.list_line << ": " << lines[r.list_line];
    }
    EXPECT_GT(code_records, 5);
  }
}

TEST_F(OutputTest, DebugFileWithoutListFileStillGetsLineRecords) {
  size_t records = 0;
  lusk::FrontEndHooks().delete_line_record_file = [&] {
    for (lusk::LINE_RECORD r; lusk::NEXT_LINE_RECORD(r);) ++records;
  };
  Options o;
  o.debug_type = 2;
  Compile(kListing, o);
  lusk::FrontEndHooks().delete_line_record_file = lusk::DELETE_LINE_RECORD_FILE;
  EXPECT_GT(records, 10u);
  EXPECT_FALSE(std::filesystem::exists(dir / "prog.lst"));
}

}  // namespace
}  // namespace outputtest
