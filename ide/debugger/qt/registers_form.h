#pragma once
// "Registers": W0 to W15 of a PIC24/dsPIC target; shown for another core it
// hides again once the show has finished.
#include "debug_dock_form.h"
#include "registers_image.h"

class QTableWidget;

namespace dbgqt {

class TDsQuandelRegForm : public TDebugDockForm {
 public:
  TDsQuandelRegForm(dbg::TRegistersImage& registers, IDebugWindowHost& host);

  void RefreshDebugView() override;
  QTableWidget* Grid() const { return grid_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowRegisters();

  dbg::TRegistersImage& registers_;
  QTableWidget* grid_;
};

}  // namespace dbgqt
