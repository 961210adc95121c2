/*
 * Keeps the state of an editor control and applies text changes to it: the active text and undo
 * list, scroll position, line marks, bookmarks and saved view. Text and undo are reached through
 * ActiveLines and ActiveUndo, so the same code serves the control's own text or that of an
 * attached source. Edits end in ApplyTextChange, which patches the line list, moves the bookmarks
 * and drops the cached row map when lines come or go; undo steps are lists of the same changes,
 * applied in either direction. While updateFlag_ is 0 LinesChanged does nothing, so a compound
 * operation clears the flag, works, sets it to 1 and then reports once.
 */
#include "memo.h"

#include <algorithm>
#include <stdexcept>

#include "memo_source.h"

namespace editor {

TAdvCustomMemo::TAdvCustomMemo() {
  // -1 marks an empty slot; the array has no initial values of its own, and 0 would mean the first
  // line.
  bookmarks_.fill(-1);
  lines_.SetOwner(this);
  lines_.Add("");
  undo_.SetOwner(this);
  undo_.SetLimit(undoLimit_);
  rowMap_.SetLines(&lines_);
  codeFolding_.OnChange = [this](int code) {
    // Code 2 also scans the fold regions again; for other codes it is enough to drop the row map
    // and repaint.
    if (code == 2) ScanRegions();
    MarkChanged();
    Invalidate();
  };
}

TAdvCustomMemo::~TAdvCustomMemo() {
  // From here on UndoStateChanged no longer calls OnUndoChange, so detaching and member
  // destruction cannot reach that handler.
  destroying_ = true;
  if (memoSource_) memoSource_->Attach(nullptr);
  memoSource_ = nullptr;
  // The line list and the undo list are members and outlive this body, so their pointer back to
  // the control is cut first.
  lines_.SetOwner(nullptr);
  undo_.SetOwner(nullptr);
}

// The choice is made on every call. A reference kept across SetMemoSource or SourceDetached can
// therefore belong to a text the control no longer shows.
TAdvMemoStrings& TAdvCustomMemo::ActiveLines() { return memoSource_ ? memoSource_->Lines() : lines_; }
const TAdvMemoStrings& TAdvCustomMemo::ActiveLines() const {
  return memoSource_ ? memoSource_->Lines() : lines_;
}
TAdvUndoList& TAdvCustomMemo::ActiveUndo() { return memoSource_ ? memoSource_->UndoList() : undo_; }
// An attached source decides alone: if it has no styler the result is null, even when
// syntaxStyles_ is set.
const TAdvCustomMemoStyler* TAdvCustomMemo::ActiveStyler() const {
  return memoSource_ ? memoSource_->SyntaxStyler() : syntaxStyles_;
}

// ---- property writers

void TAdvCustomMemo::SetTabSize(int size) {
  size = std::clamp(size, 1, kMaxTabSize);
  if (size == tabSize_) return;
  tabSize_ = size;
  // A tab's display width depends on the tab size, so the cached longest length has to be measured
  // again.
  ActiveLines().MarkLongestDirty();
  Invalidate();
}

void TAdvCustomMemo::SetKeepTabs(bool on) {
  keepTabs_ = on;
  ActiveLines().MarkLongestDirty();
}

void TAdvCustomMemo::SetUndoLimit(int limit) {
  undoLimit_ = std::clamp(limit, 1, 500);
  undo_.SetLimit(undoLimit_);
}

void TAdvCustomMemo::SetCaseSensitive(bool on) {
  if (on == caseSensitive_) return;
  caseSensitive_ = on;
  ClearLineStates();
  Invalidate();
}

void TAdvCustomMemo::SetUseStyler(bool on) {
  useStyler_ = on;
  ClearLineStates();
  Invalidate();
}

// The control keeps only the pointer and does not delete the styler. The call also sets
// useStyler_: on for a styler, off for null, whatever SetUseStyler chose before.
void TAdvCustomMemo::SetSyntaxStyles(TAdvCustomMemoStyler* styler) {
  syntaxStyles_ = styler;
  useStyler_ = styler != nullptr;
  if (styler) styler->PrepareKeywords(caseSensitive_);
  ClearLineStates();
  Invalidate();
}

// Turning this off leaves the gutter colours as they are.
void TAdvCustomMemo::SetAutoThemeAdapt(bool on) {
  autoThemeAdapt_ = on;
  if (on) ApplyThemeColors();
}

// The two tables pair up by index: scheme 2 gives a gradient from 0x8CC0B1 to 0xCFF0EA. A scheme
// outside 0..3 uses pair 0.
void TAdvCustomMemo::ApplyThemeColors(int scheme) {
  static const TColor from[] = {clWhite, 0xE0A57D, 0x8CC0B1, 0xB39698};
  static const TColor to[] = {clBtnFace, 0xFCE1CB, 0xCFF0EA, 0xECE2E1};
  if (scheme < 0 || scheme > 3) scheme = 0;
  GutterColor = from[scheme];
  GutterColorTo = to[scheme];
  Invalidate();
}

void TAdvCustomMemo::SetColorByIndex(int index, TColor color) {
  TColor* target = index == 0 ? &BkColor : index == 1 ? &SelColor : index == 2 ? &SelBkColor : nullptr;
  if (!target || *target == color) return;
  *target = color;
  Invalidate();
}

void TAdvCustomMemo::SetMemoSource(TAdvMemoSource* source) {
  if (source == memoSource_) return;
  if (memoSource_) memoSource_->Attach(nullptr);  // calls SourceDetached
  // Set before Attach, so anything that calls back into the control from there already reaches the
  // new text. The row map needs its line list switched as well, since it holds a pointer of its
  // own.
  memoSource_ = source;
  rowMap_.SetLines(&ActiveLines());
  if (source) {
    if (source->SyntaxStyler()) source->SyntaxStyler()->PrepareKeywords(caseSensitive_);
    source->Attach(this);
  }
  ActiveLines().MarkLongestDirty();
}

void TAdvCustomMemo::SourceDetached(TAdvMemoSource* source) {
  // A source that is no longer the current one must not reset the view of its successor.
  if (memoSource_ != source) return;
  memoSource_ = nullptr;
  rowMap_.SetLines(&lines_);
  // An empty state puts cursor, selection and scroll position back to 0, as the old values
  // belonged to the source's text.
  RestoreViewState({});
  lines_.MarkLongestDirty();
}

bool TAdvCustomMemo::Modified() { return ActiveUndo().Modified(); }

void TAdvCustomMemo::SetModified(bool on) {
  ActiveUndo().SetModified(on);
  if (memoSource_) memoSource_->SetSavedModified(on);
}

void TAdvCustomMemo::SetSelection(TextPos start, TextPos end) {
  selStart_ = start;
  selEnd_ = end;
  Invalidate();
}

void TAdvCustomMemo::SetTopLine(int value) {
  if (value < 0) return;
  const int n = ActiveLines().Count(), half = VisibleRows() / 2, old = topLine_;
  // With 100 lines and 20 visible rows half is 10: a value of 85 is taken as it is, 95 becomes 90.
  // With folding the limit is counted back in rows from the last line, because hidden lines take
  // no space.
  if (value + half < n)
    topLine_ = value;
  else if (codeFolding_.Enabled())
    topLine_ = LineOfRow(std::max(0, RowOfLine(n - 1) - half));
  else
    topLine_ = std::max(0, n - half);
  UpdateScrollBars(false);
  Invalidate();
  if (value != old && OnTopLeftChanged) OnTopLeftChanged();
}

void TAdvCustomMemo::SetLeftCol(int column) {
  if (LeftCol < 0 || column == LeftCol) return;
  LeftCol = column;
  UpdateScrollBars(false);
  Invalidate();
  if (OnTopLeftChanged) OnTopLeftChanged();
}

int TAdvCustomMemo::LastVisibleLine() {
  const int count = ActiveLines().Count();
  const int row = RowOfLine(std::max(0, std::min(topLine_, count - 1))) + std::max(1, VisibleRows()) - 1;
  return std::min(LineOfRow(std::min(row, std::max(0, RowCount() - 1))), std::max(0, count - 1));
}

void TAdvCustomMemo::SetViewMetrics(int lineHeight, int textAreaHeight, int visibleColumns) {
  lineHeight_ = std::max(0, lineHeight);
  textAreaHeight_ = std::max(0, textAreaHeight);
  visibleColumns_ = std::max(0, visibleColumns);
}

// ---- change handling

void TAdvCustomMemo::Invalidate() {
  ++invalidateCount_;
  if (OnInvalidate) OnInvalidate();
}

void TAdvCustomMemo::LinesChanged() {
  // The flag is not a counter: the first EndUpdate ends nested brackets too. EndUpdate does not
  // report by itself, so its caller has to run LinesChanged.
  if (updateFlag_ != 1) return;
  if (OnChange) OnChange();
  EnsureCursorVisible();
  Invalidate();
}

void TAdvCustomMemo::EnsureCursorVisible() {
  bool applied = false;
  // A caret put on a hidden line (by an undo, a search) opens the regions
  // around it, so that what is typed next is seen.
  if (LineExists(curY_) && !LineShown(curY_)) {
    ExpandParents(curY_);
    applied = true;
  }
  const int d = IndexToDisplayColumn(curX_, curY_);
  if (LeftCol > d) {
    // Leaves two columns of context to the left of the caret: display column 10 scrolls to 8.
    SetLeftCol(std::max(d - 2, 0));
    applied = true;
  }
  // Keeps two columns free at the right edge: with 80 visible columns w is 78, and a caret at
  // display column 100 moves LeftCol to 22.
  const int w = visibleColumns_ - 2;
  if (visibleColumns_ > 0 && d - w > LeftCol && d - w > 0) {
    // Without a horizontal bar a strict view stays where it is.
    if (HasHorizontalBar(ScrollBars) || ScrollMode == TScrollMode::smAuto) LeftCol = d - w;
    applied = true;
  }
  if (curY_ < topLine_) {
    topLine_ = std::max(curY_, 0);
    applied = true;
  }
  if (VisibleRows() > 0) {
    const int last = LastVisibleLine();
    if (curY_ > last) {
      if (HasVerticalBar(ScrollBars) || ScrollMode == TScrollMode::smAuto)
        topLine_ = LineOfRow(RowOfLine(topLine_) + RowOfLine(curY_) - RowOfLine(last));
      else
        SetCursorLine(last);
      applied = true;
    }
  }
  if (applied) Invalidate();
}

void TAdvCustomMemo::Clear() {
  MoveCursorTo(0, 0);
  topLine_ = 0;
  LeftCol = 0;
  // Holds back LinesChanged while the list is emptied, so the report below is made once, with
  // cursor and selection already reset.
  updateFlag_ = 0;
  ActiveLines().Clear();
  Invalidate();
  curX_ = curY_ = 0;
  selStart_ = selEnd_ = prevCursor_ = {};
  updateFlag_ = 1;
  LinesChanged();
  ClearLineStates();
}

// ---- line marks

bool TAdvCustomMemo::IsBreakpointLine(int line) const {
  // A line without a property object counts as unmarked, and asking does not create one; the other
  // queries below work the same way.
  const TLineProp* p = ActiveLines().Prop(line);
  return p && p->breakpoint;
}
bool TAdvCustomMemo::IsLineModified(int line) const {
  const TLineProp* p = ActiveLines().Prop(line);
  return p && p->modified;
}
bool TAdvCustomMemo::IsBookmarkLine(int line) const {
  const TLineProp* p = ActiveLines().Prop(line);
  return p && p->bookmark;
}
bool TAdvCustomMemo::IsWrappedLine(int line) const {
  const TLineProp* p = ActiveLines().Prop(line);
  return p && p->wrapped;
}

void TAdvCustomMemo::SetBreakpoint(int line, bool on) {
  if (!LineExists(line)) return;
  ActiveLines().CreateLineProp(line).breakpoint = on;
  Invalidate();
}

void TAdvCustomMemo::SetLineModified(int line, bool on) {
  // The comparison also keeps clearing an unmarked line from creating a property object for
  // nothing.
  if (!LineExists(line) || IsLineModified(line) == on) return;
  ActiveLines().CreateLineProp(line).modified = on;
  Invalidate();
}

void TAdvCustomMemo::SetBookmarkLine(int line, bool on) {
  if (!LineExists(line)) return;
  ActiveLines().CreateLineProp(line).bookmark = on;
  Invalidate();
}

void TAdvCustomMemo::SetWrappedLine(int line, bool on) {
  if (!LineExists(line)) return;
  ActiveLines().CreateLineProp(line).wrapped = on;
}

void TAdvCustomMemo::ClearBreakpoints() {
  auto& lines = ActiveLines();
  for (int i = 0; i < lines.Count(); ++i)
    if (TLineProp* p = lines.Prop(i)) p->breakpoint = false;
  Invalidate();
}

void TAdvCustomMemo::ClearErrorMarks(int line) {
  if (TLineProp* p = ActiveLines().Prop(line)) {
    p->errorStarts.clear();
    p->errorLengths.clear();
  }
}

namespace {
size_t BookmarkSlot(int index) {
  if (index < 0 || index > 9) throw std::out_of_range("Invalid bookmark index");
  return size_t(index);
}
}  // namespace

int TAdvCustomMemo::Bookmark(int index) const { return bookmarks_[BookmarkSlot(index)]; }

void TAdvCustomMemo::SetBookmark(int index, int line) {
  int& slot = bookmarks_[BookmarkSlot(index)];
  // The old line loses its mark only if it still carries one. Passing -1 just empties the slot. A
  // line outside the text is stored without a mark, and GotoBookmark returns false for it while it
  // does not exist.
  if (slot >= 0 && IsBookmarkLine(slot)) SetBookmarkLine(slot, false);
  slot = line;
  if (line != -1) SetBookmarkLine(line, true);
}

bool TAdvCustomMemo::GotoBookmark(int index) {
  const int line = bookmarks_[BookmarkSlot(index)];
  if (line < 0 || !LineExists(line)) return false;
  if (codeFolding_.Enabled()) ExpandParents(line);
  MoveCursorTo(0, line);
  const int half = VisibleRows() / 2, count = ActiveLines().Count();
  int top = std::max(0, line - half);
  if (top > count - 1) top = std::max(0, count - half);
  topLine_ = top;
  UpdateScrollBars(false);
  Invalidate();
  return true;
}

// ---- undo

void TAdvCustomMemo::Undo() {
  // One undo step may hold many changes; with the flag at 0 they lead to one report, which also
  // scrolls the restored cursor into view.
  updateFlag_ = 0;
  ActiveUndo().Undo();
  updateFlag_ = 1;
  LinesChanged();
}

void TAdvCustomMemo::Redo() {
  updateFlag_ = 0;
  ActiveUndo().Redo();
  updateFlag_ = 1;
  LinesChanged();
}

void TAdvCustomMemo::AddStep(std::unique_ptr<TUndo> step) { ActiveUndo().Add(std::move(step)); }

void TAdvCustomMemo::PlaceCursor(TextPos pos) {
  auto& lines = ActiveLines();
  curY_ = std::clamp(pos.y, 0, std::max(0, lines.Count() - 1));
  curX_ = std::clamp(pos.x, 0, lines.Length(curY_));
  selStart_ = selEnd_ = prevCursor_ = {curX_, curY_};
  CursorChanged();
}

// Has to come after PlaceCursor, which collapses the selection to the cursor and sets the position
// that prevCursor_ copies here.
void TAdvCustomMemo::RestoreSelection(TextPos start, TextPos end) {
  selStart_ = start;
  selEnd_ = end;
  prevCursor_ = {curX_, curY_};
  Invalidate();
}

void TAdvCustomMemo::UndoStateChanged(bool canUndo, bool canRedo) {
  if (OnUndoChange && !destroying_) OnUndoChange(canUndo, canRedo);
}

// ---- exact text changes

std::string TAdvCustomMemo::TextRange(TextPos from, TextPos to) const {
  const auto& lines = ActiveLines();
  if (from.y == to.y) {
    const std::string& s = lines.Get(from.y);
    if (from.x >= int(s.size()) || to.x <= from.x) return {};
    return s.substr(size_t(from.x), size_t(std::min<int>(to.x, int(s.size())) - from.x));
  }
  // Expects `from` on an earlier line than `to`. For the lines "abc" and "de", column 1 of the
  // first to column 1 of the second gives "bc\r\nd".
  std::string out;
  const std::string& first = lines.Get(from.y);
  if (from.x < int(first.size())) out = first.substr(size_t(from.x));
  for (int y = from.y + 1; y < to.y; ++y) {
    out += "\r\n";
    out += lines.Get(y);
  }
  out += "\r\n";
  const std::string& last = lines.Get(to.y);
  out += last.substr(0, size_t(std::clamp<int>(to.x, 0, int(last.size()))));
  return out;
}

TextPos TAdvCustomMemo::EndOfText(TextPos from, std::string_view text) const {
  size_t lastBreak = text.rfind("\r\n");
  if (lastBreak == std::string_view::npos) return {from.x + int(text.size()), from.y};
  int breaks = 0;
  for (size_t p = text.find("\r\n"); p != std::string_view::npos; p = text.find("\r\n", p + 2)) ++breaks;
  return {int(text.size() - lastBreak - 2), from.y + breaks};
}

namespace {
// n breaks give n + 1 pieces, so even an empty text yields one empty piece and the caller can rely
// on front() and back(). A lone "\n" does not split.
std::vector<std::string> SplitAtBreaks(std::string_view text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t p = text.find("\r\n"); p != std::string_view::npos; p = text.find("\r\n", start)) {
    pieces.emplace_back(text.substr(start, p - start));
    start = p + 2;
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}
}  // namespace

// Carries out a change, or reverses it when `forward` is false. The text found in place must equal
// the text about to go; otherwise the result is false and neither the lines nor the change are
// touched.
bool TAdvCustomMemo::ApplyTextChange(TextChange& change, bool forward) {
  auto& lines = ActiveLines();
  const int y = change.at.y;
  if (change.kind != TextChange::Kind::Replace) {
    // Removes for a RemoveLine going forward or for the other whole-line kind going backward; the
    // two remaining cases insert.
    const bool remove = (change.kind == TextChange::Kind::RemoveLine) == forward;
    const std::string& text = change.kind == TextChange::Kind::RemoveLine ? change.removed : change.inserted;
    if (remove) {
      if (!LineExists(y) || lines.Get(y) != text) return false;
      change.removedSlots.clear();
      // The slot taken out with the line stays in the change, and the reverse call hands it back,
      // so the line returns with what its slot held.
      change.removedSlots.push_back(lines.RawRemove(y));
      MoveBookmarksForRemoval(y, 1, true);
    } else {
      if (y < 0 || y > lines.Count()) return false;
      lines.RawInsert(y, text, change.removedSlots.empty() ? LineSlot{} : std::move(change.removedSlots[0]));
      change.removedSlots.clear();
      LineInsertedAt(y);
    }
    MarkChanged();
    return true;
  }
  // Going backward swaps the roles: the inserted text is what must be found, and the slots saved
  // at removal are the ones that come back.
  const std::string& oldText = forward ? change.removed : change.inserted;
  const std::string& newText = forward ? change.inserted : change.removed;
  auto& leaving = forward ? change.removedSlots : change.insertedSlots;
  auto& arriving = forward ? change.insertedSlots : change.removedSlots;
  if (!LineExists(y) || change.at.x < 0 || change.at.x > lines.Length(y)) return false;
  const TextPos oldEnd = EndOfText(change.at, oldText);
  if (oldEnd.y >= lines.Count() || oldEnd.x > lines.Length(oldEnd.y) || TextRange(change.at, oldEnd) != oldText)
    return false;

  // The number of lines stays the same here, so bookmarks and row map remain valid and there are
  // no slots to keep.
  if (oldEnd.y == y && newText.find("\r\n") == std::string::npos) {  // within one line: no copy of the line
    lines.RawReplace(y, change.at.x, int(oldText.size()), newText);
    leaving.clear();
    arriving.clear();
    return true;
  }
  // Both remainders are copied before lines are removed, since the tail usually sits on a line
  // about to go.
  const std::string head = lines.Get(y).substr(0, size_t(change.at.x));
  const std::string tail = lines.Get(oldEnd.y).substr(size_t(oldEnd.x));
  const int removedLines = oldEnd.y - y;
  // Line y itself stays in the list and only gets new text; the lines after it leave, and their
  // slots go into the change.
  leaving = lines.RawRemoveRange(y + 1, removedLines);
  if (removedLines > 0) MoveBookmarksForRemoval(y + 1, removedLines, false);

  std::vector<std::string> pieces = SplitAtBreaks(newText);
  // With a single piece front and back are the same string, so it becomes head + text + tail.
  // Replacing from column 1 of "abc" to column 2 of "def" by "X" leaves one line, "aXf".
  pieces.front() = head + pieces.front();
  pieces.back() += tail;
  lines.RawPut(y, std::move(pieces.front()));
  if (pieces.size() > 1) {
    std::vector<std::string> fresh(std::make_move_iterator(pieces.begin() + 1), std::make_move_iterator(pieces.end()));
    const int added = int(fresh.size());
    lines.RawInsertRange(y + 1, std::move(fresh), std::move(arriving));
    // Runs after the removal has moved the bookmarks, so the indexes already fit the shortened
    // text; a bookmark on line y stays there.
    for (auto& b : bookmarks_)
      if (b >= y + 1) b += added;
  }
  arriving.clear();
  if (removedLines > 0 || pieces.size() > 1) MarkChanged();
  return true;
}

void TAdvCustomMemo::ReplaceRange(TextPos from, TextPos to, std::string_view text, TUndo* step) {
  TextChange change;
  change.at = from;
  change.removed = TextRange(from, to);
  change.inserted = std::string(text);
  if (!ApplyTextChange(change, true)) return;
  // Recorded only after it was applied, because ApplyTextChange stores the removed slots in it.
  // With a null `step` the text changes without an undo record.
  if (step) step->changes.push_back(std::move(change));
}

void TAdvCustomMemo::RemoveWholeLine(int line, TUndo* step) {
  TextChange change;
  change.kind = TextChange::Kind::RemoveLine;
  change.at = {0, line};
  change.removed = ActiveLines().Get(line);
  if (!ApplyTextChange(change, true)) return;
  if (step) step->changes.push_back(std::move(change));
}

// ---- what the line list asks

void TAdvCustomMemo::LineInsertedAt(int index) {
  // A bookmark on the insertion line moves down with its text; empty slots hold -1 and stay below
  // any valid index.
  for (auto& b : bookmarks_)
    if (b >= index) ++b;
  MarkChanged();
}

void TAdvCustomMemo::MoveBookmarksForRemoval(int first, int count, bool deleteLineRule) {
  for (auto& b : bookmarks_) {
    if (b < first) continue;
    if (b >= first + count)
      b -= count;
    else
      b = deleteLineRule ? b - 1 : first - 1;
  }
}

void TAdvCustomMemo::RouteDelete(int index) {
  auto& lines = ActiveLines();
  if (codeFolding_.Enabled()) {
    // The region is taken away while the line still exists, as it is found by line index.
    if (const TLineProp* p = lines.Prop(index)) {
      if (p->regionStart)
        RemoveRegion(index);
      else if (p->insideRegion && p->regionEndCount > 0)
        RemoveRegionEndingAt(index);
    }
  }
  const int x = curX_, y = curY_, count = lines.Count();
  MoveCursorTo(0, index);
  DeleteLine();
  curX_ = count == 1 ? 0 : x;
  curY_ = index < y ? y - 1 : y;
  curY_ = std::clamp(curY_, 0, std::max(0, lines.Count() - 1));
  selStart_ = selEnd_ = prevCursor_ = {curX_, curY_};
}

void TAdvCustomMemo::ListCleared() {
  selStart_ = selEnd_ = prevCursor_ = {};
  curX_ = curY_ = 0;
  regionCount_ = 0;
  MarkChanged();
  Invalidate();
}

void TAdvCustomMemo::ListLoaded() {
  curX_ = curY_ = 0;
  topLine_ = 0;
  // Must come before LinesChanged, which would return at once if loading had left the flag at 0.
  updateFlag_ = 1;
  LinesChanged();
  ScanRegions();
  Invalidate();
}

// ---- saved view

MemoViewState TAdvCustomMemo::SaveViewState() const {
  return {curX_, curY_, LeftCol, topLine_, selStart_.x, selStart_.y, selEnd_.x, selEnd_.y};
}

void TAdvCustomMemo::RestoreViewState(const MemoViewState& s) {
  curX_ = s.curX;
  curY_ = s.curY;
  // Scroll values are assigned directly, so OnTopLeftChanged does not fire; the only event raised
  // here is the cursor change.
  LeftCol = s.leftCol;
  topLine_ = s.topLine;
  selStart_ = {s.selStartX, s.selStartY};
  selEnd_ = {s.selEndX, s.selEndY};
  prevCursor_ = {curX_, curY_};
  MarkChanged();
  CursorChanged();
}

void TAdvCustomMemo::CursorChanged() {
  ++cursorNotifications_;
  BracketMarks = {};
  if (OnCursorChange) OnCursorChange();
  CursorNotified();
}

int TAdvCustomMemo::RowOfLine(int line) {
  if (!codeFolding_.Enabled()) return line;
  // The position just past the last line is no line the map knows, so it is derived: if the last
  // line is in row 6, the answer is 7.
  if (line == ActiveLines().Count()) return rowMap_.RowOfLine(line - 1) + 1;
  return rowMap_.RowOfLine(line);
}

int TAdvCustomMemo::LineOfRow(int row) {
  if (!codeFolding_.Enabled()) return row;
  return rowMap_.LineOfRow(row);
}

// Goes from line to row and back: a line is shown only if its row leads to the same line again,
// which fails for one hidden by a collapsed region.
bool TAdvCustomMemo::LineShown(int line) {
  const int row = RowOfLine(line);
  return row < RowCount() && LineOfRow(row) == line;
}

int TAdvCustomMemo::RowCount() {
  if (!codeFolding_.Enabled()) return ActiveLines().Count();
  return rowMap_.RowCount();
}

// ---- the published control

TAdvMemo::TAdvMemo() {
  DelErase = true;
  ReadOnly = false;
}

bool TAdvMemo::IsWordDelimiter(char c) const {
  if (TAdvCustomMemo::IsWordDelimiter(c)) return true;
  // StylerInUse has to be tested first, as ActiveStyler may be null.
  return StylerInUse() && ActiveStyler()->IsCollectionDelimiter(c);
}

}  // namespace editor
