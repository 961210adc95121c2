// The editor widget offscreen: colours on screen, caret, clipboard, drag
// and drop, and input events against the same edits on a bare control.
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QSet>
#include <QUrl>
#include <fstream>
#include <random>

#include "widget_fixture.h"

using namespace widget_test;
using editor::TextPos;

namespace {

using EditorWidget = WidgetFixture;

// Each line is put into one state, then a picture is checked in two ways: the top-left pixel of a
// cell gives its background, and CellHas looks for the text colour among the glyph's pixels. Exact
// comparison works because the fixture's font has no anti-aliasing.
TEST_F(EditorWidget, ColoursFollowTheirPrecedence) {
  auto& c = Control();
  c.ActiveLineSettings.ShowActiveLine = true;
  c.Lines().Assign({"int a;", "int b;", "int c;", "", "x", "z"});
  c.ActiveLine = 0;
  c.SetBreakpoint(1, true);
  // This test never gives the widget the focus, so the selection must be set to stay visible
  // without it.
  c.HideSelection = false;
  c.SetSelection({0, 2}, {0, 4});
  QImage image = Grab();
  // Keyword on the active line: its own colour on the active line's background.
  EXPECT_EQ(image.pixelColor(Cell(0, 0)), Q(c.ActiveLineSettings.ActiveLineColor));
  EXPECT_TRUE(CellHas(image, 0, 0, Q(editor::clGreen)));
  EXPECT_EQ(image.pixelColor(Cell(10, 0)), Q(c.ActiveLineSettings.ActiveLineColor));  // rest of the row
  // Breakpoint line: all text in the breakpoint colours.
  EXPECT_EQ(image.pixelColor(Cell(0, 1)), Q(c.BreakpointColor));
  EXPECT_TRUE(CellHas(image, 0, 1, Q(c.BreakpointTextColor)));
  // "int" is a keyword on this line too, so green here would mean that syntax colours win over the
  // breakpoint.
  EXPECT_FALSE(CellHas(image, 0, 1, Q(editor::clGreen)));
  // Selection, and an empty selected line shows one selected cell.
  EXPECT_EQ(image.pixelColor(Cell(0, 2)), Q(c.SelBkColor));
  EXPECT_TRUE(CellHas(image, 0, 2, Q(c.SelColor)));
  EXPECT_EQ(image.pixelColor(Cell(0, 3)), Q(c.SelBkColor));
  EXPECT_EQ(image.pixelColor(Cell(1, 3)), Q(c.BkColor));
  EXPECT_NE(image.pixelColor(Cell(0, 4)), Q(c.SelBkColor));  // the end point's line is not selected
}

TEST_F(EditorWidget, CollapsedRegionShowsItsBoxAndHidesItsLines) {
  auto& c = Control();
  c.CodeFolding().SetEnabled(true);
  c.Lines().Assign({"void f()", "{", "  a();", "}", "tail"});
  c.AddRegion(1, 3);
  c.SetRegionExpanded(1, false);
  QImage image = Grab();
  const editor::Rect row = c.CellRect(0, 1);
  const int end = row.left + c.CharWidth();  // after "{"
  const QColor fold = Q(c.CodeFolding().LineColor());
  EXPECT_EQ(image.pixelColor(end + 5, row.top + 3), fold);           // the box's edge
  EXPECT_EQ(image.pixelColor(end + 12, row.top + 3), Q(c.BkColor));  // inside it
  EXPECT_TRUE(CellHas(image, 0, 2, Q(editor::clBlack)));             // "tail" on the next row
  EXPECT_EQ(c.Cells()[2].At(0)->x, 0);
  // The expand box in the folding column.
  const editor::Rect f = c.GetFoldRect();
  // The box is 9 pixels high and centred in the row. With a line height of 15 it starts (15 - 9) /
  // 2 = 3 pixels down, and the pixel checked is 3 further, 6 below the top of the row.
  EXPECT_EQ(image.pixelColor(f.left + 6, row.top + (c.LineHeight() - 9) / 2 + 3), fold);
}

TEST_F(EditorWidget, RightMarginFollowsTheFirstVisibleColumn) {
  auto& c = Control();
  c.ScrollBars = editor::TScrollStyle::ssBoth;
  // The line of 200 characters makes the text wide enough to scroll 10 columns. Without it the bar
  // would have nowhere to go.
  c.Lines().Assign({std::string(200, 'x'), ""});
  c.HorizontalBarMoved(10);
  ASSERT_EQ(c.LeftCol, 10);
  QImage image = Grab();
  // The margin belongs at column 80. With 10 columns scrolled away it is drawn 80 - 10 = 70
  // character widths from the left of the text.
  const int x = c.GetTextRect().left + widget.EditorMetrics().Advance('w', 0) * 70;
  // Row 3 lies below the two lines of text, so no glyph can cover the margin there. The line fills
  // x and x + 1, and the pixel to its left is still background.
  const int y = c.CellRect(0, 3).top + 2;
  EXPECT_EQ(image.pixelColor(x, y), Q(c.RightMarginColor));
  EXPECT_EQ(image.pixelColor(x + 1, y), Q(c.RightMarginColor));
  EXPECT_EQ(image.pixelColor(x - 1, y), Q(c.BkColor));
}

TEST_F(EditorWidget, AProportionalFontFallsBackToTheFixedPitchOne) {
  QFont proportional("DejaVu Sans");
  proportional.setPixelSize(13);
  // False reports that the requested font was not taken. The widget is still usable afterwards,
  // with a fixed-pitch font and a character width above zero.
  EXPECT_FALSE(widget.SetEditorFont(proportional));
  EXPECT_TRUE(widget.EditorMetrics().FixedPitch());
  EXPECT_GT(Control().CharWidth(), 0);
  EXPECT_TRUE(widget.SetEditorFont(QFont("Courier New")));  // through fontconfig's aliases
}

TEST_F(EditorWidget, CaretStandsAtTheClickedCell) {
  Control().Lines().Assign({"abcdef", "ghijkl"});
  Show();
  // The click lands 2 pixels into the cell, near its left edge, so that it means column 3 and not
  // the column after it.
  const QPoint at = Cell(3, 1) + QPoint(2, 4);
  QTest::mouseClick(widget.viewport(), Qt::LeftButton, {}, at);
  widget.FlushCaret();
  EXPECT_EQ(Control().CurX(), 3);
  EXPECT_EQ(Control().CurY(), 1);
  const editor::Rect cell = Control().CellRect(3, 1);
  // The caret is 2 pixels wide and leaves one pixel free at the top and bottom of the row: with a
  // line height of 15 it is 13 high.
  EXPECT_EQ(widget.CaretRect(), QRect(cell.left, cell.top + 1, 2, Control().LineHeight() - 2));
  QTest::keyClick(&widget, Qt::Key_End);
  widget.FlushCaret();
  // End goes behind the last of six characters, so the caret stands at the left of cell 6, which
  // holds no character.
  EXPECT_EQ(widget.CaretRect().left(), Control().CellRect(6, 1).left);
}

TEST_F(EditorWidget, ClipboardRoundTripAndLatin1Boundary) {
  Control().Lines().Assign({"alpha beta", ""});
  Show();
  // The click puts the caret at the start of the text, so that five steps to the right with Shift
  // select exactly "alpha".
  QTest::mouseClick(widget.viewport(), Qt::LeftButton, {}, Cell(0, 0) + QPoint(1, 4));
  for (int i = 0; i < 5; ++i) QTest::keyClick(&widget, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(&widget, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "alpha");
  // Down without Shift drops the selection and moves to the empty line. Otherwise the paste would
  // replace the selected word.
  QTest::keyClick(&widget, Qt::Key_Down);
  QTest::keyClick(&widget, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Control().Lines().Get(1), "alpha");
  QApplication::clipboard()->setText(QString::fromUtf8("x\u00e9\u20acy"));  // é is Latin-1, the euro sign is not
  QTest::keyClick(&widget, Qt::Key_V, Qt::ControlModifier);
  // The control holds one byte per character: é becomes the byte E9, and the euro sign, which has
  // no Latin-1 code, becomes a question mark.
  EXPECT_EQ(Control().Lines().Get(1), "alphax\xe9?y");
  for (const char* typed : {"\u00fc", "\u03a9"}) {
    // Key_unknown leaves the event's text as the sole source of the character. Typing follows the
    // same rule as pasting: ü becomes FC and the Greek letter a question mark.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(typed));
    QApplication::sendEvent(&widget, &press);
  }
  EXPECT_EQ(Control().Lines().Get(1), "alphax\xe9?y\xfc?");
}

TEST_F(EditorWidget, SyntheticDragsMoveInsideTheControlAndCopyFromOutside) {
  auto& c = Control();
  c.Lines().Assign({"hello world"});
  c.SetSelection({0, 0}, {5, 0});
  // The text has 11 characters, so cell 11 is the place right behind its end.
  const QPoint end = Cell(11, 0) + QPoint(1, 4);
  // Sends the three events of a drag straight to the viewport, so no real drag loop runs. Move and
  // copy are both offered, and the action returned is the one the widget chose. The mime data is
  // freed here, so a caller must not use it afterwards.
  auto drop = [&](QMimeData* data, Qt::KeyboardModifiers mods) {
    QDragEnterEvent enter(end, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, mods);
    QApplication::sendEvent(widget.viewport(), &enter);
    QDragMoveEvent move(end, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, mods);
    QApplication::sendEvent(widget.viewport(), &move);
    QDropEvent dropped(end, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, mods);
    QApplication::sendEvent(widget.viewport(), &dropped);
    const Qt::DropAction action = dropped.dropAction();
    delete data;
    return action;
  };
  EXPECT_EQ(drop(widget.CreateDragData("hello"), {}), Qt::MoveAction);
  // The selected "hello" is taken from the front and put behind the rest. The length stays 11, so
  // the same drop point is again the end of the text for the next drop.
  EXPECT_EQ(c.Lines().Get(0), " worldhello");
  auto* outside = new QMimeData;
  outside->setText("!");
  EXPECT_EQ(drop(outside, {}), Qt::CopyAction);
  EXPECT_EQ(c.Lines().Get(0), " worldhello!");
  editor_qt::MemoWidget other;
  EXPECT_EQ(drop(other.CreateDragData("x"), {}), Qt::CopyAction);  // another control's drag copies
  // Local files from a file manager load into the control.
  c.AcceptFiles = true;
  const std::string path = ::testing::TempDir() + "/dropped.c";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // it is dropped.
  std::ofstream(path) << "int dropped;\n";
  auto* files = new QMimeData;
  files->setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  drop(files, {});
  EXPECT_EQ(c.Lines().Get(0), "int dropped;");
}

// Random keys and clicks on the widget give the text that the same calls
// give on a bare control of the same size and metrics.
TEST_F(EditorWidget, RandomInputEqualsTheSameEditsOnABareControl) {
  // The bare control is given no syntax styles, so the widget's are removed to keep the two alike.
  Control().SetSyntaxStyles(nullptr);
  const std::vector<std::string> start{"int main()", "{", "  return 0;", "}"};
  Control().Lines().Assign(start);
  Show();
  editor::MemoControl bare;
  bare.SetFont(&widget.EditorMetrics());
  // The bare control's size is taken from the viewport, which in Qt already leaves out the scroll
  // bars, so it must not set aside room for them again.
  bare.SetScrollBarExtent(0, 0);
  bare.Lines().Assign(start);
  // The fixed seed gives the same steps on each run, so the step number in a failure message can
  // be reproduced.
  std::mt19937 rng(11);
  // One key in three forms: the Qt key for the widget, the key code for KeyDown on the bare
  // control, and the character for KeyPress. A ch of 0 marks a key that types nothing.
  struct Key {
    Qt::Key qt;
    int code;
    char ch;
  };
  const Key keys[] = {{Qt::Key_A, 'A', 'a'},     {Qt::Key_Z, 'Z', 'z'},   {Qt::Key_Return, 13, 13},
                      {Qt::Key_Backspace, 8, 8}, {Qt::Key_Delete, 46, 0}, {Qt::Key_Left, 37, 0},
                      {Qt::Key_Right, 39, 0},    {Qt::Key_Up, 38, 0},     {Qt::Key_Down, 40, 0},
                      {Qt::Key_Home, 36, 0},     {Qt::Key_End, 35, 0},    {Qt::Key_Space, 32, ' '}};
  for (int step = 0; step < 300; ++step) {
    // The viewport can change size while the text is edited, for instance when a scroll bar comes
    // or goes, so the size is passed on before each step.
    bare.SetClientSize(widget.viewport()->width(), widget.viewport()->height());
    if (rng() % 5 == 0) {
      const int x = int(rng() % unsigned(widget.viewport()->width()));
      const int y = int(rng() % unsigned(widget.viewport()->height()));
      QTest::mouseClick(widget.viewport(), Qt::LeftButton, {}, QPoint(x, y));
      bare.MouseDown(editor::MouseButton::Left, editor::ssLeft, x, y);
      bare.MouseUp(editor::MouseButton::Left, 0, x, y);
      // A click is not compared right away. A difference it causes shows up at the next key step,
      // which checks both text and cursor.
      continue;
    }
    const Key& k = keys[rng() % std::size(keys)];
    // Shift goes with about a quarter of the keys that type nothing, so it extends selections and
    // never changes which character is typed.
    const bool shift = rng() % 4 == 0 && k.ch == 0;
    QTest::keyClick(&widget, k.qt, shift ? Qt::ShiftModifier : Qt::NoModifier);
    bare.KeyDown(k.code, shift ? unsigned(editor::ssShift) : 0u);
    if (k.ch) bare.KeyPress(k.ch);
    ASSERT_EQ(Control().Lines().Text(), bare.Lines().Text()) << "step " << step;
    ASSERT_EQ((TextPos{Control().CurX(), Control().CurY()}), (TextPos{bare.CurX(), bare.CurY()})) << "step " << step;
  }
}

}  // namespace

namespace {

TEST_F(EditorWidget, CompletionListShowsKindBitmapsAndTakesReplacements) {
  Show();
  styler.AutoCompletion = {"var count", "function main()", "memset"};
  Control().AutoCompletion.ShowImages = true;
  // The text is empty, so there is no word before the caret to narrow the list.
  Control().Lines().Assign({""});
  Control().KeyDown(editor::vkSpace, editor::ssCtrl);
  auto* popup = widget.Popup();
  ASSERT_TRUE(popup->isVisible());
  const int h = popup->RowHeight();
  // The bitmap stands 2 pixels in, vertically centred in its row; a plain
  // identifier has none.
  auto bitmapColours = [&](int row) {
    const QImage image = popup->grab().toImage();
    QSet<QRgb> colours;
    // One pixel is skipped at the top before the rows start. With rows 20 high, the bitmap of row
    // 1 covers y from 1 + 20 + 2 = 23 to 38. Across, it covers x from 3 to 18.
    for (int y = 1 + row * h + (h - 16) / 2; y < 1 + row * h + (h - 16) / 2 + 16; ++y)
      for (int x = 3; x < 19; ++x) colours.insert(image.pixel(x, y));
    return colours;
  };
  const QRgb lime = qRgb(0, 255, 0), magenta = qRgb(255, 0, 255);
  // A drawn bitmap brings more colours than the two a bare row may show, which are its background
  // and the selection.
  EXPECT_GT(bitmapColours(0).size(), 2);
  EXPECT_FALSE(bitmapColours(0).contains(lime));
  EXPECT_LE(bitmapColours(2).size(), 2);  // background and maybe the selection
  QPixmap replacement(16, 16);
  replacement.fill(QColor(magenta));
  widget.SetAutoCompletionListImages({replacement});
  EXPECT_TRUE(bitmapColours(0).contains(magenta));
  EXPECT_FALSE(bitmapColours(1).contains(magenta));  // only image 0 was replaced
}

}  // namespace

namespace {

// The rightmost (or leftmost) column in [from, to) of a row band with a
// pixel other than the background; -1 when none.
int InkColumn(const QImage& image, int from, int to, int top, int bottom, bool rightmost, QColor background) {
  // i counts from the side searched first, so the first column with ink is the answer. Both to and
  // bottom are exclusive, and columns outside the image are skipped.
  for (int i = 0; i < to - from; ++i) {
    const int x = rightmost ? to - 1 - i : from + i;
    for (int y = top; y < bottom; ++y)
      if (x >= 0 && x < image.width() && image.pixelColor(x, y) != background) return x;
  }
  return -1;
}

}  // namespace

// Text, caret and selection by one measure: at columns 1, 80, 150 and 1,000
// of a long line the caret stands right after the glyph before it, and a
// selection's background meets the unselected text without a gap, in three
// fonts and sizes.
TEST_F(EditorWidget, CaretSelectionAndTextAgreeAlongALongLine) {
  // The text is longer than 1,000 characters, so the largest column tested still has glyphs on
  // both sides.
  std::string digits;
  while (digits.size() < 1100) digits += "0123456789";
  Control().Lines().Assign({digits, ""});
  // The active line's background and the margin line would both count as ink below, where any
  // pixel that is not BkColor does.
  Control().ActiveLineSettings.ShowActiveLine = false;
  Control().ShowRightMargin = false;
  const std::pair<const char*, int> fonts[] = {{"Courier New", 13}, {"DejaVu Sans Mono", 15}, {"Liberation Mono", 19}};
  for (const auto& [family, size] : fonts) {
    QFont font(family);
    font.setPixelSize(size);
    font.setStyleStrategy(QFont::NoAntialias);
    widget.SetEditorFont(font);
    Show();
    // Read after the font is set, as the cell width changes with it.
    const int cw = Control().CharWidth();
    for (const int column : {1, 80, 150, 1000}) {
      SCOPED_TRACE(std::string(family) + " column " + std::to_string(column));
      Control().MoveCursorTo(column, 0);
      // Up to five characters before the caret are selected. At column 1 the start is held at 0,
      // so one character is selected.
      Control().SetSelection({column - 5 < 0 ? 0 : column - 5, 0}, {column, 0});
      widget.setFocus();
      widget.FlushCaret();
      QApplication::processEvents();
      const QRect caret = widget.CaretRect();
      ASSERT_FALSE(caret.isNull());
      const QImage selected = Grab();
      int selectionRight = -1;
      // Searches leftwards from the pixel beside the caret, at half its height, and stops at the
      // first one in the selection colour. Six cells are enough, as the selection is at most five
      // wide.
      for (int x = caret.left() - 1; x >= std::max(0, caret.left() - 6 * cw) && selectionRight < 0; --x)
        if (selected.pixelColor(x, caret.center().y()) == Q(Control().SelBkColor)) selectionRight = x;
      EXPECT_EQ(selectionRight, caret.left() - 1) << "the selection meets the text after it";
      // The focus and the selection are removed before the second picture, so that neither the
      // caret nor the selection colour is taken for ink.
      widget.clearFocus();
      Control().SetSelection({column, 0}, {column, 0});
      QApplication::processEvents();
      const QImage plain = Grab();
      const int top = caret.top(), bottom = caret.bottom();
      const int before = InkColumn(plain, caret.left() - cw, caret.left(), top, bottom, true, Q(Control().BkColor));
      const int after = InkColumn(plain, caret.left(), caret.left() + cw, top, bottom, false, Q(Control().BkColor));
      ASSERT_GE(before, 0);
      // before + 1 is the first free pixel after the glyph. With the caret at 100 and ink up to 97
      // the gap is 2, and up to half a cell is accepted because glyphs do not fill their cells.
      EXPECT_LE(caret.left() - (before + 1), cw / 2) << "the caret stands after the glyph before it";
      if (after >= 0) {
        // The ink may start one pixel early at most. The search gives -1 when it finds no ink, and
        // the check is then skipped.
        EXPECT_GE(after, caret.left() - 1) << "the glyph after the caret starts at it";
      }
    }
  }
  Control().ShowRightMargin = true;
  widget.SetEditorFont(QFont("Courier New"));
}
