// The editor control without a window: geometry, scrolling, keys, mouse,
// clipboard, drag and drop, wrap, links, gutter, printing and completion
// on fixed 8x16 cells.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <tuple>

#include "control_fixture.h"

using namespace editor;
using namespace editor_test;

namespace {

using EditorControl = ControlFixture;

// With 100 lines and 20 visible rows the bar's maximum is 108, above the line count, so scrolling
// can carry the last line up from the bottom edge. The page equals the visible rows.
TEST_F(EditorControl, VerticalBarLetsTheLastLineReachTheMiddle) {
  memo.ScrollBars = TScrollStyle::ssVertical;
  Size(40, 20);
  Numbered(100);
  EXPECT_EQ(memo.VisibleRows(), 20);
  EXPECT_TRUE(memo.VerticalBar().visible);
  EXPECT_EQ(memo.VerticalBar().maximum, 108);
  EXPECT_EQ(memo.VerticalBar().page, 20);
  // Refilling the same control with 10 lines in 20 rows checks that a bar shown earlier is taken
  // away again.
  Numbered(10);  // shorter than the window: no bar, top line 0
  EXPECT_FALSE(memo.VerticalBar().visible);
  EXPECT_EQ(memo.TopLine(), 0);
}

// Three short lines fit the 40 by 20 cells both ways, yet the two bars differ: the horizontal one
// stays and the vertical one goes. ScrollBars is not set here, so the test depends on the value
// the control already has.
TEST_F(EditorControl, HorizontalBarOfBothStaysForShortText) {
  Size(40, 20);
  Numbered(3);
  EXPECT_TRUE(memo.HorizontalBar().visible);
  EXPECT_FALSE(memo.VerticalBar().visible);
}

// Row 19 is the last of 20 visible rows. In strict mode Down has nowhere to go without scrolling,
// so both cursor and top line stay. The same key in automatic mode moves the cursor to 20 and the
// top line to 1.
TEST_F(EditorControl, StrictViewWithoutBarsKeepsTheCursorOnTheLastVisibleRow) {
  memo.ScrollBars = TScrollStyle::ssNone;
  memo.ScrollMode = TScrollMode::smStrict;
  Size(40, 20);
  Numbered(100);
  memo.MoveCursorTo(0, 19);
  memo.KeyDown(vkDown, 0);
  EXPECT_EQ(memo.CurY(), 19);
  EXPECT_EQ(memo.TopLine(), 0);
  memo.ScrollMode = TScrollMode::smAuto;  // an automatic view scrolls instead
  memo.KeyDown(vkDown, 0);
  EXPECT_EQ(memo.CurY(), 20);
  EXPECT_EQ(memo.TopLine(), 1);
}

TEST_F(EditorControl, CursorVisibilityKeepsTwoColumnsAtTheRightAndNeverGoesBelowZero) {
  Size(20, 10);
  memo.Lines().Assign({std::string(60, 'x')});
  memo.MoveCursorTo(30, 0);
  // The view is 20 columns wide. With LeftCol at 12 the cursor column 30 is drawn at view column
  // 18, which leaves columns 18 and 19 from the cursor to the right edge.
  EXPECT_EQ(memo.LeftCol, 30 - 18);
  // The same 18 column distance from column 1 would give -17, so the expected 0 shows the lower
  // limit.
  memo.SetCursorColumn(1);
  EXPECT_EQ(memo.LeftCol, 0);
}

TEST_F(EditorControl, SetTopLineBeyondTheEndLeavesTheLastLineInTheMiddle) {
  memo.ScrollBars = TScrollStyle::ssVertical;
  Size(40, 20);
  Numbered(100);
  memo.SetTopLine(500);
  EXPECT_EQ(memo.TopLine(), 90);
  memo.MouseWheel(1);  // up 4 rows
  EXPECT_EQ(memo.TopLine(), 86);
  memo.SetTopLine(3);
  memo.MouseWheel(1);  // near the top: line 0
  EXPECT_EQ(memo.TopLine(), 0);
  memo.MouseWheel(-1);
  EXPECT_EQ(memo.TopLine(), 4);
}

// Hit testing and cell geometry have to agree, since mouse selection turns pixels into columns and
// drawing turns columns into pixels. The three lines give a normal text, an empty one and one
// shorter than the columns asked for.
TEST_F(EditorControl, PixelsMapToCellsAndBack) {
  Size(40, 20);
  memo.Lines().Assign({"hello world", "", "x"});
  RecordingCanvas canvas(metrics);
  memo.Paint(canvas);
  EXPECT_EQ(memo.PixelToCell(X(3), Y(0)).column, 3);
  // Cells are 8 pixels wide, so an offset of 4 is exactly the middle, and the middle already
  // counts as the next column.
  EXPECT_EQ(memo.PixelToCell(X(3) + 4, Y(0)).column, 4);  // right of the midpoint: after the character
  EXPECT_EQ(memo.PixelToCell(X(20), Y(0)).column, 20);    // past the end, on whole cells
  EXPECT_EQ(memo.PixelToCell(X(5), Y(1)).column, 5);      // an empty line
  // A point 3 pixels above the text area is held at row 0 instead of giving a negative row.
  EXPECT_EQ(memo.PixelToCell(X(0), memo.GetTextRect().top - 3).row, 0);
  const Rect c = memo.CellRect(2, 0);
  // Column 2 starts two cells of 8 pixels after the left edge of the text, which is the 16 added
  // here.
  EXPECT_EQ(c.left, memo.GetTextRect().left + 16);
  EXPECT_EQ(c.Width(), 8);
}

TEST_F(EditorControl, InsertTogglesOverwriteOnlyWhenAllowed) {
  Size(40, 5);
  memo.Lines().Assign({"abc"});
  bool allow = false;
  // The handler captures allow by reference, so changing the variable below changes its answer
  // without assigning a new handler.
  memo.OnOverwriteToggle = [&](bool& a) { a = allow; };
  memo.KeyDown(vkInsert, 0);
  EXPECT_FALSE(memo.OverwriteMode);
  allow = true;
  memo.KeyDown(vkInsert, 0);
  EXPECT_TRUE(memo.OverwriteMode);
  // Overwrite mode is already on at this point, so a toggle by Ctrl+Insert would show as a change
  // to false.
  memo.SelectAll();
  memo.KeyDown(vkInsert, ssCtrl);  // copies, no toggle
  EXPECT_TRUE(memo.OverwriteMode);
  EXPECT_EQ(host.clipboard, "abc");
}

// Every key that would edit tells the host so; moves and copies do not.
TEST_F(EditorControl, ReadOnlyGateLetsOnlyMovesAndCopiesThrough) {
  Size(40, 5);
  memo.Lines().Assign({"one two", "three"});
  memo.ReadOnly = true;
  host.clipboard = "pasted";
  // Column 3 lies between "one" and the blank. The later Shift+Right therefore selects just that
  // blank, which is what the clipboard must hold.
  memo.MoveCursorTo(3, 0);
  memo.CollapseSelection();
  // Back, Delete and Tab each add one refusal and Insert adds none, so four keys give a count of
  // 3.
  for (int key : {int(vkBack), int(vkDelete), int(vkInsert), int(vkTab)}) memo.KeyDown(key, 0);
  EXPECT_EQ(host.refused, 3) << "Insert only switches the typing mode";
  // Codes 22, 24 and 25 are the characters that Ctrl+V, Ctrl+X and Ctrl+Y produce. Together with
  // the letter, Enter and the blank they add six refusals to the earlier 3, giving 9.
  for (char ch : {'a', '\r', char(22), char(24), char(25), ' '}) memo.KeyPress(ch);
  EXPECT_EQ(host.refused, 9);
  EXPECT_EQ(Text(), (std::vector<std::string>{"one two", "three"}));
  EXPECT_FALSE(memo.OverwriteMode);
  memo.KeyDown(vkRight, ssShift);
  // Code 3 is Ctrl+C. It must work in a read-only control and leave the refusal count at 9, as
  // must the move and Escape that follow.
  memo.KeyPress(3);
  EXPECT_EQ(host.clipboard, " ");
  memo.KeyDown(vkEnd, ssCtrl);
  memo.KeyPress(char(vkEscape));
  EXPECT_EQ(editor_test::Cursor(memo), (TextPos{5, 1}));
  EXPECT_EQ(host.refused, 9);
}

TEST_F(EditorControl, AutoCorrectAndWordCompleteReplaceTheWordBeforeTheBlank) {
  Size(40, 5);
  memo.Lines().Assign({""});
  // OldValue and NewValue are parallel lists: the entry at an index in one is replaced by the
  // entry at the same index in the other.
  memo.AutoCorrect.OldValue = {"teh", "adn"};
  memo.AutoCorrect.NewValue = {"the", "and"};
  // The text is typed one character at a time because the replacement is triggered by the blank
  // after a word. Assigning the whole line would not go through KeyPress.
  for (char ch : std::string("teh cat adn dog ")) memo.KeyPress(ch);
  EXPECT_EQ(memo.Lines().Get(0), "the cat and dog ");
  // The handler changes the second argument only for "x" and leaves it as it came for other words.
  memo.OnWordComplete = [](const std::string& w, std::string& n) { n = w == "x" ? "xyz" : n; };
  for (char ch : std::string("x\r")) memo.KeyPress(ch);
  EXPECT_EQ(memo.Lines().Get(0), "the cat and dog xyz");
}

TEST_F(EditorControl, TypingIsIgnoredOnACollapsedRegionWithCaptionExceptEnter) {
  Size(40, 10);
  TAdvCustomMemoStyler styler = CreateCStyler();
  // The loop takes each definition by reference, because a copy would leave the styler unchanged.
  // It runs before the styler is handed to the control.
  for (auto& d : styler.RegionDefinitions) d.ShowComments = true;
  memo.SetSyntaxStyles(&styler);
  memo.Lines().Assign({"#region Setup", "int a;", "#endregion", "x"});
  memo.CodeFolding().SetEnabled(true);
  if (!memo.IsRegionStart(0)) memo.AddRegion(0, 2);
  memo.SetRegionExpanded(0, false);
  memo.MoveCursorTo(0, 0);
  memo.KeyPress('z');
  EXPECT_EQ(memo.Lines().Get(0), "#region Setup");
  RecordingCanvas canvas(metrics);
  memo.Paint(canvas);
  // The collapsed line is painted as its caption in brackets, although the stored text is still
  // "#region Setup".
  EXPECT_EQ(canvas.RunsOf(FontRole::Editor).front().text, "[Setup]");
  // Enter is the one key let through here, and the line count rises from 4 to 5.
  memo.KeyPress('\r');
  EXPECT_EQ(memo.Lines().Count(), 5);
}

// A press inside a selection can mean a drag or a simple click, and the control cannot tell until
// the mouse moves or is released. Until then the selection is kept and the drag is only pending.
TEST_F(EditorControl, ClickInsideTheSelectionDragsAfterThreeCells) {
  Size(40, 5);
  memo.Lines().Assign({"hello world and more"});
  memo.SetSelection({0, 0}, {11, 0});
  memo.MouseDown(MouseButton::Left, ssLeft, X(2), Y(0));
  EXPECT_TRUE(memo.DragPending());
  memo.MouseMove(ssLeft, X(2), Y(0));  // the move right after a click is ignored
  // The press was at column 2, so column 4 is two cells away and too near. Column 5 is three cells
  // away and starts the drag with the selected text.
  memo.MouseMove(ssLeft, X(4), Y(0));
  EXPECT_TRUE(host.dragged.empty());
  memo.MouseMove(ssLeft, X(5), Y(0));
  ASSERT_EQ(host.dragged.size(), 1u);
  EXPECT_EQ(host.dragged[0], "hello world");
  // Without a drag, the release places the cursor and drops the selection.
  memo.SetSelection({0, 0}, {11, 0});
  memo.MouseDown(MouseButton::Left, ssLeft, X(2), Y(0));
  memo.MouseUp(MouseButton::Left, 0, X(2), Y(0));
  EXPECT_FALSE(memo.HasSelection());
  EXPECT_EQ(memo.CurX(), 2);
}

TEST_F(EditorControl, ShiftClickExtendsFromTheAnchor) {
  Size(40, 5);
  memo.Lines().Assign({"abcdefgh", "ijklmnop"});
  memo.MouseDown(MouseButton::Left, ssLeft, X(2), Y(0));
  memo.MouseUp(MouseButton::Left, 0, X(2), Y(0));
  // The plain click at (2,0) leaves the anchor. The shifted click at (4,1) selects from there,
  // which takes "cdefgh" from the first line and "ijkl" from the second, joined by CR LF.
  memo.MouseDown(MouseButton::Left, ssLeft | ssShift, X(4), Y(1));
  EXPECT_EQ(memo.GetSelText(), "cdefgh\r\nijkl");
}

TEST_F(EditorControl, DragSelectionBelowTheViewScrollsThreeLinesPerTick) {
  memo.ScrollBars = TScrollStyle::ssVertical;
  Size(40, 20);
  Numbered(100);
  memo.MouseDown(MouseButton::Left, ssLeft, X(1), Y(5));
  memo.MouseMove(ssLeft, X(1), Y(5));
  // Row 25 lies below the 20 visible rows. The pointer then rests, so further scrolling has to
  // come from the timer and not from mouse moves.
  memo.MouseMove(ssLeft, X(1), Y(25));
  ASSERT_TRUE(memo.TimerRunning(ControlTimer::AutoScroll));
  EXPECT_EQ(host.timers[ControlTimer::AutoScroll], 150);
  memo.TimerFired(ControlTimer::AutoScroll);
  // The reference is taken after one tick, so the loop measures only the steady rate: 3, 6 and 9
  // lines further down.
  const int top = memo.TopLine();
  for (int tick = 1; tick <= 3; ++tick) {
    memo.TimerFired(ControlTimer::AutoScroll);
    EXPECT_EQ(memo.TopLine(), top + 3 * tick);
  }
  // Scrolling moves the far end of the selection only; its start stays on the character where the
  // button went down.
  EXPECT_EQ(memo.SelStart(), (TextPos{1, 5}));
  memo.MouseUp(MouseButton::Left, 0, X(1), Y(25));
  // One more tick is fired after the release, and the timer must no longer be running after it.
  memo.TimerFired(ControlTimer::AutoScroll);
  EXPECT_FALSE(memo.TimerRunning(ControlTimer::AutoScroll));
}

TEST_F(EditorControl, FoldColumnClickTogglesWithoutScrolling) {
  memo.ScrollBars = TScrollStyle::ssVertical;
  memo.CodeFolding().SetEnabled(true);
  Size(40, 20);
  Numbered(100);
  memo.AddRegion(12, 15);
  memo.SetTopLine(10);
  const Rect fold = memo.GetFoldRect();
  memo.MouseDown(MouseButton::Left, ssLeft, fold.left + 4, Y(2));
  EXPECT_FALSE(memo.IsRegionExpanded(12));
  EXPECT_EQ(memo.TopLine(), 10);
  // The click also moves the cursor to the region's line, and that move must not shift the view:
  // the top line stays 10 through both clicks.
  EXPECT_EQ(memo.CurY(), 12);
  memo.MouseDown(MouseButton::Left, ssLeft, fold.left + 4, Y(2));
  EXPECT_TRUE(memo.IsRegionExpanded(12));
  EXPECT_EQ(memo.TopLine(), 10);
}

TEST_F(EditorControl, DoubleClickSelectsTheWord) {
  Size(40, 5);
  memo.Lines().Assign({"int counter = 1;"});
  // The press comes before DoubleClick because a real double click delivers a button press first.
  memo.MouseDown(MouseButton::Left, ssLeft, X(6), Y(0));
  memo.DoubleClick(X(6), Y(0));
  EXPECT_EQ(memo.GetSelText(), "counter");
  // Selecting the word does not carry the cursor to its end: it stays at column 6, where the click
  // was, though the word covers columns 4 to 10.
  EXPECT_EQ(memo.CurX(), 6);
}

TEST_F(EditorControl, DropInsideTheSameControlMovesAndWithCtrlCopies) {
  Size(40, 5);
  // The first pass drops without a modifier and the second with Ctrl. Each pass reloads the line,
  // because the drop before it has changed the text.
  for (unsigned shift : {0u, unsigned(ssCtrl)}) {
    memo.Lines().Assign({"hello world"});
    memo.SetSelection({0, 0}, {5, 0});
    ASSERT_EQ(memo.DragEnter(true, true), deMove);
    EXPECT_EQ(memo.DragOver(X(11), Y(0), deMove), deMove);
    memo.Drop("hello", true, shift, X(11), Y(0));
    // In a move the text is taken out before the drop place, so column 11 has to become 6 in the
    // remaining " world". The copy leaves the source in place and inserts at column 11 itself.
    EXPECT_EQ(memo.Lines().Get(0), shift ? "hello worldhello" : " worldhello");
  }
  EXPECT_EQ(memo.DragEnter(true, false), deCopy);  // another window copies
  EXPECT_EQ(memo.DragOver(2, Y(0), deCopy), deNone);  // over the gutter
  // A read-only control refuses the same outside text that it accepted as a copy a moment ago.
  memo.ReadOnly = true;
  EXPECT_EQ(memo.DragEnter(true, false), deNone);
  // The next four calls cover the decisions during a drag. A true first argument cancels even with
  // the button held, a second button cancels too, the left button alone continues, and no button
  // at all drops.
  EXPECT_EQ(memo.QueryContinueDrag(true, ssLeft), DragAnswer::Cancel);
  EXPECT_EQ(memo.QueryContinueDrag(false, ssLeft | ssRight), DragAnswer::Cancel);
  EXPECT_EQ(memo.QueryContinueDrag(false, ssLeft), DragAnswer::Continue);
  EXPECT_EQ(memo.QueryContinueDrag(false, 0), DragAnswer::Drop);
}

TEST_F(EditorControl, ClipboardCopiesCutsAndPastesLfLines) {
  Size(40, 5);
  memo.Lines().Assign({"abc"});
  memo.CopyToClipboard();  // nothing selected empties the clipboard
  EXPECT_EQ(host.clipboard, "");
  // The lengths 13 and 5 are given explicitly because a plain string literal would end at the NUL.
  // The pasted result below has no "tail", so the paste stops at the NUL.
  host.clipboard = std::string("one\ntwo\nthree", 13) + std::string("\0tail", 5);
  memo.MoveCursorTo(1, 0);
  memo.KeyPress(22);
  EXPECT_EQ(Text(), (std::vector<std::string>{"aone", "two", "threebc"}));
  EXPECT_EQ(memo.CurY(), 2);
  EXPECT_TRUE(memo.IsLineModified(0) && memo.IsLineModified(1) && memo.IsLineModified(2));
  memo.SetSelection({0, 1}, {3, 1});
  memo.KeyPress(24);
  EXPECT_EQ(host.clipboard, "two");
  EXPECT_EQ(memo.Lines().Get(1), "");
}

TEST_F(EditorControl, ContextMenuItemsFollowTheState) {
  Size(40, 5);
  memo.Lines().Assign({"abc"});
  auto items = memo.ContextMenu(X(1), Y(0));
  // An assertion and not an expectation, since the checks below index up to item 8 and must not
  // run on a shorter list.
  ASSERT_EQ(items.size(), 9u);
  // The tab separates the caption from its shortcut text within one string.
  EXPECT_EQ(items[3].text, "Copy\tCtrl-C");
  EXPECT_FALSE(items[3].enabled);  // nothing selected
  EXPECT_FALSE(items[6].enabled);
  EXPECT_TRUE(items[8].enabled);
  // Command 4 selects the whole text, and command 7 then acts on that selection and leaves the
  // line empty. The two calls depend on this order.
  memo.MenuCommand(4);
  EXPECT_EQ(memo.GetSelText(), "abc");
  memo.MenuCommand(7);
  EXPECT_EQ(memo.Lines().Get(0), "");
  // With a popup menu of its own assigned, the control offers no items, so the list comes back
  // empty.
  memo.PopupMenuAssigned = true;
  EXPECT_TRUE(memo.ContextMenu(X(1), Y(0)).empty());
}

TEST_F(EditorControl, WrapCutsBeforeTheWordThatReachesTheWidthAndSavesUnwrapped) {
  Size(11, 10);  // width 10
  // The first line has no blank to cut at and is split hard into 10, 10 and 5 characters. In the
  // second, "aaaa bbbb " would fill all 10 columns, so the cut falls before "bbbb", and the
  // remaining "bbbb cccc" fits with 9.
  memo.Lines().Assign({std::string(25, 'w'), "aaaa bbbb cccc", "short"});
  memo.SetWordWrap(TWordWrap::wwClientWidth);
  EXPECT_EQ(Text(), (std::vector<std::string>{std::string(10, 'w'), std::string(10, 'w'), std::string(5, 'w'),
                                              "aaaa ", "bbbb cccc", "short"}));
  EXPECT_TRUE(memo.IsWrappedLine(1) && memo.IsWrappedLine(2) && memo.IsWrappedLine(4));
  EXPECT_FALSE(memo.HorizontalBar().visible);
  const std::string path = ::testing::TempDir() + "/wrapped.c";
  std::string error;
  ASSERT_TRUE(memo.SaveToFile(path, &error)) << error;
  // Binary mode keeps the reader from translating line ends, so the CR LF pairs are compared as
  // they were written.
  std::ifstream in(path, std::ios::binary);
  std::string saved((std::istreambuf_iterator<char>(in)), {});
  // Continuations are joined without a line break, so the file holds the three original lines.
  // Wrapping must never reach the disk.
  EXPECT_EQ(saved, std::string(25, 'w') + "\r\naaaa bbbb cccc\r\nshort\r\n");
  EXPECT_EQ(memo.Lines().Count(), 6);  // wrapped again after the save
  memo.SetWordWrap(TWordWrap::wwNone);
  EXPECT_EQ(Text(), (std::vector<std::string>{std::string(25, 'w'), "aaaa bbbb cccc", "short"}));
}

TEST_F(EditorControl, GutterShowsHexAndPaddedNumbersWithSuffix) {
  Size(40, 10);
  Numbered(10);
  // A hex step of 16 shows each line as its index times 16. The third run belongs to index 2, so
  // it is 32, or 20 in hexadecimal, padded to eight digits.
  memo.LineHexInc = 16;
  RecordingCanvas hex(metrics);
  memo.Paint(hex);
  auto runs = hex.RunsOf(FontRole::Gutter);
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(runs[2].text, "00000020");
  memo.LineHexInc = 0;
  memo.Gutter.ShowLeadingZeros = true;
  memo.Gutter.NumberSuffix = ": ";
  // A second canvas keeps these runs apart from those of the first paint, so the indexes start
  // from the top line again.
  RecordingCanvas padded(metrics);
  memo.Paint(padded);
  runs = padded.RunsOf(FontRole::Gutter);
  // Decimal numbers count from 1, so index 6 shows 7, padded to four digits and followed by the
  // suffix.
  EXPECT_EQ(runs[6].text, "0007: ");
  memo.Gutter.SetGutterMargin(10);
  // A margin of 10 is not taken as given; reading it back gives 45.
  EXPECT_EQ(memo.Gutter.GutterMargin(), 45);
}

TEST_F(EditorControl, BookmarksCheckTheirIndexAndMarkTheirLine) {
  Size(40, 10);
  Numbered(100);
  // The two values lie just outside either end of the valid indexes 0 to 9.
  for (int bad : {-1, 10}) {
    try {
      memo.SetBookmark(bad, 1);
      // Reached only if the call did not throw, and then it fails the test and leaves the
      // function. The try block is written out because the message is checked as well as the
      // exception type.
      FAIL();
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "Invalid bookmark index");
    }
    EXPECT_THROW(memo.Bookmark(bad), std::out_of_range);
  }
  memo.SetBookmark(2, 50);
  EXPECT_TRUE(memo.IsBookmarkLine(50));
  memo.SetBookmark(2, 60);
  EXPECT_FALSE(memo.IsBookmarkLine(50));
  EXPECT_TRUE(memo.GotoBookmark(2));
  EXPECT_EQ(editor_test::Cursor(memo), (TextPos{0, 60}));
  EXPECT_EQ(memo.TopLine(), 55);
  // Index 3 is valid but was never set. That is reported by the return value and not by an
  // exception.
  EXPECT_FALSE(memo.GotoBookmark(3));
}

TEST_F(EditorControl, MarkersShiftAndTheFirstImageIsShown) {
  TAdvMarkerList list;
  list.HasImages = true;
  list.Markers = {{"a", 3, 5}, {"b", 7, 5}, {"c", 1, 9}};
  EXPECT_EQ(list.ShownImage(5), 3);
  list.ShiftDown(6);
  EXPECT_TRUE(list.HasMarker(10));
  // Only the first marker on the line goes, so image 7 of the second one comes to light.
  list.Remove(5);
  EXPECT_EQ(list.ImageOf(5), 7);
}

TEST_F(EditorControl, LinksOpenOnlyAsAddressesOfTheirSchemes) {
  for (auto [chunk, address] : std::vector<std::pair<std::string, std::string>>{
           {"www.exe", "http://www.exe"},
           {"HTTP://host/x", "HTTP://host/x"},
           {"mailto:a@b", "mailto:a@b"},
           {"ftp://h", "ftp://h"},
           {"setup.exe", ""},
           {"c:\\run.bat", ""}})
    EXPECT_EQ(MemoControl::LinkAddress(chunk), address) << chunk;
  Size(40, 5);
  memo.Lines().Assign({"see www.exe now"});
  memo.MouseDown(MouseButton::Left, ssLeft, X(6), Y(0));
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0], "http://www.exe");
  std::string clicked;
  memo.OnURLClick = [&](const std::string& u) { clicked = u; };
  memo.MouseDown(MouseButton::Left, ssLeft, X(6), Y(0));
  EXPECT_EQ(clicked, "www.exe");
  memo.UrlAware = false;
  memo.MouseDown(MouseButton::Left, ssLeft, X(6), Y(0));
  // The count is still 1 from the first click, which covers both the click taken by the handler
  // and the one made with links switched off.
  EXPECT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(memo.UrlChunks("a b"), std::vector<std::string>{"a b"});
}

TEST_F(EditorControl, PagesOfAHundredLines) {
  Size(40, 10);
  Numbered(100);
  memo.PrintOptions.PageNr = true;
  memo.PrintOptions.PagePrefix = "Page";
  // 18 pixels a row, 50 rows of text and one for the page number.
  RecordingCanvas canvas(metrics);
  // A height of 51 times 18 is 918 pixels. One row goes to the page number, so 100 lines at 50 a
  // page make two pages.
  EXPECT_EQ(memo.PageCount(canvas, 600, 51 * 18), 2);
  // Pages are numbered from 1, so page 2 starts at line index 50. The page number stands before
  // the height in the argument list.
  memo.PrintPage(canvas, 600, 2, 51 * 18);
  auto runs = canvas.RunsOf(FontRole::Editor);
  ASSERT_EQ(runs.size(), 51u);
  EXPECT_EQ(runs.front().text, "line 50");
  EXPECT_EQ(runs[49].text, "line 99");
  EXPECT_EQ(runs.back().text, "Page 2");
  // Margins that leave no row: no page, nothing printed.
  memo.PrintOptions.MarginTop = 600;
  // Both margins together take 1200 pixels of a 900 pixel page, so the rows left would be
  // negative. The page count must then be 0, and printing page 1 must return without drawing.
  memo.PrintOptions.MarginBottom = 600;
  RecordingCanvas empty(metrics);
  EXPECT_EQ(memo.PageCount(empty, 600, 900), 0);
  memo.PrintPage(empty, 600, 1, 900);
  EXPECT_TRUE(empty.runs.empty());
}

TEST_F(EditorControl, DroppedFilesLoadWhateverTheLengthOfTheirNames) {
  Size(40, 5);
  memo.AcceptFiles = true;
  std::filesystem::path dir = ::testing::TempDir();
  // Three directory names of 100 characters push the path over 255, while each name by itself
  // stays within the usual limit for one component.
  for (int i = 0; i < 3; ++i) dir /= std::string(100, char('a' + i));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "dropped.c").string();
  ASSERT_GT(path.size(), 255u);
  // The stream is a temporary that ends with this statement, so the file is flushed and closed
  // before the control opens it.
  std::ofstream(path, std::ios::binary) << "int x;\r\nint y;\r\n";
  std::vector<std::string> seen;
  memo.OnFileDrop = [&](const std::string& name, bool&) { seen.push_back(name); };
  // The handler sees both names, the missing one included. The missing file then gives one message
  // that names it, and the text loaded from the first file stays.
  memo.FilesDropped({path, "/no/such/file.c"});
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(Text(), (std::vector<std::string>{"int x;", "int y;"}));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("/no/such/file.c"), std::string::npos);
}

TEST_F(EditorControl, CompletionOfMainPutsTheCursorBetweenItsParentheses) {
  Size(40, 5);
  TAdvCustomMemoStyler styler = CreateCStyler();
  styler.AutoCompletion = {"main()", "function malloc(size)", "memset"};
  memo.SetSyntaxStyles(&styler);
  // The typed "MA" is matched without regard to case. It fits "main()" and also "malloc", because
  // the word "function " in front of an entry is passed over, but not "memset".
  memo.Lines().Assign({"MA"});
  memo.MoveCursorTo(2, 0);
  std::string asked;
  memo.OnGetParameterHint = [&](const std::string& name, bool& handled, std::string& hint) {
    asked = name;
    handled = true;
    hint = "main(void)";
  };
  memo.KeyDown(vkSpace, ssCtrl);
  ASSERT_TRUE(memo.CompletionVisible());
  EXPECT_EQ(memo.CompletionItems(), (std::vector<std::string>{"main()", "function malloc(size)"}));
  memo.KeyDown(vkDown, 0);
  memo.KeyDown(vkDown, 0);  // the last item stays selected
  EXPECT_EQ(memo.CompletionIndex(), 1);
  memo.KeyDown(vkUp, 0);
  // Return replaces the typed "MA" with the whole entry instead of appending to it. In "main()"
  // column 5 is the place right after the opening parenthesis.
  memo.KeyDown(vkReturn, 0);
  EXPECT_FALSE(memo.CompletionVisible());
  EXPECT_EQ(memo.Lines().Get(0), "main()");
  EXPECT_EQ(memo.CurX(), 5);
  // The parameter hint is asked for as part of accepting the entry, and the handler gets the name
  // in upper case without its parentheses.
  EXPECT_EQ(asked, "MAIN");
  // A character that ends a word is typed and closes the list.
  memo.Lines().Assign({"me"});
  memo.MoveCursorTo(2, 0);
  memo.KeyDown(vkSpace, ssCtrl);
  ASSERT_TRUE(memo.CompletionVisible());
  // An ordinary character goes into the line and narrows the list, so it stays open with "memset"
  // still matching "mem".
  memo.CompletionChar('m');
  EXPECT_EQ(memo.CompletionItems(), std::vector<std::string>{"memset"});
  memo.CompletionChar(';');
  EXPECT_FALSE(memo.CompletionVisible());
  // The closing character does not accept the selected entry: the line keeps the typed "mem" and
  // gains only the semicolon.
  EXPECT_EQ(memo.Lines().Get(0), "mem;");
}

TEST_F(EditorControl, TypedDotStartsTheCompletionTimer) {
  Size(40, 5);
  memo.Lines().Assign({"s"});
  memo.MoveCursorTo(1, 0);
  memo.KeyPress('.');
  EXPECT_EQ(host.timers[ControlTimer::Completion], 500);
  // Any list shown after the delay would belong to the place of the dot, so moving the cursor away
  // cancels the waiting timer.
  memo.KeyDown(vkRight, 0);
  EXPECT_FALSE(memo.TimerRunning(ControlTimer::Completion));
}

TEST_F(EditorControl, ParameterHintBoldsTheParameterAfterTheComma) {
  Size(60, 5);
  TAdvCustomMemoStyler styler = CreateCStyler();
  memo.SetSyntaxStyles(&styler);
  memo.HintParameter.Parameters = {"delay_ms(int ms)", "fill(char *p, int n, char c)"};
  memo.Lines().Assign({"  fill(buf, 10"});
  // Column 14 is the end of the text. One comma lies between the opening parenthesis and the
  // cursor, so the second parameter is the current one.
  memo.MoveCursorTo(14, 0);
  memo.ShowParameterHint();
  ASSERT_TRUE(memo.HintVisible());
  EXPECT_EQ(memo.Hint().mode, 2);
  // The three parts keep the commas and blanks of the declaration, so joined together they give
  // back the full parameter list.
  EXPECT_EQ(memo.Hint().before, "char *p,");
  EXPECT_EQ(memo.Hint().current, " int n");
  EXPECT_EQ(memo.Hint().after, ", char c");
  memo.Lines().Assign({"fill(buf) + 1"});
  memo.MoveCursorTo(12, 0);
  // Searching left from column 12 meets the closing parenthesis before the opening one, so the
  // cursor is outside the call. The hint shown before must go away.
  memo.ShowParameterHint();  // a closing parenthesis comes first
  EXPECT_FALSE(memo.HintVisible());
}

TEST_F(EditorControl, ALineOfAMillionCharactersKeepsOnlyVisibleCells) {
  Size(40, 10);
  // The literal is split before "c" because that letter would otherwise be read as another hex
  // digit of the escape. The length 5 keeps the NUL from ending the string.
  memo.Lines().Assign({std::string(1000000, 'x'), std::string("a\0b\x01" "c", 5)});
  memo.MoveCursorTo(500000, 0);
  RecordingCanvas canvas(metrics);
  memo.Paint(canvas);
  ASSERT_GE(memo.Cells().size(), 2u);
  // The bound is the 40 visible columns plus two, against a million characters in the line. Memory
  // for cells has to follow the view and not the text.
  EXPECT_LE(memo.Cells()[0].cells.size(), 42u);
  // At takes the column within the line, not the position in the stored cells. Turning the cell's
  // place back into a column must give 500000 again.
  const Cell* c = memo.Cells()[0].At(500000);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(memo.PixelToCell(memo.GetTextRect().left + c->x, Y(0)).column, 500000);
  // NUL and control bytes take one cell each.
  memo.MoveCursorTo(0, 1);
  RecordingCanvas second(metrics);
  memo.Paint(second);
  for (int i = 0; i < 5; ++i) {
    const Cell* cell = memo.Cells()[1].At(i);
    ASSERT_NE(cell, nullptr) << i;
    // Moving to column 0 has scrolled the view back, so cell i starts at i times 8 pixels and a
    // NUL is as wide as a letter.
    EXPECT_EQ(cell->x, i * 8);
  }
}

TEST_F(EditorControl, EmptyControlAndZeroMetricsDoNothingHarmful) {
  // A font of zero width and height makes each division by a cell size a division by zero unless
  // it is guarded. The calls below reach painting, hit testing, paging and printing with it.
  FixedMetrics zero(0, 0);
  memo.SetFont(&zero);
  memo.SetClientSize(0, 0);
  Numbered(5);
  RecordingCanvas canvas(zero);
  memo.Paint(canvas);
  EXPECT_EQ(memo.PixelToCell(5, 5).column, 0);
  // This call counts lines and columns from 1, so its first place is {1, 1}, where PixelToCell
  // gives column 0.
  EXPECT_EQ(memo.PixelToLineColumn(5, 5), (TextPos{1, 1}));
  memo.KeyDown(vkNext, 0);
  memo.MouseDown(MouseButton::Left, ssLeft, 5, 5);
  memo.MouseMove(ssLeft, 50, 50);
  memo.KeyPress('a');
  EXPECT_EQ(memo.Lines().Get(0), "aline 0");
  EXPECT_EQ(memo.PageCount(canvas, 0, 0), 0);
}

// Segments painted after edits equal those of a control that scans the
// same text from the top.
TEST_F(EditorControl, IncrementalColouringMatchesAFreshScan) {
  TAdvCustomMemoStyler styler = CreateCStyler();
  memo.SetSyntaxStyles(&styler);
  memo.ScrollBars = TScrollStyle::ssVertical;
  Size(60, 20);
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i)
    lines.push_back(i % 7 == 0 ? "/* note " + std::to_string(i) : i % 7 == 3 ? "  end */ int x = 0x1F;"
                                                                       : "  if (a) { b = \"s\"; } // c");
  memo.Lines().Assign(lines);
  // A fixed seed repeats the same edits on each run, so a failing step number can be reproduced.
  std::mt19937 rng(7);
  // The pieces open or close comments and strings, or split a line, which are the edits that
  // change the state carried to later lines.
  const char* pieces[] = {"/*", "*/", "\"", "//", "x", "\r"};
  for (int step = 0; step < 200; ++step) {
    const int line = int(rng() % unsigned(memo.Lines().Count()));
    // The added 1 lets the cursor stand behind the last character and also keeps the divisor from
    // being 0 on an empty line.
    memo.MoveCursorTo(int(rng() % unsigned(memo.Lines().Length(line) + 1)), line);
    if (rng() % 4 == 0) {
      memo.KeyDown(vkBack, 0);
    } else {
      for (char ch : std::string(pieces[rng() % 6])) memo.KeyPress(ch);
    }
    // The view jumps to a random line after the edit, so painting often starts far from the
    // changed line and depends on the state kept for the lines between.
    memo.SetTopLine(int(rng() % unsigned(memo.Lines().Count())));
    RecordingCanvas edited(metrics);
    memo.Paint(edited);
    // A new control in each step has no state left from earlier scans. It takes over the size,
    // text and scroll position, so any difference in the runs comes from the colouring alone.
    MemoControl fresh;
    fresh.SetSyntaxStyles(&styler);
    fresh.ScrollBars = TScrollStyle::ssVertical;
    fresh.SetFont(&metrics);
    fresh.SetClientSize(memo.ClientWidth(), memo.ClientHeight());
    fresh.Lines().Assign(Text());
    fresh.SetTopLine(memo.TopLine());
    fresh.LeftCol = memo.LeftCol;
    RecordingCanvas scanned(metrics);
    fresh.Paint(scanned);
    // An assertion stops at the first differing step, since all later steps build on the same
    // text.
    ASSERT_EQ(edited.RunsOf(FontRole::Editor), scanned.RunsOf(FontRole::Editor)) << "step " << step;
  }
}

}  // namespace

namespace {

using editor_test::ControlFixture;
using EditorControlHints = ControlFixture;

TEST_F(EditorControlHints, TokenHintAndRowHintAndGutterClick) {
  Size(40, 10);
  Numbered(20);
  memo.OnHintForToken = [](int column, bool& show, std::string& hint, const std::string& token, int line) {
    hint = token + "@" + std::to_string(line) + ":" + std::to_string(column);
    show = token != "line";
  };
  bool ordinary = true;
  EXPECT_EQ(memo.HintAt(X(5), Y(3), ordinary), "3@3:5");
  EXPECT_EQ(memo.HintAt(X(1), Y(3), ordinary), "");
  EXPECT_FALSE(ordinary);  // the handler said no hint
  // The argument counts from 0 and the text shown to the user counts from 1.
  EXPECT_EQ(memo.ScrollHintText(41), "Row : 42");
  memo.MouseDown(MouseButton::Left, ssLeft, 10, Y(4));  // in the gutter: the default handler moves the cursor
  EXPECT_EQ(memo.CurY(), 4);
}

// The characters painted in the text area: place, character, colour, style.
std::map<std::pair<int, int>, std::tuple<char, TColor, unsigned>> PaintedCells(MemoControl& memo, int width) {
  FixedMetrics metrics;
  RecordingCanvas canvas(metrics);
  memo.Paint(canvas);
  std::map<std::pair<int, int>, std::tuple<char, TColor, unsigned>> cells;
  // Runs are taken apart into single characters with their pixel place, so two paints compare
  // equal even when they cut the same text into different runs.
  for (const Run& r : canvas.RunsOf(FontRole::Editor))
    for (size_t i = 0; i < r.text.size(); ++i) cells[{r.x + int(i) * width, r.y}] = {r.text[i], r.color, r.style};
  return cells;
}

// A long line is painted from the part in view only: at every scroll place
// and after edits before, in and after the view, it shows what the whole
// line's colouring shows (a colour hook makes the control paint lines whole),
// and the line below gets the state the long line leaves.
TEST_F(EditorControl, ALongLineShowsTheColoursOfTheWholeLine) {
  TAdvCustomMemoStyler styler = CreateCStyler();
  Size(50, 4);
  // Kept tabs make display columns differ from character positions, so scrolling by columns and
  // scanning by characters have to be converted correctly in the long line.
  memo.SetKeepTabs(true);
  memo.SetSyntaxStyles(&styler);
  std::string longLine = "still in a comment */ ";
  // The line grows to at least five times ResumeCache::kSpacing. The varying dashes and blanks
  // shift the tokens, so comments, strings and numbers meet the multiples of that spacing at
  // different points.
  for (int i = 0; longLine.size() < 5 * size_t(ResumeCache::kSpacing); ++i)
    longLine += "while (x" + std::to_string(i) + " < 0x1F)\t{ s = \"a /* b */ c\"; /* note " + std::string(size_t(i % 40), '-') +
                " */ y = 1.5e3; #define Z" + std::string(size_t(i % 7), ' ') + "'q'; } www.x.y/*q";
  // The first line leaves a comment open and the long line leaves another one open for the third.
  // Colours are thus carried into the long line and out of it.
  memo.Lines().Assign({"int a; /* open", longLine + " /* on to the next line", "x */ int b; /* c */"});
  memo.UpdateScrollBars(false);
  auto expectWholeLineColours = [&](int leftCol) {
    memo.SetLeftCol(leftCol);
    const auto part = PaintedCells(memo, 8);
    // The handler changes nothing; its presence alone switches to painting lines whole. It is
    // removed again below so that the next call starts with the partial paint.
    memo.OnLineColor = [](Canvas&, std::string&, TColor&, TColor&, unsigned&) {};
    const auto whole = PaintedCells(memo, 8);
    memo.OnLineColor = nullptr;
    ASSERT_FALSE(part.empty());
    EXPECT_EQ(part, whole) << "scrolled to column " << leftCol;
  };
  const int end = memo.Lines().DisplayLength(1);
  // The places include 1023, 1024 and 1030 around one boundary. At the last one only 20 columns of
  // text are left in a view of 50.
  for (int leftCol : {0, 1000, 1023, 1024, 1030, 2047, 3333, end - 60, end - 20}) expectWholeLineColours(leftCol);
  struct Edit {
    int column;
    std::string typed;
    int backspaces;
  };
  // The edits build on each other. The second removes the two characters that the first typed at
  // column 30, so a comment is opened and taken back, and later ones add or delete text further
  // along.
  for (const Edit& e : {Edit{30, "/*", 0}, Edit{32, "", 2}, Edit{1500, "\"", 0}, Edit{2000, "", 5}, Edit{3000, "*/", 0},
                        Edit{end - 30, "//", 0}, Edit{end - 10, "", 3}}) {
    memo.MoveCursorTo(e.column, 1);
    for (char c : e.typed) memo.KeyPress(c);
    for (int k = 0; k < e.backspaces; ++k) memo.KeyDown(vkBack, 0);
    SCOPED_TRACE("after the edit at column " + std::to_string(e.column));
    for (int leftCol : {0, 1020, 1990, 2990, end - 40}) expectWholeLineColours(leftCol);
  }
  memo.UrlAware = false;  // links are cut otherwise: what was found with them no longer holds
  for (int leftCol : {1100, 2200, 3300, 4400, end - 40}) expectWholeLineColours(leftCol);
}

}  // namespace
