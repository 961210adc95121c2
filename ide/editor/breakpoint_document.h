#pragma once
// The breakpoint document: the memo document with the debugger's view,
// breakpoint marks in the gutter and the line at which the target stopped
// (the gutter arrow and the active-line highlight).
#include "memo_document.h"

namespace editor {

class TBreakpointEditor : public TeditorFileMemo, public IBreakpointMarks {
 public:
  explicit TBreakpointEditor(OwnerNotify notify = {}) : TeditorFileMemo(std::move(notify)) {}

  // Line number (from 1) at which the target stands in this file, -1 none.
  int ExecutionLine = -1;

  void Activate() override;
  bool ShowsExecutionLine() override { return ExecutionLine >= 0 && DebuggerActive(); }
  void SetBreakpointMark(int lineIndex) override;
  void SetExecutionLine(int lineNumber) override;
  void ClearBreakpointMarks() override;

 protected:
  void UpdateExecutionLine();
};

}  // namespace editor
