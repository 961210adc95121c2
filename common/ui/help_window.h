#pragma once
// The help window every program shows its pages in. It opens in front of
// the window that asked for help and takes input while a modal dialog is
// open: it belongs to that dialog while the dialog shows, and to the
// dialog's own owner once it closes. F1 in a window with a help button
// presses that button.
class QApplication;

namespace kxui {

// The object name of a dialog's "?" button in its top right corner.
inline constexpr char kHelpButtonName[] = "HelpCaptionButton";

// Call once after the QApplication exists; later calls do nothing.
void InstallHelpWindow(QApplication& app);

}  // namespace kxui
