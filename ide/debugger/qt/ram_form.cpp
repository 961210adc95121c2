#include "ram_form.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace dbgqt {

// The grid over the image: column 0 the row's address, then the bytes.
class RamTableModel : public QAbstractTableModel {
 public:
  explicit RamTableModel(dbg::TRamImage& ram, QObject* parent) : QAbstractTableModel(parent), ram_(ram) {}
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ram_.RowCount(); }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : ram_.BytesPerRow() + 1;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section == 0) return {};
    return QString::fromStdString(ram_.ColumnHeading(section - 1));
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (index.column() == 0) {
      if (role == Qt::DisplayRole) return QString::fromStdString(ram_.RowAddressText(index.row()));
      if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
      return {};
    }
    const int address = ram_.CellAddress(index.row(), index.column() - 1);
    // A byte that is no real memory of the part shows nothing.
    if (address < 0 || !ram_.Valid(address)) return {};
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        return QString("%1").arg(ram_.Byte(address, dbg::TRamImage::kImage), 2, 16, QChar('0')).toUpper();
      case Qt::ForegroundRole: return QColor(ram_.Differs(address) ? Qt::red : Qt::blue);
      case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
      default: return {};
    }
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int address = index.column() > 0 ? ram_.CellAddress(index.row(), index.column() - 1) : -1;
    if (address >= 0 && ram_.Valid(address) && ram_.CanEdit()) flags |= Qt::ItemIsEditable;
    return flags;
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || index.column() == 0) return false;
    bool ok = false;
    const uint value8 = value.toString().trimmed().toUInt(&ok, 16);
    const int address = ram_.CellAddress(index.row(), index.column() - 1);
    if (!ok || value8 > 0xFF || address < 0) return false;
    bool written = false;
    RunHandler([&] { written = ram_.EditByte(address, uint8_t(value8)); });
    return written;
  }
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  dbg::TRamImage& ram_;
};

namespace {

// Two hexadecimal digits.
class ByteDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* edit = new QLineEdit(parent);
    edit->setInputMask("HH");
    edit->setAlignment(Qt::AlignCenter);
    return edit;
  }
};

}  // namespace

TDebugFormRAM::TDebugFormRAM(dbg::TRamImage& ram, IDebugWindowHost& host)
    : TDebugDockForm("RAM", "TDebugFormRAM", host), ram_(ram) {
  auto* panel = new QWidget(this);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* bar = new QHBoxLayout;
  autoRead_ = new QCheckBox("Auto Read", panel);
  autoRead_->setObjectName("CheckBoxAutoRead");
  autoRead_->setChecked(true);
  refresh_ = new QPushButton("Refresh", panel);
  refresh_->setObjectName("RzToolbarButton1");
  bar->addWidget(autoRead_);
  bar->addWidget(refresh_);
  bar->addStretch();
  layout->addLayout(bar);
  table_ = new QTableView(panel);
  table_->setObjectName("ramtable");
  model_ = new RamTableModel(ram_, table_);
  table_->setModel(model_);
  table_->setItemDelegate(new ByteDelegate(table_));
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(18);
  table_->horizontalHeader()->setDefaultSectionSize(25);
  table_->horizontalHeader()->setMinimumSectionSize(20);
  table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
  layout->addWidget(table_, 1);
  setWidget(panel);
  connect(autoRead_, &QCheckBox::toggled, this, [this](bool on) { ram_.autoRead = on; });
  connect(refresh_, &QPushButton::clicked, this, [this] { RunHandler([this] { ram_.ReadAllRam(true); }); });
  ram_.Changed = [this] {
    model_->Reset();
    table_->setColumnWidth(0, 40);
    autoRead_->setChecked(ram_.autoRead);
  };
  ram_.BusyCursor = [](bool busy) {
    busy ? QApplication::setOverrideCursor(Qt::WaitCursor) : QApplication::restoreOverrideCursor();
  };
  ram_.Changed();
}

TDebugFormRAM::~TDebugFormRAM() {
  ram_.Changed = nullptr;
  ram_.BusyCursor = nullptr;
}

void TDebugFormRAM::RefreshDebugView() { ram_.Refresh(); }

bool TDebugFormRAM::ActivateSession() { return ram_.ActivateSession() && TDebugDockForm::ActivateSession(); }

bool TDebugFormRAM::DeactivateSession() {
  ram_.DeactivateSession();
  return TDebugDockForm::DeactivateSession();
}

bool TDebugFormRAM::LoadWindowSettings(plat::IniFile& ini) {
  ram_.LoadSettings(ini);
  return true;
}

bool TDebugFormRAM::SaveWindowSettings(plat::IniFile& ini) {
  ram_.SaveSettings(ini);
  return true;
}

void TDebugFormRAM::resizeEvent(QResizeEvent* event) {
  TDebugDockForm::resizeEvent(event);
  ram_.SetWindowWidth(event->size().width());
}

}  // namespace dbgqt
