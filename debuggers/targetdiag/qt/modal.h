#pragma once
// Every modal dialog of the debugger's windows runs through ExecModal, so
// that a test can take the user's part: the hook sees the dialog, may press
// its buttons, and gives the result.
#include <functional>

class QDialog;

namespace targetdiagqt {

using ModalHook = std::function<int(QDialog& dialog)>;
// Replaces QDialog::exec for the debugger's dialogs; an empty hook restores it.
void SetModalHook(ModalHook hook);
int ExecModal(QDialog& dialog);

}  // namespace targetdiagqt
