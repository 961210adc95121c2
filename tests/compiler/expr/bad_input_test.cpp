// Bad expressions: each gives its diagnostic, the statements after it are
// still compiled, and deep nesting is refused instead of exhausting the
// host stack.
#include <gtest/gtest.h>

#include "expr_test_support.h"

using namespace lusk;
using namespace expr_test;

namespace {

const char* const kBadInputDeclarations =
    "int8 a, b; int8 arr[4]; struct pt { int8 x; } p; int8 *ptr; _readonly int8 ro; char name[4]; int1 flags[20];\n"
    "int16 _fixed(2) m, n;\n";

struct Row {
  std::string statement;
  uint8_t status;
};

TEST(BadInput, EachGivesItsDiagnosticAndTheCompileGoesOn) {
  const std::string deep_parens = std::string(500, '(') + "a" + std::string(500, ')');
  std::string deep_unary;
  for (int i = 0; i < 500; ++i) deep_unary += "- ";
  const Row kRows[] = {
      {"(a + b", 49},     // unbalanced parentheses
      {"a + ", 43},       // a missing operand
      {"a * / b", 43},    // a missing operand between operators
      {"5 = a", 41},      // assignment to a constant
      {"ro = 1", 159},    // assignment to a read-only variable
      {"a[1]", 55},       // subscript of a non-array
      {"arr[1][2]", 53},  // too many subscripts
      {"arr[4]", 37},     // subscript out of range
      {"arr[1", 24},      // missing ]
      {"a.x", 48},        // member of a non-structure
      {"p.nothing", 47},  // no such member
      {"(*a).x", 48},     // member of what a non-pointer points to
      {"a->x", 55},       // -> on a non-pointer
      {"ptr->x", 48},     // -> on a pointer to a non-structure
      {"(ptr + 1)->x", 48},
      {"(mystery_t)a", 9},  // cast to an unknown type
      {"a ? b", 50},        // missing :
      {"a / 0", 54},        // division by zero
      {"5 % 0", 54},
      {"++5", 41},        // increment of a constant
      {"&5", 22},         // address of a constant
      {deep_parens, 99},  // nesting deeper than the parser accepts
      {deep_unary + "a", 99},
      {"name = \"abcd\"", 3},  // a literal longer than its array
      {"arr = a", 41},         // an array takes only a string literal
      {"&flags[a]", 73},       // no pointers to bits
      {"m % n", 1},            // no remainder of fixed-point values
      {"a = 1", 186},          // and the compile goes on
  };
  Install();
  std::string source = kBadInputDeclarations;
  for (const Row& row : kRows) source += row.statement + ";\n";
  std::vector<uint8_t> statuses;
  const expr_test::Run run = Compile(source, [&](int) {
    EXPR_RECORD record;
    uint8_t status = STATUS_NO_ERROR;
    PARSE_EXPRESSION_STATEMENT(record, status);
    statuses.push_back(status);
    return status;
  });
  ASSERT_EQ(statuses.size(), std::size(kRows)) << run.errors;
  for (size_t i = 0; i < statuses.size(); ++i)
    EXPECT_EQ(int(statuses[i]), int(kRows[i].status)) << kRows[i].statement.substr(0, 40);
  EXPECT_NE(run.errors.find("Expecting a close paren"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("Internal compiler limit reached"), std::string::npos) << run.errors;
}

TEST(BadInput, DeepNestingInAConstantAndInAnIfIsRefused) {
  Install();
  const std::string deep = std::string(500, '(') + "1" + std::string(500, ')');
  std::vector<uint8_t> statuses;
  const expr_test::Run run = Compile("#if " + deep + "\nA;\n#endif\nB;\n", [&](int) {
    statuses.push_back(STATUS_NO_ERROR);
    return STATUS_NO_ERROR;
  });
  EXPECT_NE(run.errors.find("Internal compiler limit reached"), std::string::npos) << run.errors;
  EXPECT_EQ(statuses.size(), 2u);  // the failing #if compiles the lines after it
}

}  // namespace
