/*
 * Shows the special-function registers in a four-column table over a TSfrTable that lives outside
 * the form. The model reads straight from that table and keeps no copy, so the view is brought up
 * to date when the table calls Repaint, which resets the model. Edits, "Auto Read" and "Refresh"
 * go the other way, into the table. The destructor drops Repaint because it captures the form.
 */
#include "sfr_form.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace dbgqt {

// A narrow column, "Address", "Name" and "Value"; the value can be typed
// over while halted.
class SfrTableModel : public QAbstractTableModel {
 public:
  SfrTableModel(dbg::TSfrTable& table, QObject* parent) : QAbstractTableModel(parent), table_(table) {}
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : table_.Count(); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    static const char* const headings[4] = {"", "Address", "Name", "Value"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return headings[section];
  }
  // Display and edit roles share the same text, so an editor opens on the hexadecimal value shown
  // in the cell.
  QVariant data(const QModelIndex& index, int role) const override {
    const int row = index.row();
    // Red needs both the value column and a changed row; address and name stay blue.
    if (role == Qt::ForegroundRole)
      return QColor(index.column() == 3 && table_.Changed(row) ? Qt::red : Qt::blue);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (index.column()) {
      // Four digits padded with zeros: address 31 gives "001F".
      case 1: return QString("%1").arg(table_.Address(row), 4, 16, QChar('0')).toUpper();
      case 2: return QString::fromStdString(table_.RegisterName(table_.Address(row)));
      // At least two digits: value 10 gives "0A".
      case 3: return QString("%1").arg(table_.Value(row), 2, 16, QChar('0')).toUpper();
      default: return {};
    }
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // CanEdit() is asked each time the view wants the flags, so the cell opens or closes for
    // typing without a model reset.
    if (index.column() == 3 && table_.CanEdit()) flags |= Qt::ItemIsEditable;
    return flags;
  }
  // Parses hexadecimal after trimming: " 1f " gives 31, while "1G" or an empty text is rejected
  // before the table is touched.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || index.column() != 3) return false;
    bool ok = false;
    const uint number = value.toString().trimmed().toUInt(&ok, 16);
    if (!ok) return false;
    // Starts false, so an edit that does not complete inside RunHandler is reported to the view as
    // refused.
    bool written = false;
    RunHandler([&] { written = table_.EditValue(index.row(), number); });
    return written;
  }
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  dbg::TSfrTable& table_;
};

TDebugFormsfr::TDebugFormsfr(dbg::TSfrTable& table, IDebugWindowHost& host)
    : TDebugDockForm("SFR", "TDebugFormsfr", host), table_(table) {
  auto* panel = new QWidget(this);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* bar = new QHBoxLayout;
  autoRead_ = new QCheckBox("Auto Read", panel);
  autoRead_->setObjectName("autoreadchkbox");
  autoRead_->setChecked(true);
  refresh_ = new QPushButton("Refresh", panel);
  refresh_->setObjectName("refreshbutton");
  bar->addWidget(autoRead_);
  bar->addWidget(refresh_);
  bar->addStretch();
  layout->addLayout(bar);
  view_ = new QTableView(panel);
  view_->setObjectName("sfrtable");
  model_ = new SfrTableModel(table_, view_);
  view_->setModel(model_);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setDefaultSectionSize(18);
  view_->setColumnWidth(0, 12);
  view_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(view_, 1);
  setWidget(panel);
  connect(autoRead_, &QCheckBox::toggled, this, [this](bool on) { table_.autoRead = on; });
  connect(refresh_, &QPushButton::clicked, this, [this] { RunHandler([this] { table_.ReadSfrValues(true); }); });
  // setChecked() emits toggled only on a real change, and the handler then writes back the value
  // just shown, so this does not loop.
  table_.Repaint = [this] {
    model_->Reset();
    autoRead_->setChecked(table_.autoRead);
  };
}

TDebugFormsfr::~TDebugFormsfr() { table_.Repaint = nullptr; }

void TDebugFormsfr::RefreshDebugView() { table_.Refresh(); }

bool TDebugFormsfr::ReadsHaltSnapshot() const { return table_.autoRead; }

bool TDebugFormsfr::ActivateSession() {
  table_.ActivateSession();
  return TDebugDockForm::ActivateSession();
}

bool TDebugFormsfr::LoadWindowSettings(plat::IniFile& ini) {
  table_.LoadSettings(ini);
  // LoadSettings() may change autoRead, and the box does not follow the table by itself.
  autoRead_->setChecked(table_.autoRead);
  return true;
}

bool TDebugFormsfr::SaveWindowSettings(plat::IniFile& ini) {
  table_.SaveSettings(ini);
  return true;
}

}  // namespace dbgqt
