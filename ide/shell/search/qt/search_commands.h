#pragma once
// Searching the active document from the main window: the search bar of the
// ribbon page "Search " (text box with its history, direction box, "Ignore
// Case") or, with classic menus or a hidden ribbon, the find dialog; the
// searches the Find in Files dialog runs on the active document; and the
// keyboard macro commands with the IDE's own recorder.
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "macro_recorder.h"
#include "tesk_search.h"

class QAction;
class QCheckBox;
class QComboBox;
class QToolBar;
class QToolButton;
class QWidget;

namespace editor {
class MemoControl;
class TeditorfileBase;
}  // namespace editor

namespace shell_qt {

class SearchCommands : public QObject {
 public:
  struct Host {
    std::function<editor::TeditorfileBase*()> activeDocument;
    std::function<editor::MemoControl*()> editorHost;  // the control that shows the active document
    std::function<bool()> searchBarMode;
    std::function<void()> showSearchPage;
    std::function<void(const std::string& line, const std::string& file)> addFindResult;
    std::function<QAction*(const char* name)> action;
    // Gives a document the focus once the events already queued are done.
    std::function<void(editor::TeditorfileBase* document)> postFocusDocument;
    // Find in dialog mode with the word at the cursor (empty: the document's own find dialog).
    std::function<void(const std::string& word)> showFindDialog;
    std::vector<std::string>* history = nullptr;  // the search bar's list, kept in the settings
    QToolButton* recordButton = nullptr;          // the Macro toolbar's record button
  };
  // Puts the search bar on `page`.
  SearchCommands(Host host, QToolBar& page, QObject* parent);

  QComboBox& FindNextCombo() { return *findNext_; }
  QComboBox& SearchDir() { return *direction_; }
  QCheckBox& NoMatchCase() { return *ignoreCase_; }
  // The find dialog's own direction and "Ignore Case", used in dialog mode.
  int dialogDirection = shell::kSearchForward;
  bool dialogIgnoreCase = true;
  const std::string& LastSearchText() const { return lastSearch_; }

  // Searches the active document with the direction and case of the mode's
  // boxes (the arguments are the caller's own settings and change nothing).
  bool FindTextInEditor(const std::string& text, bool matchCase, int direction);
  // Lists every match of the active document in the find results.
  void FindAllInEditor(const std::string& text, bool matchCase, int direction);
  void Find();
  void EnterFindText();
  void FindNextAtCursor();
  // The history list shows what the settings hold.
  void SyncHistory();

  // ---- macros
  MacroRecorder& Recorder() { return recorder_; }
  bool Recording() const { return recording_; }
  void Record();
  void Stop();
  void Playback();
  void LoadMacro();
  void SaveMacro();
  // Enables the macro actions as recording and the recorder's file allow.
  void UpdateMacroActions(const std::function<void(const char* name, bool enabled)>& enable) const;

 private:
  void FocusDocument(bool deferred);
  bool IsTextBox(const QWidget* widget) const;
  void BindRecordButton(const char* action);

  Host host_;
  QComboBox* findNext_ = nullptr;
  QComboBox* direction_ = nullptr;
  QCheckBox* ignoreCase_ = nullptr;
  std::string lastSearch_;
  MacroRecorder recorder_;
  bool recording_ = false;
};

}  // namespace shell_qt
