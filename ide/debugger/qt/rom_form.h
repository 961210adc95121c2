#pragma once
// "ROM": the program's words from its HEX file, one row each with address,
// word and disassembly; red rows carry a breakpoint, the yellow row is where
// the target stopped. A double click opens the row's source line.
#include "debug_dock_form.h"

class QTableView;

namespace dbg {
class TDbgSession;
class TBreakpoints;
class TRunControl;
}  // namespace dbg

namespace dbgqt {

class RomTableModel;

class TDebugFormROM : public TDebugDockForm {
 public:
  TDebugFormROM(dbg::TDbgSession& session, dbg::TBreakpoints& breaks, dbg::TRunControl& run,
                IDebugWindowHost& host);

  void RefreshDebugView() override;
  QTableView* romtable() const { return table_; }
  // The double click on a row.
  void OpenRowSource(int row);

 private:
  dbg::TDbgSession& session_;
  dbg::TRunControl& run_;
  RomTableModel* model_;
  QTableView* table_;
};

}  // namespace dbgqt
