/*
 * Carries the debugger's state onto the memo. Breakpoint marks go straight to the control, while
 * the stop line is stored and drawn by one shared refresh, which runs on activation and when the
 * line is set in a shown document.
 */
#include "breakpoint_document.h"

#include "memo_control.h"

namespace editor {

void TBreakpointEditor::Activate() {
  TeditorFileMemo::Activate();
  UpdateExecutionLine();
}

void TBreakpointEditor::SetBreakpointMark(int lineIndex) {
  if (!Memo || lineIndex < 0 || lineIndex >= Source.Lines().Count()) return;
  ShownFor shown(*this);
  Memo->SetBreakpoint(lineIndex, true);
}

void TBreakpointEditor::SetExecutionLine(int lineNumber) {
  ExecutionLine = lineNumber < 0 ? -1 : lineNumber;
  // A hidden document just keeps the number; Activate draws it later.
  if (Shown()) UpdateExecutionLine();
}

void TBreakpointEditor::ClearBreakpointMarks() {
  if (!Memo) return;
  ShownFor shown(*this);
  Memo->ClearBreakpoints();
}

void TBreakpointEditor::UpdateExecutionLine() {
  if (!Memo) return;
  const bool debugging = DebuggerActive();
  TAdvActiveLineSettings& settings = Memo->ActiveLineSettings;
  if (debugging) Memo->ActiveLineAtCursor = false;
  // The arrow shows only while the debugger is enabled.
  settings.ShowActiveLineIndicator = Shown() && ShowsExecutionLine();
  if (debugging) settings.ShowActiveLine = settings.ShowActiveLineIndicator;
  if (ExecutionLine >= 0 && Shown()) Memo->SetActiveLine(ExecutionLine - 1);
  Memo->Invalidate();
}

}  // namespace editor
