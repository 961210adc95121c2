// Editing operations of the editor control. Each records one undo step
// holding the exact changes it made.
#include <algorithm>

#include "memo.h"

namespace editor {

namespace {
// Works on its own copy, so the caller's line stays as it was. A text of blanks only comes back
// empty.
std::string TrimRightBlanks(std::string s) {
  while (!s.empty() && IsBlank(s.back())) s.pop_back();
  return s;
}
// Builds a step with the cursor position before the edit and the text it deals with. The caller
// still has to let ReplaceRange record its changes in it, set `end` and pass it to AddStep, in
// that order.
template <class Step>
std::unique_ptr<Step> NewStep(TextPos start, std::string text = {}) {
  auto step = std::make_unique<Step>();
  step->start = start;
  step->text = std::move(text);
  return step;
}
}  // namespace

void TAdvCustomMemo::InsertChar(char c) {
  if (!CanEdit()) return;
  auto& lines = ActiveLines();
  // An empty list first gets one empty line; without it the clamp of curY_ below would give -1.
  if (lines.Count() == 0) lines.RawInsert(0, "");
  if (curY_ >= lines.Count()) curY_ = lines.Count() - 1;
  const TextPos before{curX_, curY_};
  const int length = lines.Length(curY_);
  std::string text(1, c);
  if (c == '\t' && !keepTabs_) {
    // A tab runs to the next tab stop. With a tab size of 4 and the cursor in column 6, k is 4 - 6
    // % 4 = 2, which leads to column 8.
    const int k = tabSize_ - curX_ % tabSize_;
    // When overwriting, a tab that ends within the line only moves the cursor over the text and
    // records no step.
    if (OverwriteMode && curX_ + k <= length) {
      SetCursorColumn(curX_ + k);
      return;
    }
    // An overwriting tab that passes the line's end adds just the blanks missing after the text.
    // With length 3, cursor 2 and tab size 4, k is 2 and 4 - 3 = 1 blank goes in at column 3,
    // leaving the cursor in column 4.
    text.assign(size_t(OverwriteMode ? curX_ + k - std::max(length, curX_) : k), ' ');
    if (OverwriteMode) curX_ = std::max(curX_, length);
  }
  const int at = std::min(curX_, length);
  // The cursor may stand beyond the line's end, and the gap is then filled with blanks. With
  // length 3 and cursor 6, three blanks and the character go in at column 3, and the cursor ends
  // in column 7.
  if (curX_ > length) text = std::string(size_t(curX_ - length), ' ') + text;
  updateFlag_ = 0;
  std::unique_ptr<TUndo> step;
  // Only a character typed over existing text replaces one. At the line's end, and for a tab kept
  // as a character, overwrite mode inserts like insert mode.
  if (OverwriteMode && c != '\t' && curX_ < length) {
    auto over = NewStep<ToverwriteinsertCharUndo>(before, text);
    // The character about to vanish is copied before ReplaceRange changes the line.
    over->overwritten = lines.Get(curY_).substr(size_t(curX_), 1);
    ReplaceRange({curX_, curY_}, {curX_ + 1, curY_}, text, over.get());
    ++curX_;
    step = std::move(over);
  } else {
    step = NewStep<TInsertCharUndo>(before, text);
    ReplaceRange({at, curY_}, {at, curY_}, text, step.get());
    curX_ = at + int(text.size());
  }
  CollapseSelection();
  step->end = {curX_, curY_};
  AddStep(std::move(step));
  updateFlag_ = 1;
  // The view follows the cursor, as a move of the column makes it.
  const int left = LeftCol;
  EnsureCursorVisible();
  if (LeftCol != left) UpdateScrollBars(false);
  Invalidate();
  CursorChanged();
}

void TAdvCustomMemo::InsertTab(bool shift, bool ctrl) {
  if (!CanEdit() || ctrl) return;
  auto& lines = ActiveLines();
  // Smart tabs align with the nearest line above that reaches past the cursor. From the cursor
  // column the scan skips the rest of the word and the blanks after it. With "int  value" above
  // and the cursor in column 1, x passes 3 and stops at 5, so four blanks are put in.
  if (SmartTabs && lines.Count() > 0) {
    int target = -1;
    for (int y = curY_ - 1; y >= 0 && target < 0; --y) {
      const std::string& s = lines.Get(y);
      if (int(s.size()) <= curX_) continue;
      int x = curX_;
      while (x < int(s.size()) && !IsBlank(s[size_t(x)])) ++x;
      while (x < int(s.size()) && IsBlank(s[size_t(x)])) ++x;
      target = x;
    }
    if (target > curX_) {
      const TextPos before{curX_, curY_};
      const std::string fill(size_t(target - curX_), ' ');
      const std::string& s = lines.Get(curY_);
      const int at = std::min(curX_, int(s.size()));
      // Fills the gap when the cursor stands beyond the line's end, so that the text after the
      // fill starts exactly at `target`.
      std::string pad(size_t(curX_ - at), ' ');
      std::string rest = TrimRightBlanks(s.substr(size_t(at)));
      updateFlag_ = 0;
      auto step = NewStep<TInsertCharUndo>(before, fill);
      // The whole tail of the line is replaced, not just the cursor position, because its trailing
      // blanks are dropped in the same change.
      ReplaceRange({at, curY_}, {int(s.size()), curY_}, pad + fill + rest, step.get());
      curX_ = target;
      CollapseSelection();
      step->end = {curX_, curY_};
      AddStep(std::move(step));
      updateFlag_ = 1;
      LinesChanged();
      return;
    }
    // No line above reaches past the cursor, so an ordinary tab is inserted.
    InsertChar('\t');
    Invalidate();
    return;
  }
  // Going back by a tab moves only the cursor, by a full tab size and not to a stop, and leaves
  // the text alone.
  if (shift) {
    SetCursorColumn(std::max(0, curX_ - tabSize_));
    return;
  }
  InsertChar('\t');
  Invalidate();
}

// Returns the leading blanks of the cursor line, but no more than stand before the cursor. In a
// line indented by four, a cursor in column 2 gives two blanks, so a break inside the indent
// doesn't deepen it.
std::string TAdvCustomMemo::GetAutoIndent() const {
  if (!AutoIndent) return {};
  const std::string& s = ActiveLines().Get(curY_);
  size_t n = 0;
  while (n < s.size() && int(n) < curX_ && IsBlank(s[n])) ++n;
  return s.substr(0, n);
}

void TAdvCustomMemo::InsertLineBreak() {
  if (!CanEdit()) return;
  auto& lines = ActiveLines();
  updateFlag_ = 0;
  if (lines.Count() == 0) lines.RawInsert(0, "");
  if (curY_ >= lines.Count()) curY_ = lines.Count() - 1;
  const TextPos before{curX_, curY_};
  // The indent and the rest of the line are copied out here, before ReplaceRange changes the line
  // they come from.
  const std::string indent = GetAutoIndent();
  const std::string& s = lines.Get(curY_);
  const int at = std::min(curX_, int(s.size()));
  std::string rest = TrimRightBlanks(s.substr(size_t(at)));
  if (AutoIndent && !indent.empty()) {
    // Blanks that followed the cursor give way to the indent; otherwise both would add up and push
    // the text too far right.
    const size_t text = rest.find_first_not_of(' ');
    rest.erase(0, text == std::string::npos ? rest.size() : text);
  }
  // Trailing blanks of the line left behind go as the cursor leaves it.
  int keep = at;
  if (TrimTrailingSpaces)
    while (keep > 0 && IsBlank(s[size_t(keep - 1)])) --keep;
  // A collapsed region starting here is opened first, so that the new line below its start is not
  // hidden with the cursor on it.
  if (codeFolding_.Enabled() && IsRegionStart(curY_) && !IsRegionExpanded(curY_)) SetRegionExpanded(curY_, true);
  auto step = NewStep<TInsertCharUndo>(before, "\r" + indent);
  // Break, indent and rest go in as one change. For "    x" with the cursor in column 4, auto
  // indent and trimming on, `keep` is 0 and the result is an empty line followed by "    x".
  ReplaceRange({keep, curY_}, {int(s.size()), curY_}, "\r\n" + indent + rest, step.get());
  curY_ += 1;
  curX_ = int(indent.size());
  if (ActiveLineAtCursor) ActiveLine = curY_;
  CollapseSelection();
  step->end = {curX_, curY_};
  AddStep(std::move(step));
  updateFlag_ = 1;
  LinesChanged();
  CursorChanged();
}

// Removes the character before the cursor, or joins the line to the previous one at column 0, and
// records a step starting at `undoPos`. It leaves updateFlag_ and the LinesChanged call to its
// callers, which may run it several times in a row.
void TAdvCustomMemo::DeleteBeforeCursor(TextPos undoPos) {
  auto& lines = ActiveLines();
  const int length = lines.Length(curY_);
  if (curX_ > length) {
    --curX_;  // beyond the line's end only the cursor moves
    CollapseSelection();
    return;
  }
  auto step = NewStep<TDeleteCharUndo>(undoPos);
  step->backward = true;
  if (curX_ > 0) {
    step->text = lines.Get(curY_).substr(size_t(curX_ - 1), 1);
    ReplaceRange({curX_ - 1, curY_}, {curX_, curY_}, "", step.get());
    --curX_;
  } else {
    // At the very start of the text nothing can be removed; the step made above is dropped without
    // reaching the history.
    if (curY_ == 0) return;
    const int previous = curY_ - 1;
    // The old length of the previous line is where the two texts meet, so it has to be read before
    // the join.
    const TextPos joinAt{lines.Length(previous), previous};
    step->text = "\r";
    ReplaceRange(joinAt, {0, curY_}, "", step.get());
    curX_ = joinAt.x;
    curY_ = previous;
    ScanRegions();
  }
  CollapseSelection();
  step->end = {curX_, curY_};
  AddStep(std::move(step));
}

void TAdvCustomMemo::BackspaceChar() {
  if (!CanEdit()) return;
  auto& lines = ActiveLines();
  if (lines.Count() == 0) return;
  // A cursor below the last line is only brought back to the end of the text; nothing is deleted
  // by this call.
  if (curY_ >= lines.Count()) {
    curY_ = lines.Count() - 1;
    curX_ = lines.Length(curY_);
    CollapseSelection();
    return;
  }
  const std::string& s = lines.Get(curY_);
  const int before = std::min(curX_, int(s.size()));
  // True when nothing but spaces stands before the cursor. A line of spaces only gives npos, which
  // is greater than any column, so it passes too.
  const bool onlySpaces = s.find_first_not_of(' ') >= size_t(before);
  if (SmartTabs && curX_ >= 2 && onlySpaces) {
    int target = 0;
    for (int y = curY_ - 1; y >= 0; --y) {
      // Looks upwards for the start of a word left of the cursor. With "    foo(a)" above and the
      // cursor in column 8, x starts at 6, on the word, and runs back to 4, so four blanks go.
      // Lines too short, or blank up to there, are passed over, and with none left the target is
      // column 0.
      const std::string& above = lines.Get(y);
      if (int(above.size()) <= curX_ - 1) continue;
      int x = curX_ - 2;
      while (x >= 0 && IsBlank(above[size_t(x)])) --x;
      if (x < 0) continue;
      while (x > 0 && !IsBlank(above[size_t(x - 1)])) --x;
      target = x;
      break;
    }
    // With the cursor beyond the line's end the target can lie past the text. Then there are no
    // blanks to remove, and the plain backspace below moves the cursor by one.
    if (target < before) {
      updateFlag_ = 0;
      auto step = NewStep<TDeleteCharUndo>({curX_, curY_}, std::string(size_t(before - target), ' '));
      step->backward = true;
      ReplaceRange({target, curY_}, {before, curY_}, "", step.get());
      curX_ = target;
      CollapseSelection();
      step->end = {curX_, curY_};
      AddStep(std::move(step));
      updateFlag_ = 1;
      LinesChanged();
      return;
    }
  }
  if (codeFolding_.Enabled() && curX_ == 0 && curY_ > 0) {
    // The line joined to must be visible: expand the region before the
    // cursor and every region around the previous line.
    for (int previous : {LineOfRow(RowOfLine(curY_) - 1), curY_ - 1})
      if (IsRegionStart(previous) && !IsRegionExpanded(previous)) SetRegionExpanded(previous, true);
    ExpandParents(curY_ - 1);
    FoldRescanPending = false;
  }
  updateFlag_ = 0;
  DeleteBeforeCursor({curX_, curY_});
  updateFlag_ = 1;
  LinesChanged();
  CursorChanged();
}

// Deletes the character at the cursor, or joins the next line when the cursor is at or past the
// line's end. An `undoX` of -1 means a forward deletion that starts at the cursor; any other value
// gives the step its start position and marks it as backward.
void TAdvCustomMemo::DeleteChar(int undoX, int undoY) {
  if (!CanEdit()) return;
  auto& lines = ActiveLines();
  updateFlag_ = 0;
  CollapseSelection();
  const TextPos before{curX_, curY_};
  const int length = lines.Length(curY_);
  auto step = NewStep<TDeleteCharUndo>(undoX == -1 ? before : TextPos{undoX, undoY});
  step->backward = undoX != -1;
  if (LineExists(curY_) && curX_ < length) {
    step->text = lines.Get(curY_).substr(size_t(curX_), 1);
    ReplaceRange({curX_, curY_}, {curX_ + 1, curY_}, "", step.get());
  } else if (LineExists(curY_ + 1)) {
    // The line joined in must be visible.
    if (codeFolding_.Enabled() && IsRegionStart(curY_) && !IsRegionExpanded(curY_)) SetRegionExpanded(curY_, true);
    step->text = "\r";
    ReplaceRange({length, curY_}, {0, curY_ + 1}, "", step.get());
    ScanRegions();
  }
  // At the end of the last line nothing changed, and no empty step goes into the history.
  if (!step->changes.empty()) {
    step->end = {curX_, curY_};
    AddStep(std::move(step));
  }
  updateFlag_ = 1;
  LinesChanged();
  CursorChanged();
}

void TAdvCustomMemo::DeleteWordBack() {
  if (!CanEdit()) return;
  auto& lines = ActiveLines();
  if (!LineExists(curY_)) return;
  // A copy, since the loop edits the line. Its columns stay right for the test below because only
  // characters at or after curX_ have been removed.
  const std::string s = lines.Get(curY_);
  const int line = curY_;
  updateFlag_ = 0;
  if (curX_ > int(s.size())) curX_ = int(s.size());
  // The body runs before the test, so a space right before the cursor goes along with the word in
  // front of it. From the end of "foo bar" the loop removes "bar" and stops at column 4, where a
  // space precedes the cursor. At column 0 it joins the lines once and ends, as curY_ has changed.
  // Each pass records its own step.
  do {
    const TextPos at{curX_, curY_};
    if (curX_ == 0 && curY_ == 0) break;
    DeleteBeforeCursor(at);
  } while (curY_ == line && curX_ > 0 && s[size_t(curX_ - 1)] != ' ');
  updateFlag_ = 1;
  LinesChanged();
  CursorChanged();
}

void TAdvCustomMemo::DeleteLine() {
  if (!CanEdit()) return;
  auto& lines = ActiveLines();
  if (lines.Count() == 0) return;
  curY_ = std::clamp(curY_, 0, lines.Count() - 1);
  ClearErrorMarks(curY_);
  auto step = NewStep<TDeleteLineUndo>({curX_, curY_}, lines.Get(curY_));
  curX_ = 0;
  // The only line is emptied and not removed, so the list keeps a line for the cursor.
  if (lines.Count() == 1) {
    ReplaceRange({0, 0}, {lines.Length(0), 0}, "", step.get());
  } else if (curY_ == lines.Count() - 1) {
    // Removing the last line leaves nothing below to move up, so the cursor goes to the line
    // above.
    --curY_;
    RemoveWholeLine(curY_ + 1, step.get());
  } else {
    RemoveWholeLine(curY_, step.get());
  }
  CollapseSelection();
  Invalidate();
  step->end = {curX_, curY_};
  AddStep(std::move(step));
}

void TAdvCustomMemo::DeleteSelection(bool repaint) {
  if (!CanEdit()) return;
  auto& lines = ActiveLines();
  auto& undo = ActiveUndo();
  if (!HasSelection()) return;
  TextPos s = selStart_, e = selEnd_;
  // The selection may have been made backwards; from here on `s` is the earlier end.
  if (Before(e, s)) std::swap(s, e);
  // A selection that no longer fits the text is dropped without deleting anything or recording a
  // step.
  if (e.y >= lines.Count() || s.y < 0 || lines.Count() == 0) {
    selStart_ = selEnd_ = {};
    return;
  }
  s.x = std::clamp(s.x, 0, lines.Length(s.y));
  e.x = std::clamp(e.x, 0, lines.Length(e.y));
  undo.SetLocked(true);
  // The selected text is copied into the step before ReplaceRange removes it.
  auto step = NewStep<TDeleteBufUndo>({curX_, curY_}, TextRange(s, e));
  step->selStart = s;
  step->selEnd = e;
  updateFlag_ = 0;
  curX_ = s.x;
  curY_ = s.y;
  ReplaceRange(s, e, "", step.get());
  if (OnSelectionChange) OnSelectionChange();
  if (repaint) Invalidate();
  updateFlag_ = 1;
  LinesChanged();
  // The history stays locked through the change and its notifications and is released before the
  // finished step is added.
  undo.SetLocked(false);
  step->end = s;
  AddStep(std::move(step));
  CollapseSelection();
  ClearErrorMarks(curY_);
}

void TAdvCustomMemo::InsertTextAtCursor(std::string_view text) {
  if (!CanEdit()) return;
  auto& lines = ActiveLines();
  // The deletion records its own step, so pasting over a selection here makes two;
  // ReplaceSelection makes one.
  if (HasSelection()) DeleteSelection(false);
  if (lines.Count() == 0) lines.RawInsert(0, "");
  curY_ = std::clamp(curY_, 0, lines.Count() - 1);
  // Read after the deletion, which has moved the cursor to the start of the selection.
  const TextPos before{curX_, curY_};
  const int at = std::min(curX_, lines.Length(curY_));
  auto step = NewStep<TPasteUndo>(before, std::string(text));
  updateFlag_ = 0;
  ReplaceRange({at, curY_}, {at, curY_}, text, step.get());
  const TextPos end = EndOfText({at, curY_}, text);
  curX_ = end.x;
  curY_ = end.y;
  updateFlag_ = 1;
  if (end.y != before.y) LinesChanged();
  CollapseSelection();
  step->end = end;
  AddStep(std::move(step));
  Invalidate();
  CursorChanged();
}

// Replaces the selection by `text` in a single step. With no selection, or one that doesn't fit
// the text, it falls back to inserting at the cursor.
void TAdvCustomMemo::ReplaceSelection(std::string_view text) {
  if (!CanEdit()) return;
  auto& lines = ActiveLines();
  TextPos s = selStart_, e = selEnd_;
  if (Before(e, s)) std::swap(s, e);
  if (!HasSelection() || e.y >= lines.Count() || s.y < 0) {
    InsertTextAtCursor(text);
    return;
  }
  s.x = std::clamp(s.x, 0, lines.Length(s.y));
  e.x = std::clamp(e.x, 0, lines.Length(e.y));
  auto step = NewStep<TPasteUndo>({curX_, curY_}, std::string(text));
  updateFlag_ = 0;
  ReplaceRange(s, e, text, step.get());
  const TextPos end = EndOfText(s, text);
  curX_ = end.x;
  curY_ = end.y;
  updateFlag_ = 1;
  LinesChanged();
  CollapseSelection();
  step->end = end;
  AddStep(std::move(step));
  Invalidate();
  CursorChanged();
}

void TAdvCustomMemo::ReplaceAllAsEdit(const std::vector<std::string>& texts) {
  if (!CanEdit()) return;
  const TextPos cursor{0, curY_};
  const auto& lines = ActiveLines();
  std::string text;
  // Breaks go only between the lines. One after the last would leave an extra empty line at the
  // end.
  for (size_t i = 0; i < texts.size(); ++i) text += (i > 0 ? "\r\n" : "") + texts[i];
  if (lines.Count() > 0) SetSelection({0, 0}, {lines.Length(lines.Count() - 1), lines.Count() - 1});
  ReplaceSelection(text);
  // The replacement leaves the cursor at the end of the new text; it goes back to its old line, or
  // to the last one if the text became shorter.
  MoveCursorTo(0, std::min(cursor.y, std::max(lines.Count() - 1, 0)));
}

// Shifts the lines right for a positive `amount` and left for a negative one, all in one step. The
// range may come in either order and is cut to the existing lines; in an empty list `last` becomes
// -1 and nothing happens.
void TAdvCustomMemo::IndentLines(int first, int last, int amount) {
  if (!CanEdit()) return;
  auto& lines = ActiveLines();
  if (first > last) std::swap(first, last);
  first = std::max(first, 0);
  last = std::min(last, lines.Count() - 1);
  auto step = NewStep<TIndentUndo>({curX_, curY_});
  step->amount = amount;
  step->firstLine = first;
  step->lastLine = last;
  updateFlag_ = 0;
  for (int y = first; y <= last; ++y) {
    const std::string& s = lines.Get(y);
    if (amount > 0) {
      // With tabs kept, one tab is inserted per line whatever the amount.
      ReplaceRange({0, y}, {0, y}, keepTabs_ ? std::string("\t") : std::string(size_t(amount), ' '), step.get());
    } else if (keepTabs_ && !s.empty() && s[0] == '\t') {
      ReplaceRange({0, y}, {1, y}, "", step.get());
    } else {
      // Takes away no more spaces than the line starts with: an amount of -4 turns "  x" into "x".
      int n = 0;
      while (n < -amount && n < int(s.size()) && s[size_t(n)] == ' ') ++n;
      if (n > 0) ReplaceRange({0, y}, {n, y}, "", step.get());
    }
  }
  step->end = {curX_, curY_};
  if (!step->changes.empty()) AddStep(std::move(step));
  updateFlag_ = 1;
  Invalidate();
}

void TAdvCustomMemo::SetLines(const std::vector<std::string>& source) {
  // Trimming works on a copy, as the caller's lines are const. For a line of spaces only, npos + 1
  // wraps to 0 and the whole line is erased.
  std::vector<std::string> copy = source;
  if (TrimTrailingSpaces)
    for (auto& line : copy) line.erase(line.find_last_not_of(' ') + 1);
  ActiveLines().Assign(copy);
  if (OnSelectionChange) OnSelectionChange();
  Invalidate();
}

}  // namespace editor
