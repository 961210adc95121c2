/*
 * Gives the model the functions that open documents and web pages on the desktop, then has it open
 * the device database. The openers go in first, so they are in place when Create runs.
 */
#include "mvprogram.h"

#include <QDesktopServices>
#include <QUrl>

#include "mvmain.h"

namespace mv {

void StartModel(MainModel& model, const std::string& deviceFile) {
  // Turns a plain path into a file URL; the web opener below parses its text as a URL instead.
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
  model.Create(deviceFile);
}

}  // namespace mv
