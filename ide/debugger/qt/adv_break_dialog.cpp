/*
 * Puts dbg::TAdvBreakForm on screen and carries the user's edits back to it. The handlers for
 * slot, kind and value check box share one round trip: TakeEdits copies the fields into the form,
 * the form applies its own rules, and ShowForm redraws the widgets from the result. The form is
 * held by reference, so it has to outlive the dialog. ShowForSlot runs the dialog and reports
 * whether Ok applied the edits.
 */
#include "adv_break_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "debug_dock_form.h"
#include "modal.h"

namespace dbgqt {

namespace {

QString FromLatin1(const std::string& text) { return QString::fromLatin1(text.c_str()); }

}  // namespace

TUDbgFrmAdvBreak::TUDbgFrmAdvBreak(dbg::TAdvBreakForm& form, QWidget* parent) : QDialog(parent), form_(form) {
  setObjectName("UDbgFrmAdvBreak");
  setWindowTitle("Advanced Breakpoint");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  slotLabel_ = new QLabel("Break", this);
  slots_ = new QComboBox(this);
  slots_->addItems({"1", "2", "3"});
  top->addWidget(slotLabel_);
  top->addWidget(slots_);
  top->addStretch();
  layout->addLayout(top);
  auto* kinds = new QButtonGroup(this);
  const char* captions[3] = {"Break disabled", "ROM break", "RAM break"};
  for (int i = 0; i < 3; ++i) {
    choices_[i] = new QRadioButton(captions[i], this);
    // The button's id is its index, which is later cast to the form's Choice and compared with it
    // in ShowForm, so the captions must stay in the order of that enumeration.
    kinds->addButton(choices_[i], i);
    layout->addWidget(choices_[i]);
  }
  romGroup_ = new QGroupBox("ROM BreakPoint", this);
  auto* rom = new QFormLayout(romGroup_);
  romAddress_ = new QLineEdit(romGroup_);
  rom->addRow("Address", romAddress_);
  layout->addWidget(romGroup_);
  ramGroup_ = new QGroupBox("RAM BreakPoint", this);
  auto* ram = new QFormLayout(ramGroup_);
  ramAddress_ = new QLineEdit(ramGroup_);
  ram->addRow("Address", ramAddress_);
  auto* access = new QGroupBox("Access", ramGroup_);
  auto* accessLayout = new QHBoxLayout(access);
  // Radio buttons under one parent exclude each other, so their own group box keeps Read and Write
  // apart from the three kinds.
  read_ = new QRadioButton("Read", access);
  write_ = new QRadioButton("Write", access);
  accessLayout->addWidget(read_);
  accessLayout->addWidget(write_);
  ram->addRow(access);
  valueEquals_ = new QCheckBox("Value Equals to", ramGroup_);
  value_ = new QLineEdit(ramGroup_);
  ram->addRow(valueEquals_, value_);
  layout->addWidget(ramGroup_);
  auto* passes = new QFormLayout;
  passCount_ = new QLineEdit(this);
  passes->addRow("Pass Count", passCount_);
  layout->addLayout(passes);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton("Ok", this);
  auto* cancel = new QPushButton("Cancel", this);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // The activated signal comes from the user's choice and not from setCurrentIndex, so ShowForm
  // does not call back into this handler. The edits are taken before SelectSlot, while the form
  // still stands on the slot they were typed for.
  connect(slots_, &QComboBox::activated, this, [this](int index) {
    TakeEdits();
    form_.SelectSlot(index);
    ShowForm();
  });
  connect(kinds, &QButtonGroup::idClicked, this, [this](int id) {
    TakeEdits();
    form_.Choose(dbg::TAdvBreakForm::Choice(id));
    ShowForm();
  });
  connect(valueEquals_, &QCheckBox::clicked, this, [this](bool on) {
    TakeEdits();
    form_.TickValueEquals(on);
    ShowForm();
  });
  connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
  // Both buttons close with OK; only "Ok" applies.
  connect(cancel, &QPushButton::clicked, this, [this] { accept(); });
}

// Slot, kind and the value check box are not copied here; they reach the form through SelectSlot,
// Choose and TickValueEquals.
void TUDbgFrmAdvBreak::TakeEdits() {
  form_.romAddress = romAddress_->text().toStdString();
  form_.ramAddress = ramAddress_->text().toStdString();
  form_.value = value_->text().toStdString();
  form_.passCount = passCount_->text().toStdString();
  form_.write = write_->isChecked();
}

// Overwrites the text fields, so edits not yet taken with TakeEdits are lost.
void TUDbgFrmAdvBreak::ShowForm() {
  slotLabel_->setEnabled(form_.slotSelectable);
  slots_->setEnabled(form_.slotSelectable);
  slots_->setCurrentIndex(form_.slot);
  for (int i = 0; i < 3; ++i) choices_[i]->setChecked(int(form_.choice) == i);
  romGroup_->setEnabled(form_.romGroup);
  ramGroup_->setEnabled(form_.ramGroup);
  romAddress_->setText(FromLatin1(form_.romAddress));
  ramAddress_->setText(FromLatin1(form_.ramAddress));
  value_->setText(FromLatin1(form_.value));
  value_->setEnabled(form_.valueEnabled);
  passCount_->setText(FromLatin1(form_.passCount));
  (form_.write ? write_ : read_)->setChecked(true);
  valueEquals_->setChecked(form_.valueEquals);
}

// The result is read from applied_, as the dialog's own result is the same for both buttons. It is
// cleared before each run so that an earlier Ok does not count again.
bool TUDbgFrmAdvBreak::ShowForSlot(int slot) {
  form_.Show(slot);
  ShowForm();
  applied_ = false;
  targetdiagqt::ExecModal(*this);
  return applied_;
}

void TUDbgFrmAdvBreak::Ok() {
  TakeEdits();
  // When Apply returns false the dialog still closes, and ShowForSlot returns false.
  RunHandler([this] { applied_ = form_.Apply(); });
  accept();
}

}  // namespace dbgqt
