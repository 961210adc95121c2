/*
 * Builds the part selection dialog and keeps its read-only fields in step with the combo box. The
 * constructor lays out the widgets, fills the part list and then connects text changes to
 * ShowPart, which looks up the current text and sets every mark again. SelectTargetChip runs the
 * dialog modally and hands back the text left in the combo box.
 */
#include "selpart_dialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "part_name_delegate.h"
#include "selpart.h"

namespace kxui {

namespace {

constexpr uint32_t kPartListHighlight = 0xFFFBF0;

// A check box the user cannot change.
QCheckBox* ShownMark(const char* caption, QWidget* parent) {
  // The box stays enabled, so it is not greyed out. Ignoring the mouse and refusing focus are what
  // keep the user from toggling it.
  auto* box = new QCheckBox(caption, parent);
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

// The marks of the two tools, which the user cannot change either.
QListWidget* ToolMarks(QWidget* parent) {
  auto* list = new QListWidget(parent);
  for (const char* tool : {"ICD", "BREVAN"}) {
    auto* item = new QListWidgetItem(tool, list);
    // Leaving out Qt::ItemIsUserCheckable makes the check mark display only; code can still set
    // it.
    item->setFlags(Qt::ItemIsEnabled);
    item->setCheckState(Qt::Unchecked);
  }
  list->setFocusPolicy(Qt::NoFocus);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  // Room for exactly two rows plus the frame and a little slack. The row height is taken from row
  // 0, so the items must be there first, and a third tool would need a larger factor.
  list->setFixedHeight(2 * list->sizeHintForRow(0) + 2 * list->frameWidth() + 4);
  return list;
}

void SetMarks(QListWidget& list, bool on) {
  for (int i = 0; i < list.count(); ++i) list.item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

Tfteskselpart::Tfteskselpart(kx::DeviceSet families, QWidget* parent) : QDialog(parent) {
  setObjectName("fteskselpart");
  setWindowTitle("Select Target Chip");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  target_ = new QComboBox(this);
  target_->setObjectName("target");
  target_->setEditable(true);
  // Text typed by the user is looked up but not added to the list.
  target_->setInsertPolicy(QComboBox::NoInsert);
  // The delegate draws the popup list only; the edit field shows plain text.
  target_->view()->setItemDelegate(new kxui::PartNameDelegate(target_, kPartListHighlight));
  compiler_ = new QLineEdit(this);
  compiler_->setObjectName("Compiler");
  compiler_->setReadOnly(true);
  compiler_->setFocusPolicy(Qt::NoFocus);
  BetaSupport = ShownMark("Beta Support", this);
  top->addWidget(new QLabel("Part:", this), 0, 0);
  top->addWidget(target_, 0, 1, 1, 2);
  top->addWidget(new QLabel("Compiler:", this), 1, 0);
  top->addWidget(compiler_, 1, 1);
  top->addWidget(BetaSupport, 1, 2);
  layout->addLayout(top);

  auto* tools = new QGroupBox("VIX Tools", this);
  auto* toolsLayout = new QGridLayout(tools);
  ToolsCheckBx = ToolMarks(tools);
  Debugging = ToolMarks(tools);
  toolsLayout->addWidget(new QLabel("Programming", tools), 0, 0);
  toolsLayout->addWidget(new QLabel("Debugging", tools), 0, 1);
  toolsLayout->addWidget(ToolsCheckBx, 1, 0);
  toolsLayout->addWidget(Debugging, 1, 1);
  _3vProgramming = ShownMark("3V Programming", tools);
  NoDevice = ShownMark("No Device ID (Can Not Auto Detect)", tools);
  ICDHeader = ShownMark("ICD Header for debugging", tools);
  ICDBeta = ShownMark("Beta Support", tools);
  toolsLayout->addWidget(_3vProgramming, 2, 0, 1, 2);
  toolsLayout->addWidget(NoDevice, 3, 0, 1, 2);
  toolsLayout->addWidget(ICDHeader, 4, 0, 1, 2);
  toolsLayout->addWidget(ICDBeta, 5, 0, 1, 2);
  layout->addWidget(tools);

  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignRight);
  // The layout holds the dialog at its size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The list is filled and the selection set before the signal is connected, so these steps
  // trigger no lookups. The direct ShowPart call at the end then fills the fields for the initial
  // part.
  const kx::PartChoice choice = kx::TargetChipList(families);
  for (const std::string& part : choice.parts) target_->addItem(QString::fromStdString(part));
  target_->setCurrentIndex(choice.selected);
  // This signal comes both for a part picked from the list and for each edit of the text, so one
  // connection covers both.
  connect(target_, &QComboBox::editTextChanged, this, [this] { ShowPart(); });
  ShowPart();
}

void Tfteskselpart::ShowPart() {
  // Runs on half-typed names too. Every field is overwritten on each call, so nothing of the
  // previous part remains; blanks around the name do not affect the lookup.
  const kx::TargetChipInfo info = kx::TargetChipInfoOf(target_->currentText().trimmed().toStdString());
  compiler_->setText(QString::fromStdString(info.compiler));
  BetaSupport->setChecked(info.betaSupport);
  SetMarks(*ToolsCheckBx, info.programming);
  SetMarks(*Debugging, info.debugging);
  _3vProgramming->setChecked(info.threeVolt);
  NoDevice->setChecked(info.noDevice);
  ICDHeader->setChecked(info.icdHeader);
  ICDBeta->setChecked(info.icdBeta);
}

std::string SelectTargetChip(kx::DeviceSet families, QWidget* parent) {
  Tfteskselpart dialog(families, parent);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.Target().currentText().toStdString();
}

}  // namespace kxui
