// Painting and printing of the editor control: gutter, folding column,
// lines cut into coloured segments, selection, marks and margins.
#include <algorithm>
#include <climits>
#include <cmath>

#include "memo_control.h"
#include "platform/debug_output.h"

namespace editor {

namespace {
bool painting = false;  // while any editor control paints, another paint request is skipped

// Blends each 8-bit channel on its own: 0 to 255 at n = 1 of 4 gives 63.75, rounded to 64. steps
// must not be 0, which FillGradient sees to. As n stays below steps there, the last band is still
// a little short of the end colour.
TColor Mix(TColor from, TColor to, int n, int steps) {
  TColor out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = int((from >> shift) & 0xFF), b = int((to >> shift) & 0xFF);
    const int v = int(std::lround(a + double(n) * (b - a) / steps));
    out |= TColor(std::clamp(v, 0, 255)) << shift;
  }
  return out;
}

TColor Background(TColor style, TColor fallback) { return style == clNone ? fallback : style; }

// Screen columns of a line as painted: a tab reaches the next stop.
int ColumnOfByte(std::string_view text, int byte, int tab) {
  // With a tab size of 4, byte 3 of "ab\tc" is at column 4: the tab at byte 2 moves the column
  // from 2 to the next stop. The tab size has to be at least 1, because it is a divisor.
  int column = 0;
  size_t at = 0;
  const size_t end = std::min(size_t(std::max(byte, 0)), text.size());
  // find returns npos when no tab is left; that is the largest size_t, so the same test ends the
  // loop.
  for (size_t t = text.find('\t'); t < end; t = text.find('\t', at)) {
    column = ((column + int(t - at)) / tab + 1) * tab;
    at = t + 1;
  }
  return column + int(end - at);
}

// The byte that covers screen column `column` (the line's length past its end).
int ByteAtColumn(std::string_view text, int column, int tab) {
  // The reverse of ColumnOfByte, except that the columns a tab spans all map to the tab: in
  // "ab\tc" with a tab size of 4, columns 2 and 3 give byte 2, and column 4 gives byte 3.
  int reached = 0;
  size_t at = 0;
  for (size_t t = text.find('\t'); t != std::string_view::npos; t = text.find('\t', at)) {
    if (reached + int(t - at) > column) break;
    reached = ((reached + int(t - at)) / tab + 1) * tab;
    if (reached > column) return int(t);
    at = t + 1;
  }
  return int(std::min(text.size(), at + size_t(std::max(0, column - reached))));
}

// True when every byte in every style advances by `width`.
bool EvenWidths(const TextMetrics& m, int width) {
  // Goes through the 16 combinations of four style bits for all 256 byte values, stopping at the
  // first that differs. PaintVisiblePart turns columns into pixels by multiplying, which would
  // misplace text if a single width were different.
  for (unsigned style = 0; style < 16; ++style)
    for (int c = 0; c < 256; ++c)
      if (m.Advance(static_cast<unsigned char>(c), style) != width) return false;
  return true;
}
}  // namespace

// Lives for the painting of one line. PaintLine fills it, DrawPart moves x on with each part it
// draws, and what follows the text, such as the rest of the background and the fold box, is placed
// from the final x.
struct MemoControl::PaintState {
  const std::string* text = nullptr;
  int line = 0;
  PaintMode mode = PaintMode::Screen;
  Rect rect;                   // the row on the canvas
  int lineStartX = 0;          // x of the line's first character, relative to rect.left
  int x = 0;                   // current x, relative to rect.left
  // selTo is exclusive, and INT_MAX means to the end of the line. Both at INT_MAX mean that
  // nothing is selected.
  int selFrom = 0, selTo = 0;  // selected columns of this line
  bool active = false, breakpoint = false, caption = false;
  // Null when printing; DrawPart then records no cell positions.
  CellRow* cells = nullptr;
  const TextMetrics* metrics = nullptr;
};

void MemoControl::FillGradient(Canvas& canvas, TColor from, TColor to, bool horizontal, const Rect& r, int steps) {
  // Keeps the divisions here and in Mix from dividing by 0.
  steps = std::max(1, steps);
  const double band = double(horizontal ? r.Width() : r.Height()) / steps;
  for (int n = 0; n < steps; ++n) {
    const int start = int(std::lround(n * band));
    // One pixel more than the band, so that rounding leaves no gap; the next band covers the
    // surplus and the last is cut at the edge. For 100 pixels in 48 steps the band is 2.08, the
    // size 3, and the starts are 0, 2, 4 and so on.
    const int size = int(band) + 1;
    Rect b = r;
    if (horizontal) {
      b.left = r.left + start;
      b.right = std::min(r.right, b.left + size);
    } else {
      b.top = r.top + start;
      b.bottom = std::min(r.bottom, b.top + size);
    }
    canvas.FillRect(b, Mix(from, to, n, steps));
  }
}

void MemoControl::Paint(Canvas& canvas) {
  // Nothing is drawn inside a batch of updates, when the lines may be half changed.
  if (painting || ActiveLines().UpdateCount() > 0) return;
  // An early return added below would have to reset this flag, which is shared: left set, it stops
  // the painting of all editor controls.
  painting = true;
  paintedLines_ = 0;
  const Rect t = GetTextRect();
  if (codeFolding_.Enabled()) {
    const Rect f = GetFoldRect();
    canvas.FillRect({f.left - 2, f.top, f.right, f.bottom}, Gutter.GutterColor);
  }
  if (Gutter.GutterWidth() > 1 && Gutter.Visible) PaintGutter(canvas);
  canvas.FillRect({t.left, 0, t.right, t.top}, BkColor);
  const int lh = LineHeight();
  int bottom = t.top;
  if (lh > 0 && font_) {
    const int rows = VisibleRows();
    // One row more than fits, for the row that is cut off at the bottom; the loop below runs to
    // row <= rows for the same reason.
    if (int(cells_.size()) < rows + 1) cells_.resize(size_t(rows + 1));
    auto& lines = ActiveLines();
    int line = GetFirstVisibleLine();
    // The scanner state at the start of the first visible line, for instance inside a comment
    // opened further up. PaintLine moves it on from line to line, so the lines have to be painted
    // in order.
    LineState state = ComputeLineState(line);
    // The count of open regions starts at no more than 1, however deeply the top line is nested;
    // PaintFoldColumn carries it from row to row.
    int depth = lines.Prop(line) && lines.Prop(line)->insideRegion ? 1 : 0;
    for (int row = 0; row <= rows && line < lines.Count(); ++row) {
      // A line that throws is logged and the remaining lines are still painted.
      try {
        if (codeFolding_.Enabled()) PaintFoldColumn(canvas, line, row, depth);
        const Rect r{t.left, t.top + row * lh, t.right, t.top + (row + 1) * lh};
        PaintLine(canvas, line, row, r, PaintMode::Screen, state);
        bottom = r.bottom;
      } catch (...) {
        plat::DebugOutput(std::to_string(line) + "-" + std::to_string(row));
      }
      // The hidden lines of a folded region are jumped over. They were not scanned, so the state
      // has to be computed anew for the line after them. The max makes sure that the loop moves
      // forward even if the region end found lies before this line.
      if (codeFolding_.Enabled() && IsRegionStart(line) && !IsRegionExpanded(line)) {
        const int end = std::max(line, FindRegionEnd(line));
        line = end + 1;
        if (line < lines.Count()) state = ComputeLineState(line);
      } else {
        ++line;
      }
    }
    // Rows without a line are emptied, so that they hold no positions from an earlier paint.
    for (int row = std::max(0, (bottom - t.top) / lh); row < int(cells_.size()); ++row) cells_[size_t(row)] = {};
  }
  if (bottom < t.bottom) canvas.FillRect({t.left, bottom, t.right, t.bottom}, BkColor);
  canvas.FillRect({t.left - TextMargin, t.top, t.left, t.bottom}, BkColor);
  if (RightMargin() > 0 && ShowRightMargin && font_) {
    // The margin moves with horizontal scrolling: at column 80 with LeftCol 10 and a 'w' of 8
    // pixels it is 560 pixels into the text area.
    const int x = t.left + font_->Advance('w', 0) * (RightMargin() - LeftCol);
    if (x >= t.left && x < t.right) canvas.FillRect({x, t.top, std::min(x + 2, t.right), t.bottom}, RightMarginColor);
  }
  // The border comes last, because the fills above would otherwise paint over it.
  if (BorderStyle == TBorderStyle::bsSingle) {
    if (Ctl3D) {
      canvas.Line(0, height_ - 1, width_, height_ - 1, clWhite);
      canvas.Line(width_ - 1, 0, width_ - 1, height_, clWhite);
      canvas.Line(0, height_ - 2, width_ - 1, height_ - 2, 0xD0D0D0);
      canvas.Line(width_ - 2, 0, width_ - 2, height_ - 1, 0xD0D0D0);
    } else {
      canvas.Line(0, 0, width_ - 1, 0, BorderColor);
      canvas.Line(0, 0, 0, height_ - 1, BorderColor);
      canvas.Line(0, height_ - 1, width_ - 1, height_ - 1, BorderColor);
      canvas.Line(width_ - 1, 0, width_ - 1, height_ - 1, BorderColor);
    }
  }
  painting = false;
}

void MemoControl::PaintGutter(Canvas& canvas) {
  const Rect g = GutterRect();
  canvas.Line(g.right - 1, g.top, g.right - 1, g.bottom, Gutter.BorderColor);
  canvas.Line(g.right - 2, g.top, g.right - 2, g.bottom, clWhite);
  if (Gutter.GutterColorTo == clNone) canvas.FillRect({g.left, g.top, g.right - 2, g.bottom}, Gutter.GutterColor);
  else FillGradient(canvas, Gutter.GutterColor, Gutter.GutterColorTo, true, {g.left, g.top, g.right - 2, g.bottom}, 48);
  const int lh = LineHeight();
  if (lh <= 0) return;
  const Rect t = GetTextRect();
  auto& lines = ActiveLines();
  int line = GetFirstVisibleLine();
  int number = line;
  if (WordWrap != TWordWrap::wwNone)
    for (int i = 0; i <= line && i < lines.Count(); ++i) number -= IsWrappedLine(i) ? 1 : 0;
  for (int row = 0; t.top + row * lh < g.bottom; ++row) {
    if (line >= lines.Count() && !(line == 0 && lines.Count() == 0)) break;
    // The continuation rows of a wrapped line get no number and no marks.
    if (!IsWrappedLine(line)) {
      PaintGutterLine(canvas, {g.left, t.top + row * lh, g.right - 2, t.top + (row + 1) * lh}, line);
      ++number;
    }
    line = LineAtRow(row + 1);
    // A line that does not increase means the rows have run out; without this the last line could
    // be drawn again further down.
    if (line <= LineAtRow(row)) break;
  }
  (void)number;
}

void MemoControl::PaintGutterLine(Canvas& canvas, const Rect& r, int line) {
  int left = r.left;
  const int image = MarkerList.ShownImage(line);
  if (image >= 0) {
    canvas.DrawGlyph(Glyph::Marker, left + 1, r.top + 2, image);
    // Moves what is placed from left, the bookmark and the number included, to the right of the
    // marker.
    left += 16;
  }
  if (IsBookmarkLine(line)) canvas.DrawGlyph(Glyph::Bookmark, left, r.top);
  if (Gutter.ShowLineNumbers) {
    const TextMetrics& m = canvas.Metrics(FontRole::Gutter);
    const std::string text = Gutter.LineNumberText(line + Gutter.LineNumberStart(), LineHexInc) + Gutter.NumberSuffix;
    // The number with its suffix is right-aligned and ends one character short of the gutter
    // width: with left 0, width 40 and characters of 8 pixels, at 32.
    const int right = left + Gutter.GutterWidth() - charWidth_;
    canvas.TextRun(right - m.TextWidth(text), r.top + (r.Height() - m.Height()) / 2, text, Gutter.LineNumberTextColor,
                   0, FontRole::Gutter);
  }
  if (line >= ActiveLines().Count()) return;
  if (Gutter.ShowModified) {
    // Unmodified lines have a colour of their own too; clNone leaves the strip as the gutter
    // painted it.
    const TColor c = IsLineModified(line) ? Gutter.ModifiedColor : Gutter.ModifiedColorBkg;
    if (c != clNone) canvas.FillRect({r.right - 4, r.top, r.right, r.bottom}, c);
  }
  // A line without properties returns null here, hence the tests before each mark.
  const TLineProp* p = ActiveLines().Prop(line);
  if (p && p->secondMark) canvas.DrawGlyph(Glyph::SecondMark, left + 5, r.top + 8);
  if (p && p->breakpoint) canvas.DrawGlyph(Glyph::Breakpoint, left + 2, r.top + 4);
  if (line == HighlightedLine() && ActiveLineSettings.ShowActiveLineIndicator)
    canvas.DrawGlyph(Glyph::ActiveArrow, left, r.top);
}

// depth is the number of regions open at this row and is passed on to the next one. An expanded
// start adds one. A folded start does not, since Paint skips its lines and with them the end that
// would take it off again.
void MemoControl::PaintFoldColumn(Canvas& canvas, int line, int row, int& depth) {
  const Rect f = GetFoldRect();
  const int lh = LineHeight(), x = f.left, y = f.top + row * lh;
  const TColor color = codeFolding_.LineColor();
  const TLineProp* p = ActiveLines().Prop(line);
  if (p && p->regionStart) {
    // Centres the 9-pixel box in the row: with a line height of 17 it begins 4 pixels down.
    const int top = y + (lh - 9) / 2;
    if (depth > 0) canvas.Line(x + 6, y, x + 6, top, color);
    canvas.FillRect({x + 2, top, x + 11, top + 9}, BkColor);
    canvas.Line(x + 2, top, x + 10, top, color);
    canvas.Line(x + 2, top + 8, x + 10, top + 8, color);
    canvas.Line(x + 2, top, x + 2, top + 8, color);
    canvas.Line(x + 10, top, x + 10, top + 8, color);
    canvas.Line(x + 4, top + 4, x + 9, top + 4, color);
    if (p->expanded) {
      canvas.Line(x + 6, top + 9, x + 6, y + lh, color);
      ++depth;
    } else {
      // The upright stroke turns the minus into a plus for a folded region.
      canvas.Line(x + 6, top + 2, x + 6, top + 7, color);
      if (depth > 0) canvas.Line(x + 6, top + 9, x + 6, y + lh, color);
    }
  } else if (p && p->insideRegion) {
    canvas.Line(x + 6, y, x + 6, y + lh, color);
    if (p->regionEndCount > 0) {
      canvas.Line(x + 6, y + lh - 1, x + 10, y + lh - 1, color);
      // Limited at 0 because Paint starts with at most 1: if the view begins two regions deep and
      // a line closes both, 1 - 2 would be negative.
      depth = std::max(0, depth - p->regionEndCount);
    }
  } else if (depth > 0) {
    canvas.Line(x + 6, y, x + 6, y + lh, color);
  }
}

// True when the line is shown as its fold caption instead of its text. Painting relies on it, and
// so do typing, the parameter hint and the double click, so a change here affects input as well.
bool MemoControl::CollapsedWithCaption(int line) const {
  return codeFolding_.Enabled() && IsRegionStart(line) && !IsRegionExpanded(line) && HasFoldCaption(line);
}

// state has to be the scanner state at the start of this line and is left as the state for the
// next one. Printing passes row -1, which keeps the cells recorded for the screen untouched.
void MemoControl::PaintLine(Canvas& canvas, int line, int row, const Rect& rect, PaintMode mode, LineState& state) {
  paintPending_ = false;
  ++paintedLines_;
  PaintState ps;
  ps.line = line;
  ps.mode = mode;
  ps.rect = rect;
  ps.metrics = &canvas.Metrics(FontRole::Editor);
  auto& lines = ActiveLines();
  if (mode == PaintMode::Screen && row >= 0 && row < int(cells_.size())) {
    ps.cells = &cells_[size_t(row)];
    *ps.cells = {};
  }
  if (mode == PaintMode::Screen) {
    ps.lineStartX = -LeftCol * charWidth_;
  } else if (PrintOptions.PrintLineNumbers) {
    std::string number = std::to_string(line + Gutter.LineNumberStart());
    // Pads to DigitCount: 37 with a count of 4 becomes 0037. Longer numbers are not cut.
    if (Gutter.ShowLeadingZeros && int(number.size()) < Gutter.DigitCount)
      number.insert(0, size_t(Gutter.DigitCount) - number.size(), '0');
    // The number is right-aligned to the width of the line count's digits; the suffix follows it.
    const int digits = int(std::to_string(lines.Count()).size());
    // With 120 lines and a 'w' of 10 pixels the number gets 30 pixels. A padded number can be
    // wider than that, so the larger value is used.
    const int width = std::max(digits * ps.metrics->Advance('w', 0), ps.metrics->TextWidth(number));
    canvas.TextRun(rect.left + width - ps.metrics->TextWidth(number), rect.top, number + Gutter.NumberSuffix, clBlack,
                   0, FontRole::Editor);
    ps.lineStartX = width + ps.metrics->TextWidth(Gutter.NumberSuffix) + ps.metrics->Advance('w', 0);
  }
  ps.x = ps.lineStartX;
  if (line >= lines.Count()) {
    canvas.FillRect(rect, BkColor);
    return;
  }
  ps.text = &lines.Get(line);
  ps.active = mode == PaintMode::Screen && line == HighlightedLine() && ActiveLineSettings.ShowActiveLine;
  ps.breakpoint = IsBreakpointLine(line);
  // The selection is not printed. HideSelection hides it while the control lacks the focus, except
  // when the find dialog is open, so that the match stays visible.
  if (mode == PaintMode::Screen && HasSelection() && !(HideSelection && !focused_ && !FindDialogOpen)) {
    TextPos a = SelStart(), b = SelEnd();
    // The selection may have been made backwards, with its end before its start.
    if (Before(b, a)) std::swap(a, b);
    if (line > a.y && line < b.y) ps.selTo = INT_MAX;
    if (line == a.y) ps.selFrom = a.x, ps.selTo = line == b.y ? b.x : INT_MAX;
    else if (line == b.y) ps.selTo = b.x;
  }
  // A line without selected text is all "before" part: the line-colour
  // handler sees it.
  if (ps.selFrom == 0 && ps.selTo == 0) ps.selFrom = ps.selTo = INT_MAX;
  PaintTextLine(canvas, ps, state);
  if (mode == PaintMode::Screen) {
    const TColor rest = ps.breakpoint ? BreakpointColor : ps.active ? ActiveLineSettings.ActiveLineColor : BkColor;
    // Fills from where the text ended. The max is for a line whose text ends left of the scrolled
    // view, where x is negative.
    canvas.FillRect({rect.left + std::max(0, ps.x), rect.top, rect.right, rect.bottom}, rest);
    // An empty line has no characters to show as selected, so a block one space wide stands for
    // its line break. It is left out on the last line of the selection, whose line break is not
    // part of it.
    if (ps.text->empty() && ps.selTo > 0 && ps.selFrom == 0 && HasSelection()) {
      TextPos b = Before(SelEnd(), SelStart()) ? SelStart() : SelEnd();
      if (line < b.y)
        canvas.FillRect({rect.left + ps.x, rect.top, rect.left + ps.x + ps.metrics->Advance(' ', 0), rect.bottom},
                        SelBkColor);
    }
  }
  // Comes after the fills, which would otherwise cover the marks.
  PaintDecorations(canvas, ps);
}

void MemoControl::PaintTextLine(Canvas& canvas, PaintState& ps, LineState& state) {
  std::string caption;
  int definition = -1;
  if (CollapsedWithCaption(ps.line) && GetFoldCaption(ps.line, definition, caption)) {
    ps.caption = true;
    const std::string* text = ps.text;
    // PaintSegment reads its characters through ps.text, so the caption takes the line's place for
    // this one call. The pointer has to be put back, because caption ends with this method while
    // PaintLine goes on to use ps.text.
    ps.text = &caption;
    PaintSegment(canvas, ps, 0, int(caption.size()), SegmentKind::Plain, -1);
    ps.text = text;
    // The real text was not scanned, so the state for the next line is computed separately.
    state = ComputeLineState(ps.line + 1);
    return;
  }
  // A false result means that nothing was drawn and ps and state are unchanged, so the whole line
  // can be painted below.
  if (PaintVisiblePart(canvas, ps, state)) return;
  for (const Segment& s : Scanner().Tokenize(*ps.text, state))
    PaintSegment(canvas, ps, s.start, s.length, s.kind, s.styleIndex);
}

bool MemoControl::PaintVisiblePart(Canvas& canvas, PaintState& ps, LineState& state) {
  const std::string& text = *ps.text;
  // The shortcut is for long lines on the screen with one width for all characters. With an
  // OnLineColor handler the line takes the full path.
  if (ps.mode != PaintMode::Screen || int(text.size()) < ResumeCache::kLongLine || OnLineColor || charWidth_ <= 0 ||
      !EvenWidths(*ps.metrics, charWidth_))
    return false;
  const int tab = std::max(1, TabSize());
  const int from = ByteAtColumn(text, LeftCol, tab);
  // Two columns more than fit, so that a character cut off at the edge is included: 800 pixels at
  // 8 per character and LeftCol 40 reach to column 142.
  const int to = ByteAtColumn(text, LeftCol + ps.rect.Width() / charWidth_ + 2, tab);
  const SyntaxScanner scanner = Scanner();
  // A copy, because state is overwritten at the end while both calls to the cache need the state
  // at the start of the line.
  const LineState start = state;
  const std::vector<Segment> segments = resumeCache_.Segments(scanner, ps.line, text, start, from, to);
  // x is worked out from the first segment's own start, which need not be the byte asked for.
  ps.x = ps.lineStartX + ColumnOfByte(text, segments.empty() ? from : segments.front().start, tab) * charWidth_;
  for (const Segment& s : segments) PaintSegment(canvas, ps, s.start, s.length, s.kind, s.styleIndex);
  // Although only a part was drawn, the next line needs the state at the end of the whole line.
  state = resumeCache_.EndState(scanner, ps.line, text, start);
  return true;
}

// Chooses the colours for one segment, then cuts it at the selection borders into as many as three
// parts for DrawPart. Without a styler all kinds but links keep the editor's own colours.
void MemoControl::PaintSegment(Canvas& canvas, PaintState& ps, int start, int length, SegmentKind kind,
                               int styleIndex) {
  TColor color = EditorFontColor, brush = BkColor;
  unsigned style = 0;
  const TAdvCustomMemoStyler* styler = StylerInUse() ? ActiveStyler() : nullptr;
  auto charStyle = [&](const TCharStyle& s) {
    color = s.TextColor;
    style = s.Style;
    brush = Background(s.BkColor, BkColor);
  };
  if (kind == SegmentKind::Link) {
    charStyle(UrlStyle);
  } else if (kind == SegmentKind::Comment && styler) {
    charStyle(styler->CommentStyle);
  } else if (kind == SegmentKind::Number && styler) {
    charStyle(styler->NumberStyle);
  } else if (styler && styleIndex >= 0 && styleIndex < int(styler->AllStyles.size())) {
    // An index outside the styler's list leaves the default colours in place.
    const TElementStyle& e = styler->AllStyles[size_t(styleIndex)];
    color = e.Font.Color;
    style = e.Font.Style;
    brush = Background(e.BGColor, BkColor);
  }
  if (color == clNone) color = EditorFontColor;  // an element without a colour of its own
  // The order decides what wins: the active line changes just the background, a breakpoint then
  // replaces both colours, and a caption finally takes the folding colour for its text.
  if (ps.active) brush = ActiveLineSettings.ActiveLineColor;
  if (ps.breakpoint) color = BreakpointTextColor, brush = BreakpointColor;
  if (ps.caption) color = codeFolding_.LineColor();
  const int end = start + length;
  // For a segment from 4 to 10 and a selection from 6 to 8 the parts are 4 to 6, 6 to 8 and 8 to
  // 10. Without a selection both values are clamped to the end, which leaves the first part alone,
  // the one that goes to the line-colour handler.
  const int selFrom = std::clamp(ps.selFrom, start, end), selTo = std::clamp(ps.selTo, selFrom, end);
  if (selFrom > start) DrawPart(canvas, ps, start, selFrom - start, color, brush, style, true);
  if (selTo > selFrom) DrawPart(canvas, ps, selFrom, selTo - selFrom, SelColor, SelBkColor, style, false);
  if (end > selTo) DrawPart(canvas, ps, selTo, end - selTo, color, brush, style, false);
}

// Draws one run in a single colour pair, records where its characters are and moves ps.x on. Parts
// have to be drawn from left to right, since each starts where the last one ended.
void MemoControl::DrawPart(Canvas& canvas, PaintState& ps, int start, int length, TColor color, TColor brush,
                           unsigned style, bool lineColorHook) {
  if (BlockShow && !ps.caption) {
    for (const auto& mark : BracketMarks) {
      // The part is split at a mark strictly inside it: 4 to 10 with a mark at 7 becomes 4 to 7
      // and 7 to 10. A mark at the very start does not split, which is what ends the recursion.
      if (mark.line != ps.line || mark.column <= start || mark.column >= start + length) continue;
      DrawPart(canvas, ps, start, mark.column - start, color, brush, style, lineColorHook);
      // The second half passes false, so the handler is not called again for the same part.
      DrawPart(canvas, ps, mark.column, start + length - mark.column, color, brush, style, false);
      return;
    }
  }
  for (const auto& mark : BracketMarks)
    if (BlockShow && !ps.caption && mark.line == ps.line && mark.column == start) brush = BlockColor;
  std::string_view text = std::string_view(*ps.text).substr(size_t(start), size_t(length));
  std::string changed;
  if (lineColorHook && OnLineColor) {
    // The handler is given a copy, and text then views that copy, so changed has to outlive the
    // drawing below.
    changed = std::string(text);
    OnLineColor(canvas, changed, color, brush, style);
    text = changed;
  }
  const TextMetrics& m = *ps.metrics;
  const int tabWidth = TabSize() * std::max(1, m.Advance(' ', 0));
  const int visibleRight = ps.rect.Width();
  const int partX = ps.x;
  int x = partX, first = -1, last = -1, firstX = partX;
  std::vector<int> xs;
  const bool record = ps.cells != nullptr;
  for (size_t i = 0; i < text.size() && x < visibleRight; ++i) {  // nothing right of the view is measured
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Tab stops are measured from the start of the line, not of the view, so scrolling does not
    // shift them. With stops every 32 pixels, a tab at 40 is 24 wide and reaches 64.
    const int w =
        c == '\t' ? ((x - ps.lineStartX) / tabWidth + 1) * tabWidth - (x - ps.lineStartX) : m.Advance(c, style);
    // Characters left of the view still advance x but are not drawn.
    if (x + w > 0 && x < visibleRight) {
      if (first < 0) first = int(i), firstX = x;
      last = int(i);
      if (record) xs.push_back(x);
    }
    x += w;
  }
  const int width = x - partX;
  if (first >= 0) {
    // A part that begins far left of the view is filled from just one character width outside it.
    canvas.FillRect({ps.rect.left + std::max(partX, -charWidth_), ps.rect.top, ps.rect.left + std::min(x, visibleRight),
                     ps.rect.bottom},
                    brush);
    std::string visible(text.substr(size_t(first), size_t(last - first + 1)));
    for (char& c : visible)
      if (static_cast<unsigned char>(c) < 32) c = ' ';  // control bytes take one cell
    canvas.TextRun(ps.rect.left + firstX, ps.rect.top, visible, color, style, FontRole::Editor);
    if (record) {
      CellRow& row = *ps.cells;
      const int base = start + first;
      // The first visible part fixes where the row's cells begin. If a later part starts beyond
      // the cells so far, empty ones fill the gap, so that a cell's index stays in step with its
      // byte in the line.
      if (row.cells.empty()) row.first = base;
      while (row.End() < base) row.cells.push_back({});
      for (size_t k = 0; k < xs.size(); ++k)
        row.cells.push_back(
            {partX, width, xs[k], charWidth_ > 0 ? (xs[k] - ps.lineStartX) / charWidth_ : base + int(k)});
    }
  }
  // Also set when nothing was visible, so that the next part starts at the right place. At the
  // right edge of the view it stops short of the true end of the text.
  ps.x = x;
}

void MemoControl::PaintDecorations(Canvas& canvas, PaintState& ps) {
  const Rect& r = ps.rect;
  const int lh = LineHeight();
  // A folded line without a caption gets a box with three dots after its text, to show that lines
  // are hidden.
  if (codeFolding_.Enabled() && IsRegionStart(ps.line) && !IsRegionExpanded(ps.line) && !ps.caption) {
    const int x = r.left + ps.x;
    const TColor c = codeFolding_.LineColor();
    canvas.FillRect({x + 5, r.top, x + 30, r.bottom}, c);
    canvas.FillRect({x + 6, r.top + 1, x + 29, r.bottom - 1}, BkColor);
    for (int dx : {9, 17, 25}) canvas.FillRect({x + dx, r.bottom - 6, x + dx + 2, r.bottom - 4}, c);
  }
  if (const TLineProp* p = ActiveLines().Prop(ps.line)) {
    // Starts and lengths are parallel lists; an entry that is missing its partner is skipped.
    for (size_t i = 0; i < p->errorStarts.size() && i < p->errorLengths.size(); ++i) {
      // Cuts the mark at the left edge of the view: with LeftCol 10, an error at 7 of length 5 is
      // drawn from 0 to 2. One that is scrolled out completely gives 0 and 0 and is skipped.
      const int from = std::max(0, p->errorStarts[i] - LeftCol),
                to = std::max(0, p->errorStarts[i] + p->errorLengths[i] - LeftCol);
      if (from == to) continue;
      // The wave consists of 2-pixel strokes that alternate between falling and rising, one pixel
      // to either side of this height.
      const int y = r.top + lh - 2;
      for (int x = from * charWidth_; x < to * charWidth_; x += 2)
        canvas.Line(r.left + x, y + ((x / 2) % 2 ? 1 : -1), r.left + x + 2, y + ((x / 2) % 2 ? -1 : 1), clRed);
    }
  }
  if (BlockShow && BlockLineColor != clNone)
    for (const auto& mark : BracketMarks)
      if (mark.line == ps.line && mark.column >= 0) {
        // Marks are placed by character cell, so scrolling shifts them by whole columns.
        const int x = r.left + (mark.column - LeftCol) * charWidth_;
        canvas.Line(x, r.top + lh - 2, x + mark.length * charWidth_, r.top + lh - 2, BlockLineColor);
      }
}

int MemoControl::PrintRowHeight(Canvas& canvas) const { return canvas.Metrics(FontRole::Editor).Height() + 2; }

int MemoControl::LinesPerPage(Canvas& canvas, int height) {
  const int dy = PrintRowHeight(canvas);
  // Takes off the same title and number rows that PrintPage reserves; the two have to agree, or
  // lines would run into the page number. A height of 1000 with margins of 50, rows of 20, a title
  // and a page number leaves 860, which is 43 lines.
  const int usable = height - PrintOptions.MarginTop - PrintOptions.MarginBottom - (PrintOptions.PageNr ? dy : 0) -
                     (PrintOptions.Title.empty() ? 0 : dy);
  return dy > 0 ? std::max(0, usable / dy) : 0;
}

int MemoControl::PageCount(Canvas& canvas, int width, int height) {
  (void)width;
  const int perPage = LinesPerPage(canvas, height);
  if (perPage <= 0) return 0;  // the margins leave no row
  // Rounds up: at 43 lines per page, 86 lines give 85 / 43 + 1 = 2 pages and 87 give 3. For an
  // empty document -1 / 43 is cut to 0, which makes one page.
  return (ActiveLines().Count() - 1) / perPage + 1;
}

namespace {
void DrawCentred(Canvas& canvas, const Rect& r, const std::string& text) {
  const int w = canvas.Metrics(FontRole::Editor).TextWidth(text);
  // Text wider than the area starts at its left edge instead of sticking out on both sides.
  canvas.TextRun(w < r.Width() ? r.left + (r.Width() - w) / 2 : r.left, r.top, text, clBlack, 0, FontRole::Editor);
}
}  // namespace

void MemoControl::PrintPage(Canvas& canvas, int width, int page, int height) {
  const int perPage = LinesPerPage(canvas, height);
  const int dy = PrintRowHeight(canvas);
  Rect r{PrintOptions.MarginLeft, PrintOptions.MarginTop, width - PrintOptions.MarginRight,
         height - PrintOptions.MarginBottom};
  if (PrintOptions.PageNr) r.bottom -= dy;
  // Pages count from 1. A lower number, or margins that leave no room for a line, prints nothing
  // at all.
  if (perPage > 0 && page >= 1) {
    if (!PrintOptions.Title.empty()) {
      DrawCentred(canvas, {r.left, r.top, r.right, r.top + dy}, PrintOptions.Title);
      r.top += dy;
    }
    const int first = perPage * (page - 1), last = std::min(perPage * page, ActiveLines().Count()) - 1;
    if (first < ActiveLines().Count()) {
      // Computed for the page's first line, so that a comment begun on an earlier page keeps its
      // colour and pages can be printed in any order.
      LineState state = ComputeLineState(first);
      for (int line = first; line <= last; ++line) {
        const int top = r.top + (line - first) * dy;
        PaintLine(canvas, line, -1, {r.left, top, r.right, top + dy}, PaintMode::Print, state);
      }
    }
    // Also the one page of an empty document carries its number.
    if (PrintOptions.PageNr)
      DrawCentred(canvas, {r.left, r.bottom, r.right, r.bottom + dy},
                  PrintOptions.PagePrefix + " " + std::to_string(page));
  }
}

}  // namespace editor
