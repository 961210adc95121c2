#pragma once
// The small frameless window that shows a mouse-over value next to the
// pointer. It never takes the focus from the editor: it is shown without
// activation, its memo takes no focus and drops clicks, and "closing" it
// hides it. It closes itself 7000 ms after a hint when asked to.
#include <QWidget>
#include <string>

#include "value_hint.h"

class QPlainTextEdit;
class QTimer;

namespace dbgqt {

class TFormEditHint : public QWidget {
 public:
  explicit TFormEditHint(QWidget* parent = nullptr);

  // Shows the text near the screen point (x, y), the mouse position.
  void ShowHintText(const std::string& text, int x, int y);
  void CloseHint();
  bool HintShowing() const { return isVisible(); }
  QPlainTextEdit* EditHintMemo() const { return memo_; }
  dbg::THintCloseTimer& CloseTimer() { return closeTimer_; }
  bool& CloseAfterTimeout() { return closeTimer_.closeAfterTimeout; }
  // The self-close, checked on the suite's clock.
  void PollCloseTimer();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPlainTextEdit* memo_;
  QTimer* poll_;
  dbg::THintCloseTimer closeTimer_;
};

}  // namespace dbgqt
