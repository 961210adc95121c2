/*
 * Carries an editor document from opening through activation and disk checks to closing.
 * OpenDocument returns a listed document or builds one with a factory, loads it, gives it a tab
 * and activates it; CloseDocument removes the tab, the list entry and then the object. A document
 * finds its tab by searching the tab set for its own pointer as tag, so no stored index can go
 * stale. The list holds plain pointers without owning them, so a document must leave it before
 * being freed.
 */
#include "editor_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>

#include "file_viewers.h"
#include "memo_control.h"
#include "platform/debug_output.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"
#include "utility.h"

namespace editor {

namespace {

// The editor lock: serialises activation; re-entrant for the same thread.
std::recursive_mutex& EditorLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Absolute, lexically normal name ('\' and a drive accepted).
std::string AbsoluteName(const std::string& name) { return plat::FullPath(plat::ToInternalPath(name)); }

constexpr uint8_t kButtonsOk = 1, kButtonsYesNo = 8 | 4, kButtonsYesNoDefaultNo = 8 | 4 | 16;
constexpr int kAnswerYes = 3;

}  // namespace

// ---- tab sets

int TabSet::IndexOfTag(const TeditorfileBase* document) const {
  for (int i = 0; i < Count(); ++i)
    if (Tag(i) == document) return i;
  return -1;
}

int MemoryTabSet::AddTab(const std::string& caption) {
  tabs_.push_back({caption});
  // The first tab is selected at once, so OnChange(0) fires while its tag is still null; handlers
  // must cope with that.
  if (current_ < 0) SetCurrentIndex(0);
  return Count() - 1;
}

// Raises no OnChange; SetOpen does that itself after a removal. The selection follows its tab when
// an earlier one goes: with 3 tabs and current 2, removing 0 gives min(1, 1) = 1. Removing the
// selected last tab selects the new last one, and removing the sole tab gives -1.
void MemoryTabSet::RemoveTab(int index) {
  if (!Valid(index)) return;
  tabs_.erase(tabs_.begin() + index);
  if (current_ >= Count() || index < current_) current_ = std::min(current_ - (index < current_ ? 1 : 0), Count() - 1);
}

void MemoryTabSet::SetCurrentIndex(int index) {
  if (!Valid(index) || index == current_) return;
  current_ = index;
  if (OnChange) OnChange(index);
}

std::string MemoryTabSet::Caption(int index) const { return Valid(index) ? tabs_[size_t(index)].caption : ""; }

void MemoryTabSet::SetCaption(int index, const std::string& caption) {
  if (Valid(index)) tabs_[size_t(index)].caption = caption;
}

void MemoryTabSet::SetImage(int index, int image) {
  if (Valid(index)) tabs_[size_t(index)].image = image;
}

int MemoryTabSet::Image(int index) const { return Valid(index) ? tabs_[size_t(index)].image : -1; }

TeditorfileBase* MemoryTabSet::Tag(int index) const { return Valid(index) ? tabs_[size_t(index)].tag : nullptr; }

void MemoryTabSet::SetTag(int index, TeditorfileBase* document) {
  if (Valid(index)) tabs_[size_t(index)].tag = document;
}

// ---- the base document

TeditorfileBase::TeditorfileBase(OwnerNotify notify) : Notify(std::move(notify)) {}

TeditorfileBase::~TeditorfileBase() {
  // TrackingList is set by ActiveFormChanged; through it a dying document withdraws as the list's
  // active one. The list's items_ are not touched here.
  if (TrackingList && TrackingList->ActiveDocument == this) TrackingList->ActiveDocument = nullptr;
}

void TeditorfileBase::SetFileName(const std::string& name) {
  FileName = name;
  FullName = AbsoluteName(name);
}

void TeditorfileBase::SetOpen(bool open) {
  if (!Tabs) return;
  if (open) {
    if (TabIndex() < 0) {
      const int current = Tabs->CurrentIndex();
      const int index = Tabs->AddTab("");
      Tabs->SetTag(index, this);
      if (current >= 0) Tabs->SetCurrentIndex(current);
      std::string error;
      if (!LoadFromFile(FullName, error)) kx::ShowXMessageBox(error, "Error", kButtonsOk);
    }
    UpdateTabCaption();
    Tabs->SetCloseButton(TabIndex(), true);
    Tabs->SetImage(TabIndex(), ImageIndex);
  } else if (TabIndex() >= 0) {
    Tabs->RemoveTab(TabIndex());
    // Tells the handler which tab is selected now, or -1 when none is left, as removal in
    // MemoryTabSet raises nothing itself.
    if (Tabs->OnChange) Tabs->OnChange(Tabs->CurrentIndex());
  }
}

int TeditorfileBase::GetFileStamp(FileStamp& stamp) const {
  struct stat st {};
  // A failed stat or a folder returns before stamp is written, so callers can preload it with the
  // value they want to keep.
  if (::stat(FullName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  stamp.seconds = st.st_mtim.tv_sec;
  stamp.nanoseconds = st.st_mtim.tv_nsec;
  stamp.size = st.st_size;
  return 0;
}

void TeditorfileBase::Activate() {
  if (Control) Control->BringToFront();
  // With ActivatingFromTab set the tab set is left alone, so a tab-change handler can activate the
  // document without selecting tabs again.
  if (!ActivatingFromTab && Tabs) {
    SetOpen(true);
    if (Tabs->CurrentIndex() != TabIndex()) Tabs->SetCurrentIndex(TabIndex());
    Tabs->SetCloseButton(TabIndex(), true);
  }
  plat::DebugOutput(FileName + " ACTIVE ");
}

void TeditorfileBase::BackupBeforeSave() {
  backupError_.clear();
  // Copies the file as it stands on disk, so this has to run before the new text is written. A
  // failure is left in backupError_ and is not returned to the caller.
  if (!BackupOnSave || !IsModified() || !plat::FileExists(FullName)) return;
  std::string bytes;
  if (!plat::ReadWholeFile(FullName, bytes, backupError_)) return;
  plat::WriteFileAtomically(BackupName(), bytes, backupError_);
}

void TeditorfileBase::AttachControls(const TcontrolOptions&, IactiveHelpers* host) { Host = host; }

bool TeditorfileBase::IsActiveTab() const { return Tabs && TabIndex() >= 0 && Tabs->CurrentIndex() == TabIndex(); }

// The base reads no text: it takes the name and stamp and succeeds even for a missing file, whose
// stamp stays as it was.
bool TeditorfileBase::LoadFromFile(const std::string& name, std::string&) {
  SetFileName(name);
  GetFileStamp(Stamp);
  return true;
}

void TeditorfileBase::SetFocus() {
  if (Control) Control->GiveFocus();
}

void TeditorfileBase::UpdateTabCaption() {
  const int index = TabIndex();
  if (index >= 0) Tabs->SetCaption(index, " " + plat::NameOf(FileName) + (IsModified() ? " *" : ""));
}

// ---- the list

TeditorFileList::TeditorFileList() = default;

TeditorFileList::~TeditorFileList() {
  for (TeditorfileBase* d : items_)
    if (d->TrackingList == this) d->TrackingList = nullptr;
}

int TeditorFileList::Add(TeditorfileBase* document) {
  document->BackupOnSave = backupOnSave_;
  items_.push_back(document);
  return Count() - 1;
}

void TeditorFileList::Remove(TeditorfileBase* document) {
  items_.erase(std::remove(items_.begin(), items_.end(), document), items_.end());
  if (ActiveDocument == document) ActiveDocument = nullptr;
  if (document->TrackingList == this) document->TrackingList = nullptr;
}

int TeditorFileList::IndexOfFile(const std::string& name) const {
  const std::string full = AbsoluteName(name);
  for (int i = 0; i < Count(); ++i)
    if (items_[size_t(i)]->FullName == full) return i;
  // Two names that differ only in case are two files on Linux: a case-only
  // match stands in only when no file of the asked name exists.
  if (plat::PathExists(full)) return -1;
  const std::string upper = plat::UpperCase(full);
  for (int i = 0; i < Count(); ++i)
    if (plat::UpperCase(items_[size_t(i)]->FullName) == upper) return i;
  return -1;
}

TeditorfileBase* TeditorFileList::GetActiveEditor() const {
  if (ActiveDocument) return ActiveDocument;
  // An active window has the last word, even when it answers null; Fallback is asked when there is
  // no active window.
  if (IactiveHelpers* form = ActiveForm ? ActiveForm() : nullptr) return form->GetActiveEditorFile();
  return Fallback ? Fallback->GetActiveEditorFile() : nullptr;
}

void TeditorFileList::SelectNextTab() {
  TeditorfileBase* active = GetActiveEditor();
  if (!active || !active->Tabs || active->Tabs->Count() == 0) return;
  TabSet& tabs = *active->Tabs;
  // Wraps round: with 3 tabs and index 2 selected, (2 + 1) % 3 = 0. With nothing selected, -1
  // leads to 0.
  tabs.SetCurrentIndex((tabs.CurrentIndex() + 1) % tabs.Count());
}

void TeditorFileList::SetBackupOnSave(bool on) {
  backupOnSave_ = on;
  for (TeditorfileBase* d : items_) d->BackupOnSave = on;
}

void TeditorFileList::ApplySettingsToAll() {
  for (TeditorfileBase* d : items_) d->ApplySettings();
}

void TeditorFileList::ActiveFormChanged(IactiveHelpers* form) {
  if (!form || form->KeepActiveEditor()) return;
  ActiveDocument = form->GetActiveEditorFile();
  // Lets the document's destructor clear ActiveDocument, which would otherwise dangle.
  if (ActiveDocument) ActiveDocument->TrackingList = this;
}

// ---- module operations

void ActivateEditorFile(TeditorfileBase& document) {
  // Selecting a tab inside Activate can run an OnChange handler that comes back here on the same
  // thread; a plain mutex could deadlock.
  std::lock_guard<std::recursive_mutex> hold(EditorLock());
  document.Activate();
}

bool CheckFileChangedOnDisk(TeditorfileBase& document) {
  if (!plat::FileExists(document.FullName)) return false;
  // Starts as the known stamp, so a stamp that cannot be read counts as unchanged.
  FileStamp now = document.Stamp;
  document.GetFileStamp(now);
  if (now == document.Stamp) return true;
  // With unsaved edits the question names them and keeps them unless the
  // user says otherwise.
  const bool edited = document.IsModified();
  const std::string question =
      edited ? document.FileName +
                   " has been modified by another program, and your changes to it are not saved. Reload the file "
                   "and replace your changes?"
             : document.FileName + " has been modified. Reload the file?";
  if (kx::ShowXMessageBox(question, "Confirm", edited ? kButtonsYesNoDefaultNo : kButtonsYesNo) == kAnswerYes) {
    std::string error;
    if (document.Reload(error)) return true;
    kx::ShowXMessageBox(error, "Error", kButtonsOk);
    return false;
  }
  // Taking over the new stamp after a refusal stops the same change from being asked about at the
  // next check.
  document.Stamp = now;
  return false;
}

void FocusEditorControl(TeditorfileBase& document) {
  if (document.Control) document.Control->GiveFocus();
}

TeditorfileBase* OpenDocument(const OpenRequest& request) {
  TeditorFileList& list = *request.list;
  const int open = list.IndexOfFile(request.fileName);
  if (open >= 0) {
    ActivateEditorFile(*list.GetItem(open));
    return list.GetItem(open);
  }
  const DocumentFactory factory = request.factory ? request.factory : FindFileViewer(request.fileName).create;
  if (!factory) {
    kx::ShowXMessageBox("No viewer for " + request.fileName, "Error", kButtonsOk);
    return nullptr;
  }
  TeditorfileBase* document = factory(request.notify);
  document->ImageIndex = request.imageIndex;
  document->SetFileName(request.fileName);
  document->AttachControls(request.controls, request.host);
  list.Add(document);
  std::string error;
  // The document is already listed here, so a failed load takes it out again before freeing it.
  // Its tab comes later, hence there is none to remove.
  if (!document->LoadFromFile(request.fileName, error)) {
    kx::ShowXMessageBox(error, "Error", kButtonsOk);
    list.Remove(document);
    delete document;
    return nullptr;
  }
  if (TabSet* tabs = request.tabs) {
    const int index = tabs->AddTab("");
    tabs->SetTag(index, document);
    // With the tag and Tabs both in place, UpdateTabCaption finds the tab, and SetOpen in the
    // later activation neither adds a second one nor loads the file again.
    document->Tabs = tabs;
    tabs->SetCloseButton(index, true);
    document->UpdateTabCaption();
    tabs->SetCurrentIndex(index);
    tabs->SetImage(index, document->ImageIndex);
  }
  ActivateEditorFile(*document);
  return document;
}

void CloseDocument(TeditorfileBase* document, TeditorFileList& list) {
  // Needs the living object, whose pointer is the tab's tag. OnChange runs inside this call, while
  // the document is still listed.
  document->SetOpen(false);
  list.Remove(document);
  delete document;
}

}  // namespace editor
