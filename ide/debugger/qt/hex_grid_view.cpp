/*
 * Presents a dbg::IHexGrid as an editable Qt table. The model keeps no values of its own and asks
 * the grid each time. View column 0 holds the row address, so view column n stands for grid column
 * n - 1, and CellIndex turns row and column into the cell number the other grid calls take. An
 * edit goes from the delegate's line editor through setData to EditCell.
 */
#include "hex_grid_view.h"

#include <QColor>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include "debug_dock_form.h"

namespace dbgqt {

namespace {

// Two hexadecimal digits a byte of the cell.
class CellDelegate : public QStyledItemDelegate {
 public:
  CellDelegate(dbg::IHexGrid& grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* edit = new QLineEdit(parent);
    // Each H in the mask demands one hexadecimal digit, so 4 cell digits give the mask HHHH.
    edit->setInputMask(QString(grid_.CellDigits(), 'H'));
    edit->setAlignment(Qt::AlignCenter);
    return edit;
  }

 private:
  dbg::IHexGrid& grid_;
};

}  // namespace

QVariant HexGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section == 0) return {};
  return QString::fromStdString(grid_.ColumnHeading(section - 1));
}

QVariant HexGridModel::data(const QModelIndex& index, int role) const {
  // The address column is answered first, because below it would ask the grid for column -1.
  if (index.column() == 0) {
    if (role == Qt::DisplayRole) return QString::fromStdString(grid_.RowAddressText(index.row()));
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
  }
  const int cell = grid_.CellIndex(index.row(), index.column() - 1);
  // A cell that is not shown gives an empty value for every role and stays blank.
  if (!grid_.CellShown(cell)) return {};
  switch (role) {
    case Qt::DisplayRole:
    // Padded with zeros to the cell's width: 10 in a cell of 2 digits reads 0A. The edit role
    // returns the same text, so the editor opens on the current value.
    case Qt::EditRole: return QString("%1").arg(grid_.CellValue(cell), grid_.CellDigits(), 16, QChar('0')).toUpper();
    case Qt::ForegroundRole: return QColor(grid_.CellChanged(cell) ? Qt::red : Qt::blue);
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    default: return {};
  }
}

Qt::ItemFlags HexGridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // The address column has no cell and is passed as -1; setData turns that column away in any
  // case.
  const int cell = index.column() > 0 ? grid_.CellIndex(index.row(), index.column() - 1) : -1;
  if (grid_.CellShown(cell) && grid_.CanEdit()) flags |= Qt::ItemIsEditable;
  return flags;
}

bool HexGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || index.column() == 0) return false;
  bool ok = false;
  // Read in base 16, so 1F becomes 31. Empty or malformed text clears ok, and nothing is written.
  const uint number = value.toString().trimmed().toUInt(&ok, 16);
  const int cell = grid_.CellIndex(index.row(), index.column() - 1);
  if (!ok || cell < 0) return false;
  // Stays false if EditCell throws, so the view learns that the edit failed.
  bool written = false;
  RunHandler([&] { written = grid_.EditCell(cell, number); });
  return written;
}

QTableView* MakeHexGridTable(dbg::IHexGrid& grid, HexGridModel*& model, QWidget* parent) {
  auto* table = new QTableView(parent);
  // The table is the parent of both model and delegate and deletes them with itself;
  // setItemDelegate alone takes no ownership. The pointer handed back through model is therefore
  // good only as long as the table lives.
  model = new HexGridModel(grid, table);
  table->setModel(model);
  table->setItemDelegate(new CellDelegate(grid, table));
  table->verticalHeader()->hide();
  table->verticalHeader()->setDefaultSectionSize(18);
  table->horizontalHeader()->setDefaultSectionSize(25);
  table->horizontalHeader()->setMinimumSectionSize(20);
  table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  return table;
}

}  // namespace dbgqt
