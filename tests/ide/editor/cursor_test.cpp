// Cursor moves, selection, offsets and words of the editor control.
#include <gtest/gtest.h>

#include <functional>

#include "editor_fixture.h"

using namespace editor;
using namespace editor_test;

namespace {

// One row of the table below. The two flags are set before the text is loaded, and start and
// expected are column and line, both counted from 0.
struct MoveCase {
  const char* name;
  std::vector<std::string> lines;
  TextPos start;
  bool autoExpand;
  bool enhancedHome;
  std::function<void(TAdvMemo&)> action;
  TextPos expected;
  std::vector<std::string> expectedLines;  // empty: unchanged
};

TEST(CursorMoves, EdgeCaseTable) {
  // The text that many rows share: the first line is shorter than the second, so line ends and
  // moves between lines give different columns.
  const std::vector<std::string> two{"ab", "cdef"};
  // SetCursorLine keeps column 8 on a line of three characters, while MoveDown stops at 3 but
  // remembers 8 for the next line. In the paging row a line height of 10 in 40 pixels gives four
  // rows, and one is kept in view, so the cursor moves by 3.
  const std::vector<MoveCase> cases{
      {"right at line end without AutoExpand goes to next line", two, {2, 0}, false, false,
       [](TAdvMemo& m) { m.MoveCursor(1, 0, false); }, {0, 1}, {}},
      {"right at line end with AutoExpand pads one space", two, {2, 0}, true, false,
       [](TAdvMemo& m) { m.MoveCursor(1, 0, false); }, {3, 0}, {"ab ", "cdef"}},
      {"right at end of last line stays", two, {4, 1}, false, false,
       [](TAdvMemo& m) { m.MoveCursor(1, 0, false); }, {4, 1}, {}},
      {"left at column 0 goes to end of previous line", two, {0, 1}, false, false,
       [](TAdvMemo& m) { m.MoveCursor(-1, 0, false); }, {2, 0}, {}},
      {"left at (0,0) stays", two, {0, 0}, false, false, [](TAdvMemo& m) { m.MoveCursor(-1, 0, false); },
       {0, 0}, {}},
      {"SetCursorLine(-5) goes to line 0", two, {1, 1}, false, false, [](TAdvMemo& m) { m.SetCursorLine(-5); },
       {1, 0}, {}},
      {"SetCursorLine past the end goes to the last line", two, {1, 0}, false, false,
       [](TAdvMemo& m) { m.SetCursorLine(99); }, {1, 1}, {}},
      {"SetCursorLine to a shorter line keeps CurX", {"0123456789", "abc"}, {8, 0}, false, false,
       [](TAdvMemo& m) { m.SetCursorLine(1); }, {8, 1}, {}},
      {"Down to a shorter line ends at its end", {"0123456789", "abc", "0123456789"}, {8, 0}, false, false,
       [](TAdvMemo& m) { m.MoveDown(false); }, {3, 1}, {}},
      {"Down then Down again comes back to the goal column", {"0123456789", "abc", "0123456789"}, {8, 0},
       false, false, [](TAdvMemo& m) { m.MoveDown(false); m.MoveDown(false); }, {8, 2}, {}},
      {"Up from line 0 stays on line 0", two, {1, 0}, false, false, [](TAdvMemo& m) { m.MoveUp(false); },
       {1, 0}, {}},
      {"enhanced Home from the text goes to the first non-blank", {"    abc"}, {7, 0}, false, true,
       [](TAdvMemo& m) { m.MoveHome(false); }, {4, 0}, {}},
      {"enhanced Home twice goes to column 0", {"    abc"}, {7, 0}, false, true,
       [](TAdvMemo& m) { m.MoveHome(false); m.MoveHome(false); }, {0, 0}, {}},
      {"enhanced Home three times stays at 0", {"    abc"}, {7, 0}, false, true,
       [](TAdvMemo& m) { m.MoveHome(false); m.MoveHome(false); m.MoveHome(false); }, {0, 0}, {}},
      {"plain Home goes to column 0", {"    abc"}, {7, 0}, false, false, [](TAdvMemo& m) { m.MoveHome(false); },
       {0, 0}, {}},
      {"End goes to the line end", two, {0, 1}, false, false, [](TAdvMemo& m) { m.MoveEnd(false); }, {4, 1}, {}},
      {"Ctrl+End goes to the end of the last line", two, {0, 0}, false, false,
       [](TAdvMemo& m) { m.MoveEnd(false, true); }, {4, 1}, {}},
      {"Ctrl+Home goes to (0,0)", two, {3, 1}, false, false, [](TAdvMemo& m) { m.MoveHome(false, true); },
       {0, 0}, {}},
      {"page down moves by the visible rows minus one", {"a", "b", "c", "d", "e", "f", "g", "h"}, {0, 0}, false,
       false, [](TAdvMemo& m) { m.SetViewMetrics(10, 40, 80); m.MovePage(1, false); }, {0, 3}, {}},
      {"page move without a line height does nothing", two, {0, 0}, false, false,
       [](TAdvMemo& m) { m.MovePage(1, false); }, {0, 0}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own control, so a goal column or a Home state left by one case cannot
    // reach the next.
    TAdvMemo memo;
    memo.AutoExpand = c.autoExpand;
    memo.EnhancedHomeKey = c.enhancedHome;
    Load(memo, c.lines, c.start.x, c.start.y);
    c.action(memo);
    EXPECT_EQ(Cursor(memo), c.expected);
    // An empty expectedLines stands for the loaded text, so the moves that must not edit are
    // checked for that as well.
    EXPECT_EQ(LinesOf(memo), c.expectedLines.empty() ? c.lines : c.expectedLines);
  }
}

TEST(CursorMoves, EmptyListGetsALineOnSetCursorLine) {
  TAdvMemo memo;
  memo.Lines().ClearPlain();
  memo.SetCursorLine(3);
  EXPECT_EQ(memo.Lines().Count(), 1);
  EXPECT_EQ(memo.CurY(), 0);
}

TEST(CursorMoves, WordMovesWithCStyler) {
  TAdvMemo memo;
  TAdvCustomMemoStyler styler = CreateCStyler();
  memo.SetSyntaxStyles(&styler);
  Load(memo, {"int foo = bar;", "next"});
  std::vector<int> rights;
  for (int i = 0; i < 5; ++i) {
    // In "int foo = bar;" the stops are "foo" at 4, "=" at 8, the blank after it at 9, "bar" at 10
    // and the line end at 14.
    memo.MoveCursor(1, 0, false, true);
    rights.push_back(memo.CurX());
  }
  // A word move stops after a symbol and before a word that follows a blank.
  EXPECT_EQ(rights, (std::vector<int>{4, 8, 9, 10, 14}));
  // From the line end a word move crosses to the start of the next line, like a plain move to the
  // right.
  memo.MoveCursor(1, 0, false, true);
  EXPECT_EQ(Cursor(memo), (TextPos{0, 1}));
  memo.MoveCursorTo(14, 0);
  // Going left from 14 gives 10 and then 9, the same stops as on the way right.
  memo.MoveCursor(-1, 0, false, true);
  EXPECT_EQ(memo.CurX(), 10);
  memo.MoveCursor(-1, 0, false, true);
  EXPECT_EQ(memo.CurX(), 9);
}

TEST(CursorMoves, ShiftExtendsOnlyFromThePreviousCursor) {
  TAdvMemo memo;
  Load(memo, {"abcdef"}, 1, 0);
  // The cursor starts at column 1, so two shifted steps select columns 1 and 2. The second must
  // extend the selection and not start a new one.
  memo.MoveCursor(1, 0, true);
  memo.MoveCursor(1, 0, true);
  EXPECT_EQ(memo.GetSelText(), "bc");
  memo.MoveCursor(1, 0, false);
  EXPECT_FALSE(memo.HasSelection());
}

TEST(CursorMoves, CtrlShiftEndSelectsToTheEnd) {
  TAdvMemo memo;
  Load(memo, {"abc", "def"}, 1, 0);
  // The first flag extends the selection and the second goes to the end of the text instead of the
  // end of the line.
  memo.MoveEnd(true, true);
  EXPECT_EQ(memo.GetSelText(), "bc\r\ndef");
}

TEST(CursorMoves, TrimTrailingSpacesWhenLeavingALine) {
  TAdvMemo memo;
  memo.TrimTrailingSpaces = true;
  Load(memo, {"abc   ", "x"}, 1, 0);
  // The cursor leaves from column 1, so the trim applies to the line being left wherever in it the
  // cursor stood.
  memo.MoveDown(false);
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"abc", "x"}));
  memo.Undo();  // the trim is an undoable edit of its own
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"abc   ", "x"}));
}

TEST(Selection, GetSelTextJoinsWrappedContinuations) {
  TAdvMemo memo;
  Load(memo, {"first", "second", "third"});
  memo.SetWrappedLine(1, true);
  memo.SetSelection({2, 0}, {3, 2});
  EXPECT_EQ(memo.GetSelText(), "rstsecond\r\nthi");
  memo.SetSelection({3, 2}, {2, 0});  // reversed points give the same text
  EXPECT_EQ(memo.GetSelText(), "rstsecond\r\nthi");
  memo.SetSelection({0, 0}, {1, 3});  // end line past the text
  EXPECT_EQ(memo.GetSelText(), "");
}

TEST(Selection, OffsetsTable) {
  TAdvMemo memo;
  // The lines start at offsets 0, 4 and 6, since "ab" takes 2 characters and each break 2 more.
  // Offset 3 falls inside a break and gives column 3, past the text. The total is 11, and from
  // there on the answer is {0, 0}.
  Load(memo, {"ab", "", "cde"});
  struct Case {
    int offset;
    TextPos pos;
  };
  // Each line break counts two characters, also after the last line.
  for (const Case& c : std::vector<Case>{{0, {0, 0}}, {2, {2, 0}}, {3, {3, 0}}, {4, {0, 1}}, {6, {0, 2}},
                                         {9, {3, 2}}, {10, {4, 2}}, {11, {0, 0}}, {99, {0, 0}}}) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(memo.OffsetToPos(c.offset), c.pos);
  }
  EXPECT_EQ(memo.PosToOffset(9, 0), 2);  // column limited to the line
  EXPECT_EQ(memo.PosToOffset(1, 2), 7);
  memo.SetSelection({1, 2}, {0, 0});
  EXPECT_EQ(memo.GetSelStart(), 0);
  memo.SetSelection({0, 0}, {0, 0});
  // Offset 6 is the start of "cde", so a length of 2 from there selects "cd".
  memo.SetSelStart(6);
  EXPECT_EQ(memo.SelStart(), (TextPos{0, 2}));
  memo.SetSelLength(2);
  EXPECT_EQ(memo.GetSelText(), "cd");
}

TEST(Words, AroundCursorAndAtPositions) {
  TAdvMemo memo;
  Load(memo, {"abc def"}, 3, 0);
  // Column 3 is the blank right after "abc", and a cursor touching the end of a word still finds
  // that word.
  EXPECT_EQ(memo.GetWordAtCursor(), "abc");
  memo.MoveCursorTo(4, 0);
  int start = 0;
  EXPECT_EQ(memo.GetWordAroundCursor(start), "def");
  // The start is counted from 1: "def" begins at index 4 and is reported as 5.
  EXPECT_EQ(start, 5);
  EXPECT_EQ(memo.GetWordAt(9, 0), "");
  EXPECT_EQ(memo.GetWordAt(1, 3), "");
  // Only the part left of the cursor counts here, so "def" is cut to "de".
  memo.MoveCursorTo(6, 0);
  EXPECT_EQ(memo.GetWordBeforeCursor(), "de");
}

TEST(Words, DelimiterTables) {
  TAdvMemo memo;
  // Token delimiters are checked without a styler. The tab is not one of them, although it is a
  // word delimiter just below.
  for (char c : std::string(" \"'(),-.:;<=>[]")) EXPECT_TRUE(memo.IsTokenDelimiter(c)) << c;
  for (char c : std::string("aZ09_\t{}^")) EXPECT_FALSE(memo.IsTokenDelimiter(c)) << c;
  EXPECT_TRUE(memo.IsWordDelimiter('\t'));
  EXPECT_FALSE(memo.IsWordDelimiter('('));
  EXPECT_TRUE(memo.IsWordSeparator(' '));  // no styler: the blank alone
  EXPECT_FALSE(memo.IsWordSeparator('('));
  TAdvCustomMemoStyler styler = CreateCStyler();
  // The parenthesis changes from no delimiter to a delimiter once the styler is set, so word
  // limits depend on the language in use.
  memo.SetSyntaxStyles(&styler);
  EXPECT_TRUE(memo.IsWordDelimiter('('));
  EXPECT_TRUE(memo.IsWordDelimiter('\''));  // only a bracket end character
  EXPECT_FALSE(memo.IsWordDelimiter('a'));
  Load(memo, {"x=foo(bar)"}, 7, 0);
  EXPECT_EQ(memo.GetWordAtCursor(), "bar");
  EXPECT_EQ(memo.GetTokenAt(3, 0), "foo");
}

}  // namespace

namespace {

TEST(CursorEvents, SettersFireTheirEvents) {
  TAdvMemo memo;
  // The text is loaded before the handlers are attached, so events raised by loading are not
  // counted.
  Load(memo, {"abc", "def"});
  memo.ActiveLineAtCursor = true;
  int status = 0, cursor = 0;
  std::vector<int> columns, activeLines;
  memo.OnStatusChange = [&] { ++status; };
  memo.OnCursorChange = [&] { ++cursor; };
  memo.OnColumnChange = [&](int c) { columns.push_back(c); };
  memo.OnActiveLineChange = [&](int l) { activeLines.push_back(l); };
  memo.SetCursorColumn(2);
  memo.SetCursorLine(1);
  memo.SetCursorLine(1);  // unchanged: nothing
  // The column event fires for the column change only and the line event for the line change only.
  // The status and cursor events fire for both, which gives 2 each, and the repeated line adds
  // nothing.
  EXPECT_EQ(columns, (std::vector<int>{2}));
  EXPECT_EQ(activeLines, (std::vector<int>{1}));
  EXPECT_EQ(memo.ActiveLine, 1);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(cursor, 2);
}

TEST(CursorEvents, PendingFoldRescanRunsWhenTheCursorLeavesTheLine) {
  TAdvMemo memo;
  TAdvCustomMemoStyler styler = CreateCStyler();
  memo.SetSyntaxStyles(&styler);
  memo.CodeFolding().SetEnabled(true);
  Load(memo, {"public x", "{", "}"});
  // Loading may already have found the region. Clearing it here makes sure that the one seen at
  // the end comes from the rescan.
  memo.ClearRegions();
  memo.FoldRescanPending = true;
  memo.SetCursorLine(2);
  EXPECT_FALSE(memo.FoldRescanPending);
  EXPECT_TRUE(memo.IsRegionStart(0));
}

TEST(Words, CompletionWordStopsAtBlanksAndParentheses) {
  TAdvMemo memo;
  Load(memo, {"x = f(ptr->fi"}, 13, 0);
  // The arrow is kept as part of the word, so the whole member access is available for completion.
  // The search to the left ends at the parenthesis.
  EXPECT_EQ(memo.GetCompletionWord(), "ptr->fi");
  // Left of column 2 there is only a blank, so the "=" that is found stands to the right of the
  // cursor: the search goes both ways.
  memo.MoveCursorTo(2, 0);
  EXPECT_EQ(memo.GetCompletionWord(), "=");
}

}  // namespace

namespace {

TEST(DisplayColumns, KeptTabsReachTheirStops) {
  TAdvMemo memo;
  memo.SetKeepTabs(true);
  Load(memo, {"a\tbc\td"});
  // Stops lie every four columns. The first tab covers display columns 1 to 3 and puts "b" at 4,
  // and the second covers 6 and 7 and puts "d" at 8. Index 7 is one past the line end and counts
  // one more column.
  const std::vector<int> display{0, 1, 4, 5, 6, 8, 9, 10};
  for (int i = 0; i < int(display.size()); ++i) EXPECT_EQ(memo.IndexToDisplayColumn(i, 0), display[size_t(i)]) << i;
  // A column inside a tab gives the index after it, as 2 gives 2 and 7 gives 5. Negative columns
  // give 0, and past the end each column counts one, so 12 is three beyond index 6.
  const std::vector<std::pair<int, int>> back{{-3, 0}, {0, 0}, {1, 1}, {2, 2}, {4, 2}, {5, 3}, {7, 5}, {8, 5}, {12, 9}};
  for (auto [column, index] : back) EXPECT_EQ(memo.DisplayColumnToIndex(column, 0), index) << column;
  // Without kept tabs a display column equals the index, so index 3 gives 3 instead of the 5
  // above.
  memo.SetKeepTabs(false);
  EXPECT_EQ(memo.IndexToDisplayColumn(3, 0), 3);
}

}  // namespace

namespace {

// The active line drawn follows the cursor whatever moved it: a document
// shown in the control with its own place (another tab), a fresh load, an
// undo that puts the cursor back.
TEST(CursorEvents, TheHighlightedLineIsTheCursorsLine) {
  TAdvMemo memo;
  std::vector<std::string> text(20, "int x;");
  Load(memo, text);
  memo.ActiveLineAtCursor = true;
  memo.SetCursorLine(15);
  EXPECT_EQ(memo.HighlightedLine(), 15);
  memo.RestoreViewState({});  // another tab's document, caret at 1:1
  EXPECT_EQ(memo.CurY(), 0);
  EXPECT_EQ(memo.HighlightedLine(), 0);
  memo.SetCursorLine(15);
  memo.ListLoaded();
  EXPECT_EQ(memo.HighlightedLine(), 0);
  memo.MoveCursorTo(0, 3);
  memo.InsertText("a");
  memo.SetCursorLine(12);
  memo.Undo();
  EXPECT_EQ(memo.CurY(), 3);
  EXPECT_EQ(memo.HighlightedLine(), 3);
  memo.ActiveLineAtCursor = false;  // the debugger's execution line
  memo.ActiveLine = 7;
  EXPECT_EQ(memo.HighlightedLine(), 7);
}

}  // namespace
