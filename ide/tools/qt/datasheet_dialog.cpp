/*
 * Opens a PDF from the data sheet folder, either the one recorded for a chosen device or another
 * one listed by name. The dialog only collects the choice: its result code tells ShowDataSheet
 * which of the two View buttons was pressed, and the opening follows after it has closed. A
 * changed folder is stored first, and both paths then use the folder as the user left it.
 */
#include "datasheet_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "caption_button.h"
#include "datasheet.h"
#include "desktop.h"
#include "dialog_parts.h"
#include "utility.h"

namespace tools_qt {

namespace {

constexpr uint32_t kDatasheetHelpContext = 20505;

// A list whose entries show their whole text as a hint, and whose
// drop-down is 600 pixels wide.
QComboBox* WideList(QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->view()->setMinimumWidth(600);
  QObject::connect(box, &QComboBox::currentTextChanged, box, [box](const QString& text) {
    // The hint appears only for text wider than four fifths of the box: at a width of 200, text of
    // 160 pixels gives none and 161 does.
    box->setToolTip(box->fontMetrics().horizontalAdvance(text) > box->width() * 4 / 5 ? text : QString());
  });
  return box;
}

void Warn(const std::string& message) { kx::ShowXMessageBox(message, "Warning", 1); }

// The part's data sheet: the file, else an older one after a warning, else
// "Not Found" until the user gives up or the file appears.
void ViewPartDataSheet(const std::string& folder, const std::string& part) {
  kx::TDeviceFileRecord record;
  if (!kx::FindDeviceRecord(part, record)) return;
  const std::string name = record.ShortString(kx::chip::kDataSheet, 33);
  if (const std::string error = tools::DataSheetLookupError(folder, part, name); !error.empty()) return Warn(error);
  tools::DataSheetLookup found = tools::FindDataSheet(folder, name);
  std::string file = found.file;
  // An older revision is used only when the current file is missing, and it spares the user the
  // retry loop below.
  if (!found.exists && !found.older.empty()) {
    Warn("Newer version of data sheet is available");
    file = found.older;
  } else {
    while (!found.exists) {
      // An answer of 0 looks for the file again, so it can be put in place while the message is
      // open; any other answer gives up.
      if (kx::ShowXMessageBox("Not Found: " + found.file, "Warning", 1 | 2) != 0) return;
      found = tools::FindDataSheet(folder, name);
    }
  }
  std::string error;
  if (!tools::OpenWithDesktop(file, error)) kx::ShowErrorDialog(error);
}

}  // namespace

Tfteskpdf::Tfteskpdf(QWidget* parent) : QDialog(parent) {
  setWindowTitle("View Data Sheet");
  setObjectName("fteskpdf");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  target_ = WideList(this, "target");
  viewPart_ = new QPushButton("View", this);
  auto* partRow = new QHBoxLayout;
  partRow->addWidget(target_, 1);
  partRow->addWidget(viewPart_);
  form->addRow("Microchip Device:", partRow);
  path_ = new FileNameEdit(this, false, "Data sheet folder", "");
  path_->setObjectName("path");
  form->addRow("Dir:", path_);
  otherlist_ = WideList(this, "otherlist");
  viewOther_ = new QPushButton("View", this);
  auto* otherRow = new QHBoxLayout;
  otherRow->addWidget(otherlist_, 1);
  otherRow->addWidget(viewOther_);
  form->addRow("Other PDFs", otherRow);
  layout->addLayout(form);
  connect(viewPart_, &QPushButton::clicked, this, &QDialog::accept);
  // The code differs from Accepted (1) and Rejected (0), which lets the caller tell the second
  // button from the first and from closing.
  connect(viewOther_, &QPushButton::clicked, this, [this] { done(kViewOther); });
  shell_qt::AddHelpButton(*this, kDatasheetHelpContext);
  resize(480, height());
}

void ShowDataSheet(const std::string& part, kx::DeviceSet families, QWidget* parent) {
  const tools::DataSheetSettings settings = tools::ReadDataSheetSettings();
  Tfteskpdf dialog(parent);
  dialog.Path().SetFileName(settings.directory);
  std::vector<std::string> parts;
  if (kx::DeviceDatabaseUsable()) kx::FillDeviceList(parts, families, 0);
  for (const std::string& p : parts) dialog.Target().addItem(Q(p));
  // findText gives -1 for a part not in the list, which leaves no entry selected; the first View
  // then opens nothing.
  dialog.Target().setCurrentIndex(dialog.Target().findText(Q(part)));
  for (const std::string& other : tools::ListOtherDataSheets(settings.directory)) dialog.OtherList().addItem(Q(other));
  dialog.OtherList().setCurrentIndex(dialog.OtherList().count() ? 0 : -1);
  const int result = dialog.exec();
  // Closing the dialog ends here, so an edited folder is dropped, not stored.
  if (result != QDialog::Accepted && result != Tfteskpdf::kViewOther) return;
  const std::string folder = dialog.Path().FileName();
  if (folder != settings.directory) {
    std::string error;
    // The run mode is passed back unchanged because both settings are stored together; a failure
    // is reported, but the viewing goes on.
    if (!tools::StoreDataSheetSettings({folder, settings.runmode}, error)) kx::ShowErrorDialog(error);
  }
  if (result == QDialog::Accepted) {
    if (dialog.Target().currentIndex() >= 0) ViewPartDataSheet(folder, dialog.Target().currentText().toStdString());
    return;
  }
  if (dialog.OtherList().currentIndex() < 0) return;
  std::string error;
  // List entries carry no extension, so an entry named errata in /docs opens /docs/errata.pdf.
  if (!tools::OpenWithDesktop(tools::WithSlash(folder) + dialog.OtherList().currentText().toStdString() + ".pdf",
                              error))
    kx::ShowErrorDialog(error);
}

}  // namespace tools_qt
