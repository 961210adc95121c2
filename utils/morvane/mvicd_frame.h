#pragma once
// The debugger-interface frame on the "ICD Interfaces" page: the fields,
// the reserved-RAM and read-algorithm tables, the chips and the forced
// fuses of an IcdFrame model; every input goes to it.
#include "mvframe_view.h"
#include "mvicd.h"
#include "mvtoolbar.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace mv {

class IcdFrameView : public FrameView {
 public:
  explicit IcdFrameView(IcdFrame& model, QWidget* parent = nullptr);
  void Refresh() override;
  const EntryToolbar& toolbar() const { return toolbar_; }
  QTableWidget* ramTable() const { return ram_; }
  QTableWidget* readTable() const { return read_; }
  QPushButton* loadButton() const { return load_; }
  QListWidget* chipList() const { return chips_; }
  // The typed fields back into the model (before a command reads them).
  void Collect() override;

 private:
  QLineEdit* Field(const char* object, int digits);
  IcdFrame& model_;
  EntryToolbar toolbar_;
  QLineEdit *start_, *size_, *romStart_, *romEnd_, *ramStart_, *ramEnd_, *w_, *fuses_;
  QLabel *unit1_, *unit2_, *bytes_, *date_, *changed_, *ramLabel_, *ramStartLabel_, *ramEndLabel_;
  QTableWidget *ram_, *read_;
  QListWidget* chips_;
  QPushButton* load_;
  bool filling_ = false;
};

}  // namespace mv
