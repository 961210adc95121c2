// The main window and the floating editor windows: New Edit Window, a
// document tab dropped on the file tabs, the editor panel's dock site where
// a floating window docks, and "Dock Editor Window", which floats the editor
// panel in a frame of its own and docks it back.
#include <QApplication>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

#include "editor_events.h"
#include "floating_window.h"
#include "ide_editor_setup.h"
#include "memo_widget.h"
#include "small_controls.h"
#include "tesk_docking.h"
#include "teskmain.h"

namespace shell_qt {

QWidget* Tfteskmain::FloatingEditorSite() const { return floatingSite_; }

void Tfteskmain::BuildEditorRow(QWidget* memoPanel) {
  memoPanel_ = memoPanel;
  editorRow_ = new QSplitter(Qt::Horizontal, this);
  editorRow_->setObjectName("EditorRow");
  editorRow_->setChildrenCollapsible(false);
  dockSite_ = new QSplitter(Qt::Vertical, editorRow_);
  dockSite_->setObjectName("MemoPanelDockSite");
  editorRow_->addWidget(memoPanel_);
  editorRow_->addWidget(dockSite_);
  editorRow_->setStretchFactor(0, 1);
  SetDockSiteWidth(1);
  setCentralWidget(editorRow_);
  fileTabs_->setAcceptDrops(true);
  editor_->viewport()->setAcceptDrops(true);
}

// Width 1 (maximum 1, splitter hidden) while the site holds no window.
void Tfteskmain::SetDockSiteWidth(int width) {
  const bool empty = width <= 1;
  dockSite_->setMaximumWidth(empty ? 1 : QWIDGETSIZE_MAX);
  editorRow_->handle(1)->setVisible(!empty);
  const int total = editorRow_->width();
  editorRow_->setSizes({std::max(1, total - width), width});
}

void Tfteskmain::InstallEditorWindowHandlers() {
  actions_.SetHandler("OpenNewWindow", [this] { NewEditWindow(); });
  actions_.SetHandler("DockMainWindowAct", [this] { ToggleEditorPanelDocked(); });
  actions_.SetEnabled(shell::FindAction("DockMainWindowAct"), true);
  actions_.SetChecked(shell::FindAction("DockMainWindowAct"), true);
}

editor_qt::EditorWindow* Tfteskmain::NewEditWindow() {
  editor::TeditorfileBase* d = fileTabs_->currentIndex() >= 0 ? tabs_->Tag(fileTabs_->currentIndex()) : nullptr;
  editor_qt::EditorWindow* window = editor_qt::CreateEditorWindow(
      d, editor_->Control().ActiveLineSettings.ShowActiveLine, nullptr, nullptr, &documents_, this);
  editor_qt::ConfigureLikeTheIde(window->Editor().Control());
  window->Editor().Control().SetSyntaxStyles(styler_.get());
  window->Editor().SetEditorFont(editor_->EditorMetrics().Font());
  window->OnTabCanClose = [this](editor::TeditorfileBase& doc) { return QuerySaveDocument(doc); };
  window->OnTabClose = [this](editor::TeditorfileBase& doc) { editor::CloseDocument(&doc, documents_); };
  window->SortOnDrop = actions_.State(shell::FindAction("ActionOrderOpenFiles")).checked;
  ApplyEditorWindowColours(*window);
  AttachEditorWindowEvents(*window);
  return window;
}

// A floating window takes the main editor's gutter colours.
void Tfteskmain::ApplyEditorWindowColours(editor_qt::EditorWindow& window) {
  window.Editor().Control().Gutter.GutterColor = editor_->Control().Gutter.GutterColor;
  window.Editor().Control().Gutter.GutterColorTo = editor_->Control().Gutter.GutterColorTo;
  window.Editor().viewport()->update();
}

// The editor events on a floating window's editor.
void Tfteskmain::AttachEditorWindowEvents(editor_qt::EditorWindow& window) {
  editorEvents_->AttachFloating(window.Editor(), [w = &window] { return w->GetActiveEditorFile(); });
}

// A document tab dropped on the file tabs comes into the main window.
void Tfteskmain::MoveDocumentHere(editor::TeditorfileBase& document) {
  if (document.Tabs == tabs_.get()) return;
  editor::MoveDocumentTo(document, *tabs_, {&editor_->Control(), styler_.get()}, this, [](editor::TabSet& old) {
    if (editor_qt::EditorWindow* w = editor_qt::WindowOfTabs(old)) w->TabDeleted();
  });
  documents_.ClearActive();
  RefreshStatusTexts();
}

void Tfteskmain::DockEditorWindow(editor_qt::EditorWindow& window) {
  const int width = shell::EditorSiteDockedWidth(window.width(), memoPanel_->width());
  window.setWindowTitle("");
  window.setParent(dockSite_, Qt::Widget);
  dockSite_->addWidget(&window);
  window.show();
  SetDockSiteWidth(width);
  connect(&window, &QObject::destroyed, this, [this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (dockSite_->count() == 0) SetDockSiteWidth(1);
        },
        Qt::QueuedConnection);
  });
}

// Drags of document tabs: onto the file tabs the document moves here; onto
// the right part of the editor its whole floating window docks there.
bool Tfteskmain::HandleTabDrop(QObject* watched, QEvent* event) {
  const bool onTabs = watched == fileTabs_;
  if (!onTabs && watched != editor_->viewport()) return false;
  const auto type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  auto* drop = static_cast<QDropEvent*>(event);
  editor::TeditorfileBase* d = editor_qt::DroppedDocument(drop->mimeData(), documents_);
  if (!d) return false;
  editor_qt::EditorWindow* source = editor_qt::WindowOfTabs(*d->Tabs);
  bool wanted = false;
  if (onTabs) {
    wanted = d->Tabs != tabs_.get();
  } else if (source && source->parentWidget() != dockSite_) {
    const int x = drop->position().toPoint().x();
    wanted = x >= editor_->viewport()->width() - shell::EditorSitePreviewWidth(source->width(), memoPanel_->width());
  }
  if (!wanted) return type != QEvent::Drop;  // the editor's own text drags go on
  drop->acceptProposedAction();
  if (type == QEvent::Drop)
    QMetaObject::invokeMethod(
        this,
        [this, d, source, onTabs] {
          if (onTabs) MoveDocumentHere(*d);
          else if (source) DockEditorWindow(*source);
        },
        Qt::QueuedConnection);
  return true;
}

// "Dock Editor Window": a docked editor panel floats in its own frame, a
// floating one comes back in front of nothing but fills the editor row.
void Tfteskmain::ToggleEditorPanelDocked() {
  const int action = shell::FindAction("DockMainWindowAct");
  if (floatingSite_) {
    editorRow_->insertWidget(0, memoPanel_);
    memoPanel_->show();
    editorRow_->setStretchFactor(0, 1);
    floatingSite_->hide();
    floatingSite_->deleteLater();
    floatingSite_ = nullptr;
    actions_.SetChecked(action, true);
    return;
  }
  const QPoint at = memoPanel_->mapToGlobal(QPoint(0, 0));
  const shell::Rect r = shell::FloatingEditorSite(at.x(), at.y(), width(), height());
  floatingSite_ = new TFrmfloatingDockSite(this);
  floatingSite_->layout()->addWidget(memoPanel_);
  floatingSite_->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
  memoPanel_->show();
  floatingSite_->show();
  actions_.SetChecked(action, false);
}

}  // namespace shell_qt
