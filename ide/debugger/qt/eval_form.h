#pragma once
// "Eval": one C expression evaluated on demand at the current execution
// point, its result, and "Keep side effects".
#include "debug_dock_form.h"
#include "eval_model.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace dbgqt {

class TDebugFormEval : public TDebugDockForm {
 public:
  TDebugFormEval(dbg::TEvalModel& model, IDebugWindowHost& host);

  // A halt does not evaluate again.
  void RefreshDebugView() override {}
  bool LoadWindowSettings(plat::IniFile& ini) override;
  bool SaveWindowSettings(plat::IniFile& ini) override;

  void Evaluate();
  QLineEdit* eexpr() const { return expression_; }
  QPlainTextEdit* evalue() const { return value_; }
  QPushButton* evalbut() const { return button_; }
  QCheckBox* esideeffects() const { return sideEffects_; }

 private:
  void ShowModel();

  dbg::TEvalModel& model_;
  QLineEdit* expression_;
  QPlainTextEdit* value_;
  QPushButton* button_;
  QCheckBox* sideEffects_;
};

}  // namespace dbgqt
