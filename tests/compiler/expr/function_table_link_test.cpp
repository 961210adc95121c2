// The parser joined to the function table: string literals become table
// routines whose elements the parser reads back, and the routine calls
// through function pointers jump through is defined once.
#include <gtest/gtest.h>

#include "backend/kx_prc.h"
#include "backend/kx_prc_generated.h"
#include "expr/kx_expr_links.h"
#include "expr_test_support.h"
#include "frontend/kx_func_links.h"
#include "shape/kx_gen_indirect.h"
#include "shape/kx_gen_shape.h"

using namespace lusk;
using namespace expr_test;

namespace {

// Joins the parser to the function table for one test and parts them after.
class FunctionTableLink : public testing::Test {
 protected:
  void SetUp() override {
    Install();
    InstallExpressionTables();
  }
  void TearDown() override {
    SetTableDefinitionHook(nullptr);
    ResetExpressionLinks();
    CallHooks().goto_pointer_routine = [] { return uint16_t(0); };
  }
};

TEST_F(FunctionTableLink, StringLiteralsBecomeTablesTheParserReads) {
  std::vector<OPERAND_RECORD> values;
  std::vector<uint8_t> statuses;
  const expr_test::Run run = Compile("0;\n\"hi\";\n\"hi\"[1];\n", [&](int index) {
    if (index == 0) {
      RESET_BACK_END();
      return STATUS_NO_ERROR;
    }
    EXPR_RECORD record;
    uint8_t status = STATUS_NO_ERROR;
    PARSE_EXPRESSION_STATEMENT(record, status);
    values.push_back(CURRENT_VALUE(record));
    statuses.push_back(status);
    return STATUS_NO_ERROR;
  });
  ASSERT_EQ(values.size(), 2u) << run.errors;
  const OPERAND_RECORD literal = values[0];
  ASSERT_EQ(literal.kind, OK_STR);
  // The table's number is its routine's entry; its elements are the text.
  EXPECT_EQ(CONST_TABLE_ELEMENT(uint32_t(literal.value), 0), 'h');
  EXPECT_EQ(CONST_TABLE_ELEMENT(uint32_t(literal.value), 1), 'i');
  EXPECT_EQ(CONST_TABLE_ELEMENT(uint32_t(literal.value), 2), 0);
  EXPECT_NE(FIND_FUNCTION_RECORD(uint16_t(literal.value)), 0);
  EXPECT_EQ(statuses[1], STATUS_NO_ERROR);
  EXPECT_EQ(values[1].kind, OK_CONST);
  EXPECT_EQ(values[1].value, 'i');
}

TEST_F(FunctionTableLink, TheJumpThroughPointersRoutineIsDefinedOnce) {
  Compile("0;\n", [&](int) {
    RESET_BACK_END();
    uint8_t status = STATUS_NO_ERROR;
    const uint16_t first = DEFINE_GOTOPTR_ROUTINE(status);
    const uint16_t functions = FUNCTION_COUNT();
    const uint16_t second = DEFINE_GOTOPTR_ROUTINE(status);
    EXPECT_EQ(status, STATUS_NO_ERROR);
    EXPECT_NE(first, 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(FUNCTION_COUNT(), functions);
    EXPECT_EQ(CallHooks().goto_pointer_routine(), first);
    return STATUS_NO_ERROR;
  });
}

}  // namespace
