/*
 * Shows a dialog that writes a part's calibration include file from a HEX image, either picked by
 * the user or read from the target by an outside program. The source choice decides which groups
 * are visible. A successful read puts the image's path in the same field a picked file uses, so
 * both sources lead through CreateClicked. The image lies in a temporary folder that goes with the
 * dialog object, so it must be used before the dialog is destroyed.
 */
#include "calibration_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>

#include "caption_button.h"
#include "dialog_parts.h"
#include "gcal.h"
#include "kx_dirs.h"
#include "part_name_delegate.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "utility.h"

namespace tools_qt {

namespace {

constexpr uint32_t kCalibrationHelpContext = 20602;
constexpr uint32_t kPartListHighlight = 0xFFFBF0;

// A folder only this user reads, for the image read from the target.
std::string MakePrivateFolder() {
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and it
  // creates the folder with access for the owner alone. An empty result means failure, which the
  // caller tests.
  std::string pattern = (std::filesystem::temp_directory_path() / "tesk-cal-XXXXXX").string();
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace

Tfteskgcal::Tfteskgcal(kx::DeviceSet families, const std::string& projectBase, QWidget* parent) : QDialog(parent) {
  setObjectName("fteskgcal");
  setWindowTitle("Extract Calibration Data");
  auto* layout = new QVBoxLayout(this);

  auto* source = new QGroupBox("Source", this);
  auto* sourceLayout = new QVBoxLayout(source);
  usource_ = new QButtonGroup(this);
  const char* const sources[] = {"A .hex file has already been obtained",
                                 "The ICD unit is connected to the target chip"};
  for (int i = 0; i < 2; ++i) {
    auto* radio = new QRadioButton(sources[i], source);
    // The ids matter: SourceChanged takes 1 for the connected target and anything else for a file
    // at hand.
    usource_->addButton(radio, i);
    sourceLayout->addWidget(radio);
  }
  layout->addWidget(source);

  auto* chip = new QGroupBox("Target Chip", this);
  auto* chipLayout = new QVBoxLayout(chip);
  utarget_ = new QComboBox(chip);
  utarget_->setObjectName("utarget");
  utarget_->view()->setItemDelegate(new kxui::PartNameDelegate(utarget_, kPartListHighlight));
  for (const std::string& part : tools::CalibrationParts(families)) utarget_->addItem(QString::fromStdString(part));
  chipLayout->addWidget(utarget_);
  layout->addWidget(chip);

  boxf_ = new QGroupBox("Filename", this);
  auto* fileLayout = new QVBoxLayout(boxf_);
  inputfile_ = new FileNameEdit(boxf_, false, "HEX File", "HEX files|*.hex|All files|*");
  fileLayout->addWidget(inputfile_);
  layout->addWidget(boxf_);

  boxi_ = new QGroupBox("ICD", this);
  auto* icdLayout = new QHBoxLayout(boxi_);
  readTarget_ = new QPushButton("Read target Device", boxi_);
  loaded_ = new QLabel("Target data loaded", boxi_);
  icdLayout->addWidget(readTarget_);
  icdLayout->addWidget(loaded_);
  layout->addWidget(boxi_);
  connect(readTarget_, &QPushButton::clicked, this, [this] { ReadTargetClicked(); });

  auto* output = new QGroupBox("New include filename", this);
  auto* outputLayout = new QVBoxLayout(output);
  outfile_ = new FileNameEdit(output, true, "Include File", "Include files|*.h|All files|*");
  // With a project base of /work/demo the proposal is /work/demo_cal.h; without a project the
  // field starts empty.
  outfile_->SetFileName(projectBase.empty() ? "" : projectBase + "_cal.h");
  outputLayout->addWidget(outfile_);
  layout->addWidget(output);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  create_ = new QPushButton("Create", this);
  create_->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  buttons->addWidget(create_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(create_, &QPushButton::clicked, this, [this] { CreateClicked(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  shell_qt::AddHelpButton(*this, kCalibrationHelpContext);

  usource_->button(0)->setChecked(true);
  connect(usource_, &QButtonGroup::idClicked, this, [this] { SourceChanged(); });
  // Checking a button from code emits no idClicked, so this call sets the groups for the first
  // choice.
  SourceChanged();
}

Tfteskgcal::~Tfteskgcal() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code error;
  if (!tempFolder_.empty()) std::filesystem::remove_all(tempFolder_, error);
}

// Reading the target needs the ICD group only; the file is then created
// from the "Filename" side.
void Tfteskgcal::SourceChanged() {
  const bool fromTarget = usource_->checkedId() == 1;
  boxf_->setVisible(!fromTarget);
  create_->setVisible(!fromTarget);
  boxi_->setVisible(fromTarget);
  if (fromTarget) loaded_->hide();
}

// The control program reads the chosen part into a HEX file of a private
// folder; the dialog waits for its end, still answering the desktop.
void Tfteskgcal::ReadTargetClicked() {
  const std::string program =
      plat::FindPathIgnoringCase(kx::GetCaldraDir() + "icd").value_or(kx::GetCaldraDir() + "icd");
  if (!plat::FileExists(program)) {
    kx::ShowErrorDialog("The debugger control program " + program + " is not installed.");
    return;
  }
  // A folder from an earlier attempt is used again, so the destructor has just one to remove.
  if (tempFolder_.empty()) tempFolder_ = MakePrivateFolder();
  if (tempFolder_.empty()) {
    kx::ShowErrorDialog("No temporary folder could be made for the target's image.");
    return;
  }
  const std::string image = tempFolder_ + "/target.hex";
  std::error_code error;
  // An image left by an earlier attempt must go first, since the file's existence is the test of
  // success after the wait; a missing file is no error here.
  std::filesystem::remove(image, error);
  plat::Process process;
  if (!process.Start(program, tools::ReadTargetArguments(image, utarget_->currentText().toStdString()), tempFolder_)) {
    kx::ShowErrorDialog(program + " could not be started: " + process.Error());
    return;
  }
  setEnabled(false);
  // Events other than user input are handled while waiting, so the window still repaints; the
  // short sleep keeps the loop from using a whole processor core.
  while (process.Running()) {
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(10);
  }
  setEnabled(true);
  // Without an image the button stays in place for another attempt, and the filename field keeps
  // its text.
  if (!plat::FileExists(image)) return;
  readTarget_->hide();
  loaded_->show();
  inputfile_->SetFileName(image);
}

void Tfteskgcal::CreateClicked() {
  std::string error;
  if (!tools::CreateCalibrationInclude(utarget_->currentText().toStdString(), inputfile_->FileName(),
                                       outfile_->FileName(), error)) {
    kx::ShowErrorDialog(error);
    // A failure closes the dialog as well, so ShowCalibrationDialog returns an empty name, as for
    // Cancel.
    reject();
    return;
  }
  accept();
}

std::string ShowCalibrationDialog(kx::DeviceSet families, const std::string& projectBase, QWidget* parent) {
  Tfteskgcal dialog(families, projectBase, parent);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.OutFile().FileName();
}

}  // namespace tools_qt
