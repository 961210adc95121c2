#pragma once
// "SFR": the part's special-function registers with address, name and
// value (red where the last read changed it), "Auto Read" and "Refresh".
#include "debug_dock_form.h"
#include "sfr_table.h"

class QCheckBox;
class QPushButton;
class QTableView;

namespace dbgqt {

class SfrTableModel;

class TDebugFormsfr : public TDebugDockForm {
 public:
  TDebugFormsfr(dbg::TSfrTable& table, IDebugWindowHost& host);
  ~TDebugFormsfr() override;

  void RefreshDebugView() override;
  bool ReadsHaltSnapshot() const override;
  bool ActivateSession() override;
  bool LoadWindowSettings(plat::IniFile& ini) override;
  bool SaveWindowSettings(plat::IniFile& ini) override;

  QTableView* sfrtable() const { return view_; }
  QPushButton* refreshbutton() const { return refresh_; }

 private:
  dbg::TSfrTable& table_;
  SfrTableModel* model_;
  QTableView* view_;
  QCheckBox* autoRead_;
  QPushButton* refresh_;
};

}  // namespace dbgqt
