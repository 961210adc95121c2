/*
 * Holds a text document's lines, undo list and modified flag in its own Source and lets the editor
 * control display that source. AttachControls hands over the control, Activate puts Source into
 * it, and cursor, clipboard and undo calls then go to the control. Saving and undoable reloading
 * need this source in the control even while another is there, so they hold a ShownFor, which
 * swaps the sources and later puts the old one back. Text enters through ReadLines and leaves
 * through Save, which writes the line break that ReadLines remembered.
 */
#include "memo_document.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "bracket_match.h"
#include "kx_lb.h"
#include "memo_control.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "utility.h"

namespace editor {

namespace {

constexpr uint8_t kDocumentButtonsOk = 1, kDocumentButtonsYesNo = 8 | 4;
constexpr int kDocumentAnswerYes = 3;

// Quotes, angle brackets and blanks are not accepted, so the scans in FileNameAt stop at the
// delimiters of an include name.
bool IsFileNameChar(char c) {
  return c == '.' || c == '/' || c == ':' || c == '\\' || c == '_' || (c >= '0' && c <= '9') ||
         (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsBrace(char c) { return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}'; }

// Counts one digit plus one for each division by ten: 1234 gives 4, and 0 gives 1, so an empty
// document still gets a gutter column.
int DecimalDigits(int n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

}  // namespace

// ---- the source shown for a while

TeditorFileMemo::ShownFor::ShownFor(TeditorFileMemo& document)
    : memo_(document.Memo), previous_(memo_ ? memo_->MemoSource() : nullptr),
      swapped_(memo_ && previous_ != &document.Source) {
  // Swaps only when another source is in the control. A nested ShownFor for the same document
  // therefore does nothing, and the outermost one does the restoring.
  if (swapped_) memo_->SetMemoSource(&document.Source);
}

TeditorFileMemo::ShownFor::~ShownFor() {
  // Being in the destructor, this also runs when the enclosing block is left by an early return or
  // an exception.
  if (swapped_) memo_->SetMemoSource(previous_);
}

// ---- construction

TeditorFileMemo::TeditorFileMemo(OwnerNotify notify)
    : TeditorfileBase(std::move(notify)),
      FoldTimer(CreateTimer()),
      Printer(std::make_unique<TmemoPrinter>(&Source, nullptr, nullptr)) {
  Highlighting = true;
  SyntaxOn = true;
}

TeditorFileMemo::~TeditorFileMemo() {
  // Source is a member and dies with the document, so the control must let go of it first or it
  // would keep a dangling pointer.
  if (Memo && Memo->MemoSource() == &Source) Memo->SetMemoSource(nullptr);
  FoldTimer.reset();
}

std::string& TeditorFileMemo::LastSearchText() {
  static std::string text;
  return text;
}

unsigned& TeditorFileMemo::LastSearchOptions() {
  static unsigned options = frDown;
  return options;
}

// ---- base operations

void TeditorFileMemo::SetFileName(const std::string& name) {
  TeditorfileBase::SetFileName(name);
  Printer->Title = FileName;
}

void TeditorFileMemo::SetHighlighting(bool on) {
  TeditorfileBase::SetHighlighting(on);
  // Activate reads SyntaxOn to decide whether to pass the styles on. Styler itself is kept while
  // highlighting is off, so it can be turned on again.
  SyntaxOn = on;
  Source.SetSyntaxStyler(on ? Styler : nullptr);
}

void TeditorFileMemo::SetModified(bool modified) {
  TeditorfileBase::SetModified(modified);
  // IsModified reads the flag in Source, so the two have to change together.
  Source.SetModified(modified);
}

bool TeditorFileMemo::Shown() const { return Memo && Memo->MemoSource() == &Source; }

bool TeditorFileMemo::HasSelection() { return Memo && Memo->GetSelLength() > 0; }

bool TeditorFileMemo::CanPaste() { return Memo && Memo->CanPaste(); }

void TeditorFileMemo::SetReadOnly(bool on) {
  TeditorfileBase::SetReadOnly(on);
  Source.SetReadOnly(on);
}

void TeditorFileMemo::SetText(const std::string& text) { Source.Lines().Assign(SplitLines(text)); }

void TeditorFileMemo::AttachControls(const TcontrolOptions& controls, IactiveHelpers* host) {
  TeditorfileBase::AttachControls(controls, host);
  // The list may hold the control and the styler in either order. Printer was built with null for
  // both and gets them after the loop, once both are known.
  for (const ControlRef& ref : controls) {
    if (auto* memo = std::get_if<MemoControl*>(&ref)) {
      Control = *memo;
      Memo = *memo;
    } else if (auto* styler = std::get_if<TAdvCustomMemoStyler*>(&ref)) {
      Styler = *styler;
      if (Highlighting) Source.SetSyntaxStyler(Styler);
    }
  }
  Printer->Control = Memo;
  Printer->Styler = Styler;
}

bool TeditorFileMemo::Reload(std::string& error) {
  // Taken before the text is replaced, because replacing the lines can move the caret.
  const int line = GetCurY(), column = GetCurX();
  // Without a control, or when read-only, the file is loaded afresh and the undo list is emptied.
  // Otherwise the new text goes in as an edit that can be undone.
  if (!Memo || Source.ReadOnly()) {
    if (!LoadFromFile(FileName, error)) return false;
  } else {
    std::vector<std::string> lines;
    if (!ReadLines(lines, error)) return false;
    // A failed read has already returned, so it leaves the stamp, the text and LineBreak as they
    // were.
    GetFileStamp(Stamp);
    ShownFor shown(*this);
    // One edit: Undo brings back the text the file replaced.
    Source.Lines().ReplaceAllAsEdit(lines);
    // Comes after the replacement, which is itself an edit; the text now equals the file, so
    // nothing may stay marked as changed.
    MarkSaved();
  }
  SetCursor(line, column);
  return true;
}

void TeditorFileMemo::Refresh() {
  // The gutter belongs to the control, so a document in a background tab must not size it for its
  // own line count.
  if (IsActiveTab()) UpdateGutterWidth();
}

bool TeditorFileMemo::ReadLines(std::vector<std::string>& lines, std::string& error) {
  std::string bytes;
  if (!plat::ReadWholeFile(FullName, bytes, error)) return false;
  LineBreak = LineBreakOf(bytes);
  lines = SplitLines(bytes);
  // Each tab becomes a fixed run of TabSize blanks (4 without a control), not a jump to the next
  // tab stop: with size 4, a tab after one character still adds four blanks. Save later writes
  // these blanks, not the tabs.
  if (!Memo || !Memo->KeepTabs()) {
    const std::string blanks(size_t(Memo ? Memo->TabSize() : 4), ' ');
    for (std::string& line : lines) {
      // The search resumes behind the inserted blanks. With size 4, tabs at 0 and 2 are handled at
      // 0 and then, after the shift, at 5.
      for (size_t at = line.find('\t'); at != std::string::npos; at = line.find('\t', at + blanks.size()))
        line.replace(at, 1, blanks);
    }
  }
  return true;
}

bool TeditorFileMemo::LoadFromFile(const std::string& name, std::string& error) {
  TeditorfileBase::LoadFromFile(name, error);
  if (Memo) Memo->TrimTrailingSpaces = false;
  std::vector<std::string> lines;
  // ReadLines takes its path from FullName, not from the name parameter. On failure the old lines
  // and undo list stay.
  if (!ReadLines(lines, error)) return false;
  Source.Lines().Assign(lines);
  // Cleared after Assign, so Undo cannot go back past the load to the earlier text.
  Source.UndoList().Clear();
  Source.SetModified(false);
  return true;
}

void TeditorFileMemo::Activate() {
  TeditorfileBase::Activate();
  if (!Memo) return;
  if (SyntaxOn) Memo->SetSyntaxStyles(Source.SyntaxStyler());
  // The control may have shown another document, so its per-document settings are set again on
  // each activation.
  Memo->SetMemoSource(&Source);
  Memo->LineHexInc = LineHexIncrement;
  Memo->OnLineColor = nullptr;
  Memo->UrlAware = false;
  Memo->ActiveLineSettings.ShowActiveLineIndicator = ShowsExecutionLine();
  Memo->TrimTrailingSpaces = false;
  // No line count equals -1, so UpdateGutterWidth cannot return early. The control's gutter may
  // still have the width another document needed.
  LastLineCount = -1;
  UpdateGutterWidth();
}

void TeditorFileMemo::UpdateGutterWidth() {
  if (!Memo || Source.Lines().Count() == LastLineCount) return;
  const TextMetrics* font = Memo->FontMetrics();
  // Byte offsets are eight hexadecimal digits, whatever the line count.
  const int digits = LineHexIncrement ? 8 : DecimalDigits(Source.Lines().Count());
  // One digit of room is added. With a digit 7 pixels wide and 1234 lines, w is 7 * 5 = 35, the
  // margin is 35 and the gutter 59. Without font metrics w is 0 and the gutter 24.
  const int w = (font ? font->Advance('5', 0) : 0) * (digits + 1);
  Memo->Gutter.SetGutterWidth(w + 24);
  Memo->Gutter.SetGutterMargin(w);
  LastLineCount = Source.Lines().Count();
  Memo->GeometryChanged();
}

// ---- editing operations

void TeditorFileMemo::Cut() {
  if (Memo) Memo->CutToClipboard();
}

void TeditorFileMemo::Paste() {
  if (Memo) Memo->PasteFromClipboard();
}

void TeditorFileMemo::Undo() {
  if (!Memo) return;
  Memo->Undo();
  Memo->Invalidate();
}

void TeditorFileMemo::Redo() {
  if (!Memo) return;
  Memo->Redo();
  Memo->Invalidate();
}

void TeditorFileMemo::Copy() {
  if (Memo) Memo->CopyToClipboard();
}

// HasSelection is false without a control, so Memo can be dereferenced after it.
bool TeditorFileMemo::CanCut() { return HasSelection() && !Memo->ReadOnly; }

bool TeditorFileMemo::CanUndo() { return Memo && Memo->CanUndo(); }

bool TeditorFileMemo::CanRedo() { return Memo && Memo->CanRedo(); }

// ---- cursor

void TeditorFileMemo::GotoLine(int number) {
  if (!Memo) return;
  const int count = Memo->ActiveLines().Count();
  // The number counts from 1, the control's lines from 0. In a document of 50 lines, 10 goes to
  // index 9, while 50 and 80 both go to index 49.
  Memo->SetCursorLine(number < count ? number - 1 : count - 1);
  Memo->GiveFocus();
}

void TeditorFileMemo::SetCursor(int line, int column) {
  if (!Memo) return;
  Memo->SetCursorLine(line);
  Memo->SetCursorColumn(column);
}

int TeditorFileMemo::GetCurX() { return Memo ? Memo->CurX() : 0; }

int TeditorFileMemo::GetCurY() { return Memo ? Memo->CurY() : 0; }

int TeditorFileMemo::GetCursorTextColumn() {
  if (!Memo) return 0;
  return Shown() ? Memo->IndexToDisplayColumn(Memo->CurX(), Memo->CurY()) : Memo->CurX();
}

std::string FileNameAt(const std::string& line, int column) {
  const int length = int(line.size());
  // A column past the end of the line is accepted and treated as the end.
  int start = std::clamp(column, 0, length);
  while (start > 0 && IsFileNameChar(line[size_t(start - 1)])) --start;
  std::string result;
  // The opening delimiter is kept for now, to choose the closer below. In #include "kx_lb.h" at
  // column 12, start stops at 10 and the quote at 9 is taken along.
  if (start > 0 && (line[size_t(start - 1)] == '"' || line[size_t(start - 1)] == '<'))
    result = line[size_t(start - 1)];
  int end = start;
  while (end < length && IsFileNameChar(line[size_t(end)])) ++end;
  result += line.substr(size_t(start), size_t(end - start));
  if (!result.empty() && (result[0] == '"' || result[0] == '<')) {
    const char closer = result[0] == '<' ? '>' : '"';
    // The delimiters are returned only as a pair. If the matching closer does not follow directly,
    // the opening one is dropped again and the bare name is returned.
    if (end < length && line[size_t(end)] == closer)
      result += closer;
    else
      result.erase(0, 1);
  }
  return result;
}

std::string TeditorFileMemo::GetFileNameAtCursor() {
  if (!Memo) return {};
  return FileNameAt(Memo->ActiveLines().Get(Memo->CurY()), Memo->CurX());
}

void TeditorFileMemo::SelectRange(int startLine, int endLine, int startColumn, int endColumn) {
  if (!Memo) return;
  Memo->MoveCursorTo(0, 0);
  Memo->MoveCursorTo(startColumn, startLine);
  Memo->CollapseSelection();
  // A negative endLine asks for the caret position only, with no selection.
  if (endLine < 0) return;
  const int from = Memo->PosToOffset(startColumn, startLine);
  Memo->SetSelStart(from);
  Memo->SetSelLength(Memo->PosToOffset(endColumn, endLine) - from);
}

// Index 0 is the first line: the debugger's hints read it like any other.
std::string TeditorFileMemo::GetLine(int index) {
  const TAdvMemoStrings& lines = Shown() ? Memo->ActiveLines() : Source.Lines();
  // An index outside the text gives an empty string.
  return index >= 0 && index < lines.Count() ? lines.Get(index) : std::string();
}

TextPoint TeditorFileMemo::GetTextPosAtMouse() {
  if (!Memo) return {INT_MAX, 0};
  const TextPos pos = Memo->MouseTextPos();
  // Columns of zero or less are reported as INT_MAX, as is a missing control, so a caller has to
  // test for that value and not for 0.
  return {pos.x <= 0 ? INT_MAX : pos.x, pos.y};
}

// ---- braces

bool TeditorFileMemo::IsAtBrace() {
  if (!Shown()) return false;
  const std::string& line = Memo->ActiveLines().Get(Memo->CurY());
  const int x = Memo->CurX();
  // Looks at the character after the caret first, then at the one before it. In f(x) with the
  // caret at 2, the x fails and the bracket at 1 succeeds. The length checks cover an empty line
  // and a caret past the end.
  if (x < int(line.size()) && IsBrace(line[size_t(x)])) return true;
  return x > 0 && x <= int(line.size()) && IsBrace(line[size_t(x - 1)]);
}

void TeditorFileMemo::MatchBrace(bool extend) {
  if (!Memo) return;
  BracketMatcher matcher(*Memo);
  MatchResult r;
  if (!matcher.FindMatch(Memo->CurX(), Memo->CurY(), r)) return;
  // The matcher answers the opening bracket first.
  const TextPos open{r.firstX, r.firstY}, close{r.secondX, r.secondY};
  // The caret moves to the partner bracket: the closing one for a forward match, the opening one
  // otherwise.
  const TextPos other = r.forward ? close : open;
  if (!extend) {
    Memo->MoveCursorTo(other.x, other.y);
    Memo->CollapseSelection();
    return;
  }
  Memo->MoveCursorTo(other.x, other.y);
  const int from = Memo->PosToOffset(open.x, open.y);
  Memo->SetSelStart(from);
  // The + 1 takes the closing bracket in. For f(x) the selection runs from offset 1 to 4 and holds
  // (x).
  Memo->SetSelLength(Memo->PosToOffset(close.x + 1, close.y) - from);
}

// ---- saving

void TeditorFileMemo::MarkSaved() {
  Source.SetModified(false);
  // Prop may return null for a line, which then has no mark to clear.
  for (int i = 0; i < Source.Lines().Count(); ++i)
    if (TLineProp* p = Source.Lines().Prop(i)) p->modified = false;
}

bool TeditorFileMemo::Save() {
  BackupBeforeSave();
  // Stops before the file is touched, so without a good backup the old contents stay on disk.
  if (!backupError_.empty()) {
    kx::ShowXMessageBox(FileName + " was not saved: the backup failed (" + backupError_ + ")", "Error", kDocumentButtonsOk);
    return false;
  }
  std::string bytes;
  {
    ShownFor shown(*this);
    const bool wrapped = Memo && Memo->WordWrap != TWordWrap::wwNone;
    // Word wrap splits long lines in the source. They are joined before the text is read, or the
    // wrap points would end up as line breaks in the file, and wrapped again afterwards.
    if (wrapped) Memo->Join();
    bytes = Source.Lines().Text(LineBreak);
    if (wrapped) Memo->Wrap();
  }
  // Through a symbolic link to the file it names; the file keeps its access
  // rights, and a read-only file becomes writable.
  plat::WriteOptions options;
  options.ownerMayWrite = true;
  std::string error;
  // On failure the document keeps its modified flag and line marks, as MarkSaved runs only after a
  // successful write.
  if (!plat::WriteFileAtomically(FullName, bytes, error, options)) {
    kx::ShowXMessageBox(FileName + " was not saved: " + error, "Error", kDocumentButtonsOk);
    return false;
  }
  {
    ShownFor shown(*this);
    MarkSaved();
  }
  // Must follow the write, since the stamp has to describe the file as it now is.
  RefreshFileStamp();
  UpdateTabCaption();
  if (Memo) Memo->Invalidate();
  return true;
}

bool TeditorFileMemo::SaveEncrypted(const std::string& target) {
  const std::string full = plat::FullPath(plat::ToInternalPath(target));
  if (plat::PathExists(full) && kx::ShowXMessageBox("Overwrite " + target, "Confirm", kDocumentButtonsYesNo) != kDocumentAnswerYes)
    return false;
  // The cipher is set up once per copy, before the first put. Each byte then goes through put in
  // file order, line ends included.
  kx::StreamCipherInit(0, kx::CipherKeyByte());
  std::string bytes;
  auto put = [&bytes](char c) { bytes += char(kx::StreamCipherEncode(uint8_t(c))); };
  const TAdvMemoStrings& lines = Source.Lines();
  for (int i = 0; i < lines.Count(); ++i) {
    // Whole lines: the compiler reads any length, and a cut line would
    // silently change what compiles.
    const std::string& line = lines.Get(i);
    // A line ends at its first NUL character; without one, find returns npos and substr takes the
    // whole line.
    for (char c : line.substr(0, line.find('\0'))) put(c);
    // The copy uses CR LF after each line, the last one too, whatever LineBreak holds.
    put('\r');
    put('\n');
  }
  std::string error;
  if (!plat::WriteFileAtomically(full, bytes, error)) {
    kx::ShowXMessageBox(error, "Error", kDocumentButtonsOk);
    return false;
  }
  kx::ShowXMessageBox("\"" + target + "\" Created", "Information", kDocumentButtonsOk);
  return true;
}

}  // namespace editor
