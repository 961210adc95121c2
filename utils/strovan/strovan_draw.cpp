/*
 * Paints a diagram with QPainter, and tells how far it reaches and which item lies at a point.
 * DrawDiagram takes the items in their stored order, so later ones cover earlier ones, and passes
 * each to DrawLink or DrawBlock; ItemAt goes backwards to meet the topmost first. Block outlines
 * come from ShapeOf and link ends from LinkLine, which looks up the joined blocks at each call, so
 * links follow a block that has moved. No results are kept between calls, and the diagram is never
 * changed.
 */
#include "strovan_draw.h"

#include <QImage>
#include <QLineF>
#include <QPainterPath>
#include <cmath>

#include "strovan_geometry.h"

namespace strovan {

namespace {

QRectF RectOf(const Block& b) { return QRectF(b.x, b.y, b.width, b.height); }

// Kinds not named here, "Process" among them, get a plain rectangle.
QPainterPath ShapeOf(const Block& b) {
  const QRectF r = RectOf(b);
  QPainterPath path;
  const std::string& k = b.kind;
  if (k == "Ellipse" || k == "Connector") {
    path.addEllipse(r);
  } else if (k == "RoundRect" || k == "Note") {
    path.addRoundedRect(r, 8, 8);
  } else if (k == "Terminator") {
    // A radius of half the height turns the short sides into half circles.
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
  } else if (k == "Diamond" || k == "Decision") {
    path.moveTo(r.center().x(), r.top());
    path.lineTo(r.right(), r.center().y());
    path.lineTo(r.center().x(), r.bottom());
    path.lineTo(r.left(), r.center().y());
    path.closeSubpath();
  } else if (k == "Triangle") {
    path.moveTo(r.center().x(), r.top());
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
  } else if (k == "InputOutput") {
    // For a width of 120 the slant is 20: the top edge starts 20 further right and the bottom edge
    // ends 20 earlier.
    const double slant = r.width() / 6;
    path.moveTo(r.left() + slant, r.top());
    path.lineTo(r.right(), r.top());
    path.lineTo(r.right() - slant, r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
  } else {
    path.addRect(r);
  }
  return path;
}

QPen PenOf(const Style& s) {
  // Indexed by the value of the pen style, so the order must follow that enum. The same holds for
  // the patterns in BrushOf.
  static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::NoPen};
  QPen pen(ToQColor(s.penColor), s.penWidth, styles[int(s.pen)]);
  // Qt draws a pen of width 0 as a line one pixel wide, so no line has to be asked for explicitly.
  if (s.penWidth == 0) pen.setStyle(Qt::NoPen);
  return pen;
}

QBrush BrushOf(const Style& s, const QRectF& r) {
  static const Qt::BrushStyle patterns[] = {Qt::SolidPattern, Qt::NoBrush,   Qt::HorPattern,
                                            Qt::VerPattern,   Qt::CrossPattern, Qt::DiagCrossPattern};
  // A gradient needs a solid brush; hatched and empty brushes use the fill colour alone.
  if (s.gradient == GradientDirection::None || s.brush != BrushStyle::Solid)
    return QBrush(ToQColor(s.fill), patterns[int(s.brush)]);
  QLinearGradient g;
  switch (s.gradient) {
    case GradientDirection::Horizontal: g = QLinearGradient(r.topLeft(), r.topRight()); break;
    case GradientDirection::Vertical: g = QLinearGradient(r.topLeft(), r.bottomLeft()); break;
    case GradientDirection::ForwardDiagonal: g = QLinearGradient(r.topLeft(), r.bottomRight()); break;
    default: g = QLinearGradient(r.topRight(), r.bottomLeft());
  }
  g.setColorAt(0, ToQColor(s.fill));
  g.setColorAt(1, ToQColor(s.gradientColor));
  return QBrush(g);
}

QFont FontOf(const Font& f) {
  QFont font(QString::fromStdString(f.family), f.size);
  font.setBold(f.bold);
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  return font;
}

// Takes each byte as one Latin-1 character, so block and link texts are not read as UTF-8.
QString FromBytes(const std::string& s) { return QString::fromLatin1(s.data(), int(s.size())); }

// Where the line from `outside` to the block's centre meets its frame.
QPointF Border(const Block& b, QPointF outside) {
  const QRectF r = RectOf(b);
  const QPointF c = r.center();
  const QPointF d = outside - c;
  // A point on the centre gives no direction to follow.
  if (d.isNull()) return c;
  // The factor that shrinks `d` to the frame on each axis; 1e9 means that the axis sets no limit.
  // For a 120 x 60 block and d = (120, 30), sx is 0.5 and sy is 1, so the result lies (60, 15)
  // from the centre. The 1.0 keeps a point inside the block where it is.
  const double sx = d.x() ? (r.width() / 2) / std::abs(d.x()) : 1e9;
  const double sy = d.y() ? (r.height() / 2) / std::abs(d.y()) : 1e9;
  const double s = std::min({sx, sy, 1.0});
  return c + d * s;
}

void DrawArrow(QPainter& p, ArrowShape shape, QPointF tip, QPointF from, const QPen& pen) {
  if (shape == ArrowShape::None) return;
  QLineF axis(tip, from);
  // Without a length there is no direction, and the division below would fail.
  if (axis.length() < 1e-9) return;
  // `u` points from the tip back along the line and `n` across it. With the tip at (0, 0) and
  // `from` at (100, 0), the solid head has its other corners at (12, 5) and (12, -5).
  const QPointF u = (from - tip) / axis.length();
  const QPointF n(-u.y(), u.x());
  const double len = 12, half = 5;
  // The head is outlined solid and at least 1 wide, even on a thin or dashed line.
  p.setPen(QPen(pen.color(), std::max(1.0, pen.widthF()), Qt::SolidLine));
  p.setBrush(pen.color());
  switch (shape) {
    case ArrowShape::SolidArrow: p.drawPolygon(QPolygonF({tip, tip + u * len + n * half, tip + u * len - n * half})); break;
    case ArrowShape::LineArrow:
      p.drawLine(tip, tip + u * len + n * half);
      p.drawLine(tip, tip + u * len - n * half);
      break;
    case ArrowShape::Ellipse: p.drawEllipse(tip + u * half, half, half); break;
    case ArrowShape::Rectangle: p.drawRect(QRectF(tip + u * half - QPointF(half, half), QSizeF(2 * half, 2 * half))); break;
    default: p.drawPolygon(QPolygonF({tip, tip + u * half + n * half, tip + u * 2 * half, tip + u * half - n * half}));
  }
}

// Painted from back to front: shadow, shape, picture, text, then the selection frame and handles.
void DrawBlock(QPainter& p, const Block& b, bool selected) {
  const QPainterPath path = ShapeOf(b);
  if (b.style.shadow) p.fillPath(path.translated(4, 4), QColor(128, 128, 128));
  p.setPen(PenOf(b.style));
  p.setBrush(b.kind == "Text" ? QBrush(Qt::NoBrush) : BrushOf(b.style, RectOf(b)));
  if (b.kind == "Text") p.setPen(Qt::NoPen);
  p.drawPath(path);
  if (!b.picture.empty()) {
    QImage image;
    // Picture data that can't be decoded is passed over and the text is still drawn.
    if (image.loadFromData(reinterpret_cast<const uchar*>(b.picture.data()), int(b.picture.size())))
      p.drawImage(RectOf(b).adjusted(2, 2, -2, -2), image);
  }
  p.setPen(ToQColor(b.style.textColor));
  p.setFont(FontOf(b.style.font));
  p.drawText(RectOf(b).adjusted(4, 2, -4, -2), Qt::AlignCenter | Qt::TextWordWrap, FromBytes(b.text));
  if (selected) {
    p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(RectOf(b).adjusted(-2, -2, 2, 2));
    // Width 0 keeps the outline of the handles one pixel wide at any scale.
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::white);
    for (int handle = 0; handle < kHandleCount; ++handle) {
      const Point h = HandlePoint(b, handle);
      p.drawRect(QRectF(h.x - kHandleSize / 2, h.y - kHandleSize / 2, kHandleSize, kHandleSize));
    }
  }
}

// Where a link leaves `block` toward `other`: the nearest connection node
// with automatic nodes, else the frame on the line to the centre.
QPointF Attachment(const Diagram& d, const Block& block, QPointF other) {
  // The frame here is the block's rectangle, whatever shape is drawn in it.
  if (!d.view.automaticNodes) return Border(block, other);
  const Point node = NodePoint(block, NearestNode(block, {other.x(), other.y()}));
  return QPointF(node.x, node.y);
}

// The ends of a link as drawn: on the blocks' frames or at the free points.
QLineF LinkLine(const Diagram& d, const Link& l) {
  const Point a = d.EndPoint(l.source), z = d.EndPoint(l.target);
  QPointF from(a.x, a.y), to(z.x, z.y);
  // Block 0 marks a free end. A free end, or one whose block isn't found, stays at its EndPoint.
  const Item* sb = l.source.block ? d.Find(l.source.block) : nullptr;
  const Item* tb = l.target.block ? d.Find(l.target.block) : nullptr;
  // Each end aims at the other's EndPoint and not at its computed edge, so neither result depends
  // on the other.
  const QPointF fromEdge = sb ? Attachment(d, sb->block, to) : from;
  const QPointF toEdge = tb ? Attachment(d, tb->block, from) : to;
  return QLineF(fromEdge, toEdge);
}

void DrawLink(QPainter& p, const Diagram& d, const Link& l, bool selected) {
  const QLineF line = LinkLine(d, l);
  QPen pen = PenOf(l.style);
  if (selected) pen.setColor(Qt::blue);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  if (l.kind == "SideLine") {
    // The line runs level from the source, then upright to the target: from (0, 0) to (50, 30) it
    // turns at (50, 0). The heads are aimed from the corner so that they lie along their own leg.
    const QPointF corner(line.p2().x(), line.p1().y());
    p.drawPolyline(QPolygonF({line.p1(), corner, line.p2()}));
    DrawArrow(p, l.sourceArrow, line.p1(), corner, pen);
    DrawArrow(p, l.targetArrow, line.p2(), corner, pen);
  } else {
    p.drawLine(line);
    DrawArrow(p, l.sourceArrow, line.p1(), line.p2(), pen);
    DrawArrow(p, l.targetArrow, line.p2(), line.p1(), pen);
  }
  if (!l.text.empty()) {
    p.setPen(ToQColor(l.style.textColor));
    p.setFont(FontOf(l.style.font));
    p.drawText(line.center() + QPointF(4, -4), FromBytes(l.text));
  }
}

}  // namespace

// Colours are packed as 0xRRGGBB: 0xFF8000 gives 255, 128, 0. FromQColor reverses this and drops
// the alpha.
QColor ToQColor(Color c) { return QColor(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)); }
Color FromQColor(const QColor& c) { return Color(c.red()) << 16 | Color(c.green()) << 8 | Color(c.blue()); }

void DrawDiagram(QPainter& painter, const Diagram& diagram, const std::set<int>& selected) {
  painter.setRenderHint(QPainter::Antialiasing);
  for (const Item& item : diagram.items) {
    if (item.isLink)
      DrawLink(painter, diagram, item.link, selected.count(item.id));
    else
      DrawBlock(painter, item.block, selected.count(item.id));
  }
}

QRectF DiagramBounds(const Diagram& diagram) {
  QRectF bounds;
  for (const Item& item : diagram.items) {
    // A link may run leftwards or upwards, which gives a rectangle of negative size until it is
    // normalized.
    const QRectF r = item.isLink ? QRectF(LinkLine(diagram, item.link).p1(), LinkLine(diagram, item.link).p2()).normalized()
                                 : RectOf(item.block);
    // The margin of 16 leaves room for shadows, handles and arrow heads, and gives a level link
    // some height. An empty diagram returns a null rectangle.
    bounds = bounds.united(r.adjusted(-16, -16, 16, 16));
  }
  return bounds;
}

int ItemAt(const Diagram& diagram, QPointF point) {
  for (auto it = diagram.items.rbegin(); it != diagram.items.rend(); ++it) {
    if (!it->isLink) {
      // The full rectangle counts too, so a click in the corner beside an ellipse hits the block.
      if (ShapeOf(it->block).contains(point) || RectOf(it->block).contains(point)) return it->id;
      continue;
    }
    QPainterPathStroker stroker;
    // Makes a link easier to hit: a point up to 4 to either side of the line counts.
    stroker.setWidth(8);
    QPainterPath path;
    const QLineF line = LinkLine(diagram, it->link);
    path.moveTo(line.p1());
    path.lineTo(line.p2());
    if (stroker.createStroke(path).contains(point)) return it->id;
  }
  return 0;
}

// Tries the same decoding as DrawBlock, so it tells beforehand whether a picture would appear.
bool PictureDecodes(const std::string& bytes) {
  QImage image;
  return image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
}

}  // namespace strovan
