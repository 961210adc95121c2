#pragma once
// Installs the window versions of the shared services (message boxes, the
// message pump, the help window) and offers the clipboard copy of lists.
#include <QString>
#include <string>

class QAbstractItemView;

namespace kxui {

// Call once after the QApplication exists; it also keeps modal dialogs in
// front of the stay-on-top windows (modal_stacking.h).
void InstallQtServices();
// Copies the selected rows of a multi-column list to the clipboard.
void CopySelectedRowsToClipboard(QAbstractItemView* list);
// The text of bytes for a widget: UTF-8 when they are valid UTF-8 (file
// names as the system writes them), Latin-1 otherwise.
QString TextFromBytes(const std::string& bytes);

}  // namespace kxui
