#pragma once
// "Breaks": the session's breakpoints in a table of six columns, with a tool
// bar to add one at the editor's cursor or at a typed address, delete the
// selected one or all of them.
#include <functional>

#include "breakpoints.h"
#include "debug_dock_form.h"

class QAction;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace dbg {
class IEditorDocuments;
}

namespace dbgqt {

class TDebugFormBreaks : public TDebugDockForm {
 public:
  // `showAdvanced` opens the Advanced Breakpoint dialog on a slot.
  TDebugFormBreaks(dbg::TBreakpoints& breaks, dbg::IEditorDocuments& documents, IDebugWindowHost& host,
                   std::function<void(int slot)> showAdvanced);
  ~TDebugFormBreaks() override;

  void RefreshDebugView() override;
  bool ActivateSession() override;
  bool DeactivateSession() override;
  bool LoadWindowSettings(plat::IniFile& ini) override;
  bool SaveWindowSettings(plat::IniFile& ini) override;
  void EnableEditing(bool on) override;

  QTableWidget* brktable() const { return table_; }
  QLineEdit* breakAt() const { return address_; }
  QAction* ToolAction(const char* caption) const;

 private:
  void AddAtCursor();
  void ShowEntry(int row);

  dbg::TBreakpoints& breaks_;
  dbg::IEditorDocuments& documents_;
  std::function<void(int slot)> showAdvanced_;
  QTableWidget* table_;
  QLineEdit* address_;
  QLabel* label_;
  QAction *add_, *delete_, *addAddress_, *clearAll_, *advanced_;
};

}  // namespace dbgqt
