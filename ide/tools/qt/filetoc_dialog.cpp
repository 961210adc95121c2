/*
 * Collects the settings of a conversion and runs it from a modal window. The constructor lays out
 * the input and output choices as button groups whose ids are the positions of the captions;
 * CreateClicked turns those ids, the file names and the scale into a request for
 * tools::CreateDataToC. Only a successful conversion accepts the dialog, and ShowFileToC returns
 * the output name on that result alone.
 */
#include "filetoc_dialog.h"

#include <QButtonGroup>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "caption_button.h"
#include "dialog_parts.h"
#include "filetoc.h"
#include "utility.h"

namespace tools_qt {

namespace {

constexpr uint32_t kFiletocHelpContext = 20603;

// The choice boxes with the first choice, or none, checked.
QGroupBox* Choices(QWidget* parent, const char* title, std::initializer_list<const char*> captions,
                   QButtonGroup*& group, bool first) {
  QGroupBox* box = ChoiceBox(parent, title, captions, group);
  // With `first` false no button starts checked, so checkedId() stays -1 until the user picks one.
  if (first) group->button(0)->setChecked(true);
  return box;
}

}  // namespace

Tfteskfiletoc::Tfteskfiletoc(QWidget* parent) : QDialog(parent) {
  setObjectName("fteskfiletoc");
  setWindowTitle("File to C");
  auto* layout = new QVBoxLayout(this);

  auto* input = new QGroupBox("Input File", this);
  auto* inputLayout = new QGridLayout(input);
  infile_ = new FileNameEdit(input, false, "Input File", "All files|*");
  inputLayout->addWidget(infile_, 0, 0, 1, 2);
  inputLayout->addWidget(Choices(input, "Format", {"Binary", "Hex", "Integers", "Floats"}, informat_, true), 1, 0);
  // Hiding this box does not uncheck its buttons, so CreateClicked still passes a size for
  // Integers and Floats.
  insizeBox_ = Choices(input, "Size", {"int8", "int16", "int32", "Float"}, insize_, true);
  inputLayout->addWidget(insizeBox_, 1, 1);
  layout->addWidget(input);
  // The size of the values read applies to binary and HEX input only.
  connect(informat_, &QButtonGroup::idClicked, this, [this](int id) { insizeBox_->setVisible(id < 2); });

  auto* output = new QGroupBox("Output File", this);
  auto* outputLayout = new QGridLayout(output);
  outfile_ = new FileNameEdit(output, true, "Output File", "C files|*.c|Include files|*.h|All files|*");
  outputLayout->addWidget(outfile_, 0, 0, 1, 3);
  outputLayout->addWidget(Choices(output, "Format", {"#ROM", "CONST"}, outformat_, false), 1, 0);
  outputLayout->addWidget(Choices(output, "Size", {"int8", "int16", "int32", "Float"}, outsize_, false), 1, 1);
  auto* scaleBox = new QGroupBox("Scale", output);
  auto* scaleLayout = new QVBoxLayout(scaleBox);
  scale_ = new QLineEdit("1", scaleBox);
  auto* validator = new QDoubleValidator(scale_);
  validator->setLocale(QLocale::c());
  scale_->setValidator(validator);
  scaleLayout->addWidget(scale_);
  scaleLayout->addStretch();
  outputLayout->addWidget(scaleBox, 1, 2);
  layout->addWidget(output);

  create_ = new QPushButton("Create", this);
  create_->setDefault(true);
  connect(create_, &QPushButton::clicked, this, [this] { CreateClicked(); });
  layout->addWidget(create_, 0, Qt::AlignRight);
  shell_qt::AddHelpButton(*this, kFiletocHelpContext);
}

// A missing input, a choice not made or a file that cannot be read or
// written keeps the dialog open after its message.
void Tfteskfiletoc::CreateClicked() {
  tools::FileToCRequest request;
  request.inFile = infile_->FileName();
  request.outFile = outfile_->FileName();
  // The ids are cast straight to the enums, so the order of the captions in the constructor has to
  // follow the order of the enumerators.
  request.inFormat = tools::InputFormat(informat_->checkedId());
  request.inSize = tools::ValueSize(insize_->checkedId());
  // An id of -1 means that nothing was picked; the request then keeps its own initial value
  // instead of a cast of -1.
  if (outformat_->checkedId() >= 0) request.outFormat = tools::OutputFormat(outformat_->checkedId());
  if (outsize_->checkedId() >= 0) request.outSize = tools::ValueSize(outsize_->checkedId());
  request.scale = QLocale::c().toDouble(scale_->text());
  std::string error;
  if (!tools::CreateDataToC(request, error)) {
    kx::ShowErrorDialog(error);
    return;
  }
  accept();
}

std::string ShowFileToC(QWidget* parent) {
  Tfteskfiletoc dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.OutFile().FileName();
}

}  // namespace tools_qt
