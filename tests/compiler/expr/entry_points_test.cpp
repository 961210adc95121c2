// The entry points of the parser (statements, conditions, constants,
// address constants), the shaping of values into conditions and types,
// and the program-memory string tables.
#include <gtest/gtest.h>

#include "expr_test_support.h"
#include "shape/kx_gen_indirect.h"
#include "shape/kx_gen_shape.h"

using namespace lusk;
using namespace expr_test;

namespace {

const char* const kEntryDeclarations = "int8 x, y; int16 w; signed int8 s; int8 buffer[4];\n";

// Each line of `statements` is parsed by `parse`; the dumps and the error
// file come back.
struct Parsed {
  std::vector<std::string> dumps;
  std::vector<uint8_t> statuses;
  std::string errors;
};

Parsed ParseEach(const std::string& statements, const std::function<void(EXPR_RECORD&, uint8_t&)>& parse) {
  Install();
  Parsed out;
  out.errors = Compile(std::string(kEntryDeclarations) + statements, [&](int) {
                 EXPR_RECORD record;
                 uint8_t status = STATUS_NO_ERROR;
                 parse(record, status);
                 std::ostringstream dump;
                 DUMP_EXPR(dump, record);
                 out.dumps.push_back(dump.str());
                 out.statuses.push_back(status);
                 return STATUS_NO_ERROR;
               }).errors;
  return out;
}

TEST(EntryPoints, StatementsWarnWhenTheyHaveNoEffect) {
  const Parsed p = ParseEach("x;\nx++;\nx = 1;\n", [](EXPR_RECORD& r, uint8_t& s) { PARSE_EXPRESSION_STATEMENT(r, s); });
  EXPECT_EQ(Occurrences(p.errors, "Code has no effect"), 1u) << p.errors;
  EXPECT_NE(p.dumps[1].find("INC "), std::string::npos) << p.dumps[1];  // an unused x++ is a plain INC
  EXPECT_EQ(p.dumps[1].find("INC PREL"), std::string::npos) << p.dumps[1];
}

TEST(EntryPoints, ConditionsWarnAboutAssignmentsAndConstants) {
  const Parsed p = ParseEach("(x = 1);\n(0);\n(TRUE);\n(7);\n",
                             [](EXPR_RECORD& r, uint8_t& s) { PARSE_CONDITION(r, false, true, s); });
  EXPECT_EQ(Occurrences(p.errors, "Assignment inside relational expression"), 1u) << p.errors;
  EXPECT_EQ(Occurrences(p.errors, "Condition always FALSE"), 1u) << p.errors;
  // TRUE is no macro here: "(TRUE)" names an unknown identifier and is no
  // condition, so only "(7)" is always TRUE.
  EXPECT_NE(p.statuses[2], STATUS_NO_ERROR);
  EXPECT_EQ(Occurrences(p.errors, "Condition always TRUE"), 1u) << p.errors;
}

// The constant condition written with the macro TRUE (a "while (TRUE)" loop)
// is silent where the caller allows it, and warned about where it does not;
// the same constant written out is warned about either way.
TEST(EntryPoints, TrueMacroConditionIsSilentWhereAllowed) {
  for (const bool allowTrue : {true, false}) {
    const Parsed p = ParseEach("#define TRUE 1\n(TRUE);\n(1);\n", [allowTrue](EXPR_RECORD& r, uint8_t& s) {
      PARSE_CONDITION(r, false, allowTrue, s);
    });
    ASSERT_EQ(p.statuses, (std::vector<uint8_t>{STATUS_NO_ERROR, STATUS_NO_ERROR})) << p.errors;
    EXPECT_EQ(Occurrences(p.errors, "Condition always TRUE"), allowTrue ? 1u : 2u) << p.errors;
    EXPECT_EQ(p.dumps[0], p.dumps[1]);  // both are the same constant condition
  }
}

TEST(EntryPoints, ConstantExpressions) {
  std::vector<int32_t> values;
  const Parsed p = ParseEach("3 * 4 + 1;\n2.9;\n-2.9;\nx + 1;\n", [&](EXPR_RECORD&, uint8_t& s) {
    values.push_back(PARSE_CONSTANT_EXPRESSION(s));
  });
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0], 13);
  EXPECT_EQ(values[1], 2);
  EXPECT_EQ(values[2], -2);
  EXPECT_EQ(values[3], 0);
  EXPECT_EQ(p.statuses[3], 21);
}

TEST(EntryPoints, AddressConstants) {
  std::vector<std::tuple<int32_t, bool, uint16_t, uint8_t>> got;
  ParseEach("&buffer;\n5;\n&buffer[2];\nx;\n", [&](EXPR_RECORD&, uint8_t& s) {
    bool is_address = false;
    uint16_t offset = 0;
    const int32_t value = PARSE_ADDRESS_CONSTANT(is_address, offset, s);
    got.emplace_back(value, is_address, offset, s);
  });
  ASSERT_EQ(got.size(), 4u);
  EXPECT_TRUE(std::get<1>(got[0]));
  EXPECT_EQ(std::get<2>(got[0]), 0);
  EXPECT_EQ(std::get<0>(got[1]), 5);
  EXPECT_FALSE(std::get<1>(got[1]));
  EXPECT_EQ(std::get<2>(got[2]), 2);
  EXPECT_EQ(std::get<3>(got[3]), 21);
}

TEST(EntryPoints, ValueOfAReturnIsConvertedToItsType) {
  const Parsed p = ParseEach("x;\nw;\n", [](EXPR_RECORD& r, uint8_t& s) { PARSE_EXPRESSION_AS_TYPE(r, TC_WORD, s); });
  EXPECT_NE(p.dumps[0].find("MOVE          W:Word            Var"), std::string::npos) << p.dumps[0];
  EXPECT_EQ(Occurrences(p.dumps[1], "\n"), 2u) << p.dumps[1];  // the header and the value: no operation added
}

TEST(EntryPoints, DeclarationsUseConstantExpressions) {
  Install();
  Compile("int8 table[2 * 3 + 1];\n", [](int) { return STATUS_NO_ERROR; });
  EXPECT_EQ(SYMBOL_BYTES(LOOKUP_SYMBOL(FIND_ID(false, "table"))), 7u);
}

TEST(ValueShaping, ConditionsOfMasksAndWords) {
  const Parsed p = ParseEach("x & 0x10;\nx & 0x30;\nw;\n", [](EXPR_RECORD& r, uint8_t& s) {
    PARSE_EXPRESSION_AS_TYPE(r, 0, s);
    EXPR_TO_CONDITION(r, s);
  });
  EXPECT_NE(p.dumps[0].find("BIT TEST      Var(34.4):Bit"), std::string::npos) << p.dumps[0];
  EXPECT_EQ(Occurrences(p.dumps[0], "\n"), 2u) << p.dumps[0];
  EXPECT_NE(p.dumps[1].find("BIT AND"), std::string::npos) << p.dumps[1];
  EXPECT_NE(p.dumps[2].find("BIT OR        W:Byte            Var(36):Byte      Var(36+1):Byte"), std::string::npos)
      << p.dumps[2];
  EXPECT_NE(p.dumps[2].find("NOT BIT TST   Addr(3.2):Bit"), std::string::npos) << p.dumps[2];
}

TEST(ValueShaping, ConversionsAndPartSelects) {
  const Parsed p = ParseEach("s;\nx;\n0x1234;\n", [](EXPR_RECORD& r, uint8_t& s) {
    PARSE_EXPRESSION_AS_TYPE(r, 0, s);
    if (IS_CONST_EXPR(r)) CONVERT_TYPE(r, TC_BIT, 0, s, false);
    else CONVERT_TYPE(r, TC_SWORD, 0, s, false);
  });
  EXPECT_NE(p.dumps[0].find("MOVE SE       W:SWord           Var(37):SByte"), std::string::npos) << p.dumps[0];
  EXPECT_NE(p.dumps[1].find("MOVE          W:SWord           Var(34):Byte"), std::string::npos) << p.dumps[1];
  EXPECT_NE(p.dumps[2].find("Const(0.0):Bit"), std::string::npos) << p.dumps[2];  // bit 0 of 0x1234, no test

  EXPR_RECORD record;
  EXPR_INIT(record);
  OP_RECORD& op = record.operations[NEW_OP(record)];
  op.op_code = OP_MOVE_PART;
  op.operand2 = OPERAND_VAR(40, TC_WORD);
  op.operand3 = OPERAND_CONST(1001);
  FOLD_PART_SELECT(record);
  EXPECT_EQ(CURRENT_VALUE(record).kind, OK_VAR);
  EXPECT_EQ(CURRENT_VALUE(record).offset, 1);
  EXPECT_EQ(CURRENT_VALUE(record).type, TC_BYTE);

  uint8_t status = STATUS_NO_ERROR;
  OPERAND_RECORD address;
  OPERAND_ADDRESS_OF(OPERAND_CONST(3), status, address);
  EXPECT_EQ(status, 41);
}

TEST(IndirectAccess, StringTablesAndScratchReservation) {
  uint8_t status = STATUS_NO_ERROR;
  RESET_STRING_CONST_TABLES();
  const uint16_t fits = DEFINE_STRING_CONST_TABLE(std::string(73, 'a'), status);
  EXPECT_EQ(status, STATUS_NO_ERROR);
  EXPECT_EQ(FIND_STRING_CONST_TABLE(fits)->body.op_count, 75);  // ADDWF PCL,F and 74 RETLW
  const uint16_t too_long = DEFINE_STRING_CONST_TABLE(std::string(74, 'a'), status);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(FIND_STRING_CONST_TABLE(too_long)->body.op_count, 1);

  Install();
  EXPR_RECORD record;
  EXPR_INIT(record);
  record.operations[NEW_OP(record)].operand1 = OPERAND_W();
  status = STATUS_NO_ERROR;
  RESERVE_32BIT_SCRATCH(record, TC_WORD, TC_WORD, status);
  EXPECT_EQ(record.op_count, 1);
  RESERVE_32BIT_SCRATCH(record, TC_WORD, TC_DWORD, status);
  ASSERT_EQ(record.op_count, 2);
  EXPECT_EQ(record.operations[1].op_code, OP_CGEN);
}

}  // namespace

namespace {

TEST(Warnings, RangeAndPrecedenceWarnings) {
  const auto parse = [](EXPR_RECORD& r, uint8_t& s) { PARSE_EXPRESSION_AS_TYPE(r, 0, s); };
  EXPECT_EQ(Occurrences(ParseEach("x < 0;\n", parse).errors, "Unsigned variable is never less than zero"), 1u);
  EXPECT_EQ(Occurrences(ParseEach("x > 255;\n", parse).errors, "never greater than this constant"), 1u);
  EXPECT_EQ(Occurrences(ParseEach("x >= 0;\nx < 255;\n", parse).errors, ">>> Warning"), 0u);
  const std::string precedence = "Operator precedence rules may not be as intended";
  // It fires where a tighter operator sits inside the right operand of
  // `& ^ | << >>`, once per such operator; an operator after a finished
  // operand (a subscript, a call's argument, the left side of || or ?:)
  // is read the same either way round.
  const struct {
    const char* source;
    size_t warnings;
  } cases[] = {
      {"x << 2 + 1;\n", 1},
      {"x & 1 == 0;\n", 1},
      {"x & y * 2;\n", 1},
      {"x | y & w + 1;\n", 1},
      {"(x & 1) == 0;\n(x << 2) + 1;\n", 0},
      {"buffer[x & 3] + 1;\n", 0},
      {"y + buffer[x & 3];\n", 0},
      {"buffer[x >> 1] * 2;\n", 0},
      {"x & 1 || y + 1;\n", 0},
      {"x & 1 ? y + 1 : 0;\n", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Occurrences(ParseEach(c.source, parse).errors, precedence), c.warnings) << c.source;
}

TEST(Warnings, UndefinedNamesInIfAreZeroWithAWarning) {
  std::vector<int32_t> values;
  const Parsed p = ParseEach("UNDEFINED_NAME == 0;\n0 && OTHER_NAME;\n", [&](EXPR_RECORD&, uint8_t& s) {
    values.push_back(PARSE_PREPROCESSOR_EXPRESSION(s));
  });
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 0);
  EXPECT_EQ(Occurrences(p.errors, "Undefined identifier"), 1u) << p.errors;
}

}  // namespace
