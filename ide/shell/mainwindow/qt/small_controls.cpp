/*
 * Implements the IDE's small widgets and the picture work for disabled icons. The numeric edit
 * keeps its text and caret in model_: a handled key first copies the widget's selection into the
 * model, then acts on the model, and Show writes the result back. The icon functions build on each
 * other, from a normal pixmap to its embossed twin.
 */
#include "small_controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "part_name_delegate.h"

namespace shell_qt {

// ---- numeric edit

TFnpNumericEdit::TFnpNumericEdit(QWidget* parent) : QLineEdit(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setFixedWidth(73);
  Show();
}

void TFnpNumericEdit::SetValue(double value) {
  model_.SetValue(value);
  Show();
}

void TFnpNumericEdit::SetDecimals(int decimals) {
  model_.SetDecimals(decimals);
  Show();
}

void TFnpNumericEdit::Show() {
  setText(QString::fromLatin1(model_.Text().c_str()));
  if (model_.SelLength() > 0) setSelection(model_.SelStart(), model_.SelLength());
  else setCursorPosition(model_.SelStart());
}

// The mouse and the arrow keys move the caret in the widget alone, so the model must learn the
// selection before a key acts on it.
void TFnpNumericEdit::TakeSelection() {
  model_.ReadOnly = isReadOnly();
  if (hasSelectedText()) model_.SetSelection(selectionStart(), int(selectedText().size()));
  else model_.SetSelection(cursorPosition(), 0);
}

void TFnpNumericEdit::keyPressEvent(QKeyEvent* event) {
  TakeSelection();
  QClipboard* clipboard = QApplication::clipboard();
  if (event->matches(QKeySequence::Copy)) {
    clipboard->setText(selectedText());
  } else if (event->matches(QKeySequence::Cut)) {
    clipboard->setText(QString::fromLatin1(model_.Cut().c_str()));
  } else if (event->matches(QKeySequence::Paste)) {
    model_.Paste(clipboard->text().toLatin1().toStdString());
  } else if (event->key() == Qt::Key_Delete) {
    model_.DeleteKey();
  } else if (event->key() == Qt::Key_Backspace) {
    model_.KeyPress('\b');
  } else if (event->text().size() == 1 && event->text()[0].unicode() >= ' ' && event->text()[0].unicode() < 127) {
    // Only printable ASCII, codes 32 to 126, comes here; other characters and longer texts go to
    // QLineEdit below.
    model_.KeyPress(char(event->text()[0].unicode()));
  } else {
    QLineEdit::keyPressEvent(event);  // caret movement and the rest
    return;
  }
  Show();
}

void TFnpNumericEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // Arriving by Tab or Shift+Tab selects the whole entry; a mouse click keeps the caret where it
  // landed.
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) selectAll();
}

void TFnpNumericEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (model_.InvalidOnLeave() && OnInvalidEntry) OnInvalidEntry();
}

// ---- part combo

TMyHtComboPic::TMyHtComboPic(QWidget* parent) : QComboBox(parent) {
  view()->setItemDelegate(new kxui::PartNameDelegate(this, kHighlight));
}

// ---- image list

QImage EmbossedImage(const QImage& image, QColor highlight, QColor shadow) {
  QImage work(image.size(), QImage::Format_RGB32);
  work.fill(Qt::white);
  // Painting over white turns transparent pixels white, which the test below then leaves out.
  QPainter(&work).drawImage(0, 0, image);
  QImage result(image.size(), QImage::Format_ARGB32);
  result.fill(Qt::transparent);
  // A colour is bright when one channel is 128 or more and another is not zero: (200, 10, 0) is
  // bright, but the pure red (200, 0, 0) and the grey (100, 100, 100) are dark.
  auto dark = [&work](int x, int y) {
    const QRgb p = work.pixel(x, y);
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    if ((r | g | b) == 0) return true;
    if (r == 255 && g == 255 && b == 255) return false;
    const bool bright = (r >= 128 && (g || b)) || (g >= 128 && (r || b)) || (b >= 128 && (r || g));
    return !bright;
  };
  // The highlight goes first, so that the shadow covers it where both fall on one pixel; the
  // bounds test drops highlight pixels past the right and bottom edges.
  for (const auto& [colour, offset] : {std::pair{highlight, 1}, std::pair{shadow, 0}})
    for (int y = 0; y < work.height(); ++y)
      for (int x = 0; x < work.width(); ++x)
        if (dark(x, y) && x + offset < result.width() && y + offset < result.height())
          result.setPixel(x + offset, y + offset, colour.rgba());
  return result;
}

QIcon WithEmbossedDisabled(const QIcon& icon, QSize size) {
  QIcon result;
  const QPixmap normal = icon.pixmap(size);
  result.addPixmap(normal, QIcon::Normal);
  const QPalette palette = QApplication::palette();
  result.addPixmap(QPixmap::fromImage(
                       EmbossedImage(normal.toImage(), palette.color(QPalette::Light), palette.color(QPalette::Dark))),
                   QIcon::Disabled);
  return result;
}

int FramedTextWidth(const QLabel& label, const char* text) {
  // The frame counts on both sides: a 50-pixel text in a frame of width 1 needs 50 + 2 + 4 = 56.
  return label.fontMetrics().horizontalAdvance(text) + 2 * label.frameWidth() + 4;
}

TFrmfloatingDockSite::TFrmfloatingDockSite(QWidget* owner)
    : QWidget(owner,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint) {
  setObjectName("FrmfloatingDockSite");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

void TFrmfloatingDockSite::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace shell_qt
