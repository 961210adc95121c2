#pragma once
// The memory-part frame on the "Memory Parts" page: the toolbar and the
// property grid of an EditMemory model.
#include "mvemem.h"
#include "mvframe_view.h"
#include "mvtoolbar.h"

namespace mv {

class GridView;

class MemoryFrameView : public FrameView {
 public:
  explicit MemoryFrameView(EditMemory& model, QWidget* parent = nullptr);
  void Refresh() override;
  const EntryToolbar& toolbar() const { return toolbar_; }
  GridView* grid() const { return grid_; }

 private:
  EditMemory& model_;
  EntryToolbar toolbar_;
  GridView* grid_ = nullptr;
};

}  // namespace mv
