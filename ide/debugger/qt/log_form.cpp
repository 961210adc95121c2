/*
 * Puts controls over a dbg::TBreakLog held by reference. A change in a control is written straight
 * into the log's fields, and the log reports its own changes through the Changed callback, which
 * runs ShowLog to bring the controls up to date. The expression text goes one way only, from the
 * line editor to the log. ShowLog also appends the collected lines, with shownResults_ counting
 * those already on screen.
 */
#include "log_form.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextCursor>

namespace dbgqt {

TDebugFormLog::TDebugFormLog(dbg::TBreakLog& log, IDebugWindowHost& host)
    : TDebugDockForm("Break Log", "TDebugFormLog", host), log_(log) {
  auto* panel = new QWidget(this);
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(2, 2, 2, 2);
  onLabel_ = new QLabel("Log:", panel);
  on_ = new QCheckBox(panel);
  on_->setObjectName("lgon");
  break_ = new QSpinBox(panel);
  break_->setObjectName("lgbreak");
  // A placeholder range; ShowLog sets the real maximum from the log.
  break_->setRange(1, 1);
  time_ = new QCheckBox("TimeStamp", panel);
  time_->setObjectName("timechkbox");
  expressions_ = new QLineEdit(panel);
  expressions_->setObjectName("lgexpr");
  results_ = new QPlainTextEdit(panel);
  results_->setObjectName("lglistbox");
  results_->setReadOnly(true);
  results_->setLineWrapMode(QPlainTextEdit::NoWrap);
  clear_ = new QPushButton("Clear", panel);
  clear_->setObjectName("clearbut");
  save_ = new QPushButton("Save", panel);
  save_->setObjectName("savebut");
  grid->addWidget(onLabel_, 0, 0);
  grid->addWidget(on_, 0, 1);
  grid->addWidget(new QLabel("Break:", panel), 0, 2);
  grid->addWidget(break_, 0, 3);
  grid->addWidget(time_, 0, 4);
  grid->addWidget(new QLabel("Expression", panel), 1, 0, 1, 2);
  grid->addWidget(expressions_, 1, 2, 1, 3);
  grid->addWidget(new QLabel("  Results:", panel), 2, 0, 1, 5);
  grid->addWidget(results_, 3, 0, 1, 5);
  grid->addWidget(clear_, 4, 3);
  grid->addWidget(save_, 4, 4);
  grid->setRowStretch(3, 1);
  setWidget(panel);
  connect(on_, &QCheckBox::toggled, this, [this](bool on) { log_.logOn = on; });
  connect(time_, &QCheckBox::toggled, this, [this](bool on) { log_.timeStamp = on; });
  connect(break_, &QSpinBox::valueChanged, this, [this](int n) { log_.breakNumber = n; });
  connect(expressions_, &QLineEdit::textChanged, this, [this](const QString& t) { log_.expressions = t.toStdString(); });
  connect(clear_, &QPushButton::clicked, this, [this] { log_.Clear(); });
  connect(save_, &QPushButton::clicked, this, [this] {
    QFileDialog dialog(this, "Save BreakLog Output", QString(), "Text File (*.txt);;All Files (*)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this one: run becomes run.txt.
    dialog.setDefaultSuffix("txt");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const std::string file = dialog.selectedFiles().front().toStdString();
    RunHandler([this, file] { log_.Save(file); });
  });
  // The callback captures this form, so it must not outlive it; the destructor empties it. The
  // direct call after it fills the controls for the first time.
  log_.Changed = [this] { ShowLog(); };
  ShowLog();
}

TDebugFormLog::~TDebugFormLog() { log_.Changed = nullptr; }

// The base version is not called, as it would enable every control; here the log's own flags
// decide that in ShowLog.
bool TDebugFormLog::ActivateSession() {
  log_.ActivateSession();
  return true;
}

bool TDebugFormLog::DeactivateSession() {
  log_.DeactivateSession();
  return true;
}

void TDebugFormLog::ShowLog() {
  // Setting a control would otherwise signal and write back into the log. If the box holds 5 and
  // the maximum drops to 3, setMaximum moves the value to 3, and the signal would overwrite
  // breakNumber before it is read below.
  const QSignalBlocker b1(on_), b2(time_), b3(break_);
  on_->setChecked(log_.logOn);
  on_->setEnabled(log_.logEnabled);
  onLabel_->setEnabled(log_.logEnabled);
  break_->setEnabled(log_.logEnabled);
  // The maximum comes before the value: with the old maximum still at 1, a break number of 3 would
  // be cut to 1.
  break_->setMaximum(log_.breakMaximum);
  break_->setValue(log_.breakNumber);
  // With a single breakpoint there is no number to choose.
  break_->setReadOnly(log_.breakMaximum == 1);
  time_->setChecked(log_.timeStamp);
  time_->setEnabled(log_.timeStampEnabled);
  expressions_->setEnabled(log_.editing && log_.logEnabled);
  clear_->setEnabled(log_.editing);
  save_->setEnabled(log_.editing);
  // A logging breakpoint adds a line at each hit while the target runs on:
  // only the new lines are added, the list is rebuilt when it was cleared.
  if (log_.results.size() < shownResults_) {
    // Fewer results than lines shown means the log was emptied: with 10 shown and 2 now held, the
    // list is cleared and both are added afresh.
    results_->clear();
    shownResults_ = 0;
  }
  // A cursor of its own inserts at the end of the document, so text the user has selected in the
  // list is not replaced.
  QTextCursor end(results_->document());
  end.movePosition(QTextCursor::End);
  // With 3 lines shown and 5 held, results 3 and 4 are appended and the count ends at 5.
  for (; shownResults_ < log_.results.size(); ++shownResults_)
    end.insertText(QString::fromStdString(log_.results[shownResults_]) + "\n");
}

}  // namespace dbgqt
