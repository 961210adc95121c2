// Pelto: the numeric converter.
#include "kx_dirs.h"
#include "pelto_settings.h"
#include "pelto_window.h"
#include "platform/paths.h"
#include "qt_services.h"
#include "utility.h"
#include "window_application.h"

SUITE_VERSION_BLOCK(040904E4, "1.0.0.0")

int main(int argc, char** argv) {
  kxui::WindowApplication app(argc, argv, "Pelto");
  kxui::InstallQtServices();
  // The settings path is settled once, before the window exists; the window reads that file at
  // start and writes the same one at close.
  pelto::TfrmMain window(pelto::GetConverterSettingsFile(plat::ExecutablePath(), kx::DefaultUserDataDir()));
  window.show();
  return app.exec();
}
