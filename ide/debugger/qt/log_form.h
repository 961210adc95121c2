#pragma once
// "Break Log": a breakpoint made a logging point, the expressions it logs
// and the lines collected.
#include "break_log.h"
#include "debug_dock_form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace dbgqt {

class TDebugFormLog : public TDebugDockForm {
 public:
  TDebugFormLog(dbg::TBreakLog& log, IDebugWindowHost& host);
  ~TDebugFormLog() override;

  bool ActivateSession() override;
  bool DeactivateSession() override;

  QCheckBox* lgon() const { return on_; }
  QSpinBox* lgbreak() const { return break_; }
  QLineEdit* lgexpr() const { return expressions_; }
  QCheckBox* timechkbox() const { return time_; }
  QPlainTextEdit* lglistbox() const { return results_; }

 private:
  void ShowLog();

  dbg::TBreakLog& log_;
  QCheckBox *on_, *time_;
  QLabel* onLabel_;
  QSpinBox* break_;
  QLineEdit* expressions_;
  QPlainTextEdit* results_;
  QPushButton *clear_, *save_;
  size_t shownResults_ = 0;  // the results already in results_
};

}  // namespace dbgqt
