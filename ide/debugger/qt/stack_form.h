#pragma once
// "Stack": the call chain of the stopped target; a double click opens an
// entry's function.
#include "debug_dock_form.h"
#include "stack_view.h"

class QListWidget;

namespace dbgqt {

class TDebugFormStack : public TDebugDockForm {
 public:
  TDebugFormStack(dbg::TDbgSession& session, dbg::TRunControl& run, IDebugWindowHost& host);

  void RefreshDebugView() override;
  bool ReadsHaltSnapshot() const override { return true; }
  QListWidget* stacklist() const { return list_; }
  dbg::TStackView& Stack() { return stack_; }

 private:
  dbg::TStackView stack_;
  QListWidget* list_;
};

}  // namespace dbgqt
