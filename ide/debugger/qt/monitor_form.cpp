/*
 * Uses a text editor as the target's terminal. A typed character is offered to monitor_ first and
 * falls through to the editor if it is not taken. Output arrives through the Changed callback, and
 * ShowText then replaces the whole text and puts the caret back at the monitor's output position.
 */
#include "monitor_form.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace dbgqt {

// The editor: keys go to the target while it runs, the caret stays at the
// output position.
class MonitorEditor : public QPlainTextEdit {
 public:
  MonitorEditor(dbg::TMonitor& monitor, QWidget* parent) : QPlainTextEdit(parent), monitor_(monitor) {
    setObjectName("OvcMon");
    setUndoRedoEnabled(false);
    setOverwriteMode(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
  }
  void MoveToOutput() {
    QTextCursor cursor(document()->findBlockByNumber(monitor_.OutputLine()));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, monitor_.OutputColumn());
    setTextCursor(cursor);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const QString text = event->text();
    // Only a single character that fits in a byte can be sent, so A goes as 65. Arrow keys carry
    // no text and go straight to the editor.
    if (text.size() == 1 && text[0].unicode() < 256) {
      bool sent = false;
      RunHandler([&] { sent = monitor_.KeyPress(uint8_t(text[0].unicode())); });
      if (sent) return;
    }
    QPlainTextEdit::keyPressEvent(event);  // halted: the editor's own typing
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    QPlainTextEdit::mouseReleaseEvent(event);
    // Runs after the editor has handled the click, whose caret position it overrides; a selection
    // made by dragging is dropped as well.
    MoveToOutput();
  }

 private:
  dbg::TMonitor& monitor_;
};

TDebugFormMonitor::TDebugFormMonitor(dbg::TDbgSession& session, IDebugWindowHost& host)
    : TDebugDockForm("Monitor", "TDebugFormMonitor", host), monitor_(session) {
  editor_ = new MonitorEditor(monitor_, this);
  SetMonitorFontSize(9);
  setWidget(editor_);
  monitor_.Changed = [this] { ShowText(); };
}

// monitor_ is a member and is still alive while this body runs; emptying the callback first keeps
// it from calling ShowText on a form being destroyed.
TDebugFormMonitor::~TDebugFormMonitor() { monitor_.Changed = nullptr; }

QWidget* TDebugFormMonitor::Editor() const { return editor_; }

bool TDebugFormMonitor::ActivateSession() {
  // Stays false if the monitor throws, and the base version, which enables the controls, is then
  // skipped.
  bool accepted = false;
  RunHandler([&] { accepted = monitor_.ActivateSession(); });
  return accepted && TDebugDockForm::ActivateSession();
}

void TDebugFormMonitor::SetMonitorFontSize(int points) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Zero or a negative size keeps the system font's own.
  if (points > 0) font.setPointSize(points);
  editor_->setFont(font);
}

void TDebugFormMonitor::ShowText() {
  const QSignalBlocker blocker(editor_);
  editor_->setPlainText(QString::fromLatin1(monitor_.Text().c_str()));
  editor_->MoveToOutput();
}

}  // namespace dbgqt
