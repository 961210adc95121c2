// Clipboard, drag and drop, word wrap, links, completion, parameter hints
// and the timers of the editor control.
#include <algorithm>
#include <cctype>

#include "memo_control.h"
#include "platform/text.h"

namespace editor {

// ---- clipboard

void MemoControl::GetSelection(int& start, int& end) const {
  // The end is exclusive: 3 characters selected from offset 4 give 4 and 7, and a selection of
  // length 0 gives two equal offsets.
  start = GetSelStart();
  end = start + GetSelLength();
}

void MemoControl::ThemeChanged() {
  if (AutoThemeAdapt()) ApplyThemeColors();
}

void MemoControl::CopyToClipboard() { host_->SetClipboardText(GetSelText()); }

void MemoControl::CutToClipboard() {
  if (ReadOnly || !CanEdit()) return;
  CopyToClipboard();
  DeleteSelection(true);
}

namespace {
// Text up to its first NUL, every line break made CR LF.
std::string ClipboardLines(const std::string& text) {
  std::string out;
  // Going through c_str() is what cuts the text at its first NUL; a view made from the string
  // itself would keep the full length.
  const std::string_view t(text.c_str());
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\r' || t[i] == '\n') {
      // A CR LF pair is one break, so its LF is skipped here. A lone CR or LF also gives one CR
      // LF, while LF followed by CR counts as two breaks.
      if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
      out += "\r\n";
    } else {
      out += t[i];
    }
  }
  return out;
}
}  // namespace

void MemoControl::PasteFromClipboard() {
  if (ReadOnly || !CanEdit()) return;
  const int x0 = CurX(), y0 = CurY();
  const std::string text = ClipboardLines(host_->ClipboardText());
  if (!text.empty()) InsertTextAtCursor(text);
  // The insertion may span several lines, so the range runs from the line the cursor stood on
  // before it to the line it stands on now.
  for (int y = y0; y <= CurY(); ++y) SetLineModified(y, true);
  SetSelLength(0);
  SetSelStart(PosToOffset(CurX(), CurY()));
  // ReWrap rebuilds the line list and only clamps the cursor to it, so the cursor is placed
  // explicitly afterwards, at the position it had before the paste.
  if (WordWrap != TWordWrap::wwNone) {
    ReWrap();
    MoveCursorTo(x0, y0);
    LeftCol = 0;
  }
  Invalidate();
}

// ---- drag and drop

DragAnswer MemoControl::QueryContinueDrag(bool escapePressed, unsigned buttons) {
  // Escape or the right button cancels even while the left button is still held. Only when none of
  // the three applies has the left button been released, which means a drop.
  const DragAnswer a = escapePressed || (buttons & ssRight) ? DragAnswer::Cancel
                       : (buttons & ssLeft)                 ? DragAnswer::Continue
                                                            : DragAnswer::Drop;
  if (a != DragAnswer::Continue) dragging_ = false;
  return a;
}

int MemoControl::DragEnter(bool hasText, bool fromSelf) {
  // The move offered for the control's own text matches Drop, which deletes the source selection
  // unless Ctrl is held; text from elsewhere is copied.
  if (!hasText || ReadOnly) return deNone;
  return fromSelf ? deMove : deCopy;
}

int MemoControl::DragOver(int x, int y, int effect) {
  if (effect == deNone) return effect;
  if (x < Gutter.GutterWidth() || ReadOnly) return deNone;
  const int lh = LineHeight(), cw = charWidth_;
  // Scrolling comes before the pixel position is turned into a cell, so the caret lands on the
  // text visible after the scroll. The zones are one line high at top and bottom and two
  // characters wide at the sides.
  if (vbar_.visible && vbar_.position < vbar_.maximum && y > height_ - lh) ScrollBy(1, 1);
  else if (vbar_.visible && vbar_.position > 0 && y < lh) ScrollBy(1, -1);
  if (hbar_.visible && hbar_.position < hbar_.maximum && x > width_ - 2 * cw) ScrollBy(0, 1);
  else if (hbar_.visible && hbar_.position > 0 && x < GetTextRect().left + 2 * cw) ScrollBy(0, -1);
  if (lh == 0 || cw == 0) return effect;
  const CellPos p = PixelToCell(x, y);
  // The drag moves the real cursor, not a separate marker: Drop later reads CurX and CurY as its
  // target and ignores its own y. The column stops at the line's end unless AutoExpand allows
  // positions beyond it.
  curY_ = CaretLineAtRow(p.row);
  curX_ = std::max(0, p.column);
  if (!AutoExpand) curX_ = std::min(curX_, ActiveLines().Length(curY_));
  CursorChanged();
  const int row = RowOfLine(curY_) - RowOfLine(GetFirstVisibleLine());
  const Rect c = CellRect(curX_ - LeftCol, row);
  // A column scrolled off to the left would put the caret over the gutter, so it is hidden there.
  // The caret is two pixels shorter than the line and starts one below its top: 14 pixels for a
  // line height of 16.
  caretShown_ = c.left >= GetTextRect().left;
  caretX_ = c.left;
  caretY_ = c.top + 1;
  host_->SetCaret(caretShown_, caretX_, caretY_, std::max(0, lh - 2));
  return effect;
}

void MemoControl::Drop(const std::string& text, bool fromSelf, unsigned shift, int x, int y) {
  (void)y;
  if (ReadOnly || x < Gutter.GutterWidth()) return;
  // The target is kept as an offset because deleting the source text can change the line and
  // column it lies at.
  int d = PosToOffset(CurX(), CurY());
  const int s = GetSelStart(), l = GetSelLength();
  if (fromSelf && !(shift & ssCtrl)) {
    if (d >= s && d <= s + l && l > 0) return;  // dropped onto itself: nothing moves
    const int top = topLine_;
    DeleteSelection(false);
    // Deleting the selection may scroll the view, so the top line is put back to keep the text
    // where it was during the drag.
    topLine_ = top;
    // A target behind the removed text shifts left by its length. With 3 characters selected at
    // offset 2 and a target of 8, the text goes in at 5; a target before the selection stays as it
    // is.
    if (d > s) d -= l;
  }
  const TextPos at = OffsetToPos(d);
  MoveCursorTo(at.x, at.y);
  InsertTextAtCursor(text);
  SetModified(true);
}

// ---- word wrap

void MemoControl::SetWordWrap(TWordWrap mode) {
  if (mode == TWordWrap::wwNone) Join();
  // The mode is stored before Wrap runs, since Wrap reads it to choose the width and returns at
  // once for wwNone.
  WordWrap = mode;
  if (mode != TWordWrap::wwNone) Wrap();
  UpdateScrollBars(false);
  Invalidate();
}

namespace {
// Length of the first piece of a line wrapped at `width`: whole words (each
// with its blank) while they stay below the width, else the width.
size_t FirstPiece(const std::string& text, int width) {
  size_t pos = 0;
  for (size_t blank = text.find(' '); blank != std::string::npos; blank = text.find(' ', pos)) {
    // With "one two three" and a width of 9, the blanks at 3 and 7 give 4 and then 8, both below
    // 9, so the piece is "one two ". With a width of 8 the second fails the test and the piece is
    // "one ".
    if (int(blank + 1) >= width) break;
    pos = blank + 1;
  }
  return pos == 0 ? size_t(width) : pos;
}
}  // namespace

void MemoControl::ReplaceLines(std::vector<std::string> texts, std::vector<LineSlot> slots) {
  auto& lines = ActiveLines();
  lines.RawInsertRange(0, std::move(texts), std::move(slots));
  lines.MarkLongestDirty();
  lines.InvalidateStatesFrom(0);
  MarkChanged();
  curY_ = std::clamp(curY_, 0, std::max(0, lines.Count() - 1));
  curX_ = std::min(curX_, lines.Length(curY_));
  selStart_ = selEnd_ = prevCursor_ = {curX_, curY_};
  if (UpdateFlag()) Invalidate();
}

void MemoControl::Wrap() {
  auto& lines = ActiveLines();
  if (lines.Count() == 0 || WordWrap == TWordWrap::wwNone) return;
  continuations_.clear();
  int width = VisibleColumns() - 1;
  if (WordWrap == TWordWrap::wwRightMargin) width = std::min(width, RightMargin());
  // A width of 0 would make FirstPiece return 0, and the loop below would never shorten the rest
  // of the line.
  if (width <= 0) return;
  auto [texts, slots, wrapped] = TakeLines();
  std::vector<std::string> outTexts;
  std::vector<LineSlot> outSlots;
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string rest = std::move(texts[i]);
    bool first = true;
    for (;;) {
      // The test for an empty rest comes after the piece is stored, so an empty line still yields
      // one empty line instead of vanishing.
      const size_t piece = int(rest.size()) > width ? FirstPiece(rest, width) : rest.size();
      if (!first) continuations_.push_back(int(outTexts.size()));
      outTexts.push_back(rest.substr(0, piece));
      // The first piece keeps the slot of the original line; the pieces after it get fresh ones.
      // Join relies on this when it keeps only the first slot.
      outSlots.push_back(first ? std::move(slots[i]) : LineSlot{});
      first = false;
      rest.erase(0, piece);
      if (rest.empty()) break;
    }
  }
  ReplaceLines(std::move(outTexts), std::move(outSlots));
  // The marks are set last because the indexes in continuations_ refer to the new lines, which
  // exist only after ReplaceLines.
  for (int line : continuations_) SetWrappedLine(line, true);
}

// Empties the document and hands its contents to Wrap or Join, which must give lines back through
// ReplaceLines. The wrapped marks are read out into their own list and cleared in the slots, so
// that reused slots come back unmarked.
MemoControl::LineCopy MemoControl::TakeLines() {
  auto& lines = ActiveLines();
  LineCopy copy;
  for (int i = 0; i < lines.Count(); ++i) copy.texts.push_back(lines.Get(i));
  copy.lineSlots = lines.RawRemoveRange(0, lines.Count());
  for (auto& slot : copy.lineSlots) {
    copy.wrapped.push_back(slot.prop && slot.prop->wrapped);
    if (slot.prop) slot.prop->wrapped = false;
  }
  return copy;
}

void MemoControl::Join() {
  auto [texts, slots, wrapped] = TakeLines();
  std::vector<std::string> outTexts;
  std::vector<LineSlot> outSlots;
  for (size_t i = 0; i < texts.size(); ++i) {
    // A continuation is appended to the line before it and its slot is dropped. No separator is
    // needed, as FirstPiece leaves each blank at the end of its piece. The first line has nothing
    // to join, so it is kept even if marked.
    if (wrapped[i] && !outTexts.empty()) {
      outTexts.back() += texts[i];
    } else {
      outTexts.push_back(std::move(texts[i]));
      outSlots.push_back(std::move(slots[i]));
    }
  }
  continuations_.clear();
  ReplaceLines(std::move(outTexts), std::move(outSlots));
}

void MemoControl::ReWrap() {
  if (WordWrap == TWordWrap::wwNone) return;
  // Joining first restores the full lines; wrapping the pieces alone could split them further but
  // never merge them when the width has grown.
  Join();
  Wrap();
  UpdateScrollBars(false);
}

bool MemoControl::SaveToFile(const std::string& path, std::string* error) {
  const bool wrapped = WordWrap != TWordWrap::wwNone;
  // The file must get the lines without the breaks made by wrapping, so they are joined for the
  // save and wrapped again whether or not it succeeded. Both steps go through ReplaceLines, which
  // drops the selection.
  if (wrapped) Join();
  const bool ok = ActiveLines().SaveToFile(path, error);
  if (wrapped) Wrap();
  return ok;
}

// ---- links

std::vector<std::string> MemoControl::UrlChunks(const std::string& line) const {
  if (!UrlAware) return {line};
  std::vector<std::string> chunks;
  const char esc = StylerInUse() ? ActiveStyler()->EscapeChar() : 0;
  auto isDelimiter = [](char c) { return c == ' ' || c == '"' || c == '\'' || c == ','; };
  std::string current;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // The escape character and the one after it go into the current chunk without a delimiter
    // test, so an escaped quote does not start a new chunk by itself.
    if (esc && c == esc) {
      current += c;
      if (i + 1 < line.size()) current += line[++i];
      continue;
    }
    if (!current.empty() && isDelimiter(current.back()) != isDelimiter(c)) {
      chunks.push_back(current);
      current.clear();
    }
    current += c;
  }
  if (!current.empty()) chunks.push_back(current);
  return chunks;
}

namespace {
// The chunk holding a column, empty past the end.
std::string ChunkAt(const std::vector<std::string>& chunks, int column) {
  int start = 0;
  for (const auto& c : chunks) {
    if (column >= start && column < start + int(c.size())) return c;
    start += int(c.size());
  }
  return {};
}
}  // namespace

bool MemoControl::IsUrlAt(int column, int line) const {
  if (!UrlAware || !LineExists(line)) return false;
  return IsURL(ChunkAt(UrlChunks(ActiveLines().Get(line)), column));
}

std::string MemoControl::LinkAddress(const std::string& chunk) {
  for (const char* scheme : {"http://", "https://", "ftp://", "mailto:", "nntp://"})
    if (plat::StartsWithIgnoreCase(chunk, scheme)) return chunk;
  // An address without a scheme gets one here; whatever matches no known prefix gives an empty
  // result, and UrlClick then opens nothing.
  if (plat::StartsWithIgnoreCase(chunk, "www.")) return "http://" + chunk;
  return {};
}

void MemoControl::UrlClick() {
  if (!UrlAware) return;
  const std::string chunk = ChunkAt(UrlChunks(ActiveLines().Get(CurY())), CurX());
  if (!IsURL(chunk)) return;
  // A handler replaces the default action entirely and receives the chunk as written, without the
  // scheme LinkAddress may add.
  if (OnURLClick) {
    OnURLClick(chunk);
    return;
  }
  const std::string address = LinkAddress(chunk);
  if (!address.empty()) host_->OpenUrl(address);
}

// ---- timers

void MemoControl::TimerFired(ControlTimer timer) {
  switch (timer) {
    case ControlTimer::BracketMatch:
      // This timer, like the two hint and completion timers below, is stopped on its first tick
      // and so acts once per start. AutoScroll is not stopped here and goes on ticking.
      StopTimer(timer);
      if (TimerRunning(ControlTimer::AutoScroll)) BracketMarks = {};
      else UpdateBracket();
      Invalidate();
      break;
    case ControlTimer::AutoScroll: AutoScrollTick(); break;
    case ControlTimer::ParameterHint:
      StopTimer(timer);
      HideParameterHint();
      break;
    case ControlTimer::Completion:
      StopTimer(timer);
      // The settings and the word are checked again when the timer fires, as the cursor may have
      // moved since it was started.
      if (AutoCompletion.Active && AutoCompletion.AutoDisplay && !GetCompletionWord().empty()) {
        startedByTyping_ = true;
        completionStart_ = {CurX(), CurY()};
        ShowCompletionList();
      }
      break;
  }
}

// ---- completion

// The identifier being typed: the letters, digits and '_' just before the
// cursor; empty right after "." or "->", so that every member shows.
std::string MemoControl::CompletionToken() const {
  if (CurY() >= ActiveLines().Count()) return {};
  const std::string& s = ActiveLines().Get(CurY());
  // The cursor can stand beyond the end of the line, so the scan starts at the last real character
  // at most.
  const int end = std::min(CurX(), int(s.size()));
  int begin = end;
  // The cast is needed because isalnum is undefined for negative char values. For "foo->ba" with
  // the cursor at 7 the scan stops at '>' and gives "ba"; at 5 it gives an empty string.
  while (begin > 0 && (std::isalnum(static_cast<unsigned char>(s[size_t(begin - 1)])) || s[size_t(begin - 1)] == '_'))
    --begin;
  return s.substr(size_t(begin), size_t(end - begin));
}

void MemoControl::ShowCompletionList() {
  if (!AutoCompletion.Active || ReadOnly || !StylerInUse() || ActiveStyler()->AutoCompletion.empty()) return;
  const std::string prefix = plat::UpperCase(GetWordAtCursor());
  bool show = true;
  if (OnBeforeAutoCompletion) OnBeforeAutoCompletion(prefix, show);
  if (!show) return;
  candidates_ = CompletionCandidates(ActiveStyler()->AutoCompletion, prefix);
  // The handler gets the candidates already collected and may add to or empty them; an empty list
  // stops the popup before OnStartAutoCompletion is raised.
  if (OnGetAutoCompletionList) OnGetAutoCompletionList(prefix, candidates_);
  if (candidates_.empty()) return;
  const int x = (CurX() - LeftCol) * charWidth_ + (Gutter.Visible ? Gutter.GutterWidth() : 0) +
                (codeFolding_.Enabled() && RegionCount() > 0 ? 16 : 0);
  // The extra row puts the list under the cursor's line: on the third visible line (row 2) with a
  // line height of 16, y is 50.
  const int y = (RowOfLine(CurY()) - RowOfLine(GetFirstVisibleLine()) + 1) * LineHeight() + 2;
  if (OnStartAutoCompletion) OnStartAutoCompletion();
  popupWidth_ = AutoCompletion.SizeDropDown && font_
                    ? CompletionListWidth(candidates_, *font_, AutoCompletion.ShowImages, 16)
                    : AutoCompletion.Width;
  completionVisible_ = true;
  completionItems_ = FilterCompletion(candidates_, CompletionToken());
  completionIndex_ = completionItems_.empty() ? -1 : 0;
  host_->CompletionChanged(true, x, y);
}

void MemoControl::SetCompletionIndex(int index) {
  // Out-of-range indexes are ignored, not clamped, so CompletionKey can pass one step too far at
  // either end, or -1 for End on an empty list, and the choice stays put.
  if (index >= 0 && index < int(completionItems_.size())) completionIndex_ = index;
}

void MemoControl::Refilter(int lineBefore) {
  if (CurY() != lineBefore) {
    HideCompletion();
    return;
  }
  const std::string word = GetCompletionWord();
  // A list opened by the timer lives only as long as the word holds a "." or "->"; deleting that
  // part closes it.
  if (startedByTyping_ && word.find('.') == std::string::npos && word.find("->") == std::string::npos) {
    HideCompletion();
    return;
  }
  completionItems_ = FilterCompletion(candidates_, CompletionToken());
  completionIndex_ = completionItems_.empty() ? -1 : 0;
  host_->CompletionChanged(true, -1, -1);
}

void MemoControl::CompletionKey(int key, unsigned shift) {
  const int line = CurY();
  switch (key) {
    case vkReturn:
    case vkTab: InsertCompletion(); break;
    case vkEscape:
      HideCompletion();
      host_->TakeFocus();
      break;
    case vkLeft:
    case vkRight:
    case vkBack:
      // The flag is lowered so that KeyDown treats the key as it would with no list open. It goes
      // up again before Refilter, which may close the list for good.
      completionVisible_ = false;
      KeyDown(key, shift);
      completionVisible_ = true;
      Refilter(line);
      break;
    case vkUp: SetCompletionIndex(completionIndex_ - 1); break;
    case vkDown: SetCompletionIndex(completionIndex_ + 1); break;
    case vkHome: SetCompletionIndex(0); break;
    case vkEnd: SetCompletionIndex(int(completionItems_.size()) - 1); break;
    case vkDelete:
      if (!ReadOnly) DeleteChar(-1, -1);
      break;
    default: break;
  }
}

void MemoControl::CompletionChar(char ch) {
  const unsigned char u = static_cast<unsigned char>(ch);
  const int line = CurY();
  if (std::isalnum(u) || ch == '_') {
    TypeChar(ch);
    Refilter(line);
    return;
  }
  if (ch == vkReturn || ch == vkTab || ch == vkBack || ch == vkEscape) return;  // handled as keys
  // Any other character ends the completion without inserting an entry, but is still typed into
  // the text.
  if (OnCancelAutoCompletion) OnCancelAutoCompletion();
  TypeChar(ch);
  HideCompletion();
}

void MemoControl::InsertCompletion() {
  if (completionIndex_ < 0 || completionIndex_ >= int(completionItems_.size())) return;
  const std::string item = completionItems_[size_t(completionIndex_)];
  std::string text = item;
  if (OnInsertAutoCompletionEntry) OnInsertAutoCompletionEntry(text);
  bool parens = false;
  // The default expansion applies only if the handler left the text alone; parens stays false for
  // text the handler changed.
  if (text == item) text = CompletionInsertText(item, parens);
  const int y = CurY();
  const std::string& s = ActiveLines().Get(y);
  auto bound = [](char c) { return c == ' ' || c == '(' || c == ')'; };
  // The range a to b is what the entry replaces. When widened to blanks and parentheses,
  // "foo(bar.ba)" with the cursor at 10 gives 4 to 10, covering "bar.ba".
  int a = std::min(CurX(), int(s.size())), b = a;
  if (!startedByTyping_ || text.find('.') != std::string::npos) {
    while (a > 0 && !bound(s[size_t(a - 1)])) --a;
    while (b < int(s.size()) && !bound(s[size_t(b)])) ++b;
  } else {
    // From where typing started up to the cursor: the characters typed since.
    a = std::min(completionStart_.x, a);
  }
  if (OnAutoCompletion) OnAutoCompletion();
  MoveCursorTo(b, y);
  SetSelection({a, y}, {b, y});
  InsertTextAtCursor(text);
  HideCompletion();
  if (parens) {
    // Stepping back one column puts the cursor before the last inserted character, where the
    // parameter scan then starts.
    MoveCursor(-1, 0, false);
    ShowParameterHint();
  }
}

void MemoControl::HideCompletion() {
  completionVisible_ = false;
  host_->CompletionChanged(false, 0, 0);
}

void MemoControl::CancelCompletion() {
  if (OnCancelAutoCompletion) OnCancelAutoCompletion();
  HideCompletion();
  host_->TakeFocus();
}

// ---- tooltips

std::string MemoControl::HintAt(int x, int y, bool& ordinary) {
  const TextPos at = PixelToLineColumn(x, y);
  bool show = true;
  ordinary = false;
  if (x <= Gutter.GutterWidth() || !LineExists(at.y)) return {};
  std::string hint;
  if (OnHintForWord) {
    const std::string word = GetWordAt(at.x, at.y);
    if (!word.empty()) {
      hint = word;
      OnHintForWord(at.x, show, hint, word, at.y);
      // A handler that clears show suppresses both its own hint and the ordinary one. With no word
      // under the mouse the handler is not asked and the ordinary hint stays allowed.
      // OnHintForToken is consulted only when OnHintForWord is not set.
      if (show) return hint;
    }
  } else if (OnHintForToken) {
    const std::string token = GetTokenAt(at.x, at.y);
    if (!token.empty()) {
      hint = token;
      OnHintForToken(at.x, show, hint, token, at.y);
      if (show) return hint;
    }
  }
  ordinary = show;
  return {};
}

std::string MemoControl::ScrollHintText(int position) {
  std::string text = "Row : " + std::to_string(position + 1);
  if (OnScrollHint) OnScrollHint(text);
  return text;
}

// ---- parameter hints

void MemoControl::ShowParameterHint() {
  const auto& lines = ActiveLines();
  if (!StylerInUse() || lines.Count() == 0 || AutoHintParameters == THintParameters::hpNone) return;
  const std::string& raw = lines.Get(CurY());
  // Without case sensitivity the line is upper-cased before the scan, and the parameter entries
  // are upper-cased in the search below, so both sides compare alike.
  const std::string line = CaseSensitive() ? raw : plat::UpperCase(raw);
  const HintScan scan = ScanParameterHint(line, CurX(), HintParameter);
  if (!scan.found) {
    HideParameterHint();
    return;
  }
  bool handled = false;
  std::string text;
  if (OnGetParameterHint) OnGetParameterHint(scan.name, handled, text);
  if (!handled) {
    // Text left by a handler that did not claim the request is discarded. The first entry that
    // begins with the scanned name wins, so the order of the list matters.
    text.clear();
    for (const auto& p : HintParameter.Parameters)
      if ((CaseSensitive() ? p : plat::UpperCase(p)).rfind(scan.name, 0) == 0) {
        text = p;
        break;
      }
  }
  if (text.empty()) {
    HideParameterHint();
    return;
  }
  hint_ = SplitParameterHint(text, scan.parameter, HintParameter);
  // Stopping before starting begins the full delay anew each time the hint is refreshed; a delay
  // of 0 leaves it up until something hides it.
  StopTimer(ControlTimer::ParameterHint);
  if (AutoHintParameterDelay() > 0) StartTimer(ControlTimer::ParameterHint, AutoHintParameterDelay());
  const int row = RowOfLine(CurY()) - RowOfLine(GetFirstVisibleLine());
  if (row < 0 || row >= std::max(1, VisibleRows())) return;
  const int lh = LineHeight();
  const int x = (Gutter.Visible ? Gutter.GutterWidth() : 0) + (CurX() - LeftCol) * charWidth_;
  // For row 3 and a line height of 16, the hint goes 64 pixels below the top of the text area, or
  // 32 when it is shown above the code.
  const int y = GetTextRect().top + (row + (AutoHintParameterPosition == THintPosition::hpBelowCode ? 1 : -1)) * lh;
  hintVisible_ = true;
  host_->HintChanged(true, x, y);
}

void MemoControl::HideParameterHint() {
  // The host is told only when a hint was showing, so the callers above can hide it freely without
  // causing extra notices.
  if (!hintVisible_) return;
  hintVisible_ = false;
  host_->HintChanged(false, 0, 0);
}

}  // namespace editor
