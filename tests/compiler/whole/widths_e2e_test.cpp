// Subtraction across widths: a narrower left operand minus a computed
// 32-bit value held in the scratch bytes, and a 32-bit constant minus a
// value widened into them. The program runs in gpsim and its results are
// compared with what gcc computes from the same source.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

#include "acceptance_rig.h"
#include "temp_dir.h"

namespace {

// The forms first reported wrong, as written there.
TEST(SubtractAcrossWidths, ReportedForms) {
  using namespace acceptance;
  const char source[] =
      "int8 a8, t8, u8;\nint16 a16, b16, t16, u16, w16;\nint32 b32, c32, t32;\nsigned int16 v0;\nint16 uu0;\n"
      "#ifdef __LUSK__\n#locate t8 = 0x10\n#locate u8 = 0x11\n#locate t16 = 0x12\n#locate u16 = 0x14\n"
      "#locate w16 = 0x16\n#locate c32 = 0x30\n#locate t32 = 0x34\n#endif\n"
      "void main(void) {\n"
      "  a8 = 100; a16 = 1000; b16 = 0x1234; b32 = 0x12345678;\n"
      "  t8 = a8 - (b16 | 1);\n  t16 = a16 - (b32 | 1);\n  c32 = 5; c32 = c32 - (b32 | 1);\n"
      "  u16 = a8 - (b16 ^ 1);\n  u8 = a8 - (b32 ^ 1);\n"
      "  v0 = -6744; uu0 = 6744;\n  t32 = 75700 - v0;\n  w16 = 75700 - v0;\n  t32 = t32 + (75700 - uu0);\n"
      "}\n";
  testsupport::TempDir dir;
  EXPECT_EQ(RunLikeTheHost(source, *pic12::FindPart("16F505"), Route::Vixc, dir.path()), "");
}

// An operand type of the width-pair cases and its values: the variable's,
// and twice that as a constant and as the variable added to itself.
struct OperandType {
  int width;
  bool isSigned;
  const char* value;
  const char* twice;
};

std::string TypeName(const OperandType& t) {
  return std::string(t.isSigned ? "signed " : "") + "int" + std::to_string(t.width);
}

enum class Form { Constant, Variable, Computed };

// The operand as text: a constant (a negative one through a cast), the
// variable, or the variable added to itself (a value in the scratch bytes).
std::string Operand(const OperandType& t, Form form, const std::string& variable) {
  if (form == Form::Variable) return variable;
  if (form == Form::Computed) return "(" + variable + " + " + variable + ")";
  return t.isSigned ? "((" + TypeName(t) + ")" + t.twice + ")" : std::string(t.twice);
}

// Values whose sums stay inside their type, negative where signed, so that
// every subtraction borrows across bytes and widens by the sign.
const OperandType kLeftTypes[] = {{8, false, "100", "200"},
                                  {8, true, "-50", "-100"},
                                  {16, false, "30000", "60000"},
                                  {16, true, "-12000", "-24000"},
                                  {32, false, "0x60000001", "0xC0000002"},
                                  {32, true, "-1000000000", "-2000000000"}};
const OperandType kRightTypes[] = {{8, false, "77", "154"},
                                   {8, true, "-37", "-74"},
                                   {16, false, "23456", "46912"},
                                   {16, true, "-9876", "-19752"},
                                   {32, false, "0x55AA1234", "0xAB542468"},
                                   {32, true, "-123456789", "-246913578"}};

// Registers free for located results on the 16F57, bank by bank (the
// compiler's scratch bytes take the start of bank 0).
const std::pair<int, int> kResultRam[] = {{0x10, 0x1F}, {0x30, 0x3F}, {0x50, 0x5F}, {0x70, 0x7F}};

// One program per operator and pair of types: every form of the left
// operand against every form of the right one, the result stored at the
// wider width and in a byte.
std::string WidthPairProgram(const std::string& op, const OperandType& left, const OperandType& right) {
  const int wide = std::max(left.width, right.width);
  std::string declarations = TypeName(left) + " l;\n" + TypeName(right) + " r;\n";
  std::string locations = "#ifdef __LUSK__\n";
  std::string body = "void main(void) {\n  l = " + std::string(left.value) + ";\n  r = " + right.value + ";\n";
  size_t bank = 0;
  int next = kResultRam[0].first;
  auto place = [&](const std::string& name, int bytes) {
    if (next + bytes - 1 > kResultRam[bank].second) next = kResultRam[++bank].first;
    locations += "#locate " + name + " = " + std::to_string(next) + "\n";
    next += bytes;
  };
  // A function per form of the left operand: main alone would outgrow a page.
  std::string functions;
  const Form forms[] = {Form::Constant, Form::Variable, Form::Computed};
  int n = 0;
  for (Form lf : forms) {
    const std::string function = "f" + std::to_string(static_cast<int>(lf));
    functions += "void " + function + "(void) {\n";
    body += "  " + function + "();\n";
    for (Form rf : forms) {
      const std::string difference = Operand(left, lf, "l") + " " + op + " " + Operand(right, rf, "r");
      const std::string wideResult = "w" + std::to_string(n), byteResult = "b" + std::to_string(n++);
      declarations += "int" + std::to_string(wide) + " " + wideResult + ";\nint8 " + byteResult + ";\n";
      place(wideResult, wide / 8);
      place(byteResult, 1);
      functions += "  " + wideResult + " = " + difference + ";\n  " + byteResult + " = " + difference + ";\n";
    }
    functions += "}\n";
  }
  return declarations + locations + "#endif\n" + functions + body + "}\n";
}

class WidthPairs : public testing::TestWithParam<std::tuple<const char*, int>> {};

// Every width pair of operands (8, 16 and 32 bits, signed and unsigned,
// each a constant, a variable and a computed value) of the operators whose
// operands do not commute, the result stored at the wider width and in a
// byte, on the 16F57 against gcc. A comparison takes a signed and an
// unsigned operand only when both are narrower than 32 bits: beside a
// 32-bit operand C compares the signed one as unsigned, where the dialect
// compares values.
TEST_P(WidthPairs, LeaveTheHostsValues) {
  const std::string op = std::get<0>(GetParam());
  const OperandType& left = kLeftTypes[std::get<1>(GetParam())];
  for (const OperandType& right : kRightTypes) {
    if (op != "-" && left.isSigned != right.isSigned && std::max(left.width, right.width) == 32) continue;
    const std::string source = WidthPairProgram(op, left, right);
    testsupport::TempDir dir;
    EXPECT_EQ(acceptance::RunLikeTheHost(source, *pic12::FindPart("16F57"), acceptance::Route::Vixc, dir.path()), "")
        << TypeName(left) << " " << op << " " << TypeName(right) << ":\n"
        << source;
  }
}

INSTANTIATE_TEST_SUITE_P(NonCommutative, WidthPairs,
                         testing::Combine(testing::Values("-", "<", ">="), testing::Range(0, 6)));

}  // namespace

// Twenty bytes of 16-bit data on a part of 25 bytes: the scratch area of a
// program with wide values takes four bytes there, not five, and the rest
// holds the array and one more byte.
TEST(WideDataOnFullPart, TwentyBytesAndOneFit) {
  using namespace acceptance;
  const char* const sources[] = {
      "int16 w[10];\nint8 k;\n#ifdef __LUSK__\n#locate w = 0x0B\n#locate k = 0x1F\n#endif\n"
      "void main(void) {\n"
      "  w[0] = 1000; w[1] = w[0] + 0x1234; w[2] = w[1] - 7777; w[3] = w[2] ^ 0x5A5A;\n"
      "  w[4] = w[3] >> 3; w[5] = w[4] << 2; w[6] = -w[5]; w[7] = w[6] | w[1];\n"
      "  w[8] = w[7] & 0x0FF0; w[9] = w[8] + w[0];\n"
      "  k = (w[9] > w[2]) + (w[3] == 0x5A5A) * 2;\n"
      "}\n",
      "struct rec { int8 a; int16 b; signed int8 c; };\nstruct rec d[5];\nint8 k;\n"
      "#ifdef __LUSK__\n#locate d = 0x0B\n#locate k = 0x1F\n#endif\n"
      "void main(void) {\n"
      "  d[0].a = 7; d[0].b = 0xF00D; d[0].c = -3;\n"
      "  d[1].a = d[0].a + 1; d[1].b = d[0].b + 0x2345; d[1].c = d[0].c * 2;\n"
      "  d[2].b = d[1].b - d[0].b; d[2].a = d[2].b >> 8; d[2].c = d[1].c - d[1].a;\n"
      "  d[3].b = d[2].b << 3; d[3].a = d[3].b; d[3].c = -d[2].c;\n"
      "  d[4].b = d[3].b ^ d[1].b; d[4].a = d[4].b >> 4; d[4].c = d[3].c + 100;\n"
      "  k = d[4].b > d[3].b;\n"
      "}\n"};
  for (const char* source : sources) {
    testsupport::TempDir dir;
    EXPECT_EQ(RunLikeTheHost(source, *pic12::FindPart("12F508"), Route::Vixc, dir.path()), "") << source;
  }
}

// The same on the 16F505 with 8-bit pointers, where FSR's two save bytes
// follow four scratch bytes: an array that needs bank 0 whole (0x0C-0x1F)
// fits when the program's code keeps FSR in no byte it also uses as
// scratch; the results lie in bank 1.
TEST(WideDataOnFullPart, ArrayFillsBankZeroBeside8BitPointers) {
  using namespace acceptance;
  const char source[] =
      "int16 w[10];\nint16 r0, r1, r2;\nint8 k;\n"
      "#ifdef __LUSK__\n#locate r0 = 0x30\n#locate r1 = 0x32\n#locate r2 = 0x34\n#locate k = 0x36\n#endif\n"
      "void main(void) {\n"
      "  w[0] = 1000; w[1] = w[0] + 0x1234; w[2] = w[1] - 7777; w[3] = w[2] ^ 0x5A5A;\n"
      "  w[4] = w[3] >> 3; w[5] = w[4] << 2; w[6] = -w[5]; w[7] = w[6] | w[1];\n"
      "  w[8] = w[7] & 0x0FF0; w[9] = w[8] + w[0];\n"
      "  r0 = w[9]; r1 = w[6] - w[2]; r2 = w[5] + w[3];\n"
      "  k = (w[9] > w[2]) + (w[3] == 0x5A5A) * 2;\n"
      "}\n";
  testsupport::TempDir dir;
  EXPECT_EQ(RunLikeTheHost(source, *pic12::FindPart("16F505"), Route::Vixc, dir.path()), "");
}

// A loop over the array's elements keeps FSR in its save byte while the
// element's value waits in scratch bytes 2 and 3: the program needs the
// extra bytes, so it does not fit (rather than sharing them), and the
// error says what lacks room and by how much.
TEST(WideDataOnFullPart, CodeThatNeedsTheExtraBytesIsRefused) {
  using namespace acceptance;
  const char source[] =
      "int16 w[10];\nint8 r;\n#ifdef __LUSK__\n#locate r = 0x30\n#endif\n"
      "void main(void) {\n  int8 i;\n  for (i = 0; i < 10; i++) w[i] = w[i] + 300;\n  r = w[9] >> 8;\n}\n";
  testsupport::TempDir dir;
  const CompileOutcome outcome = CompileForPart(source, *pic12::FindPart("16F505"), Route::Vixc, dir.path());
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.error.find("Not enough RAM for all variables  w: 20 bytes wanted, at most 18 free together (2 short)"),
            std::string::npos)
      << outcome.error;
}
