/*
 * Lists the program image row by row and keeps the row of the stopped target in view. The model
 * stores no rows: it asks the session's ROM image for text and works out colours from the current
 * pc and breakpoints when the view paints. A refresh therefore only resets the model and scrolls,
 * and a double click turns the row into an address for the source lookup.
 */
#include "rom_form.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QTableView>

#include "breakpoints.h"
#include "dbg_session.h"
#include "run_control.h"

namespace dbgqt {

// One column of row texts, built when asked.
class RomTableModel : public QAbstractTableModel {
 public:
  RomTableModel(dbg::TDbgSession& session, dbg::TBreakpoints& breaks, QObject* parent)
      : QAbstractTableModel(parent), session_(session), breaks_(breaks) {}
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : session_.Rom().RowCount();
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
  QVariant data(const QModelIndex& index, int role) const override {
    const int row = index.row();
    const uint8_t family = session_.family;
    switch (role) {
      case Qt::DisplayRole: return QString::fromLatin1(session_.Rom().GetRowText(row, family).c_str());
      case Qt::ForegroundRole:
        // Coloured() is tested first, so a family without row colours stays black and its
        // breakpoints are not looked up.
        return QColor(dbg::TRomImage::Coloured(family) && HasBreakpoint(row) ? Qt::red : Qt::black);
      case Qt::BackgroundRole:
        // An empty variant leaves the background to the view's own palette.
        if (!dbg::TRomImage::Coloured(family)) return {};
        return QColor(dbg::TRomImage::RowAddress(row, family) == session_.pc ? Qt::yellow : Qt::white);
      default: return {};
    }
  }
  // The model gets no signal when pc or the breakpoints change, so a full reset makes the view ask
  // for everything again.
  void Repaint() {
    beginResetModel();
    endResetModel();
  }

 private:
  bool HasBreakpoint(int row) const {
    return breaks_.FindBreakpointByAddress(dbg::TRomImage::RowAddress(row, session_.family)) >= 0;
  }
  dbg::TDbgSession& session_;
  dbg::TBreakpoints& breaks_;
};

TDebugFormROM::TDebugFormROM(dbg::TDbgSession& session, dbg::TBreakpoints& breaks, dbg::TRunControl& run,
                             IDebugWindowHost& host)
    : TDebugDockForm("ROM", "TDebugFormROM", host), session_(session), run_(run) {
  table_ = new QTableView(this);
  table_->setObjectName("romtable");
  model_ = new RomTableModel(session, breaks, table_);
  table_->setModel(model_);
  table_->horizontalHeader()->hide();
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(17);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setShowGrid(false);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setFont(QFont("Monospace"));
  setWidget(table_);
  connect(table_, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { RunHandler([this, index] { OpenRowSource(index.row()); }); });
}

void TDebugFormROM::RefreshDebugView() {
  model_->Repaint();
  // rowAt(0) is -1 when no row lies at the top edge, as in an empty table; that counts as row 0.
  const int top = table_->rowAt(0) < 0 ? 0 : table_->rowAt(0);
  // With 17-pixel rows a viewport 170 pixels high holds 10; one lower than a single row still
  // counts as 1.
  const int visible = std::max(1, table_->viewport()->height() / table_->verticalHeader()->defaultSectionSize());
  const int wanted = dbg::TRomImage::ScrollTop(session_.pc, session_.family, top, visible);
  // The upper bound keeps the view from being sent to a row past the model's end.
  if (wanted != top && wanted < model_->rowCount())
    table_->scrollTo(model_->index(wanted, 0), QAbstractItemView::PositionAtTop);
}

// Without a watch proxy there is nothing to search, and the double click does nothing.
void TDebugFormROM::OpenRowSource(int row) {
  dbg::TWatchProxy* watch = session_.GetWatchProxy();
  if (!watch) return;
  uint32_t file = 0, line = 0, listLine = 0, address = uint32_t(dbg::TRomImage::RowAddress(row, session_.family));
  uint8_t exact = 0;
  if (watch->VIXWATCH_FIND_LINE(3, &file, &line, &listLine, &address, &exact) == 1) run_.OpenSourceAtLine(int(file & 0xFFFF));
}

}  // namespace dbgqt
