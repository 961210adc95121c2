// Rudmar: the RTF documentation editor, started with no argument (a new
// document) or one file name.
#include <QApplication>

#include <string>
#include <vector>

#include "qt_services.h"
#include "rudmar_core.h"
#include "rudmar_window.h"
#include "utility.h"

SUITE_VERSION_BLOCK(040904E4, "1.0.0.0")

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  kxui::InstallQtServices();
  rudmar::TForm3 window;
  rudmar::StartFile start = rudmar::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!start.path.empty()) window.OpenFile(start.path, start.format);
  window.show();
  return app.exec();
}
