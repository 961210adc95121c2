// Geometry of the editor control: text area, folding column, cells, scroll
// bars, wheel, caret and focus.
#include <algorithm>

#include "memo_control.h"

namespace editor {

// A null host is replaced by noHost_, so calls through host_ need no null check. The default
// gutter handler captures this control, so a copied handler would still move the cursor here.
MemoControl::MemoControl(ControlHost* host) : host_(host ? host : &noHost_) {
  OnGutterClick = [this](int line) { SetCursorLine(line); };
}

void MemoControl::StartTimer(ControlTimer timer, int ms) {
  timers_[size_t(timer)] = true;
  host_->StartTimer(timer, ms);
}

// Stops reach the host just for timers marked as running, whereas StartTimer passes on repeated
// starts as well.
void MemoControl::StopTimer(ControlTimer timer) {
  if (!timers_[size_t(timer)]) return;
  timers_[size_t(timer)] = false;
  host_->StopTimer(timer);
}

// paintPending_ stays set until CaretUpdate runs.
void MemoControl::PostCaretUpdate(bool show) {
  paintPending_ = true;
  host_->PostCaretUpdate(show);
}

void MemoControl::CursorNotified() {
  StartTimer(ControlTimer::BracketMatch, 100);
  if (AutoHintParameters == THintParameters::hpAuto && hintRefreshAllowed_ && hintVisible_) ShowParameterHint();
}

void MemoControl::SetClientSize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  Relayout();
}

void MemoControl::SetScrollBarExtent(int verticalWidth, int horizontalHeight) {
  vbarWidth_ = std::max(0, verticalWidth);
  hbarHeight_ = std::max(0, horizontalHeight);
  SyncView();
}

// Returns false when a proportional font was replaced by the fixed fallback. Without a fallback
// the proportional font is taken as it is and the result is true.
bool MemoControl::SetFont(const TextMetrics* editorFont, const TextMetrics* fixedFallback) {
  const bool fixed = !editorFont || editorFont->FixedPitch() || !fixedFallback;
  font_ = fixed ? editorFont : fixedFallback;
  charWidth_ = font_ ? std::max(0, font_->Advance('W', 0)) : 0;
  // The new height must be stored before SyncView, which reads it back through LineHeight to work
  // out the visible rows.
  SetViewMetrics(font_ ? std::max(0, font_->Height()) : 0, 0, 0);
  SyncView();
  if (caretShown_) host_->SetCaret(true, caretX_, caretY_, std::max(0, LineHeight() - 2));
  Invalidate();
  return fixed;
}

// The model's view of the size: rows, columns.
void MemoControl::SyncView() {
  const Rect r = GetTextRect();
  SetViewMetrics(LineHeight(), std::max(0, r.Height()), charWidth_ > 0 ? std::max(0, r.Width()) / charWidth_ : 0);
}

// With a visible gutter 30 wide and no margin, the text starts at 32; folding moves it to 48. A
// flat border gives one pixel back on each side, no border two.
Rect MemoControl::GetTextRect() const {
  Rect r;
  r.left = (Gutter.Visible && Gutter.GutterWidth() > 2 ? Gutter.GutterWidth() + 2 : 2) + TextMargin;
  r.top = 2;
  r.right = width_ - 2 - (vbar_.visible && HasVerticalBar(ScrollBars) ? vbarWidth_ : 0);
  r.bottom = height_ - 2 - (hbar_.visible && HasHorizontalBar(ScrollBars) ? hbarHeight_ : 0);
  const int grow = BorderStyle == TBorderStyle::bsNone ? 2 : !Ctl3D ? 1 : 0;
  r.left -= grow;
  r.top -= grow;
  r.right += grow;
  r.bottom += grow;
  if (codeFolding_.Enabled()) r.left += 16;
  return r;
}

Rect MemoControl::GetFoldRect() const {
  if (!codeFolding_.Enabled()) return {};
  const Rect t = GetTextRect();
  // These are the 16 pixels GetTextRect sets aside for folding; the two numbers must change
  // together.
  return {t.left - 16, t.top, t.left, t.bottom};
}

Rect MemoControl::GutterRect() const {
  if (BorderStyle == TBorderStyle::bsNone) return {0, 0, Gutter.GutterWidth() + 2, height_};
  const int edge = Ctl3D ? 2 : 1;
  return {edge, edge, edge + Gutter.GutterWidth(), height_ - edge};
}

Rect MemoControl::CellRect(int a, int r) const {
  const Rect t = GetTextRect();
  const int lh = LineHeight();
  // This plain grid position is the answer for rows without stored cells. Where cells exist, their
  // measured x replaces it, and the column just after the last cell starts one pixel past the end
  // of that cell's run.
  Rect c{a * charWidth_ + t.left, r * lh + t.top + 1, (a + 1) * charWidth_ + t.left, (r + 1) * lh + t.top + 1};
  if (r < 0 || r >= int(cells_.size())) return c;
  const CellRow& row = cells_[size_t(r)];
  const int index = a + LeftCol;
  if (const Cell* cell = row.At(index)) {
    c.left = cell->x + t.left;
  } else if (const Cell* before = row.At(index - 1)) {
    c.left = before->runX + before->runWidth + t.left + 1;
  } else {
    return c;
  }
  c.right = c.left + charWidth_;
  return c;
}

// Finds the cell boundary nearest to the pixel, as a column that already includes LeftCol. Without
// font metrics it returns a default position.
MemoControl::CellPos MemoControl::PixelToCell(int x, int y) const {
  const int cw = charWidth_, lh = LineHeight();
  if (cw == 0 || lh == 0) return {};
  const Rect t = GetTextRect();
  const int xr = x - t.left;
  CellPos p;
  p.row = (y - t.top) / lh;
  // Rounds to the nearer boundary: with 8-pixel cells, 20 pixels give 2 and 21 give 3.
  auto byWidth = [&](int from, int base) {
    const int d = xr - from;
    return base + d / cw + (d % cw > cw / 2 ? 1 : 0);
  };
  const CellRow* row = p.row >= 0 && p.row < int(cells_.size()) ? &cells_[size_t(p.row)] : nullptr;
  int lastFilled = -1;
  for (int i = row ? row->first : 0; row && i < row->End(); ++i) {
    const Cell* c = row->At(i);
    if (!c) break;
    if (c->x >= xr) {
      const Cell* prev = row->At(i - 1);
      const int prevX = prev ? prev->x : c->x - cw;
      p.column = std::max(0, xr > (prevX + c->x) / 2 ? i : i - 1);
      return p;
    }
    lastFilled = i;
  }
  if (lastFilled > 0)
    p.column = byWidth(row->At(lastFilled)->x, lastFilled);
  else
    p.column = LeftCol + byWidth(0, 0);
  p.column = std::max(p.column, 0);
  return p;
}

// Unlike PixelToCell this does not round up: it takes the last cell starting at or before the
// pixel and adds whole widths beyond it. If that cell is column 5 at x 40, then pixel 57 with
// 8-pixel cells gives 5 + 2 = 7.
TextPos MemoControl::PixelToLineColumn(int x, int y) {
  const int cw = charWidth_, lh = LineHeight();
  if (cw == 0 || lh == 0) return {1, 1};
  const Rect t = GetTextRect();
  const int row = (y - t.top) / lh;
  const int line = LineAtRow(row);
  const int xr = x - t.left;
  if (row >= 0 && row < int(cells_.size())) {
    const CellRow& cr = cells_[size_t(row)];
    int found = -1;
    for (int i = cr.first; i < cr.End(); ++i)
      if (const Cell* c = cr.At(i); c && c->x <= xr) found = i;
    if (found >= 0) return {found + (xr - cr.At(found)->x) / cw, line};
  }
  return {std::max(0, xr) / cw + LeftCol, line};
}

int MemoControl::VisibleExtent(int kind) {
  switch (kind) {
    case 0: return VisibleColumns();
    case 1: return VisibleRows();
    case 2: return LeftCol + VisibleColumns() - 1;
    default: return LastVisibleLine();
  }
}

Rect MemoControl::LineRect(int line) {
  const Rect t = GetTextRect();
  // Counting in rows and not in lines keeps the rectangle right below collapsed regions.
  const int row = RowOfLine(line) - RowOfLine(TopLine());
  return {0, t.top + row * LineHeight(), width_, t.top + (row + 1) * LineHeight()};
}

int MemoControl::LineAtRow(int row) {
  const int target = RowOfLine(GetFirstVisibleLine()) + row;
  // Rows below the last one map past the last line, never onto a line a
  // collapsed region hides.
  if (const int rows = RowCount(); target >= rows) return ActiveLines().Count() + target - rows;
  return LineOfRow(target);
}

// Rows above or below the text end up on its first or last shown line. The outer zero bound keeps
// the clamp's range valid for an empty text.
int MemoControl::CaretLineAtRow(int row) {
  const int lastShown = LineOfRow(std::max(0, RowCount() - 1));
  return std::clamp(LineAtRow(std::max(0, row)), 0, std::max(0, lastShown));
}

void MemoControl::UpdateScrollBars(bool refreshGutter) {
  // A bar that appears or goes changes the text area, which can in turn decide about the other
  // bar, so the work repeats until visibility settles. The limit of three passes stops two bars
  // from toggling each other forever.
  for (int pass = 0; pass < 3; ++pass) {
    ScrollBarState v = vbar_, h = hbar_;
    if (!HasVerticalBar(ScrollBars)) v.visible = false;
    h.visible = HasHorizontalBar(ScrollBars) && WordWrap == TWordWrap::wwNone;
    // Leaves before the new states are stored, so the bars stay as they were.
    if (UpdateFlag() == 0) break;
    SyncView();
    if (HasVerticalBar(ScrollBars)) {
      const int count = ActiveLines().Count();
      const int n = codeFolding_.Enabled() ? RowOfLine(count - 1) + 1 : count;
      const int rows = VisibleRows();
      if (rows <= 0 || n < rows) {
        v = {};
        topLine_ = 0;
      } else {
        // The extra half page lets the last line scroll up to the middle: 100 unfolded lines and
        // 21 rows give 99 + 10 = 109, and VerticalBarMoved then allows 109 - 21 + 1 = 89 as the
        // top row.
        v = {true, RowOfLine(GetFirstVisibleLine()), RowOfLine(count - 1) + (rows - 1) / 2, rows};
      }
    }
    if (h.visible) {
      h.page = 0;
      h.maximum = LongestLine();
      if (VisibleColumns() > 0 && LongestLine() >= VisibleColumns()) h.position = LeftCol;
    }
    const bool again = v.visible != vbar_.visible || h.visible != hbar_.visible;
    const bool changed = !(v == vbar_) || !(h == hbar_);
    vbar_ = v;
    hbar_ = h;
    if (changed) host_->ScrollBarsChanged(vbar_, hbar_);
    if (!again) break;
  }
  SyncView();
  if (refreshGutter) Invalidate();
}

// Bar 0 scrolls sideways by columns, other values scroll vertically. The vertical delta counts
// visible rows, so a collapsed region is passed in one step.
void MemoControl::ScrollBy(int bar, int delta) {
  bool changed = false;
  if (bar == 0) {
    const int left = std::clamp(LeftCol + delta, 0, std::max(0, hbar_.maximum));
    changed = left != LeftCol;
    LeftCol = left;
  } else {
    const int maxTop = LineOfRow(std::max(0, vbar_.maximum));
    int top = LineOfRow(std::max(0, RowOfLine(topLine_) + delta));
    top = std::clamp(top, 0, std::max(0, std::min(maxTop, ActiveLines().Count() - 1)));
    changed = top != topLine_;
    topLine_ = top;
  }
  if (!changed) return;
  UpdateScrollBars(false);
  Invalidate();
  PostCaretUpdate(LeftCol < CurX());
}

void MemoControl::VerticalBarMoved(int position) {
  // The bar's last position is the one at which a full page still ends at the maximum.
  if (vbar_.page > 0) position = std::min(position, vbar_.maximum - vbar_.page + 1);
  SetTopLine(LineOfRow(std::max(0, position)));
}

void MemoControl::HorizontalBarMoved(int position) {
  if (hbar_.page > 0) position = std::min(position, hbar_.maximum - hbar_.page + 1);
  position = std::max(0, position);
  if (position == LeftCol) return;
  LeftCol = position;
  Invalidate();
  if (OnTopLeftChanged) OnTopLeftChanged();
}

// Each notch moves four rows, negative ones downwards.
void MemoControl::MouseWheel(int notches) {
  for (; notches < 0; ++notches) {
    if (!vbar_.visible || vbar_.position + 4 > vbar_.maximum) return;
    VerticalBarMoved(vbar_.position + 4);
  }
  for (; notches > 0; --notches) {
    if (RowCount() <= VisibleRows()) return;
    const int row = RowOfLine(GetFirstVisibleLine());
    // From row 4 or less the view jumps to the top; from row 5 it goes to the line at row 1.
    SetTopLine(row < 5 ? 0 : LineOfRow(row - 4));
  }
}

void MemoControl::Relayout() {
  const int first = GetFirstVisibleLine(), count = ActiveLines().Count();
  const bool wrapping = WordWrap != TWordWrap::wwNone;
  // The cursor is remembered as an offset because rewrapping changes line and column numbers,
  // while the offset still finds the same character.
  const int offset = PosToOffset(CurX(), CurY());
  SyncView();
  if (wrapping) {
    ReWrap();
    const TextPos p = OffsetToPos(offset);
    MoveCursorTo(p.x, p.y);
  } else {
    UpdateScrollBars(false);
  }
  EnsureCursorVisible();
  // Undoes the scrolling of EnsureCursorVisible, so a resize does not jump to the cursor. If
  // rewrapping changed the line count, the old top number may mean other text and is not restored.
  if (ActiveLines().Count() == count || !wrapping) topLine_ = first;
  UpdateScrollBars(false);
  Invalidate();
}

void MemoControl::GeometryChanged() {
  // The caret's pixels can move while its line and column stay the same; without this reset
  // CaretUpdate would see equal values and skip it.
  lastCaretValues_ = {-1, -1, -1, -1};
  Relayout();
  PostCaretUpdate(true);
}

void MemoControl::CaretUpdate(bool show) {
  paintPending_ = false;
  const std::array<int, 4> values{LeftCol, CurY(), CurX(), TopLine()};
  if (show && values == lastCaretValues_) return;
  if (!show) {
    if (caretShown_) host_->SetCaret(false, caretX_, caretY_, 0);
    caretShown_ = false;
  } else if (focused_ && !HiddenCaret) {
    // Both the row and the column are taken relative to the scrolled view, as CellRect expects.
    const int row = RowOfLine(CurY()) - RowOfLine(GetFirstVisibleLine());
    const Rect c = CellRect(IndexToDisplayColumn(CurX(), CurY()) - LeftCol, row);
    const Rect t = GetTextRect();
    // Row VisibleRows() itself still counts as in view, since a partly shown row can follow the
    // full ones.
    const bool inView = row >= 0 && row <= VisibleRows() && c.left >= t.left - 1;
    caretX_ = c.left;
    caretY_ = c.top + 1;
    caretShown_ = inView;
    host_->SetCaret(inView, caretX_, caretY_, std::max(0, LineHeight() - 2));
  }
  lastCaretValues_ = values;
}

void MemoControl::FocusIn() {
  focused_ = true;
  caretX_ = caretY_ = 0xFFFF;
  // Forces the next CaretUpdate to place the caret, even if the cursor has not moved since focus
  // was lost.
  lastCaretValues_ = {-1, -1, -1, -1};
  PostCaretUpdate(true);
  Invalidate();
}

void MemoControl::FocusOut(bool toOwnScrollBar) {
  if (AutoHintParameterDelay() > 0) StartTimer(ControlTimer::ParameterHint, AutoHintParameterDelay());
  // Clicking the control's own scroll bar keeps the focus state and the caret; the hint timer
  // above is started in either case.
  if (toOwnScrollBar) return;
  focused_ = false;
  if (caretShown_) host_->SetCaret(false, caretX_, caretY_, 0);
  caretShown_ = false;
  lastCaretValues_ = {-1, -1, -1, -1};
  Invalidate();
}

}  // namespace editor
