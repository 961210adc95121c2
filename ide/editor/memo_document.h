#pragma once
// The memo document: a text file shown in the window's editor control. It
// keeps its text, undo history, styler and view in a text source of its own
// and attaches that source to the control when it is shown; it loads and
// saves the file and serves the cursor, clipboard, undo, brace, search,
// bookmark, help, indent and encrypted-copy interfaces.
#include <memory>
#include <string>
#include <vector>

#include "document_hooks.h"
#include "editor_file.h"
#include "memo_printer.h"
#include "memo_source.h"

namespace editor {

class TeditorFileMemo : public TeditorfileBase,
                        public ICursor,
                        public IEditorLines,
                        public IUndoRedo,
                        public IKeywordHelp,
                        public IEditClipboard,
                        public IBraceMatch,
                        public IEncryptedSave,
                        public IEditorSave,
                        public IEditorSearch,
                        public IBookmarks,
                        public IIndent,
                        public virtual IFormatSource {
 public:
  explicit TeditorFileMemo(OwnerNotify notify = {});
  ~TeditorFileMemo() override;

  int LastLineCount = -1;
  TAdvMemoSource Source;
  MemoControl* Memo = nullptr;
  TAdvCustomMemoStyler* Styler = nullptr;
  std::unique_ptr<Timer> FoldTimer;
  uint32_t LineHexIncrement = 0;
  bool SyntaxOn = false;
  // The line break the file had when it was loaded; Save writes it.
  std::string LineBreak = "\r\n";

  // ---- base operations
  void SetFileName(const std::string& name) override;
  void SetHighlighting(bool on) override;
  void SetModified(bool modified) override;
  bool IsModified() override { return Source.Modified(); }
  bool HasSelection() override;
  bool CanPaste() override;
  void SetReadOnly(bool on) override;
  std::string GetText() override { return Source.Lines().Text(); }
  void SetText(const std::string& text) override;
  void Activate() override;
  void AttachControls(const TcontrolOptions& controls, IactiveHelpers* host) override;
  void Refresh() override;
  bool LoadFromFile(const std::string& name, std::string& error) override;
  // The caret stays where it was (on the last line when the file got
  // shorter). An editable document takes the file's text as one edit, so
  // Undo brings back what it held before.
  bool Reload(std::string& error) override;
  bool Shown() const override;
  // Prints the source with the window's control and styler; titled with the file name.
  std::unique_ptr<TmemoPrinter> Printer;
  IPrintDocument* PrintDocument() override { return Printer.get(); }

  // ---- new operations
  virtual bool ShowsExecutionLine() { return false; }
  void Cut() override;
  void Paste() override;
  void Undo() override;
  void Redo() override;
  // Recomputes the gutter width when the line count changed.
  void UpdateGutterWidth();

  // ---- ICursor
  void GotoLine(int number) override;
  void SetCursor(int line, int column) override;
  int GetCurX() override;
  int GetCurY() override;
  int GetCursorTextColumn() override;
  std::string GetFileNameAtCursor() override;
  void SelectRange(int startLine, int endLine, int startColumn, int endColumn) override;
  // ---- IEditorLines
  std::string GetLine(int index) override;
  TextPoint GetTextPosAtMouse() override;
  // ---- IUndoRedo
  bool CanUndo() override;
  bool CanRedo() override;
  // ---- IEditClipboard
  bool CanCut() override;
  bool CanCopy() override { return HasSelection(); }
  void Copy() override;
  // ---- IBraceMatch
  bool IsAtBrace() override;
  void MatchBrace(bool extend) override;
  // ---- IEncryptedSave, IEditorSave
  bool SaveEncrypted(const std::string& target) override;
  bool Save() override;

  // ---- search, bookmarks, help, indent, formatter
  bool FindText(const std::string& text, unsigned options, bool fromCursor) override;
  void ShowFindDialog() override;
  void FindNext() override;
  void ShowReplaceDialog() override;
  bool FindAll(const std::string& text, unsigned options, bool fromCursor, const FindAllCallback& callback) override;
  void ClearBookmarks() override {}
  void ToggleBookmark(int n) override;
  void GotoBookmark(int n) override;
  bool IsBookmarkSet(int n) override;
  void SaveBookmarks(plat::IniFile& settings) override;
  void LoadBookmarks(plat::IniFile& settings) override;
  bool ShowHelpForWordAtCursor() override;
  void SelectAll() override;
  void IndentSelection() override;
  void UnindentSelection() override;
  void FormatSource() override;

  // The text and options of the last search of any document.
  static std::string& LastSearchText();
  static unsigned& LastSearchOptions();

 protected:
  // The file's lines as the editor holds them (tabs expanded unless the
  // control keeps them); LineBreak becomes the file's.
  bool ReadLines(std::vector<std::string>& lines, std::string& error);
  // The text is the file's: not modified, no line marked changed.
  void MarkSaved();
  // Shows this document's source in the control for the lifetime of the
  // object and puts the previous source back afterwards.
  class ShownFor {
   public:
    explicit ShownFor(TeditorFileMemo& document);
    ~ShownFor();
    ShownFor(const ShownFor&) = delete;
    ShownFor& operator=(const ShownFor&) = delete;

   private:
    MemoControl* memo_;
    TAdvMemoSource* previous_;
    bool swapped_;
  };
  // The bookmark key of number n, empty when the name cannot be a key.
  std::string BookmarkKey(int n) const;
  // Keeps queued calls from reaching a freed document.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// The file name at a column of a line (include names with their "" or <>).
std::string FileNameAt(const std::string& line, int column);
// The word the keyword help looks up at a column of a line ("#USE x" forms).
std::string HelpWordAt(const std::string& line, int column);
// One find-all result line.
std::string FindAllLine(const std::string& fileName, int line, int column, int length, const std::string& text);

}  // namespace editor
