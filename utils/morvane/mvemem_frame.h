#pragma once
// The memory-part frame on the "Memory Parts" page: the toolbar and the
// property grid of an EditMemory model.
#include <QWidget>

#include <functional>

#include "mvemem.h"
#include "mvtoolbar.h"

namespace mv {

class GridView;

class MemoryFrameView : public QWidget {
 public:
  explicit MemoryFrameView(EditMemory& model, QWidget* parent = nullptr);
  void Refresh();
  void SetOnChanged(std::function<void()> changed) { onChanged_ = std::move(changed); }
  const EntryToolbar& toolbar() const { return toolbar_; }
  GridView* grid() const { return grid_; }

 private:
  void Act(const std::function<void()>& step);
  EditMemory& model_;
  EntryToolbar toolbar_;
  GridView* grid_ = nullptr;
  std::function<void()> onChanged_;
};

}  // namespace mv
