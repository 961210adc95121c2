#pragma once
// "RAM": the target's data memory as a grid of hexadecimal bytes, eight or
// sixteen to a row by the window's width, blue where a byte kept its value
// at the last read and red where it changed; a byte can be typed over while
// the target is halted.
#include "debug_dock_form.h"
#include "ram_image.h"

class QCheckBox;
class QPushButton;
class QTableView;

namespace dbgqt {

class HexGridModel;

class TDebugFormRAM : public TDebugDockForm {
 public:
  TDebugFormRAM(dbg::TRamImage& ram, IDebugWindowHost& host);
  ~TDebugFormRAM() override;

  void RefreshDebugView() override;
  bool ReadsHaltSnapshot() const override;
  bool ActivateSession() override;
  bool DeactivateSession() override;
  bool LoadWindowSettings(plat::IniFile& ini) override;
  bool SaveWindowSettings(plat::IniFile& ini) override;

  QTableView* ramtable() const { return table_; }
  QCheckBox* autoRead() const { return autoRead_; }
  QPushButton* refreshButton() const { return refresh_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  dbg::TRamImage& ram_;
  HexGridModel* model_;
  QTableView* table_;
  QCheckBox* autoRead_;
  QPushButton* refresh_;
};

}  // namespace dbgqt
