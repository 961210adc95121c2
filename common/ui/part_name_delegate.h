#pragma once
// Draws the items of a part list character by character in the colours and
// styles of kx::GetPartNameCharStyles (the part lists of the device table
// editor and the IDE).
#include <QStyledItemDelegate>

#include "myhtcombou.h"

namespace kxui {

class PartNameDelegate : public QStyledItemDelegate {
 public:
  // `highlight` is the background of the selected item.
  PartNameDelegate(QObject* parent, kx::Rgb highlight);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  kx::Rgb highlight_;
};

}  // namespace kxui
