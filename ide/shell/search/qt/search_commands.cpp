/*
 * Finds text in the active document and drives the keyboard macro recorder, reaching the window
 * through the functions in host_. The constructor puts the search boxes on the ribbon page and
 * fills the list from the history the host shares. Find chooses between the search bar and a
 * dialog; the bar's path runs through FindTextInEditor, then settles the focus and offers the text
 * to the history. The macro commands work on one recorder, whose FileName says which file is
 * recorded, played, loaded or saved.
 */
#include "search_commands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>
#include <filesystem>

#include "editor_file.h"
#include "kx_dirs.h"
#include "memo_control.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "utility.h"

namespace shell_qt {

namespace {

QString Text(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }

// Moves a file, replacing one of the target's name (through a link, in
// one step), also across file systems.
bool MoveReplacing(const std::string& from, const std::string& to, std::string& error) {
  std::string bytes;
  if (!plat::ReadWholeFile(from, bytes, error) || !plat::WriteFileAtomically(to, bytes, error)) return false;
  // The source goes once the target is written, so a failed read or write leaves it in place.
  std::remove(from.c_str());
  return true;
}

}  // namespace

SearchCommands::SearchCommands(Host host, QToolBar& page, QObject* parent) : QObject(parent), host_(std::move(host)) {
  findNext_ = new QComboBox(&page);
  findNext_->setObjectName("FindNextCombo");
  findNext_->setEditable(true);
  // Enter adds no entry by itself; the entries come from the shared history through SyncHistory.
  findNext_->setInsertPolicy(QComboBox::NoInsert);
  findNext_->setMinimumWidth(180);
  // Enter in the text box runs Find. The box has the keyboard focus and
  // hands its keys to its text field, past any filter of the field.
  connect(findNext_->lineEdit(), &QLineEdit::returnPressed, this, &SearchCommands::Find);
  findNext_->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* remove = new QAction("&Remove item from history list", findNext_);
  connect(remove, &QAction::triggered, this, [this] {
    const int i = findNext_->currentIndex();
    // The box mirrors the history in order, so an index into one fits the other. It is -1 when no
    // entry is current.
    if (i < 0 || !host_.history || size_t(i) >= host_.history->size()) return;
    host_.history->erase(host_.history->begin() + i);
    SyncHistory();
  });
  findNext_->addAction(remove);
  direction_ = new QComboBox(&page);
  direction_->setObjectName("SearchDir");
  for (const char* item : shell::kSearchBarDirections) direction_->addItem(item);
  direction_->setCurrentIndex(shell::kSearchForward);
  ignoreCase_ = new QCheckBox("Ignore Case", &page);
  ignoreCase_->setObjectName("NoMatchCase");
  ignoreCase_->setChecked(true);
  // Each insert goes before this same action, so the boxes stand in call order ahead of the page's
  // earlier buttons. On an empty page it is null, which appends them.
  QAction* first = page.actions().isEmpty() ? nullptr : page.actions().first();
  page.insertWidget(first, findNext_);
  page.insertWidget(first, direction_);
  page.insertWidget(first, ignoreCase_);
  page.insertSeparator(first);
  SyncHistory();
}

// The text box has the keys through the combo box or its text field.
bool SearchCommands::IsTextBox(const QWidget* widget) const {
  return widget && (widget == findNext_ || widget == findNext_->lineEdit());
}

void SearchCommands::SyncHistory() {
  if (!host_.history) return;
  const std::vector<std::string>& h = *host_.history;
  // Comparing first leaves an unchanged box alone, which matters because this also runs as an idle
  // update.
  bool same = findNext_->count() == int(h.size());
  for (int i = 0; same && i < findNext_->count(); ++i) same = findNext_->itemText(i) == Text(h[size_t(i)]);
  if (same) return;
  // Clearing and refilling overwrite the text field, so what the user was typing is kept here and
  // put back last.
  const QString text = findNext_->currentText();
  findNext_->clear();
  for (const std::string& item : h) findNext_->addItem(Text(item));
  findNext_->setEditText(text);
}

bool SearchCommands::FindTextInEditor(const std::string& text, bool, int) {
  lastSearch_ = text;
  // With no active document the cast takes null and gives null, so the search reports false.
  auto* search = dynamic_cast<editor::IEditorSearch*>(host_.activeDocument());
  if (!search) return false;
  const bool bar = host_.searchBarMode();
  const shell::FindSetup setup = shell::FindSetupFor(bar ? direction_->currentIndex() : dialogDirection,
                                                     bar ? ignoreCase_->isChecked() : dialogIgnoreCase);
  return search->FindText(lastSearch_, setup.options, setup.fromCursor);
}

void SearchCommands::FindAllInEditor(const std::string& text, bool matchCase, int direction) {
  auto* search = dynamic_cast<editor::IEditorFindAll*>(host_.activeDocument());
  if (!search) return;
  unsigned options = matchCase ? unsigned(shell::kFindMatchCase) : 0u;
  // Direction -1 leaves kFindDown out, while 0 and 1 set it. With matchCase, 1 gives
  // kFindMatchCase | kFindDown and true as the third argument; 0 gives the same options and false.
  if (direction != -1) options |= shell::kFindDown;
  search->FindAll(text, options, direction != 0, [this](const std::string& line, const std::string& file) {
    if (host_.addFindResult) host_.addFindResult(line, file);
  });
}

// The editor gets the focus: at once, or after the current event (the
// search bar's own handling) is done.
void SearchCommands::FocusDocument(bool deferred) {
  editor::TeditorfileBase* d = host_.activeDocument();
  if (!d) return;
  // A deferred request needs the host's function; without one the focus stays put and is not moved
  // at once instead.
  if (deferred && host_.postFocusDocument) host_.postFocusDocument(d);
  else if (!deferred) editor::FocusEditorControl(*d);
}

void SearchCommands::Find() {
  if (!host_.searchBarMode()) {
    if (host_.showFindDialog) {
      const editor::MemoControl* control = host_.editorHost ? host_.editorHost() : nullptr;
      // With no editor control the dialog gets an empty word.
      host_.showFindDialog(control ? control->GetWordAtCursor() : std::string());
    } else if (auto* search = dynamic_cast<editor::IEditorSearch*>(host_.activeDocument())) {
      search->ShowFindDialog();
    }
    FocusDocument(true);
    return;
  }
  const std::string text = findNext_->currentText().toLocal8Bit().toStdString();
  // With nothing to look for, the command just brings the user to the text box.
  if (text.empty()) {
    if (host_.showSearchPage) host_.showSearchPage();
    findNext_->setFocus();
    return;
  }
  // A search from the text box leaves the keys there: the next Enter finds
  // again and never types over the text found.
  const bool fromBox = IsTextBox(QApplication::focusWidget());
  if (FindTextInEditor(text, !ignoreCase_->isChecked(), direction_->currentIndex())) {
    if (!fromBox) FocusDocument(true);
  } else {
    QApplication::beep();
    kx::ShowXMessageBox("String not found.", "Warning", 0);
    if (!fromBox) FocusDocument(false);
  }
  if (fromBox) findNext_->setFocus();  // the document's search takes the keys
  // While the box keeps the keys, the editor still shows what was found.
  if (editor::MemoControl* control = host_.editorHost ? host_.editorHost() : nullptr) {
    // A search started elsewhere sets the flag back to false, and the repaint makes either change
    // show.
    control->FindDialogOpen = fromBox;
    control->Invalidate();
  }
  // The text is offered to the history whether it was found or not, and the box is refilled when
  // NoteSearchText returns true.
  if (host_.history && shell::NoteSearchText(*host_.history, text)) SyncHistory();
}

void SearchCommands::EnterFindText() {
  if (host_.searchBarMode()) {
    if (host_.showSearchPage) host_.showSearchPage();
    findNext_->setFocus();
    // Selected so that typing replaces the previous search text.
    findNext_->lineEdit()->selectAll();
  } else {
    Find();
  }
}

// The word at the cursor, downwards from the cursor, ignoring case; the
// last search text stays.
void SearchCommands::FindNextAtCursor() {
  editor::MemoControl* control = host_.editorHost ? host_.editorHost() : nullptr;
  editor::TeditorfileBase* d = host_.activeDocument();
  auto* search = dynamic_cast<editor::IEditorSearch*>(d);
  // A non-null search proves that d is non-null too, so d->Control can be read. The word comes
  // from the control, so it has to be the one that belongs to this document.
  if (!control || !search || d->Control != control) return;
  const std::string word = control->GetWordAtCursor();
  if (!word.empty()) search->FindText(word, shell::kFindDown, true);
}

// ---- macros

void SearchCommands::BindRecordButton(const char* action) {
  // setDefaultAction changes the button's icon, text and click together, so one button serves for
  // Record and Stop in turn.
  if (host_.recordButton && host_.action(action)) host_.recordButton->setDefaultAction(host_.action(action));
}

void SearchCommands::Record() {
  recording_ = true;
  // The name has to be set before Start, which refuses an empty one.
  recorder_.FileName = shell::CurrentMacroFile();
  std::string error;
  if (!recorder_.Start(&error)) kx::ShowErrorDialog(error);
  BindRecordButton("StopAct");
}

void SearchCommands::Stop() {
  std::string error;
  // Without a running recording the recorder returns true at once: no file is written and no error
  // shown.
  if (!recorder_.Stop(&error)) kx::ShowErrorDialog(error);
  BindRecordButton("RecordMacroAct");
  recording_ = false;
}

void SearchCommands::Playback() {
  editor::TeditorfileBase* d = host_.activeDocument();
  if (!d || !d->Control) return;
  d->SetFocus();
  QWidget* target = QApplication::focusWidget();
  editor::MemoControl* control = host_.editorHost ? host_.editorHost() : nullptr;
  // Focusing the document may leave no widget with the focus. The editor control then takes it
  // directly, and the target is asked for again.
  if (!target && control) control->GiveFocus();
  target = QApplication::focusWidget();
  std::string error;
  if (target && !recorder_.Play(*target, &error)) kx::ShowErrorDialog(error);
}

void SearchCommands::LoadMacro() {
  std::string path;
  // Just the name is taken; the file is read at Playback. A cancelled dialog keeps the former
  // name.
  if (kx::AskFileName({false, "Open", "*.mac|*.mac", ""}, path)) recorder_.FileName = path;
}

void SearchCommands::SaveMacro() {
  // Saving moves the recorder's file to its new name, so there must be one on disk.
  if (!plat::FileExists(recorder_.FileName)) {
    QApplication::beep();
    kx::ShowErrorDialog(shell::kNoMacroDataMessage);
    return;
  }
  std::string path;
  if (!kx::AskFileName({true, "Save As", "*.mac|*.mac", "*.mac"}, path)) return;
  // "demo" becomes "demo.mac", while "demo.txt" keeps its ending.
  if (plat::NameOf(path).find('.') == std::string::npos) path += ".mac";
  std::string error;
  // The same name skips the move, which would end by removing the file it had just written.
  if (path != recorder_.FileName && !MoveReplacing(recorder_.FileName, path, error)) {
    kx::ShowErrorDialog(error);
    return;
  }
  recorder_.FileName = path;
}

void SearchCommands::UpdateMacroActions(const std::function<void(const char* name, bool enabled)>& enable) const {
  // The disk is asked at each call, so the macro actions follow a file that appears or is deleted.
  const shell::MacroStates s =
      shell::MacroActionStates(recording_, recorder_.FileName, plat::FileExists(recorder_.FileName));
  enable("RecordMacroAct", s.record);
  enable("StopAct", s.stop);
  enable("PlaybackAction", s.playback);
  enable("LoadmacAct", s.load);
  enable("SaveMacAct", s.save);
}

}  // namespace shell_qt
