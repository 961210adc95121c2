#pragma once
// Floating editor windows: a top-level window that stays on top, with a
// tab bar of documents, an editor and an eight-panel status bar. Documents
// move between windows (and the main window) by dragging their tabs; the
// drag carries the process and the document in a private format.
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "editor_window.h"
#include "memo_widget.h"
#include "tab_bar.h"

class QLabel;
class QMenu;
class QMimeData;
class QStatusBar;
class QTabBar;

namespace editor_qt {

// The private format of a dragged document tab.
extern const char* const kDocumentTabMime;
QMimeData* DocumentTabData(const editor::TeditorfileBase& document);
// The document a drop names: this process's, and in the list; else none.
editor::TeditorfileBase* DroppedDocument(const QMimeData* data, const editor::TeditorFileList& list);
// Starts dragging the document of a tab bar's tab.
void DragDocumentTab(QTabBar& bar, editor::TeditorfileBase& document);

class EditorWindow : public QWidget, public editor::IactiveHelpers {
 public:
  EditorWindow(editor::TeditorFileList* list, QWidget* owner);
  ~EditorWindow() override;

  MemoWidget& Editor() { return *editor_; }
  QTabBar& TabBar() { return *tabBar_; }
  TabBarAdapter& Tabs() { return *tabs_; }
  QStatusBar& StatusBar() { return *status_; }
  QString PanelText(int panel) const;
  editor::TeditorFileList* DocumentList() const { return list_; }

  // The main window's handlers: may the document's tab close (asks to
  // save), and close it.
  std::function<bool(editor::TeditorfileBase&)> OnTabCanClose;
  std::function<void(editor::TeditorfileBase&)> OnTabClose;
  // Set while the main window orders open files: drops sort the tabs.
  bool SortOnDrop = false;

  // Moves the document into this window (nothing when it is here already).
  void MoveDocument(editor::TeditorfileBase& document);
  // A tab of another window was dropped here.
  void DropDocument(editor::TeditorfileBase& document);
  // A tab of this window was taken away.
  void TabDeleted();
  void UpdateStatusBar();

  editor::TeditorfileBase* GetActiveEditorFile() override;
  bool KeepActiveEditor() override { return false; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TabChanged(int index);
  void ColumnChanged(int column);
  bool CanClose();

  editor::TeditorFileList* list_;
  QTabBar* tabBar_;
  MemoWidget* editor_;
  QStatusBar* status_;
  std::array<QLabel*, 8> panels_{};
  std::unique_ptr<TabBarAdapter> tabs_;
  int lastColumn_ = 0, lastLine_ = 0;
  QPoint pressAt_;
  bool closing_ = false;
};

// Opens a floating window (on the screen's geometry rule), optionally with
// a document, and adds it to the window list.
EditorWindow* CreateEditorWindow(editor::TeditorfileBase* document, bool showActiveLine, QMenu* windowMenu,
                                 QMenu* editorMenu, editor::TeditorFileList* list, QWidget* owner);
int EditorWindowCount();
EditorWindow* GetEditorWindow(int index);
// The window whose tab set this is, or none.
EditorWindow* WindowOfTabs(const editor::TabSet& tabs);

}  // namespace editor_qt
