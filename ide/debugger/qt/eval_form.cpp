/*
 * Evaluates a typed expression through a dbg::TEvalModel that the form holds by reference. The
 * controls are not mirrored into the model while the user types: Evaluate and SaveWindowSettings
 * copy them in first, and LoadWindowSettings copies the other way through ShowModel. The result
 * travels only from the model to the form.
 */
#include "eval_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dbgqt {

TDebugFormEval::TDebugFormEval(dbg::TEvalModel& model, IDebugWindowHost& host)
    : TDebugDockForm("Eval", "TDebugFormEval", host), model_(model) {
  auto* content = new QWidget(this);
  auto* outer = new QVBoxLayout(content);
  outer->setContentsMargins(2, 2, 2, 2);
  auto* box = new QGroupBox(content);
  box->setObjectName("evalbx");
  auto* layout = new QGridLayout(box);
  layout->addWidget(new QLabel("Expression:", box), 0, 0);
  expression_ = new QLineEdit(box);
  expression_->setObjectName("eexpr");
  layout->addWidget(expression_, 0, 1);
  button_ = new QPushButton("Eval", box);
  button_->setObjectName("evalbut");
  button_->setDefault(true);
  layout->addWidget(button_, 0, 2);
  layout->addWidget(new QLabel("Result:", box), 1, 0, Qt::AlignTop);
  value_ = new QPlainTextEdit(box);
  value_->setObjectName("evalue");
  value_->setReadOnly(true);
  layout->addWidget(value_, 1, 1, 1, 2);
  sideEffects_ = new QCheckBox("Keep side effects", box);
  sideEffects_->setObjectName("esideeffects");
  sideEffects_->setToolTip("Write the changes in memory to the target chip after evaluating the expression");
  layout->addWidget(sideEffects_, 2, 1);
  outer->addWidget(box, 1);
  setWidget(content);
  connect(button_, &QPushButton::clicked, this, [this] { Evaluate(); });
  connect(expression_, &QLineEdit::returnPressed, this, [this] { Evaluate(); });
}

void TDebugFormEval::Evaluate() {
  // Without this copy the model would evaluate the expression it got last time, not the one on
  // screen.
  model_.expression = expression_->text().toStdString();
  model_.keepSideEffects = sideEffects_->isChecked();
  // RunHandler catches what the evaluation throws, so the next line still runs and shows whatever
  // result the model holds by then.
  RunHandler([this] { model_.Evaluate(); });
  value_->setPlainText(QString::fromStdString(model_.result));
}

// The result box is left as it is.
void TDebugFormEval::ShowModel() {
  expression_->setText(QString::fromStdString(model_.expression));
  sideEffects_->setChecked(model_.keepSideEffects);
}

bool TDebugFormEval::LoadWindowSettings(plat::IniFile& ini) {
  model_.LoadSettings(ini);
  // The controls must follow the loaded values, or the next Evaluate or save would copy the old
  // text back over them.
  ShowModel();
  return true;
}

bool TDebugFormEval::SaveWindowSettings(plat::IniFile& ini) {
  // Taken from the controls so that an expression typed but never evaluated is saved too.
  model_.expression = expression_->text().toStdString();
  model_.keepSideEffects = sideEffects_->isChecked();
  model_.SaveSettings(ini);
  return true;
}

}  // namespace dbgqt
