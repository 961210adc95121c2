/*
 * Keeps one progress model for the whole program and feeds it from the driver's callback. Finish
 * must follow each operation, because the next first report is recognised by the shown flag being
 * off.
 */
#include "progressview.h"

#include "drivertext.h"
#include "icdmessages.h"
#include "utility.h"

namespace icd {

TProgressView& ProgressView() {
  static TProgressView view;
  return view;
}

bool TProgressView::Report(int percent, bool allowCancel, const std::string& caption) {
  cancelEnabled_ = allowCancel;
  caption_ = caption;
  if (!shown_) {
    shown_ = true;
    // A cancel left from the previous operation must not stop this one.
    cancelled_ = false;
    label_.clear();
    position_ = 0;
    visible_ = true;
    Windows().ShowProgressWindow(*this);
    kx::GetUiHooks().ProcessMessages();
  } else if (cancelled_) {
    shown_ = false;
    Hide();
  }
  label_ = std::to_string(percent) + "% complete";
  position_ = percent;
  if (changed) changed();
  return !cancelled_;
}

void TProgressView::Finish() {
  shown_ = false;
  Hide();
}

void TProgressView::Hide() {
  if (!visible_) return;
  visible_ = false;
  Windows().HideProgressWindow(*this);
}

bool ReportProgress(int32_t percent, bool canCancel, const uint8_t* caption) {
  try {
    // No exception may pass into the driver that calls this, so any failure is answered like a
    // cancel.
    return ProgressView().Report(percent, canCancel, FromPascal(caption));
  } catch (...) {
    return false;
  }
}

}  // namespace icd
