/*
 * Links the verification report, the advice after it and the troubleshooting wizard, and registers
 * the first and last as callbacks so that other code can open them.
 */
#include "icd_diagwindows.h"

#include <QApplication>

#include "advice_dialogs.h"
#include "diagnostics_wizard.h"
#include "icdmessages.h"
#include "selpart_dialog.h"
#include "targetdriver.h"
#include "verification_window.h"

namespace icdui {

void ShowVerificationResults(const std::string& report) {
  if (report.empty()) return;
  targetdiagqt::TVerificationDisplay window;
  window.ShowResults(report);
  targetdiagqt::ShowVerificationAdvice(&ShowTargetDiagnostics);
}

void ShowTargetDiagnostics() {
  // Built on the first call and reused, so the result of Drivers() is taken only once.
  static icd::TIcdTargetDriver driver(icd::Drivers());
  targetdiagqt::ShowTargetDiagnostics(
      driver, [](uint8_t families) { return kxui::SelectTargetChip(families, QApplication::activeWindow()); });
}

void InstallTargetDiagnostics() {
  icd::SetFullDiagnostic(&ShowTargetDiagnostics);
  icd::SetVerificationDisplay(&ShowVerificationResults);
}

}  // namespace icdui
