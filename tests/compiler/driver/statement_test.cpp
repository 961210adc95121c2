// The statement compiler on the real parser: which stores of each
// statement reach the function's ops and in what order, the labels and
// jumps of loops, constant conditions and switches, and the errors of the
// statements.
#include <algorithm>

#include "backend/kx_prc.h"
#include "driver_fixture.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_read_macros.h"

namespace driver_test {
namespace {

class StatementTest : public DriverTest {
 protected:
  // Compiles main() with the body; a capital letter in the body stands for
  // a store of its own number into the port ("A" = 1, "B" = 2 ...), "s"
  // and "v" are integer globals.
  Result Body(const std::string& body, bool void_main = true) {
    std::string text;
    for (const char c : body)
      text += c >= 'A' && c <= 'Z' ? "port = " + std::to_string(c - 'A' + 1) : std::string(1, c);
    return Run(std::string("#device PIC16C54\n#byte port = 6\nint s, v;\n") + (void_main ? "void" : "int") +
               " main(void) {\n" + text + "\n}\n");
  }
  // The ops of main() after its head: "E" + the letter of each store into
  // the port, "G" for a jump, "L" for a label, "R" for a return.
  std::string Ops() const {
    const lusk::FUNCTION_RECORD& main = lusk::FUNCTION(lusk::MAIN_FUNCTION());
    std::string out;
    for (uint32_t i = main.pr; i < main.pr + main.prn; ++i) {
      const lusk::OP_RECORD& op = lusk::PROGRAM_OP(i);
      if (op.op_code == lusk::OP_NOP && op.label) out += "L ";
      if (op.op_code == lusk::OP_GOTO) out += "G ";
      if (op.op_code == lusk::OP_RETURN) out += "R ";
      if (op.op_code == lusk::OP_MOVE && op.operand2.kind == lusk::OK_CONST && op.operand1.value == port_symbol())
        out += "E" + std::string(1, char('A' + op.operand2.value - 1)) + " ";
    }
    return out;
  }
  // Only the stores into the port, in order.
  std::string Expressions() const {
    std::string out;
    const std::string ops = Ops();
    for (size_t i = 0; (i = ops.find('E', i)) != std::string::npos; ++i) out += ops[i + 1];
    return out;
  }
  static int32_t port_symbol() {
    uint8_t status = lusk::STATUS_NO_ERROR;
    return lusk::FIND_VARIABLE(lusk::FIND_ID(true, "port"), status);
  }
  std::string Errors() { return testsupport::ReadFile(dir / "prog.err"); }
};

TEST_F(StatementTest, IfElseLabelsAndGotos) {
  ASSERT_EQ(Body("if (s) A; else B;").raise_code, 186);
  // the test's labels, then, a jump to the end, the false label, else, the end
  EXPECT_EQ(Ops().substr(0, 14), "L L EA G L EB ") << Ops();
  EXPECT_EQ(Expressions(), "AB");
}

TEST_F(StatementTest, ConstantConditionsEmitOnlyTheTakenBranch) {
  Body("if (0) A; else B;");
  EXPECT_EQ(Expressions(), "B");
  Body("if (1) A; else B;");
  EXPECT_EQ(Expressions(), "A");
  Body("while (0) { A; }");
  EXPECT_EQ(Expressions(), "");
  Body("while (1) { A; if (s) break; }");
  EXPECT_EQ(Expressions(), "A");
  const std::string ops = Ops();
  EXPECT_GE(std::count(ops.begin(), ops.end(), 'G'), 2) << ops;  // the break and the loop back
}

TEST_F(StatementTest, EmptyWhileBodyBranchesToItself) {
  Body("while (s) ;");
  EXPECT_EQ(Ops().find('G'), std::string::npos) << Ops();
  Body("while (s) A;");
  EXPECT_NE(Ops().find('G'), std::string::npos) << Ops();
}

TEST_F(StatementTest, LoopsAndJumps) {
  EXPECT_EQ(Body("for (A; s; C) B;").raise_code, 186);
  EXPECT_TRUE(Text(20).starts_with("Files: 1,  Statements: 2,")) << Text(20);
  EXPECT_EQ(Expressions(), "ABC");  // the increment after the body
  EXPECT_EQ(Body("for (;;) { break; }").raise_code, 186);
  EXPECT_EQ(Body("do A; while (s);").raise_code, 186);
  EXPECT_EQ(Body("break; continue;").raise_code, 186);  // outside loops: nothing, no error
  EXPECT_EQ(Ops().find('G'), std::string::npos) << Ops();
  EXPECT_EQ(Body("here: A; if (s) goto here;").raise_code, 186);
  EXPECT_NE(Ops().find('G'), std::string::npos) << Ops();
}

TEST_F(StatementTest, ConstantSwitchEmitsTheMatchingArms) {
  Body("switch (2) { case 1: A; break; case 2: B; case 3: C; break; default: D; }");
  EXPECT_EQ(Expressions(), "BC");
  Body("switch (7) { case 1: A; break; default: D; break; case 3: C; }");
  EXPECT_EQ(Expressions(), "D");
}

TEST_F(StatementTest, StatementErrors) {
  struct Case {
    const char* body;
    uint16_t raise_code;
    const char* text;
  };
  for (const Case& c : {Case{"switch (v) { case 65536: A; }", 90, "65536 is not less than 65536"},
                        Case{"switch (v) { case 1: A; case 1: B; }", 108, "Duplicate case value"},
                        Case{"switch (v) { A; case 1: B; }", 162, "Expect CASE"},
                        Case{"switch (v) { default: A; default: B; }", 66, "Duplicate DEFAULT"},
                        Case{"do A; s;", 64, "Expect WHILE"}, Case{"if s) A;", 40, "Expecting a ("},
                        Case{"goto 5;", 22, "Expecting an identifier"}, Case{"A B;", 65, "Expect ;"},
                        Case{"return s;", 112, "Return value not allowed in void function"}}) {
    SCOPED_TRACE(c.body);
    const Result result = Body(c.body);
    EXPECT_EQ(result.raise_code, c.raise_code) << Errors();
    EXPECT_NE(Errors().find(c.text), std::string::npos) << Errors();
  }
}

TEST_F(StatementTest, ReturnAndRecovery) {
  EXPECT_EQ(Body("return s;", false).raise_code, 186);
  EXPECT_NE(Ops().find("R"), std::string::npos) << Ops();
  EXPECT_EQ(Errors().find("does not return a value"), std::string::npos);
  // After an error in a statement the next one after ";" is still compiled.
  Request r;
  r.error_format = 0x8000;
  Run("#device PIC16C54\n#byte port = 6\nvoid main(void) {\ngoto 5; port = 2;\n}\n", r);
  EXPECT_NE(Errors().find("Expecting an identifier"), std::string::npos) << Errors();
  EXPECT_EQ(Expressions(), "B");
}

}  // namespace
}  // namespace driver_test
