#pragma once
// The grid of a memory image: the row address, then the cells, blue where a
// cell kept its value at the last read and red where it changed; a cell can
// be typed over while the image allows it.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include "hex_grid.h"

class QTableView;

namespace dbgqt {

class HexGridModel : public QAbstractTableModel {
 public:
  HexGridModel(dbg::IHexGrid& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {}
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : grid_.RowCount(); }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : grid_.CellsPerRow() + 1;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  dbg::IHexGrid& grid_;
};

// The table over a model of a memory image, with its cell editor.
QTableView* MakeHexGridTable(dbg::IHexGrid& grid, HexGridModel*& model, QWidget* parent);

}  // namespace dbgqt
