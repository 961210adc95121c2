/*
 * Runs the floating editor windows, each with a tab bar of documents over one shared MemoWidget,
 * so changing tabs means activating another document in the same control. A tab dragged out of a
 * bar becomes a payload that the receiving bar looks up in the document list; the move itself is
 * queued, and the window that lost the tab is told through TabDeleted. A static list maps tab sets
 * back to windows: CreateEditorWindow adds to it and the destructor removes. Closing first asks
 * about the documents, then closes the tabs from last to first.
 */
#include "floating_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <unistd.h>
#include <vector>

#include "memo_control.h"
#include "memo_document.h"
#include "platform/debug_output.h"

namespace editor_qt {

const char* const kDocumentTabMime = "application/x-tesk-document-tab";

namespace {
// Holds plain pointers and owns nothing; a window takes itself out in its destructor.
std::vector<EditorWindow*>& Windows() {
  static std::vector<EditorWindow*> windows;
  return windows;
}
}  // namespace

// The caller owns the result until a QDrag takes it over.
QMimeData* DocumentTabData(const editor::TeditorfileBase& document) {
  auto* data = new QMimeData;
  data->setData(kDocumentTabMime, QByteArray::fromStdString(editor::DocumentTabPayload(getpid(), &document)));
  return data;
}

// A document pointer means nothing in another process and may be out of date in this one, so both
// the process id and the list take part in the lookup.
editor::TeditorfileBase* DroppedDocument(const QMimeData* data, const editor::TeditorFileList& list) {
  if (!data || !data->hasFormat(kDocumentTabMime)) return nullptr;
  return editor::DocumentFromPayload(data->data(kDocumentTabMime).toStdString(), getpid(), list);
}

void DragDocumentTab(QTabBar& bar, editor::TeditorfileBase& document) {
  // exec returns when the drag has ended, and Qt disposes of the QDrag afterwards, so it is not
  // deleted here.
  auto* drag = new QDrag(&bar);
  drag->setMimeData(DocumentTabData(document));
  drag->exec(Qt::MoveAction);
}

EditorWindow* WindowOfTabs(const editor::TabSet& tabs) {
  for (EditorWindow* w : Windows())
    if (&w->Tabs() == &tabs) return w;
  return nullptr;
}

EditorWindow::EditorWindow(editor::TeditorFileList* list, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint), list_(list) {
  setObjectName("FRMEditorWindow");
  // An accepted close also deletes the window, so a pointer to it must not be used after that.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tabBar_ = new QTabBar(this);
  tabBar_->setObjectName("TheTabset");
  tabBar_->setTabsClosable(true);
  tabBar_->setMovable(true);
  tabBar_->setDocumentMode(true);
  tabBar_->setExpanding(false);
  tabBar_->setMinimumHeight(30);
  tabBar_->setAcceptDrops(true);
  // The bar is a plain QTabBar, so its mouse and drop events are handled in eventFilter.
  tabBar_->installEventFilter(this);
  editor_ = new MemoWidget(this);
  editor_->setObjectName("Editor");
  status_ = new QStatusBar(this);
  status_->setObjectName("EditorStatusBar");
  for (size_t i = 0; i < panels_.size(); ++i) {
    panels_[i] = new QLabel(status_);
    panels_[i]->setObjectName(QString("Panel%1").arg(i));
    // Panel 7 alone stretches and takes the width the others leave.
    status_->addWidget(panels_[i], i == 7 ? 1 : 0);
  }
  layout->addWidget(tabBar_);
  layout->addWidget(editor_, 1);
  layout->addWidget(status_);
  tabs_ = std::make_unique<TabBarAdapter>(*tabBar_);
  tabs_->OnChange = [this](int index) { TabChanged(index); };
  connect(tabBar_, &QTabBar::tabCloseRequested, this, [this](int index) {
    editor::TeditorfileBase* d = tabs_->Tag(index);
    // The close button acts only on a tab with a document, when OnTabCanClose is unset or agrees.
    // Taking the tab off the bar is left to OnTabClose.
    if (d && (!OnTabCanClose || OnTabCanClose(*d)) && OnTabClose) OnTabClose(*d);
  });
  auto& c = editor_->Control();
  c.OnStatusChange = [this] { UpdateStatusBar(); };
  c.OnColumnChange = [this](int column) { ColumnChanged(column); };
  c.OnKeyPress = [this](char&) {
    if (auto* folding = dynamic_cast<editor::ICodeFolding*>(GetActiveEditorFile())) folding->UpdateFolding();
  };
  c.OnChange = [this] {
    if (editor::TeditorfileBase* d = GetActiveEditorFile()) d->UpdateTabCaption();
    UpdateStatusBar();
  };
  UpdateStatusBar();
}

EditorWindow::~EditorWindow() {
  // Cut first, so that changes to the bar during destruction do not call TabChanged on a
  // half-destroyed window.
  tabs_->OnChange = nullptr;
  // Documents left behind forget this window's tab set and editor.
  for (int i = 0; list_ && i < list_->Count(); ++i) {
    editor::TeditorfileBase* d = list_->GetItem(i);
    // Tab set and control are tested separately, because a document may refer to one of them
    // without the other.
    if (d->Tabs == tabs_.get()) d->Tabs = nullptr;
    if (d->Control != &editor_->Control()) continue;
    d->Control = nullptr;
    if (auto* memo = dynamic_cast<editor::TeditorFileMemo*>(d)) {
      memo->Memo = nullptr;
      // The printer keeps a control pointer of its own, which would otherwise still point at the
      // destroyed editor.
      memo->Printer->Control = nullptr;
    }
  }
  auto& windows = Windows();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

// The panel must be from 0 to 7; the index is not checked.
QString EditorWindow::PanelText(int panel) const { return panels_[size_t(panel)]->text(); }

editor::TeditorfileBase* EditorWindow::GetActiveEditorFile() {
  // An empty bar has the current index -1.
  return tabBar_->currentIndex() >= 0 ? tabs_->Tag(tabBar_->currentIndex()) : nullptr;
}

void EditorWindow::MoveDocument(editor::TeditorfileBase& document) {
  // The callback gets the tab set the document came from. A set that belongs to no floating
  // window, such as the main window's, finds no match and is passed over.
  const bool moved = editor::MoveDocumentTo(document, *tabs_, {&editor_->Control()}, this, [](editor::TabSet& old) {
    if (EditorWindow* w = WindowOfTabs(old)) w->TabDeleted();
  });
  if (!moved) return;
  setWindowTitle(QString::fromLatin1(document.FileName.c_str()));
  editor_->setVisible(tabBar_->count() > 0);
  if (list_) list_->ClearActive();
  UpdateStatusBar();
}

void EditorWindow::DropDocument(editor::TeditorfileBase& document) {
  MoveDocument(document);
  if (SortOnDrop) editor::SortTabs(*tabs_);
}

void EditorWindow::TabDeleted() {
  plat::DebugOutput("Do Tab Delete");
  editor_->setVisible(tabBar_->count() > 0);
  if (tabBar_->count() > 0) {
    TabChanged(tabBar_->currentIndex());
  } else {
    // The document lives on elsewhere, so the control lets go of its text before this window goes.
    editor_->Control().SetMemoSource(nullptr);
    hide();
    // Deferred, because one of this window's own handlers, such as the drag that took the tab
    // away, may still be running.
    deleteLater();
  }
  plat::DebugOutput("Done with tab delete");
}

void EditorWindow::TabChanged(int index) {
  if (editor::TeditorfileBase* d = index >= 0 ? tabs_->Tag(index) : nullptr) {
    // Raised only during the activation, so code reached from there can tell a tab change from
    // other activations.
    d->ActivatingFromTab = true;
    editor::ActivateEditorFile(*d);
    d->ActivatingFromTab = false;
    setWindowTitle(QString::fromLatin1(d->FileName.c_str()));
  }
  editor_->setVisible(tabBar_->count() > 0);
  UpdateStatusBar();
  // closeEvent empties the bar itself and can come back here for each removed tab; closing_ stops
  // the last one from starting a second close.
  if (tabBar_->count() == 0 && !closing_) close();
  if (list_) list_->ClearActive();
}

void EditorWindow::UpdateStatusBar() {
  editor::StatusState s;
  s.document = GetActiveEditorFile();
  // The cast gives null both for no document and for one without a cursor; line and column are
  // then left unset.
  if (auto* cursor = dynamic_cast<editor::ICursor*>(s.document)) {
    s.cursorKnown = true;
    s.line = cursor->GetCurY();
    s.column = cursor->GetCurX();
  }
  s.list = list_;
  s.overwrite = editor_->Control().OverwriteMode;
  const auto texts = editor::StatusPanels(s);
  for (size_t i = 0; i < texts.size(); ++i) panels_[i]->setText(QString::fromLatin1(texts[i].c_str()));
}

void EditorWindow::ColumnChanged(int column) {
  auto& c = editor_->Control();
  if (editor::WrapsToNextLine(column, c.CurY(), lastColumn_, lastLine_, c.ActiveLines().Count(), c.AutoExpand))
    c.MoveCursorTo(0, c.CurY() + 1);
  // Read back from the control rather than taken from the argument, since the wrap above may have
  // moved the cursor.
  lastColumn_ = c.CurX();
  lastLine_ = c.CurY();
}

// Asks tab by tab and stops at the first refusal. A listed document that uses this tab set but has
// no tab in it also blocks the close.
bool EditorWindow::CanClose() {
  bool canClose = true;
  for (int i = 0; i < tabBar_->count() && canClose; ++i)
    if (editor::TeditorfileBase* d = tabs_->Tag(i); d && OnTabCanClose) canClose = OnTabCanClose(*d);
  for (int i = 0; canClose && list_ && i < list_->Count(); ++i) {
    editor::TeditorfileBase* d = list_->GetItem(i);
    if (d->Tabs == tabs_.get() && d->TabIndex() < 0) canClose = false;
  }
  return canClose;
}

void EditorWindow::closeEvent(QCloseEvent* event) {
  if (tabBar_->count() > 0 && !CanClose()) {
    event->ignore();
    return;
  }
  closing_ = true;
  // Each round has to shorten the bar or the loop would not end. With three tabs, before is 3; if
  // the handler leaves the count at 3, tab 2 is removed directly.
  while (tabBar_->count() > 0) {
    editor::TeditorfileBase* d = tabs_->Tag(tabBar_->count() - 1);
    const int before = tabBar_->count();
    if (d && OnTabClose) OnTabClose(*d);
    if (tabBar_->count() == before) tabBar_->removeTab(before - 1);  // a handler that left the tab
  }
  editor_->Control().SetMemoSource(nullptr);
  event->accept();
  hide();
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != tabBar_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      // Kept as the starting point for the drag distance measured on later moves.
      pressAt_ = e->position().toPoint();
      if (e->button() == Qt::RightButton) {
        const int index = tabBar_->tabAt(pressAt_);
        // QTabBar selects only with the left button, so a right click selects the tab here before
        // the event goes on.
        if (index >= 0) tabBar_->setCurrentIndex(index);
        if (editor::TeditorfileBase* d = GetActiveEditorFile()) editor::FocusEditorControl(*d);
        if (list_) list_->ClearActive();
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint p = e->position().toPoint();
      // Dragging a tab out of the bar starts a document drag; inside it the bar rearranges.
      if ((e->buttons() & Qt::LeftButton) && !tabBar_->rect().contains(p) &&
          (p - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
        // The press normally made the dragged tab current, so the active document is the one to
        // drag.
        if (editor::TeditorfileBase* d = GetActiveEditorFile()) {
          DragDocumentTab(*tabBar_, *d);
          return true;
        }
      }
      break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
      auto* e = static_cast<QDragMoveEvent*>(event);
      if (list_ && DroppedDocument(e->mimeData(), *list_)) e->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      editor::TeditorfileBase* d = list_ ? DroppedDocument(e->mimeData(), *list_) : nullptr;
      // A drop on the bar the document already belongs to changes nothing.
      if (d && d->Tabs != tabs_.get()) {
        e->acceptProposedAction();
        // Queued so that tabs move after this drop event is finished, not in the middle of it.
        QMetaObject::invokeMethod(this, [this, d] { DropDocument(*d); }, Qt::QueuedConnection);
      }
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

EditorWindow* CreateEditorWindow(editor::TeditorfileBase* document, bool showActiveLine, QMenu* windowMenu,
                                 QMenu* editorMenu, editor::TeditorFileList* list, QWidget* owner) {
  auto* window = new EditorWindow(list, owner);
  auto& c = window->Editor().Control();
  c.PopupMenuAssigned = editorMenu != nullptr;
  if (editorMenu) {
    window->Editor().setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&window->Editor(), &QWidget::customContextMenuRequested, window,
                     [window, editorMenu](QPoint p) { editorMenu->popup(window->Editor().mapToGlobal(p)); });
  }
  if (windowMenu) {
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(window, &QWidget::customContextMenuRequested, window,
                     [window, windowMenu](QPoint p) { windowMenu->popup(window->mapToGlobal(p)); });
  }
  c.ActiveLineAtCursor = true;
  c.ActiveLineSettings.ShowActiveLine = showActiveLine;
  if (document) window->MoveDocument(*document);
  window->Editor().setVisible(document != nullptr);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen the geometry rule works from 1024 by 768.
  const QRect s = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  const editor::WindowRect r = editor::EditorWindowGeometry(s.width(), s.height());
  window->setGeometry(r.left, r.top, r.width, r.height);
  window->show();
  // Until this point WindowOfTabs does not find the new window, so the MoveDocument above runs
  // while it is still unlisted.
  Windows().push_back(window);
  return window;
}

int EditorWindowCount() { return int(Windows().size()); }

// The index must be below EditorWindowCount(). Indexes shift down when an earlier window is
// destroyed.
EditorWindow* GetEditorWindow(int index) { return Windows()[size_t(index)]; }

}  // namespace editor_qt
