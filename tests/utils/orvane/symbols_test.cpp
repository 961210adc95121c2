// The extended symbol file and symbol map reader, the comment texts read
// from the sources, the queries, and bad symbol files.
#include <gtest/gtest.h>

#include "orvane_symbols.h"
#include "project_fixture.h"

using namespace orvane;
using orvanetest::Project;

namespace {

// The fixture's default project is loaded through its .esym path. ProjectName, the source list and
// the output list are filled by that same call, so one load is enough for everything checked here.
TEST(Symbols, ReadsRecordsSourcesAndOutputs) {
  Project p;
  TVIXDocumentationSymbols s;
  ASSERT_TRUE(s.LoadESymFile(p.esymPath));
  EXPECT_EQ(s.ProjectName, "demo");
  EXPECT_EQ(s.ProjectPath, p.dir.path() + "/");
  EXPECT_EQ(s.SourceFiles, std::vector<std::string>{"main.c"});
  EXPECT_EQ(s.OutputFiles, (std::vector<std::string>{"demo.hex", "demo.sym"}));
  // This check is fatal because the lines below index Records up to 7, and a subscript past the
  // end of a vector is undefined.
  ASSERT_EQ(s.Records.size(), 20u);
  const TVIXDocumentationSymbol& hidden = s.Records[7];
  EXPECT_EQ(hidden.LineType, "D");  // upper-cased
  EXPECT_EQ(hidden.Identifier, "HIDDEN");
  EXPECT_EQ(s.Records[2].Description, "first {define}");
  EXPECT_EQ(s.Records[4].DataType, "c:\\dir");
  EXPECT_EQ(s.Records[0].Lines, 2);
  EXPECT_EQ(s.Records[0].FileNo, 0);
  EXPECT_EQ(s.Records[0].LineNo, 2);
}

// Items are numbered from 1 within their owner. In the define, type, local and comment queries the
// last number before the field is the function, with 0 for what stands outside the functions. A
// number past the end gives an empty string: function 1 has two defines, so DefineField(2, 1) is
// "9" and DefineField(3, 1) is "".
TEST(Symbols, Queries) {
  Project p;
  TVIXDocumentationSymbols s;
  ASSERT_TRUE(s.LoadESymFile(p.esymPath));
  EXPECT_EQ(s.FunctionCount(), 3);
  EXPECT_EQ(s.FunctionName(1), "add");
  EXPECT_EQ(s.FunctionName(3), "sub");
  EXPECT_EQ(s.FunctionName(4), "");
  EXPECT_EQ(s.DefineCount(0), 6);
  EXPECT_EQ(s.DefineCount(1), 2);
  EXPECT_EQ(s.DefineField(2, 1, SymbolField::Type), "9");
  EXPECT_EQ(s.DefineField(3, 1, SymbolField::Id), "");
  EXPECT_EQ(s.TypeCount(0), 1);
  EXPECT_EQ(s.TypeField(1, 0, SymbolField::Type), "unsigned char");
  EXPECT_EQ(s.LocalCount(0), 2);
  EXPECT_EQ(s.LocalCount(1), 1);
  EXPECT_EQ(s.LocalCount(2), 0);
  EXPECT_EQ(s.LocalField(1, 3, SymbolField::Id), "b");
  EXPECT_EQ(s.GlobalCount(), 2);
  EXPECT_EQ(s.GlobalField(1, SymbolField::Description), "counts");
  EXPECT_EQ(s.CommentCount(0), 2);
  EXPECT_EQ(s.CommentCount(1), 1);
  EXPECT_EQ(s.CommentName(1, 0), "Notes");
  EXPECT_EQ(s.CommentName(2, 0), "Summary");
  EXPECT_EQ(s.CommentName(1, 1), "Inner");
  EXPECT_EQ(s.CommentText(1, 1), "documented inside add");
  EXPECT_EQ(s.CommentName(0, 0), "");
  // The answers follow the records when they change after a query.
  TVIXDocumentationSymbol added;
  added.LineType = "V";
  added.Scope = "G";
  added.Identifier = "added";
  // Records is public and is changed here without any call that announces it, so a count kept from
  // the queries above would still say 2.
  s.Records.push_back(added);
  EXPECT_EQ(s.GlobalCount(), 3);
  EXPECT_EQ(s.GlobalField(3, SymbolField::Id), "added");
  // A failed load also drops the records of the earlier good one. Both the global pushed above and
  // the loaded functions are gone afterwards.
  EXPECT_FALSE(s.LoadESymFile("/nonexistent/demo.esym"));
  EXPECT_EQ(s.GlobalCount(), 0);
  EXPECT_EQ(s.FunctionName(1), "");
}

TEST(Symbols, CommentTexts) {
  Project p;
  TVIXDocumentationSymbols s;
  ASSERT_TRUE(s.LoadESymFile(p.esymPath));
  // "*:" keeps its lines as paragraphs; read escaped.
  EXPECT_EQ(s.Records[0].CommentType, 1);
  // Each source line ends in \par, the last one too. Braces and the backslash each gain one
  // backslash, so "{line}" becomes "\{line\}" and a single backslash becomes two.
  EXPECT_EQ(s.Records[0].Comment, "First note line\\par second \\{line\\} with \\\\ backslash\\par ");
  // "*" joins its lines.
  EXPECT_EQ(s.Records[1].CommentType, 0);
  // The lines are joined by one blank, with none left at the end.
  EXPECT_EQ(s.Records[1].Comment, "One summary continued here");
  // The function's attached comment is read as written; escaped on merge.
  EXPECT_EQ(s.FunctionComment(1), "adds one {\\b not bold} to its argument");
  EXPECT_EQ(s.FunctionComment(2), "");
}

TEST(Symbols, NolistRecordsSkippedOnRequest) {
  Project p;
  TVIXDocumentationSymbols s;
  // The flag must be set before the load, because it decides which records are stored. One global
  // define drops out: 20 records become 19 and 6 defines become 5.
  s.IncludeNOLIST = false;
  ASSERT_TRUE(s.LoadESymFile(p.esymPath));
  EXPECT_EQ(s.Records.size(), 19u);
  EXPECT_EQ(s.DefineCount(0), 5);
}

TEST(Symbols, StripCommentMarks) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"  /* a */ "}, {"a"}},
      {{"/* a // b", "c */ d"}, {"a // b", "c"}},
      {{"// x /* y", "  // z"}, {"x /* y", "z"}},
      {{"code // note", "no marks"}, {"note", "no marks"}},
      {{"int x;", "// later"}, {"", ""}},
  };
  for (const Case& c : cases) {
    // The style is declared outside the inner loop so that it carries over from line to line, and
    // inside the outer one so that each case starts as Unknown.
    CommentStyle style = CommentStyle::Unknown;
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(StripCommentMarks(c.lines[i], style), c.expected[i]) << c.lines[i];
  }
  // Each special character gains exactly one backslash. Escaping the braces first and the
  // backslashes in a second pass would double the ones just added.
  EXPECT_EQ(EscapeRtf("a{b}c\\d"), "a\\{b\\}c\\\\d");
}

TEST(Symbols, BadLinesAreSkipped) {
  Project p(
      "F G \"ok\" 0 8 \"int\"\n"
      "F G \"open quote 0 8 \"int\"\n"      // unbalanced
      "F G 'single 0 8 \"int\"\n"           // unbalanced single quote
      "F G \"short\" 0 8\n"                 // missing field
      "F G \"nan\" x 8 \"int\"\n"           // not a number
      "C G \"c\" 0 2 many \"*:Notes\"\n"    // line count not a number
      "F G \"big\" 0 99999999999 \"int\"\n" // out of range
      "\n"
      "F G \"with blanks\" 0 8 \"unsigned int\" \"a 'quoted' text\"\n");
  TVIXDocumentationSymbols s;
  ASSERT_TRUE(s.LoadESymFile(p.esymPath));
  // Only the first and the last line survive. A refused line leaves no empty record behind, so
  // "with blanks" is function 2 and Records[1]. 99999999999 is refused because it is beyond a
  // 32-bit int, whose largest value is 2147483647.
  ASSERT_EQ(s.FunctionCount(), 2);
  EXPECT_EQ(s.FunctionName(2), "with blanks");
  EXPECT_EQ(s.Records[1].DataType, "unsigned int");
  // Inside double quotes a single quote is plain text, while the unpaired one outside them made
  // its line bad.
  EXPECT_EQ(s.Records[1].Description, "a 'quoted' text");
}

TEST(Symbols, MissingOrUnreadableSourcesGiveEmptyComments) {
  Project p(
      "C G \"a\" 7 1 1 \"*Past\"\n"       // file number past the list
      "C G \"b\" -1 1 1 \"*Negative\"\n"
      "C G \"c\" 0 500 3 \"*Beyond\"\n"    // lines past the end of the file
      "C G \"d\" 0 1 99999999 \"*Huge\"\n"); // more lines than the file has
  TVIXDocumentationSymbols s;
  ASSERT_TRUE(s.LoadESymFile(p.esymPath));
  // A comment whose text can't be read still keeps its record, so all four lines are counted.
  ASSERT_EQ(s.Records.size(), 4u);
  EXPECT_EQ(s.Records[0].Comment, "");
  EXPECT_EQ(s.Records[1].Comment, "");
  EXPECT_EQ(s.Records[2].Comment, "");
  // A line count that is too large still gives the lines that exist, whereas a start line past the
  // end gives nothing.
  EXPECT_FALSE(s.Records[3].Comment.empty());

  // A source that is missing, and one that is binary.
  p.dir.Write("demo.sym", "Project Files:\nmissing.c\nbinary.c\n\n");
  std::string binary(4096, '\0');
  // 37 is odd, so i * 37 % 256 runs through all 256 byte values before it repeats. The file thus
  // holds NULs, line ends, quotes and bytes above 127, 16 times each in 4096 bytes.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = char(i * 37 % 256);
  p.dir.Write("binary.c", binary);
  p.dir.Write("demo.esym", "C G \"m\" 0 1 2 \"*M\"\nC G \"b\" 1 1 50 \"*:B\"\n");
  // The same object loads again, and the size of 2 below shows that the new records replace the
  // old four. For the binary source no text is expected, only that the load succeeds and the
  // record is kept.
  ASSERT_TRUE(s.LoadESymFile(p.esymPath));
  EXPECT_EQ(s.Records[0].Comment, "");
  EXPECT_EQ(s.Records.size(), 2u);
}

TEST(Symbols, MissingFileGivesNoRecords) {
  TVIXDocumentationSymbols s;
  EXPECT_FALSE(s.LoadESymFile("/nonexistent/demo.esym"));
  EXPECT_TRUE(s.Records.empty());
  EXPECT_EQ(s.FunctionCount(), 0);
}

}  // namespace
