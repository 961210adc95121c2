#pragma once
// Draws a diagram with a painter in diagram coordinates: blocks with their
// shapes, fills, gradients, shadows, pens, texts and pictures, and links
// with their arrow shapes. The view, printing and "Copy as image" share it.
#include <QPainter>
#include <set>

#include "strovan_model.h"

namespace strovan {

QColor ToQColor(Color c);
Color FromQColor(const QColor& c);

// The side of a resize handle's square, in diagram units.
constexpr double kHandleSize = 6;

void DrawDiagram(QPainter& painter, const Diagram& diagram, const std::set<int>& selected = {});
// The area the diagram's items cover.
QRectF DiagramBounds(const Diagram& diagram);
// The item drawn at `point` (the topmost), 0 for none.
int ItemAt(const Diagram& diagram, QPointF point);
// Whether picture bytes decode as an image.
bool PictureDecodes(const std::string& bytes);

}  // namespace strovan
