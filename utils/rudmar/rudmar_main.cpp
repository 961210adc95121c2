// Rudmar: the RTF documentation editor, started with no argument (a new
// document) or one file name.
#include <string>
#include <vector>

#include "qt_services.h"
#include "rudmar_program.h"
#include "rudmar_window.h"
#include "utility.h"
#include "window_application.h"

SUITE_VERSION_BLOCK(040904E4, "1.0.0.0")

int main(int argc, char** argv) {
  kxui::WindowApplication app(argc, argv, "Rudmar");
  kxui::InstallQtServices();
  rudmar::TForm3 window;
  rudmar::OpenStartFile(window, std::vector<std::string>(argv + 1, argv + argc));
  window.show();
  return app.exec();
}
