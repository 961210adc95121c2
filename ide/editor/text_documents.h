#pragma once
// The documents of files that are not C sources: plain text (the default
// kind), the hexadecimal view of a binary file, the read-only result of the
// file compare with its shaded lines, and the compiler's list files with
// their assembly and source-text lines coloured apart.
#include <memory>

#include "breakpoint_document.h"
#include "canvas.h"

namespace editor {

// A styler without element styles: no keyword colouring interferes with
// the documents' own line colours.
class TCompareMemoStyler : public TAdvCustomMemoStyler {
 public:
  TCompareMemoStyler() { AllStyles.clear(); }
};

class TEditorFileMemoText : public TeditorFileMemo {
 public:
  explicit TEditorFileMemoText(OwnerNotify notify = {});
};

class TeditorFileMemoBinary : public TeditorFileMemo {
 public:
  explicit TeditorFileMemoBinary(OwnerNotify notify = {});
};

// The hex dump a binary document shows: 16 bytes a line, hexadecimal
// pairs, then the printable characters ('.' for the others).
std::string HexDump(const std::string& bytes);

// The compare result's line colours: a line beginning with "D <!" was
// deleted (light red), one with "I !>" inserted (light green); the marker
// is not painted.
constexpr TColor kDeletedLineColour = 0x96A3FE, kInsertedLineColour = 0xA7FB9B;
void CompareLineColour(std::string& text, TColor& color, TColor& brush);

class TeditorFilememoFileCompare : public TEditorFileMemoText {
 public:
  explicit TeditorFilememoFileCompare(OwnerNotify notify = {});
  bool LoadFromFile(const std::string& name, std::string& error) override;
  void Activate() override;
  void SetHighlighting(bool) override {}
  void SetReadOnly(bool) override {}
  void AttachControls(const TcontrolOptions& controls, IactiveHelpers* host) override;

 private:
  TCompareMemoStyler ownStyler_;
};

class TlstFileEditor : public TBreakpointEditor {
 public:
  explicit TlstFileEditor(OwnerNotify notify = {});
  ~TlstFileEditor() override;

  TCompareMemoStyler ListStyler;
  TAdvCustomMemoStyler* WindowStyler = nullptr;
  TColor AsmColour = clNone, AsmBackground = clNone, TextColour = clNone, TextBackground = clNone;
  unsigned AsmStyle = 0, TextStyle = 0;

  void ApplySettings() override { CopyListColours(); }
  void Activate() override;
  bool LoadFromFile(const std::string& name, std::string& error) override;
  void SetReadOnly(bool on) override;
  void SetHighlighting(bool) override { TBreakpointEditor::SetHighlighting(true); }
  void AttachControls(const TcontrolOptions& controls, IactiveHelpers* host) override;
  void CopyListColours();
  // The colours of a painted line; `activeBrush` is the control's active-line colour.
  void ListLineColour(const std::string& text, unsigned& style, TColor& color, TColor& brush, TColor fontColour,
                      TColor background, TColor activeBrush) const;

 private:
  void ShowUtf8AsLatin1();
};

// A line of UTF-8 whose characters all fit in one byte, as those bytes; false
// (and the line as it was) for any other line.
bool Utf8AsLatin1(std::string& line);

// Registers the kinds of this subsystem with the file viewer registry:
// "compare.$$$", ".C", ".H", ".lst" and the default text kind; and the
// text stream printer that prints files that are not open.
void RegisterEditorFileViewers();

}  // namespace editor
