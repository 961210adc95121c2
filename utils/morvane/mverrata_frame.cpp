/*
 * Shows an ErrataFrame model as a revision list beside a table of errata. A change of selection
 * goes to the model, which rebuilds its rows, and FillGrid() then copies them into the table.
 * Refresh() works the other way and loads the list from the model, with filling_ set so that its
 * own selections are not taken for the user's.
 */
#include "mverrata_frame.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "mvqt.h"
#include "mvtoolbar.h"

namespace mv {

ErrataFrameView::ErrataFrameView(ErrataFrame& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName("fmverrata");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  copy_ = bar->addAction(ThemeIcon("edit-copy", QStyle::SP_FileDialogNewFolder), "Copy");
  bar->addAction(ThemeIcon("edit-delete", QStyle::SP_TrashIcon), "Delete");
  bar->addAction(ThemeIcon("edit-rename", QStyle::SP_FileDialogDetailedView), "Rename");
  bar->addAction(ThemeIcon("document-save", QStyle::SP_DialogSaveButton), "Save");
  QAction* help = bar->addAction(ThemeIcon("help-contents", QStyle::SP_DialogHelpButton), "");
  layout->addWidget(bar);
  auto* row = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Chip", this));
  chip_ = new QLabel(this);
  QFont f = chip_->font();
  f.setBold(true);
  chip_->setFont(f);
  left->addWidget(chip_);
  left->addWidget(new QLabel("Revision", this));
  revlist_ = new QListWidget(this);
  revlist_->setObjectName("revlist");
  revlist_->setSelectionMode(QAbstractItemView::MultiSelection);
  revlist_->setFixedWidth(90);
  left->addWidget(revlist_, 1);
  row->addLayout(left);
  grid_ = new QTableWidget(0, 4, this);
  grid_->setObjectName("Grid");
  QStringList headings;
  for (const std::string& h : ErrataFrame::Headings()) headings << Latin1(h);
  grid_->setHorizontalHeaderLabels(headings);
  grid_->verticalHeader()->hide();
  const int widths[] = {88, 40, 359, 52};
  for (int c = 0; c < 4; ++c) grid_->setColumnWidth(c, widths[c]);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  row->addWidget(grid_, 1);
  layout->addLayout(row, 1);
  connect(copy_, &QAction::triggered, this, [this] { model_.Copy(); });
  connect(help, &QAction::triggered, this, [this] { model_.ShowHelp(); });
  connect(revlist_, &QListWidget::itemSelectionChanged, this, [this] {
    if (filling_) return;
    // Passes on the state of the whole list, as the signal does not tell which item changed. List
    // positions equal revision positions, so the list must keep the model's order.
    for (int i = 0; i < revlist_->count(); ++i) model_.Select(size_t(i), revlist_->item(i)->isSelected());
    model_.RevlistClick();
    FillGrid();
  });
}

// `part` is used just for the label; the revisions and rows come from the model, so its
// ShowErrata() must have run for the same part before.
void ErrataFrameView::Refresh(const std::string& part) {
  filling_ = true;
  chip_->setText(Latin1(part));
  revlist_->clear();
  for (const ErrataFrame::Revision& r : model_.Revisions()) {
    // Giving the list as parent inserts the item and hands over ownership; it must be in the list
    // before setSelected() can have an effect.
    auto* item = new QListWidgetItem(Latin1(r.name), revlist_);
    item->setSelected(r.selected);
  }
  filling_ = false;
  FillGrid();
}

void ErrataFrameView::FillGrid() {
  const auto& rows = model_.Rows();
  // A smaller row count drops surplus rows with their items, and setItem() deletes the item it
  // replaces, so refilling leaves nothing behind.
  grid_->setRowCount(int(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) grid_->setItem(int(r), int(c), new QTableWidgetItem(Latin1(rows[r][c])));
}

}  // namespace mv
