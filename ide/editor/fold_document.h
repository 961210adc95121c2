#pragma once
// The code folding document: the breakpoint document whose fold regions
// come from a scan on a worker thread of its own. The window side hands the
// worker a copy of the text (with the collapsed regions) a quiet second
// after the last request, collects the result half a second later and
// applies it to the control in one update.
#include "breakpoint_document.h"
#include "fold_worker.h"

namespace editor {

class TcodefoldingEditor : public TBreakpointEditor, public ICodeFolding {
 public:
  explicit TcodefoldingEditor(OwnerNotify notify = {});
  ~TcodefoldingEditor() override;

  bool ScanNotApplied = false;
  FoldWorker Worker;

  void UpdateFolding() override { RequestFoldScan(); }
  void Activate() override;
  bool LoadFromFile(const std::string& name, std::string& error) override;
  bool Reload(std::string& error) override;
  void Cut() override;
  void Paste() override;
  void Undo() override;
  void Redo() override;

  void RequestFoldScan();
  // The fold timer's two handlers.
  void StartFoldScan();
  void ApplyFoldScan();
};

}  // namespace editor
