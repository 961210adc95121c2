// Editing operations of the editor control.
#include <gtest/gtest.h>

#include <functional>

#include "editor_fixture.h"

using namespace editor;
using namespace editor_test;

namespace {

// These tests run editing commands on a bare TAdvMemo, without a window or canvas, and compare the
// text, the cursor, the undo history and the line marks. The edge cases form a table: each entry
// is set up, loaded, acted on and compared by one shared loop. The other tests check that commands
// undo as one step and that bookmarks, breakpoints and modified flags follow their lines. Load
// comes before the command under test because it replaces the text and empties the history.
struct EditCase {
  const char* name;
  std::vector<std::string> lines;
  // Column first, then line, both counted from 0. The column may lie past the end of the line, as
  // {4, 0} on "ab" does in the AutoExpand case.
  TextPos start;
  // Runs before the text is loaded, so an option such as AutoExpand is already in force when the
  // cursor is placed.
  std::function<void(TAdvMemo&)> setup;
  std::function<void(TAdvMemo&)> action;
  std::vector<std::string> expectedLines;
  TextPos expectedCursor;
};

// Fills the setup slot of cases that need no options. The loop calls setup unconditionally, and
// calling an empty std::function would throw.
void Nothing(TAdvMemo&) {}

TEST(Editing, EdgeCaseTable) {
  // Tab stops lie 4 columns apart: Tab at column 6 goes to 8 with 2 spaces, while at column 8,
  // already a stop, it adds a full 4. Shift+Tab subtracts the tab size instead of seeking a stop,
  // so 6 becomes 2 and not 4. The smart variants take their target from the line above: "value"
  // starts at column 6, so Tab at column 2 inserts 4 spaces. Backspace past the end first pads
  // "ab" to column 5, then deletes one blank, which leaves "ab  " and the cursor at 4.
  const std::vector<EditCase> cases{
      {"Tab at column 6 inserts 2 spaces", {"abcdefgh"}, {6, 0}, Nothing, [](TAdvMemo& m) { m.InsertTab(false); },
       {"abcdef  gh"}, {8, 0}},
      {"Tab at column 8 inserts 4 spaces", {"abcdefgh"}, {8, 0}, Nothing, [](TAdvMemo& m) { m.InsertTab(false); },
       {"abcdefgh    "}, {12, 0}},
      {"overwrite Tab inside a line only moves", {"abcdefgh"}, {1, 0}, [](TAdvMemo& m) { m.OverwriteMode = true; },
       [](TAdvMemo& m) { m.InsertTab(false); }, {"abcdefgh"}, {4, 0}},
      {"overwrite Tab at the end appends spaces to the stop", {"abcdef"}, {5, 0},
       [](TAdvMemo& m) { m.OverwriteMode = true; }, [](TAdvMemo& m) { m.InsertTab(false); }, {"abcdef  "}, {8, 0}},
      {"overwrite replaces the character at the cursor", {"abc"}, {1, 0}, [](TAdvMemo& m) { m.OverwriteMode = true; },
       [](TAdvMemo& m) { m.InsertChar('X'); }, {"aXc"}, {2, 0}},
      {"overwrite at the line end inserts", {"abc"}, {3, 0}, [](TAdvMemo& m) { m.OverwriteMode = true; },
       [](TAdvMemo& m) { m.InsertChar('X'); }, {"abcX"}, {4, 0}},
      {"Shift+Tab moves left by the tab size", {"abcdefgh"}, {6, 0}, Nothing, [](TAdvMemo& m) { m.InsertTab(true); },
       {"abcdefgh"}, {2, 0}},
      {"Enter with AutoIndent drops the blank before the rest", {"    foo bar"}, {7, 0}, Nothing,
       [](TAdvMemo& m) { m.InsertLineBreak(); }, {"    foo", "    bar"}, {4, 1}},
      {"Enter removes trailing blanks of the rest", {"ab  cd  "}, {2, 0},
       [](TAdvMemo& m) { m.AutoIndent = false; }, [](TAdvMemo& m) { m.InsertLineBreak(); }, {"ab", "  cd"}, {0, 1}},
      {"Enter on an empty list", {}, {0, 0}, Nothing, [](TAdvMemo& m) { m.InsertLineBreak(); }, {"", ""}, {0, 1}},
      {"Delete at the end of the last line does nothing", {"ab", "cd"}, {2, 1}, Nothing,
       [](TAdvMemo& m) { m.DeleteChar(); }, {"ab", "cd"}, {2, 1}},
      {"Delete at a line end joins the next line", {"ab", "cd"}, {2, 0}, Nothing, [](TAdvMemo& m) { m.DeleteChar(); },
       {"abcd"}, {2, 0}},
      {"Backspace at column 0 joins to the previous line", {"ab", "cd"}, {0, 1}, Nothing,
       [](TAdvMemo& m) { m.BackspaceChar(); }, {"abcd"}, {2, 0}},
      {"Backspace at (0,0) does nothing", {"ab"}, {0, 0}, Nothing, [](TAdvMemo& m) { m.BackspaceChar(); }, {"ab"},
       {0, 0}},
      {"Backspace after padding deletes a pad blank, never joins", {"ab", "cd"}, {5, 0},
       [](TAdvMemo& m) { m.AutoExpand = true; }, [](TAdvMemo& m) { m.BackspaceChar(); }, {"ab  ", "cd"}, {4, 0}},
      {"smart Backspace goes back to the word start above", {"    word_past_column_8", "        x"}, {8, 1},
       [](TAdvMemo& m) { m.SmartTabs = true; }, [](TAdvMemo& m) { m.BackspaceChar(); },
       {"    word_past_column_8", "    x"}, {4, 1}},
      {"smart Tab aligns to the next word above", {"int   value;", "ab"}, {2, 1},
       [](TAdvMemo& m) { m.SmartTabs = true; }, [](TAdvMemo& m) { m.InsertTab(false); }, {"int   value;", "ab    "},
       {6, 1}},
      {"Ctrl+Backspace deletes the word before the cursor", {"foo bar"}, {7, 0}, Nothing,
       [](TAdvMemo& m) { m.DeleteWordBack(); }, {"foo "}, {4, 0}},
      {"Ctrl+Backspace at column 0 joins the lines", {"foo", "bar"}, {0, 1}, Nothing,
       [](TAdvMemo& m) { m.DeleteWordBack(); }, {"foobar"}, {3, 0}},
      {"DeleteLine of the only line empties it", {"abc"}, {2, 0}, Nothing, [](TAdvMemo& m) { m.DeleteLine(); },
       {""}, {0, 0}},
      {"DeleteLine of the last line moves up", {"a", "b"}, {1, 1}, Nothing, [](TAdvMemo& m) { m.DeleteLine(); },
       {"a"}, {0, 0}},
      {"InsertText ending with CR LF leaves the cursor on the next line", {"xy"}, {1, 0}, Nothing,
       [](TAdvMemo& m) { m.InsertText("a\r\nb\r\n"); }, {"xa", "b", "y"}, {0, 2}},
      {"InsertText replaces the selection", {"hello world"}, {0, 0}, Nothing,
       [](TAdvMemo& m) {
         // The selection is made in the action because Load collapses any made earlier. Its end is
         // exclusive: columns 6 to 10 hold "world", and the cursor ends at 6 + 5 = 11.
         m.SetSelection({6, 0}, {11, 0});
         m.InsertText("there");
       },
       {"hello there"}, {11, 0}},
      {"unindent by 4 removes only the 2 leading spaces", {"  x"}, {0, 0}, Nothing,
       [](TAdvMemo& m) { m.IndentLines(0, 0, -4); }, {"x"}, {0, 0}},
      {"indent a reversed range, lines past the end skipped", {"a", "b"}, {0, 0}, Nothing,
       [](TAdvMemo& m) { m.IndentLines(5, 0, 2); }, {"  a", "  b"}, {0, 0}},
      {"typing past the end with AutoExpand pads", {"ab"}, {4, 0}, [](TAdvMemo& m) { m.AutoExpand = true; },
       [](TAdvMemo& m) { m.InsertChar('x'); }, {"ab  x"}, {5, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new control for each case, so options and history cannot carry over from the one before.
    TAdvMemo memo;
    // AutoExpand is off as the baseline. This has to come before setup, which turns it on for the
    // cases that need it.
    memo.AutoExpand = false;
    c.setup(memo);
    Load(memo, c.lines, c.start.x, c.start.y);
    c.action(memo);
    EXPECT_EQ(LinesOf(memo), c.expectedLines);
    EXPECT_EQ(Cursor(memo), c.expectedCursor);
  }
}

TEST(Editing, EachOperationIsOneUndoStepThatRestoresTheText) {
  // Every operation must change the text at the cursor used below, since exactly one undo step is
  // expected from each.
  const std::vector<std::function<void(TAdvMemo&)>> ops{
      [](TAdvMemo& m) { m.InsertChar('q'); },      [](TAdvMemo& m) { m.InsertTab(false); },
      [](TAdvMemo& m) { m.InsertLineBreak(); },    [](TAdvMemo& m) { m.BackspaceChar(); },
      [](TAdvMemo& m) { m.DeleteChar(); },         [](TAdvMemo& m) { m.DeleteWordBack(); },
      [](TAdvMemo& m) { m.DeleteLine(); },         [](TAdvMemo& m) { m.InsertText("x\r\ny"); },
      [](TAdvMemo& m) { m.IndentLines(0, 2, 3); }, [](TAdvMemo& m) { m.IndentLines(0, 2, -3); },
  };
  // The leading and trailing blanks matter: undo has to bring them back exactly, and unindenting
  // by 3 has blanks to remove on the first two lines but none on "delta".
  const std::vector<std::string> text{"   alpha beta  ", "      gamma", "delta"};
  for (size_t i = 0; i < ops.size(); ++i) {
    SCOPED_TRACE(i);
    TAdvMemo memo;
    memo.AutoExpand = false;
    Load(memo, text, 9, 1);
    ops[i](memo);
    // Commands made of several changes, such as indenting three lines or inserting a line break
    // with its indent, must still count as one step.
    EXPECT_EQ(memo.ActiveUndo().Count(), 1);
    const auto edited = LinesOf(memo);
    memo.Undo();
    EXPECT_EQ(LinesOf(memo), text);
    memo.Redo();
    EXPECT_EQ(LinesOf(memo), edited);
  }
}

TEST(Editing, DeleteLineMovesBookmarks) {
  TAdvMemo memo;
  std::vector<std::string> ten;
  for (int i = 0; i < 10; ++i) ten.push_back("line " + std::to_string(i));
  Load(memo, ten, 0, 9);
  memo.SetBookmark(1, 8);
  memo.SetBookmark(2, 9);
  memo.DeleteLine();
  EXPECT_EQ(memo.Bookmark(1), 8);
  EXPECT_EQ(memo.Bookmark(2), 8);
  Load(memo, ten, 0, 0);
  memo.SetBookmark(0, 0);
  memo.SetBookmark(3, 4);
  memo.DeleteLine();
  // When a line follows the deleted one, the bookmark on the deleted line is removed, and later
  // ones move up by one, from 4 to 3.
  EXPECT_EQ(memo.Bookmark(0), -1);
  EXPECT_EQ(memo.Bookmark(3), 3);
}

TEST(Editing, SelectionDeletionKeepsTheMarksOfTheFirstAndLaterLines) {
  TAdvMemo memo;
  Load(memo, {"a0", "b1", "c2", "d3"});
  memo.SetBreakpoint(0, true);
  memo.SetBreakpoint(1, true);
  memo.SetLineModified(2, true);
  memo.SetBookmarkLine(3, true);
  // This covers the "0" of the first line, all of "b1" and the "c" of the third line. What remains
  // is "a" joined with "2".
  memo.SetSelection({1, 0}, {1, 2});
  memo.DeleteSelection(true);
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"a2", "d3"}));
  EXPECT_TRUE(memo.IsBreakpointLine(0));
  EXPECT_FALSE(memo.IsLineModified(0));
  EXPECT_TRUE(memo.IsBookmarkLine(1));
  memo.Undo();
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"a0", "b1", "c2", "d3"}));
  // Undo must restore the marks of the removed lines as well as their text.
  EXPECT_TRUE(memo.IsBreakpointLine(1));
  EXPECT_TRUE(memo.IsLineModified(2));
  EXPECT_EQ(memo.GetSelText(), "0\r\nb1\r\nc");  // undo gives the deleted text back selected
}

TEST(Editing, SetLinesTrimsTrailingSpacesOnly) {
  TAdvMemo memo;
  memo.TrimTrailingSpaces = true;
  memo.SetKeepTabs(true);
  // Trimming stops at the tab: "b\t " loses only the space after it. The leading blank of the last
  // line stays too.
  memo.SetLines({"a  ", "b\t ", " c"});
  EXPECT_EQ(LinesOf(memo), (std::vector<std::string>{"a", "b\t", " c"}));
}

}  // namespace
