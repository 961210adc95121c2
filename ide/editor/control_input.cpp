// Keyboard commands and the mouse of the editor control.
#include <algorithm>
#include <cstdlib>

#include "memo_control.h"
#include "platform/text.h"

namespace editor {

namespace {
// The test runs on unsigned char because plain char may be signed: 0xE9 would then be -23 and fail
// the limit of 32. Bytes from 128 up count as text, while control bytes and 127 do not.
bool IsPrintable(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 32 && u <= 126) || u >= 128;
}
}  // namespace

// ---- keyboard

void MemoControl::KeyDown(int key, unsigned shift) {
  // While the completion list is up it takes the key whole: neither OnKeyDown nor the commands
  // below see it.
  if (completionVisible_) {
    CompletionKey(key, shift);
    return;
  }
  if (OnKeyDown) OnKeyDown(key, shift);
  // A new key cancels the delayed list that TypeChar may have scheduled, and lets characters
  // through again after a Ctrl+Space.
  StopTimer(ControlTimer::Completion);
  completionAllowed_ = true;
  hintRefreshAllowed_ = !(shift & ssCtrl);
  const bool sh = shift & ssShift, ctrl = shift & ssCtrl;
  const unsigned mods = shift & (ssShift | ssAlt | ssCtrl);
  switch (key) {
    case vkBack:
      if (shift & ssAlt)
        sh ? Redo() : Undo();
      else
        ExecuteKey(vkBack, shift);
      break;
    case vkTab: case vkEscape: case vkEnd: case vkHome: case vkDelete: case vkPrior: case vkNext: case vkInsert:
      ExecuteKey(key, shift);
      break;
    case vkLeft: case vkRight:
      MoveCursor(key == vkLeft ? -1 : 1, 0, sh, ctrl);
      // The goal is stored as a display column, not as a byte index, so it has to be converted
      // from the new cursor position.
      GoalColumn = IndexToDisplayColumn(CurX(), CurY());
      break;
    case vkUp:
      MoveUp(sh);
      break;
    case vkDown:
      MoveDown(sh);
      break;
    case vkSpace:
      // The whole modifier mask is compared, so Ctrl+Alt+Space opens neither the list nor the
      // hint.
      if (mods == ssCtrl && AutoCompletion.Active) {
        // KeyPress drops characters while this is false and completion is active, so the space of
        // Ctrl+Space does not end up in the text.
        completionAllowed_ = false;
        const std::string w = GetCompletionWord();
        const bool member = w.find_first_of(".(") != std::string::npos || w.find("->") != std::string::npos;
        startedByTyping_ = false;
        // After a member access or an opening bracket the start moves back over the token at the
        // cursor: with the cursor at column 9 and the token "siz", it is 6. Otherwise the list
        // starts at the cursor itself.
        completionStart_ = {member ? CurX() - int(GetTokenAt(CurX(), CurY()).size()) : CurX(), CurY()};
        ShowCompletionList();
      } else if (mods == (ssCtrl | ssShift) && !CollapsedWithCaption(CurY()) &&
                 AutoHintParameters != THintParameters::hpNone) {
        ShowParameterHint();
      }
      break;
    case 'F':
      if (ctrl) DoFind();
      break;
    case 'H':
      if (ctrl) DoReplace();
      break;
    default:
      break;
  }
}

// Takes both virtual keys from KeyDown and control characters from TypeChar, such as 22 or 24. The
// first switch holds commands that leave the text alone, then comes the read-only gate, then the
// second switch. A new editing command belongs after the gate, with its code added to the gate's
// list so that the refusal is reported.
void MemoControl::ExecuteKey(int code, unsigned shift) {
  const bool sh = shift & ssShift, ctrl = shift & ssCtrl;
  const bool hasLines = ActiveLines().Count() > 0;
  switch (code) {
    case 3: CopyToClipboard(); return;
    case vkEscape: return;
    case vkPrior: MovePage(-1, sh, ctrl); return;
    case vkNext: MovePage(1, sh, ctrl); return;
    case vkEnd:
    case vkHome:
      // Without lines there is no text to move in, so the cursor just goes to column 0.
      if (!hasLines) {
        SetCursorColumn(0);
        if (code == vkHome) GoalColumn = 0;
        return;
      }
      code == vkEnd ? MoveEnd(sh, ctrl) : MoveHome(sh, ctrl);
      GoalColumn = IndexToDisplayColumn(CurX(), CurY());
      return;
    // Only Ctrl+Insert is finished here, since copying is allowed in a read-only text; the other
    // forms go on to the gate.
    case vkInsert:
      if (ctrl) {
        CopyToClipboard();
        return;
      }
      break;
    default:
      break;
  }
  if (ReadOnly) {
    // The host hears of a refusal only for codes that would have edited. Others, such as plain
    // Insert, end here silently.
    const bool edit = code == vkBack || code == vkTab || code == vkReturn || code == vkDelete || code == 22 ||
                      code == 24 || code == 25 || (code == vkInsert && sh);
    if (edit) host_->EditRefused();
    return;
  }
  switch (code) {
    case 1: SelectAll(); break;
    case vkBack:
      if (!hasLines) break;
      // Ctrl wins over a selection. With DelErase off a selection is not erased as a block, and
      // BackspaceChar runs instead.
      if (ctrl)
        DeleteWordBack();
      else if (!DelErase || !HasSelection())
        BackspaceChar();
      else
        DeleteSelection(true);
      MarkCursorLineModified();
      break;
    case vkTab:
      InsertTab(sh, ctrl);
      MarkCursorLineModified();
      break;
    case vkReturn:
      // Return replaces the selection whatever DelErase says, unlike a typed character in
      // TypeChar.
      if (HasSelection()) DeleteSelection(true);
      InsertLineBreak();
      MarkCursorLineModified();
      break;
    case 22: PasteFromClipboard(); break;
    case 24:
      CutToClipboard();
      MarkCursorLineModified();
      break;
    case 25:
      ActiveLines().Delete(CurY());
      MarkCursorLineModified();
      break;
    case vkInsert:
      if (sh) {
        PasteFromClipboard();
      } else {
        bool allow = true;
        if (OnOverwriteToggle) OnOverwriteToggle(allow);
        if (allow) OverwriteMode = !OverwriteMode;
      }
      break;
    case vkDelete:
      if (!hasLines) break;
      if (sh)
        CutToClipboard();
      else if (DelErase && HasSelection())
        DeleteSelection(true);
      else
        DeleteChar(-1, -1);
      MarkCursorLineModified();
      break;
    default:
      break;
  }
}

void MemoControl::KeyPress(char ch) {
  if (OnKeyPress) OnKeyPress(ch);
  if (ch == 0) return;
  // Ctrl+C arrives as character 3 and is taken before the read-only test, so copying still works
  // there.
  if (ch == 3) {
    ExecuteKey(3, 0);
    return;
  }
  if (ReadOnly && ch != vkEscape) host_->EditRefused();
  if (ReadOnly || !CanEdit() || (AutoCompletion.Active && !completionAllowed_)) return;
  // Such a line shows its caption in place of its text, so typing would change something the user
  // cannot see. Return is let through.
  if (ch != vkReturn && CollapsedWithCaption(CurY())) return;
  TypeChar(ch);
}

// The order matters: the checker and WordEnded look at the word before the ending character goes
// in, then the character is inserted, and last the completion timer is started from the text as it
// then stands.
void MemoControl::TypeChar(char ch) {
  FoldRescanPending = true;
  if (ch == vkReturn) {
    // An empty document gets a line first, so that the next statement has one to read.
    if (ActiveLines().Count() == 0) ActiveLines().Add("");
    // Return at column 0 of a blank line only adds another blank line, which cannot change the
    // regions.
    if (CurX() == 0 && plat::Trim(ActiveLines().Get(CurY())).empty()) FoldRescanPending = false;
  }
  if (ch == vkReturn || ch == vkTab || ch == ' ') {
    RunChecker(ch);
    WordEnded(ch);
  }
  if (IsPrintable(ch)) {
    if (DelErase && HasSelection()) DeleteSelection(true);
    InsertChar(ch);
    MarkCursorLineModified();
    Invalidate();
    if (OnChange) OnChange();
  } else if (ch != vkBack && ch != vkTab) {
    // Backspace and Tab are left out because KeyDown has already executed them; a second run would
    // apply them twice. Return is the reverse case: KeyDown ignores it, and it is executed here.
    ExecuteKey(static_cast<unsigned char>(ch), 0);
  }
  if (!AutoCompletion.Active) return;
  // The first "->" of the line ends at the cursor (looked for only when one does).
  const std::string& line = ActiveLines().Get(CurY());
  // The bounds keep CurX() - 2 from going negative and the compare from starting past the end. For
  // "ptr->" with the cursor at 5 both searches give 3 and the timer starts; for "a->b->" at 6 the
  // first arrow is at 1, not 4, so it does not.
  const bool arrowBefore = CurX() > 1 && CurX() <= int(line.size()) && line.compare(size_t(CurX() - 2), 2, "->") == 0;
  if (ch == '.' || (arrowBefore && line.find("->") == size_t(CurX() - 2)))
    StartTimer(ControlTimer::Completion, AutoCompletion.Delay);
}

// Auto-correct and OnWordComplete on the word that the key ended.
void MemoControl::WordEnded(char) {
  const bool correcting = AutoCorrect.Active && !AutoCorrect.OldValue.empty();
  if (!OnWordComplete && !correcting) return;
  const std::string word = GetWordAtCursor();
  if (word.empty()) return;
  std::string replacement = word;
  if (correcting) {
    // The match is exact, including case, and the first equal entry counts.
    const auto it = std::find(AutoCorrect.OldValue.begin(), AutoCorrect.OldValue.end(), word);
    const size_t i = size_t(it - AutoCorrect.OldValue.begin());
    // NewValue may be shorter than OldValue; a word without a partner stays as it is.
    if (it != AutoCorrect.OldValue.end() && i < AutoCorrect.NewValue.size()) replacement = AutoCorrect.NewValue[i];
  }
  // Runs after the table lookup, so the handler is given the corrected word, or the word itself if
  // nothing matched.
  if (OnWordComplete) OnWordComplete(word, replacement);
  // The selection below counts back from the cursor, so it needs that many columns: cursor 7 and a
  // word of 3 select columns 4 to 7. A cursor nearer to the line start would give a negative
  // column.
  if (replacement == word || CurX() < int(word.size())) return;
  const int y = CurY(), x = CurX();
  SetSelection({x - int(word.size()), y}, {x, y});
  InsertTextAtCursor(replacement);
}

void MemoControl::KeyUp() {
  if (!HiddenCaret) CaretUpdate(true);
}

// ---- mouse

int MemoControl::LineUnderPoint(int y) {
  const int lh = LineHeight();
  if (lh <= 0) return -1;
  const int row = (y - GetTextRect().top) / lh;
  const int line = LineAtRow(std::max(0, row));
  // -1 stands for "no line here", and callers have to test for it before using the result as an
  // index.
  return row >= 0 && line < ActiveLines().Count() ? line : -1;
}

int MemoControl::GutterLineAt(int y) { return LineUnderPoint(y); }

void MemoControl::PlaceCursorAt(int x, int y, MouseButton button, unsigned shift, bool selecting) {
  if (!GetTextRect().Contains(x, y) || LineHeight() == 0) return;
  const CellPos p = PixelToCell(x, y);
  const int column = std::max(0, p.column);
  const int line = CaretLineAtRow(p.row);
  // A press strictly inside the selection may begin a drag, so the cursor stays put and the
  // selection is kept. MouseMove starts the drag after enough distance; otherwise MouseUp treats
  // the press as a click. For a selection of 5 from offset 10, offsets 11 to 14 qualify, 10 and 15
  // do not.
  if (selecting && HasSelection() && AllowTextDrag) {
    const int offset = PosToOffset(column, line), start = GetSelStart();
    if (start < offset && offset < start + GetSelLength()) {
      dragPending_ = true;
      return;
    }
  }
  CaretUpdate(false);
  const int oldLine = CurY();
  const bool autoExpand = AutoExpand;
  // A click just right of a folded line's text, where PaintDecorations draws its box, sets the
  // cursor with AutoExpand off; the saved value is put back afterwards. For a line of 20
  // characters these are columns 21 to 24.
  if (AutoExpand && codeFolding_.Enabled() && IsRegionStart(line) && !IsRegionExpanded(line)) {
    const int length = ActiveLines().Length(line);
    if (column > length && column < length + 5) AutoExpand = false;
  }
  SetCursorLine(line);
  // Makes MouseMove skip the next move, so that a move reported right after the press does not
  // extend the selection.
  justClicked_ = true;
  if (line != oldLine) curX_ = -1;  // the column is set in full
  GoalColumn = kGoalUnset;
  SetCursorColumn(column);
  AutoExpand = autoExpand;
  EnsureCursorVisible();
  if (!(button == MouseButton::Left && selecting)) {
    PostCaretUpdate(true);
    return;
  }
  (shift & ssShift) ? ExtendSelection() : CollapseSelection();
  // From here MouseMove and AutoScrollTick extend the selection, until MouseUp clears the flag.
  mouseSelecting_ = true;
  if (IsUrlAt(CurX(), CurY())) UrlClick();
}

void MemoControl::MouseDown(MouseButton button, unsigned shift, int x, int y) {
  if (completionVisible_) CancelCompletion();
  // Taken before the cursor is placed, because that may scroll the view; the fold branch below
  // needs the old top line.
  const int firstVisible = GetFirstVisibleLine();
  // Has to precede PlaceCursorAt, which may set it again for this press.
  dragPending_ = false;
  if (!focused_) host_->TakeFocus();
  if (button == MouseButton::Right && OnGutterRightClick && InGutter(x)) {
    if (const int line = LineUnderPoint(y); line >= 0) OnGutterRightClick(line);
  }
  if (button != MouseButton::Left) return;
  leftDown_ = true;
  mouseX_ = x;
  mouseY_ = y;
  PlaceCursorAt(x, y, button, shift, true);
  downX_ = x;
  downY_ = y;
  if (ActiveLineAtCursor) SetActiveLine(CurY());
  if (OnGutterClick && InGutter(x)) {
    if (const int line = LineUnderPoint(y); line >= 0) OnGutterClick(line);
  }
  const Rect fold = GetFoldRect();
  if (codeFolding_.Enabled() && x >= fold.left && x < fold.right && y >= fold.top && y < fold.bottom) {
    // With the old top line back, y again means the line that was under the mouse when the button
    // went down.
    topLine_ = firstVisible;
    // The x is moved one pixel into the text area, since PlaceCursorAt ignores points outside it.
    // Passing false keeps it from starting a selection.
    PlaceCursorAt(GetTextRect().left + 1, y, button, shift, false);
    const int line = LineUnderPoint(y);
    if (line >= 0 && ActiveLines().Prop(line)) {
      SetCursorLine(line);
      ToggleRegion(line);
    }
    topLine_ = firstVisible;
    UpdateScrollBars(false);
    Invalidate();
  }
}

void MemoControl::MouseMove(unsigned shift, int x, int y) {
  mouseX_ = x;
  mouseY_ = y;
  if (OnMouseMove) OnMouseMove(x, y);
  if (justClicked_) {
    justClicked_ = false;
    return;
  }
  const CellPos p = PixelToCell(x, y);
  const TextPos pos{std::max(0, p.column), std::max(0, p.row) + TopLine()};
  if (ShowHint && hintPos_.x >= 0 && !(hintPos_ == pos)) hintPos_ = {-1, -1};
  // With characters 8 pixels wide, the drag begins at 24 pixels sideways, or at three line heights
  // up or down. dragPending_ is cleared before StartDrag, so a MouseUp that arrives during the
  // call does not collapse the selection.
  if (dragPending_ && (std::abs(x - downX_) >= 3 * charWidth_ || std::abs(y - downY_) >= 3 * LineHeight())) {
    dragging_ = true;
    dragPending_ = false;
    host_->StartDrag(GetSelText());
    dragging_ = false;
    return;
  }
  const int line = LineUnderPoint(y);
  const bool link = line >= 0 && IsUrlAt(p.column, line);
  if (link != handCursor_) host_->SetMouseCursor(link ? CursorShape::HandPoint : CursorShape::IBeam);
  handCursor_ = link;
  if (!(shift & ssLeft) || !mouseSelecting_ || dragPending_) return;
  const int columns = VisibleColumns();
  // Near the side of the view or beyond its top or bottom the timer takes over. With 80 columns
  // and LeftCol 10 this begins at column 85. Once it runs, moves leave the selection to
  // AutoScrollTick, which also stops it.
  if (std::abs(p.column - LeftCol) >= columns - 5 || y < GetTextRect().top || p.row >= VisibleRows() ||
      TimerRunning(ControlTimer::AutoScroll)) {
    StartTimer(ControlTimer::AutoScroll, 150);
  } else {
    SelectToPoint(p.column, CaretLineAtRow(p.row));
    StopTimer(ControlTimer::AutoScroll);
  }
}

void MemoControl::SelectToPoint(int column, int line) {
  const TextPos before = SelEnd();
  // The line is set first because the column is then limited by the length of the cursor's line.
  SetCursorLine(line);
  if (column < 0) {
    SetCursorColumn(0);
    LeftCol = 0;
  } else {
    SetCursorColumn(std::min(column, ActiveLines().Length(CurY())));
  }
  ExtendSelection();
  if (!(before == SelEnd())) Invalidate();
}

void MemoControl::AutoScrollTick() {
  // Each return below has to reset this flag.
  AutoScrolling = true;
  if (!mouseSelecting_ || dragPending_ || justClicked_) {
    StopTimer(ControlTimer::AutoScroll);
    AutoScrolling = false;
    return;
  }
  // Uses the position stored by the last mouse event, because a mouse held still outside the view
  // sends no moves.
  const CellPos p = PixelToCell(mouseX_, mouseY_);
  const int rows = VisibleRows();
  const int step = p.row >= rows ? 3 : mouseY_ < GetTextRect().top ? -3 : 0;
  if (step == 0) {
    if (p.column - LeftCol > VisibleColumns() - 5)
      SelectToPoint(p.column, CaretLineAtRow(p.row));
    else
      StopTimer(ControlTimer::AutoScroll);
    AutoScrolling = false;
    return;
  }
  // The cursor moves by the step, and at least out of the view, so that the
  // view follows it.
  const int row = RowOfLine(CurY()), top = RowOfLine(GetFirstVisibleLine());
  int target = row + step;
  // With the top at row 100, 30 rows in view and the cursor at 110, a step of 3 gives 113, which
  // is raised to 130, the first row below the view. Upwards 107 is lowered to 99.
  target = step > 0 ? std::max(target, top + rows) : std::min(target, top - 1);
  // The inner max keeps the upper bound at 0 or more, as std::clamp needs a range that is not
  // reversed.
  target = std::clamp(target, 0, std::max(0, RowCount() - 1));
  // On reaching row 0 the selection goes to column 0, so the start of the text is included
  // wherever the mouse is.
  SelectToPoint(target == 0 && step < 0 ? 0 : p.column, LineOfRow(target));
  AutoScrolling = false;
}

void MemoControl::MouseUp(MouseButton button, unsigned shift, int x, int y) {
  if (button == MouseButton::Left) {
    PostCaretUpdate(true);
    leftDown_ = false;
  }
  mouseSelecting_ = false;
  // The button came up without a drag, so the press inside the selection was a click after all:
  // the selection goes and the cursor is placed now.
  if (dragPending_ && !dragging_) {
    CollapseSelection();
    dragPending_ = false;
    PlaceCursorAt(x, y, button, shift, false);
  }
}

void MemoControl::DoubleClick(int x, int y) {
  if (OnGutterDblClick && InGutter(x)) {
    if (const int line = LineUnderPoint(y); line >= 0) OnGutterDblClick(line);
  }
  if (x < Gutter.GutterWidth() || !GetTextRect().Contains(x, y)) return;
  if (OnDblClick) OnDblClick();
  if (x > width_ || ActiveLines().Count() == 0) return;
  // The word is looked up at the cursor, not at x and y, so this relies on the preceding press
  // having placed the cursor.
  const int line = CurY(), cx = CurX();
  const std::string& s = ActiveLines().Get(line);
  const int length = int(s.size());
  if (cx < length && !IsWordDelimiter(s[size_t(cx)])) {
    if (CollapsedWithCaption(line)) SetRegionExpanded(line, true);
    // The range is half open: in "int count" with the cursor at 6, a goes down to 4 and b up to 9.
    int a = cx, b = cx;
    if (cx > 0 && IsWordDelimiter(s[size_t(cx - 1)])) return;
    while (a > 0 && !IsWordDelimiter(s[size_t(a - 1)])) --a;
    while (b < length && !IsWordDelimiter(s[size_t(b)])) ++b;
    SetSelection({a, line}, {b, line});
    if (OnSelectionChange) OnSelectionChange();
    return;
  }
  if (!codeFolding_.Enabled()) return;
  if (AutoExpand && LineExists(line)) {
    ActiveLines().Put(line, GetLineTrimmed(line));
    SetCursorColumn(ActiveLines().Length(line));
  }
  if (IsRegionStart(line)) SetRegionExpanded(line, true);
}

std::vector<MenuItem> MemoControl::ContextMenu(int x, int y) {
  host_->TakeFocus();
  if (PopupMenuAssigned || x <= Gutter.GutterWidth()) return {};
  const bool selected = HasSelection();
  // The numbers are the commands that MenuCommand switches on, so both lists have to change
  // together. An empty caption with 0 is a separator.
  std::vector<MenuItem> items{
      {"Undo", 5, CanUndo() && !ReadOnly},
      {"Redo", 6, CanRedo() && !ReadOnly},
      {"", 0, true},
      {"Copy\tCtrl-C", 1, selected},
      {"Cut\tCtrl-X", 2, selected},
      {"Paste\tCtrl-V", 3, CanPaste()},
      {"Delete", 7, selected},
      {"", 0, true},
      {"Select All\tCtrl-A", 4, true},
  };
  host_->ShowContextMenu(x, y, items);
  return items;
}

void MemoControl::MenuCommand(int command) {
  switch (command) {
    case 1: CopyToClipboard(); break;
    case 2: CutToClipboard(); break;
    case 3: PasteFromClipboard(); break;
    case 4: SelectAll(); break;
    case 5: Undo(); break;
    case 6: Redo(); break;
    case 7: DeleteSelection(true); break;
    default: break;
  }
}

void MemoControl::FilesDropped(const std::vector<std::string>& names) {
  if (!AcceptFiles) return;
  for (const auto& name : names) {
    // The flag is set anew for each name, so a handler that takes over one file does not affect
    // the next. A failed load is reported and the loop goes on.
    bool defaultHandler = true;
    if (OnFileDrop) OnFileDrop(name, defaultHandler);
    if (!defaultHandler) continue;
    std::string error;
    if (!Lines().LoadFromFile(name, &error)) host_->ShowMessage(error.empty() ? "Cannot open " + name : error);
  }
}

void MemoControl::SetActiveLine(int line) {
  ActiveLine = line;
  if (ActiveLineSettings.ShowActiveLine && (line < TopLine() || line > LastVisibleLine())) {
    topLine_ = std::max(0, line - VisibleRows() / 2);
    UpdateScrollBars(false);
  }
  Invalidate();
}

}  // namespace editor
