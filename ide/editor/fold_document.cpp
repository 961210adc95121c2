/*
 * Drives the fold scan from the window side with one timer that changes its handler between two
 * steps. A request cancels the worker and arms the start step; that step copies the text to the
 * worker and arms the apply step, which puts the finished regions into the control or polls again.
 * Loading, reloading and the editing commands here all enter through the same request.
 */
#include "fold_document.h"

#include "memo_control.h"
#include "platform/debug_output.h"

namespace editor {

// ---- the document

TcodefoldingEditor::TcodefoldingEditor(OwnerNotify notify) : TBreakpointEditor(std::move(notify)) {}

TcodefoldingEditor::~TcodefoldingEditor() {
  // No timer handler runs once the worker is going.
  FoldTimer.reset();
}

void TcodefoldingEditor::Activate() {
  TBreakpointEditor::Activate();
  if (!ScanNotApplied) RequestFoldScan();
}

bool TcodefoldingEditor::LoadFromFile(const std::string& name, std::string& error) {
  // A failed load requests no scan and leaves the timer and worker as they were.
  if (!TBreakpointEditor::LoadFromFile(name, error)) return false;
  RequestFoldScan();
  return true;
}

bool TcodefoldingEditor::Reload(std::string& error) {
  if (!TBreakpointEditor::Reload(error)) return false;
  RequestFoldScan();
  return true;
}

void TcodefoldingEditor::Cut() {
  TBreakpointEditor::Cut();
  RequestFoldScan();
}

void TcodefoldingEditor::Paste() {
  TBreakpointEditor::Paste();
  RequestFoldScan();
}

void TcodefoldingEditor::Undo() {
  TBreakpointEditor::Undo();
  RequestFoldScan();
}

void TcodefoldingEditor::Redo() {
  TBreakpointEditor::Redo();
  RequestFoldScan();
}

void TcodefoldingEditor::RequestFoldScan() {
  if (Styler) Styler->RegionDefinitions.clear();
  Worker.Cancel();
  ScanNotApplied = false;
  // Switching the timer off and on restarts the full second, so a burst of requests leads to one
  // scan. Setting the handler again also drops a pending apply step, whose result would belong to
  // older text.
  FoldTimer->SetEnabled(false);
  FoldTimer->SetHandler([this] { StartFoldScan(); });
  FoldTimer->SetInterval(1000);
  FoldTimer->SetEnabled(true);
}

void TcodefoldingEditor::StartFoldScan() {
  const uint8_t state = Worker.State();
  // The worker must have acknowledged the cancel before it gets new text, and the control must be
  // showing. Until then the timer stays enabled with this same handler and tries again every 100
  // ms.
  if (state == FoldWorker::kScanning || state == FoldWorker::kCancel || !Memo || !Memo->Showing()) {
    Worker.Cancel();
    FoldTimer->SetInterval(100);
    return;
  }
  const TAdvMemoStrings& lines = Source.Lines();
  std::vector<std::string> text;
  std::vector<int> collapsed;
  text.reserve(size_t(lines.Count()));
  for (int i = 0; i < lines.Count(); ++i) {
    text.push_back(lines.Get(i));
    const TLineProp* p = lines.Prop(i);
    // Line numbers are gathered in ascending order, which the worker's binary search over them
    // relies on.
    if (p && p->regionStart && !p->expanded) collapsed.push_back(i);
  }
  Worker.HandOver(std::move(text), std::move(collapsed));
  FoldTimer->SetEnabled(false);
  FoldTimer->SetHandler([this] { ApplyFoldScan(); });
  FoldTimer->SetInterval(500);
  FoldTimer->SetEnabled(true);
}

void TcodefoldingEditor::ApplyFoldScan() {
  plat::DebugOutput("Code folding event");
  FoldTimer->SetEnabled(false);
  // A hidden document leaves the timer off, so nothing polls in the background.
  if (!Shown()) return;
  std::vector<FoldEntry> entries;
  if (Worker.TakeResult(entries)) {
    Memo->BeginUpdate();
    // The old regions are replaced as a whole; the collapsed state survives because it travelled
    // with the text and comes back in each entry's `expanded`.
    Memo->ClearRegions();
    for (const FoldEntry& e : entries) {
      Memo->AddRegion(e.start, e.end);
      Memo->SetRegionExpanded(e.start, e.expanded);
    }
    Memo->EndUpdate();
    Memo->Invalidate();
    return;
  }
  FoldTimer->SetInterval(500);
  FoldTimer->SetEnabled(true);
  // A cancelled worker would never publish by itself, so the text it already holds is queued again
  // and the next tick looks for that result.
  if (Worker.State() == FoldWorker::kCancelled) Worker.Rescan();
  ScanNotApplied = true;
}

}  // namespace editor
