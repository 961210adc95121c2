#include "icd_diagwindows.h"

#include "advice_dialogs.h"
#include "diagnostics_wizard.h"
#include "icdmessages.h"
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
  static icd::TIcdTargetDriver driver(icd::Drivers());
  // Without a part chooser the wizard asks for the part's name.
  targetdiagqt::ShowTargetDiagnostics(driver, nullptr);
}

void InstallTargetDiagnostics() {
  icd::SetFullDiagnostic(&ShowTargetDiagnostics);
  icd::SetVerificationDisplay(&ShowVerificationResults);
}

}  // namespace icdui
