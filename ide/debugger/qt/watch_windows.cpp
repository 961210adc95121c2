/*
 * Joins the Watches window, the Eval window and the mouse-over hint to the debug session. Editor
 * mouse moves go to the hint model, and a timer polls that model for as long as it reports its own
 * timer running. The model calls back through the host methods here for settings, the text under
 * the mouse and the hint window.
 */
#include "watch_windows.h"

#include <QCursor>
#include <QTimer>

#include "dbg_session.h"
#include "edit_hint_form.h"
#include "editor_word.h"
#include "eval_form.h"
#include "watches_form.h"

namespace dbgqt {

TWatchWindows::TWatchWindows(dbg::TDbgSession& session, IDebugWindowHost& host)
    : session_(session), host_(host), scope_(session), hintWindow_(std::make_unique<TFormEditHint>()) {
  // The rest is measured on the suite's clock; the timer only looks.
  restTimer_ = new QTimer(hintWindow_.get());
  restTimer_->setInterval(50);
  // Values on screen were read before the write, so the visible windows are read again.
  evalModel_.TargetWritten = [this] { session_.RefreshVisibleWindows(); };
  QObject::connect(restTimer_, &QTimer::timeout, hintWindow_.get(), [this] {
    RunHandler([this] { hint_.Poll(); });
    if (!hint_.TimerRunning()) restTimer_->stop();
  });
}

// Defined here, where TFormEditHint is a complete type, as the unique_ptr needs that to delete it.
TWatchWindows::~TWatchWindows() = default;

TDebugFormWatches* TWatchWindows::MakeWatchesWindow() {
  watches_ = new TDebugFormWatches(list_, scope_, host_);
  // The outer callback is looked up at each call, so it may be set after the window is made.
  watches_->EditorPosition = [this](int& fileIndex, int& line) { return EditorPosition && EditorPosition(fileIndex, line); };
  return watches_;
}

TDebugFormEval* TWatchWindows::MakeEvalWindow() { return eval_ = new TDebugFormEval(evalModel_, host_); }

void TWatchWindows::EditorMouseMoved(int x, int y) {
  hint_.EditorMouseMoved(x, y);
  // Starting an active QTimer begins its interval anew, so moves less than 50 ms apart would hold
  // off every poll.
  if (hint_.TimerRunning() && !restTimer_->isActive()) restTimer_->start();
}

bool TWatchWindows::DriverBound() { return session_.IsDebuggerEnabled(); }
bool TWatchWindows::MouseOverEval() { return session_.Configure().Ide().mouseOverEval; }
int TWatchWindows::MouseOverRadix() { return session_.Configure().Ide().mouseOverRadix; }
bool TWatchWindows::HintTimeout() { return session_.Configure().Ide().hintTimeout; }
dbg::HintWord TWatchWindows::IdentifierAt(const std::string& line, int column) { return EditorWordAt(line, column); }
int TWatchWindows::FindSourceFileIndex(const std::string& file) { return session_.FindSourceFileIndex(file); }
bool TWatchWindows::HintShowing() { return hintWindow_->HintShowing(); }
void TWatchWindows::CloseHint() { hintWindow_->CloseHint(); }

void TWatchWindows::ShowHint(const std::string& text, bool closeAfterTimeout) {
  hintWindow_->CloseAfterTimeout() = closeAfterTimeout;
  const QPoint at = QCursor::pos();
  hintWindow_->ShowHintText(text, at.x(), at.y());
}

}  // namespace dbgqt
