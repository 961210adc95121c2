/*
 * Builds the widgets that edit one part and keeps them in step with a PartEditor, which holds the
 * data. Refresh copies the editor's state into the widgets; the signal handlers and the two table
 * models carry each edit back to the editor. While Refresh runs, filling_ is true, and the
 * handlers that write to the editor then do nothing, so filling a widget is not taken for an edit.
 * The family buttons, the RAM map and the bank table exist only when the editor is an EditDevice,
 * so code that touches them needs device_ to be set.
 */
#include "mvpart_frame.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "mvedit.h"
#include "mvgrid_widget.h"
#include "mvqt.h"
#include "mvtoolbar.h"
#include "utility.h"

namespace mv {

// A table of cells that the user types into; the model refuses what does
// not fit, with a message.
class CellTableModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  // Hands the typed text to Store as Latin-1 bytes. After a refusal no dataChanged goes out, and
  // the view goes on showing what data() reads from the editor.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole) return false;
    std::string error;
    if (!Store(index.row(), index.column(), Bytes(value.toString()), error)) {
      kx::ShowErrorDialog(error);
      return false;
    }
    emit dataChanged(index, index);
    return true;
  }
  // The base class makes cells enabled and selectable but not editable; without the added flag the
  // view would open no input field on a cell.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
  }
  // The models keep no copy of the cells, so a reset is enough to make the view ask for the row
  // count and the texts again. It is needed whenever the editor's data changed other than through
  // setData.
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 protected:
  virtual bool Store(int row, int column, const std::string& text, std::string& error) = 0;
};

// The fuse table: rows 1.. are the entries, columns name, mask, value, word.
class FuseTableModel : public CellTableModel {
 public:
  FuseTableModel(PartEditor& editor, QObject* parent) : CellTableModel(parent), editor_(editor) {}
  // A valid parent means a cell, and cells of a flat table have no children, hence 0. The number
  // of rows is asked from the editor each time and can differ from part to part.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : editor_.FuseTableRows(); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // The view counts rows from 0 and the editor's entries from 1, so view row 0 reads entry 1.
    // Store and the row headings make the same shift.
    return Latin1(editor_.FuseCellText(index.row() + 1, index.column()));
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    static const char* const kHeadings[] = {"#FUSES id", "Mask", "Value", "CW"};
    if (orientation == Qt::Horizontal) return section >= 0 && section < 4 ? kHeadings[section] : "";
    return section + 1;
  }

 protected:
  bool Store(int row, int column, const std::string& text, std::string& error) override {
    return editor_.SetFuseCell(row + 1, column, text, error);
  }

 private:
  PartEditor& editor_;
};

// The RAM map: 32 rows of 16 addresses, two hexadecimal digits each.
class RamTableModel : public CellTableModel {
 public:
  RamTableModel(EditDevice& editor, QObject* parent) : CellTableModel(parent), editor_(editor) {}
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 32; }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 16; }
  QVariant data(const QModelIndex& index, int role) const override {
    // Row 2, column 5 is address 2 * 16 + 5 = 37, hexadecimal 25; the last cell, row 31, column
    // 15, is 1FF. Store must use the same formula.
    const unsigned address = unsigned(index.row() * 16 + index.column());
    if (role == Qt::DisplayRole || role == Qt::EditRole) return Latin1(editor_.RamCellText(address));
    if (role == Qt::BackgroundRole) {
      // An empty QVariant for a normal cell leaves the view's own background in place.
      switch (editor_.RamCellColour(address)) {
        case EditDevice::CellColour::Red: return QColor(Qt::red);
        case EditDevice::CellColour::Yellow: return QColor(Qt::yellow);
        case EditDevice::CellColour::Normal: return {};
      }
    }
    return {};
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return QString::number(section, 16).toUpper();
    // The heading is the row's first address in at least three hexadecimal digits: row 1 gives
    // "010:", row 18 gives "120:".
    return QString("%1:").arg(section * 16, 3, 16, QChar('0')).toUpper();
  }

 protected:
  bool Store(int row, int column, const std::string& text, std::string& error) override {
    return editor_.SetRamCell(unsigned(row * 16 + column), text, error);
  }

 private:
  EditDevice& editor_;
};

// The cast chooses the form: for an editor that is not an EditDevice, device_ is null, the family
// box and the RAM area are not built, and their pointers stay null, also for callers of the
// accessors.
PartFrame::PartFrame(PartEditor& editor, QWidget* parent)
    : FrameView(parent), editor_(editor), device_(dynamic_cast<EditDevice*>(&editor)) {
  QWidget* toolbar = BuildToolbar();
  auto* left = new QVBoxLayout;
  if (device_) left->addWidget(BuildFamily());
  // The grid has to exist before BuildRam runs, because that connects to the grid's itemChanged
  // signal.
  grid_ = new GridView(this);
  grid_->setObjectName("Grid1");
  grid_->setFixedWidth(274);
  left->addWidget(grid_, 1);

  auto* middle = new QVBoxLayout;
  middle->addWidget(BuildPorts());
  fuses_ = new QTableView(this);
  fuses_->setObjectName("OvcTable1");
  fuseModel_ = new FuseTableModel(editor_, this);
  fuses_->setModel(fuseModel_);
  fuses_->verticalHeader()->setDefaultSectionSize(18);
  // Column widths can be set only after setModel, since the header has no columns before it.
  fuses_->setColumnWidth(0, 110);
  middle->addWidget(fuses_, 1);

  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel("Errata", this));
  errata_ = new QListWidget(this);
  errata_->setObjectName("errata");
  right->addWidget(errata_, 1);
  right->addWidget(new QLabel("Interrupts", this));
  interrupts_ = new QListWidget(this);
  interrupts_->setObjectName("intchecks");
  right->addWidget(interrupts_, 1);
  if (device_) right->addWidget(BuildRam());
  obsolete_ = new QCheckBox("Obsolete", this);
  obsolete_->setObjectName("IS_OBSOLETE");
  right->addWidget(obsolete_);
  changed_ = new QLabel(this);
  changed_->setObjectName("lchanged");
  created_ = new QLabel(this);
  created_->setObjectName("lcreated");
  right->addWidget(changed_);
  right->addWidget(created_);

  auto* columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addLayout(middle, 1);
  columns->addLayout(right, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(toolbar);
  layout->addLayout(columns, 1);

  // The row in the list is the index of the flag, so the list must keep the order of ErrataItems.
  // Setting a check state from code emits this signal too, hence the filling_ test.
  connect(errata_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (!filling_) editor_.Errata().at(size_t(errata_->row(item))) = item->checkState() == Qt::Checked;
  });
  connect(interrupts_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const size_t row = size_t(interrupts_->row(item));
    // There may be more names than flags; FillChecks shows such a row unticked, and a tick on it
    // is dropped here instead of writing past the end.
    if (!filling_ && row < editor_.InterruptChecks().size())
      editor_.InterruptChecks()[row] = item->checkState() == Qt::Checked;
  });
  connect(obsolete_, &QCheckBox::toggled, this, [this](bool on) {
    if (!filling_) editor_.Obsolete() = on;
  });
}

QWidget* PartFrame::BuildToolbar() {
  const EntryToolbar t = MakeEntryToolbar(this, "Device_name");
  QToolBar* bar = t.bar;
  copy_ = t.copy;
  delete_ = t.remove;
  rename_ = t.rename;
  save_ = t.save;
  help_ = t.help;
  name_ = t.name;
  dataSheet_ = new QToolButton(this);
  dataSheet_->setObjectName("Image1");
  dataSheet_->setIcon(ThemeIcon("application-pdf", QStyle::SP_FileIcon));
  dataSheet_->setToolTip("Data sheet");
  bar->addWidget(dataSheet_);
  // Copy, delete, rename and save run through Act; help and the data sheet call the editor
  // directly.
  connect(copy_, &QAction::triggered, this, [this] { Act([this] { editor_.CopyPart(); }); });
  connect(delete_, &QAction::triggered, this, [this] { Act([this] { editor_.AskDelete(); }); });
  connect(rename_, &QAction::triggered, this, [this] { Act([this] { editor_.Rename(); }); });
  connect(save_, &QAction::triggered, this, [this] { Act([this] { editor_.Save(); }); });
  connect(help_, &QAction::triggered, this, [this] { editor_.ShowHelp(); });
  connect(dataSheet_, &QToolButton::clicked, this, [this] { editor_.OpenDataSheet(); });
  return bar;
}

// Needs device_ to be set. Each button's id is the number the editor knows it by, not its place on
// the form, and Refresh finds the buttons by that id.
QWidget* PartFrame::BuildFamily() {
  auto* box = new QGroupBox("Opcode", this);
  auto* layout = new QGridLayout(box);
  family_ = new QButtonGroup(box);
  // Shown in the order of the form; the ids are the child positions.
  constexpr int kShownOrder[EditDevice::kButtons] = {0, 1, 2, 3, 6, 7, 4, 5};
  // The place k and the id differ in the second row: k = 4 puts button 6 at row 1, column 0, and k
  // = 6 puts button 4 at row 1, column 2.
  for (int k = 0; k < EditDevice::kButtons; ++k) {
    auto* button = new QRadioButton(Latin1(device_->ButtonCaption(kShownOrder[k])), box);
    family_->addButton(button, kShownOrder[k]);
    layout->addWidget(button, k / 4, k % 4);
  }
  connect(family_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    // A change of choice emits the signal twice, for the button going off and for the one going
    // on; only the second is passed to the editor.
    if (filling_ || !on) return;
    device_->CheckButton(id);
    RefreshLayout();
  });
  return box;
}

QWidget* PartFrame::BuildPorts() {
  auto* box = new QGroupBox("I/O Ports", this);
  auto* layout = new QGridLayout(box);
  layout->setVerticalSpacing(1);
  // The ruler names the bits with the highest on the left, and the fixed-width font keeps each
  // digit above its bit in the fields.
  const bool wide = editor_.PortBits() == 16;
  auto* ruler = new QLabel(wide ? "FEDCBA9876543210" : "76543210", box);
  ruler->setFont(QFont("Monospace"));
  layout->addWidget(ruler, 0, 1);
  for (size_t p = 0; p < kPortPositions.size(); ++p) {
    layout->addWidget(new QLabel(QString(kPortLetters[p]), box), int(p) + 1, 0);
    auto* field = new QLineEdit(box);
    field->setFont(QFont("Monospace"));
    field->setFixedWidth(wide ? 150 : 90);
    // The pattern also accepts short and empty texts, so editingFinished fires for them as well
    // and SetPortText decides what they mean.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(wide ? "[01]{0,16}" : "[01]{0,8}"), field));
    layout->addWidget(field, int(p) + 1, 1);
    // The port index and the field are captured by value, because the handler runs long after the
    // loop has ended.
    connect(field, &QLineEdit::editingFinished, this, [this, p, field] {
      std::string error;
      if (!filling_ && !editor_.SetPortText(p, Bytes(field->text()), error)) kx::ShowErrorDialog(error);
    });
    // The position in ports_ equals the port index p, which Refresh and portField rely on.
    ports_.push_back(field);
  }
  return box;
}

// Needs device_ and grid_. The map and the bank table are both made here, and RefreshLayout shows
// at most one of them.
QWidget* PartFrame::BuildRam() {
  auto* box = new QWidget(this);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  ramLabel_ = new QLabel("RAM", box);
  layout->addWidget(ramLabel_);
  ram_ = new QTableView(box);
  ram_->setObjectName("OvcTable2");
  ramModel_ = new RamTableModel(*device_, this);
  ram_->setModel(ramModel_);
  ram_->horizontalHeader()->setDefaultSectionSize(24);
  ram_->verticalHeader()->setDefaultSectionSize(18);
  ram_->setMinimumHeight(160);
  layout->addWidget(ram_);
  banks_ = new QTableWidget(1, 16, box);
  banks_->setObjectName("OvcTable3");
  banks_->horizontalHeader()->setDefaultSectionSize(24);
  banks_->verticalHeader()->hide();
  banks_->setFixedHeight(52);
  for (int b = 0; b < 16; ++b) {
    banks_->setHorizontalHeaderItem(b, new QTableWidgetItem(QString::number(b, 16).toUpper()));
    auto* item = new QTableWidgetItem;
    // Without the editable flag the user can tick a bank but not type into its cell.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    banks_->setItem(0, b, item);
  }
  layout->addWidget(banks_);
  legend_ = new QLabel(box);
  legend_->setObjectName("Label21");
  layout->addWidget(legend_);
  // Connected after the cells are in place, so building them writes nothing to the editor.
  connect(banks_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!filling_) device_->Banks().at(size_t(item->column())) = item->checkState() == Qt::Checked;
  });
  // The map's texts and colours are read again after each change in the property grid. The handler
  // only resets the view, so it does not test filling_.
  connect(grid_, &QTreeWidget::itemChanged, this, [this] { ramModel_->Reset(); });
  return box;
}

// Entry i of names goes with entry i of checks, and a missing check counts as unticked. An item
// joins the list before its state is set, which emits itemChanged, so the caller must have
// filling_ set.
void PartFrame::FillChecks(QListWidget* list, const std::vector<std::string>& names, const std::vector<bool>& checks) {
  list->clear();
  for (size_t i = 0; i < names.size(); ++i) {
    auto* item = new QListWidgetItem(Latin1(names[i]), list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(i < checks.size() && checks[i] ? Qt::Checked : Qt::Unchecked);
  }
}

void PartFrame::RefreshLayout() {
  if (!device_) return;
  const EditDevice::RamView view = device_->Layout();
  ramLabel_->setVisible(view != EditDevice::RamView::None);
  ram_->setVisible(view == EditDevice::RamView::Map);
  banks_->setVisible(view == EditDevice::RamView::Banks);
  legend_->setText(Latin1(device_->Legend()));
  grid_->setMinimumHeight(device_->GridHeight());
}

// The flag must be cleared on every way out: a return added in the middle would leave it set, and
// later edits would no longer reach the editor.
void PartFrame::Refresh() {
  filling_ = true;
  name_->setText(Latin1(editor_.NameLabel()));
  grid_->Show(&editor_.grid());
  for (size_t p = 0; p < ports_.size(); ++p) ports_[p]->setText(Latin1(editor_.PortText(p)));
  fuseModel_->Reset();
  const auto& errata = editor_.Errata();
  FillChecks(errata_, editor_.ErrataItems(), std::vector<bool>(errata.begin(), errata.end()));
  FillChecks(interrupts_, editor_.InterruptNames(), editor_.InterruptChecks());
  obsolete_->setChecked(editor_.Obsolete());
  changed_->setText(Latin1(editor_.ChangedLabel()));
  created_->setText(Latin1(editor_.CreatedLabel()));
  if (device_) {
    for (int b = 0; b < EditDevice::kButtons; ++b) {
      QAbstractButton* button = family_->button(b);
      button->setText(Latin1(device_->ButtonCaption(b)));
      button->setEnabled(device_->ButtonEnabled(b));
    }
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted while
    // all are cleared. A negative CheckedButton then leaves none chosen.
    family_->setExclusive(false);
    for (QAbstractButton* button : family_->buttons()) button->setChecked(false);
    family_->setExclusive(true);
    if (device_->CheckedButton() >= 0) family_->button(device_->CheckedButton())->setChecked(true);
    ramModel_->Reset();
    for (int b = 0; b < 16; ++b)
      banks_->item(0, b)->setCheckState(device_->Banks()[size_t(b)] ? Qt::Checked : Qt::Unchecked);
    // Called directly because the button handler, which otherwise does it, returns early while
    // filling_ is set.
    RefreshLayout();
  }
  filling_ = false;
}

}  // namespace mv
