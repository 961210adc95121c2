// The call-tree and statistics viewers' reading of the compiler's files:
// the edge cases on small texts, the error node and line, and the files
// Vixc writes for the examples against its own symbol and statistics
// output.
#include <gtest/gtest.h>

#include <filesystem>

#include "compiler_reports.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

using tools::ParseCallTree;
using tools::ParseStatistics;
using tools::TreNode;

// The tree as indented lines of node texts.
std::string Outline(const std::vector<TreNode>& nodes, int depth = 0) {
  std::string s;
  // Each node gives one line, two blanks deeper than its parent, followed at once by its children.
  // A node hung under the wrong parent therefore shows up as a difference in the compared text.
  for (const TreNode& n : nodes)
    s += std::string(size_t(depth) * 2, ' ') + n.Text() + "\n" + Outline(n.children, depth + 1);
  return s;
}

// These two bytes precede the name of every well-formed node below. They are joined with + because
// a name such as "a" or "c" written directly after \xC4 would be read as more digits of the hex
// escape.
const std::string kRoot = "\xC0\xC4";

TEST(CallTree, PlacesNodesByTheirIndentation) {
  // Each level takes three characters before the branch: "a" has three blanks and is a child of
  // main, while "b" has six (three blanks, \xB3, two blanks) and is a child of "a". The text also
  // mixes Ram= with RAM= and has blank lines, which must add no node.
  const std::string text = kRoot + "main  0/25  Ram=3\r\n" + "   " + kRoot + "a  0/10  RAM=2\r\n" + "   \xB3  " +
                           kRoot + "b  1  Ram=1\r\n" + "   " + kRoot + "c  0/4  (Inline)  Ram=9\r\n" + "\r\n   \r\n" +
                           kRoot + "isr  0/7  Ram=1\r\n";
  // The expected order puts isr before main, although the text has it last, while the children a
  // and c keep the order of the text. Without a ROM size the third column is empty, as for b, and
  // "(Inline)" takes the last column in place of the 9.
  EXPECT_EQ(Outline(ParseCallTree(text)),
            "isr;0;7;1\n"
            "main;0;25;3\n"
            "  a;0;10;2\n"
            "    b;1;;1\n"
            "  c;0;4;(Inline)\n");
}

TEST(CallTree, BadFilesGiveOneErrorNode) {
  // The first two cases lack the full two-byte branch. The last two go down two levels at once:
  // "deep" sits at six characters under a root at zero, and "b" at nine under "a" at three. The
  // message takes the node's first column, so the other three leave ";;;".
  const struct {
    std::string text, node;
  } cases[] = {{"main 0/1\r\n", "Not a valid \".tre\" file.;;;"},
               {"\xC0", "Not a valid \".tre\" file.;;;"},
               {kRoot + "main\r\n      " + kRoot + "deep\r\n", "Error in file on line 2.;;;"},
               {kRoot + "main\r\n   " + kRoot + "a\r\n         " + kRoot + "b\r\n", "Error in file on line 3.;;;"}};
  // Comparing the whole outline also proves that nodes read before the bad line, such as main, are
  // dropped.
  for (const auto& c : cases) EXPECT_EQ(Outline(ParseCallTree(c.text)), c.node + "\n") << c.text;
  testsupport::TempDir dir;
  EXPECT_TRUE(tools::LoadCallTree(dir / "missing.tre").empty());
  EXPECT_EQ(Outline(tools::LoadCallTree(dir.MakeDir("folder.tre"))), "Error in file on line 1.;;;\n");
}

// One text with all the sections, each begun by its heading line. The plain sentence between the
// two segment rows ends the segment table, so the row after it must not appear in the result.
const char* const kStatistics =
    "\r\n"
    "rom USED: 193 (9%)\r\n"
    "          513 (25%) including unused fragments\r\n"
    "\r\n"
    "          5 Average locations per line\r\n"
    "          14 Average locations per statement\r\n"
    "RAM used: 39 (54%) at main() level\r\n"
    "          39 (54%) worst case\r\n"
    "Stack used: 0 worst case (out of 2 total available)\r\n"
    "Lines Stmts  %   Files\r\n"
    "----- ----- ---  -----\r\n"
    "   36    14  90  my stats.c\r\n"
    "    4     1  10  inc.h\r\n"
    "----- -----\r\n"
    "   40    15 Total\r\n"
    "Page ROM  %  RAM   Vol Diff  Functions:\r\n"
    "0    191  99   5   405 14.8  main\r\n"
    " Inline        2  helper\r\n"
    "Program metrics:\r\n"
    "    Functions               1\r\n"
    "    Time to implement (T)   6 minutes\r\n"
    " Segment     Used  Free\r\n"
    "-----------  ----  ----\r\n"
    "00000-001FF   192   319  \r\n"
    "The following lines are not read\r\n"
    "00200-003FF     0   512  \r\n";

TEST(Statistics, ReadsEverySection) {
  const tools::StaFile s = ParseStatistics(kStatistics);
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(s.rom, (std::array<std::string, 4>{"193 (9%)", "513 (25%) including unused fragments",
                                               "5 Average locations per line", "14 Average locations per statement"}));
  EXPECT_EQ(s.ram[0], "39 (54%) at main() level");
  EXPECT_EQ(s.stack, "0 worst case (out of 2 total available)");
  ASSERT_EQ(s.files.size(), 2u);
  // The name column takes the rest of the line, so a blank inside a file name survives.
  EXPECT_EQ(s.files[0], (std::array<std::string, 4>{"36", "14", "90", "my stats.c"}));
  // The Total row goes to its own fields, which is why only two files are counted above.
  EXPECT_EQ(s.linesTotal + "/" + s.statementsTotal, "40/15");
  ASSERT_EQ(s.functions.size(), 2u);
  EXPECT_EQ(s.functions[0], (std::array<std::string, 7>{"0", "191", "99", "5", "405", "14.8", "main"}));
  // An inline row has fewer values, and they must still land in their own columns: RAM stays at
  // index 3 and the name at index 6, with the gaps empty.
  EXPECT_EQ(s.functions[1], (std::array<std::string, 7>{"Inline", "", "", "2", "", "", "helper"}));
  // Metrics: the value column starts after the first line's last blank.
  EXPECT_EQ(s.metrics,
            (std::vector<std::array<std::string, 2>>{{"Functions", "1"}, {"Time to implement (T)", "6 minutes"}}));
  EXPECT_EQ(s.segments, (std::vector<std::array<std::string, 3>>{{"00000-001FF", "192", "319"}}));
}

TEST(Statistics, InvalidLinesNameTheirNumber) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {{"Page ROM  %  RAM   Vol Diff  Functions:\n0 1 2 3 4 5\n", "Error in file at line 2."},
               // Short and extra columns of a function.
               {"Page ROM  %  RAM   Vol Diff  Functions:\n0 4 12 1 30 2.0 twice x\n", "Error in file at line 2."},
               {"Page ROM  %  RAM   Vol Diff  Functions:\n4 12 twice\n", "Error in file at line 2."},
               {"Page ROM  %  RAM   Vol Diff  Functions:\nInline 3 33 bump\n", "Error in file at line 2."},
               {"Page ROM  %  RAM   Vol Diff  Functions:\ntwice\n", "Error in file at line 2."},
               {"Lines Stmts  %   Files\n36 14\n", "Error in file at line 2."},
               {"x\n\n Segment     Used  Free\n00000-001FF 192\n", "Error in file at line 4."},
               {"Program metrics:\n    Functions\n", "Error in file at line 2."}};
  for (const auto& c : cases) {
    const tools::StaFile s = ParseStatistics(c.text);
    EXPECT_EQ(s.error, c.error) << c.text;
    // The bad row is the only one in its table, so empty tables show that it was not stored in
    // part.
    EXPECT_TRUE(s.functions.empty() && s.files.empty() && s.segments.empty());
  }
  tools::StaFile s;
  testsupport::TempDir dir;
  // A missing file is told by the return value, whereas a malformed text is told by the error
  // field.
  EXPECT_FALSE(tools::LoadStatistics(dir / "missing.sta", s));
}

TEST(Statistics, PercentBars) {
  // The bar starts one past the left edge and ends at left plus the share of the width: 50 of
  // 0..64 gives 1..32, and 100 of 10..74 gives 11..74.
  const struct {
    const char* text;
    int left, right;
    tools::BarSpan bar;
  } cases[] = {{"50", 0, 64, {1, 32, true}},
               {"100", 10, 74, {11, 74, true}},
               {"0", 0, 64, {}},
               {"x", 0, 64, {}},
               {"-5", 0, 64, {}},
               {"", 0, 64, {}}};
  for (const auto& c : cases) {
    const tools::BarSpan b = tools::PercentBar(c.text, c.left, c.right);
    EXPECT_EQ(b.shown, c.bar.shown) << c.text;
    // The ends mean something only when a bar is shown.
    if (b.shown) {
      EXPECT_EQ(std::make_pair(b.from, b.to), std::make_pair(c.bar.from, c.bar.to)) << c.text;
    }
  }
}

// The first node of the tree named `name`, depth first.
const TreNode* FindNode(const std::vector<TreNode>& nodes, const std::string& name) {
  // The result points into the given tree, so it is valid only while that tree lives unchanged;
  // nullptr means no match.
  for (const TreNode& n : nodes) {
    if (n.columns[0] == name) return &n;
    if (const TreNode* c = FindNode(n.children, name)) return c;
  }
  return nullptr;
}

// The examples compiled by Vixc with a call tree and statistics: both load
// without error, and the functions, pages and sizes agree with the
// compiler's symbol file and with each other.
TEST(CompilerReports, VixcFilesOfTheExamples) {
  testsupport::TempDir dir;
  for (const char* example : {"blink", "stats", "traffic", "segments"}) {
    SCOPED_TRACE(example);
    const std::string source = dir / (std::string(example) + ".c");
    // Compiling a copy keeps the output files in the temporary directory, beside the source.
    std::filesystem::copy_file(std::string(SUITE_SOURCE_DIR "/examples/") + example + ".c", source);
    for (const char* option : {"+T", "+A"})
      ASSERT_EQ(
          testsupport::RunCaptured(
              {SUITE_ROOT_DIR "/Vixc", "+CC", "+FB", option, "I=" SUITE_ROOT_DIR "/Devices", source}, dir / "out"),
          0)
          << testsupport::ReadFile(dir / "out");
    const std::string base = dir / example;
    const std::vector<TreNode> tree = tools::LoadCallTree(base + ".tre");
    ASSERT_EQ(tree.size(), 1u);
    // The root is named after the program; the functions are searched for below it.
    EXPECT_EQ(tree[0].columns[0], example);
    tools::StaFile sta;
    ASSERT_TRUE(tools::LoadStatistics(base + ".sta", sta));
    EXPECT_EQ(sta.error, "");
    EXPECT_FALSE(sta.rom[0].empty() || sta.segments.empty() || sta.files.empty());
    const std::string symbols = testsupport::ReadFile(base + ".sym");
    int compared = 0;
    for (const auto& f : sta.functions) {
      // Inline rows carry no ROM size to compare, and rows without a name cannot be looked up.
      if (f[6].empty() || f[0] == "Inline") continue;
      // The function's page and ROM in the tree equal the statistics'.
      const TreNode* node = FindNode(tree, f[6]);
      ASSERT_NE(node, nullptr) << f[6];
      // The columns are ordered differently: the tree has name, page, ROM, RAM, while a statistics
      // row has page, ROM, percent, RAM. Hence 1, 2, 3 are matched with 0, 1, 3.
      EXPECT_EQ(node->columns[1], f[0]) << f[6];
      EXPECT_EQ(node->columns[2], f[1]) << f[6];
      EXPECT_EQ(node->columns[3], f[3]) << f[6];
      if (f[6][0] != '@') {
        EXPECT_NE(symbols.find(f[6]), std::string::npos) << f[6] << " not in the symbol file";
      }
      ++compared;
    }
    // Guards against a pass in which every row was skipped.
    EXPECT_GT(compared, 0);
  }
}

// The examples are installed where the file dialogs' Examples place points.
TEST(CompilerReports, ExamplesAreInstalled) {
  int count = 0;
  // The check goes one way: each source example must be installed with equal contents, but extra
  // installed files go unnoticed.
  for (const auto& entry : std::filesystem::directory_iterator(SUITE_SOURCE_DIR "/examples")) {
    const std::string installed = SUITE_ROOT_DIR "/Examples/" + entry.path().filename().string();
    EXPECT_EQ(testsupport::ReadFile(installed), testsupport::ReadFile(entry.path().string())) << installed;
    ++count;
  }
  EXPECT_GT(count, 0);
}

// An inline function's row of the compiler's statistics has "Inline" in
// place of Page ROM %: its RAM is the call tree's, its ROM and % empty.
TEST(CompilerReports, VixcRowOfAnInlineFunction) {
  testsupport::TempDir dir;
  const std::string source = dir.Write("inl.c",
                                       "#device PIC16F54\n"
                                       "inline void bump(int8 *p) { *p += 3; }\n"
                                       "int8 twice(int8 x) { return x * 2; }\n"
                                       "void main() {\n"
                                       "  int8 v = 1;\n"
                                       "  bump(&v);\n"
                                       "  v = twice(v);\n"
                                       "  while (1) { bump(&v); }\n"
                                       "}\n");
  for (const char* option : {"+T", "+A"})
    ASSERT_EQ(testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", option, source}, dir / "out"), 0);
  tools::StaFile sta;
  ASSERT_TRUE(tools::LoadStatistics(dir / "inl.sta", sta));
  ASSERT_EQ(sta.error, "");
  const std::vector<TreNode> tree = tools::LoadCallTree(dir / "inl.tre");
  const TreNode* bumpNode = FindNode(tree, "bump");
  ASSERT_NE(bumpNode, nullptr);
  const TreNode& bump = *bumpNode;
  int inlineRows = 0;
  for (const auto& f : sta.functions) {
    if (f[6] != "bump") continue;
    ++inlineRows;
    // Joining with "|" makes the empty ROM and percent columns visible as "|||".
    EXPECT_EQ(f[0] + "|" + f[1] + "|" + f[2] + "|" + f[3], "Inline|||" + bump.columns[3]);
    EXPECT_FALSE(tools::PercentBar(f[2], 0, 64).shown);
    EXPECT_NE(f[5].find('.'), std::string::npos) << "the difficulty column: " << f[5];
  }
  // The function is called at two places but must have a single row.
  EXPECT_EQ(inlineRows, 1);
}

}  // namespace
