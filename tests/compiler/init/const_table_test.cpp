// CONST variables become constant tables: a generated function "@const"
// + entry of a computed jump and one return-literal op per byte. Variables
// of a program-memory address space become words of the ROM data list,
// checked by gpdasm; the table address and range texts.
#include <regex>
#include <sstream>

#include "frontend/kx_ids_space.h"
#include "init_test_support.h"
#include "page_images.h"
#include "pic12_gpsim.h"
#include "pic12_parts.h"
#include "run_tool.h"
#include "temp_dir.h"

using namespace init_test;

namespace {

struct TableCase {
  const char* declarations;
  const char* variable;
  const char* ops;  // "instruction code:data" after the computed jump
};

TEST(ConstTable, OpsOfTheTable) {
  const TableCase cases[] = {
      {"const int8 t[3] = {1, 2, 3};", "t", "45:1 45:2 45:3"},
      {"const int8 t[4] = {9};", "t", "45:9 45:0 45:0 45:0"},
      {"const int16 w[2] = {0x1234, 0x5678};", "w", "45:52 45:18 45:120 45:86"},
      {"const char s[] = \"hi\";", "s", "45:104 45:105 45:0"},
      {"const struct { int8 a; int16 b; } k = {1, 2};", "k", "45:1 45:2 45:0"},
      {"int8 x; const int8 *p[2] = {&x, 0};", "p", "45:&x 45:0"},
      // A string table: offsets from the end of each word to its string,
      // marked as offsets, then the strings.
      {"const char *n[] = {\"ab\", \"c\"};", "n", "45:2* 45:0* 45:3* 45:0* 45:97 45:98 45:0 45:99 45:0"},
  };
  for (const TableCase& c : cases) {
    const CompileRun run = Compile(c.declarations);
    ASSERT_EQ(run.first.raise_code, STATUS_NO_ERROR) << c.declarations << "\n" << run.errors;
    const FUNCTION_RECORD* table = TableOf(c.variable);
    ASSERT_NE(table, nullptr) << c.declarations;
    EXPECT_EQ(SYMBOL_NAME_TEXT(table->symbol), "@const" + std::to_string(Entry(c.variable))) << c.declarations;
    EXPECT_EQ(table->kind, FK_CONST);
    const OP_RECORD& jump = PROGRAM_OP(table->pr);
    EXPECT_EQ(jump.op_code, OP_MACH_CODE);
    EXPECT_EQ(jump.operand2.value, IC_ADDWF_F);
    EXPECT_EQ(jump.operand3.value, 2);  // PCL
    EXPECT_EQ(TableOps(*table), c.ops) << c.declarations;
    EXPECT_EQ(StartupMoves(), "") << c.declarations;  // nothing for RAM
  }
  Compile("const char *n[] = {\"ab\", \"c\"};");
  EXPECT_EQ(ENTRY(Entry("n")).entries, 2);
  EXPECT_EQ(SYMBOL_BITS(Entry("n")), 2u * 2048);
  EXPECT_TRUE(HAS_ATTRIBUTE(kAttrPtr, Entry("n")));
}

// A global table goes into the #org segment that is open.
TEST(ConstTable, GlobalTableTakesTheOpenSegment) {
  uint16_t segment = 0;
  Compile("const int8 t[2] = {1, 2}; const int8 u[1] = {3};", [&segment] {
    ASSERT_TRUE(CREATE_SEGMENT(0x100, 0x1FF));
    segment = ROM_SEGMENTS().open_segment;
  });
  ASSERT_NE(segment, 0);
  EXPECT_EQ(ROM_SEGMENTS().table[segment].owner, CONST_TABLE_FUNCTION(Entry("t")));
  EXPECT_EQ(ROM_SEGMENTS().open_segment, 0);  // the next table is placed freely
}

TEST(ConstTable, TwoByteAddressesTakeTwoOps) {
  Compile("int8 x; const int8 *p[1] = {&x + 1};", [] { DEVICE_SETTINGS().pointer_bytes = 2; });
  const FUNCTION_RECORD* table = TableOf("p");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(TableOps(*table), "45:&x+1 45:&x+1^");
}

// A function "fn" and a function-pointer type FP whose signature it has.
void DeclareFunctionAndPointerType() {
  ADD_SYMBOL(ADD_ID("fn"), kKindProc, TC_BYTE, 0, STATUS_NO_ERROR, 8, 0);
  ENTRY(SYMBOL_COUNT()).location = NEW_LABEL();
  ADD_SYMBOL(ADD_ID("*FP"), kKindProc, TC_BYTE, 0, STATUS_NO_ERROR, 8, Attr(kAttrGate));
  const uint16_t signature = SYMBOL_COUNT();
  ADD_SYMBOL(ADD_ID("FP"), kKindType, signature, 0, STATUS_NO_ERROR, 16, 0);
}

TEST(ConstTable, FunctionPointersHoldCodeLabels) {
  const CompileRun run = Compile("FP h = fn; FP z = 0; const FP t[2] = {fn, 0}; FP bad = 3;",
                                 DeclareFunctionAndPointerType);
  EXPECT_EQ(run.first.raise_code, 44) << run.errors;  // 3 is no function
  const uint16_t fn = Entry("fn");
  EXPECT_TRUE(HAS_ATTRIBUTE(kAttrUGate, fn));  // its address is taken
  EXPECT_EQ(StartupMoves(), "h[0]=L z[0]=0 z[1]=0");
  EXPECT_EQ(CINIT_RECORD().operations[2].operand2.value, ENTRY(fn).location);
  EXPECT_EQ(CINIT_RECORD().operations[2].operand1.type, ROM_ADDRESS_TYPE());
  const FUNCTION_RECORD* table = TableOf("t");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(TableOps(*table), "53:L 54:L 45:0 45:0");
}

// The ROM data list as program words (word w = bytes 2w, 2w + 1).
pic12::ProgramWords RomDataWords(char kind) {
  pic12::ProgramWords words;
  for (const ROM_DATA_ENTRY& e : PROGRAM_IMAGE().rom_data) {
    if (e.kind != kind) continue;
    for (size_t k = 0; k + 1 < e.data.size(); k += 2)
      words[uint32_t((e.start + k) / 2)] = uint16_t(uint8_t(e.data[k]) | uint8_t(e.data[k + 1]) << 8);
  }
  return words;
}

// gpdasm's text of every word, by address.
std::map<uint32_t, std::string> Disassembled(const pic12::ProgramWords& words) {
  testsupport::TempDir dir;
  const std::string hex = dir.Write("data.hex", pic12::WriteInhx8m(*pic12::FindPart("16F57"), words));
  std::map<uint32_t, std::string> texts;
  if (testsupport::RunCaptured({"gpdasm", "-p", "p16f57", hex}, dir / "data.dis") != 0) return texts;
  std::istringstream lines(testsupport::ReadFile(dir / "data.dis"));
  static const std::regex line(R"(^([0-9a-f]+):\s+[0-9a-f]{3}\s+(\S+)\s+(\S+).*$)");
  std::string text;
  while (std::getline(lines, text)) {
    std::smatch m;
    if (std::regex_match(text, m, line) && std::stoul(m[1], nullptr, 16) < 0x800) texts[uint32_t(std::stoul(m[1], nullptr, 16))] = m[2].str() + " " + m[3].str();
  }
  return texts;
}

void DefineProgramSpace() {
  ADDRESSMOD_RECORD r;
  r.read_function = ADD_ID("READ_PROGRAM_MEMORY");
  r.write_function = ADD_ID("WRITE_PROGRAM_MEMORY");
  uint8_t status = STATUS_NO_ERROR;
  DEFINE_ADDRESSMOD(ADD_ID("prog"), r, status);
  ASSERT_EQ(status, STATUS_NO_ERROR);
}

TEST(ProgramMemorySpace, DataBecomesReturnLiteralWords) {
  const CompileRun run = Compile("int8 prog data[] = {1, 2, 0x7F}; int16 prog w = 0x1234;", DefineProgramSpace);
  ASSERT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  const uint16_t data = Entry("data"), w = Entry("w");
  // Blocks grow down from the top of the highest free segment (below the
  // reset word at 0x7FF).
  EXPECT_EQ(ENTRY(data).location, 0x7FC);
  EXPECT_EQ(ENTRY(w).location, 0x7FA);
  EXPECT_EQ(ENTRY(data).entries, 3);
  EXPECT_TRUE(HAS_ATTRIBUTE(kAttrArray, data));
  const std::map<uint32_t, std::string> texts = Disassembled(RomDataWords(' '));
  const std::map<uint32_t, std::string> expected = {{0x7FA, "retlw 0x34"}, {0x7FB, "retlw 0x12"},
                                                    {0x7FC, "retlw 0x01"}, {0x7FD, "retlw 0x02"},
                                                    {0x7FE, "retlw 0x7f"}};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(StartupMoves(), "");
}

TEST(ProgramMemorySpace, StringTableOffsetsAndAddresses) {
  const CompileRun run = Compile("char *prog names[] = {\"ab\", \"c\"}; int8 x; int8 *prog p = &x;", DefineProgramSpace);
  ASSERT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  const uint16_t names = Entry("names");
  const uint32_t at = ENTRY(names).location;
  EXPECT_EQ(ENTRY(names).entries, 2);
  EXPECT_EQ(SYMBOL_BITS(names), 2u * 16);
  // Two 2-byte offsets (each byte one word), then the strings: every
  // offset is the absolute word of its string.
  const pic12::ProgramWords words = RomDataWords(' ');
  const uint32_t first = at + 4, second = at + 4 + 3;
  const uint16_t expected[] = {uint16_t(0x800 | (first & 0xFF)), uint16_t(0x800 | first >> 8),
                               uint16_t(0x800 | (second & 0xFF)), uint16_t(0x800 | second >> 8),
                               0x800 | 'a', 0x800 | 'b', 0x800, 0x800 | 'c', 0x800};
  for (uint32_t k = 0; k < 9; ++k) EXPECT_EQ(words.at(at + k), expected[k]) << k;
  // The address of a RAM variable waits for its location as a symbol number.
  bool found = false;
  for (const ROM_DATA_ENTRY& e : PROGRAM_IMAGE().rom_data)
    if (e.kind == 'V') {
      found = true;
      EXPECT_EQ(e.start, 2u * ENTRY(Entry("p")).location);
      EXPECT_EQ(e.data, std::string({char(Entry("x") & 0xFF), char(Entry("x") >> 8)}));
    }
  EXPECT_TRUE(found);
}

// A RAM space without access functions places variables but takes no
// initialiser.
TEST(ProgramMemorySpace, OtherSpacesRefuseInitialisers) {
  const CompileRun run = Compile("int8 ram3 v = 1;", [] {
    ADDRESSMOD_RECORD r;
    r.range_count = 1;
    r.ranges[0] = ADDRESSMOD_RANGE{0x30, 8, 0};
    uint8_t status = STATUS_NO_ERROR;
    DEFINE_ADDRESSMOD(ADD_ID("ram3"), r, status);
  });
  EXPECT_EQ(run.first.raise_code, 163) << run.errors;
}

TEST(ConstTable, AddressAndRangeTexts) {
  Compile("const char s[] = \"hi\"; const int8 t[3] = {1, 2, 3}; int8 v;");
  const uint16_t s = Entry("s"), t = Entry("t");
  EXPECT_EQ(CONST_TABLE_RANGE_TEXT(s), "0,0 ");  // no code placed yet
  EXPECT_EQ(CONST_TABLE_RANGE_TEXT(Entry("v")), "0,0 ");
  // Place both tables: s at 0x40, t at 0x80; the data follows the jump.
  for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i) FUNCTION(i).placed = 1;
  const uint16_t table_s = CONST_TABLE_FUNCTION(s);
  testsupport::PageImages images;
  for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i) images.PutLabel(FUNCTION(i).entry_label, i == table_s ? 0x40 : 0x80);
  for (const uint32_t table : {0x40, 0x80}) {
    images.PutKind(table, 'C');
    images.PutKind(table + 1, '-');
  }
  EXPECT_EQ(CONST_TABLE_RANGE_TEXT(s), "000041,000042 STRING");
  EXPECT_EQ(CONST_TABLE_RANGE_TEXT(t), "000081,000083 BINARY");
  EXPECT_EQ(CONST_TABLE_ADDRESS(s), 0x40u);
  EXPECT_TRUE(HAS_ATTRIBUTE(kAttrVol, s));
  EXPECT_TRUE(HAS_ATTRIBUTE(kAttrVol, FUNCTION(table_s).symbol));
  EXPECT_EQ(CONST_TABLE_ADDRESS(Entry("v")), 0u);
}

}  // namespace
