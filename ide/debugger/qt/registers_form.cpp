/*
 * Lists register names and values in a two-column read-only grid that is rebuilt from
 * registers_.Rows() at construction and at each refresh.
 */
#include "registers_form.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>

namespace dbgqt {

TDsQuandelRegForm::TDsQuandelRegForm(dbg::TRegistersImage& registers, IDebugWindowHost& host)
    : TDebugDockForm("Registers", "TDsQuandelRegForm", host), registers_(registers) {
  grid_ = new QTableWidget(this);
  grid_->setObjectName("Grid");
  grid_->setColumnCount(2);
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWidget(grid_);
  ShowRegisters();
}

// The W registers are read first so that the rows are listed after the read; another core skips
// the read and just has its rows listed again.
void TDsQuandelRegForm::RefreshDebugView() {
  if (registers_.IsPic24Core()) registers_.ReadWRegisters();
  ShowRegisters();
}

void TDsQuandelRegForm::ShowRegisters() {
  const auto rows = registers_.Rows();
  grid_->setRowCount(int(rows.size()));
  for (int r = 0; r < int(rows.size()); ++r) {
    // setItem() takes ownership and deletes the item it replaces, so rebuilding the grid does not
    // pile up old items.
    grid_->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(rows[size_t(r)].first)));
    grid_->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(rows[size_t(r)].second)));
  }
}

void TDsQuandelRegForm::showEvent(QShowEvent* event) {
  TDebugDockForm::showEvent(event);
  // The hide comes after the show has finished.
  if (!registers_.IsPic24Core()) QTimer::singleShot(0, this, [this] { hide(); });
}

}  // namespace dbgqt
