/*
 * Lets the user edit one debugger interface through Qt widgets while an IcdFrame model holds the
 * data. The constructor builds the page and wires it up. Buttons run model commands, mostly
 * through Act, and a table edit goes straight to the model. Text fields are copied over together
 * by Collect, and Refresh rewrites the widgets from the model. Refresh sets filling_ while it
 * works, so that handlers set off by its own writes return at once.
 */
#include "mvicd_frame.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "mvqt.h"
#include "utility.h"

namespace mv {

// The model is held by reference and must outlive the view. Widgets are children of the view, so
// Qt deletes them with it.
IcdFrameView::IcdFrameView(IcdFrame& model, QWidget* parent) : FrameView(parent), model_(model) {
  setObjectName("fmvicd");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  toolbar_ = MakeEntryToolbar(this, "icd_name");
  layout->addWidget(toolbar_.bar);
  connect(toolbar_.copy, &QAction::triggered, this, [this] { Act([this] { model_.CopyInterface(); }); });
  connect(toolbar_.remove, &QAction::triggered, this, [this] { Act([this] { model_.AskDelete(); }); });
  connect(toolbar_.rename, &QAction::triggered, this, [this] { Act([this] { model_.Rename(); }); });
  connect(toolbar_.save, &QAction::triggered, this, [this] { Act([this] { model_.Save(); }); });
  connect(toolbar_.help, &QAction::triggered, this, [this] { model_.ShowHelp(); });

  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  auto* debugger = new QGroupBox("Debugger", this);
  auto* d = new QGridLayout(debugger);
  start_ = Field("debug_start", 6);
  size_ = Field("debug_size", 4);
  unit1_ = new QLabel(this);
  unit2_ = new QLabel(this);
  // A flat button takes the place of a label here because QLabel has no clicked signal, and a
  // click must run SizeFromStart.
  auto* sizeLabel = new QPushButton("Size:", this);
  sizeLabel->setFlat(true);
  sizeLabel->setObjectName("Label2");
  load_ = new QPushButton("Load from HEX file", this);
  bytes_ = new QLabel(this);
  bytes_->setObjectName("byteslab");
  date_ = new QLabel(this);
  date_->setObjectName("DateLab");
  d->addWidget(new QLabel("Start Address:", this), 0, 0);
  d->addWidget(start_, 0, 1);
  d->addWidget(unit1_, 0, 2);
  d->addWidget(sizeLabel, 1, 0);
  d->addWidget(size_, 1, 1);
  d->addWidget(unit2_, 1, 2);
  d->addWidget(load_, 2, 0, 1, 3);
  d->addWidget(new QLabel("Last Load:", this), 3, 0);
  d->addWidget(bytes_, 3, 1);
  d->addWidget(date_, 4, 0, 1, 3);
  left->addWidget(debugger);
  auto* reserved = new QGroupBox("Reserved", this);
  auto* r = new QGridLayout(reserved);
  romStart_ = Field("rrstart", 8);
  romEnd_ = Field("rromend", 8);
  ramStart_ = Field("ramstart", 4);
  ramEnd_ = Field("ramend", 4);
  // Both forms of the RAM reservation are built, the cell table and the start/end pair; Refresh
  // shows the one that fits the interface's width.
  ramLabel_ = new QLabel("RAM:", this);
  ramStartLabel_ = new QLabel("RAM Start:", this);
  ramEndLabel_ = new QLabel("RAM End:", this);
  ram_ = new QTableWidget(int(kx::TIcdRecord::kRamSlotCount), 1, this);
  ram_->setObjectName("rramtable");
  ram_->horizontalHeader()->hide();
  ram_->verticalHeader()->hide();
  ram_->verticalHeader()->setDefaultSectionSize(18);
  ram_->setFixedWidth(80);
  r->addWidget(new QLabel("ROM Start:", this), 0, 0);
  r->addWidget(romStart_, 0, 1);
  r->addWidget(new QLabel("ROM End:", this), 1, 0);
  r->addWidget(romEnd_, 1, 1);
  r->addWidget(ramLabel_, 2, 0, Qt::AlignTop);
  r->addWidget(ram_, 2, 1);
  r->addWidget(ramStartLabel_, 3, 0);
  r->addWidget(ramStart_, 3, 1);
  r->addWidget(ramEndLabel_, 4, 0);
  r->addWidget(ramEnd_, 4, 1);
  left->addWidget(reserved, 1);
  columns->addLayout(left);

  auto* readBox = new QGroupBox("Read Algorithm", this);
  auto* rl = new QGridLayout(readBox);
  // The model counts its headings as row 0, so this table has one row less: view row r is model
  // row r + 1 in every call below.
  read_ = new QTableWidget(IcdFrame::kReadRows - 1, 4, this);
  read_->setObjectName("dnrtable");
  read_->setHorizontalHeaderLabels({"Start", "Len", "How", ""});
  read_->verticalHeader()->setDefaultSectionSize(22);
  read_->setColumnWidth(0, 60);
  read_->setColumnWidth(1, 40);
  read_->setColumnWidth(2, 130);
  read_->setColumnWidth(3, 60);
  w_ = Field("waddress", 4);
  auto* plus = new QPushButton("+", this);
  auto* minus = new QPushButton("-", this);
  rl->addWidget(read_, 0, 0, 1, 4);
  rl->addWidget(new QLabel("W", this), 1, 0);
  rl->addWidget(w_, 1, 1);
  rl->addWidget(plus, 1, 2);
  rl->addWidget(minus, 1, 3);
  columns->addWidget(readBox, 1);

  auto* right = new QVBoxLayout;
  auto* chipsBox = new QGroupBox("Chips:", this);
  auto* cl = new QVBoxLayout(chipsBox);
  chips_ = new QListWidget(this);
  chips_->setObjectName("chiplist");
  cl->addWidget(chips_);
  right->addWidget(chipsBox, 1);
  auto* fusesBox = new QGroupBox("Forced Fuses", this);
  auto* fl = new QVBoxLayout(fusesBox);
  // Not made by Field: it has no digit limit and does not call Collect when editing ends, so its
  // text reaches the model only when Collect runs for another reason.
  fuses_ = new QLineEdit(this);
  fuses_->setObjectName("ffuses");
  fl->addWidget(fuses_);
  right->addWidget(fusesBox);
  changed_ = new QLabel(this);
  changed_->setObjectName("lchanged");
  right->addWidget(changed_);
  columns->addLayout(right);
  layout->addLayout(columns, 1);

  connect(sizeLabel, &QPushButton::clicked, this, [this] { Act([this] { model_.SizeFromStart(); }); });
  connect(load_, &QPushButton::clicked, this, [this] {
    kx::FileDialogRequest request;
    request.title = "Load from HEX file";
    request.filter = "HEX files|*.hex";
    std::string path;
    // A cancelled dialog leaves the model untouched. The path is captured by reference, which
    // relies on Act running the callback before it returns.
    if (kx::AskFileName(request, path)) Act([this, &path] { model_.LoadHex(path); });
  });
  // Without a current cell currentRow() is -1, so the model is handed row 0, its headings row.
  connect(plus, &QPushButton::clicked, this, [this] { Act([this] { model_.InsertSlot(read_->currentRow() + 1); }); });
  connect(minus, &QPushButton::clicked, this, [this] { Act([this] { model_.RemoveSlot(read_->currentRow() + 1); }); });
  // cellChanged also fires when Refresh puts items in, hence the filling_ test. Refresh runs after
  // a refusal too, so the cell goes back to the model's value.
  connect(ram_, &QTableWidget::cellChanged, this, [this](int row, int) {
    if (filling_) return;
    std::string error;
    if (!model_.SetRamCell(row, Bytes(ram_->item(row, 0)->text()), error)) kx::ShowErrorDialog(error);
    Refresh();
  });
  connect(read_, &QTableWidget::cellChanged, this, [this](int row, int column) {
    // Column 2 holds a combo box with its own handler, so no text is taken from that column here.
    if (filling_ || column == 2) return;
    std::string error;
    // A refusal with an empty error is silent: no dialog appears, and Refresh just restores the
    // cell.
    if (!model_.SetReadCell(row + 1, column, Bytes(read_->item(row, column)->text()), error) && !error.empty())
      kx::ShowErrorDialog(error);
    Refresh();
  });
}

// Any field that finishes editing collects all of them, so none may do so before the constructor
// has created every field that Collect reads.
QLineEdit* IcdFrameView::Field(const char* object, int digits) {
  auto* field = new QLineEdit(this);
  field->setObjectName(object);
  field->setMaxLength(digits);
  field->setMaximumWidth(90);
  connect(field, &QLineEdit::editingFinished, this, [this] { Collect(); });
  return field;
}

// Copies raw text only; nothing is parsed or checked here. The interface name is not among the
// fields, since Refresh only displays it.
void IcdFrameView::Collect() {
  if (filling_) return;
  model_.debugStart = Bytes(start_->text());
  model_.debugSize = Bytes(size_->text());
  model_.romStart = Bytes(romStart_->text());
  model_.romEnd = Bytes(romEnd_->text());
  model_.ramStart = Bytes(ramStart_->text());
  model_.ramEnd = Bytes(ramEnd_->text());
  model_.wAddress = Bytes(w_->text());
  model_.forcedFuses = Bytes(fuses_->text());
}

// An early return added to this method would have to clear filling_ first, otherwise later edits
// in the fields and tables would be ignored.
void IcdFrameView::Refresh() {
  filling_ = true;
  toolbar_.name->setText(Latin1(model_.icdName));
  start_->setText(Latin1(model_.debugStart));
  size_->setText(Latin1(model_.debugSize));
  romStart_->setText(Latin1(model_.romStart));
  romEnd_->setText(Latin1(model_.romEnd));
  ramStart_->setText(Latin1(model_.ramStart));
  ramEnd_->setText(Latin1(model_.ramEnd));
  w_->setText(Latin1(model_.wAddress));
  fuses_->setText(Latin1(model_.forcedFuses));
  unit1_->setText(Latin1(model_.UnitLabel()));
  unit2_->setText(Latin1(model_.UnitLabel()));
  bytes_->setText(Latin1(model_.BytesLabel()));
  date_->setText(Latin1(model_.LoadDateLabel()));
  changed_->setText(Latin1(model_.ChangedLabel()));
  const bool wide = model_.Wide();
  // A 16-bit interface reserves RAM as one start/end range, others as a table of single cells.
  // Hiding a focused field can end its editing, which Collect ignores while filling_ is set.
  for (QWidget* w : {static_cast<QWidget*>(ram_), static_cast<QWidget*>(ramLabel_)}) w->setVisible(!wide);
  for (QWidget* w : {static_cast<QWidget*>(ramStart_), static_cast<QWidget*>(ramEnd_),
                     static_cast<QWidget*>(ramStartLabel_), static_cast<QWidget*>(ramEndLabel_)})
    w->setVisible(wide);
  // setItem takes ownership and deletes the item it replaces, so fresh items on each pass do not
  // pile up.
  for (int r = 0; r < ram_->rowCount(); ++r) ram_->setItem(r, 0, new QTableWidgetItem(Latin1(model_.RamCellText(r))));
  for (int r = 0; r < read_->rowCount(); ++r) {
    for (int c : {0, 1, 3}) {
      auto* item = new QTableWidgetItem(Latin1(model_.ReadCellText(r + 1, c)));
      if (model_.ReadCellWhite(r + 1, c)) item->setForeground(Qt::white);
      read_->setItem(r, c, item);
    }
    // Combo boxes are created on the first pass and reused later. The handler captures r, which
    // stays correct because rows are never added to or removed from the widget itself.
    auto* how = qobject_cast<QComboBox*>(read_->cellWidget(r, 2));
    if (!how) {
      how = new QComboBox(read_);
      for (const std::string& m : ReadMethods()) how->addItem(Latin1(m));
      read_->setCellWidget(r, 2, how);
      // activated is emitted for a user's choice but not for setCurrentText, so this handler needs
      // no filling_ test.
      connect(how, &QComboBox::activated, this, [this, r](int index) {
        std::string error;
        model_.SetReadCell(r + 1, 2, ReadMethods()[size_t(index)], error);
        Refresh();
      });
    }
    const QString method = Latin1(model_.ReadCellText(r + 1, 2));
    if (how->findText(method) < 0) how->addItem(method);
    how->setCurrentText(method);
  }
  chips_->clear();
  for (const std::string& chip : model_.chips) chips_->addItem(Latin1(chip));
  filling_ = false;
}

}  // namespace mv
