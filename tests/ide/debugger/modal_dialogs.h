#pragma once
#include <QDialog>
#include <QLabel>
#include <functional>
#include <string>
#include <vector>

#include "modal.h"

namespace dbgtest {

// Takes the user's part in the debugger's modal dialogs while it lives: each
// dialog is logged as "<title>: <first label>" and answered by the next
// scripted action (by default it is closed with Cancel).
class ModalDialogs {
 public:
  using Action = std::function<int(QDialog&)>;
  ModalDialogs() {
    targetdiagqt::SetModalHook([this](QDialog& dialog) {
      const QLabel* label = dialog.findChild<QLabel*>();
      log.push_back(dialog.windowTitle().toStdString() + ": " + (label ? label->text().toStdString() : ""));
      if (actions.empty()) return int(QDialog::Rejected);
      const Action action = actions.front();
      actions.erase(actions.begin());
      return action(dialog);
    });
  }
  ~ModalDialogs() { targetdiagqt::SetModalHook(nullptr); }
  ModalDialogs(const ModalDialogs&) = delete;
  ModalDialogs& operator=(const ModalDialogs&) = delete;

  std::vector<std::string> log;
  std::vector<Action> actions;
};

}  // namespace dbgtest
