/*
 * Declares a dock window that holds its tasks model by value and copies the model's text into
 * widgets on activation and refresh.
 */
#pragma once
// "RTOS Tasks": the chosen task's record and the current task.
#include "debug_dock_form.h"
#include "tasks_view.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace dbgqt {

class TDebugFormTasks : public TDebugDockForm {
 public:
  TDebugFormTasks(dbg::TDbgSession& session, IDebugWindowHost& host);

  bool ActivateSession() override;
  void RefreshDebugView() override;
  QComboBox* taskselection() const { return selection_; }
  QPlainTextEdit* tasktext() const { return text_; }
  QLabel* current() const { return current_; }

 private:
  void ShowText();

  dbg::TTasksView tasks_;
  // Qt's parent tree owns the widgets, so these plain pointers need no delete.
  QComboBox* selection_;
  QLabel *currentCaption_, *current_;
  QPlainTextEdit* text_;
};

}  // namespace dbgqt
