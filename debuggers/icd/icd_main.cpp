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
#include "icd_advwindows.h"
#include "icd_features.h"
#include "icd_mainwindow.h"
#include "icd_windows.h"
#include "icdmessages.h"
#include "icdoptions.h"
#include "icdprogram.h"
#include "icdstartup.h"
#include "qt_services.h"
#include "targetstate.h"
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
    icdui::InstallFeatures(*windows);
  }

  std::vector<std::string> warnings;
  icd::TStartupOptions options = icd::ParseCommandLine(arguments, &warnings);
  for (const std::string& warning : warnings) std::fprintf(stderr, "icd: %s\n", warning.c_str());
  kx::SetHelpFile("ICD");
  QApplication::setApplicationDisplayName("ICD Interface Program");

  icd::TIcdProgram program(icd::Drivers(), icd::TTargetState::Instance(), options);
  std::unique_ptr<icdui::ControlWindow> mainWindow;
  std::unique_ptr<icdui::AdvancedWindow> advancedWindow;
  auto showMainWindow = [&] {
    if (!userPresent) {
      std::fprintf(stderr, "icd: no display; the main window is not shown\n");
      return;
    }
    mainWindow->show();
    app.exec();
  };
  icd::TStartupHooks hooks = program.StartupHooks(showMainWindow);
  hooks.createWindows = [&, create = hooks.createWindows] {
    create();
    if (!userPresent) return;
    mainWindow = std::make_unique<icdui::ControlWindow>(program.mainWindow);
    advancedWindow = std::make_unique<icdui::AdvancedWindow>(program.advanced, mainWindow.get());
    icdui::InstallWindowCommands(program, *mainWindow, *advancedWindow);
  };
  icd::TIcdStartup startup(options, icd::Drivers(), hooks);
  const int code = startup.Run();
  advancedWindow.reset();
  mainWindow.reset();
  icdui::RemoveFeatures();
  return code;
}
