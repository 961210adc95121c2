// The statement compiler with a small stand-in expression parser: which
// labels, gotos and records each statement commits, constant conditions and
// switches, and the errors of the statements.
#include "driver_fixture.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_tokens.h"
#include "gen/kx_gen_build.h"

namespace driver_test {
namespace {

using lusk::EXPR_RECORD;

void Take() {
  uint8_t code, status;
  uint32_t value;
  lusk::ADVANCE_TOKEN(code, value, status);
}
uint8_t Code() { return lusk::CURRENT_TOKEN(); }

class StatementTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    lusk::DriverLinks& h = lusk::DriverHooks();
    h.declare_function_head = [](uint16_t, lusk::TYPE_CODE, uint32_t, uint8_t&, bool) -> uint16_t {
      while (Code() != 89) Take();
      Take();
      return 0;
    };
    h.open_function_record = [](uint16_t, uint16_t, uint16_t, uint8_t&, uint8_t) {};
    h.commit_main_startup = [](const lusk::SOURCE_POSITION&, uint8_t&) {};
    // A condition is "(" name-or-number ")" (the for form has no parens);
    // a number makes it constant.
    h.parse_condition = [](EXPR_RECORD& record, int, int, uint8_t&) {
      const bool parens = Code() == 88;
      if (parens) Take();
      if (Code() == lusk::kTokInteger) {
        lusk::SET_CONST_OPERAND(record, 3, int32_t(lusk::CURRENT_TOKEN_VALUE()), 0);
      } else {
        lusk::EMIT_OP(record, lusk::OP_EQUAL_ZERO, lusk::OPERAND_CONST(int32_t(lusk::CURRENT_TOKEN_VALUE())),
                      lusk::OPERAND_LABEL(lusk::NEW_LABEL()), lusk::OPERAND_LABEL(lusk::NEW_LABEL()));
      }
      Take();
      if (parens) Take();
    };
    h.is_const_expr = [](const EXPR_RECORD& record) {
      return record.op_count > 0 && record.operations[record.op_count].op_code == lusk::OP_NOP &&
             record.operations[record.op_count].operand1.kind == lusk::OK_CONST;
    };
    // An expression is one name (a statement "name" commits "E" + name); a
    // name followed by ":" is a label.
    h.parse_expression_statement = [](EXPR_RECORD& record, uint8_t& status) {
      const uint32_t name = lusk::CURRENT_TOKEN_VALUE();
      Take();
      if (Code() == 95) {
        Take();
        status = 62;
        return;
      }
      lusk::EMIT_OP(record, lusk::OP_MOVE, lusk::OPERAND_CONST(int32_t(name)), lusk::OPERAND_NONE(),
                    lusk::OPERAND_NONE());
    };
    h.parse_expression_as_type = [](EXPR_RECORD& record, lusk::TYPE_CODE, bool, uint8_t& status) {
      lusk::DriverHooks().parse_condition(record, 0, 0, status);
      if (record.operations[record.op_count].op_code != lusk::OP_NOP)
        record.operations[record.op_count].op_code = lusk::OP_MOVE;
    };
    h.parse_constant_expression = [](uint8_t&) {
      const int32_t v = int32_t(lusk::CURRENT_TOKEN_VALUE());
      Take();
      return v;
    };
    h.commit_expr = [this](const EXPR_RECORD& record, uint32_t, uint8_t&) {
      for (uint16_t i = 1; i <= record.op_count; ++i) {
        const lusk::OP_RECORD& op = record.operations[i];
        if (op.label) ops += "L" + std::to_string(op.label) + " ";
        if (op.op_code == lusk::OP_GOTO) ops += "G" + std::to_string(op.operand1.value) + " ";
        if (op.op_code == lusk::OP_MOVE) ops += "E" + lusk::IdName(op.operand1.value) + " ";
        if (op.op_code == lusk::OP_EQUAL_ZERO) ops += "C ";
        if (op.op_code == lusk::OP_RETURN) ops += "R ";
      }
    };
    h.replace_label = [this](uint16_t, uint16_t) { ++replaced; };
  }

  // The ops of the body of main, labels renumbered from the first one seen.
  Result Body(const std::string& body, bool void_main = true) {
    ops.clear();
    replaced = 0;
    return Run(std::string("#device PIC16C54\n") + (void_main ? "void" : "int") + " main(void) {\n" + body +
               "\n}\n");
  }
  // Only the expressions, in order.
  std::string Expressions() const {
    std::string out;
    for (size_t i = 0; (i = ops.find('E', i)) != std::string::npos; ++i) out += ops.substr(i + 1, ops.find(' ', i) - i - 1);
    return out;
  }
  std::string Errors() { return testsupport::ReadFile(dir / "prog.err"); }

  std::string ops;
  int replaced = 0;
};

TEST_F(StatementTest, IfElseLabelsAndGotos) {
  ASSERT_EQ(Body("if (c) a; else b;").raise_code, 186);
  // condition, true label, then, goto end, false label, else, end label
  EXPECT_NE(ops.find("C L"), std::string::npos) << ops;
  EXPECT_EQ(Expressions(), "ab");
  const size_t g = ops.find('G');
  ASSERT_NE(g, std::string::npos) << ops;
  const std::string end = ops.substr(g + 1, ops.find(' ', g) - g - 1);
  EXPECT_NE(ops.find("L" + end + " ", g), std::string::npos) << ops;
}

TEST_F(StatementTest, ConstantConditionsEmitOnlyTheTakenBranch) {
  Body("if (0) a; else b;");
  EXPECT_EQ(Expressions(), "b");
  Body("if (1) a; else b;");
  EXPECT_EQ(Expressions(), "a");
  Body("while (0) { a; }");
  EXPECT_EQ(Expressions(), "");
  Body("while (1) { a; break; }");
  EXPECT_EQ(Expressions(), "a");
  EXPECT_GE(std::count(ops.begin(), ops.end(), 'G'), 2) << ops;  // the break and the loop back
}

TEST_F(StatementTest, EmptyWhileBodyBranchesToItself) {
  Body("while (c) ;");
  EXPECT_EQ(replaced, 3);
  EXPECT_EQ(ops.find('G'), std::string::npos) << ops;
  Body("while (c) a;");
  EXPECT_EQ(replaced, 0);
  EXPECT_NE(ops.find('G'), std::string::npos) << ops;
}

TEST_F(StatementTest, LoopsAndJumps) {
  EXPECT_EQ(Body("for (i; c; j) a;").raise_code, 186);
  EXPECT_TRUE(Text(20).starts_with("Files: 1,  Statements: 2,")) << Text(20);
  EXPECT_EQ(Expressions(), "iaj");  // the increment after the body
  EXPECT_EQ(Body("for (;;) { break; }").raise_code, 186);
  EXPECT_EQ(Body("do a; while (c);").raise_code, 186);
  EXPECT_EQ(Body("break; continue;").raise_code, 186);  // outside loops: nothing, no error
  EXPECT_EQ(ops.find('G'), std::string::npos) << ops;
  EXPECT_EQ(Body("here: a; goto here;").raise_code, 186);
  EXPECT_NE(ops.find('G'), std::string::npos) << ops;
}

TEST_F(StatementTest, ConstantSwitchEmitsTheMatchingArms) {
  Body("switch (2) { case 1: a; break; case 2: b; case 3: c; break; default: d; }");
  EXPECT_EQ(Expressions(), "bc");
  Body("switch (7) { case 1: a; break; default: d; break; case 3: c; }");
  EXPECT_EQ(Expressions(), "d");
}

TEST_F(StatementTest, StatementErrors) {
  struct Case {
    const char* body;
    uint16_t raise_code;
    const char* text;
  };
  for (const Case& c : {Case{"switch (s) { case 65536: a; }", 90, "65536 is not less than 65536"},
                        Case{"switch (s) { case 1: a; case 1: b; }", 108, "Duplicate case value"},
                        Case{"switch (s) { a; case 1: b; }", 162, "Expect CASE"},
                        Case{"switch (s) { default: a; default: b; }", 66, "Duplicate DEFAULT"},
                        Case{"do a; c;", 64, "Expect WHILE"}, Case{"if c) a;", 40, "Expecting a ("},
                        Case{"goto 5;", 22, "Expecting an identifier"}, Case{"a b;", 65, "Expect ;"},
                        Case{"return c;", 112, "Return value not allowed in void function"}}) {
    SCOPED_TRACE(c.body);
    const Result result = Body(c.body);
    EXPECT_EQ(result.raise_code, c.raise_code) << Errors();
    EXPECT_NE(Errors().find(c.text), std::string::npos) << Errors();
  }
}

TEST_F(StatementTest, ReturnAndRecovery) {
  EXPECT_EQ(Body("return c;", false).raise_code, 186);
  EXPECT_NE(ops.find("R"), std::string::npos) << ops;
  EXPECT_EQ(Errors().find("does not return a value"), std::string::npos);
  // After an error in a statement the next one after ";" is still compiled.
  Request r;
  r.error_format = 0x8000;
  ops.clear();
  Run("#device PIC16C54\nvoid main(void) {\ngoto 5; b;\n}\n", r);
  EXPECT_EQ(Expressions(), "b");
}

}  // namespace
}  // namespace driver_test
