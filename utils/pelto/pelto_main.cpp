// Pelto: the numeric converter.
#include <QApplication>

#include "pelto_settings.h"
#include "pelto_window.h"
#include "platform/paths.h"
#include "qt_services.h"
#include "utility.h"

SUITE_VERSION_BLOCK(040904E4, "1.0.0.0")

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Pelto");
  kxui::InstallQtServices();
  pelto::TfrmMain window(pelto::GetConverterSettingsFile(plat::ExecutablePath()));
  window.show();
  return app.exec();
}
