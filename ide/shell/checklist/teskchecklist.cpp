/*
 * Lets the user thin out a list of strings through a modal dialog with one check box per entry.
 * SelectFromCheckList strips the "~" marks into a parallel vector, runs the dialog and then reads
 * the boxes back by row, so row i must stay entry i throughout.
 */
#include "teskchecklist.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tools_qt {

Tfteskchecklist::Tfteskchecklist(const std::vector<std::string>& entries, const std::vector<bool>& unchecked,
                                 QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)), continue_(new QPushButton("Continue", this)) {
  setWindowTitle("Select");
  setObjectName("fteskchecklist");
  list_->setObjectName("CheckListBox");
  for (size_t i = 0; i < entries.size(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(entries[i]), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // `unchecked` is indexed alongside the entries and must be at least as long.
    item->setCheckState(unchecked[i] ? Qt::Unchecked : Qt::Checked);
  }
  continue_->setObjectName("ContinueButton");
  connect(continue_, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(continue_, 0, Qt::AlignHCenter);
  resize(300, 260);
}

bool Tfteskchecklist::Checked(int row) const { return list_->item(row)->checkState() == Qt::Checked; }

void SelectFromCheckList(std::vector<std::string>& list, QWidget* parent) {
  std::vector<bool> unchecked(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    unchecked[i] = list[i].starts_with('~');
    if (unchecked[i]) list[i].erase(0, 1);
  }
  Tfteskchecklist dialog(list, unchecked, parent);
  if (dialog.exec() != QDialog::Accepted) {
    list.clear();
    return;
  }
  // Going from the last row down keeps the lower indices valid: with rows 1 and 3 unticked, 3 is
  // erased first and entry 1 is still at 1.
  for (size_t i = list.size(); i-- > 0;)
    if (!dialog.Checked(int(i))) list.erase(list.begin() + long(i));
}

}  // namespace tools_qt
