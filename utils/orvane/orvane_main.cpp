// Orvane: merges a project's documentation symbols into an RTF template,
// as a window (no arguments) or as a batch run (four arguments).
#include <QApplication>

#include <cstdlib>
#include <string>
#include <vector>

#include "orvane_batch.h"
#include "orvane_window.h"
#include "qt_services.h"
#include "utility.h"

SUITE_VERSION_BLOCK(040904E4, "1.0.0.0")

namespace {

bool DisplayPresent() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && !DisplayPresent()) return orvane::RunBatch(arguments);
  QApplication app(argc, argv);
  kxui::InstallQtServices();
  if (!arguments.empty()) return orvane::RunBatch(arguments);
  orvane::TMainForm window;
  window.show();
  return app.exec();
}
