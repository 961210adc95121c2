/*
 * Provides the editors for plain text, hex dumps, compare results and list files, and registers
 * which file names open which editor. The compare and list editors colour whole lines: Activate
 * puts a callback on the memo that picks colours from the beginning of the line. Both also replace
 * the styler after the base class has attached the controls. The list editor takes its colours
 * from the styler it replaced and turns UTF-8 into single-byte characters when the text is
 * read-only.
 */
#include "text_documents.h"

#include <cctype>

#include "file_viewers.h"
#include "memo_control.h"
#include "source_document.h"

namespace editor {

namespace {
// Both marks are four characters long, the number CompareLineColour cuts off; the two have to
// change together.
const char* const kDeleted = "D <!";
const char* const kInserted = "I !>";
}  // namespace

TEditorFileMemoText::TEditorFileMemoText(OwnerNotify notify) : TeditorFileMemo(std::move(notify)) {
  Highlighting = false;
  SyntaxOn = false;
}

TeditorFileMemoBinary::TeditorFileMemoBinary(OwnerNotify notify) : TeditorFileMemo(std::move(notify)) {
  // The same 16 as the bytes HexDump puts on a row.
  LineHexIncrement = 16;
  Highlighting = false;
  SyntaxOn = false;
}

// A row is 48 columns of hex, a blank and the text, so the text begins at column 49 even on a
// short last row. "A" and a line feed give "41 0A ", 42 blanks of padding, the blank and "A.".
// Empty input gives an empty string.
std::string HexDump(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (size_t at = 0; at < bytes.size(); at += 16) {
    std::string hex, text;
    for (size_t i = at; i < at + 16; ++i) {
      if (i < bytes.size()) {
        // Unsigned, because a negative char would index outside the digits.
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        hex += {digits[c >> 4], digits[c & 15], ' '};
        text += c >= 32 && c < 127 ? char(c) : '.';
      } else {
        hex += "   ";  // the last line keeps its columns
      }
    }
    out += hex + " " + text + "\r\n";
  }
  return out;
}

// ---- compare result

void CompareLineColour(std::string& text, TColor& color, TColor& brush) {
  // rfind from position 0 can match only at the start. Lines with neither mark keep their text and
  // colours.
  const bool deleted = text.rfind(kDeleted, 0) == 0, inserted = text.rfind(kInserted, 0) == 0;
  if (!deleted && !inserted) return;
  brush = deleted ? kDeletedLineColour : kInsertedLineColour;
  color = clBlack;
  text.erase(0, 4);
}

TeditorFilememoFileCompare::TeditorFilememoFileCompare(OwnerNotify notify) : TEditorFileMemoText(std::move(notify)) {
  Styler = &ownStyler_;
}

bool TeditorFilememoFileCompare::LoadFromFile(const std::string& name, std::string& error) {
  if (!TEditorFileMemoText::LoadFromFile(name, error)) return false;
  // Locked after the load has succeeded; a failed one leaves the flags as they were.
  Source.SetReadOnly(true);
  ReadOnly = true;
  return true;
}

void TeditorFilememoFileCompare::Activate() {
  TEditorFileMemoText::Activate();
  if (Memo)
    Memo->OnLineColor = [](Canvas&, std::string& text, TColor& color, TColor& brush, unsigned&) {
      CompareLineColour(text, color, brush);
    };
}

void TeditorFilememoFileCompare::AttachControls(const TcontrolOptions& controls, IactiveHelpers* host) {
  TEditorFileMemoText::AttachControls(controls, host);
  // Set again after the base call, so that the own styler stands whatever that call put there.
  Styler = &ownStyler_;
}

// ---- list files

TlstFileEditor::TlstFileEditor(OwnerNotify notify) : TBreakpointEditor(std::move(notify)) {}

TlstFileEditor::~TlstFileEditor() {
  // The callback holds this editor's address and must not outlive it. The compare editor's
  // captures nothing and needs no such step.
  if (Memo && Shown()) Memo->OnLineColor = nullptr;
}

void TlstFileEditor::Activate() {
  TBreakpointEditor::Activate();
  if (!Memo) return;
  MemoControl* memo = Memo;
  // The memo's colours are read at each call, so a change of them takes effect without setting the
  // callback again.
  memo->OnLineColor = [this, memo](Canvas&, std::string& text, TColor& color, TColor& brush, unsigned& style) {
    if (!memo->StylerInUse()) return;
    ListLineColour(text, style, color, brush, memo->EditorFontColor, memo->BkColor,
                   memo->ActiveLineSettings.ActiveLineColor);
  };
}

// The compiler writes the names of files as the file system has them, in
// UTF-8; the editor shows a character a byte. A list shown read-only shows
// them as the characters they are where these fit in a byte; an editable
// one keeps its bytes.
bool TlstFileEditor::LoadFromFile(const std::string& name, std::string& error) {
  if (!TBreakpointEditor::LoadFromFile(name, error)) return false;
  if (ReadOnly) ShowUtf8AsLatin1();
  return true;
}

void TlstFileEditor::SetReadOnly(bool on) {
  TBreakpointEditor::SetReadOnly(on);
  // Covers a list made read-only after loading; LoadFromFile covers the opposite order.
  if (on) ShowUtf8AsLatin1();
}

void TlstFileEditor::ShowUtf8AsLatin1() {
  std::vector<std::string> lines;
  bool changed = false;
  for (int i = 0; i < Source.Lines().Count(); ++i) {
    lines.push_back(Source.Lines().Get(i));
    // With |= the conversion runs for each line; a short-circuit || would stop converting after
    // the first changed one.
    changed |= Utf8AsLatin1(lines.back());
  }
  if (!changed) return;
  Source.Lines().Assign(lines);
  // The undo steps describe the text before the conversion and would no longer fit it, and the
  // conversion does not count as an edit.
  Source.UndoList().Clear();
  Source.SetModified(false);
}

// All or nothing for a line: one character above U+00FF or a broken sequence leaves it untouched.
// C3 A9 becomes E9: the low two bits of C3 give C0, the low six of A9 give 29.
bool Utf8AsLatin1(std::string& line) {
  std::string bytes;
  for (size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x80) {
      bytes += char(c);
      continue;
    }
    // U+0080 to U+00FF: C2 or C3 and one continuation byte.
    const bool fits = (c == 0xC2 || c == 0xC3) && i + 1 < line.size() &&
                      (static_cast<unsigned char>(line[i + 1]) & 0xC0) == 0x80;
    if (!fits) return false;
    bytes += char(((c & 0x03) << 6) | (static_cast<unsigned char>(line[++i]) & 0x3F));
  }
  // Each converted pair saves a byte, so equal sizes mean the line was plain ASCII.
  if (bytes.size() == line.size()) return false;
  line = bytes;
  return true;
}

void TlstFileEditor::AttachControls(const TcontrolOptions& controls, IactiveHelpers* host) {
  TBreakpointEditor::AttachControls(controls, host);
  // Must be saved before Styler is replaced, or CopyListColours would read the list styler's own
  // settings.
  WindowStyler = Styler;
  Styler = &ListStyler;
  Source.SetSyntaxStyler(SyntaxOn ? &ListStyler : nullptr);
  CopyListColours();
}

void TlstFileEditor::CopyListColours() {
  if (!WindowStyler) return;
  ListStyler.CommentStyle = WindowStyler->CommentStyle;
  // SyntaxScanner cuts blanks before it tries numbers, so a set of just a blank switches number
  // colouring off.
  ListStyler.NumberChars = " ";
  ListStyler.HexIdentifier = " ";
  ListStyler.LineComment.clear();
  for (const TElementStyle& e : WindowStyler->AllStyles) {
    // Styles are recognised by their Info text; if several match, the last one wins, and with no
    // match the earlier colours stay.
    if (e.Info.find("List File Assembly code") != std::string::npos) {
      AsmColour = e.Font.Color;
      AsmBackground = e.BGColor;
      AsmStyle = e.Font.Style;
    } else if (e.Info.find("List File Text") != std::string::npos) {
      TextColour = e.Font.Color;
      TextBackground = e.BGColor;
      TextStyle = e.Font.Style;
    }
  }
  if (Memo) Memo->Invalidate();
}

// A line starting with a digit counts as assembly, and so does an empty one; the others are source
// text.
void TlstFileEditor::ListLineColour(const std::string& text, unsigned& style, TColor& color, TColor& brush,
                                    TColor fontColour, TColor background, TColor activeBrush) const {
  const bool sourceText = !text.empty() && !std::isdigit(static_cast<unsigned char>(text[0]));
  style = sourceText ? TextStyle : AsmStyle;
  // The active line keeps its own colours and takes over just the font style.
  if (brush == activeBrush) return;
  const TColor c = sourceText ? TextColour : AsmColour, b = sourceText ? TextBackground : AsmBackground;
  // clNone in a style means the memo's own colour shows through.
  color = c == clNone ? fontColour : c;
  brush = b == clNone ? background : b;
}

// ---- registrations

void RegisterEditorFileViewers() {
  auto kind = [](const char* name, auto make) { return ViewerClass{name, make}; };
  RegisterFileViewer(kind("TeditorFilememoFileCompare", [](OwnerNotify n) -> TeditorfileBase* {
                       return new TeditorFilememoFileCompare(std::move(n));
                     }),
                     "compare.$$$", MatchKind::WholeName);
  // One description serves both extensions, so .C and .H open in the same kind of editor.
  const ViewerClass source =
      kind("TeditorFileSrc", [](OwnerNotify n) -> TeditorfileBase* { return new TeditorFileSrc(std::move(n)); });
  RegisterFileViewer(source, ".C", MatchKind::Extension);
  RegisterFileViewer(source, ".H", MatchKind::Extension);
  RegisterFileViewer(
      kind("TlstFileEditor", [](OwnerNotify n) -> TeditorfileBase* { return new TlstFileEditor(std::move(n)); }),
      ".lst", MatchKind::Extension);
  RegisterFileViewer(kind("TEditorFileMemoText",
                          [](OwnerNotify n) -> TeditorfileBase* { return new TEditorFileMemoText(std::move(n)); }),
                     "*.*", MatchKind::Default);
  RegisterStreamPrinterClass([] { return std::make_unique<TadvTxtStreamPrinter>(); });
}

}  // namespace editor
