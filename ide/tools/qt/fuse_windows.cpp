/*
 * Shows part-specific tables of fuses and interrupts in tool windows that stay open beside the
 * main window. TPartListWindow holds the part box, the list and the copy action, and its Refresh
 * reads the description file and leaves the rows to AddRows of the derived window. ShowListWindow
 * creates or reuses a window, then fills the parts, selects one and refreshes, in that order,
 * since each step relies on the one before.
 */
#include "fuse_windows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "caption_button.h"
#include "dialog_parts.h"
#include "kx_dirs.h"
#include "qt_services.h"
#include "utility.h"

namespace tools_qt {

namespace {

// These windows delete themselves on closing, which sets the pointers to null; the next call then
// creates a new window.
QPointer<Tfteskfuse> fuseWindow;
QPointer<Tfteskints> interruptWindow;

void AddRow(QTreeWidget& list, const QStringList& cells, const std::vector<QColor>& colours,
            const std::vector<bool>& bold) {
  auto* item = new QTreeWidgetItem(&list, cells);
  // The number of colours decides how many cells are styled, so `bold` needs at least as many
  // entries.
  for (int c = 0; c < int(colours.size()); ++c) {
    item->setBackground(c, colours[size_t(c)]);
    QFont font = item->font(c);
    font.setBold(bold[size_t(c)]);
    item->setFont(c, font);
  }
}

const QColor kLightBlue(0xA6, 0xCA, 0xF0), kYellow(0xFF, 0xFF, 0x80), kWhite(Qt::white);

}  // namespace

TPartListWindow::TPartListWindow(QWidget* parent, const char* caption, const QStringList& columns, uint32_t helpContext)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      target_(new QComboBox(this)),
      list_(new QTreeWidget(this)),
      copy_(new QAction("Copy", this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(caption);
  target_->setObjectName("target");
  list_->setObjectName("ListBox");
  list_->setHeaderLabels(columns);
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setUniformRowHeights(true);
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  copy_->setShortcut(QKeySequence::Copy);
  // Limits the shortcut to the list and its children, so that the copy key keeps its usual meaning
  // elsewhere.
  copy_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  copy_->setEnabled(false);
  list_->addAction(copy_);
  connect(list_, &QTreeWidget::itemSelectionChanged, this,
          [this] { copy_->setEnabled(!list_->selectedItems().isEmpty()); });
  connect(copy_, &QAction::triggered, this, [this] {
    if (copy_->isEnabled()) kxui::CopySelectedRowsToClipboard(list_);
  });
  // `activated` is emitted only for a choice by the user. Changes of the index from code, as in
  // FillParts and SelectPart, load nothing until Refresh is called.
  connect(target_, &QComboBox::activated, this, [this] { Refresh(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(target_);
  layout->addWidget(list_);
  shell_qt::AddHelpButton(*this, helpContext);
  resize(600, 400);
}

void TPartListWindow::FillParts(kx::DeviceSet families) {
  std::vector<std::string> parts;
  const int position = kx::DeviceDatabaseUsable() ? kx::FillDeviceList(parts, families, 0) : -1;
  target_->clear();
  for (const std::string& p : parts) target_->addItem(Q(p));
  // A position past the end becomes -1, no selection, as does an unusable device database: that
  // gives an empty list and -1 from the start.
  target_->setCurrentIndex(position < target_->count() ? position : -1);
}

// A part that is not in the list gives index -1, which makes Refresh choose a part itself.
void TPartListWindow::SelectPart(const std::string& part) { target_->setCurrentIndex(target_->findText(Q(part))); }

void TPartListWindow::Refresh() {
  // No part chosen: the second entry, as long as there is one.
  if (target_->currentIndex() < 0 && target_->count() >= 2) target_->setCurrentIndex(1);
  if (target_->currentIndex() < 0) {
    list_->clear();
    return;
  }
  kx::TDeviceFileRecord record;
  // The list is cleared only after the part and its description file have been read, so a failure
  // in either leaves the earlier rows in place.
  if (!kx::FindDeviceRecord(target_->currentText().toStdString(), record)) return;
  std::vector<std::string> lines;
  std::string error;
  if (!tools::ReadDescriptionLines(kx::GetQuandelDir() + DescriptionFile(), lines, error)) {
    kx::ShowErrorDialog(error);
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Updates are held back so that the list repaints once with all its rows and not after each one.
  list_->setUpdatesEnabled(false);
  list_->clear();
  AddRows(kx::TChipRecord(record), lines);
  list_->setUpdatesEnabled(true);
  QApplication::restoreOverrideCursor();
  // The new rows start unselected, so there is nothing to copy yet.
  copy_->setEnabled(false);
}

Tfteskfuse::Tfteskfuse(QWidget* parent) : TPartListWindow(parent, "Fuse Review", {"", "Fuse", "Description"}, 20505) {
  setObjectName("fteskfuse");
  ListBox().setColumnWidth(0, 40);
  ListBox().setColumnWidth(1, 90);
  ListBox().setColumnWidth(2, 400);
}

void Tfteskfuse::AddRows(const kx::TChipRecord& part, const std::vector<std::string>& lines) {
  // The colours and bold flags pair with the cells by position: the bold position on blue, the
  // name on yellow and the description on white.
  for (const tools::FuseRow& row : tools::FuseRows(part, lines))
    AddRow(ListBox(), {Q(row.position), Q(row.name), Q(row.description)}, {kLightBlue, kYellow, kWhite},
           {true, false, false});
}

Tfteskints::Tfteskints(QWidget* parent)
    : TPartListWindow(parent, "Valid #INT_ Keywords", {"Interrupt", "Description"}, 20506) {
  setObjectName("fteskints");
  ListBox().setColumnWidth(0, 90);
  ListBox().setColumnWidth(1, 400);
}

void Tfteskints::AddRows(const kx::TChipRecord& part, const std::vector<std::string>& lines) {
  for (const tools::InterruptRow& row : tools::InterruptRows(part, lines))
    AddRow(ListBox(), {Q(row.name), Q(row.description)}, {kYellow, kWhite}, {true, false});
}

namespace {

// Shared by both windows. With `fillWhileHiddenOnly` set, a visible window keeps its part list and
// only changes its selection; otherwise the list is rebuilt on each call. A window just created is
// not yet visible, so it is filled in either case.
template <class W>
void ShowListWindow(QPointer<W>& window, bool fillWhileHiddenOnly, const std::string& part, kx::DeviceSet families,
                    QWidget* parent) {
  if (!window) {
    window = new W(parent);
    // Over the middle of the main window, not at the screen's corner.
    if (parent) window->move(parent->window()->geometry().center() - window->rect().center());
  }
  if (!fillWhileHiddenOnly || !window->isVisible()) window->FillParts(families);
  // Comes after FillParts, which empties the box and sets its own index.
  window->SelectPart(part);
  window->Refresh();
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

void ShowValidFuses(const std::string& part, kx::DeviceSet families, QWidget* parent) {
  ShowListWindow(fuseWindow, true, part, families, parent);
}

void ShowValidInterrupts(const std::string& part, kx::DeviceSet families, QWidget* parent) {
  ShowListWindow(interruptWindow, false, part, families, parent);
}

// Null when the window was never opened or has been closed, so callers have to test the result.
Tfteskfuse* FuseWindow() { return fuseWindow; }
Tfteskints* InterruptWindow() { return interruptWindow; }

}  // namespace tools_qt
