#include "modal.h"

#include <QDialog>

namespace targetdiagqt {

namespace {
ModalHook& Hook() {
  static ModalHook hook;
  return hook;
}
}  // namespace

void SetModalHook(ModalHook hook) { Hook() = std::move(hook); }

int ExecModal(QDialog& dialog) { return Hook() ? Hook()(dialog) : dialog.exec(); }

}  // namespace targetdiagqt
