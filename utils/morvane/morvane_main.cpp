// Morvane, the device table editor.
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include "kx_dirs.h"
#include "mvmain.h"
#include "mvmain_window.h"
#include "qt_services.h"
#include "utility.h"

SUITE_VERSION_BLOCK(040904E4, "4.084")

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Device Table Editor");
  kxui::InstallQtServices();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  mv::MainModel model(arguments);
  const auto open = [](const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromLatin1(path.c_str())));
  };
  model.Editor8().SetDocumentOpener(open);
  model.Editor16().SetDocumentOpener(open);
  model.Registers().SetDocumentOpener(open);
  model.MemoryParts().SetDocumentOpener(open);
  model.Selection().SetDocumentOpener(open);
  model.Selection().SetUrlOpener([](const std::string& address) {
    return QDesktopServices::openUrl(QUrl(QString::fromLatin1(address.c_str())));
  });
  model.Create(kx::GetDeviceFileName(false));
  mv::Treviewdev window(model);
  window.show();
  if (!model.LoadMessage().empty()) kx::ShowErrorDialog(model.LoadMessage());
  return QApplication::exec();
}
