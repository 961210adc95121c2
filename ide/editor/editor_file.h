#pragma once
// Editor documents: every file shown in an editor tab is a document derived
// from TeditorfileBase. The documents of the program stand in one
// TeditorFileList; the rest of the IDE reaches their services through the
// interfaces below, asked for with dynamic_cast (a document that lacks an
// interface makes the command unavailable). Interfaces are not counted:
// the host that created a document frees it.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace plat {
class IniFile;
}

namespace editor {

class MemoControl;
class TAdvCustomMemoStyler;
class TeditorfileBase;
class TeditorFileList;
class IPrintDocument;

// ---- the tab set a document's tab lives in (the window's tab bar)
class TabSet {
 public:
  virtual ~TabSet() = default;
  virtual int Count() const = 0;
  // Appends a tab; returns its index.
  virtual int AddTab(const std::string& caption) = 0;
  virtual void RemoveTab(int index) = 0;
  virtual int CurrentIndex() const = 0;
  // Selecting a tab raises OnChange (when the index changes).
  virtual void SetCurrentIndex(int index) = 0;
  virtual std::string Caption(int index) const = 0;
  virtual void SetCaption(int index, const std::string& caption) = 0;
  virtual void SetImage(int index, int image) = 0;
  virtual void SetCloseButton(int index, bool shown) = 0;
  virtual TeditorfileBase* Tag(int index) const = 0;
  virtual void SetTag(int index, TeditorfileBase* document) = 0;
  // Index of the tab tagged with the document, -1 none.
  int IndexOfTag(const TeditorfileBase* document) const;
  std::function<void(int index)> OnChange;
};

// A tab set without a window (tests, hidden hosts).
class MemoryTabSet : public TabSet {
 public:
  int Count() const override { return int(tabs_.size()); }
  int AddTab(const std::string& caption) override;
  void RemoveTab(int index) override;
  int CurrentIndex() const override { return current_; }
  void SetCurrentIndex(int index) override;
  std::string Caption(int index) const override;
  void SetCaption(int index, const std::string& caption) override;
  void SetImage(int index, int image) override;
  int Image(int index) const;
  void SetCloseButton(int, bool) override {}
  TeditorfileBase* Tag(int index) const override;
  void SetTag(int index, TeditorfileBase* document) override;

 private:
  struct Tab {
    std::string caption;
    int image = -1;
    TeditorfileBase* tag = nullptr;
  };
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  std::vector<Tab> tabs_;
  int current_ = -1;
};

// ---- interfaces
class IfileHelper {
 public:
  virtual ~IfileHelper() = default;
  virtual void SetFocus() = 0;
  virtual void UpdateTabCaption() = 0;
};

// Served by windows that host documents.
class IactiveHelpers {
 public:
  virtual ~IactiveHelpers() = default;
  virtual TeditorfileBase* GetActiveEditorFile() = 0;
  virtual bool KeepActiveEditor() = 0;
};

struct TextPoint {
  int X = 0, Y = 0;
};

class ICursor : public virtual IfileHelper {
 public:
  virtual void GotoLine(int number) = 0;
  virtual void SetCursor(int line, int column) = 0;
  virtual int GetCurX() = 0;
  virtual int GetCurY() = 0;
  virtual int GetCursorTextColumn() = 0;
  virtual std::string GetFileNameAtCursor() = 0;
  virtual void SelectRange(int startLine, int endLine, int startColumn, int endColumn) = 0;
};
using ICursorSelect = ICursor;

class IEditorLines : public virtual IfileHelper {
 public:
  virtual std::string GetLine(int index) = 0;
  virtual TextPoint GetTextPosAtMouse() = 0;
};

class IUndoRedo : public virtual IfileHelper {
 public:
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  virtual bool CanUndo() = 0;
  virtual bool CanRedo() = 0;
};

class IKeywordHelp : public virtual IfileHelper {
 public:
  virtual bool ShowHelpForWordAtCursor() = 0;
};

class IEditClipboard : public virtual IfileHelper {
 public:
  virtual bool CanCut() = 0;
  virtual void Cut() = 0;
  virtual bool CanCopy() = 0;
  virtual void Copy() = 0;
  virtual bool CanPaste() = 0;
  virtual void Paste() = 0;
};

class IBraceMatch : public virtual IfileHelper {
 public:
  virtual bool IsAtBrace() = 0;
  virtual void MatchBrace(bool extend) = 0;
};

class IEncryptedSave : public virtual IfileHelper {
 public:
  virtual bool SaveEncrypted(const std::string& target) = 0;
};

class IEditorSave : public virtual IfileHelper {
 public:
  // False (after a message) when the file could not be written.
  virtual bool Save() = 0;
};

// Search option bits: those of the find dialogs.
enum SearchOptionBits : unsigned { frDown = 1u << 0, frMatchCase = 1u << 5, frWholeWord = 1u << 11 };

// One result line of a find-all search: (result line, file name).
using FindAllCallback = std::function<void(const std::string& line, const std::string& fileName)>;

class IEditorSearch : public virtual IfileHelper {
 public:
  virtual bool FindText(const std::string& text, unsigned options, bool fromCursor) = 0;
  virtual void ShowFindDialog() = 0;
  virtual void FindNext() = 0;
  virtual void ShowReplaceDialog() = 0;
  virtual bool FindAll(const std::string& text, unsigned options, bool fromCursor, const FindAllCallback& callback) = 0;
};
using IEditorFindAll = IEditorSearch;

class IBookmarks : public virtual IfileHelper {
 public:
  virtual void ClearBookmarks() = 0;
  virtual void ToggleBookmark(int n) = 0;
  virtual void GotoBookmark(int n) = 0;
  virtual bool IsBookmarkSet(int n) = 0;
  virtual void SaveBookmarks(plat::IniFile& settings) = 0;
  virtual void LoadBookmarks(plat::IniFile& settings) = 0;
};

class IIndent : public virtual IfileHelper {
 public:
  virtual bool HasSelection() = 0;
  virtual void SelectAll() = 0;
  virtual void IndentSelection() = 0;
  virtual void UnindentSelection() = 0;
};
using ISelection = IIndent;

class IFormatSource : public virtual IfileHelper {
 public:
  virtual bool HasSelection() = 0;
  virtual void SelectAll() = 0;
  virtual void FormatSource() = 0;
};

class IBreakpointMarks : public virtual IfileHelper {
 public:
  virtual void SetBreakpointMark(int lineIndex) = 0;
  virtual void SetExecutionLine(int lineNumber) = 0;
  virtual void ClearBreakpointMarks() = 0;
};

class ICodeFolding : public virtual IfileHelper {
 public:
  virtual void UpdateFolding() = 0;
};

class IToggleComment : public virtual IFormatSource {
 public:
  virtual void ToggleComment() = 0;
};

class IKeyNotify : public virtual IfileHelper {
 public:
  virtual void KeyTyped(char key, int line, int column) = 0;
};

class ISpellCheck : public virtual IfileHelper {
 public:
  virtual void SpellCheckStrings() = 0;
  virtual void SpellCheckComments() = 0;
};

// ---- documents
// Last-write time (nanoseconds) and size of a file.
struct FileStamp {
  int64_t seconds = 0, nanoseconds = 0, size = -1;
  bool operator==(const FileStamp&) const = default;
};

// The owner's notification handler; the documents keep it and never call it.
using OwnerNotify = std::function<void(TeditorfileBase&)>;

// The controls of the window that shows a document.
using ControlRef = std::variant<MemoControl*, TAdvCustomMemoStyler*>;
using TcontrolOptions = std::vector<ControlRef>;

class TeditorfileBase : public virtual IfileHelper {
 public:
  explicit TeditorfileBase(OwnerNotify notify = {});
  ~TeditorfileBase() override;
  TeditorfileBase(const TeditorfileBase&) = delete;
  TeditorfileBase& operator=(const TeditorfileBase&) = delete;

  std::string FileName;
  std::string FullName;
  TabSet* Tabs = nullptr;
  bool ActivatingFromTab = false;
  int ImageIndex = -1;
  FileStamp Stamp;
  bool BackupOnSave = true;
  MemoControl* Control = nullptr;
  IactiveHelpers* Host = nullptr;
  bool Highlighting = false;
  bool ReadOnly = false;
  OwnerNotify Notify;
  TeditorFileList* TrackingList = nullptr;

  virtual void SetFileName(const std::string& name);
  virtual void SetOpen(bool open);
  bool IsOpen() const { return TabIndex() >= 0; }
  virtual void SetHighlighting(bool on) { Highlighting = on; }
  virtual void SetModified(bool) { UpdateTabCaption(); }
  virtual bool IsModified() { return false; }
  virtual bool HasSelection() { return false; }
  virtual bool CanPaste() { return false; }
  virtual void SetReadOnly(bool on) { ReadOnly = on; }
  virtual std::string GetText() { return {}; }
  virtual void SetText(const std::string&) {}
  // Reads the file's stamp: 0, or -1 for a missing file (stamp unchanged);
  // a folder of that name also leaves the stamp unchanged.
  int GetFileStamp(FileStamp& stamp) const;
  virtual void Activate();
  void BackupBeforeSave();
  virtual void ApplySettings() {}
  virtual void AttachControls(const TcontrolOptions& controls, IactiveHelpers* host);
  virtual void Refresh() {}
  bool IsActiveTab() const;
  // Reads the file; false (with `error` naming the file) when it cannot.
  virtual bool LoadFromFile(const std::string& name, std::string& error);
  // Reads the file again after a change on disk.
  virtual bool Reload(std::string& error) { return LoadFromFile(FileName, error); }
  void SetFocus() override;
  void UpdateTabCaption() override;
  void RefreshFileStamp() { GetFileStamp(Stamp); }
  // The backup's name: the full name followed by ".bak".
  std::string BackupName() const { return FullName + ".bak"; }
  int TabIndex() const { return Tabs ? Tabs->IndexOfTag(this) : -1; }
  // Whether the control shows this document (descendants with a text source).
  virtual bool Shown() const { return false; }
  // The printer of the document's text (memo documents), or none.
  virtual IPrintDocument* PrintDocument() { return nullptr; }

 protected:
  // The last failure of BackupBeforeSave, empty when it worked.
  std::string backupError_;
};

// Creates a document of a registered kind.
using DocumentFactory = std::function<TeditorfileBase*(OwnerNotify)>;

class TeditorFileList {
 public:
  TeditorFileList();
  ~TeditorFileList();
  TeditorFileList(const TeditorFileList&) = delete;
  TeditorFileList& operator=(const TeditorFileList&) = delete;

  std::string ProjectPath;
  TeditorfileBase* ActiveDocument = nullptr;
  IactiveHelpers* Fallback = nullptr;
  std::string UnitFile;
  // The window that is active now (the screen's active form), or none.
  std::function<IactiveHelpers*()> ActiveForm;

  int Add(TeditorfileBase* document);
  // Takes a document out of the list (the host frees it).
  void Remove(TeditorfileBase* document);
  int Count() const { return int(items_.size()); }
  TeditorfileBase* GetItem(int index) const { return items_[size_t(index)]; }
  // The exact full name first; a name that differs only in letter case
  // only when no file of the asked name exists.
  int IndexOfFile(const std::string& name) const;
  TeditorfileBase* GetActiveEditor() const;
  void ClearActive() { ActiveDocument = nullptr; }
  void SelectNextTab();
  bool BackupOnSave() const { return backupOnSave_; }
  void SetBackupOnSave(bool on);
  void ApplySettingsToAll();
  // The handler of the active-window change.
  void ActiveFormChanged(IactiveHelpers* form);

 private:
  std::vector<TeditorfileBase*> items_;
  bool backupOnSave_ = true;
};

// Brings a document to the front, serialised by the editor lock.
void ActivateEditorFile(TeditorfileBase& document);
// False for a missing file; asks before reloading a changed one.
bool CheckFileChangedOnDisk(TeditorfileBase& document);
void FocusEditorControl(TeditorfileBase& document);

// What a host window passes when it opens a file.
struct OpenRequest {
  std::string fileName;
  TeditorFileList* list = nullptr;
  TabSet* tabs = nullptr;
  TcontrolOptions controls;
  IactiveHelpers* host = nullptr;
  OwnerNotify notify;
  int imageIndex = -1;
  DocumentFactory factory;  // empty: the file viewer registry chooses
};

// Opens a file in the host order: an open document is activated; otherwise
// a new one is created, attached, added, loaded, given its tab and
// activated. A file that cannot be read gets a message naming it and
// leaves no document and no tab. Returns the document, or none.
TeditorfileBase* OpenDocument(const OpenRequest& request);
// Closes a document's tab, takes it out of its list and frees it.
void CloseDocument(TeditorfileBase* document, TeditorFileList& list);

}  // namespace editor
