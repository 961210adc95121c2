/*
 * Shows the image of the data EEPROM as a hexadecimal grid, or a notice when the part has none.
 * The image does the reading and reports back through Changed, which redraws by way of ShowImage.
 * Both callbacks are set in the constructor and taken out in the destructor, because the image is
 * only referenced and can outlive the window.
 */
#include "data_ee_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "hex_grid_view.h"

namespace dbgqt {

TDebugFormDataEE::TDebugFormDataEE(dbg::TDataEeImage& image, IDebugWindowHost& host)
    : TDebugDockForm("Data EE", "TDebugFormDataEE", host), image_(image) {
  auto* content = new QWidget(this);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(2, 2, 2, 2);
  panel_ = new QWidget(content);
  panel_->setObjectName("Panel1");
  auto* bar = new QHBoxLayout(panel_);
  bar->setContentsMargins(0, 0, 0, 0);
  refresh_ = new QPushButton("Refresh", panel_);
  refresh_->setObjectName("RzToolbarButton1");
  bar->addWidget(refresh_);
  bar->addStretch();
  layout->addWidget(panel_);
  // Also supplies model_, which ShowImage needs, so the table is made before the first ShowImage.
  table_ = MakeHexGridTable(image_, model_, content);
  table_->setObjectName("eetable");
  layout->addWidget(table_, 1);
  notice_ = new QPlainTextEdit("\n\nThe device does not support EE data", content);
  notice_->setObjectName("Memo1");
  notice_->setReadOnly(true);
  notice_->document()->setDefaultTextOption(QTextOption(Qt::AlignCenter));
  layout->addWidget(notice_, 1);
  setWidget(content);
  connect(refresh_, &QPushButton::clicked, this, [this] { RunHandler([this] { image_.ReadEeprom(true); }); });
  image_.Changed = [this] { ShowImage(); };
  // Qt stacks override cursors, so each busy call must be matched by one that ends it.
  image_.BusyCursor = [](bool busy) {
    busy ? QApplication::setOverrideCursor(Qt::WaitCursor) : QApplication::restoreOverrideCursor();
  };
  ShowImage();
}

TDebugFormDataEE::~TDebugFormDataEE() {
  image_.Changed = nullptr;
  image_.BusyCursor = nullptr;
}

// Either the panel and grid or the notice is visible; the choice is made anew on each call, as
// HasEeprom can change with the part.
void TDebugFormDataEE::ShowImage() {
  model_->Reset();
  table_->setColumnWidth(0, 40);
  const bool has = image_.HasEeprom();
  panel_->setVisible(has);
  table_->setVisible(has);
  notice_->setVisible(!has);
}

void TDebugFormDataEE::RefreshDebugView() {
  image_.ReadEeprom(false);
  ShowImage();
}

bool TDebugFormDataEE::ActivateSession() {
  // The image is activated whatever the base class answers, and that answer is what the caller
  // gets.
  const bool activated = TDebugDockForm::ActivateSession();
  image_.ActivateSession();
  return activated;
}

void TDebugFormDataEE::resizeEvent(QResizeEvent* event) {
  TDebugDockForm::resizeEvent(event);
  image_.SetWindowWidth(event->size().width());
}

}  // namespace dbgqt
