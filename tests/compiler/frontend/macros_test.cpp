// Identifier table and macros: golden expansions, cases checked against
// the system preprocessor where both languages agree, and termination of
// macros that name themselves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "test_support.h"

using namespace lusk;
using namespace lusk_test;

namespace {

// Shown numbers of the error lines (warnings as "W" + number).
std::string ShownNumbers(const std::string& errors) {
  // Joins the numbers with commas in file order, as in "131,131" or "W215". The offsets 10 and 12
  // are the lengths of the two prefixes. Other lines, such as the totals, are skipped, and the
  // line format must be the one of word 2.
  std::string out;
  std::istringstream in(errors);
  for (std::string line; std::getline(in, line);) {
    std::string number;
    if (line.starts_with("*** Error ")) number = line.substr(10, line.find(' ', 10) - 10);
    if (line.starts_with(">>> Warning ")) number = "W" + line.substr(12, line.find(' ', 12) - 12);
    if (!number.empty()) out += (out.empty() ? "" : ",") + number;
  }
  return out;
}

CompileRun Compile(const std::string& source) {
  TempTree tree;
  // Bit 14 is needed for the rows that expect a warning, and bit 15 for those that expect more
  // than one error.
  return RunCompile(tree.Write("m.c", source), 0xC002);
}

// `tokens` is the token text after expansion with single blanks between tokens, where a keyword
// appears as its number, such as "<12>". An empty `errors` means that no error or warning may be
// reported.
struct MacroCase {
  const char* name;
  const char* source;
  const char* tokens;
  const char* errors;
};

// The rows pin this compiler's own rules, which are not always those of standard C. A macro met
// again inside its own expansion gives error 131 and no token, and reading goes on behind it: X
// defined as X+1 leaves "+ 1". After too many arguments the unread rest, ", 3 )", stays in the
// token stream.
const MacroCase kCases[] = {
    {"object", "#define N 10\nN + 1\n", "10 + 1", ""},
    {"function", "#define ADD(a,b) a+b\nADD(1, 2)\n", "1 + 2", ""},
    {"missing argument is empty", "#define ADD(a,b) a+b\nADD(1)\n", "1 +", ""},
    {"too many arguments", "#define ADD(a,b) a+b\nADD(1,2,3)\n", ", 3 )", "8"},
    {"function-like name without parenthesis", "#define F(x) x\nF + 1\n", "F + 1", ""},
    {"stringize", "#define S(x) #x\nS(a \"b\")\n", "\"a \"b\"\"", ""},
    {"paste", "#define CAT(a,b) a ## b\nCAT(x, y)\n", "xy", ""},
    {"nested calls", "#define SQ(x) ((x)*(x))\nSQ(SQ(2))\n", "( ( ( ( 2 ) * ( 2 ) ) ) * ( ( ( 2 ) * ( 2 ) ) ) )", ""},
    {"undef", "#define N 1\n#undef N\nN\n", "N", ""},
    {"undef unknown", "#undef NOPE\nx\n", "x", "W215"},
    {"c name then define then undef", "v\n#define v 5\nv\n#undef v\nv\n", "v 5 v", ""},
    {"undef of a plain c name keeps it", "v\n#undef v\nv\n", "v v", ""},
    {"more than twenty parameters",
     "#define F(a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u) u t\nF(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21)\n",
     "21 20", ""},
    {"redefine c name is silent", "v\n#define v 1\n#define v 2\nv\n", "v 2", ""},
    {"redefine macro warns", "#define M 1\n#define M 2\nM\n", "2", "W225"},
    {"empty parameter list", "#define E() 7\nE()\n", "7", ""},
    {"object body starting with parenthesis", "#define P (1)\nP\n", "( 1 )", ""},
    {"parameter with digits and blank", "#define G(a, 1b) a 1b\nG(x, y)\n", "x y", ""},
    {"line", "\n\n__LINE__\n", "3", ""},
    {"macro in argument", "#define ONE 1\n#define ID(x) x\nID(ONE)\n", "1", ""},
    {"chained object macros", "#define A B\n#define B 3\nA\n", "3", ""},
    {"define without name", "#define\nx\n", "x", "28"},
    {"define of a keyword", "#define int short\nint\n", "<12>", "28"},
    {"bad parameter list", "#define BAD(a-b) a\nz\n", "z", "8"},
    {"self reference", "#define X X+1\nX\n", "+ 1", "131"},
    {"self reference alone", "#define X X\nX y\n", "y", "131"},
    {"function self reference", "#define f(a) f(a)\nf(1)\n", "( 1 )", "131"},
    {"mutual recursion", "#define A B\n#define B A\nA\n", "", "131"},
    {"mutual function recursion", "#define f(x) g(x)\n#define g(x) f(x)\nf(1)\n", "( 1 )", "131"},
    {"three way recursion", "#define P Q R\n#define Q P\n#define R Q\nP\n", "", "131,131"},
    {"growing recursion", "#define G(x) G(x x)\nG(1)\n", "( 1 1 )", "131"},
};

TEST(Macros, GoldenExpansions) {
  for (const MacroCase& c : kCases) {
    const auto start = std::chrono::steady_clock::now();
    const CompileRun run = Compile(c.source);
    EXPECT_EQ(run.text, c.tokens) << c.name;
    EXPECT_EQ(ShownNumbers(run.errors), c.errors) << c.name << "\n" << run.errors;
    // Checked after the compile returns, so this catches an expansion that ends but grows far too
    // long on the way.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
  }
}

TEST(Macros, FileNamesAreQuoted) {
  TempTree tree;
  const std::string path = tree.Write("dir/f.c", "__FILE__ ; __FILENAME__\n");
  const CompileRun run = RunCompile(path, 2);
  // The source lies in a subfolder, yet both names give the file name without it.
  EXPECT_EQ(run.text, "\"f.c\" ; \"f.c\"");
}

TEST(Macros, CallerDefinesAndPredefinedRecords) {
  TempTree tree;
  const CompileRun run =
      RunCompile(tree.Write("d.c", "X Y __LUSK__\n"), 2, "X=1\tY=\"a b\"\tNOEQ\tX=2");
  EXPECT_EQ(run.text, "1 a b \"4.084\"");
  EXPECT_EQ(CommandLineDefines(), "#define X 1\n#define Y a b\n#define X 2\n");
  // Each of the first eight ids finds the define of its own number, except the device id, which
  // gets one more than the number of defines.
  for (uint16_t n = 1; n <= 8; ++n) EXPECT_EQ(FIND_ACTIVE_DEFINE(n), n == kIdDevice ? DefineCount() + 1 : n) << n;
  std::string text;
  DEFINE_TEXT(1, text);
  EXPECT_EQ(text, "__LUSK__ \"4.084\"");
  EXPECT_EQ(IdName(kIdFileName), "__FILENAME__");
}

TEST(Macros, IdentifierTableFoldsCaseUnlessCaseSensitive) {
  TempTree tree;
  const CompileRun run = RunCompile(tree.Write("i.c", "abc ABC Abc\n"), 2);
  ASSERT_EQ(run.tokens.size(), 3u);
  EXPECT_EQ(run.tokens[0].value, run.tokens[1].value);
  EXPECT_EQ(run.tokens[1].value, run.tokens[2].value);
  EXPECT_EQ(FIND_ID(false, "aBc"), run.tokens[0].value);
  // From here on a lookup compares the case too. "ABC" is then unknown and gives 0, while "abc"
  // still finds the id that all three spellings shared.
  SetCaseSensitive(true);
  EXPECT_EQ(FIND_ID(false, "ABC"), 0);
  EXPECT_EQ(FIND_ID(false, "abc"), run.tokens[0].value);
  EXPECT_EQ(MAIN_ID(), ADD_ID("main"));
  EXPECT_EQ(IdName(0), "??0");
  // The switch is set apart from any single run, so it is put back for the tests that follow.
  SetCaseSensitive(false);
}

// The system preprocessor as the oracle: for sources in the subset both
// languages agree on, our tokens equal the tokens of its output.
TEST(Macros, AgreeWithTheSystemPreprocessor) {
  const char* sources[] = {
      "#define N 10\nint a = N * (N + 1);\n",
      "#define MAX(a,b) ((a) > (b) ? (a) : (b))\nx = MAX(y, MAX(1, 2));\n",
      "#define STR(x) #x\nchar *s = STR(hello world);\n",
      "#define F(x) x\nF + F(3);\n",
      "#define A 1\n#define B A + A\n#define C B * B\nC;\n",
      "#define P (1)\n#define Q() 2\nP Q();\n",
      "#define ID(x) x\nID(ID(ID(7)));\n",
      "#define N 3\n#undef N\nN;\n",
      "#define LONGER(a, b, c) a = b + c\nLONGER( x , (1, 2) , 'c' );\n",
  };
  TempTree tree;
  for (const char* source : sources) {
    const std::string path = tree.Write("o.c", source);
    const std::string expected_path = tree.Path("expected.c");
    // -P leaves out the line markers, which would otherwise reach our compiler as directives.
    const std::string command = "cpp -P -o " + expected_path + " " + path;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The expected text also goes through our tokenizer, so differences in blanks and line breaks
    // between the two preprocessors do not count.
    const std::string expected = RunCompile(expected_path, 0xC002).text;
    const CompileRun run = RunCompile(path, 0xC002);
    EXPECT_EQ(run.text, expected) << source;
    EXPECT_EQ(ShownNumbers(run.errors), "") << source;
  }
}

TEST(Macros, DefinedIsTrueForEveryKnownName) {
  TempTree tree;
  // Reading this one word is what makes `variable` a known C name; it is never defined as a macro.
  tree.Write("e.c", "variable\n");
  ASSERT_EQ(BEGIN_COMPILE(tree.Path("e"), "c", "", false, "LST", "", 2, ""), STATUS_NO_ERROR);
  uint8_t code, status;
  uint32_t value;
  ADVANCE_TOKEN(code, value, status);
  ADVANCE_TOKEN(code, value, status);
  // The identifier is expected from the second call, so the name is in the table before `defined`
  // is asked about it.
  ASSERT_EQ(code, kTokIdentifier);
  auto defined = [](const std::string& text) {
    PUSH_TEXT(text + "\n");
    READ_CHAR();
    // The mode is on just for the classification. The answer is then picked up as the value of the
    // current token, 1 or 0.
    SetPreprocessorExpressionMode(true);
    CLASSIFY_IDENTIFIER(READ_CHAR(), NameMode::C, true);
    SetPreprocessorExpressionMode(false);
    return CURRENT_TOKEN_VALUE();
  };
  // Standard C would give 0 for a name that is no macro. Here a known C name is enough, and the
  // next line shows that upper case and missing parentheses are accepted as well.
  EXPECT_EQ(defined("defined(variable)"), 1u);
  EXPECT_EQ(defined("DEFINED __LUSK__"), 1u);
  EXPECT_EQ(defined("defined(nothing)"), 0u);
  END_OF_SOURCE();
  std::string summary;
  FINISH_DIAGNOSTICS(summary);
}

}  // namespace
