/*
 * Keeps a list widget in step with the stack model: a refresh has the model read the stack again
 * and rebuilds the rows, and a double click hands the row number back.
 */
#include "stack_form.h"

#include <QFontMetrics>
#include <QListWidget>

namespace dbgqt {

TDebugFormStack::TDebugFormStack(dbg::TDbgSession& session, dbg::TRunControl& run, IDebugWindowHost& host)
    : TDebugDockForm("Stack", "TDebugFormStack", host), stack_(session, run) {
  list_ = new QListWidget(this);
  list_->setObjectName("stacklist");
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidget(list_);
  connect(list_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { RunHandler([this, item] { stack_.OpenEntry(list_->row(item)); }); });
}

void TDebugFormStack::RefreshDebugView() {
  RunHandler([this] { stack_.Refresh(); });
  // Row numbers serve as entry indexes in OpenEntry.
  list_->clear();
  for (const std::string& entry : stack_.Entries()) list_->addItem(QString::fromStdString(entry));
}

}  // namespace dbgqt
