#pragma once
// The program block of a wizard: the application without a main window,
// the Qt services, the core created on the installation's folders, the
// check of the device database, the dialog's one run and the code style
// written back.
#include <QApplication>

#include "qt_services.h"
#include "teskwiz_run.h"
#include "teskwizard.h"

namespace wiz {

template <typename Core>
int WizardMain(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  kxui::InstallQtServices();
  return WizardProgram<Core>(WizardFolders::FromInstallation(), [](Core& core) {
    Tfteskwizard dialog(core);
    dialog.BuildNavigationTree();
    dialog.ShowState();
    return dialog.exec() == QDialog::Accepted;
  });
}

}  // namespace wiz
