// Teskwiz: the 8-bit project wizard. One modal dialog is the whole run.
#include <QApplication>

#include "qt_services.h"
#include "teskwiz_run.h"
#include "teskwizard.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  kxui::InstallQtServices();
  wiz::Teskwizard core(wiz::WizardFolders::FromInstallation());
  core.FormCreate();
  wiz::Tfteskwizard dialog(core);
  wiz::RunWizard(core, [&] {
    dialog.BuildNavigationTree();
    dialog.ShowState();
    return dialog.exec() == QDialog::Accepted;
  });
  core.FormDestroy();
  return 0;
}
