// The C source formatter: the documented examples as golden cases, the
// spacing and keyword rules, selections and unbalanced input; and our own
// programs formatted with lower-case keywords compile through Vixc to the
// same HEX as before (srec_cmp).
#include <gtest/gtest.h>

#include <filesystem>

#include "formatsourcecode.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

using SourceLines = std::vector<std::string>;
using tools::FormatOptions;
using tools::SourceFormatter;

// Runs the lines through a SourceFormatter made for this one call, so no error or state from an
// earlier call reaches the result. With first and last left at -1 the whole source is formatted. A
// selection counts from 0: 3, 3 means the fourth line.
SourceLines Format(const SourceLines& in, FormatOptions o = {}, int first = -1, int last = -1) {
  return SourceFormatter(o).FormatCodeEX(in, first, last);
}

// Starts from the default options and lets `set` change some of them, so a case in a table can
// state its options in one expression. The parameter is a plain function pointer, so the lambdas
// passed here must not capture anything.
FormatOptions Options(void (*set)(FormatOptions&)) {
  FormatOptions o;
  set(o);
  return o;
}

// Each case formats `in` from its first line to its last and compares the complete list of output
// lines. The empty strings in `out` are therefore expected blank lines, which the formatter adds
// after a block or after the statement of a brace-less condition.
TEST(Formatter, DocumentedExamples) {
  struct Case {
    const char* what;
    SourceLines in, out;
    FormatOptions options = {};
  } cases[] = {
      {"the statement of a brace-less if",
       {"void f()", "{", "if (a)", "x = 1;", "y = 2;", "}"},
       {"VOID f()", "{", "   IF (a)", "      x = 1;", "", "   y = 2;", "}", ""}},
      {"nested conditions",
       {"{", "if (a)", "if (b)", "x = 1;", "y = 2;", "}"},
       {"{", "IF (a)", "   IF (b)", "      x = 1;", "", "y = 2;", "}", ""}},
      {"a trailing brace, indented, with Braces",
       {"   while (x)", "   {"},
       {"   WHILE (x) {"},
       Options([](FormatOptions& o) { o.trailBrace = o.braces = true; })},
      {"a trailing brace without Braces",
       {"   while (x)", "   {"},
       {"   WHILE (x){"},
       Options([](FormatOptions& o) { o.trailBrace = true; })},
      {"a trailing brace in column 1 is not spaced",
       {"while (x)", "{"},
       {"WHILE (x){"},
       Options([](FormatOptions& o) { o.trailBrace = o.braces = true; })},
      {"a brace and a statement on one line",
       {"void f()", "{", "   for (;;) { x++;", "}"},
       {"VOID f()", "{", "   FOR (;;)", "   {", "      x++;", "   }", ""}},
      {"else between braces", {"void f()", "{", "x = 1;", "} else {", "}"},
       {"VOID f()", "{", "   x = 1;", "   } ELSE{", "}", ""}},
      {"a first brace leaves its block in column 1", {"{", "x = 1;"}, {"{", "x = 1;"}},
      {"column 1 is not spaced outside blocks", {"#include <stdio.h>", "a=b+c;"}, {"#include <stdio.h>", "", "a=b+c;"}},
      {"a line from column 1 into a block is spaced",
       {"void f(int a,int b)", "{", "a=b+c;", "}"}, {"VOID f(INT a,INT b)", "{", "   a = b + c;", "}", ""}},
      {"operators", {"   a=b+c;", "   i++;", "   p->x=a<=b;", "   x >>= 1;"},
       {"   a = b + c;", "   i++;", "   p->x = a <= b;", "   x >>= 1;"}},
      {"keywords, every whole-word occurrence",
       {"   return printf(intx, int, int);", "   my_int = 1;", "struct rec{int8 a;int8 b;}"},
       {"   RETURN printf (intx, INT, INT);", "   my_INT = 1;", "STRUCT rec{INT8 a;INT8 b;}"}},
      {"keywords in lower case", {"   RETURN (int) x + (INT)y;"}, {"   return (int) x + (int) y;"},
       Options([](FormatOptions& o) { o.upperKeywords = false; })},
      {"a block as the statement of brace-less conditions",
       {"void f() {", "for (a)", "for (b) {", "}", "x;", "}", "int y;"},
       {"VOID f()", "{", "   FOR (a)", "      FOR (b)", "      {", "      }", "", "   x;", "}", "", "INT y;"}},
      {"blocks in a block", {"void f()", "{", "{", "x;", "}", "{", "y;", "}", "}"},
       {"VOID f()", "{", "   {", "      x;", "   }", "", "   {", "      y;", "   }", "}", ""}},
      {"without blank lines", {"{", "if (a)", "x = 1;", "y = 2;", "}", "z = 3;"},
       {"{", "IF (a)", "   x = 1;", "y = 2;", "}", "z = 3;"},
       Options([](FormatOptions& o) { o.blankLines = false; })},
      {"empty and one-blank lines dropped, two blanks kept", {"x;", "", " ", "  ", "y;"}, {"x;", "  ", "y;"},
       Options([](FormatOptions& o) { o.blankLines = false; })},
      {"a lone brace before any line stays on its own", {"{", "x;"}, {"{", "x;"},
       Options([](FormatOptions& o) { o.trailBrace = true; })},
      {"a closing brace too many goes to column 1", {"}", "   x;", "   }"}, {"}", "", "   x;", "}", ""}},
  };
  // The check is an EXPECT, so one wrong case does not hide those after it, and `what` names the
  // case in the failure.
  for (const Case& c : cases) EXPECT_EQ(Format(c.in, c.options), c.out) << c.what;
}

// These cases call ApplySpacing directly on one line. That step neither indents nor changes
// keywords, which is why `if` stays in lower case in the expected text although upper case is the
// default.
TEST(Formatter, SpacingOptions) {
  struct Case {
    const char* in;
    const char* out;
    // Changes the default options for this case. An empty lambda tests the defaults, under which
    // && and || keep the blanks they had: `a && b||c` comes back unchanged.
    void (*set)(FormatOptions&);
  } cases[] = {
      {"f( a,b ) ;", "f (a, b);", [](FormatOptions&) {}},
      {"f(a,b);", "f ( a,b );", [](FormatOptions& o) { o.inParentheses = true, o.comma = false; }},
      {"if(a&&b) x=1;", "if (a && b) x = 1;", [](FormatOptions& o) { o.andOr = true; }},
      {"a = b + c ;", "a=b+c;", [](FormatOptions& o) { o.operators = false; }},
      {"x = y; /* note */", "x = y; /* note */", [](FormatOptions&) {}},
      {"printf(\"a,b\");", "printf (\"a,b\");", [](FormatOptions&) {}},
      {"c=',';s=\"x\\\"+y\";", "c = ','; s = \"x\\\"+y\";", [](FormatOptions&) {}},
      {"x=y; // a-b,c  d", "x = y; // a-b,c  d", [](FormatOptions&) {}},
      {"x=y; /* a-b */ z=w;", "x = y; /* a-b */ z = w;", [](FormatOptions&) {}},
      {"if(a && b||c) x=1;", "if (a && b||c) x = 1;", [](FormatOptions&) {}},
      {"a  <<  b", "a << b", [](FormatOptions&) {}},
      {"a << b", "a<<b", [](FormatOptions& o) { o.operators = false; }},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so a setting from one row cannot reach the next.
    FormatOptions o;
    c.set(o);
    EXPECT_EQ(SourceFormatter(o).ApplySpacing(c.in), c.out) << c.in;
  }
}

// Comments (also across lines) and literals keep their words and blanks.
TEST(Formatter, CommentsAndStringsStayAsWritten) {
  // The block comment opens on one line and closes on the next, so the formatter has to remember
  // that it is inside a comment. On the closing line `if a-b` must stay as it is, while `y=1;`
  // behind the end of the comment is spaced again.
  const SourceLines in{"void f()", "{", "x=6; // pin B0: register 6", "/* asks for the", "crossing, if a-b */ y=1;",
                 "puts(\"int for  a-b\");", "}"};
  // The lines inside the comment are still indented with their block. Only their words and inner
  // blanks are protected, as are the double blank and the lower-case `int for` in the string.
  EXPECT_EQ(Format(in), (SourceLines{"VOID f()", "{", "   x = 6; // pin B0: register 6", "   /* asks for the",
                               "   crossing, if a-b */ y = 1;", "   puts (\"int for  a-b\");", "}", ""}));
}

TEST(Formatter, LongLinesSplitAndSelectionsKeepTheRest) {
  FormatOptions split;
  split.splitLongLines = true;
  // Three blanks and 97 letters make 100 characters. The split keeps 79 on the first line and puts
  // the other 21 on the next one without indentation, so no character is lost.
  const std::string longLine = "   " + std::string(97, 'x');
  EXPECT_EQ(Format({longLine}, split), (SourceLines{longLine.substr(0, 79), std::string(21, 'x')}));
  // The same brace-less `if` without splitLongLines, in the first documented example, has its
  // statement three columns further in.
  EXPECT_EQ(Format({"void f()", "{", "if (a)", "x = 1;", "y = 2;"}, split),
            (SourceLines{"VOID f()", "{", "   IF (a)", "   x = 1;", "", "   y = 2;"}))
      << "the statement back at the indentation of its condition";
  const SourceLines doc{"void f()", "{", "x=1;", "y=2;", "}"};
  // Only `y=2;` at index 3 is selected. Its indentation comes from the brace two lines above, so
  // the formatter has to follow the lines before the selection, yet it returns them untouched:
  // `void` stays in lower case and `x=1;` stays unspaced.
  EXPECT_EQ(Format(doc, {}, 3, 3), (SourceLines{"void f()", "{", "x=1;", "   y = 2;", "}"}));
}

// The braces are out of balance in both directions, and the test has to end in reasonable time
// without running out of indentation levels on either side.
TEST(Formatter, UnbalancedHundredThousandLinesFinish) {
  SourceLines in;
  // Each of these lines opens two braces, so the loop leaves 20 blocks open.
  for (int i = 0; i < 10; ++i) in.push_back("void f() { if (a) {");
  // Every four lines open one brace and close two. The 20 open blocks are used up after 80 lines,
  // and from there on each group has one closing brace too many.
  for (int i = 0; i < 100000; ++i) in.push_back(i % 4 == 0 ? "  if (a) { x = 1;" : i % 4 == 1 ? "  y = 2;" : "  }");
  in.push_back(std::string(1000, '{'));
  const SourceLines out = Format(in);
  // A source that is refused comes back with its own number of lines, so a greater number shows
  // that it was really formatted.
  EXPECT_GT(out.size(), in.size());
}

// A 1 MB line of operators and commas: the lines come back as they were,
// at once, with the line named; also for a selection and the file run.
TEST(Formatter, MegabyteLineIsLeftAsItWas) {
  // Starts with 3 characters and grows by 7 at a time until it holds at least 1048576, which ends
  // at 1048582 characters, far over the limit of 4096 named in the message.
  std::string huge = "  x";
  while (huge.size() < (1u << 20)) huge += "=a+b,c;";
  const SourceLines doc{"void f()", "{", huge, "}"};
  // One formatter serves all the calls of this test, because the test also checks how Error()
  // changes from one run to the next.
  SourceFormatter formatter({});
  EXPECT_EQ(formatter.FormatCodeEX(doc), doc);
  EXPECT_EQ(formatter.Error(), "Line 3 is longer than 4096 characters: the source is left as it was.");
  // The selection holds only the closing brace at index 3. The long line lies outside it and still
  // stops the run.
  EXPECT_EQ(formatter.FormatCodeEX(doc, 3, 3), doc);
  EXPECT_FALSE(formatter.Error().empty());
  // In column 1 outside a block this line is not spaced even when formatting works, so the result
  // alone proves little. The emptied Error() on the next line shows that the earlier refusal is
  // forgotten.
  EXPECT_EQ(formatter.FormatCodeEX({"x=1;"}), SourceLines{"x=1;"});
  EXPECT_EQ(formatter.Error(), "");
  testsupport::TempDir dir;
  std::string error;
  // A refusal must be reported before the output file is created, and the caller gets the same
  // message that Error() returns.
  EXPECT_FALSE(formatter.FormatCode(dir / "out.c", doc, error));
  EXPECT_EQ(error, formatter.Error());
  EXPECT_FALSE(std::filesystem::exists(dir / "out.c"));
}

// Cuts the text at its newlines and drops them. An empty line inside the text is kept, but a final
// newline adds no line after it: "a\n\nb\n" gives "a", "" and "b".
SourceLines SplitText(const std::string& text) {
  SourceLines lines;
  for (size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Compiles `before` and the formatted `after` with Vixc; their HEX files
// must be the same.
void ExpectSameHex(const testsupport::TempDir& dir, const std::string& before, const std::string& after) {
  // A failed compile ends this helper before the comparison, because the HEX file would be absent
  // or old. The failure shows the compiler's output and the formatted source.
  for (const std::string& c : {before, after})
    ASSERT_EQ(testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", c}, dir / "vixc.out"), 0)
        << testsupport::ReadFile(dir / "vixc.out") << testsupport::ReadFile(after);
  // Replaces only the last character, so p0a.c becomes p0a.hex. This is right only for names whose
  // extension is a single letter.
  const auto hex = [](std::string c) { return c.replace(c.size() - 1, 1, "hex"); };
  // srec_cmp compares the data at each address, not the text of the files, so a different division
  // into records would not count as a difference.
  EXPECT_EQ(testsupport::RunCaptured({"srec_cmp", hex(before), "-intel", hex(after), "-intel"}, dir / "cmp.out"), 0)
      << testsupport::ReadFile(after);
}

// Programs without commas or operators in strings: formatted with
// lower-case keywords they compile to the same HEX.
TEST(Formatter, FormattedProgramsCompileToTheSameHex) {
  // The programs are written tightly on purpose: several statements on a line, a brace-less `if`
  // with its statement on the next line, an `else` with a block, and switch and do loops. The
  // formatter has to break and join these lines without changing their meaning.
  const char* programs[] = {
      "#device PIC16F57\nint8 a,b;\nint8 twice(int8 v){return v+v;}\n"
      "void main(){\nint8 i;\nfor(i=0;i<10;i++){a+=twice(i);if(a>100)\nb=a>>1;\nelse {b=a<<1;}}\n"
      "while(1){if(b!=a) b--; else break;}\n}\n",
      "#device PIC12F509\n#use delay(clock=4000000)\nint16 total;\nint8 t[4]={1,2,3,4};\n"
      "void add(int8 n)\n{\nint8 k;\nfor (k=0;k<n;k++)\ntotal+=t[k&3]*2;\n}\n"
      "void main()\n{\n  total=0;\n  add(4);\n  switch(total){case 20: total=1;break;default:total=2;}\n"
      "  do { total--; } while(total>0);\n}\n",
  };
  testsupport::TempDir dir;
  FormatOptions lower;
  lower.upperKeywords = false;
  int n = 0;
  for (const char* program : programs) {
    const std::string name = "p" + std::to_string(n++);
    // The two names differ before the extension (p0a.c and p0b.c), so the compiler's HEX files do
    // not overwrite each other. `after` is only a path until FormatCode writes it.
    const std::string before = dir.Write(name + "a.c", program), after = dir / (name + "b.c");
    std::string error;
    ASSERT_TRUE(SourceFormatter(lower).FormatCode(after, SplitText(program), error)) << error;
    ExpectSameHex(dir, before, after);
  }
}

// The installed examples with the dialog's defaults (upper-case keywords):
// every closing brace stands under its opening one, a second run changes
// nothing, and the compiler makes the same HEX of them.
TEST(Formatter, ExamplesFormatOnceForAll) {
  testsupport::TempDir dir;
  for (const auto& example : std::filesystem::directory_iterator(SUITE_ROOT_DIR "/Examples")) {
    const std::string name = example.path().filename().string();
    const SourceLines once = Format(SplitText(testsupport::ReadFile(example.path().string())));
    // Feeds the result back in. A blank line added twice or an indentation that grows with each
    // run would show up here.
    EXPECT_EQ(Format(once), once) << name;
    // A stack with the column of each opening brace that has not been closed yet. For "   {" it
    // takes 3, and the matching "   }" must then start at 3 and removes it.
    std::vector<size_t> open;
    for (const std::string& line : once) {
      const size_t at = line.find_first_not_of(' ');
      if (at == std::string::npos) continue;
      // Only a brace alone on its line is pushed. A declaration that opens and closes on one line
      // neither pushes nor pops, since it does not begin with a closing brace.
      if (line.substr(at) == "{") open.push_back(at);
      if (line[at] != '}') continue;
      // Has to stop the test here, because back() on an empty vector is undefined.
      ASSERT_FALSE(open.empty()) << name << ": " << line;
      EXPECT_EQ(at, open.back()) << name << ": " << line;
      open.pop_back();
    }
    EXPECT_TRUE(open.empty()) << name;
    std::string error;
    const std::string before = dir.Write(name, testsupport::ReadFile(example.path().string()));
    // Writes the lines that were already formatted, so the compiled file has been through the
    // formatter twice. The f_ prefix keeps it apart from the unformatted copy.
    ASSERT_TRUE(SourceFormatter({}).FormatCode(dir / ("f_" + name), once, error)) << error;
    ExpectSameHex(dir, before, dir / ("f_" + name));
  }
}

}  // namespace
