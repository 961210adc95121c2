/*
 * Carries out the editor's drawing calls on a QPainter and supplies the font measurements that go
 * with them. QtMetrics measures a font once when it is built, and QtCanvas looks the results up
 * while drawing, so both metrics objects and the painter, held by reference, must outlive the
 * canvas. Text takes one of two routes: glyphs placed by the advance tables, or the font's own
 * placement when that is not requested or not possible.
 */
#include "qt_canvas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPalette>
#include <QPolygon>

namespace editor_qt {

QColor ToQColor(editor::TColor color) {
  // A top byte of 0xFF marks a system colour, which is looked up in the current palette by its low
  // byte; codes not listed give the window colour.
  if ((color >> 24) == 0xFF) {
    const QPalette palette = QApplication::palette();
    switch (color & 0xFF) {
      case 0x0F: return palette.color(QPalette::Button);
      case 0x05: return palette.color(QPalette::Base);
      case 0x18: return palette.color(QPalette::ToolTipBase);
      default: return palette.color(QPalette::Window);
    }
  }
  // Red is in the lowest byte and blue in the third: 0x00FF8000 gives red 0, green 128, blue 255.
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

QtMetrics::QtMetrics(const QFont& font, QPaintDevice* device) : font_(font) {
  // Four tables cover the combinations of bold and italic. Underline and strike-out have none, and
  // Advance and Raw mask them away.
  for (unsigned style = 0; style < 4; ++style) {
    const QFont styled = Styled(style);
    const QFontMetrics m = device ? QFontMetrics(styled, device) : QFontMetrics(styled);
    // Control characters are measured as a space, so they still take up room in a line.
    for (int c = 0; c < 256; ++c) advances_[style][size_t(c)] = m.horizontalAdvance(QChar(c < 32 ? ' ' : c));
    // For another device the raw fonts stay invalid, which sends TextRun to drawText.
    if (!device) raw_[style] = QRawFont::fromFont(styled);
    // Height and ascent come from the plain style alone, so runs of different styles share one
    // line height and baseline.
    if (style == 0) {
      height_ = m.height();
      ascent_ = m.ascent();
    }
  }
}

// Each attribute is set on or off explicitly, so a base font that is bold itself loses that when
// the bit is missing.
QFont QtMetrics::Styled(unsigned style) const {
  QFont f = font_;
  f.setBold(style & editor::fsBold);
  f.setItalic(style & editor::fsItalic);
  f.setUnderline(style & editor::fsUnderline);
  f.setStrikeOut(style & editor::fsStrikeOut);
  return f;
}

void QtCanvas::FillRect(const editor::Rect& r, editor::TColor color) {
  if (!r.Empty()) painter_.fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ToQColor(color));
}

// `y` is the top of the line; the ascent is added in both routes to reach the baseline.
void QtCanvas::TextRun(int x, int y, std::string_view text, editor::TColor color, unsigned style,
                       editor::FontRole role) {
  if (text.empty()) return;
  const QtMetrics& m = role == editor::FontRole::Gutter ? gutter_ : editor_;
  const QString chars = QString::fromLatin1(text.data(), qsizetype(text.size()));
  painter_.setPen(ToQColor(color));
  const QRawFont& raw = m.Raw(style);
  // An empty list stands for "do not place glyphs": its size differs from that of the text, which
  // is not empty here, so the test below picks drawText.
  const QList<quint32> glyphs = placeGlyphs_ && raw.isValid() ? raw.glyphIndexesForString(chars) : QList<quint32>();
  // A character the font lacks is left to the font's own fallback.
  if (glyphs.size() != chars.size() || glyphs.contains(0u)) {
    painter_.setFont(m.Styled(style));
    painter_.drawText(x, y + m.Ascent(), chars);
    return;
  }
  QList<QPointF> positions;
  positions.reserve(glyphs.size());
  int at = 0;
  // Each glyph starts where the advances before it end: advances of 7, 7 and 3 give the positions
  // 0, 7 and 14.
  for (const char c : text) {
    positions.append(QPointF(at, 0));
    at += m.Advance(static_cast<unsigned char>(c), style);
  }
  QGlyphRun run;
  run.setRawFont(raw);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  run.setUnderline(style & editor::fsUnderline);
  run.setStrikeOut(style & editor::fsStrikeOut);
  painter_.drawGlyphRun(QPointF(x, y + m.Ascent()), run);
}

void QtCanvas::Line(int x1, int y1, int x2, int y2, editor::TColor color, int width) {
  painter_.setPen(QPen(ToQColor(color), width));
  painter_.drawLine(x1, y1, x2, y2);
}

void QtCanvas::DrawGlyph(editor::Glyph glyph, int x, int y, int index) {
  // Keeps the pen, brush and antialiasing set here from leaking into later text and lines.
  painter_.save();
  painter_.setRenderHint(QPainter::Antialiasing);
  switch (glyph) {
    case editor::Glyph::Breakpoint:
      painter_.setPen(Qt::black);
      painter_.setBrush(Qt::red);
      painter_.drawEllipse(QRect(x, y, 10, 10));
      break;
    case editor::Glyph::SecondMark:
      painter_.setPen(QColor(0, 0, 128));
      painter_.setBrush(Qt::blue);
      painter_.drawEllipse(QRect(x, y, 4, 4));
      painter_.setPen(Qt::cyan);
      painter_.drawLine(x + 1, y + 1, x + 3, y + 3);
      break;
    case editor::Glyph::ActiveArrow: {
      // The arrow points right with its tip at y + 9, and its shaft and head are symmetrical about
      // that height.
      const QPolygon arrow({QPoint(x + 13, y + 7), QPoint(x + 13, y + 11), QPoint(x + 16, y + 11),
                            QPoint(x + 16, y + 14), QPoint(x + 21, y + 9), QPoint(x + 16, y + 4),
                            QPoint(x + 16, y + 7)});
      painter_.setPen(Qt::gray);
      painter_.setBrush(Qt::green);
      painter_.drawPolygon(arrow);
      break;
    }
    case editor::Glyph::Bookmark:
      painter_.setPen(QColor(0, 0, 128));
      painter_.setBrush(QColor(80, 140, 255));
      painter_.drawRoundedRect(QRect(x + 2, y + 2, 10, 11), 2, 2);
      break;
    case editor::Glyph::Marker:
      painter_.setPen(Qt::darkGray);
      // Steps of 67 degrees keep neighbouring indexes apart in hue: index 6 gives 402 % 360 = 42.
      // The index must not be negative, since % would keep the sign.
      painter_.setBrush(QColor::fromHsv((index * 67) % 360, 160, 230));
      painter_.drawRect(QRect(x, y, 11, 11));
      break;
  }
  painter_.restore();
}

}  // namespace editor_qt
