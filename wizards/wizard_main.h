#pragma once
// The program block of a wizard: the application without a main window,
// the Qt services, the core created on the installation's folders, the
// check of the device database, the dialog's one run and the code style
// written back.
#include "qt_services.h"
#include "teskwiz_run.h"
#include "teskwizard.h"
#include "window_application.h"

namespace wiz {

// The dialog as the wizard shows it, in its run and in the window tests:
// the core's pages in the navigation tree, the first one chosen (which
// shows the core's state in the controls).
inline void ReadyDialog(Tfteskwizard& dialog) { dialog.BuildNavigationTree(); }

// `program` names the wizard in the message of a start without a display.
template <typename Core>
int WizardMain(int argc, char** argv, const char* program) {
  kxui::WindowApplication app(argc, argv, program);
  kxui::InstallQtServices();
  return WizardProgram<Core>(WizardFolders::FromInstallation(), [](Core& core) {
    Tfteskwizard dialog(core);
    ReadyDialog(dialog);
    return dialog.exec() == QDialog::Accepted;
  });
}

}  // namespace wiz
