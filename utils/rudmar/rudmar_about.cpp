#include "rudmar_about.h"

#include <QCoreApplication>
#include <string>

#include "utility.h"

namespace rudmar {

// The small tools' shared about box takes this place once it is part of
// the build; until then the same texts go through a message box.
void ShowAboutBox(QWidget*) {
  std::string version = "???";
  kx::GetFileVersionText(QCoreApplication::applicationFilePath().toStdString(), version);
  kx::ShowXMessageBox("RTF Editor\nVersion " + version, "About", 1);
}

}  // namespace rudmar
