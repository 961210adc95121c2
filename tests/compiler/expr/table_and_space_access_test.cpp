// The access forms that reach beyond plain RAM: constant tables in program
// memory, variables of user address spaces, reference parameters, function
// names as program addresses; and the operand shapes that need care: the
// 16-bit call result, large pointer elements, a bare _fixed(n) type.
#include <gtest/gtest.h>

#include <map>

#include "expr/kx_expr_links.h"
#include "expr/kx_expr_parse.h"
#include "expr_test_support.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_ids_links.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_type_helpers.h"
#include "shape/kx_gen_indirect.h"

using namespace lusk;
using namespace expr_test;

namespace {

uint16_t Variable(const std::string& name) {
  uint8_t status = STATUS_NO_ERROR;
  return FIND_VARIABLE(FIND_ID(true, name), status);
}

// A space "ext" over 0x100..0x1FF with the read and write functions
// ext_read and ext_write (three parameters each), and a function fn.
void DefineSpaceAndFunctions() {
  DECLARE_INTERNAL_FUNCTION(ADD_ID("ext_read"), 0, 3, TC_BYTE);
  DECLARE_INTERNAL_FUNCTION(ADD_ID("ext_write"), 0, 3, TC_BYTE);
  DECLARE_INTERNAL_FUNCTION(ADD_ID("fn"), TC_BYTE, 0, TC_BYTE);
  ADDRESSMOD_RECORD space;
  space.name = ADD_ID("ext");
  space.read_function = ADD_ID("ext_read");
  space.write_function = ADD_ID("ext_write");
  space.range_count = 1;
  space.ranges[0] = {0x100, 0x100, 0};
  uint8_t status = STATUS_NO_ERROR;
  DEFINE_ADDRESSMOD(space.name, space, status);
  ASSERT_EQ(status, STATUS_NO_ERROR);
}

const char* const kTableDeclarations =
    "int8 x; signed int8 sx; int16 w; int32 d;\n"
    "int16 tab[3] = {1, 0x1234, 3};\n"
    "signed int8 stab[2] = {-2, 5};\n"
    "int8 btab[4] = {10, 20, 30, 40};\n"
    "int32 ltab[2] = {0x11223344, 0x55667788};\n"
    "int8 t2[2][3] = {1, 2, 3, 4, 5, 6};\n"
    "int1 bits[16] = {1, 0, 1, 1, 0, 0, 0, 0, 0, 1};\n"
    "int16 jt[2] = {7, 9};\n"
    "int8 ext v; int16 ext vw; int8 ext va[4]; ext int8 *ep; ext int16 *wep;\n"
    "struct pt { int8 a; int8 b; } rp; int8 ri;\n"
    "struct big { int32 a[8]; int32 b[8]; int32 c[8]; int32 d[8]; int32 e[8]; int32 f[8]; int32 g[8];"
    " int32 h[8]; int32 i[8]; int32 j[8]; } *bp;\n"
    "_fixed(2) bare;\n"
    "struct six { int8 k[6]; } g1, g2, *gp;\n";

struct Result {
  std::string dump;
  uint8_t status = STATUS_NO_ERROR;
  OPERAND_RECORD value;  // the record's value
};

// The arrays that stand for constant tables (the declarations give them
// their contents; the tables themselves are the initialiser module's).
const char* const kTables[] = {"tab", "stab", "btab", "ltab", "t2", "bits", "jt"};

// Parses each statement with the entry point; statement 0 ("0;") sets up
// the space and functions, statement 1 marks the constant tables, the
// reference parameters and the label table.
std::vector<Result> ParseAll(const std::vector<std::string>& statements,
                             const std::function<void(EXPR_RECORD&, uint8_t&)>& parse, std::string* errors = nullptr) {
  Install();
  InstallTables();
  std::string source = "0;\n";
  source += kTableDeclarations;
  source += "0;\n";
  for (const std::string& s : statements) source += s + ";\n";
  std::vector<Result> results;
  const Run run = Compile(source, [&](int index) {
    if (index == 0) {
      DefineSpaceAndFunctions();
      return STATUS_NO_ERROR;
    }
    if (index == 1) {
      for (const char* table : kTables) ENTRY(Variable(table)).attributes |= Attr(kAttrConst);
      ENTRY(Variable("rp")).attributes |= Attr(kAttrRefs);
      ENTRY(Variable("ri")).attributes |= Attr(kAttrRefs);
      TableImages().kinds[Variable("jt")] = {OK_LAB, OK_LAB, OK_LAB, OK_LAB};
      return STATUS_NO_ERROR;
    }
    EXPR_RECORD record;
    Result result;
    parse(record, result.status);
    std::ostringstream dump;
    DUMP_EXPR(dump, record);
    result.dump = dump.str();
    result.value = CURRENT_VALUE(record);
    results.push_back(result);
    return STATUS_NO_ERROR;
  });
  if (errors) *errors = run.errors;
  return results;
}

std::vector<Result> Statements(const std::vector<std::string>& statements) {
  return ParseAll(statements, [](EXPR_RECORD& r, uint8_t& s) { PARSE_EXPRESSION_STATEMENT(r, s); });
}

bool Has(const Result& r, const std::string& text) { return r.dump.find(text) != std::string::npos; }

TEST(ConstTables, ConstantIndexesReadTheTableAtCompileTime) {
  const auto r = Statements({"w = tab[1]", "sx = stab[0]", "x = btab[3]", "w = bits[2] + bits[4] + bits[9]",
                             "w = ltab[1] >> 16", "x = t2[1][2]"});
  ASSERT_EQ(r.size(), 6u);
  for (const Result& e : r) {
    EXPECT_EQ(e.status, STATUS_NO_ERROR) << e.dump;
    EXPECT_EQ(Occurrences(e.dump, "FUNCTION"), 0u) << e.dump;  // no table routine is called
  }
  EXPECT_TRUE(Has(r[0], "Const(4660):Word")) << r[0].dump;
  EXPECT_TRUE(Has(r[1], "Const(-2):SByte")) << r[1].dump;
  EXPECT_TRUE(Has(r[2], "Const(40):Byte")) << r[2].dump;
  EXPECT_TRUE(Has(r[3], "Const(2)")) << r[3].dump;  // bits 2 and 9 are set, bit 4 is not
  EXPECT_TRUE(Has(r[4], "Const(21862)")) << r[4].dump;  // 0x5566
  EXPECT_TRUE(Has(r[5], "Const(6):Byte")) << r[5].dump;
}

TEST(ConstTables, RunTimeIndexesCallTheTableRoutine) {
  const auto r = Statements({"x = btab[x]", "w = tab[x]", "d = ltab[x]", "x = bits[x]"});
  ASSERT_EQ(r.size(), 4u);
  // One byte: one read, the element moved from W to scratch 1.
  EXPECT_EQ(Occurrences(r[0].dump, "FUNCTION"), 1u) << r[0].dump;
  EXPECT_TRUE(Has(r[0], "MOVE          Addr(4098):Byte   W:Byte")) << r[0].dump;
  // Two bytes: the high byte (index + 1) first into scratch 3, then the low.
  EXPECT_EQ(Occurrences(r[1].dump, "FUNCTION"), 2u) << r[1].dump;
  EXPECT_LT(r[1].dump.find("Const(13)"), r[1].dump.find("Addr(4100)")) << r[1].dump;  // INCF k,W
  // Four bytes: bytes 3, 2, 1 and 0 each into their scratch byte.
  EXPECT_EQ(Occurrences(r[2].dump, "FUNCTION"), 4u) << r[2].dump;
  for (const char* scratch : {"Addr(4097)", "Addr(4098)", "Addr(4099)", "Addr(4100)"})
    EXPECT_TRUE(Has(r[2], scratch)) << r[2].dump;
  // A bit of a table read at run time: the byte index / 8 (rotated out of a
  // copy of the index, RRF and ANDLW 0x1F), then a shift loop.
  EXPECT_EQ(Occurrences(r[3].dump, "FUNCTION"), 1u) << r[3].dump;
  EXPECT_TRUE(Has(r[3], "Const(36):Byte    Const(31):Byte")) << r[3].dump;
  EXPECT_EQ(Occurrences(r[3].dump, "GOTO") + Occurrences(r[3].dump, "Const(41)"), 2u) << r[3].dump;
}

TEST(ConstTables, PartsOfTablesAndLabelElements) {
  const auto r = Statements({"t2[1]", "w = jt[1]", "t2[x]", "x = \"abc\"[1]", "x = \"abc\"[x]", "\"abc\"[4]"});
  ASSERT_EQ(r.size(), 6u);
  // A string literal is a table too: read at compile time or through its routine.
  EXPECT_TRUE(Has(r[3], "Const(98):Byte")) << r[3].dump;
  EXPECT_EQ(Occurrences(r[4].dump, "FUNCTION"), 1u) << r[4].dump;
  EXPECT_EQ(r[5].status, 37) << r[5].dump;  // past its terminating 0
  // The second row: the sub-table at offset 3.
  EXPECT_EQ(r[0].value.kind, OK_STR) << r[0].dump;
  EXPECT_EQ(r[0].value.offset, 3) << r[0].dump;
  // A table of program addresses: the label's high and low byte.
  EXPECT_TRUE(Has(r[1], "Const(50):Byte    Lab(9):Byte")) << r[1].dump;
  EXPECT_TRUE(Has(r[1], "Const(51):Byte    Lab(9):Byte")) << r[1].dump;
  EXPECT_EQ(r[2].status, 17);  // a row picked at run time is no operand
}

TEST(AddressSpaces, ReadsAndWritesCallTheSpaceFunctions) {
  const auto r = Statements({"x = v", "v = x", "vw = 5", "v += 1", "x = va[x]", "x = va[2]", "v++"});
  ASSERT_EQ(r.size(), 7u);
  for (const Result& e : r) EXPECT_EQ(e.status, STATUS_NO_ERROR) << e.dump;
  const std::string read = "Const(" + std::to_string(FIND_ID(true, "ext_read")) + ")";
  // x = v: the read function with the address 0x100, a temporary's address and 1 byte.
  EXPECT_TRUE(Has(r[0], "Const(256):Word")) << r[0].dump;
  EXPECT_TRUE(Has(r[0], "&Dyn(")) << r[0].dump;
  EXPECT_TRUE(Has(r[0], "Const(1):Word")) << r[0].dump;
  EXPECT_EQ(Occurrences(r[0].dump, "CGEN"), 2u) << r[0].dump;
  // v = x: the write function with the address of x.
  EXPECT_TRUE(Has(r[1], "&Var(")) << r[1].dump;
  // vw = 5 writes two bytes at 0x101 (after v); the space's addresses
  // need 16 bits although data pointers are one byte here.
  EXPECT_TRUE(Has(r[2], "Const(257):Word")) << r[2].dump;
  EXPECT_TRUE(Has(r[2], "Const(2):Word")) << r[2].dump;
  // v += 1 and v++: a read and a write each.
  EXPECT_EQ(Occurrences(r[3].dump, "FUNCTION"), 2u) << r[3].dump;
  EXPECT_EQ(Occurrences(r[6].dump, "FUNCTION"), 2u) << r[6].dump;
  // va[x]: the address is computed at run time; va[2] folds it.
  EXPECT_TRUE(Has(r[4], "ADD           Dyn(")) << r[4].dump;
  EXPECT_TRUE(Has(r[5], "Const(261):Word")) << r[5].dump;  // 0x103 + 2
}

TEST(AddressSpaces, PointersIntoASpaceReadAndWriteThroughIt) {
  const auto r = Statements({"x = *ep", "x = ep[2]", "*ep = 7", "wep[x] = w", "ep = &va[1]"});
  ASSERT_EQ(r.size(), 5u);
  for (const Result& e : r) EXPECT_EQ(e.status, STATUS_NO_ERROR) << e.dump;
  const std::string ep = "Var(" + std::to_string(Variable("ep")) + ")";
  // The pointer's value is the address in the space handed to the function.
  EXPECT_EQ(Occurrences(r[0].dump, "FUNCTION"), 1u) << r[0].dump;
  EXPECT_TRUE(Has(r[0], ep)) << r[0].dump;
  EXPECT_TRUE(Has(r[1], "Const(2)")) << r[1].dump;
  EXPECT_EQ(Occurrences(r[1].dump, "FUNCTION"), 1u) << r[1].dump;
  EXPECT_TRUE(Has(r[2], "Const(7)")) << r[2].dump;
  EXPECT_EQ(Occurrences(r[2].dump, "FUNCTION"), 1u) << r[2].dump;
  EXPECT_TRUE(Has(r[3], "Const(2):Word")) << r[3].dump;  // two bytes written
  EXPECT_TRUE(Has(r[4], "Const(260)")) << r[4].dump;
}

TEST(AddressSpaces, CastsToPointersIntoASpace) {
  const auto r = Statements({"x = *(ext int8 *)0x120", "x = (ext int8)w", "x = sizeof(ext int32 *)"});
  ASSERT_EQ(r.size(), 3u);
  EXPECT_TRUE(Has(r[2], "Const(1)")) << r[2].dump;  // the space's pointer integer, one byte here
  EXPECT_EQ(r[0].status, STATUS_NO_ERROR) << r[0].dump;
  EXPECT_EQ(Occurrences(r[0].dump, "FUNCTION"), 1u) << r[0].dump;
  EXPECT_TRUE(Has(r[0], "Const(288)")) << r[0].dump;
  EXPECT_EQ(r[1].status, 31);  // a space qualifies pointers only
}

TEST(AddressSpaces, AddressOfASpaceVariableIsItsAddressInTheSpace) {
  const auto r = Statements({"w = &va[1]", "w = &va[x]"});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_TRUE(Has(r[0], "MOVE          Var(")) << r[0].dump;
  EXPECT_TRUE(Has(r[0], "Const(260)")) << r[0].dump;
  EXPECT_EQ(Occurrences(r[0].dump, "FUNCTION"), 0u) << r[0].dump;
  EXPECT_TRUE(Has(r[1], "Const(259):Word   Dyn(1):Word")) << r[1].dump;
}

TEST(ReferenceParameters, AreReadThroughTheAddressTheyHold) {
  const auto r = Statements({"x = ri", "x = rp.b", "ri = 3"});
  ASSERT_EQ(r.size(), 3u);
  const std::string ri = "Var(" + std::to_string(Variable("ri")) + "):ptr";
  EXPECT_TRUE(Has(r[0], "MOVE          W:ptr             " + ri)) << r[0].dump;
  EXPECT_TRUE(Has(r[0], "Addr(0):Byte")) << r[0].dump;  // read through FSR/INDF
  EXPECT_TRUE(Has(r[1], "Const(1):Byte")) << r[1].dump;  // member b at offset 1 of the pointed structure
  EXPECT_TRUE(Has(r[1], "Addr(0):Byte")) << r[1].dump;
  EXPECT_TRUE(Has(r[2], "MOVE          Addr(0):Byte      Const(3):Byte")) << r[2].dump;
}

TEST(FunctionAddresses, FunctionNamesAreProgramAddresses) {
  const auto r = Statements({"w = fn", "x = fn"});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_TRUE(Has(r[0], "Const(50):Byte    Lab(")) << r[0].dump;  // MOVPHW
  EXPECT_TRUE(Has(r[0], "Addr(4100):Byte   W:Byte")) << r[0].dump;
  EXPECT_TRUE(Has(r[0], "Const(51):Byte    Lab(")) << r[0].dump;  // MOVPLW
  EXPECT_EQ(r[1].status, 103);  // not the program-address type

  std::vector<uint16_t> labels;
  const auto c = ParseAll({"fn", "0", "x"}, [&](EXPR_RECORD&, uint8_t& s) {
    labels.push_back(PARSE_FUNCTION_POINTER_CONSTANT(TC_WORD, s));
  });
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_NE(labels[0], 0);
  EXPECT_EQ(c[0].status, STATUS_NO_ERROR);
  EXPECT_EQ(labels[1], 0);
  EXPECT_EQ(c[1].status, STATUS_NO_ERROR);
  EXPECT_EQ(c[2].status, 44);
}

TEST(OperandShapes, LargeElementsAreScaledByTheWideningMultiply) {
  const auto r = Statements({"bp = bp + x", "bp = x + bp", "bp = bp + 2"});
  ASSERT_EQ(r.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(Has(r[i], "5/0/0")) << r[i].dump;  // routine 5 of the test library
    EXPECT_TRUE(Has(r[i], "Const(320):Word")) << r[i].dump;
  }
  EXPECT_TRUE(Has(r[2], "Const(640):Word")) << r[2].dump;
}

TEST(OperandShapes, LargeStructuresAreCopiedByTheBlockCopy) {
  const auto r = Statements({"g1 = g2", "*gp = g2", "g1 = *gp"});
  ASSERT_EQ(r.size(), 3u);
  for (const Result& e : r) {
    EXPECT_EQ(e.status, STATUS_NO_ERROR) << e.dump;
    EXPECT_TRUE(Has(e, "4/0/0")) << e.dump;  // routine 4: the block copy
    EXPECT_TRUE(Has(e, "Const(6):Word")) << e.dump;
  }
  const std::string g2 = "&Var(" + std::to_string(Variable("g2")) + ")";
  EXPECT_TRUE(Has(r[0], g2)) << r[0].dump;
  EXPECT_TRUE(Has(r[1], "NOP           Dyn(")) << r[1].dump;  // the destination is the pointer
  EXPECT_TRUE(Has(r[2], "&Var(")) << r[2].dump;
}

TEST(OperandShapes, BareFixedTypeStandsOnTheIntegerType) {
  std::string errors;
  const auto r = ParseAll({"bare = 1.25", "bare + 1"},
                          [](EXPR_RECORD& rec, uint8_t& s) { PARSE_EXPRESSION_STATEMENT(rec, s); }, &errors);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(TYPE_SIZE(DECLARED_TYPE_OF(Variable("bare"))), 1u) << errors;
  EXPECT_TRUE(Has(r[0], "Const(125)")) << r[0].dump;
}

TEST(OperandShapes, SixteenBitCallResultMovesToWBeforeTheOperation) {
  Install();
  EXPR_RECORD r;
  EXPR_INIT(r);
  uint8_t status = STATUS_NO_ERROR;
  VALUE_DESCRIPTOR left;
  left.operand = OPERAND_ADDR_TYPED(0x20, TC_WORD);
  r.operations[NEW_OP(r)].operand1 = OPERAND_ADDR_TYPED(4098, TC_WORD);
  expr::GEN_BINARY_OP(r, left, OP_ADD, status);
  ASSERT_EQ(status, STATUS_NO_ERROR);
  std::ostringstream dump;
  DUMP_EXPR(dump, r);
  EXPECT_EQ(dump.str(),
            "Expresion Record:   Needs 0 temp bytes.\n"
            "      MOVE          Addr(4100):Byte   Addr(4099):Byte                       <0>\n"
            "      MOVE          W:Word            Addr(4098):Word                       <0>\n"
            "      ADD           W:Word            Addr(32):Word     W:Word              <0>\n"
            "      NOP           W:Word                                                  <0>\n");
}

}  // namespace
