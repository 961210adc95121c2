#pragma once
// The selection tool on the "Selection Tool" page: the criteria panel as a
// property tree, the toolbar with the hit count, and the result grid of a
// SelectionTool model.
#include <functional>

#include "mvframe_view.h"
#include "mvselect.h"

class QAction;
class QLabel;
class QPrinter;
class QTableWidget;
class QTreeWidget;

namespace mv {

class SelectFrameView : public FrameView {
 public:
  explicit SelectFrameView(SelectionTool& model, QWidget* parent = nullptr);
  void Refresh() override;
  QTreeWidget* criteria() const { return criteria_; }
  QTableWidget* grid() const { return grid_; }
  QLabel* total() const { return total_; }
  QAction* refreshAction() const { return refresh_; }
  QAction* editAction() const { return edit_; }
  void PrintTo(QPrinter& printer) const;

 private:
  void BuildCriteria();
  void Changed(size_t index, const QString& value);
  SelectionTool& model_;
  QTreeWidget* criteria_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QLabel* total_ = nullptr;
  QAction *price_ = nullptr, *datasheet_ = nullptr, *edit_ = nullptr, *refresh_ = nullptr, *print_ = nullptr;
  bool filling_ = false;
};

}  // namespace mv
