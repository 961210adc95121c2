/*
 * Puts a toolbar and a property grid over an EditMemory model that must outlive the view. Toolbar
 * actions call the model, and Refresh() brings its name label and grid back to the screen. The
 * constructor fills in neither, so Refresh() has to run before a part is visible.
 */
#include "mvemem_frame.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include "mvgrid_widget.h"
#include "mvqt.h"
#include "utility.h"

namespace mv {

MemoryFrameView::MemoryFrameView(EditMemory& model, QWidget* parent) : FrameView(parent), model_(model) {
  setObjectName("fmvemem");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  toolbar_ = MakeEntryToolbar(this, "device_name");
  layout->addWidget(toolbar_.bar);
  grid_ = new GridView(this);
  grid_->setObjectName("Grid1");
  grid_->setMaximumWidth(420);
  layout->addWidget(grid_, 1, Qt::AlignLeft);
  connect(toolbar_.copy, &QAction::triggered, this, [this] { Act([this] { model_.CopyPart(); }); });
  connect(toolbar_.remove, &QAction::triggered, this, [this] { Act([this] { model_.AskDelete(); }); });
  connect(toolbar_.rename, &QAction::triggered, this, [this] { Act([this] { model_.Rename(); }); });
  connect(toolbar_.save, &QAction::triggered, this, [this] { Act([this] { model_.Save(); }); });
  connect(toolbar_.help, &QAction::triggered, this, [this] { model_.ShowHelp(); });
}

// The grid view is given the address of the model's own grid, not a separate one.
void MemoryFrameView::Refresh() {
  toolbar_.name->setText(Latin1(model_.NameLabel()));
  grid_->Show(&model_.grid());
}

}  // namespace mv
