/*
 * Shows a read-only text popup beside a screen point and hides it again. ShowHintText turns the
 * text into its display form, measures it in the memo's font, and leaves the choice of rectangle
 * to dbg::PlaceHint, which gets a callback that counts wrapped lines. If closeAfterTimeout is set,
 * each showing restarts closeTimer_ and the polling timer, whose ticks end in CloseHint once the
 * time is due.
 */
#include "edit_hint_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace dbgqt {

TFormEditHint::TFormEditHint(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("FormEditHint");
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Otherwise the layout would force its own minimum size on the window, and setGeometry could not
  // make the hint as small as PlaceHint asks.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  memo_ = new QPlainTextEdit(this);
  memo_->setMinimumSize(0, 0);
  memo_->setObjectName("EditHintMemo");
  memo_->setReadOnly(true);
  memo_->setFocusPolicy(Qt::NoFocus);
  memo_->setFrameShape(QFrame::NoFrame);
  memo_->setStyleSheet("border-right: 1px solid palette(shadow); border-bottom: 1px solid palette(shadow);");
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // A text edit paints with Base and Text, so the tooltip colours have to be copied into those
  // roles.
  QPalette palette = memo_->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
  palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
  memo_->setPalette(palette);
  memo_->document()->setDocumentMargin(2);
  // Mouse events reach a scroll area through its viewport and focus events reach the memo itself,
  // so the filter has to sit on both.
  memo_->viewport()->installEventFilter(this);
  memo_->installEventFilter(this);
  layout->addWidget(memo_);
  poll_ = new QTimer(this);
  poll_->setInterval(100);
  connect(poll_, &QTimer::timeout, this, [this] { PollCloseTimer(); });
}

void TFormEditHint::ShowHintText(const std::string& text, int x, int y) {
  const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
  const QString shown = QString::fromStdString(dbg::HintDisplayText(text));
  memo_->setPlainText(shown);
  const QFontMetrics metrics(memo_->font());
  const QSize extent = metrics.size(0, shown + "H");
  const int lineHeight = metrics.height();
  const dbg::HintRect r = dbg::PlaceHint(screen.width(), screen.height(), x, y, extent.width(), lineHeight,
                                         [&](int memoWidth) {
                                           // The 4 pixels are the document margin of 2 on either
                                           // side: a memo width of 104 wraps the text at 100. A
                                           // wrapped height of 45 with lines of 15 then gives 3
                                           // lines. The huge height leaves the wrapping unlimited,
                                           // and the max calls keep the width, the divisor and the
                                           // result at 1 or more.
                                           const QRect wrapped = metrics.boundingRect(
                                               QRect(0, 0, std::max(1, memoWidth - 4), 1 << 20),
                                               Qt::TextWordWrap | Qt::TextWrapAnywhere, shown + "H");
                                           return std::max(1, wrapped.height() / std::max(1, lineHeight));
                                         });
  setGeometry(r.left, r.top, r.width, r.height);
  if (!isVisible()) show();
  raise();
  // With the flag off, this showing starts no countdown.
  if (closeTimer_.closeAfterTimeout) {
    closeTimer_.Restart();
    poll_->start();
  }
}

void TFormEditHint::CloseHint() {
  // Both timers stop before the window hides, so an old countdown cannot hide a hint shown later.
  closeTimer_.Stop();
  poll_->stop();
  hide();
}

void TFormEditHint::PollCloseTimer() {
  if (closeTimer_.Due()) CloseHint();
}

void TFormEditHint::closeEvent(QCloseEvent* event) {
  // Ignoring the event stops Qt from closing the window itself; CloseHint hides it and ends the
  // countdown too.
  event->ignore();
  CloseHint();
}

// The memo takes no focus and drops the mouse, so a click into the hint
// leaves the focus where it was.
bool TFormEditHint::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: return true;
    default: return QWidget::eventFilter(watched, event);
  }
}

}  // namespace dbgqt
