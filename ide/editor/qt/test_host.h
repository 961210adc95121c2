#pragma once
// A small window that shows the editor control the way the IDE sets it up,
// with a C sample; used by hand and by the screenshot and widget tests. It
// stands in for the IDE's main window towards the editor documents: a tab
// bar of open files over the editor, and a debugger-enabled switch.
#include <QMainWindow>
#include <memory>

#include "editor_file.h"
#include "floating_window.h"
#include "ide_editor_setup.h"
#include "settings_dialogs.h"
#include "memo_widget.h"
#include "tab_bar.h"

class QCheckBox;

namespace editor_qt {

// A short C file that shows keywords, numbers, strings and comments.
std::vector<std::string> SampleSource();

class TestHost : public QMainWindow, public editor::IactiveHelpers {
 public:
  TestHost();
  ~TestHost() override;
  MemoWidget& Editor() { return *editor_; }
  editor::TAdvCustomMemoStyler& Styler() { return styler_; }
  QTabBar& Tabs() { return *tabBar_; }
  QCheckBox& DebuggerSwitch() { return *debugger_; }
  editor::TeditorFileList& Documents() { return documents_; }

  // Opens a file in the host order (a message names a file that cannot be
  // read); the document or none.
  editor::TeditorfileBase* OpenFile(const std::string& path);
  // Opens a file as a read-only hexadecimal dump, as the IDE opens binary files.
  editor::TeditorfileBase* OpenBinaryFile(const std::string& path);
  void CloseTab(int index);
  // "New Edit Window": a floating window showing the active document.
  EditorWindow* NewEditWindow();
  // A document's tab dropped on the host's tab bar.
  void MoveDocumentHere(editor::TeditorfileBase& document);
  // The close query of a document's tab: a modified document asks to be
  // saved; Cancel keeps it open.
  bool CanCloseDocument(editor::TeditorfileBase& document);
  // What the main window does when Editor Properties is shown: the dialog
  // applies its settings to this editor on OK, and the host then to every
  // floating window and document.
  void UseEditorProperties(EditorPropertiesDialog& dialog);

  // IactiveHelpers
  editor::TeditorfileBase* GetActiveEditorFile() override;
  bool KeepActiveEditor() override { return false; }

 private:
  editor::OpenRequest Request(const std::string& path);
  void TabChanged(int index);
  void KeyTyped(char key);
  bool eventFilter(QObject* watched, QEvent* event) override;

  editor::TAdvCustomMemoStyler styler_;
  MemoWidget* editor_;
  QTabBar* tabBar_;
  QCheckBox* debugger_;
  std::unique_ptr<TabBarAdapter> tabs_;
  editor::TeditorFileList documents_;
};

}  // namespace editor_qt
