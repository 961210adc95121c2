// Strovan: the flowchart editor.
#include <string>
#include <vector>

#include "qt_services.h"
#include "strovan_program.h"
#include "strovan_window.h"
#include "utility.h"
#include "window_application.h"

SUITE_VERSION_BLOCK(040904E4, "1.0.0.0")

int main(int argc, char** argv) {
  kxui::WindowApplication app(argc, argv, "Strovan");
  kxui::InstallQtServices();
  strovan::TForm1 window;
  // The program name is skipped. The window has to exist first because the file loads through its
  // session, and a refusal has already shown its message.
  strovan::OpenStartFile(window, std::vector<std::string>(argv + 1, argv + argc));
  window.show();
  return app.exec();
}
