#pragma once
// The "Debug Configure" window: the debugger box, the option grid with its
// hint, and the buttons over the debugger selection's model.
#include "debug_configure.h"
#include "debug_dock_form.h"

class QComboBox;
class QPlainTextEdit;
class QToolButton;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace dbgqt {

class TDebugFormConfigure : public TDebugDockForm {
 public:
  explicit TDebugFormConfigure(IDebugWindowHost& host);

  dbg::TDebugConfigure& Model() { return model_; }

  bool ActivateSession() override;
  bool DeactivateSession() override;

  // The controls, by their names.
  QComboBox& cfdebugger() { return *debugger_; }
  QTreeWidget& cfparams() { return *params_; }
  QPlainTextEdit& cfhint() { return *hint_; }
  QToolButton& reloadbut() { return *reload_; }
  QToolButton& loadbtn() { return *loadProfile_; }
  QToolButton& saveprbtn() { return *saveProfile_; }
  QToolButton& configbtn() { return *config_; }
  QPushButton& cfapply() { return *apply_; }
  QPushButton& cfabort() { return *abort_; }

 private:
  void ShowModel();
  void FillGrid();
  void ProfileButtonClick(bool save);

  dbg::TDebugConfigure model_;
  QComboBox* debugger_ = nullptr;
  QTreeWidget* params_ = nullptr;
  QPlainTextEdit* hint_ = nullptr;
  QToolButton *reload_ = nullptr, *loadProfile_ = nullptr, *saveProfile_ = nullptr, *config_ = nullptr;
  QPushButton *apply_ = nullptr, *abort_ = nullptr;
  size_t shownItems_ = size_t(-1);
  bool filling_ = false;
};

}  // namespace dbgqt
