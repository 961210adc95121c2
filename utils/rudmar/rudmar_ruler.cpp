/*
 * Paints a centimetre scale above the text column of a QTextEdit and marks the indents of the
 * paragraph at the caret. The ruler stores only the editor's pointer and reads margins, scroll
 * position and block format afresh in each paint. Caret moves and horizontal scrolling are
 * connected to update(), which triggers that paint.
 */
#include "rudmar_ruler.h"

#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

namespace rudmar {

Ruler::Ruler(QTextEdit* editor, QWidget* parent) : QWidget(parent), editor_(editor) {
  setObjectName("RVRuler1");
  setFixedHeight(sizeHint().height());
  connect(editor, &QTextEdit::cursorPositionChanged, this, qOverload<>(&QWidget::update));
  connect(editor->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

void Ruler::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const double pixelsPerCm = logicalDpiX() / 2.54;
  // Editor and ruler are compared in window coordinates, as neither need be the other's parent.
  // Scrolling right by 30 pixels moves the origin 30 to the left.
  const int origin = editor_->viewport()->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x() +
                     int(editor_->document()->documentMargin()) - editor_->horizontalScrollBar()->value();
  // The document's text width is not positive when none is set; the viewport's width then stands
  // in.
  const int textWidth = int(editor_->document()->textWidth() > 0 ? editor_->document()->textWidth()
                                                                  : editor_->viewport()->width()) -
                        2 * int(editor_->document()->documentMargin());
  p.fillRect(QRect(origin, 3, textWidth, height() - 6), palette().base());
  p.setPen(palette().text().color());
  QFont small = font();
  small.setPointSizeF(7);
  p.setFont(small);
  // Steps of 5 mm: at 96 dpi, 10 mm falls 37 pixels from the origin and shows "1", while 5 mm
  // falls at 18 and gets a tick.
  for (int mm = 0; origin + mm * pixelsPerCm / 10 < origin + textWidth; mm += 5) {
    int x = origin + int(mm * pixelsPerCm / 10);
    if (mm % 10 == 0 && mm > 0) p.drawText(QRect(x - 10, 3, 20, height() - 6), Qt::AlignCenter, QString::number(mm / 10));
    else p.drawLine(x, height() / 2 - 2, x, height() / 2 + 2);
  }
  QTextBlockFormat f = editor_->textCursor().blockFormat();
  int left = origin + int(f.leftMargin() + f.indent() * editor_->document()->indentWidth());
  // The text indent counts from the left margin, so a negative one puts this marker to its left.
  int first = left + int(f.textIndent());
  int right = origin + textWidth - int(f.rightMargin());
  p.setBrush(palette().highlight());
  p.drawPolygon(QPolygon({QPoint(first - 4, 0), QPoint(first + 4, 0), QPoint(first, 6)}));
  p.drawPolygon(QPolygon({QPoint(left - 4, height()), QPoint(left + 4, height()), QPoint(left, height() - 6)}));
  p.drawPolygon(QPolygon({QPoint(right - 4, height()), QPoint(right + 4, height()), QPoint(right, height() - 6)}));
}

}  // namespace rudmar
