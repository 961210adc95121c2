#pragma once
// The Debug window's watch side: the Watches and Eval windows over their
// models, and the mouse-over value hint with its hint window. The main
// window tells it of the editors' mouse moves and lends it the active
// editor's text under the mouse.
#include <functional>
#include <memory>
#include <string>

#include "eval_model.h"
#include "expression_eval.h"
#include "value_hint.h"
#include "watch_list.h"

class QTimer;

namespace dbg {
class TDbgSession;
}

namespace dbgqt {

class IDebugWindowHost;
class TDebugFormEval;
class TDebugFormWatches;
class TFormEditHint;

class TWatchWindows : private dbg::IHintHost {
 public:
  TWatchWindows(dbg::TDbgSession& session, IDebugWindowHost& host);
  ~TWatchWindows() override;

  // The two windows, made once; the Debug window owns them.
  TDebugFormWatches* MakeWatchesWindow();
  TDebugFormEval* MakeEvalWindow();
  TDebugFormWatches* Watches() const { return watches_; }
  TDebugFormEval* Eval() const { return eval_; }
  TFormEditHint& HintWindow() { return *hintWindow_; }
  dbg::TValueHint& ValueHint() { return hint_; }
  // The models the snapshot reads.
  const dbg::TWatchList& List() const { return list_; }
  const dbg::TEvalModel& EvalModel() const { return evalModel_; }

  // The editors' mouse-move notification (viewport pixels).
  void EditorMouseMoved(int x, int y);

  // What the main window lends: the active editor's file, and the line
  // text and 1-based column under the mouse (false without lines).
  std::function<std::string()> ActiveEditorFile;
  std::function<bool(std::string& line, int& column)> EditorTextAtMouse;
  // The editor cursor's place in the session's files (Add Watch).
  std::function<bool(int& fileIndex, int& line)> EditorPosition;

 private:
  // ---- dbg::IHintHost
  bool DriverBound() override;
  bool MouseOverEval() override;
  int MouseOverRadix() override;
  bool HintTimeout() override;
  std::string ActiveFile() override { return ActiveEditorFile ? ActiveEditorFile() : ""; }
  bool TextAtMouse(std::string& line, int& column) override {
    return EditorTextAtMouse && EditorTextAtMouse(line, column);
  }
  dbg::HintWord IdentifierAt(const std::string& line, int column) override;
  int FindSourceFileIndex(const std::string& file) override;
  bool HintShowing() override;
  void CloseHint() override;
  void ShowHint(const std::string& text, bool closeAfterTimeout) override;

  dbg::TDbgSession& session_;
  IDebugWindowHost& host_;
  dbg::TSessionScope scope_;
  dbg::TWatchList list_;
  dbg::TEvalModel evalModel_{scope_};
  dbg::TValueHint hint_{*this, scope_};
  std::unique_ptr<TFormEditHint> hintWindow_;
  QTimer* restTimer_ = nullptr;
  TDebugFormWatches* watches_ = nullptr;
  TDebugFormEval* eval_ = nullptr;
};

}  // namespace dbgqt
