/*
 * Wraps a TRamImage that lives outside the form in a dock window with a byte grid, an "Auto Read"
 * box and a "Refresh" button. User actions go to the image, and the image reports back through its
 * Changed and BusyCursor callbacks, which the constructor installs and the destructor clears.
 */
#include "ram_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "hex_grid_view.h"

namespace dbgqt {

TDebugFormRAM::TDebugFormRAM(dbg::TRamImage& ram, IDebugWindowHost& host)
    : TDebugDockForm("RAM", "TDebugFormRAM", host), ram_(ram) {
  auto* panel = new QWidget(this);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* bar = new QHBoxLayout;
  autoRead_ = new QCheckBox("Auto Read", panel);
  autoRead_->setObjectName("CheckBoxAutoRead");
  autoRead_->setChecked(true);
  refresh_ = new QPushButton("Refresh", panel);
  refresh_->setObjectName("RzToolbarButton1");
  bar->addWidget(autoRead_);
  bar->addWidget(refresh_);
  bar->addStretch();
  layout->addLayout(bar);
  table_ = MakeHexGridTable(ram_, model_, panel);
  table_->setObjectName("ramtable");
  layout->addWidget(table_, 1);
  setWidget(panel);
  connect(autoRead_, &QCheckBox::toggled, this, [this](bool on) { ram_.autoRead = on; });
  connect(refresh_, &QPushButton::clicked, this, [this] { RunHandler([this] { ram_.ReadAllRam(true); }); });
  // The tick follows the image here; setChecked() with an unchanged state emits no toggled, so the
  // two handlers cannot chase each other.
  ram_.Changed = [this] {
    model_->Reset();
    table_->setColumnWidth(0, 40);
    autoRead_->setChecked(ram_.autoRead);
  };
  // Override cursors stack in Qt, so each true needs a matching false.
  ram_.BusyCursor = [](bool busy) {
    busy ? QApplication::setOverrideCursor(Qt::WaitCursor) : QApplication::restoreOverrideCursor();
  };
  // This first call replaces the tick set above with the image's own autoRead value.
  ram_.Changed();
}

// Changed captures this, so it must not stay in the image after the form is gone.
TDebugFormRAM::~TDebugFormRAM() {
  ram_.Changed = nullptr;
  ram_.BusyCursor = nullptr;
}

void TDebugFormRAM::RefreshDebugView() { ram_.Refresh(); }

bool TDebugFormRAM::ReadsHaltSnapshot() const { return ram_.autoRead; }

// If the image refuses activation, the base class is not activated either.
bool TDebugFormRAM::ActivateSession() { return ram_.ActivateSession() && TDebugDockForm::ActivateSession(); }

bool TDebugFormRAM::DeactivateSession() {
  ram_.DeactivateSession();
  return TDebugDockForm::DeactivateSession();
}

bool TDebugFormRAM::LoadWindowSettings(plat::IniFile& ini) {
  ram_.LoadSettings(ini);
  return true;
}

bool TDebugFormRAM::SaveWindowSettings(plat::IniFile& ini) {
  ram_.SaveSettings(ini);
  return true;
}

void TDebugFormRAM::resizeEvent(QResizeEvent* event) {
  TDebugDockForm::resizeEvent(event);
  ram_.SetWindowWidth(event->size().width());
}

}  // namespace dbgqt
