/*
 * Shows one RTOS task's record as text, with the current task beside the selector. Activating a
 * session builds the task list and refills the selector; a new selection or a refresh makes the
 * model produce the record again. ShowText then copies the model's lines into the widgets.
 */
#include "tasks_form.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace dbgqt {

TDebugFormTasks::TDebugFormTasks(dbg::TDbgSession& session, IDebugWindowHost& host)
    : TDebugDockForm("RTOS Tasks", "TDebugFormTasks", host), tasks_(session) {
  auto* panel = new QWidget(this);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* bar = new QHBoxLayout;
  selection_ = new QComboBox(panel);
  selection_->setObjectName("taskselection");
  currentCaption_ = new QLabel("Current", panel);
  current_ = new QLabel(panel);
  current_->setObjectName("currenttask");
  bar->addWidget(selection_);
  bar->addWidget(currentCaption_);
  bar->addWidget(current_);
  bar->addStretch();
  layout->addLayout(bar);
  text_ = new QPlainTextEdit(panel);
  text_->setObjectName("tasktext");
  text_->setReadOnly(true);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(8);
  text_->setFont(font);
  layout->addWidget(text_, 1);
  setWidget(panel);
  connect(selection_, &QComboBox::currentIndexChanged, this, [this](int index) {
    tasks_.Select(index);
    RefreshDebugView();
  });
}

bool TDebugFormTasks::ActivateSession() {
  RunHandler([this] { tasks_.BuildTaskList(); });
  // Clearing and refilling the box changes its index, which would run Select and a refresh on a
  // half-filled list. The signals stay blocked until this method returns, so setCurrentIndex below
  // is silent too.
  const QSignalBlocker blocker(selection_);
  selection_->clear();
  // Captions count from 1 but the model is given the box index: "Task1" is Select(0).
  for (size_t n = 1; n <= tasks_.TaskSymbols().size(); ++n) selection_->addItem("Task" + QString::number(n));
  const bool any = !tasks_.TaskSymbols().empty();
  selection_->setVisible(any);
  currentCaption_->setVisible(any);
  current_->setVisible(any);
  selection_->setCurrentIndex(tasks_.Selected());
  ShowText();
  return TDebugDockForm::ActivateSession();
}

void TDebugFormTasks::RefreshDebugView() {
  RunHandler([this] { tasks_.ShowTask(); });
  ShowText();
}

void TDebugFormTasks::ShowText() {
  QString text;
  for (const std::string& line : tasks_.text) text += QString::fromStdString(line) + "\n";
  text_->setPlainText(text);
  current_->setText(QString::fromStdString(tasks_.currentTask));
}

}  // namespace dbgqt
