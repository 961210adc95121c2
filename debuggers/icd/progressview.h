#pragma once
// The progress window ("Download") of the driver's long operations, as a
// model: ReportProgress, the callback handed to the driver, shows it on the
// first report, moves its bar and answers the user's Cancel.
#include <cstdint>
#include <functional>
#include <string>

namespace icd {

class TProgressView {
 public:
  // Marked shown from the first report until the operation ends; the
  // window cannot be closed meanwhile.
  bool Shown() const { return shown_; }
  bool Cancelled() const { return cancelled_; }
  bool Visible() const { return visible_; }
  const std::string& Caption() const { return caption_; }
  const std::string& Label() const { return label_; }
  int Position() const { return position_; }
  bool CancelEnabled() const { return cancelEnabled_; }
  bool CanClose() const { return !shown_; }

  // The "Cancel" button.
  void Cancel() { cancelled_ = true; }
  // One report: false when the user has cancelled (the window then hides).
  bool Report(int percent, bool allowCancel, const std::string& caption);
  // The driver call that reported has returned: not shown, hidden.
  void Finish();
  // The window redraws.
  std::function<void()> changed;

 private:
  void Hide();
  bool shown_ = false, cancelled_ = false, visible_ = false, cancelEnabled_ = false;
  std::string caption_, label_;
  int position_ = 0;
};

TProgressView& ProgressView();

// The progress callback of the driver's long operations.
bool ReportProgress(int32_t percent, bool canCancel, const uint8_t* caption);

}  // namespace icd
