#pragma once
// The main window's handlers of its editor controls: completion, parameter
// hints and token hints from the project's symbol data, the several-line
// hint's layout, Tab on a selection, the folding refresh and the "}"
// notification, the right click that places the caret, the editor's
// context menu, the gutter double click that sets and clears breakpoints,
// and breakpoint lines kept in step with edits. Floating editor windows
// take the same handlers for their mouse, keys, changes and hints.
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "tesk_editor_events.h"

class QAction;
class QMenu;
class QWidget;

namespace editor {
class MemoControl;
class TeditorfileBase;
}  // namespace editor
namespace editor_qt {
class MemoWidget;
}
namespace shell {
class TesymFileData;
}

namespace shell_qt {

class EditorEvents : public QObject {
 public:
  // What the handlers need of the main window.
  struct Host {
    std::function<int(const std::string& file)> fileNumber;
    shell::TesymFileData* symbols = nullptr;
    std::function<QAction*(const char* name)> action;
    std::function<void()> updateActions, updateStatusBar, clearActive;
    std::function<bool()> autoPositionBrace;
    QWidget* hintCanvas = nullptr;  // whose font measures several-line hints
  };
  using DocumentOf = std::function<editor::TeditorfileBase*()>;

  EditorEvents(Host host, QObject* parent);
  // The main editor: every handler, and the context menu `EditorMenu`.
  void AttachMain(editor_qt::MemoWidget& editor, DocumentOf document);
  // A floating window's editor: mouse, key-down, change and hint handlers.
  void AttachFloating(editor_qt::MemoWidget& editor, DocumentOf document);

  // Set while an editor's hint shows, cleared by a click or a cursor move.
  bool HintShowing() const { return hintShowing_; }
  QWidget* LastHintControl() const { return lastHintControl_; }
  // The layout of the last hint shown over an editor.
  const shell::OfficeHint& LastHint() const { return lastHint_; }
  QMenu& EditorMenu() { return *menu_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Attached {
    editor_qt::MemoWidget* widget;
    DocumentOf document;
    bool main;
  };
  void AttachShared(editor_qt::MemoWidget& editor, const DocumentOf& document, bool main);
  const Attached* Find(QObject* viewport) const;
  editor::TeditorfileBase* SourceDocument(const DocumentOf& document) const;
  void CompletionList(editor::MemoControl& control, const DocumentOf& document, std::vector<std::string>& list);
  void TokenHint(editor::MemoControl& control, const DocumentOf& document, int x, int y, bool& show, std::string& hint);
  void Changed(editor::MemoControl& control, const DocumentOf& document);
  void GutterDoubleClick(editor::MemoControl& control, int line);
  bool ShowOfficeHint(const Attached& a, const QPoint& at, const QPoint& global);
  void BuildEditorMenu();

  Host host_;
  std::vector<Attached> attached_;
  shell::BreakpointLineCount lineCount_;
  bool hintShowing_ = false;
  QPointer<QWidget> lastHintControl_, lastClicked_;
  shell::OfficeHint lastHint_;
  QMenu* menu_ = nullptr;
  QAction* breakPointDiv_ = nullptr;
};

}  // namespace shell_qt
