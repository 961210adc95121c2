/*
 * Paints one row of a part list letter by letter. The names of all rows under the same parent go
 * to kx::GetPartNameCharStyles, which fills one list of attributes for the row being drawn; paint
 * then walks text and attributes side by side, moving right by each letter's width. The two
 * helpers convert between Qt colours and packed kx::Rgb values.
 */
#include "part_name_delegate.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QPainter>

namespace kxui {

namespace {

// Red sits in the highest of the three bytes: 0xFFFBF0 gives red 255, green 251, blue 240. ToRgb
// must keep the same order.
QColor ToColor(kx::Rgb c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

kx::Rgb ToRgb(const QColor& c) { return kx::Rgb(c.red()) << 16 | kx::Rgb(c.green()) << 8 | kx::Rgb(c.blue()); }

}  // namespace

PartNameDelegate::PartNameDelegate(QObject* parent, kx::Rgb highlight)
    : QStyledItemDelegate(parent), highlight_(highlight) {}

void PartNameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const QAbstractItemModel* model = index.model();
  std::vector<std::string> items;
  // Latin-1 gives one byte per QChar, so a byte position in a name is also its position in the
  // displayed text.
  for (int r = 0; r < model->rowCount(index.parent()); ++r)
    items.push_back(model->index(r, 0, index.parent()).data().toString().toLatin1().toStdString());
  const QFont font = option.font;
  // A font sized in pixels reports a point size of -1, which becomes 1 here.
  const kx::PartNameStyles styles = kx::DefaultPartNameStyles(
      font.family().toStdString(), uint8_t(std::max(1, font.pointSize())),
      ToRgb(QApplication::palette().color(QPalette::Highlight)));
  std::vector<kx::TlineAttrib> attribs;
  kx::GetPartNameCharStyles(attribs, index.row(), items, highlight_, styles, font.family().toStdString());
  const bool selected = option.state & QStyle::State_Selected;
  painter->save();
  painter->fillRect(option.rect, selected ? ToColor(highlight_) : option.palette.base().color());
  const QString text = index.data().toString();
  int x = option.rect.left() + 2;
  // Stops at the shorter of the two, so letters without an attribute are not drawn.
  for (int i = 0; i < text.size() && size_t(i) < attribs.size(); ++i) {
    const kx::TlineAttrib& a = attribs[size_t(i)];
    QFont f(QString::fromStdString(a.fontName), a.fontSize);
    f.setBold(a.fontStyle & kx::kStyleBold);
    f.setItalic(a.fontStyle & kx::kStyleItalic);
    f.setUnderline(a.fontStyle & kx::kStyleUnderline);
    f.setStrikeOut(a.fontStyle & kx::kStyleStrikeOut);
    painter->setFont(f);
    painter->setPen(ToColor(selected ? a.fontColorSelected : a.fontColor));
    const QFontMetrics metrics(f);
    painter->drawText(QRect(x, option.rect.top(), metrics.horizontalAdvance(text[i]) + 1, option.rect.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, QString(text[i]));
    x += metrics.horizontalAdvance(text[i]);
  }
  painter->restore();
}

}  // namespace kxui
