/*
 * Edits one watch text, which is an expression joined with its display format. The caller fills
 * the symbol lists, sets the text, runs the dialog and then reads WatchText. SetWatchText splits
 * the text over the field, the format buttons and the places box, and WatchText joins them again.
 * The insert buttons and accept work through the entry model, which must first be told the combo
 * selections.
 */
#include "watch_entry_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace dbgqt {

namespace {
// The order has to match the values of dbg::WatchFormat, because button indexes are cast to that
// enum and back.
const char* const kFormatCaptions[6] = {"Decimal", "Hex", "Binary", "Character", "String", "Float decimal places:"};

void FillCombo(QComboBox& combo, const std::vector<std::string>& entries) {
  combo.clear();
  for (const std::string& entry : entries) combo.addItem(QString::fromStdString(entry));
  // An empty list gives index -1, which SyncSelections passes on to the entry model as it is.
  combo.setCurrentIndex(entries.empty() ? -1 : 0);
}
}  // namespace

Tfteskdbgwatch::Tfteskdbgwatch(QWidget* parent) : QDialog(parent) {
  setObjectName("fteskdbgwatch");
  setWindowTitle("Watch entry");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Expression (in a valid C syntax):", this));
  expression_ = new QLineEdit(this);
  expression_->setObjectName("expr");
  layout->addWidget(expression_);

  // Adds a caption and a row below it. The new combo box is stored in the member passed by
  // reference, and the button is returned so that its click can be connected.
  const auto listRow = [&](const char* caption, QComboBox*& combo, const char* name) {
    layout->addWidget(new QLabel(caption, this));
    auto* row = new QHBoxLayout;
    combo = new QComboBox(this);
    combo->setObjectName(name);
    combo->setMinimumWidth(240);
    auto* insert = new QPushButton("Insert", this);
    row->addWidget(combo, 1);
    row->addWidget(insert);
    layout->addLayout(row);
    return insert;
  };
  QPushButton* insertVariable = listRow("Variables in scope at cursor location:", variables_, "varlist");
  QPushButton* insertDefine = listRow("#defines:", defines_, "deflist");
  connect(insertVariable, &QPushButton::clicked, this, [this] { InsertVariable(); });
  connect(insertDefine, &QPushButton::clicked, this, [this] { InsertDefine(); });

  auto* box = new QGroupBox("Format", this);
  auto* grid = new QGridLayout(box);
  for (int i = 0; i < 6; ++i) {
    formats_[i] = new QRadioButton(kFormatCaptions[i], box);
    // Two buttons fill each row: index 5 goes to row 5 / 2 = 2, column 5 % 2 = 1, which puts the
    // places box right beside it in column 2.
    grid->addWidget(formats_[i], i / 2, i % 2);
  }
  places_ = new QSpinBox(box);
  places_->setRange(0, 9);
  places_->setValue(4);
  grid->addWidget(places_, 2, 2);
  formats_[0]->setChecked(true);
  // Hidden by hand, because the connection below reacts only when the Float button changes, and it
  // starts unchecked.
  places_->setVisible(false);
  connect(formats_[5], &QRadioButton::toggled, places_, &QWidget::setVisible);
  layout->addWidget(box);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ok_ = new QPushButton("Add Watch", this);
  ok_->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfteskdbgwatch::FillSymbolLists(dbg::TWatchProxy* watch, int fileIndex, int line) {
  entry_.FillSymbolLists(watch, fileIndex, line);
  FillCombo(*variables_, entry_.variables);
  FillCombo(*defines_, entry_.defines);
}

void Tfteskdbgwatch::SetWatchText(const std::string& text) {
  const dbg::TWatchText watch = dbg::SplitWatchText(text);
  expression_->setText(QString::fromStdString(watch.expression));
  // The buttons share one parent, so checking this one clears the others. Choosing Float also
  // shows the places box.
  formats_[int(watch.format)]->setChecked(true);
  if (watch.format == dbg::WatchFormat::Float) places_->setValue(watch.places);
}

void Tfteskdbgwatch::SetEditMode(bool edit) { ok_->setText(edit ? "Edit Watch" : "Add Watch"); }

std::string Tfteskdbgwatch::WatchText() const {
  dbg::TWatchText watch;
  watch.expression = expression_->text().toStdString();
  for (int i = 0; i < 6; ++i)
    if (formats_[i]->isChecked()) watch.format = dbg::WatchFormat(i);
  // Passed whatever the format is; a hidden box still holds its last value, 4 at the start.
  watch.places = places_->value();
  return dbg::JoinWatchText(watch);
}

// The entry model keeps its own indexes and cannot see the combo boxes, so this runs before each
// call that depends on a selection.
void Tfteskdbgwatch::SyncSelections() {
  entry_.variableIndex = variables_->currentIndex();
  entry_.defineIndex = defines_->currentIndex();
}

void Tfteskdbgwatch::InsertVariable() {
  SyncSelections();
  // The text goes to the end of the expression, wherever the cursor is.
  expression_->setText(expression_->text() + QString::fromStdString(entry_.InsertVariable()));
}

void Tfteskdbgwatch::InsertDefine() {
  SyncSelections();
  expression_->setText(expression_->text() + QString::fromStdString(entry_.InsertDefine()));
}

// An empty expression takes the last inserted kind's selection; with
// nothing to take the dialog stays open.
void Tfteskdbgwatch::accept() {
  SyncSelections();
  const std::string expression = entry_.ExpressionForOk(expression_->text().toStdString());
  if (expression.empty()) return;
  // Written back before closing, because WatchText reads the field after the dialog has ended.
  expression_->setText(QString::fromStdString(expression));
  QDialog::accept();
}

}  // namespace dbgqt
