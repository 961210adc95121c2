// Strovan: the flowchart editor.
#include <QApplication>

#include "platform/paths.h"
#include "qt_services.h"
#include "strovan_window.h"
#include "utility.h"

SUITE_VERSION_BLOCK(040904E4, "1.0.0.0")

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  kxui::InstallQtServices();
  strovan::TForm1 window;
  // A diagram file named on the command line (the desktop's "open with").
  if (argc > 1) window.Session().OpenFile(plat::ToInternalPath(argv[1]));
  window.show();
  return app.exec();
}
