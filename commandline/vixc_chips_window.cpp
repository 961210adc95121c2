/*
 * Shows the chip list and opens a header on a double click. The constructor fills the tree from
 * LoadChipList; OpenSelected later passes the stored entry text to OpenChipHeader. Failures of the
 * list, of a header or of a viewer all go through Report, which keeps the message and shows it.
 */
#include "vixc_chips_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "utility.h"

namespace vixc {

namespace {

QString FromLatin1(const std::string& s) { return QString::fromLatin1(s.data(), int(s.size())); }

// The entry's TAB-separated parts in the list's columns.
QTreeWidgetItem* EntryItem(const std::string& entry) {
  // "X TAB TAB QUIST" fills columns 0 and 2 and leaves column 1 empty. The top-level item has no
  // parent until the caller adds it to the tree, which then owns it.
  auto* item = new QTreeWidgetItem();
  int column = 0;
  size_t start = 0;
  for (size_t tab; (tab = entry.find('\t', start)) != std::string::npos; start = tab + 1)
    item->setText(column++, FromLatin1(entry.substr(start, tab - start)));
  item->setText(column, FromLatin1(entry.substr(start)));
  // The whole entry is kept beside the column texts, since ChipHeaderPath expects the
  // TAB-separated form.
  item->setData(0, Qt::UserRole, FromLatin1(entry));
  return item;
}

}  // namespace

Tfvixcchips::Tfvixcchips(const std::string& device_file, std::string devices_dir, FileOpener opener)
    : list_(new QTreeWidget(this)), devices_dir_(std::move(devices_dir)), opener_(std::move(opener)) {
  setWindowTitle("List of all chips");
  list_->setObjectName("listbox");
  list_->setColumnCount(3);
  list_->setHeaderHidden(true);
  list_->setRootIsDecorated(false);
  list_->setColumnWidth(0, 150);
  list_->setColumnWidth(1, 60);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(new QLabel("Double click on device to view .h file", this));
  resize(360, 480);
  const ChipList chips = LoadChipList(device_file);
  for (const std::string& entry : chips.entries) list_->addTopLevelItem(EntryItem(entry));
  if (!chips.entries.empty()) list_->setCurrentItem(list_->topLevelItem(0));
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
  // Only the default opener starts viewers through `viewers_`, so only then is a timer needed to
  // collect those that ended, four times a second.
  if (!opener_) {
    opener_ = [this](const std::string& path, std::string& error) { return viewers_.Open(path, error); };
    auto* reaper = new QTimer(this);
    connect(reaper, &QTimer::timeout, this, [this] {
      for (const std::string& failure : viewers_.Reap()) Report(failure);
    });
    reaper->start(250);
  }
  if (!chips.error.empty()) Report(chips.error);
}

void Tfvixcchips::OpenSelected() {
  const QTreeWidgetItem* item = list_->currentItem();
  if (!item) return;
  std::string error;
  // toLatin1 undoes FromLatin1 byte for byte, so the entry is the one the database gave.
  if (!OpenChipHeader(item->data(0, Qt::UserRole).toString().toLatin1().toStdString(), devices_dir_, opener_, error))
    Report(error);
}

void Tfvixcchips::Report(const std::string& message) {
  last_error_ = message;
  kx::ShowErrorDialog(message);
}

}  // namespace vixc
