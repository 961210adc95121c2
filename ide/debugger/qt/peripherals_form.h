#pragma once
// "Peripherals": a peripheral of the target part chosen in a box and the
// report of its registers and bit fields from the RAM image.
#include "debug_dock_form.h"
#include "peripherals_view.h"

class QComboBox;
class QPlainTextEdit;

namespace dbg {
class TDbgSession;
}

namespace dbgqt {

class TDebugFormPeripherals : public TDebugDockForm {
 public:
  TDebugFormPeripherals(dbg::TDbgSession& session, IDebugWindowHost& host);

  void RefreshDebugView() override { ShowSection(); }
  bool ReadsHaltSnapshot() const override { return true; }
  bool ActivateSession() override;
  bool LoadWindowSettings(plat::IniFile& ini) override;
  bool SaveWindowSettings(plat::IniFile& ini) override;

  QComboBox* prselection() const { return selection_; }
  QPlainTextEdit* periphtext() const { return text_; }

 private:
  void ShowSection();

  dbg::TDbgSession& session_;
  dbg::TPeripherals peripherals_;
  QComboBox* selection_;
  QPlainTextEdit* text_;
};

}  // namespace dbgqt
