// The line list, the control's update bracket and marks, and bad input.
#include <gtest/gtest.h>

#include "bracket_match.h"
#include "editor_fixture.h"
#include "search.h"

using namespace editor;
using namespace editor_test;

namespace {

// Covers the text store beneath the editor and the state the control keeps around it. Small tests
// change lines through the list and check that tabs, bookmarks, cursor, undo history and
// breakpoints follow, then check how the control groups change notices, clamps properties and
// repaints. The bad-input tests load extreme text, run ExerciseEverything over it, undo to the
// beginning and compare with the text as loaded. This catches an edit whose undo is not exact.
TEST(LineList, TabsAreExpandedToAFixedNumberOfBlanks) {
  TAdvMemo memo;
  memo.Lines().Put(0, "a\tb");
  EXPECT_EQ(memo.Lines().Get(0), "a    b");
  // One letter, four blanks and another letter make 6. The width is the same wherever the tab
  // stands, unlike the drawn tab further down, which reaches only to the next stop.
  EXPECT_EQ(memo.Lines().Length(0), 6);
  memo.SetKeepTabs(true);
  memo.Lines().Add("c\td");
  EXPECT_EQ(memo.Lines().Get(1), "c\td");
  EXPECT_EQ(memo.Lines().DisplayLength(1), 5);  // the tab is drawn to the next stop
  memo.Lines().LoadFromString("e\tf\r\n");  // loading expands whatever keepTabs says
  EXPECT_EQ(memo.Lines().Get(0), "e    f");
}

TEST(LineList, InsertingALineAboveABookmarkMovesIt) {
  TAdvMemo memo;
  Load(memo, {"a", "b", "c"});
  memo.SetBookmark(3, 1);
  memo.Lines().Insert(1, "new");
  EXPECT_EQ(memo.Bookmark(3), 2);
  memo.Lines().Insert(3, "after");
  EXPECT_EQ(memo.Bookmark(3), 2);
}

TEST(LineList, DeletingThroughTheListIsUndoableAndKeepsTheCursor) {
  TAdvMemo memo;
  Load(memo, {"a", "b", "c", "d"}, 1, 3);
  memo.Lines().Delete(1);
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(Cursor(memo), (TextPos{1, 2}));
  memo.Lines().Delete(7);  // outside: nothing
  EXPECT_EQ(memo.Lines().Count(), 3);
  memo.Undo();
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(LineList, ObjectsAreSeparateFromLineProperties) {
  TAdvMemo memo;
  int user = 5;
  memo.Lines().SetObject(0, &user);
  memo.SetBreakpoint(0, true);
  // The caller's pointer and the editor's marks for a line are kept apart, so setting a breakpoint
  // does not overwrite the pointer.
  EXPECT_EQ(memo.Lines().Objects(0), &user);
  EXPECT_TRUE(memo.IsBreakpointLine(0));
  EXPECT_EQ(memo.Lines().Objects(9), nullptr);
  EXPECT_FALSE(memo.IsBreakpointLine(9));
  memo.SetBreakpoint(9, true);  // outside: nothing, no crash
}

TEST(LineList, SplitLinesHandlesEveryBreak) {
  EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // A final break ends the last line and does not start another, so "a\r\n" is one line, two bare
  // breaks are two empty lines and an empty text has none.
  EXPECT_EQ(SplitLines("a\r\n"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(SplitLines("\n\n"), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(SplitLines(""), (std::vector<std::string>{}));
}

TEST(LineList, LoadingResetsCursorAndHistory) {
  TAdvMemo memo;
  Load(memo, {"abc"}, 2, 0);
  memo.InsertChar('x');
  memo.Lines().LoadFromString("one\r\ntwo");
  EXPECT_EQ(Cursor(memo), (TextPos{0, 0}));
  EXPECT_FALSE(memo.CanUndo());
  std::string error;
  EXPECT_FALSE(memo.Lines().LoadFromFile("/nonexistent/x.c", &error));
  EXPECT_NE(error.find("/nonexistent/x.c"), std::string::npos);
  // A failed load must leave the earlier text in place, not an emptied list.
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"one", "two"}));
}

TEST(Control, UpdateBracketHasNoNesting) {
  TAdvMemo memo;
  int changes = 0;
  memo.OnChange = [&] { ++changes; };
  memo.BeginUpdate();
  memo.BeginUpdate();
  memo.Lines().Add("x");
  EXPECT_EQ(changes, 0);
  memo.EndUpdate();
  // One EndUpdate undoes both BeginUpdate calls, so the flag is no depth counter. An inner bracket
  // that closes also ends the outer one.
  EXPECT_EQ(memo.UpdateFlag(), 1);
  memo.BeginUpdate();
  memo.InsertText("y");  // an editing operation ends the caller's bracket
  EXPECT_EQ(memo.UpdateFlag(), 1);
  memo.Lines().Add("z");
  EXPECT_EQ(changes, 1);
}

TEST(Control, PropertyClampsAndInvalidation) {
  TAdvMemo memo;
  memo.SetTabSize(0);
  EXPECT_EQ(memo.TabSize(), 1);
  memo.SetTabSize(1000);
  EXPECT_EQ(memo.TabSize(), kMaxTabSize);
  // Clamped to 1 like the zero above, so the tab inserted below is a single blank: "abc" becomes
  // "a bc".
  memo.SetTabSize(-3);
  Load(memo, {"abc"}, 1, 0);
  memo.InsertTab(false);  // a tab size of 1 still works
  EXPECT_EQ(memo.Lines().Get(0), "a bc");

  const int before = memo.InvalidateCount();
  memo.SetLineModified(0, true);
  // The second call sets the value already there and must not ask for another repaint, so the
  // count grows by one and not two.
  memo.SetLineModified(0, true);
  EXPECT_EQ(memo.InvalidateCount(), before + 1);
  memo.SetColorByIndex(0, clWhite);  // unchanged
  memo.SetColorByIndex(7, clRed);    // no such colour
  EXPECT_EQ(memo.InvalidateCount(), before + 1);
  memo.SetColorByIndex(2, clRed);
  EXPECT_EQ(memo.SelBkColor, clRed);
  EXPECT_EQ(memo.InvalidateCount(), before + 2);
}

TEST(Control, ClearEmptiesTextSelectionAndStates) {
  TAdvMemo memo;
  Load(memo, {"abc", "def"}, 2, 1);
  memo.SetSelection({0, 0}, {1, 1});
  memo.Clear();
  EXPECT_EQ(memo.Lines().Count(), 0);
  EXPECT_EQ(Cursor(memo), (TextPos{0, 0}));
  EXPECT_FALSE(memo.HasSelection());
  memo.InsertChar('q');  // an empty list gets a line
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"q"}));
}

// ---- bad input: the model stays consistent and keeps every byte

std::string WithoutBreaks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

// Runs edits, bracket matching, tokenizing, region scan and search without checking their results.
// The edits need not cancel out, so a caller has to undo them all before comparing the text.
void ExerciseEverything(TAdvMemo& memo) {
  TAdvCustomMemoStyler styler = CreateCStyler();
  memo.SetSyntaxStyles(&styler);
  memo.CodeFolding().SetEnabled(true);
  const int lines = memo.Lines().Count();
  // First, middle and last line, taken from the count before the edits. For a text of one line all
  // three are 0, and the same line is worked on three times.
  for (int y : {0, lines / 2, lines - 1}) {
    memo.MoveCursorTo(3, y);
    memo.InsertChar('\0');
    memo.InsertLineBreak();
    memo.BackspaceChar();
    memo.DeleteChar();
    memo.TokenizeLine(y);
    BracketMatcher matcher(memo);
    MatchResult r;
    matcher.FindMatch(memo.CurX(), memo.CurY(), r);
  }
  memo.ScanRegions();
  memo.SelectAll();
  memo.GetSelText();
  // The explicit length of 2 keeps the zero byte in the search text; a plain literal would end
  // before it and search for nothing.
  Search(memo, std::string_view("\0x", 2), {});
  // The styler is local to this function, so the memo must let go of its address before returning.
  memo.SetSyntaxStyles(nullptr);
}

TEST(BadInput, BinaryBytesAreKept) {
  std::string data;
  // As 37 is odd, b * 37 passes through each of the 256 byte values once per round, and the round
  // number shifts the sequence. The 10240 bytes thus include zeros, tabs and line breaks beside
  // changing neighbours.
  for (int round = 0; round < 40; ++round)
    for (int b = 0; b < 256; ++b) data += char((b * 37 + round) & 0xFF);
  TAdvMemo memo;
  memo.SetKeepTabs(true);
  memo.Lines().LoadFromString(data);
  std::string loaded;
  for (int i = 0; i < memo.Lines().Count(); ++i) loaded += memo.Lines().Get(i);
  // Tabs become blanks on loading; every other byte stays.
  std::string expected;
  for (char c : WithoutBreaks(data)) expected += c == '\t' ? std::string(size_t(memo.TabSize()), ' ') : std::string(1, c);
  EXPECT_EQ(loaded, expected);
  const auto before = LinesOf(memo);
  ExerciseEverything(memo);
  while (memo.CanUndo()) memo.Undo();
  EXPECT_EQ(LinesOf(memo), before);
}

TEST(BadInput, AMillionCharacterLine) {
  std::string line(1000000, 'x');
  line[500000] = '(';
  line[999999] = ')';
  TAdvMemo memo;
  memo.Lines().LoadFromString(line);
  ASSERT_EQ(memo.Lines().Count(), 1);
  ExerciseEverything(memo);
  while (memo.CanUndo()) memo.Undo();
  EXPECT_EQ(memo.Lines().Get(0), line);
}

TEST(BadInput, OnlyLineEnds) {
  TAdvMemo memo;
  std::string data;
  // The order keeps the breaks apart. A lone "\r" is followed by "\r\n" and not by a lone "\n",
  // which would merge with it into one break, so 500 pieces give 500 lines.
  for (int i = 0; i < 500; ++i) data += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r";
  memo.Lines().LoadFromString(data);
  EXPECT_EQ(memo.Lines().Count(), 500);
  ExerciseEverything(memo);
  while (memo.CanUndo()) memo.Undo();
  EXPECT_EQ(LinesOf(memo), std::vector<std::string>(500, ""));
}

}  // namespace

namespace {

TEST(LineList, SaveAndLoadRoundTrip) {
  const std::string path = std::string(::testing::TempDir()) + "editor_round_trip.c";
  TAdvMemo memo;
  // The length of 3 is needed because the string would otherwise stop at the zero byte. The empty
  // last line is part of the test: it must still be there after loading.
  Load(memo, {"int a;", std::string("b\0c", 3), ""});
  std::string error;
  ASSERT_TRUE(memo.Lines().SaveToFile(path, &error)) << error;
  TAdvMemo other;
  ASSERT_TRUE(other.Lines().LoadFromFile(path, &error)) << error;
  EXPECT_EQ(LinesOf(other), LinesOf(memo));
  EXPECT_FALSE(memo.Lines().SaveToFile("/nonexistent/dir/x.c", &error));
  EXPECT_NE(error.find("x.c"), std::string::npos);
  std::remove(path.c_str());
}

TEST(Control, ThemeColoursAndBracketHighlights) {
  TAdvMemo memo;
  memo.SetAutoThemeAdapt(true);
  EXPECT_EQ(memo.GutterColor, clWhite);
  EXPECT_EQ(memo.GutterColorTo, clBtnFace);
  memo.ApplyThemeColors(1);
  EXPECT_EQ(memo.GutterColor, 0xE0A57Du);

  memo.SetRightMargin(-4);
  EXPECT_EQ(memo.RightMargin(), 0);
  memo.SetAutoHintParameterDelay(-1);
  EXPECT_EQ(memo.AutoHintParameterDelay(), 0);

  // The cursor stands at column 4, just behind the closing bracket, so the bracket to its left is
  // the one matched: columns 1 and 3 are marked.
  Load(memo, {"f(x)"}, 4, 0);
  memo.UpdateBracket();
  EXPECT_EQ(memo.BracketMarks[0].column, 1);
  EXPECT_EQ(memo.BracketMarks[1].column, 3);
  memo.MoveCursorTo(0, 0);  // every cursor change clears them
  EXPECT_EQ(memo.BracketMarks[0].line, -1);
  // At column 0 the cursor touches the letter f and no bracket, so the update leaves the marks
  // empty.
  memo.UpdateBracket();
  EXPECT_EQ(memo.BracketMarks[0].line, -1);
}

}  // namespace
