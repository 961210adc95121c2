/*
 * Gathers two file names and the comparison options, runs the comparison and hands back the name
 * of the file it wrote. The file type only shows or hides the ignore options and presets three of
 * them; what reaches the comparison is the state of the check boxes. Compare ends the dialog
 * whether it succeeds or fails, and the result counts only when the dialog was accepted.
 */
#include "compare_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "caption_button.h"
#include "dialog_parts.h"
#include "file_compare.h"
#include "utility.h"

namespace tools_qt {

namespace {

constexpr uint32_t kCompareHelpContext = 20604;

QWidget* Labelled(QWidget* parent, const char* caption, QWidget* field) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(caption, row));
  // The stretch of 1 gives spare width to the field, while the caption keeps its own size.
  layout->addWidget(field, 1);
  field->setParent(row);
  return row;
}

}  // namespace

Tfteskfcd::Tfteskfcd(QWidget* parent) : QDialog(parent) {
  setObjectName("fteskfcd");
  setWindowTitle("Compare Files");
  auto* layout = new QVBoxLayout(this);
  file1_ = new FileNameEdit(this, false, "File #1", "All files|*");
  file2_ = new FileNameEdit(this, false, "File #2", "All files|*");
  layout->addWidget(Labelled(this, "File #1:", file1_));
  layout->addWidget(Labelled(this, "File #2:", file2_));

  auto* row = new QHBoxLayout;
  row->addWidget(ChoiceBox(this, "File Type", {"Source or Text", "Listing"}, fileType_));
  fileType_->button(0)->setChecked(true);
  ignoreBox_ = new QGroupBox("Ignore", this);
  auto* ignoreLayout = new QVBoxLayout(ignoreBox_);
  // Each pair holds the address of a member pointer, so the loop both creates the box and stores
  // it; until then the members are unset.
  for (auto [box, caption] : {std::pair{&rom_, "ROM addresses"}, std::pair{&ram_, "RAM addresses"},
                              std::pair{&movlb_, "MOVLB opcode"}, std::pair{&movlw_, "MOVLW"}}) {
    *box = new QCheckBox(caption, ignoreBox_);
    ignoreLayout->addWidget(*box);
  }
  // Matches the first file type checked above, because checking it from code does not run
  // FileTypeClicked.
  ignoreBox_->hide();
  row->addWidget(ignoreBox_);
  auto* options = new QGroupBox("Options", this);
  auto* optionsLayout = new QVBoxLayout(options);
  ignoreCase_ = new QCheckBox("Ignore case", options);
  ignoreCase_->setChecked(true);
  optionsLayout->addWidget(ignoreCase_);
  optionsLayout->addStretch();
  row->addWidget(options);
  layout->addLayout(row);
  connect(fileType_, &QButtonGroup::idClicked, this, [this](int id) { FileTypeClicked(id); });

  compare_ = new QPushButton("Compare", this);
  compare_->setDefault(true);
  connect(compare_, &QPushButton::clicked, this, [this] { CompareClicked(); });
  layout->addWidget(compare_, 0, Qt::AlignRight);
  shell_qt::AddHelpButton(*this, kCompareHelpContext);
}

// "Listing" shows the address options and checks the first three; "Source
// or Text" hides and clears them. "MOVLW" stays as the user left it.
void Tfteskfcd::FileTypeClicked(int id) {
  const bool listing = id == 1;
  ignoreBox_->setVisible(listing);
  // Clicking Listing again checks these three anew, even where the user had cleared one.
  for (QCheckBox* box : {rom_, ram_, movlb_}) box->setChecked(listing);
}

// A failure answers Cancel, so the caller opens no stale comparison.
void Tfteskfcd::CompareClicked() {
  tools::CompareOptions options;
  options.ignoreRomAddresses = rom_->isChecked();
  options.ignoreRamAddresses = ram_->isChecked();
  options.ignoreMovlb = movlb_->isChecked();
  options.ignoreMovlw = movlw_->isChecked();
  options.ignoreCase = ignoreCase_->isChecked();
  std::string error;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = tools::RunCompareCommand(file1_->FileName(), file2_->FileName(), options, result_, error);
  // Each override cursor needs its own restore, and this one comes before the message boxes, so
  // they show the normal pointer.
  QApplication::restoreOverrideCursor();
  if (ok) {
    accept();
    return;
  }
  // The text itself selects the kind of message, so it must match the wording RunCompareCommand
  // gives exactly.
  if (error == "File not found")
    kx::ShowXMessageBox(error, "Compare Files", 0);
  else
    kx::ShowErrorDialog(error);
  reject();
}

std::string ShowCompareFiles(QWidget* parent) {
  Tfteskfcd dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.ResultFile();
}

}  // namespace tools_qt
