// The stream directive's and the stream built-ins' diagnostics: each at
// its line, no program file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_tool.h"
#include "uart_rig.h"

namespace {

// One refused program: the compiler must fail and its messages must contain both the line
// reference and the text given here.
struct BadCase {
  const char* directives;  // after #device and #use delay
  const char* statement;   // in main, line 6
  // Counted from 1 in the assembled source: 3 for the directive itself, 6 for the statement after
  // a single or empty directive line.
  int line;
  // Matched as a substring, so it has to repeat the compiler's spelling, such as FROB for a
  // directive written with frob.
  const char* message;
};

TEST(StreamDiagnostics, EachAtItsLineWithoutHex) {
  const std::string rs = "#use rs232(baud=9600, xmit=48, rcv=49)";
  const std::string two = rs + "\n#use rs232(baud=9600, xmit=50, rcv=51, stream=AUX)";
  const std::vector<BadCase> cases = {
      {"#use rs232(baud=9600, frob)", "", 3, "USE parameter value is out of range   \"FROB\""},
      {"#use rs232(baud=9600", "", 3, "Expecting a close paren"},
      {"#use rs232(bits=10)", "", 3, "Too many bits"},
      {"#use rs232(parity=EVEN)", "", 3, "Bad Parity: EVEN"},
      {"#use rs232(uart1)", "", 3, "No UART"},
      {"#use rs232(uart2)", "", 3, "No Second UART"},
      {"#use rs232(sync_slave)", "", 3, "H/W USART required"},
      {"#use rs232(bits=9, parity=e)", "", 3, "Too many bits"},
      {"#use rs232(baud=0)", "", 3, "Baud rate out of range"},
      {"#use rs232(baud=500000)", "", 3, "Baud rate out of range"},
      {"#use rs232(baud=9600) x", "", 3, "Extra characters on preprocessor command line"},
      {two.c_str(), "putchar('a', 3);", 7, "Stream must be a constant in the valid range"},
      {two.c_str(), "putchar('a', v);", 7, "Stream must be a constant in the valid range"},
      {rs.c_str(), "putchar(\"ab\");", 6, "A numeric expression must appear here"},
      {rs.c_str(), "gets(\"ab\");", 6, "Expecting LVALUE"},
      {"", "putchar('a');", 6, "Undefined identifier"},
  };
  // The checks are EXPECTs that print the case's directive and statement, so one failing case is
  // identified and the rest still run.
  for (const BadCase& c : cases) {
    testsupport::TempDir dir;
    const std::string source = std::string("#device PIC12F508\n#use delay(clock=4000000)\n") + c.directives +
                               "\nint8 v;\nvoid main(void) {\n  " + c.statement + "\n}\n";
    const uarttest::Built built = uarttest::Compile(dir, source);
    EXPECT_FALSE(built.ok) << c.directives << " / " << c.statement;
    // By shell convention a status of 128 or more means death by a signal, so the bound tells an
    // orderly refusal from a crash.
    EXPECT_LT(built.exitCode, 128) << c.directives << " / " << c.statement;
    const std::string where = "prog.c " + std::to_string(c.line) + " :";
    EXPECT_NE(built.messages.find(where), std::string::npos) << c.directives << " / " << c.statement << "\n"
                                                             << built.messages;
    EXPECT_NE(built.messages.find(c.message), std::string::npos) << c.directives << " / " << c.statement << "\n"
                                                                 << built.messages;
  }
}

TEST(StreamDiagnostics, NoClockBeforeTheStream) {
  testsupport::TempDir dir;
  const uarttest::Built built =
      uarttest::Compile(dir, "#device PIC12F508\n#use rs232(baud=9600)\nvoid main(void) { }\n");
  EXPECT_FALSE(built.ok);
  // Place and text form one string here, so both must come from the same message.
  EXPECT_NE(built.messages.find("prog.c 2 : Must have a #USE DELAY before this #USE"), std::string::npos)
      << built.messages;
}

// Stream numbers are one byte: a 256th stream is refused at its line.
TEST(StreamDiagnostics, A256thStream) {
  std::string source = "#device PIC16F505\n#use delay(clock=4000000)\n";
  for (int n = 0; n < 256; ++n) source += "#use rs232(baud=9600, xmit=48, rcv=49, stream=S" + std::to_string(n) + ")\n";
  testsupport::TempDir dir;
  const uarttest::Built built = uarttest::Compile(dir, source + "void main(void) { }\n");
  EXPECT_FALSE(built.ok);
  EXPECT_LT(built.exitCode, 128);
  EXPECT_NE(built.messages.find("prog.c 258 : Internal compiler limit reached"), std::string::npos) << built.messages;
}

}  // namespace
