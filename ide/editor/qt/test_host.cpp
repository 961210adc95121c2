/*
 * Runs a main window with a tab bar and one editor that its documents share, plus extra editor
 * windows on the same document list. Opening goes through Request, which ties a document to this
 * list, tab bar and editor; a tab change then activates the document stored in the tab's tag.
 * Closing a tab asks about unsaved changes first, and the extra windows use the same question
 * through callbacks. The editor hooks are shared outside the object: the constructor fills them
 * and the destructor clears them, so two hosts alive at once would disturb each other.
 */
#include "test_host.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include "document_dialogs.h"
#include "document_hooks.h"
#include "file_viewers.h"
#include "memo_document.h"
#include "platform/safe_file.h"
#include "text_documents.h"
#include "utility.h"

namespace editor_qt {

// The text mixes comments, directives, a hex number, a string and nested braces. Its function
// names also appear in the completion and parameter lists set up by the constructor.
std::vector<std::string> SampleSource() {
  return {"/* Blink a LED on GP0 */",
          "#include <12F508.h>",
          "",
          "#define DELAY 250",
          "",
          "void delay_ms(int ms)",
          "{",
          "    int i = 0x1F;",
          "    while (ms--)",
          "        for (i = 0; i < 100; i++)",
          "            ;",
          "}",
          "",
          "void main()",
          "{",
          "    int count = 0;",
          "    while (1) {",
          "        output_toggle(PIN_GP0); // flip the pin",
          "        delay_ms(DELAY);",
          "        count++;",
          "        printf(\"%d\\n\", count);",
          "    }",
          "}"};
}

TestHost::TestHost() : styler_(editor::CreateCStyler()) {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tabBar_ = new QTabBar(central);
  tabBar_->setTabsClosable(true);
  tabBar_->setDocumentMode(true);
  tabBar_->setExpanding(false);
  editor_ = new MemoWidget(central);
  layout->addWidget(tabBar_);
  layout->addWidget(editor_);
  setCentralWidget(central);
  auto* tools = addToolBar("Debugger");
  debugger_ = new QCheckBox("Debugger enabled", tools);
  tools->addWidget(debugger_);
  // Switching the debugger box activates the current document again, so that code asking the
  // DebuggerActive hook runs with the new answer.
  connect(debugger_, &QCheckBox::toggled, this, [this] {
    if (editor::TeditorfileBase* d = GetActiveEditorFile()) editor::ActivateEditorFile(*d);
  });

  tabBar_->setAcceptDrops(true);
  tabBar_->installEventFilter(this);
  tabs_ = std::make_unique<TabBarAdapter>(*tabBar_);
  tabs_->OnChange = [this](int index) { TabChanged(index); };
  connect(tabBar_, &QTabBar::tabCloseRequested, this, [this](int index) { CloseTab(index); });
  documents_.Fallback = this;
  editor::Hooks().DebuggerActive = [this] { return debugger_->isChecked(); };
  InstallDocumentHooks(this);
  // The viewer list outlives a single host, so it is filled only when empty and a second host adds
  // no duplicates.
  if (editor::FileViewers().empty()) editor::RegisterEditorFileViewers();

  auto& c = editor_->Control();
  ConfigureLikeTheIde(c);
  styler_.AutoCompletion = {"function delay_ms(int ms)", "function main()", "var count", "output_toggle(pin)",
                            "printf(format)"};
  c.HintParameter.Parameters = {"delay_ms(int ms)", "output_toggle(int pin)", "printf(char *format, ...)"};
  c.SetSyntaxStyles(&styler_);
  c.Lines().Assign(SampleSource());
  // Clearing the undo list after the assignment keeps the user from undoing the sample text away.
  // The change handler is attached later still, so this first fill does not reach it.
  c.ClearUndo();
  c.OnKeyPress = [this](char& key) { KeyTyped(key); };
  c.OnChange = [this] {
    if (editor::TeditorfileBase* d = GetActiveEditorFile()) d->UpdateTabCaption();
  };
  setWindowTitle("Editor test host");
  resize(640, 420);
}

TestHost::~TestHost() {
  // Tab changes are disconnected first, so closing documents below does not activate others in a
  // window being torn down. The loop closes from the end and asks nothing about unsaved changes.
  // The hooks go last, since they hold this object's address.
  tabs_->OnChange = nullptr;
  while (documents_.Count() > 0) editor::CloseDocument(documents_.GetItem(documents_.Count() - 1), documents_);
  editor::Hooks() = {};
}

editor::OpenRequest TestHost::Request(const std::string& path) {
  editor::OpenRequest request;
  request.fileName = path;
  request.list = &documents_;
  request.tabs = tabs_.get();
  request.controls = {&editor_->Control(), &styler_};
  request.host = this;
  return request;
}

editor::TeditorfileBase* TestHost::OpenFile(const std::string& path) { return editor::OpenDocument(Request(path)); }

// The factory forces a binary document whatever the file's name. If the cast or the read fails,
// the result is returned as it stands, possibly null. Otherwise the dump is set, the document is
// locked, and it is activated again with its new content.
editor::TeditorfileBase* TestHost::OpenBinaryFile(const std::string& path) {
  editor::OpenRequest request = Request(path);
  request.factory = [](editor::OwnerNotify n) -> editor::TeditorfileBase* {
    return new editor::TeditorFileMemoBinary(std::move(n));
  };
  auto* document = dynamic_cast<editor::TeditorFileMemoBinary*>(editor::OpenDocument(request));
  std::string bytes, error;
  if (!document || !plat::ReadWholeFile(document->FullName, bytes, error)) return document;
  document->SetText(editor::HexDump(bytes));
  document->SetReadOnly(true);
  editor::ActivateEditorFile(*document);
  return document;
}

void TestHost::CloseTab(int index) {
  if (editor::TeditorfileBase* d = tabs_->Tag(index); d && CanCloseDocument(*d)) editor::CloseDocument(d, documents_);
}

// Unmodified documents close without a question. Answer 3 saves, and a failed save keeps the
// document open; answer 2 drops the changes; anything else cancels the closing.
bool TestHost::CanCloseDocument(editor::TeditorfileBase& document) {
  if (!document.IsModified()) return true;
  constexpr uint8_t kYesNoCancel = 8 | 4 | 2;
  switch (kx::ShowXMessageBox("Save changes to " + document.FileName + "?", "Confirm", kYesNoCancel)) {
    case 3:
      if (auto* save = dynamic_cast<editor::IEditorSave*>(&document)) return save->Save();
      return true;
    case 2: return true;
    default: return false;
  }
}

// Call this once for each dialog, as every call adds another handler. The dialog's accept has
// already updated the main editor when the handler runs, so only the other windows and the
// documents remain.
void TestHost::UseEditorProperties(EditorPropertiesDialog& dialog) {
  dialog.MainEditor = editor_;
  dialog.MainStyler = &styler_;
  connect(&dialog, &QDialog::accepted, this, [this, &dialog] {
    documents_.SetBackupOnSave(dialog.GetBackupOnSave());
    for (int i = 0; i < EditorWindowCount(); ++i)
      ApplyEditorSettings(dialog.Settings(), GetEditorWindow(i)->Editor(), styler_);
    documents_.ApplySettingsToAll();
  });
}

EditorWindow* TestHost::NewEditWindow() {
  EditorWindow* window = CreateEditorWindow(GetActiveEditorFile(), true, nullptr, nullptr, &documents_, this);
  ConfigureLikeTheIde(window->Editor().Control());
  window->Editor().SetEditorFont(editor_->EditorMetrics().Font());
  window->OnTabCanClose = [this](editor::TeditorfileBase& d) { return CanCloseDocument(d); };
  window->OnTabClose = [this](editor::TeditorfileBase& d) { editor::CloseDocument(&d, documents_); };
  return window;
}

// The callback receives the tab set the document came from. If that set belongs to an extra
// window, the window is told that its tab is gone.
void TestHost::MoveDocumentHere(editor::TeditorfileBase& document) {
  editor::MoveDocumentTo(document, *tabs_, {&editor_->Control(), &styler_}, this, [](editor::TabSet& old) {
    if (EditorWindow* w = WindowOfTabs(old)) w->TabDeleted();
  });
}

bool TestHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched != tabBar_) return QMainWindow::eventFilter(watched, event);
  if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
    // A drag enter event is derived from the drag move event, so one cast serves both.
    auto* e = static_cast<QDragMoveEvent*>(event);
    if (DroppedDocument(e->mimeData(), documents_)) e->acceptProposedAction();
    return true;
  }
  if (event->type() == QEvent::Drop) {
    auto* e = static_cast<QDropEvent*>(event);
    editor::TeditorfileBase* d = DroppedDocument(e->mimeData(), documents_);
    if (d && d->Tabs != tabs_.get()) {
      e->acceptProposedAction();
      // The move is queued so that it runs after the drop event has been handled, not while the
      // drag is still using the source tab. A document already on this tab bar is left where it
      // is.
      QMetaObject::invokeMethod(this, [this, d] { MoveDocumentHere(*d); }, Qt::QueuedConnection);
    }
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

editor::TeditorfileBase* TestHost::GetActiveEditorFile() {
  return tabBar_->currentIndex() >= 0 ? tabs_->Tag(tabBar_->currentIndex()) : nullptr;
}

void TestHost::TabChanged(int index) {
  editor::TeditorfileBase* d = index >= 0 ? tabs_->Tag(index) : nullptr;
  if (!d) return;
  // The flag is up only during the activation, so code running inside it can tell that a tab
  // change was the cause.
  d->ActivatingFromTab = true;
  editor::ActivateEditorFile(*d);
  d->ActivatingFromTab = false;
}

// What the main window does after a typed character.
void TestHost::KeyTyped(char key) {
  editor::TeditorfileBase* d = GetActiveEditorFile();
  if (!d) return;
  // Folding is updated unless the key is Escape (27), a minus sign or a character from '!' to '('
  // (codes 33 to 40). So '{', code 123, updates it and a double quote, code 34, does not.
  if (auto* folding = dynamic_cast<editor::ICodeFolding*>(d);
      folding && key != 27 && !(key >= '!' && key <= '(') && key != '-')
    folding->UpdateFolding();
  if (auto* notify = dynamic_cast<editor::IKeyNotify*>(d); notify && key == '}')
    notify->KeyTyped(key, editor_->Control().CurY(), editor_->Control().CurX());
}

}  // namespace editor_qt
