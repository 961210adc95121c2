// Template preparation and the merge, each merged document read back by
// unrtf and by the suite's own RTF reader: loops, %j%, repeated table rows,
// comments, escaping.
#include <gtest/gtest.h>

#include <QTextDocument>
#include <sstream>

#include "orvane_template.h"
#include "platform/safe_file.h"
#include "project_fixture.h"
#include "rtf_document.h"
#include "tool_screens.h"

using namespace orvane;
using orvanetest::Project;
using orvanetest::Rtf;

namespace {

using Lines = std::vector<std::string>;

// Checks PrepareTemplate, which cuts RTF into lines at paragraphs and table rows, and
// MergeTemplate, which repeats such lines and fills in their tokens. Merge::Text takes a template
// body through a fresh Project, the merge, a written file and unrtf, then has the suite's own
// reader compared with unrtf word by word, so spacing differences don't count. It keeps the RTF in
// merged, so Rows and searches of merged need an earlier Text call and see the latest one. Unless
// a test passes false for nolist, HIDDEN is listed as a sixth define.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The suite's reader takes the merged document without a problem and
// reads the same words, in the same order, as unrtf.
void ExpectOwnReaderAgrees(const std::string& merged, const std::string& unrtfText) {
  toolstest::App();
  QTextDocument doc;
  std::vector<std::string> problems;
  // ASSERT_TRUE needs a function returning void, and a failure leaves only this function: Text
  // still returns what unrtf read.
  ASSERT_TRUE(rtf::ReadRtf(merged, doc, problems));
  // front() is evaluated only when the check fails, that is, when there is a problem to show.
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_EQ(Words(doc.toPlainText().toStdString()), Words(unrtfText));
}

// Merges `body` (inside an RTF document) and returns what unrtf reads.
class Merge : public ::testing::Test {
 protected:
  std::string Text(const std::string& body, const std::string& esym = orvanetest::kESym, bool nolist = true) {
    Project p(esym);
    TVIXDocumentationSymbols s;
    s.IncludeNOLIST = nolist;
    EXPECT_TRUE(s.LoadESymFile(p.esymPath));
    const std::string templatePath = p.dir.Write("t.rtf", Rtf(body));
    Lines lines;
    EXPECT_TRUE(MergeTemplate(s, templatePath, lines));
    merged = JoinLines(lines);
    std::string error;
    const std::string out = p.dir / "out.rtf";
    EXPECT_TRUE(plat::WriteFileAtomically(out, merged, error));
    const std::string text = orvanetest::UnrtfText(out);
    ExpectOwnReaderAgrees(merged, text);
    return text;
  }
  // Table rows in the merged document.
  int Rows() const {
    int rows = 0;
    // The backslash in the search keeps \trowd from being counted, since there a t follows it.
    for (size_t at = merged.find("\\row"); at != std::string::npos; at = merged.find("\\row", at + 1)) ++rows;
    return rows;
  }
  std::string merged;
};

const char* const kNoFunctions = "D G \"ONE\" 0 1 \"1\"\n";

TEST(Prepare, ParagraphsAndDelimiters) {
  struct Case {
    std::string rtf;
    Lines lines;
  };
  // A line starts at each \par or \pard, which stays at its head. Line breaks of the file are
  // dropped, but one that ends a control word becomes a space: \b, break, bold must not turn into
  // the word \bbold.
  const Case cases[] = {
      {"a\\par\r\nb\\par\nc", {"a", "\\par b", "\\par c"}},
      {"a\\par{\\b x}\\pard\\par}", {"a", "\\par{\\b x}", "\\pard", "\\par}"}},
      {"a\\\\par b", {"a\\\\par b"}},                       // escaped: no paragraph
      {"\\b\r\nbold\\b0\r\n plain", {"\\b bold\\b0  plain"}},  // a removed break still ends the word
      {"x\\par\r\n\r\n\\par\\par y", {"x", "\\par", "\\par", "\\par y"}},
      {"a\\par b\0\\par c", {"a", "\\par b"}},                  // up to a NUL byte
  };
  for (const Case& c : cases) EXPECT_EQ(PrepareTemplate(c.rtf), c.lines) << c.rtf;
}

TEST(Prepare, TableRowsStayOnOneLine) {
  struct Case {
    std::string rtf;
    Lines lines;
  };
  // A row from \trowd to \row is one line even with a \par in it, because the merge repeats whole
  // lines. A group opened around the row comes along complete, as in the third case, where {q\par
  // stays with its row and closing brace; otherwise repeated copies would have unbalanced braces.
  const Case cases[] = {
      {"x\\trowd a\\par b\\row y", {"x", "\\trowd a\\par b\\row ", "y"}},
      {"{\\rtf1 x{\\trowd a\\par b\\row}z}", {"{\\rtf1 x", "{\\trowd a\\par b\\row}", "z}"}},
      {"{\\rtf1 p\\par{q\\par\\trowd c\\cell\\row\\par}", {"{\\rtf1 p", "\\par", "{q\\par\\trowd c\\cell\\row\\par}"}},
      {"a\\\\trowd b\\par c", {"a\\\\trowd b", "\\par c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(PrepareTemplate(c.rtf), c.lines) << c.rtf;
}

TEST(Prepare, UnbalancedBracesAndStrayBackslash) {
  // Surplus closing braces, unclosed groups and a final lone backslash pass through unchanged;
  // only the row causes cuts.
  EXPECT_EQ(PrepareTemplate("}}}\\trowd a\\row{{{\\"), (Lines{"}}}", "\\trowd a\\row", "{{{\\"}));
  EXPECT_EQ(PrepareTemplate(""), Lines{});
}

TEST_F(Merge, LoopOverThreeFunctions) {
  // The \par before %END FOR% belongs to the repeated body, hence the empty line after each
  // function.
  EXPECT_EQ(Text("%FOR EACH FUNCTION%\\par Function %j%: %F:FUNCTION%\\par %END FOR%\\par Done"),
            "\nFunction 1: add\n\nFunction 2: main\n\nFunction 3: sub\n\nDone\n");
}

// Every function, whatever lines the loop's markers and rows share.
TEST_F(Merge, LoopListsEveryFunctionInEveryLayout) {
  const char* const layouts[] = {
      "%FOR EACH FUNCTION% [%F:FUNCTION%]\\par %END FOR%\\par Done",
      "Functions: %FOR EACH FUNCTION% [%F:FUNCTION%] %END FOR%\\par Done",
      "%FOR EACH FUNCTION%\\par [%F:FUNCTION%] %L:ID% %END FOR%\\par Done",
      "%FOR EACH FUNCTION%\\par \\trowd\\cellx2000\\cellx4000 [%F:FUNCTION%]\\cell %L:ID%%END FOR%\\cell\\row "
      "\\pard Done",
      "%FOR EACH FUNCTION%\\par [%F:FUNCTION%]\\par %D:ID%\\par %END FOR%\\par Done",
  };
  for (const char* layout : layouts) {
    SCOPED_TRACE(layout);
    const std::string text = Text(layout);
    // Each search starts at the previous hit, so the names must appear in this order, with Done
    // after the loop.
    size_t at = 0;
    for (const char* name : {"[add]", "[main]", "[sub]", "Done"}) {
      at = text.find(name, at);
      EXPECT_NE(at, std::string::npos) << name << " in\n" << text;
    }
    // The project's records contain no percent sign, so one found here would be a token left
    // unfilled.
    EXPECT_EQ(text.find("%"), std::string::npos) << text;
  }
}

// A comment a function lacks leaves its token empty in that function's turn.
TEST_F(Merge, CommentTokenOfAnotherFunctionIsEmpty) {
  EXPECT_EQ(Text("%FOR EACH FUNCTION%\\par %F:FUNCTION%: [%Inner%]\\par %END FOR%"),
            "\nadd: [documented inside add]\n\nmain: []\n\nsub: []\n\n");
}

// Names and comments in UTF-8 are written as RTF's Unicode characters,
// which the suite's reader takes back; other bytes stay as they are.
TEST(EscapeRtf, Utf8TextBecomesUnicodeCharacters) {
  // The literal is split before the e because \x9F would otherwise take it as another hex digit.
  const std::string utf8 = "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80";
  EXPECT_EQ(EscapeRtf(utf8 + " \xC3{"), "Gr\\u246?\\u223?e \\u8364? \\u-10179?\\u-8704? \xC3\\{");
  toolstest::App();
  QTextDocument doc;
  std::vector<std::string> problems;
  ASSERT_TRUE(rtf::ReadRtf("{\\rtf1\\ansi " + EscapeRtf(utf8) + "}", doc, problems));
  EXPECT_EQ(doc.toPlainText(), QString::fromUtf8(utf8.c_str()));
}

TEST_F(Merge, LoopOverNoFunctionShowsTheBodyOnce) {
  EXPECT_EQ(Text("%FOR EACH FUNCTION%\\par Function %j%: [%F:FUNCTION%]\\par %END FOR%\\par Done", kNoFunctions),
            "\nFunction 1: []\n\nDone\n");
}

TEST_F(Merge, LoopWithoutEndKeepsTheToken) {
  EXPECT_EQ(Text("%FOR EACH FUNCTION%\\par x"), "%FOR EACH FUNCTION%\nx\n");
}

TEST_F(Merge, FunctionsLocalsInsideTheLoop) {
  // Each function shows its own variables: a for add, b for sub. The defines STEP and LIMIT are
  // local to add but do not count for %L:ID%, and main, with no locals, still gets one row of
  // empty cells.
  EXPECT_EQ(Text("%FOR EACH FUNCTION%\\par %F:FUNCTION% (%F:DESCRIPTION%)\\par "
                 "\\trowd\\cellx2000\\cellx4000 %L:ID%\\cell %L:TYPE%\\cell\\row "
                 "\\pard %Inner%\\par %END FOR%\\pard End"),
            "\nadd (adds one {\\b not bold} to its argument)\na\tint\tdocumented inside add\n\n"
            "main ()\n\t\t\n\n"
            "sub ()\nb\tint\t\nEnd\n");
}

TEST_F(Merge, TableRowOverFiveDefines) {
  const std::string row = "Defines\\par \\trowd\\cellx2000\\cellx4000 %D:ID%\\cell %D:VALUE%\\cell\\row\\pard After";
  EXPECT_EQ(Text(row, orvanetest::kESym, false),
            "Defines\nONE\t1\tTWO\t2\tPATH\tc:\\dir\tFOUR\t4\tFIVE\t5\tAfter\n");
  EXPECT_EQ(Rows(), 5);
  EXPECT_NE(merged.find("c:\\\\dir"), std::string::npos);  // escaped once
  // Without any define the row is kept once with empty cells. This call also replaces merged, so
  // the next Rows counts this document.
  EXPECT_EQ(Text(row, "F G \"f\" 0 1 \"int\"\n"), "Defines\n\t\tAfter\n");
  EXPECT_EQ(Rows(), 1);
}

TEST_F(Merge, FunctionRowOutsideLoops) {
  EXPECT_EQ(Text("\\trowd\\cellx2000 %F:FUNCTION%\\cell\\row\\pard x"), "add\tmain\tsub\tx\n");
}

TEST_F(Merge, FilesProjectAndGlobals) {
  // lib.o, marked as a link file, is not a source file, and the ERRORS entry without a name is no
  // output file. The two outputs and two globals share a line and advance together.
  EXPECT_EQ(Text("%PROJECTNAME%\\par %S:SOURCEFILES%\\par %S:OUTPUTFILES%; %G:ID%=%G:TYPE%\\par %T:ID%"),
            "demo\nmain.c\ndemo.hex; counter=int\ndemo.sym; flags=char\nbyte\n");
}

TEST_F(Merge, TwoKindsOnOneLineRepeatUntilTheLongerEnds) {
  // Two globals, six defines: the globals start over.
  EXPECT_EQ(Text("Start\\par %G:ID% %D:ID%\\par x"),
            "Start\ncounter ONE\nflags TWO\ncounter PATH\nflags FOUR\ncounter FIVE\nflags HIDDEN\nx\n");
}

TEST_F(Merge, CommentsKeepParagraphsOrJoin) {
  // The colon in the record's "*:Notes" keeps the comment's lines as paragraphs, each ended, so
  // the bracket lands on a line of its own; "*Summary" has none and its lines are joined with a
  // space.
  EXPECT_EQ(Text("[%Notes%]\\par [%Summary%]"),
            "[First note line\nsecond {line} with \\ backslash\n]\n[One summary continued here]\n");
}

TEST_F(Merge, SourceCommentsCannotInjectRtf) {
  // The attached comment holds "{\b not bold}": it stays text.
  EXPECT_EQ(Text("Start\\par %F:FUNCTION%: %F:DESCRIPTION%"),
            "Start\nadd: adds one {\\b not bold} to its argument\nmain: \nsub: \n");
  // Escaped, the text is \{\\b not bold\}: two backslashes follow the brace, so this search would
  // match only unescaped source text.
  EXPECT_EQ(merged.find("{\\b not"), std::string::npos);
}

TEST_F(Merge, DuplicateTokensEnd) {
  // Two values give two copies and then the merge stops: the first copy keeps its second token as
  // text, the second reads B A.
  EXPECT_EQ(Text("Start\\par %D:ID% %D:ID%\\par x", "D G \"A\" 0 1 \"1\"\nD G \"B\" 0 1 \"2\"\n"),
            "Start\nA %D:ID%\nB A\nx\n");
}

}  // namespace
