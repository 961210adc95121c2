// icd: the debugger control program. It loads the driver libraries, then
// runs one batch action or the main window (see icdstartup.h). On a
// platform without a screen (offscreen, minimal) nobody can answer a
// window, so messages go to stderr instead of waiting.
#include <QApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "driverbinding.h"
#include "icd_windows.h"
#include "icdmessages.h"
#include "icdoptions.h"
#include "icdstartup.h"
#include "qt_services.h"
#include "teskhelp.h"

SUITE_VERSION_BLOCK(040904E4, "4.0.0.0")

int main(int argc, char** argv) {
  // Read before Qt takes the arguments it knows.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  QApplication app(argc, argv);
  kxui::InstallQtServices();
  const QString platform = QGuiApplication::platformName();
  const bool userPresent = platform != "offscreen" && platform != "minimal";
  if (!userPresent) kx::SetMessageBoxProvider(nullptr);
  icd::TIcdMessageBoxes messageBoxes;
  std::unique_ptr<icdui::QtIcdWindows> windows;
  if (userPresent) {
    windows = std::make_unique<icdui::QtIcdWindows>();
    icd::SetIcdWindows(windows.get());
  }

  std::vector<std::string> warnings;
  icd::TStartupOptions options = icd::ParseCommandLine(arguments, &warnings);
  for (const std::string& warning : warnings) std::fprintf(stderr, "icd: %s\n", warning.c_str());
  kx::SetHelpFile("ICD");
  QApplication::setApplicationDisplayName("ICD Interface Program");

  icd::TIcdStartup startup(options, icd::Drivers(), icd::TStartupHooks{});
  const int code = startup.Run();
  icd::SetIcdWindows(nullptr);
  return code;
}
