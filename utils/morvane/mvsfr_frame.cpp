/*
 * Shows the register model as a grid and turns clicks, menu entries and keys into calls on it. The
 * frame keeps no register data: Refresh reads the headings, cells, shading and hints from the
 * model, and a flag set meanwhile stops the grid's own signals from going back as user input. The
 * model reaches the search dialog through a callback registered in the frame's constructor;
 * picking another name there ends the dialog with a result of its own, and the next Run fills it
 * afresh. The header dialog edits a generator owned by the frame, copying the fields back before
 * it generates.
 */
#include "mvsfr_frame.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "kx_dirs.h"
#include "mvprint.h"
#include "mvqt.h"
#include "utility.h"

namespace mv {

namespace {

// Differs from QDialog::Rejected (0) and QDialog::Accepted (1), so Run can tell the three endings
// apart.
constexpr int kRetry = 2;  // the dialog's result for a new combo name
const QColor kSilver(192, 192, 192);

}  // namespace

// ---- Find ------------------------------------------------------------------

FindDialogView::FindDialogView(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Find");
  setObjectName("Fmvradio");
  auto* layout = new QVBoxLayout(this);
  combo_ = new QComboBox(this);
  combo_->setObjectName("ComboBox");
  combo_->setEditable(false);
  layout->addWidget(combo_);
  auto* box = new QWidget(this);
  box->setObjectName("radio");
  choices_ = new QVBoxLayout(box);
  layout->addWidget(box);
  radio_ = new QButtonGroup(this);
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  layout->addWidget(ok, 0, Qt::AlignRight);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // textActivated comes from a choice by the user, not from setCurrentText, so Fill can select a
  // name without closing the dialog.
  connect(combo_, &QComboBox::textActivated, this, [this](const QString&) { done(kRetry); });
}

// Rebuilds the contents for each Run, since one view serves many searches. Three choices get
// buttons with the ids 0, 1 and 2, the same indexes that Run hands back as the choice.
void FindDialogView::Fill(const FindDialog& dialog) {
  combo_->clear();
  for (const std::string& n : dialog.names) combo_->addItem(Latin1(n));
  combo_->setCurrentText(Latin1(dialog.name));
  // buttons() returns a copy of the list, so taking buttons out of the group does not disturb the
  // loop; deleting a button also removes it from the layout.
  for (QAbstractButton* b : radio_->buttons()) {
    radio_->removeButton(b);
    delete b;
  }
  for (size_t i = 0; i < dialog.choices.size(); ++i) {
    auto* button = new QRadioButton(Latin1(dialog.choices[i]), this);
    radio_->addButton(button, int(i));
    choices_->addWidget(button);
  }
  // An index outside the choices has no button. Nothing is checked then, and checkedId() in Run
  // gives -1 unless the user picks a button.
  if (radio_->button(dialog.choice)) radio_->button(dialog.choice)->setChecked(true);
}

FindResult FindDialogView::Run(FindDialog& dialog) {
  Fill(dialog);
  const int result = exec();
  if (result == kRetry) {
    // On a retry just the name goes back; the choice keeps the value it came with, whichever
    // button was checked.
    dialog.name = Bytes(combo_->currentText());
    return FindResult::Retry;
  }
  if (result != QDialog::Accepted) return FindResult::Cancel;
  dialog.choice = radio_->checkedId();
  return FindResult::Ok;
}

// ---- Generate Register Defines ----------------------------------------------

HeaderDialog::HeaderDialog(HeaderGenerator& generator, const RegisterFrame& frame, QWidget* parent)
    : QDialog(parent), generator_(generator), frame_(frame) {
  setWindowTitle("Generate Register Defines");
  setObjectName("fmvgenreg");
  auto* form = new QFormLayout(this);
  ofile_ = new QLineEdit(Latin1(generator_.ofile), this);
  auto* browse = new QPushButton("Browse...", this);
  browse->setObjectName("ofileBrowse");
  auto* file = new QHBoxLayout;
  file->addWidget(ofile_);
  file->addWidget(browse);
  form->addRow("File:", file);
  connect(browse, &QPushButton::clicked, this, [this] {
    // The typed name goes to the generator first, so that Browse works from it and setText does
    // not bring back an older one.
    generator_.ofile = Bytes(ofile_->text());
    generator_.Browse();
    ofile_->setText(Latin1(generator_.ofile));
  });
  auto check = [this, form](const char* caption, bool on) {
    auto* box = new QCheckBox(caption, this);
    box->setChecked(on);
    form->addRow(box);
    return box;
  };
  dobyte_ = check("Bye identifiers", generator_.dobyte);
  dobit_ = check("Bit identifiers", generator_.dobit);
  combine_ = check("Combine Low/High byte registers into one int16", generator_.combine);
  prefixbyte_ = new QLineEdit(Latin1(generator_.prefixbyte), this);
  form->addRow("Byte Prefix:", prefixbyte_);
  prefixbit_ = new QLineEdit(Latin1(generator_.prefixbit), this);
  form->addRow("Bit Prefix:", prefixbit_);
  bitwantsbyte_ = check("Add byte name to prefix", generator_.bitwantsbyte);
  cats_ = new QListWidget(this);
  cats_->setObjectName("cats");
  // Item i stands for cats[i]. Collect finds a category by this position, not by its text, so the
  // list must not be sorted or filtered.
  for (const auto& [category, on] : generator_.cats) {
    auto* item = new QListWidgetItem(Latin1(category), cats_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  form->addRow(cats_);
  auto* generate = new QPushButton("Generate", this);
  generate->setObjectName("Button1");
  form->addRow(generate);
  connect(generate, &QPushButton::clicked, this, &HeaderDialog::Generate);
}

void HeaderDialog::Collect() {
  generator_.ofile = Bytes(ofile_->text());
  generator_.dobyte = dobyte_->isChecked();
  generator_.dobit = dobit_->isChecked();
  generator_.combine = combine_->isChecked();
  generator_.prefixbyte = Bytes(prefixbyte_->text());
  generator_.prefixbit = Bytes(prefixbit_->text());
  generator_.bitwantsbyte = bitwantsbyte_->isChecked();
  for (int i = 0; i < cats_->count() && size_t(i) < generator_.cats.size(); ++i)
    generator_.cats[size_t(i)].second = cats_->item(i)->checkState() == Qt::Checked;
}

// Collects first, so the generator works with what the fields show now. Success closes the dialog;
// a failure with an empty `error` leaves it open without a message.
void HeaderDialog::Generate() {
  Collect();
  std::string error;
  if (generator_.Generate(frame_, error)) {
    accept();
    return;
  }
  if (!error.empty()) kx::ShowErrorDialog(error);  // the dialog stays open
}

// ---- the frame ----------------------------------------------------------------

SfrFrame::SfrFrame(RegisterFrame& model, QWidget* parent) : FrameView(parent), model_(model) {
  setObjectName("fmvsfr1");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(this);
  bar->setObjectName("VToolBar");
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  name_ = new QLabel(this);
  name_->setObjectName("device_name");
  QFont f = name_->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 2);
  name_->setFont(f);
  name_->setMinimumWidth(150);
  bar->addWidget(name_);
  QStyle* style = QApplication::style();
  include_ =
      bar->addAction(QIcon::fromTheme("document-new", style->standardIcon(QStyle::SP_FileIcon)), "Make Include file");
  print_ =
      bar->addAction(QIcon::fromTheme("document-print", style->standardIcon(QStyle::SP_DialogSaveButton)), "Print");
  search_ =
      bar->addAction(QIcon::fromTheme("edit-find", style->standardIcon(QStyle::SP_FileDialogContentsView)), "Search");
  copy_ = bar->addAction(QIcon::fromTheme("edit-copy", style->standardIcon(QStyle::SP_FileLinkIcon)), "Copy");
  copy_->setEnabled(false);
  dataSheet_ =
      bar->addAction(QIcon::fromTheme("x-office-document", style->standardIcon(QStyle::SP_FileIcon)), "Data Sheet");
  layout->addWidget(bar);

  table_ = new QTableWidget(this);
  table_->setObjectName("table");
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(20);
  table_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setContextMenuPolicy(Qt::ActionsContextMenu);
  table_->installEventFilter(this);
  find_ = new QAction("Find chips with", this);
  change_ = new QAction("Change Field", this);
  table_->addAction(find_);
  table_->addAction(change_);
  layout->addWidget(table_, 1);
  findDialog_ = new FindDialogView(this);
  // Lets the model ask the user without knowing the widgets; the dialog's ending goes straight
  // back as the callback's result.
  model_.SetFindRunner([this](FindDialog& dialog) { return findDialog_->Run(dialog); });

  // Read when an action fires, not when it is connected; without a current cell both numbers are
  // -1.
  auto current = [this] { return std::pair{table_->currentRow(), table_->currentColumn()}; };
  connect(search_, &QAction::triggered, this,
          [this, current] { Act([this, current] { model_.Search(current().first, current().second); }); });
  connect(find_, &QAction::triggered, search_, &QAction::trigger);
  connect(change_, &QAction::triggered, this,
          [this, current] { Act([this, current] { model_.ChangeField(current().first, current().second); }); });
  connect(dataSheet_, &QAction::triggered, this, [this] { Act([this] { model_.OpenDataSheet(); }); });
  connect(include_, &QAction::triggered, this, [this] { MakeHeaderDialog()->exec(); });
  connect(print_, &QAction::triggered, this, &SfrFrame::Print);
  // A move along a row, say from column 2 to 3 of row 5, just tells the model the new cell. A move
  // to another row also calls RowChanging and Changed, provided the model shows configurations;
  // SetCurrent comes first in both cases.
  connect(table_, &QTableWidget::currentCellChanged, this, [this](int row, int column, int previous, int) {
    if (filling_) return;
    model_.SetCurrent(row, column);
    if (row == previous || !model_.ShowsConfigurations()) return;
    model_.RowChanging(row);
    Changed();
  });
}

HeaderDialog* SfrFrame::MakeHeaderDialog() {
  generator_.MakeIncludeFile(model_, DefaultHeaderFolder(kx::GetSettingsFileName()));
  auto* dialog = new HeaderDialog(generator_, model_, this);
  // The dialog deletes itself once closed, so a caller must not use the pointer after that.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  return dialog;
}

bool SfrFrame::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the table's keys before the table does. Returning true swallows F3, so the
  // table does not handle it as well.
  if (watched == table_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3) {
    search_->trigger();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void SfrFrame::Refresh() {
  // Clearing, resizing and setCurrentCell can fire currentCellChanged. The flag makes the handler
  // drop these signals; otherwise they would overwrite the model's current cell before it is read
  // at the end of this method.
  filling_ = true;
  name_->setText(Latin1(model_.DeviceName()));
  const std::vector<std::string> headings = model_.Headings();
  const auto& rows = model_.Rows();
  table_->clear();
  table_->setColumnCount(int(headings.size()));
  table_->setRowCount(int(rows.size()));
  QStringList labels;
  for (const std::string& h : headings) labels << Latin1(h);
  table_->setHorizontalHeaderLabels(labels);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].cells.size(); ++c) {
      auto* item = new QTableWidgetItem(Latin1(rows[r].cells[c]));
      if (rows[r].silver[c]) item->setBackground(kSilver);
      const std::string hint = model_.Hint(int(r), int(c));
      if (!hint.empty()) item->setToolTip(Latin1(hint));
      table_->setItem(int(r), int(c), item);
    }
  table_->setColumnWidth(0, 50);
  // Column 0 is 50 pixels wide, columns 1 and 2 are 80, and those from 3 on are 62.
  for (int c = 1; c < table_->columnCount(); ++c) table_->setColumnWidth(c, c < 3 ? 80 : 62);
  if (!rows.empty()) table_->setCurrentCell(model_.CurrentRow(), model_.CurrentColumn());
  filling_ = false;
}

// Takes its data from the model, not from the widget, so selection and scrolling have no effect on
// the output. The shading callback refers to the model's rows, which must not change while the
// table prints.
void SfrFrame::PrintTo(QPrinter& printer) const {
  std::vector<std::vector<std::string>> cells;
  for (const RegisterRow& row : model_.Rows()) cells.push_back(row.cells);
  const auto& rows = model_.Rows();
  PrintTable(printer, model_.DeviceName(), model_.Headings(), cells, model_.Headings().size(),
             [&rows](size_t r, size_t c) { return rows[r].silver[c]; });
}

void SfrFrame::Print() {
  PrintWithDialogs(this, [this](QPrinter& p) { PrintTo(p); });
}

}  // namespace mv
