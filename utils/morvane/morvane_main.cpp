// Morvane, the device table editor.
#include "kx_dirs.h"
#include "mvmain.h"
#include "mvmain_window.h"
#include "mvprogram.h"
#include "qt_services.h"
#include "utility.h"
#include "window_application.h"

SUITE_VERSION_BLOCK(040904E4, "4.084")

int main(int argc, char** argv) {
  kxui::WindowApplication app(argc, argv, "Morvane");
  QApplication::setApplicationName("Device Table Editor");
  kxui::InstallQtServices();
  mv::MainModel model(std::vector<std::string>(argv + 1, argv + argc));
  mv::StartModel(model, kx::GetDeviceFileName(false));
  mv::Treviewdev window(model);
  window.show();
  // The model is loaded before the window exists, so a load failure waits in the model as text and
  // is reported once the window is shown. An empty message means there is nothing to report.
  if (!model.LoadMessage().empty()) kx::ShowErrorDialog(model.LoadMessage());
  return QApplication::exec();
}
