// Fold regions, the visible-row map and the control's own region scan.
#include <gtest/gtest.h>

#include <ctime>

#include <random>

#include "editor_fixture.h"

using namespace editor;
using namespace editor_test;

namespace {

// Tests folding from the stored region marks up to the rows a user would see. The Folding tests
// add regions by hand on ten numbered lines, collapse some and read the row map back. The
// RegionScan tests instead load source text, let ScanRegions find the regions with the C styler's
// definitions, and compare start and end lines. The last test builds random nested regions and
// checks the map against a simple, slow calculation of its own.
std::vector<std::string> Numbered(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

class Folding : public ::testing::Test {
 protected:
  Folding() {
    memo.CodeFolding().SetEnabled(true);
    Load(memo, Numbered(10));
  }
  // Asks the map for the line behind each row, so a single comparison checks both the number of
  // rows and their order.
  std::vector<int> VisibleLines() {
    std::vector<int> out;
    for (int row = 0; row < memo.RowCount(); ++row) out.push_back(memo.LineOfRow(row));
    return out;
  }
  TAdvMemo memo;
};

TEST_F(Folding, RowMapOfACollapsedRegion) {
  memo.AddRegion(3, 6);
  memo.SetRegionExpanded(3, false);
  EXPECT_EQ(VisibleLines(), (std::vector<int>{0, 1, 2, 3, 7, 8, 9}));
  EXPECT_EQ(memo.RowOfLine(7), 4);
  EXPECT_EQ(memo.RowOfLine(5), 5);  // hidden: visible lines before it plus one
  EXPECT_EQ(memo.RowOfLine(10), 7);  // one past the last line: the row after the last
  // A row outside the text is passed through unchanged rather than clamped.
  EXPECT_EQ(memo.LineOfRow(-2), -2);
  memo.SetRegionExpanded(3, true);
  // Changing a region only marks the map as stale, and the next query, here RowCount, gives the
  // new answer. Validity must therefore be checked before that query.
  EXPECT_FALSE(memo.RowMap().Valid());
  EXPECT_EQ(memo.RowCount(), 10);
}

TEST_F(Folding, NestedRegionsHideUpToTheOuterEnd) {
  memo.AddRegion(1, 8);
  memo.AddRegion(3, 5);
  memo.SetRegionExpanded(1, false);
  EXPECT_EQ(VisibleLines(), (std::vector<int>{0, 1, 9}));
  memo.SetRegionExpanded(1, true);
  memo.SetRegionExpanded(3, false);
  EXPECT_EQ(VisibleLines(), (std::vector<int>{0, 1, 2, 3, 6, 7, 8, 9}));
}

TEST_F(Folding, RegionsEndingOnOneLine) {
  memo.AddRegion(2, 7);
  memo.AddRegion(4, 7);
  // Ends are counted per line and not just flagged, because several regions may close on the same
  // one. A flag would be lost with the first removal, while the count goes from 2 to 1 below.
  EXPECT_EQ(memo.Lines().Prop(7)->regionEndCount, 2);
  EXPECT_EQ(memo.FindRegionEnd(2), 7);
  EXPECT_EQ(memo.FindRegionEnd(4), 7);
  memo.SetRegionExpanded(2, false);
  EXPECT_EQ(VisibleLines(), (std::vector<int>{0, 1, 2, 8, 9}));
  memo.RemoveRegion(4);
  EXPECT_EQ(memo.Lines().Prop(7)->regionEndCount, 1);
  EXPECT_EQ(memo.RegionCount(), 1);
  EXPECT_TRUE(memo.Lines().Prop(5)->insideRegion);
  memo.RemoveRegionEndingAt(7);
  EXPECT_EQ(memo.RegionCount(), 0);
  EXPECT_FALSE(memo.IsRegionStart(2));
  EXPECT_FALSE(memo.Lines().Prop(5)->insideRegion);
}

TEST_F(Folding, AddRegionRejectsBadRanges) {
  // With ten lines the valid indexes are 0 to 9. The pairs cover an empty range, a reversed one, a
  // negative start, an end one past the text and a range wholly beyond it.
  for (auto [s, e] : std::vector<std::pair<int, int>>{{5, 5}, {6, 2}, {-1, 3}, {3, 10}, {10, 12}}) memo.AddRegion(s, e);
  EXPECT_EQ(memo.RegionCount(), 0);
  memo.AddRegion(1, 3);
  memo.AddRegion(1, 5);  // already starts a region
  EXPECT_EQ(memo.RegionCount(), 1);
  EXPECT_EQ(memo.FindRegionEnd(1), 3);
  EXPECT_EQ(memo.FindRegionEnd(2), -1);
}

TEST_F(Folding, CollapsingKeepsTopLineAndShrinksTheRows) {
  memo.SetTopLine(8);
  memo.AddRegion(1, 6);
  memo.SetRegionExpanded(1, false);
  EXPECT_EQ(memo.TopLine(), 8);
  EXPECT_EQ(memo.RowCount(), 5);
}

TEST_F(Folding, DisabledOrEmptyMapsIdentity) {
  memo.AddRegion(1, 6);
  memo.SetRegionExpanded(1, false);
  memo.CodeFolding().SetEnabled(false);
  EXPECT_EQ(memo.RowOfLine(4), 4);
  EXPECT_EQ(memo.LineOfRow(7), 7);
  VisibleRowMap map;
  TAdvMemoStrings empty;
  map.SetLines(&empty);
  EXPECT_EQ(map.RowOfLine(5), 5);
  EXPECT_EQ(map.LineOfRow(3), 3);
}

TEST_F(Folding, ExpandParentsOpensEveryEnclosingRegion) {
  memo.AddRegion(1, 8);
  memo.AddRegion(2, 6);
  memo.SetRegionExpanded(1, false);
  memo.SetRegionExpanded(2, false);
  memo.ExpandParents(4);
  EXPECT_TRUE(memo.IsRegionExpanded(1));
  EXPECT_TRUE(memo.IsRegionExpanded(2));
}

TEST_F(Folding, BackspaceIntoACollapsedRegionExpandsIt) {
  memo.AddRegion(2, 5);
  memo.SetRegionExpanded(2, false);
  memo.MoveCursorTo(0, 3);
  memo.BackspaceChar();
  EXPECT_TRUE(memo.IsRegionExpanded(2));
  EXPECT_EQ(memo.Lines().Get(2), "line 2line 3");
  EXPECT_EQ(Cursor(memo), (TextPos{6, 2}));
}

TEST_F(Folding, DeletingARegionStartThroughTheListRemovesTheRegionAndIsUndoable) {
  memo.AddRegion(2, 5);
  memo.Lines().Delete(2);
  EXPECT_EQ(memo.RegionCount(), 0);
  EXPECT_EQ(memo.Lines().Count(), 9);
  memo.Undo();
  // Undo is checked for the text only: the deleted line returns, and nothing is claimed here about
  // the region.
  EXPECT_EQ(LinesOf(memo), Numbered(10));
}

class RegionScan : public ::testing::Test {
 protected:
  RegionScan() {
    memo.SetSyntaxStyles(&styler);
    memo.CodeFolding().SetEnabled(true);
  }
  std::vector<std::pair<int, int>> Regions() {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < memo.Lines().Count(); ++i)
      if (memo.IsRegionStart(i)) out.push_back({i, memo.FindRegionEnd(i)});
    return out;
  }
  // Declared before the memo, which is given a pointer to it. Members are destroyed in reverse
  // order, so the memo goes first and the styler outlives it.
  TAdvCustomMemoStyler styler = CreateCStyler();
  TAdvMemo memo;
};

TEST_F(RegionScan, IdentifierBlocksFoldAndBareBlocksDoNot) {
  Load(memo, {
                 "public class X",    // 0
                 "{",                 // 1
                 "  if (a) {",        // 2 unnamed level
                 "  }",               // 3
                 "}",                 // 4
                 "{",                 // 5 no identifier
                 "}",                 // 6
                 "namespace n { // x",  // 7
                 "  /* private { */",  // 8 inside a comment
                 "}",                 // 9
             });
  memo.ScanRegions();
  EXPECT_EQ(Regions(), (std::vector<std::pair<int, int>>{{0, 4}, {7, 9}}));
  EXPECT_EQ(memo.RegionCount(), 2);
}

// Comments on a line: a region name counts only in a comment that opens
// the line (after blanks and other comments), nothing inside a comment
// counts, and a comment left open runs on to its end on a later line.
TEST_F(RegionScan, CommentsHideTokensAndNameRegionsOnlyFirstOnTheLine) {
  Load(memo, {
                 "/* a */ /* namespace */ {  // }",  // 0 named by the comment
                 "  x; /* { */ y; /* open",         // 1
                 "   } still comment */ }",         // 2 ends the region of line 0
                 "x /* namespace */ {",              // 3 not first: an unnamed level
                 "}",                                // 4
                 "public /* c */ // {",              // 5
                 "{",                                // 6
                 "}",                                // 7
             });
  memo.ScanRegions();
  EXPECT_EQ(Regions(), (std::vector<std::pair<int, int>>{{0, 2}, {5, 7}}));
}

// The scan of a million characters of comments and code on one line takes
// a blink, not seconds: every search goes on from where the last stopped.
TEST_F(RegionScan, ALongLineOfCommentsIsScannedInOnePass) {
  std::string line;
  while (line.size() < 1000000) line += "int x = 1; /* c */ if (a) { b(); } ";
  Load(memo, {"namespace n", "{", line, "}"});
  timespec start{}, end{};
  // Measures the CPU time of this thread, not the clock on the wall, so other work on the machine
  // does not count against the limit.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
  memo.ScanRegions();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
  EXPECT_EQ(Regions(), (std::vector<std::pair<int, int>>{{0, 3}}));
  EXPECT_LT(double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9, 1.0) << "seconds of CPU";
}

TEST_F(RegionScan, CollapsedStateSurvivesARescan) {
  Load(memo, {"private x", "{", "}", "public y", "{", "}"});
  memo.ScanRegions();
  memo.SetRegionExpanded(3, false);
  memo.MoveCursorTo(0, 0);
  memo.InsertChar(' ');
  memo.ScanRegions();
  EXPECT_FALSE(memo.IsRegionExpanded(3));
  EXPECT_TRUE(memo.IsRegionExpanded(0));
}

TEST_F(RegionScan, ScanNeedsFoldingAStylerAndDefinitions) {
  Load(memo, {"public x", "{", "}"});
  memo.CodeFolding().SetEnabled(false);
  memo.ScanRegions();
  EXPECT_EQ(memo.RegionCount(), 0);
  // The first half has definitions but folding off, the second has folding on but no definitions.
  // Either lack is enough to stop the scan.
  styler.RegionDefinitions.clear();
  memo.CodeFolding().SetEnabled(true);
  memo.ScanRegions();
  EXPECT_EQ(memo.RegionCount(), 0);
}

TEST_F(RegionScan, OpenAndFileRegionsRunToTheLastLine) {
  styler.RegionDefinitions.clear();
  TRegionDefinition open, file;
  open.SetIdentifier("section");
  open.RegionType = TRegionType::rtOpen;
  file.SetIdentifier("module");
  file.RegionType = TRegionType::rtFile;
  styler.RegionDefinitions = {open, file};
  Load(memo, {"module m", "section a", "x", "section b", "y", "z"});
  memo.ScanRegions();
  EXPECT_EQ(Regions(), (std::vector<std::pair<int, int>>{{0, 5}, {1, 2}, {3, 5}}));
}

TEST_F(RegionScan, FoldCaptions) {
  styler.RegionDefinitions[2].ShowComments = true;  // "public"
  Load(memo, {"  public thing * note", "{", "}", "private x", "{", "}"});
  memo.ScanRegions();
  int definition = -1;
  std::string caption;
  ASSERT_TRUE(memo.GetFoldCaption(0, definition, caption));
  EXPECT_EQ(definition, 2);
  EXPECT_EQ(caption, "  [thing]");  // up to the first character of the comment's end mark
  EXPECT_FALSE(memo.HasFoldCaption(3));
  EXPECT_FALSE(memo.HasFoldCaption(1));
}

}  // namespace

namespace {

// The row map against a direct reading of the marks: a line is hidden when
// a collapsed region whose start line is visible encloses it.
TEST(RowMap, RandomNestedRegionsAgreeWithADirectReading) {
  // The fixed seed gives the same regions on each run, so a failing round can be repeated.
  std::mt19937 rng(11);
  for (int round = 0; round < 60; ++round) {
    TAdvMemo memo;
    memo.CodeFolding().SetEnabled(true);
    const int count = 5 + int(rng() % 60);
    Load(memo, Numbered(count));
    std::vector<std::pair<int, int>> regions;
    for (int tries = 0; tries < 40; ++tries) {
      const int s = int(rng() % unsigned(count)), e = int(rng() % unsigned(count));
      if (s >= e) continue;
      // Accepts only regions that nest or lie apart. Next to (2, 6), the range (4, 8) is refused
      // because it crosses the end, while (4, 6) may share the end and (6, 8) may start on it. A
      // second region on the same start is refused too, as AddRegion would ignore it and the two
      // lists would differ.
      bool nests = true;
      for (auto [a, b] : regions)
        if (a == s || (a < s && s < b && e > b) || (s < a && a < e && b > e)) nests = false;
      if (!nests) continue;
      regions.push_back({s, e});
      memo.AddRegion(s, e);
    }
    std::vector<bool> collapsed(size_t(count), false);
    for (auto [s, e] : regions)
      if (rng() % 2) {
        memo.SetRegionExpanded(s, false);
        collapsed[size_t(s)] = true;
      }
    std::vector<bool> visible(size_t(count), true);
    // Lines are handled from the top down, so visible[s] is already final when a later line asks
    // for it. A collapsed region that is itself hidden is skipped, because the region hiding its
    // start also covers its lines.
    for (int line = 0; line < count; ++line)
      for (auto [s, e] : regions)
        if (collapsed[size_t(s)] && visible[size_t(s)] && s < line && line <= e) visible[size_t(line)] = false;
    std::vector<int> expected;
    for (int line = 0; line < count; ++line)
      if (visible[size_t(line)]) expected.push_back(line);
    ASSERT_EQ(memo.RowCount(), int(expected.size())) << "round " << round;
    for (int row = 0; row < int(expected.size()); ++row) {
      ASSERT_EQ(memo.LineOfRow(row), expected[size_t(row)]) << "round " << round << " row " << row;
      // Checks the opposite direction too: for visible lines, the two lookups must be exact
      // inverses.
      ASSERT_EQ(memo.RowOfLine(expected[size_t(row)]), row);
    }
  }
}

}  // namespace
