// Cursor, selection and words of the editor control.
#include <algorithm>

#include "memo.h"

namespace editor {

// Moves the text cursor, keeps the selection in step with it and cuts words and selected text out
// of the lines. The key movements note where the cursor starts, go through SetCursorLine and then
// SetCursorColumn, and finish with ExtendSelection or CollapseSelection. The line goes first
// because a column is checked against the line the cursor is on. Both setters scroll the view and
// raise the change events, and both can edit text: one pads a short line, the other trims the line
// being left. prevCursor_ links one movement to the next, since Shift extends a selection only if
// the cursor still stands there.
void TAdvCustomMemo::SetCursorColumn(int a) {
  if (a == curX_) return;
  auto& lines = ActiveLines();
  // Stepping left from column 0 arrives here as -1 and lands at the end of the row above; on the
  // first row it stays at 0.
  if (a < 0) {
    const int row = RowOfLine(curY_);
    if (row > 0) {
      SetCursorLine(LineOfRow(row - 1));
      a = lines.Length(curY_);
    } else {
      a = 0;
    }
  }
  if (lines.Count() == 0) a = 0;
  if (LineExists(curY_)) {
    // The old value is put back afterwards instead of a fixed 1, because MoveCursor calls this
    // with the flag already at 0.
    const uint8_t saved = updateFlag_;
    updateFlag_ = 0;
    const int length = lines.Length(curY_);
    const int compared = a > LongestLine() ? length : IndexToDisplayColumn(length, curY_);
    if (a > LongestLine()) LeftCol = std::max(0, a - visibleColumns_);
    if (a <= compared) {
      curX_ = a;
    } else if (AutoExpand) {
      // The padding is an edit of its own, so that undo gives the exact text back.
      TextPos end{length, curY_};
      // With no tabs, a line of 3 characters and a target column of 6 gets three spaces at its
      // end. The step's start is the cursor before the move and its end the cursor after it, so
      // the end is filled in only once curX_ has changed.
      auto step = std::make_unique<TInsertCharUndo>();
      step->start = {curX_, curY_};
      step->text = std::string(size_t(a - compared), ' ');
      ReplaceRange(end, end, step->text, step.get());
      curX_ = a;
      step->end = {curX_, curY_};
      if (!ActiveUndo().Replaying() && !ActiveUndo().CanRedo()) AddStep(std::move(step));
    } else {
      // Without AutoExpand the cursor cannot go beyond the end of the line.
      curX_ = compared;
    }
    updateFlag_ = saved;
  } else {
    curX_ = std::max(0, a);
  }
  EnsureCursorVisible();
  UpdateScrollBars(false);
  if (OnStatusChange) OnStatusChange();
  CursorChanged();
  if (OnColumnChange) OnColumnChange(curX_);
}

// Leaves curX_ as it was, so a caller that changes line must also see that the column suits the
// new one. The number is clamped to the existing lines, and an empty text first gets one empty
// line to stand on.
void TAdvCustomMemo::SetCursorLine(int n) {
  if (n == curY_) return;
  auto& lines = ActiveLines();
  if (lines.Count() == 0) lines.RawInsert(0, "");
  n = std::clamp(n, 0, lines.Count() - 1);
  if (ActiveLineAtCursor) ActiveLine = n;
  const int left = curY_;
  curY_ = n;
  const uint8_t saved = updateFlag_;
  updateFlag_ = 0;
  // Trimming waits until the cursor has left the line, so blanks being typed at its end survive.
  // It is skipped during undo or redo, and while steps can still be redone.
  if (LineExists(left) && TrimTrailingSpaces && !ActiveUndo().Replaying() && !ActiveUndo().CanRedo()) {
    std::string trimmed = GetLineTrimmed(left);
    if (trimmed.size() < lines.Get(left).size()) {
      // Trimming is recorded, so that undo gives the exact text back.
      auto step = std::make_unique<TDeleteCharUndo>();
      // For "ab" followed by two spaces the trimmed size is 2, so the step holds the two spaces
      // and starts at column 2.
      step->start = step->end = {int(trimmed.size()), left};
      step->text = lines.Get(left).substr(trimmed.size());
      ReplaceRange({int(trimmed.size()), left}, {lines.Length(left), left}, "", step.get());
      AddStep(std::move(step));
    }
  }
  updateFlag_ = saved;
  EnsureCursorVisible();
  UpdateScrollBars(false);
  if (OnStatusChange) OnStatusChange();
  CursorChanged();
  if (ActiveLineAtCursor && OnActiveLineChange) OnActiveLineChange(n);
  // A pending fold scan is held back until the cursor changes line; the flag is cleared only after
  // the scan.
  if (FoldRescanPending) {
    ScanRegions();
    FoldRescanPending = false;
  }
}

void TAdvCustomMemo::MoveCursorTo(int column, int line) {
  const TextPos before{curX_, curY_};
  const int notified = cursorNotifications_;
  CollapseSelection();
  // Dropping the old column first keeps it from being applied to the new line while SetCursorLine
  // runs.
  curX_ = 0;
  SetCursorLine(line);
  SetCursorColumn(column);
  // Moving to column 0 of the same line runs neither setter; it is still a
  // cursor change.
  if (notified == cursorNotifications_ && !(before == TextPos{curX_, curY_})) {
    if (OnStatusChange) OnStatusChange();
    CursorChanged();
    if (OnColumnChange) OnColumnChange(curX_);
  }
}

std::string TAdvCustomMemo::GetLineTrimmed(int line) const {
  std::string s = ActiveLines().Get(line);
  // When the next line continues this one, the blanks at the end lie inside a longer unwrapped
  // line and must stay.
  if (IsWrappedLine(line + 1)) return s;
  while (!s.empty() && IsBlank(s.back())) s.pop_back();
  return s;
}

int TAdvCustomMemo::GetFirstVisibleLine() const {
  return std::max(0, std::min(topLine_, ActiveLines().Count() - 1));
}

// Puts both ends of the selection and prevCursor_ on the cursor, so a following Shift movement
// starts from here. The event is raised only if something was selected.
void TAdvCustomMemo::CollapseSelection() {
  const bool had = HasSelection();
  selStart_ = selEnd_ = prevCursor_ = {curX_, curY_};
  if (!had) return;
  if (OnSelectionChange) OnSelectionChange();
  Invalidate();
}

// Moves only selEnd_; selStart_ stays as the anchor. The end may therefore come before the start,
// and readers such as GetSelText have to order the two.
void TAdvCustomMemo::ExtendSelection() {
  Invalidate();
  selEnd_ = prevCursor_ = {curX_, curY_};
  if (OnSelectionChange) OnSelectionChange();
}

void TAdvCustomMemo::SelectAll() {
  const auto& lines = ActiveLines();
  selStart_ = {0, 0};
  selEnd_ = lines.Count() > 0 ? TextPos{lines.Length(lines.Count() - 1), lines.Count() - 1} : TextPos{};
  Invalidate();
  if (OnSelectionChange) OnSelectionChange();
}

// Counts two characters for each line break, matching the CR LF that GetSelText writes, and none
// where a line is only wrapped. With "abc" and "de", column 1 of the second line is 3 + 2 + 1 = 6.
int TAdvCustomMemo::PosToOffset(int column, int line) const {
  const auto& lines = ActiveLines();
  int offset = 0;
  for (int i = 0; i < line && i < lines.Count(); ++i) {
    offset += lines.Length(i);
    if (!IsWrappedLine(i + 1)) offset += 2;
  }
  return offset + std::min(std::max(column, 0), lines.Length(line));
}

// The reverse of PosToOffset. With "abc" and "de", offset 3 is the end of the first line, 4 falls
// inside the break and gives column 4, and 5 is the start of the second line. An offset beyond the
// text gives a default position.
TextPos TAdvCustomMemo::OffsetToPos(int offset) const {
  const auto& lines = ActiveLines();
  int lineStart = 0;
  for (int i = 0; i < lines.Count(); ++i) {
    int span = lines.Length(i) + (IsWrappedLine(i + 1) ? 0 : 2);
    if (lineStart + span > offset) return {offset - lineStart, i};
    lineStart += span;
  }
  return {};
}

int TAdvCustomMemo::GetSelStart() const {
  if (ActiveLines().Count() == 0) return 0;
  TextPos start = Before(selEnd_, selStart_) ? selEnd_ : selStart_;
  return PosToOffset(start.x, start.y);
}

void TAdvCustomMemo::SetSelStart(int offset) {
  // The length has to be read before selStart_ changes, as it is worked out from the current
  // selection.
  const int length = GetSelLength();
  selStart_ = OffsetToPos(offset);
  selEnd_ = OffsetToPos(offset + length);
  Invalidate();
}

void TAdvCustomMemo::SetSelLength(int length) {
  selEnd_ = OffsetToPos(GetSelStart() + length);
  Invalidate();
}

std::string TAdvCustomMemo::GetSelText() const {
  const auto& lines = ActiveLines();
  if (lines.Count() == 0 || !HasSelection()) return {};
  TextPos s = selStart_, e = selEnd_;
  if (Before(e, s)) std::swap(s, e);
  if (e.y >= lines.Count()) return {};
  if (s.y < 0) s = {0, 0};
  // Clamps both columns to the line, since a selection end may lie beyond the text.
  auto part = [](const std::string& text, int from, int to) {
    from = std::clamp(from, 0, int(text.size()));
    to = std::clamp(to, from, int(text.size()));
    return text.substr(size_t(from), size_t(to - from));
  };
  if (s.y == e.y) return part(lines.Get(s.y), s.x, e.x);
  std::string out = part(lines.Get(s.y), s.x, lines.Length(s.y));
  // Selecting from column 1 of "abc" to column 2 of "def" gives "bc", a line break and "de"; a
  // wrapped line is joined on without the break.
  for (int y = s.y + 1; y <= e.y; ++y) {
    if (!IsWrappedLine(y)) out += "\r\n";
    out += y == e.y ? part(lines.Get(y), 0, e.x) : lines.Get(y);
  }
  return out;
}

bool TAdvCustomMemo::IsWordDelimiter(char c) const { return c == '\t' || c == ' '; }

// Splits finer than IsWordDelimiter: "a.b" is one word but two tokens.
bool TAdvCustomMemo::IsTokenDelimiter(char c) const {
  switch (c) {
    case ' ': case '"': case '\'': case '(': case ')': case ',': case '-': case '.':
    case ':': case ';': case '<': case '=': case '>': case '[': case ']':
      return true;
    default:
      return false;
  }
}

bool TAdvCustomMemo::IsWordSeparator(char c) const {
  if (StylerInUse()) {
    const std::string* symbols = ActiveStyler()->FirstSymbols();
    // A styler without such symbols separates nothing, which leaves Ctrl+Left and Ctrl+Right only
    // the change from blank to text to stop at.
    return symbols && symbols->find(c) != std::string::npos;
  }
  return c == ' ';
}

// Widens from the column in both directions until the delimiter test succeeds. In "foo bar" column
// 3 gives "foo" and column 4 gives "bar"; between two blanks the result is empty. A column equal
// to the line's length is valid.
std::string TAdvCustomMemo::WordAround(int column, int line, bool (TAdvCustomMemo::*delimiter)(char) const) const {
  const auto& lines = ActiveLines();
  if (!LineExists(line) || column < 0 || column > lines.Length(line)) return {};
  const std::string& s = lines.Get(line);
  int b = column, e = column;
  while (b > 0 && !(this->*delimiter)(s[size_t(b - 1)])) --b;
  while (e < int(s.size()) && !(this->*delimiter)(s[size_t(e)])) ++e;
  return s.substr(size_t(b), size_t(e - b));
}

std::string TAdvCustomMemo::GetWordAroundCursor(int& start) const {
  start = 0;
  const auto& lines = ActiveLines();
  if (lines.Count() == 0) return {};
  const int line = std::min(curY_, lines.Count() - 1);
  if (curX_ > lines.Length(line)) return {};
  const std::string& s = lines.Get(line);
  int b = curX_;
  while (b > 0 && !IsWordDelimiter(s[size_t(b - 1)])) --b;
  // The start is counted from 1, so 0 is left to mean that there is no text or that the cursor is
  // past the end of the line.
  start = b + 1;
  return WordAround(curX_, line, &TAdvCustomMemo::IsWordDelimiter);
}

std::string TAdvCustomMemo::GetWordAtCursor() const {
  int start;
  return GetWordAroundCursor(start);
}

// Takes only what lies left of the cursor: in "foo bar" at column 5 it is "b". RunChecker relies
// on this, replacing exactly that many characters before the cursor.
std::string TAdvCustomMemo::GetWordBeforeCursor() const {
  const std::string& s = ActiveLines().Get(curY_);
  int e = std::min(curX_, int(s.size()));
  int b = e;
  while (b > 0 && !IsWordDelimiter(s[size_t(b - 1)])) --b;
  return s.substr(size_t(b), size_t(e - b));
}

std::string TAdvCustomMemo::GetWordAt(int column, int line) const {
  return WordAround(column, line, &TAdvCustomMemo::IsWordDelimiter);
}

std::string TAdvCustomMemo::GetTokenAt(int column, int line) const {
  return WordAround(column, line, &TAdvCustomMemo::IsTokenDelimiter);
}

std::string TAdvCustomMemo::GetCompletionWord() const {
  const std::string& s = ActiveLines().Get(curY_);
  if (curX_ > int(s.size())) return {};
  // Dots do not stop the scan, so a name like "obj.item" comes back whole.
  auto stop = [](char c) { return c == ' ' || c == '(' || c == ')'; };
  int b = curX_, e = curX_;
  while (b > 0 && !stop(s[size_t(b - 1)])) --b;
  while (e < int(s.size()) && !stop(s[size_t(e)])) ++e;
  return s.substr(size_t(b), size_t(e - b));
}

// A tab advances to the next multiple of tabSize_, which must not be 0. With size 4 and "a", tab,
// "b", the indexes 1, 2 and 3 give columns 1, 4 and 5. Positions past the end count one column
// each.
int TAdvCustomMemo::IndexToDisplayColumn(int index, int line) const {
  if (!keepTabs_) return index;
  const std::string& s = ActiveLines().Get(line);
  int column = 0;
  for (int i = 0; i < index; ++i) {
    if (i < int(s.size()) && s[size_t(i)] == '\t')
      column = (column / tabSize_ + 1) * tabSize_;
    else
      ++column;
  }
  return column;
}

// A column inside a tab gives the index after it: with size 4 and a tab following "a", column 2
// gives index 2. The result can exceed the line's length, so MoveUp and MoveDown clamp it.
int TAdvCustomMemo::DisplayColumnToIndex(int column, int line) const {
  if (column < 0) return 0;
  if (!keepTabs_) return column;
  const std::string& s = ActiveLines().Get(line);
  int index = 0, display = 0;
  while (display < column) {
    display = index < int(s.size()) && s[size_t(index)] == '\t' ? (display / tabSize_ + 1) * tabSize_ : display + 1;
    ++index;
  }
  return index;
}

void TAdvCustomMemo::MoveCursor(int dx, int dy, bool shift, bool ctrl) {
  const TextPos before{curX_, curY_};
  // If the cursor was moved some other way since the last selection change, Shift does not extend
  // the old selection.
  const bool extend = shift && before == prevCursor_;
  auto& lines = ActiveLines();
  if (ctrl && dx != 0) {
    updateFlag_ = 0;
    const std::string& s = lines.Get(curY_);
    const int trimmed = int(GetLineTrimmed(curY_).size());
    int x = curX_;
    if (dx < 0) {
      // In "foo bar" with blanks as separators, column 7 walks back to 4, just after the blank.
      // From column 0 this gives -1, which SetCursorColumn turns into the end of the row above.
      --x;
      while (x > 0 && x <= trimmed && !IsWordSeparator(s[size_t(x - 1)]) &&
             !(x > 1 && IsBlank(s[size_t(x - 1)]) && !IsBlank(s[size_t(x)])))
        --x;
      SetCursorColumn(x);
    } else {
      ++x;
      while (x < trimmed && !IsWordSeparator(s[size_t(x - 1)]) &&
             !(IsBlank(s[size_t(x - 1)]) && !IsBlank(s[size_t(x)])))
        ++x;
      const int next = LineOfRow(RowOfLine(curY_) + 1);
      // In "foo bar" the stops are 4 and then 7; one more step makes x 8, beyond the trimmed text,
      // and goes to the next row. On the last row the cursor stays at 7.
      if (x > trimmed && next < lines.Count() && next != curY_) {
        SetCursorLine(next);
        SetCursorColumn(0);
      } else {
        SetCursorColumn(std::min(x, std::max(trimmed, curX_)));
      }
    }
    updateFlag_ = 1;
  } else if (dx > 0 && lines.Length(curY_) < curX_ + dx && !AutoExpand) {
    // Stepping right past the end goes to the start of the next row; on the last row nothing
    // moves.
    const int next = LineOfRow(RowOfLine(curY_) + 1);
    if (next < lines.Count() && next != curY_) {
      SetCursorLine(next);
      SetCursorColumn(0);
    }
  } else {
    const int oldLine = curY_;
    const int target = dy == 0 ? curY_ : LineOfRow(RowOfLine(curY_) + dy);
    if (target < topLine_) topLine_ = std::max(0, target);
    SetCursorLine(target);
    int column = curX_ + dx;
    // With tabs kept, equal indexes on two lines may stand at different columns, so the display
    // column is carried over instead.
    if (keepTabs_ && dy != 0) column = DisplayColumnToIndex(IndexToDisplayColumn(column, oldLine), curY_);
    if (!AutoExpand && lines.Length(curY_) < curX_) column = std::max(0, lines.Length(curY_) - 1);
    SetCursorColumn(column);
  }
  if (dx != 0) GoalColumn = IndexToDisplayColumn(curX_, curY_);
  extend ? ExtendSelection() : CollapseSelection();
}

// Aims for GoalColumn, the display column last chosen sideways, so passing a short line does not
// lose it. The value is saved and restored around MoveCursor.
void TAdvCustomMemo::MoveUp(bool shift) {
  if (GoalColumn == kGoalUnset) GoalColumn = IndexToDisplayColumn(curX_, curY_);
  const int goal = GoalColumn;
  MoveCursor(0, -1, shift);
  GoalColumn = goal;
  if (LineExists(curY_) && IndexToDisplayColumn(curX_, curY_) < goal) {
    const bool selecting = shift && HasSelection();
    // MoveCursor stops one short of the end of a shorter line. With goal 10, no tabs and a line of
    // 4 characters, it leaves column 3 and this moves on to 4.
    SetCursorColumn(std::min(DisplayColumnToIndex(goal, curY_), ActiveLines().Length(curY_)));
    selecting ? ExtendSelection() : CollapseSelection();
  }
}

void TAdvCustomMemo::MoveDown(bool shift) {
  if (GoalColumn == kGoalUnset) GoalColumn = IndexToDisplayColumn(curX_, curY_);
  const int goal = GoalColumn;
  MoveCursor(0, 1, shift);
  GoalColumn = goal;
  if (LineExists(curY_) && IndexToDisplayColumn(curX_, curY_) < goal) {
    const bool selecting = shift && HasSelection();
    SetCursorColumn(std::min(DisplayColumnToIndex(goal, curY_), ActiveLines().Length(curY_)));
    selecting ? ExtendSelection() : CollapseSelection();
  }
}

void TAdvCustomMemo::MovePage(int direction, bool shift, bool ctrl) {
  // The line height is a divisor below.
  if (lineHeight_ == 0) return;
  const TextPos before{curX_, curY_};
  const bool extend = shift && before == prevCursor_;
  auto& lines = ActiveLines();
  if (ctrl) {
    if (direction <= 0) {
      SetCursorLine(0);
      SetCursorColumn(0);
    } else {
      SetCursorLine(lines.Count() - 1);
      SetCursorColumn(lines.Length(curY_));
    }
  } else {
    // One row less than fits, so that a row of the old page stays in view: 240 pixels at 16 per
    // line give 14 rows.
    const int rows = std::max(1, textAreaHeight_ / lineHeight_ - 1);
    SetCursorLine(LineOfRow(std::max(0, RowOfLine(curY_) + direction * rows)));
    if (curX_ > lines.Length(curY_)) SetCursorColumn(lines.Length(curY_));
  }
  SetTopLine(curY_);
  extend ? ExtendSelection() : CollapseSelection();
}

void TAdvCustomMemo::MoveHome(bool shift, bool ctrl) {
  const TextPos before{curX_, curY_};
  const bool extend = shift && before == prevCursor_;
  if (ctrl) SetCursorLine(0);
  const std::string& s = ActiveLines().Get(curY_);
  const int length = int(s.size());
  int column = 0;
  if (EnhancedHomeKey) {
    // With four blanks before "foo", Home from column 6 stops at 4, the first character, and Home
    // from 4 goes to 0. The scan stays left of the cursor, and the length is tested before s[i] so
    // that an empty line is not read.
    int i = 0;
    while (i < curX_ - 1 && i < length - 1 && IsBlank(s[size_t(i)])) ++i;
    column = (i == curX_ || i == length || IsBlank(s[size_t(i)])) ? 0 : i;
    if (LeftCol > column) LeftCol = column;
  } else {
    LeftCol = 0;
  }
  SetCursorColumn(column);
  GoalColumn = IndexToDisplayColumn(curX_, curY_);
  extend ? ExtendSelection() : CollapseSelection();
  if (ctrl && shift) {
    // With Ctrl and Shift the selection runs from where the cursor stood before the key, replacing
    // any earlier anchor.
    selStart_ = before;
    Invalidate();
    if (OnSelectionChange) OnSelectionChange();
  }
}

void TAdvCustomMemo::MoveEnd(bool shift, bool ctrl) {
  const TextPos before{curX_, curY_};
  const bool extend = shift && before == prevCursor_;
  auto& lines = ActiveLines();
  if (ctrl) SetCursorLine(lines.Count() - 1);
  SetCursorColumn(LineExists(curY_) ? lines.Length(curY_) : 0);
  // The end of this line becomes the column that following up and down moves aim for.
  GoalColumn = IndexToDisplayColumn(curX_, curY_);
  extend ? ExtendSelection() : CollapseSelection();
  if (ctrl && shift) {
    selStart_ = before;
    Invalidate();
    if (OnSelectionChange) OnSelectionChange();
  }
}

}  // namespace editor
