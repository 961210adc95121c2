#pragma once
// Modal dialogs in front of the program's stay-on-top windows: while a
// modal dialog shows, the other windows that stay on top (floating tool
// hosts, tool dialogs) lose that wish, and get it back when it closes, so
// that no question opens behind them.
class QApplication;

namespace kxui {

// Call once after the QApplication exists; later calls do nothing.
void KeepModalDialogsInFront(QApplication& app);

}  // namespace kxui
