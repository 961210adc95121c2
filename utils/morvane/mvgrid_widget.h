#pragma once
// The property grid on screen: a two-column tree (caption, value) over an
// mv::Grid, with a typed editor per row kind; every input goes to the grid
// model, which refuses what does not fit.
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "mvgrid.h"

namespace mv {

class GridView : public QTreeWidget {
 public:
  explicit GridView(QWidget* parent = nullptr);
  // Shows `grid` (rebuilding the rows when it was refilled).
  void Show(Grid* grid);
  // Updates the value column from the model.
  void RefreshValues();
  Grid* model() const { return grid_; }
  // The tree item of grid item n; nullptr when none.
  QTreeWidgetItem* ItemOf(int n) const;
  int GridItemOf(const QTreeWidgetItem* item) const;

 private:
  void Rebuild();
  void OnItemChanged(QTreeWidgetItem* item, int column);
  Grid* grid_ = nullptr;
  size_t builtCount_ = 0;
  bool filling_ = false;
  std::vector<QTreeWidgetItem*> items_;
};

}  // namespace mv
