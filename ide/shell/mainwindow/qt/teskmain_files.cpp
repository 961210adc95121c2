// The main window's files in its editor area: the documents opened by kind
// (the example and read-only questions asked, the rules in tesk_files.h),
// saved (the system-file question, Save As, New, Encrypt), closed (Close,
// Close All), the file tabs' menu, moves and order, and the views of the
// project's outputs.
#include <cerrno>
#include <cstring>

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QUrl>
#include <fstream>

#include "editor_window.h"
#include "file_viewers.h"
#include "floating_window.h"
#include "kx_dirs.h"
#include "memo_widget.h"
#include "platform/debug_output.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"
#include "tab_bar.h"
#include "tesk_files.h"
#include "tesk_hooks.h"
#include "tesk_tabs.h"
#include "teskmain.h"
#include "text_documents.h"
#include "utility.h"

namespace shell_qt {

namespace {

// Opens, saves and closes the documents shown in the editor tabs and connects the actions, drops
// and tab events that ask for it. A request is first sorted by the file's type or by the chosen
// filter; files to edit then go through doopenfile and views through doopenreadonly, and both pass
// new documents to OpenDocumentAs. The methods share documents_, the tab bar and project_, so they
// refresh the status texts or the tab order after a change. Closing asks through
// QuerySaveDocument, which saves through SaveDocument, before CloseDocument removes anything.
// InstallFileHandlers connects the actions and loads the remembered answers, so it has to run
// before the first question.
constexpr const char* kCompileFirstWarning = "Project must be compiled";

// The task dialog of a question: two buttons of our own and "Do not ask again".
shell::TaskAnswer AskWithTaskDialog(QWidget* parent, const shell::TaskQuestion& q) {
  QMessageBox box(QMessageBox::Question, QString::fromLatin1(q.title.c_str()),
                  QString::fromLatin1(q.instruction.c_str()), QMessageBox::NoButton, parent);
  box.setInformativeText(QString::fromLocal8Bit(q.content.c_str()));
  // Both buttons have the same role, so the role cannot tell them apart; the answer comes from
  // comparing clickedButton() with these two pointers.
  QPushButton* first = box.addButton(QString::fromLatin1(q.buttons[0].c_str()), QMessageBox::AcceptRole);
  QPushButton* second = box.addButton(QString::fromLatin1(q.buttons[1].c_str()), QMessageBox::AcceptRole);
  box.setDefaultButton(q.defaultButton == shell::kFirstButton ? first : second);
  // Neither button is tied to the Escape key, so that key does not pick one of the two answers by
  // itself.
  box.setEscapeButton(QMessageBox::NoButton);
  auto* again = new QCheckBox("Do not ask again", &box);
  box.setCheckBox(again);
  // Wide enough for the whole title beside the title bar's buttons.
  QFont titleFont = box.font();
  titleFont.setBold(true);
  // The message box takes its size from its layout, so a spacer of no height across the columns of
  // a new last row sets the least width: the title measured in bold plus 100 pixels. With another
  // kind of layout the box keeps its natural width.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 100, 0),
                  grid->rowCount(), 0, 1, grid->columnCount());
  box.exec();
  shell::TaskAnswer answer;
  answer.button = box.clickedButton() == first    ? shell::kFirstButton
                  : box.clickedButton() == second ? shell::kSecondButton
                                                  : 0;
  // The check box belongs to the box, which goes away when this function returns, so its state is
  // copied into the answer here.
  answer.doNotAskAgain = again->isChecked();
  return answer;
}

// Null is allowed and gives an empty folder, so the result for the active document can go into a
// file dialog request even when nothing is open.
std::string FolderOfDocument(editor::TeditorfileBase* d) { return d ? plat::FolderOf(d->FullName) : ""; }

}  // namespace

// ---- the questions

int Tfteskmain::AskRemembered(const shell::TaskQuestion& question, int& remembered, const char* key) {
  // Answers a question from memory or asks it. A remembered value of at least kFirstButton returns
  // at once without a dialog. A new answer is stored in remembered and under key in the settings
  // only when the check box was set and a button was chosen, so a dialog that ends without a
  // choice comes up again the next time.
  if (remembered >= shell::kFirstButton) return remembered;
  // AskTask, when set, takes the place of the built-in dialog and must return the same button
  // numbers.
  const shell::TaskAnswer answer = AskTask ? AskTask(question) : AskWithTaskDialog(this, question);
  if (answer.doNotAskAgain && answer.button >= shell::kFirstButton) {
    // The answer is put in memory before the settings are written, so a failed write shows an
    // error but the question still stays away while the window lives.
    remembered = answer.button;
    try {
      plat::IniFile(kx::GetSettingsFileName()).WriteInteger("nags", key, answer.button);
    } catch (const std::exception& e) {
      kx::ShowErrorDialog(e.what());
    }
  }
  return answer.button;
}

// ---- opening

editor::TeditorfileBase* Tfteskmain::doopenfile(std::string name, editor::DocumentFactory factory) {
  actions_.SetEnabled(shell::FindAction("ActionFormatFile"), true);
  if (name.empty()) return nullptr;
  // The full internal path is made first, because the examples test, the search in documents_ and
  // the new document all work with this name.
  name = plat::FullPath(plat::ToInternalPath(name));
  // The conditions run from left to right and the question comes last, so it appears only with no
  // project open and for an existing file in the examples folder. The second button goes on with a
  // copy; the first button, or no choice, goes on with the example itself. A remembered second
  // button makes the copy without a dialog.
  if (!project_.IsOpen() && shell::ContainsFolder(name, kx::GetExamplesDir()) && plat::FileExists(name) &&
      AskRemembered(shell::OpenExampleQuestion(), answers_.openExample, "openexample") == shell::kSecondButton)
    name = CopyExampleToProjects(name);
  // The name may be that of the copy by now, so its existence is tested here for both cases. A
  // missing file gives null without a message.
  if (!plat::FileExists(name)) return nullptr;
  // A file that is already open skips the question, since its document will just be activated.
  if (shell::IsReadOnlyFile(name) && documents_.IndexOfFile(name) < 0) {
    // Anything but the first button, a dialog without a choice included, opens the file read-only
    // and leaves its permissions alone.
    if (AskRemembered(shell::ReadOnlyQuestion(), answers_.readOnly, "readonly") != shell::kFirstButton)
      return doopenreadonly(name, 'R');
    // Change to R/W: the owner's write permission only.
    if (std::string error; !shell::MakeOwnerWritable(name, error)) {
      kx::ShowErrorDialog(name + " could not be made writable: " + error);
      return doopenreadonly(name, 'R');
    }
  }
  // The tab has to exist before it can be sorted, so the tab order is applied after the opening.
  editor::TeditorfileBase* document = OpenDocumentAs(name, std::move(factory));
  RefreshStatusTexts();
  ApplyOpenFilesOrder();
  return document;
}

// An example opened as a copy in the projects folder; the example itself
// when no copy can be made.
std::string Tfteskmain::CopyExampleToProjects(const std::string& name) {
  // The target is the project_dir setting, or the user data folder when it is not set. An empty
  // name from CopyExample means failure; the error is shown and the original name returned, so the
  // opening goes on with the example.
  plat::IniFile settings(kx::GetSettingsFileName());
  const std::string folder =
      plat::ToInternalPath(settings.ReadString("teskform", "project_dir", kx::GetUserDataDir()));
  std::string error;
  const std::string copy = shell::CopyExample(name, folder, error);
  if (copy.empty())
    kx::ShowErrorDialog("The example could not be copied to " + plat::JoinPath(folder, plat::NameOf(name)) + ": " +
                        error);
  return copy.empty() ? name : copy;
}

// Steps 5 and 6 of opening: an open document is activated; a new one gets
// its tab, the recent lists and, without a project, becomes the project.
editor::TeditorfileBase* Tfteskmain::OpenDocumentAs(const std::string& name, editor::DocumentFactory factory) {
  editor::OpenRequest request;
  request.fileName = name;
  request.list = &documents_;
  request.tabs = tabs_.get();
  request.controls = {&editor_->Control(), styler_.get()};
  request.host = this;
  request.factory = std::move(factory);
  // The count tells a new document from one that was only activated: with 3 documents before and 3
  // after, the file was already open, and the recent list and the project stay as they are.
  const int before = documents_.Count();
  editor::TeditorfileBase* document = editor::OpenDocument(request);
  ShowDocumentWidget();  // the first tab was current before it had its document
  if (!document || documents_.Count() == before) return document;
  AddRecentFile(document->FullName);
  // SetProject also hands the new base path to documents_ and refreshes the navigator and the
  // actions. OpenProject reaches this line too, with its main file, and sets the real project
  // afterwards.
  if (!project_.IsOpen()) SetProject(document->FullName);
  return document;
}

// Opens a file for viewing: mode 'H' as a hex dump in a TeditorFileMemoBinary, another mode such
// as 'R' as its normal document. A file that is already open is activated as it is, so an editable
// document stays editable and does not turn into a dump.
editor::TeditorfileBase* Tfteskmain::doopenreadonly(const std::string& name, char mode) {
  if (!plat::FileExists(name)) return nullptr;
  if (const int open = documents_.IndexOfFile(name); open >= 0) {
    editor::ActivateEditorFile(*documents_.GetItem(open));
    return documents_.GetItem(open);
  }
  editor::DocumentFactory factory;
  // Only the hex mode names the document class; otherwise the empty factory is passed on.
  if (mode == 'H') factory = [](editor::OwnerNotify notify) { return new editor::TeditorFileMemoBinary(notify); };
  editor::TeditorfileBase* document = OpenDocumentAs(name, factory);
  if (!document) return nullptr;
  if (mode == 'H') {
    std::string bytes, error;  // an unreadable file shows an empty dump
    plat::ReadWholeFile(name, bytes, error);
    document->SetText(shell::HexDumpText(bytes));
    // Filling in the dump must not count as a user's edit, which QuerySaveDocument and SaveAll
    // look for.
    document->SetModified(false);
  }
  // Set after the dump text is in place, and for both modes.
  document->SetReadOnly(true);
  RefreshStatusTexts();
  return document;
}

// The COD and COFF views show the dumps; without their tool such a file
// shows as a hex dump.
editor::TeditorfileBase* Tfteskmain::OpenDebugView(const std::string& name, bool coff) {
  // The dump openers return an index into documents_; a negative one means that nothing was opened
  // and becomes null.
  auto item = [this](int index) { return index < 0 ? nullptr : documents_.GetItem(index); };
  // The enabled state of ActionViewCOFF tells whether the COFF tool is there;
  // InstallProgramHandlers sets it from the install folder. The COD view asks for the DumpCodFile
  // hook instead. Both also need their callback in features_, otherwise the last line shows the
  // hex dump.
  if (coff && actions_.State(shell::FindAction("ActionViewCOFF")).enabled && features_.OpenCoffDump)
    return item(features_.OpenCoffDump(name));
  if (!coff && shell::ToolDialogs().DumpCodFile && features_.OpenCodDump) return item(features_.OpenCodDump(name));
  return doopenreadonly(name, 'H');
}

// Sends a file to the opener for the type its name gives. The search and mustExist arguments
// matter only for sources. A project file is different from the rest, because opening it first
// closes the documents already open. Files of the Edit type leave the switch and go to doopenfile.
editor::TeditorfileBase* Tfteskmain::OpenFileByType(const std::string& fileName, bool search, bool mustExist) {
  if (fileName.empty()) return nullptr;
  switch (shell::OpenByTypeOf(fileName)) {
    case shell::OpenByType::Source: return OpenSourceFile(fileName, search, mustExist);
    case shell::OpenByType::List: return OpenListFile(fileName);
    case shell::OpenByType::ReadOnly: return doopenreadonly(fileName, 'R');
    case shell::OpenByType::PlainView: return OpenReadOnlyView(fileName, false);
    case shell::OpenByType::CodDump: return OpenDebugView(fileName, false);
    case shell::OpenByType::CoffDump: return OpenDebugView(fileName, true);
    case shell::OpenByType::Project: {
      if (!plat::FileExists(fileName)) return nullptr;
      const int main = OpenProject(fileName);
      // A negative index means that the user refused the closing or that no main file was opened,
      // and the caller gets null.
      return main >= 0 ? documents_.GetItem(main) : nullptr;
    }
    case shell::OpenByType::Edit: break;
  }
  return doopenfile(fileName);
}

// With search set, the name is looked up with the project's include path and the current
// directory, which is why set_editor_pos may change that directory before opening. Without search
// the name is used as given and mustExist has no effect.
editor::TeditorfileBase* Tfteskmain::OpenSourceFile(const std::string& name, bool search, bool mustExist) {
  const std::string file = search ? shell::FindSourceFile(plat::ToInternalPath(name), project_.IncludePath, mustExist,
                                                          plat::CurrentDirectory())
                                  : name;
  return file.empty() ? nullptr : doopenfile(file);
}

editor::TeditorfileBase* Tfteskmain::OpenListFile(const std::string& name) {
  editor::TeditorfileBase* d = doopenreadonly(name, 'R');
  // This also turns highlighting on for a file that was already open, since doopenreadonly returns
  // its existing document.
  if (d) d->SetHighlighting(true);
  return d;
}

// A call tree or statistics file: read-only, without highlighting.
editor::TeditorfileBase* Tfteskmain::OpenReadOnlyView(const std::string& name, bool highlighting) {
  editor::TeditorfileBase* d = doopenreadonly(name, 'R');
  if (d) d->SetHighlighting(highlighting);
  return d;
}

// Opens a file by kind, the number of an entry in kOpenFilter, which comes from a dialog or from
// FilterIndexOfFile. The result is null when nothing opened in the editor area, for example after
// a refused project.
editor::TeditorfileBase* Tfteskmain::OpenFileOfKind(const std::string& name, int kind) {
  auto asText = [this, &name] {
    // The name "file.TXT" only serves to look up the viewer for that extension; no file of that
    // name is opened. The forced hex kind does the same with "file.HEX".
    editor::TeditorfileBase* d = doopenfile(name, editor::FindFileViewer("file.TXT").create);
    if (d) d->SetHighlighting(false);
    return d;
  };
  editor::TeditorfileBase* d = nullptr;
  switch (kind) {
    case shell::kKindSource:
      d = OpenSourceFile(name, false, true);
      actions_.SetEnabled(shell::FindAction("ActionFormatFile"), true);
      break;
    case shell::kKindOutput: d = doopenreadonly(name, 'R'); break;
    case shell::kKindText: d = asText(); break;
    case shell::kKindCod:
    case shell::kKindCoff: d = OpenDebugView(name, kind == shell::kKindCoff); break;
    case shell::kKindProject:
      if (const int main = OpenProject(name); main >= 0) d = documents_.GetItem(main);
      break;
    case shell::kKindRtf:
      // This kind and the flow chart are handed to StartEditorOn and get no document here, so d
      // stays null.
      if (features_.StartEditorOn) features_.StartEditorOn("rudmar", name);
      break;
    case shell::kKindFlowChart:
      if (features_.StartEditorOn) features_.StartEditorOn("strovan", name);
      break;
    case shell::kKindForcedHex: d = doopenfile(name, editor::FindFileViewer("file.HEX").create); break;
    default:
      // The remaining kinds are decided from the file itself. The compare result test comes first,
      // so such a file opens for editing even if it would also count as binary.
      if (shell::IsCompareResultFile(name)) d = doopenfile(name);
      else if (shell::IsBinaryFile(name)) d = doopenreadonly(name, 'H');
      else d = asText();
  }
  // doopenreadonly does not sort the tabs itself, so the order is applied here for every kind.
  ApplyOpenFilesOrder();
  return d;
}

// File > Open: every file by the kind its name gives.
// Open: every chosen file as the kind of the selected filter ("All files":
// the kind of the first file).
void Tfteskmain::FileOpenCommand() {
  kx::FileDialogRequest request{false, "Open", shell::kOpenFilter, FolderOfDocument(GetActiveEditorFile())};
  std::vector<std::string> files;
  int filter = shell::kKindAll;
  if (!kx::AskFileNames(request, files, filter)) return;
  // One kind serves the whole selection: with "All files" and a.c and b.txt chosen in that order,
  // both open as the kind of a.c. Reading the first name relies on an accepted dialog giving at
  // least one file.
  const int kind = filter == shell::kKindAll ? shell::FilterIndexOfFile(files.front(), shell::kOpenFilter) : filter;
  for (const std::string& file : files) OpenFileOfKind(file, kind);
}

// Opens the chosen files one by one, each by the kind of its own name, unlike FileOpenCommand.
// With forced set, the kind comes from forcedExtension instead and the names no longer matter.
void Tfteskmain::OpenWithFilter(const std::string& filter, bool forced, const std::string& forcedExtension) {
  kx::FileDialogRequest request{false, "Open", filter + "|All files|*.*", FolderOfDocument(GetActiveEditorFile())};
  std::vector<std::string> files;
  int first = 1;
  if (!kx::AskFileNames(request, files, first)) return;
  bulkOpening_ = true;
  editor::TeditorfileBase* d = nullptr;
  for (const std::string& file : files) {
    int kind = shell::FilterIndexOfFile(file, shell::kOpenFilter);
    // "*.hex" in upper or lower case means the forced hex kind; another forced text, such as "Text
    // Files|*.txt", is looked up in kOpenFilter.
    if (forced)
      kind = plat::LowerCase(forcedExtension) == "*.hex"
                 ? shell::kKindForcedHex
                 : shell::FilterIndexOfFile(forcedExtension, shell::kOpenFilter);
    d = OpenFileOfKind(file, kind);
  }
  bulkOpening_ = false;
  // The flag is lowered before this, so the activation does not run as part of the bulk opening.
  // Here d is the result for the last file; if that one gave no document, nothing is activated.
  if (d) editor::ActivateEditorFile(*d);
}

void Tfteskmain::OpenFileAtCursor() {
  editor::TeditorfileBase* d = GetActiveEditorFile();
  // A cast from null gives null, so the next test covers both no active document and a document
  // without a cursor.
  auto* cursor = dynamic_cast<editor::ICursor*>(d);
  if (!cursor) return;
  // The document's folder goes along with the text at the cursor, and the request decides whether
  // the include path is searched and whether the file must exist.
  const shell::CursorFileRequest r = shell::FileAtCursorRequest(cursor->GetFileNameAtCursor(), FolderOfDocument(d));
  OpenFileByType(r.name, r.search, r.mustExist);
}

// A view of the project's outputs; without the output the warning.
void Tfteskmain::ViewProjectOutput(const std::string& extension) {
  if (!plat::FileExists(project_.BasePath() + extension)) {
    kx::ShowXMessageBox(kCompileFirstWarning, "Warning", 1);
    return;
  }
  // A list gets highlighting, a map opens as plain read-only text, and other outputs open without
  // highlighting. The map depends on the main file: if its name differs from the project's, the
  // .osym file of the main file is shown, otherwise its .sym file.
  if (extension == ".lst") OpenListFile(project_.BasePath() + extension);
  else if (extension == ".sym")
    doopenreadonly(project_.ProjectDir + project_.MainFileName +
                       (project_.MainFileName != project_.ProjectName ? ".osym" : ".sym"),
                   'R');
  else OpenReadOnlyView(project_.BasePath() + extension, false);
}

// ---- saving

bool Tfteskmain::QuerySaveDocument(editor::TeditorfileBase& document) {
  // True tells the caller that it may close the document: there was nothing to save, the changes
  // were given up, or they were saved. False means that it must stay open.
  if (!document.IsModified()) return true;
  if (!dynamic_cast<editor::IEditorSave*>(&document)) return true;
  QApplication::beep();
  const int answer = kx::ShowXMessageBox("Save changes to " + document.FileName + "?", "Warning", 8 | 4 | 2);
  if (answer == 1 || answer == 4) return false;  // Cancel, or the box closed
  // Answer 3 saves, and a failed save returns false, so the document with its changes is not
  // closed. An answer that is neither this nor one of the two above closes without saving.
  return answer != 3 || SaveDocument(document);
}

// Saves under the document's current name and returns false only when Save fails. A document
// without IEditorSave counts as saved. The modified flag is cleared after success alone, so a
// failed save still leads to the question on closing.
bool Tfteskmain::SaveDocument(editor::TeditorfileBase& document) {
  auto* save = dynamic_cast<editor::IEditorSave*>(&document);
  if (!save) return true;
  // The question needs a project folder to offer. The second button moves the document there
  // before the save: drv.c from the installation becomes drv.c in the project folder, and the
  // document keeps that new name. Other answers save in place.
  if (shell::IsInstalledFile(document.FullName) && !project_.ProjectDir.empty() &&
      AskRemembered(shell::SaveSystemFileQuestion(project_.ProjectDir), answers_.saveDriver, "savedriver") ==
          shell::kSecondButton) {
    document.SetFileName(plat::JoinPath(project_.ProjectDir, plat::NameOf(document.FullName)));
    document.UpdateTabCaption();
  }
  if (!save->Save()) return false;
  document.SetModified(false);
  return true;
}

void Tfteskmain::SaveAsCommand() {
  editor::TeditorfileBase* d = GetActiveEditorFile();
  auto* save = dynamic_cast<editor::IEditorSave*>(d);
  if (!save) return;
  kx::FileDialogRequest request{true, "Save As", shell::kSaveFilter, d->FullName};
  std::string path = d->FullName;
  if (!kx::AskFileName(request, path)) return;
  // Needed for the failure case below, because the name is changed before the outcome of the save
  // is known.
  const std::string before = d->FullName;
  // Save takes no path, so the document must have its new name before it is called.
  d->SetFileName(plat::FullPath(plat::ToInternalPath(path)));
  d->UpdateTabCaption();
  if (save->Save()) d->SetModified(false);
  else {
    d->SetFileName(before);  // the document stays with the file it came from
    d->UpdateTabCaption();
  }
  RefreshStatusTexts();
}

void Tfteskmain::FileNewCommand() {
  kx::FileDialogRequest request{true, "New", shell::kSaveFilter, ""};
  std::string path;
  if (!kx::AskFileName(request, path)) return;
  path = shell::NewFileName(plat::FullPath(plat::ToInternalPath(path)));
  std::string error;
  // The empty file has to be on disk first, because doopenfile returns null for a name that does
  // not exist.
  if (!plat::WriteFileAtomically(path, "", error)) {
    kx::ShowErrorDialog(error);
    return;
  }
  doopenfile(path);
  actions_.SetEnabled(shell::FindAction("ActionFormatFile"), true);
}

// Copy from File: a file's lines inserted at the editor's cursor.
void Tfteskmain::CopyFromFileCommand() {
  kx::FileDialogRequest request{false, "Copy from File", shell::kOpenFilter, ""};
  std::string path;
  if (!kx::AskFileName(request, path)) return;
  std::string text, error;
  if (!shell::ReadLinesForInsert(path, text, error)) {
    kx::ShowErrorDialog("Cannot read " + path + ": " + error);
    return;
  }
  // Reached only when the whole file was read, so a read error leaves the editor's text as it was.
  editor_->Control().InsertText(text);
}

// Paste to File: the editor's selection written to a file.
void Tfteskmain::PasteToFileCommand() {
  kx::FileDialogRequest request{true, "Paste to File", shell::kSaveFilter, ""};
  std::string path;
  if (!kx::AskFileName(request, path)) return;
  path = shell::NewFileName(path);
  std::string error;
  // An empty selection writes an empty file.
  if (!plat::WriteFileAtomically(path, editor_->Control().GetSelText(), error)) kx::ShowErrorDialog(error);
}

// ---- closing

void Tfteskmain::CloseDocument(editor::TeditorfileBase* document) {
  // Closes without a question, so callers run QuerySaveDocument first. The remembered active
  // document is dropped after the removal, since it may be the one just closed, and the status
  // texts are refreshed after that.
  editor::CloseDocument(document, documents_);
  documents_.ClearActive();
  RefreshStatusTexts();
}

void Tfteskmain::CloseCommand() {
  editor::TeditorfileBase* d = GetActiveEditorFile();
  if (d && QuerySaveDocument(*d)) CloseDocument(d);
}

// Works in two passes: the documents are asked about first, and closing begins only when none of
// them refuses. Cancel at the third of five documents returns false with all five still open and
// the project still current. OpenProject stops on that result.
bool Tfteskmain::CloseAll1Click() {
  // The list of open files has to be written while the documents are open and the project is
  // current. The false argument leaves the saving of changes to the questions below.
  SaveOpenedFiles(false);
  actions_.SetEnabled(shell::FindAction("ActionFormatFile"), false);
  if (features_.ClosingAll) features_.ClosingAll();
  for (int i = 0; i < documents_.Count(); ++i)
    if (!QuerySaveDocument(*documents_.GetItem(i))) return false;
  // The loop takes index 0 each time because the list gets shorter with every close; an index that
  // counted up would skip documents.
  bulkOpening_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  while (documents_.Count() > 0) CloseDocument(documents_.GetItem(0));
  QApplication::restoreOverrideCursor();
  bulkOpening_ = false;
  // The empty name closes the project, which also clears the navigator's trees and the symbol
  // data.
  SetProject("");
  return true;
}

// Files dropped on the window open by the kind their names give.
void Tfteskmain::dragEnterEvent(QDragEnterEvent* event) {
  // Qt delivers a drop only if the drag was accepted on entering, so a drag without URLs ends
  // here.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void Tfteskmain::dropEvent(QDropEvent* event) {
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) {
      const std::string file = url.toLocalFile().toStdString();
      // Each dropped file gets the kind of its own name. A project among them closes the documents
      // opened before it.
      OpenFileOfKind(file, shell::FilterIndexOfFile(file, shell::kOpenFilter));
    }
  event->acceptProposedAction();
}

// ---- the file tabs

void Tfteskmain::InstallFileHandlers() {
  setAcceptDrops(true);
  // Answers kept from earlier runs are loaded here; AskRemembered then returns them without a
  // dialog.
  answers_ = shell::ReadRememberedAnswers(plat::IniFile(kx::GetSettingsFileName()));
  shell::ActionSet& a = actions_;
  a.SetHandler("ActionFileNew", [this] { FileNewCommand(); });
  a.SetHandler("NewSourceFileAction", [this] { FileNewCommand(); });
  a.SetHandler("ActionFileOpen", [this] { FileOpenCommand(); });
  a.SetHandler("OpenFileAct", [this] { FileOpenCommand(); });
  a.SetHandler("ActionFileSave", [this] {
    if (editor::TeditorfileBase* d = GetActiveEditorFile()) SaveDocument(*d);
    RefreshStatusTexts();
  });
  a.SetHandler("ActionFileSaveAs", [this] { SaveAsCommand(); });
  a.SetHandler("ActionFileClose", [this] { CloseCommand(); });
  a.SetHandler("ActionFileCloseAll", [this] { CloseAll1Click(); });
  a.SetHandler("encryptaction", OnDocument<editor::IEncryptedSave>([this](auto& e) {
                 // The encrypted text goes into a second file beside the first: prog.c gives
                 // prog.c.encrypted.
                 if (editor::TeditorfileBase* d = GetActiveEditorFile()) e.SaveEncrypted(d->FullName + ".encrypted");
               }));
  a.SetHandler("OpenFileAtCursorAct", [this] { OpenFileAtCursor(); });
  a.SetHandler("ActionEditCopyFromFile", [this] { CopyFromFileCommand(); });
  a.SetHandler("ActionEditPasteToFile", [this] { PasteToFileCommand(); });
  a.SetHandler("ActionOrderOpenFiles", [this] {
    const int i = shell::FindAction("ActionOrderOpenFiles");
    // Without kAutoCheck the check mark is changed here, and it must be done before
    // ApplyOpenFilesOrder, which reads it.
    if (!(actions_.Def(i).flags & shell::kAutoCheck)) actions_.SetChecked(i, !actions_.State(i).checked);
    ApplyOpenFilesOrder();
  });
  // Each row holds an action, its dialog filter and a forced type. An empty type lets the name of
  // each file decide; with "*.hex" even a file chosen as data.bin opens as forced hex.
  const std::pair<const char*, std::pair<const char*, const char*>> filters[] = {
      {"OpenSourcefileAction", {"Source Files|*.c;*.h", ""}},
      {"OpenlstFileAction", {"List File|*.lst", ""}},
      {"OpenStaAction", {"Statistics|*.sta", ""}},
      {"OpenhexFileAction", {"Hex Files|*.hex", "*.hex"}},
      {"OpenTxtfileAction", {"Text Files|*.txt", "Text Files|*.txt"}}};
  for (const auto& [name, filter] : filters) {
    // The handler needs its own copies, because the filters array is gone when this method
    // returns.
    const std::string text = filter.first, forced = filter.second;
    a.SetHandler(name, [this, text, forced] { OpenWithFilter(text, !forced.empty(), forced); });
  }
  a.SetHandler("OpenOutputFileAct",
               [this] { OpenWithFilter(shell::OutputFileFilter(project_.ProjectName), false, ""); });
  a.SetHandler("ViewProjAsHex", [this] { doopenfile(project_.BasePath() + ".hex"); });
  a.SetHandler("ActionViewBinaryFile", [this] {
    kx::FileDialogRequest request{false, "Binary File", shell::kOpenFilter, ""};
    std::string path;
    if (kx::AskFileName(request, path)) doopenreadonly(path, 'H');
  });
  a.SetHandler("ViewHexAction", [this] {
    kx::FileDialogRequest request{false, "Hex Debug File", "HEX files|*.hex", FolderOfDocument(GetActiveEditorFile())};
    std::string path = request.fileName;
    if (kx::AskFileName(request, path)) OpenFileByType(path);
  });
  for (const auto& [name, ext] : {std::pair{"ActionViewList", ".lst"}, std::pair{"ActionViewMap", ".sym"},
                                  std::pair{"ActionViewCallTree", ".tre"}, std::pair{"ActionViewStatistics", ".sta"}}) {
    const std::string extension = ext;
    a.SetHandler(name, [this, extension] { ViewProjectOutput(extension); });
  }

  tabMenu_ = new QMenu(this);
  tabMenu_->setObjectName("TabPopUp");
  // The empty name stands for the separator.
  for (const char* name : {"OpenNewWindow", "DockMainWindowAct", "", "ActionFileClose"})
    if (*name) tabMenu_->addAction(Action(name));
    else tabMenu_->addSeparator();
  fileTabs_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(fileTabs_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const int index = fileTabs_->tabAt(at);
    if (index < 0) return;
    // The clicked tab is made current first, so that the menu's commands act on it. The remembered
    // active document is dropped before UpdateActions, which then works with the new tab. A click
    // beside the tabs has already returned without a menu.
    fileTabs_->setCurrentIndex(index);
    documents_.ClearActive();
    UpdateActions();
    tabMenu_->popup(fileTabs_->mapToGlobal(at));
  });
  // Qt sends this signal for moveTab too, so TabsMoved also runs for the moves made by
  // ApplyOpenFilesOrder.
  connect(fileTabs_, &QTabBar::tabMoved, this, [this](int, int) { TabsMoved(); });
}

// A tab dragged to another place: the bar has moved its document with it;
// every tab shows its document's image, and the moved tab's document is active.
void Tfteskmain::TabsMoved() {
  // A tab without a document has a null tag and is passed over.
  for (int i = 0; i < fileTabs_->count(); ++i)
    if (editor::TeditorfileBase* d = tabs_->Tag(i)) tabs_->SetImage(i, d->ImageIndex);
  if (editor::TeditorfileBase* d = GetActiveEditorFile()) editor::ActivateEditorFile(*d);
}

void Tfteskmain::ApplyOpenFilesOrder() {
  // With the order on, tabs cannot be dragged, so the sorted order holds. With it off, dragging is
  // allowed and the tabs stay where they are.
  const bool order = actions_.State(shell::FindAction("ActionOrderOpenFiles")).checked;
  fileTabs_->setMovable(!order);
  if (!order) return;
  std::vector<std::string> captions;
  for (int i = 0; i < fileTabs_->count(); ++i) captions.push_back(fileTabs_->tabText(i).toStdString());
  // Each entry is the old index of the tab that belongs at that place: 1, 2, 0 puts the second tab
  // first, the third second and the first last.
  const std::vector<int> wanted = shell::SortedTabOrder(captions);
  std::vector<editor::TeditorfileBase*> documents;
  // The documents are collected before anything moves, because the first move already makes the
  // old indexes wrong.
  for (int from : wanted) documents.push_back(tabs_->Tag(from));
  for (int k = 0; k < int(documents.size()); ++k) {
    // The place is looked up again for each document, since earlier moves shift the rest. For A B
    // C and the order 1, 2, 0, B moves to 0 giving B A C, C moves to 1 giving B C A, and A is
    // already at 2. Places before k are final.
    const int at = tabs_->IndexOfTag(documents[size_t(k)]);
    if (at != k) fileTabs_->moveTab(at, k);
  }
  // The other editor windows have tab bars of their own, which are sorted separately.
  for (int i = 0; i < editor_qt::EditorWindowCount(); ++i) editor::SortTabs(editor_qt::GetEditorWindow(i)->Tabs());
  if (editor::TeditorfileBase* d = GetActiveEditorFile()) editor::ActivateEditorFile(*d);
}

}  // namespace shell_qt
