#pragma once
// The errata frame on the "Errata" page: the revisions of an ErrataFrame
// model and its grid.
#include <QWidget>

#include "mverrata.h"

class QAction;
class QLabel;
class QListWidget;
class QTableWidget;

namespace mv {

class ErrataFrameView : public QWidget {
 public:
  explicit ErrataFrameView(ErrataFrame& model, QWidget* parent = nullptr);
  // Shows the model (after ShowErrata).
  void Refresh(const std::string& part);
  QListWidget* revlist() const { return revlist_; }
  QTableWidget* grid() const { return grid_; }
  QAction* copyAction() const { return copy_; }

 private:
  void FillGrid();
  ErrataFrame& model_;
  QListWidget* revlist_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QLabel* chip_ = nullptr;
  QAction* copy_ = nullptr;
  bool filling_ = false;
};

}  // namespace mv
