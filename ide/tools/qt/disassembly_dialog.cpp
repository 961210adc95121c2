/*
 * Turns a HEX or binary file into an assembler listing with the chosen opcode width, label style
 * and number format. The radio buttons are stored in members while the window is built, and
 * DisassembleClicked reads them to choose one of three routines. A click on the 16 or 24 bit width
 * fixes the remaining choices, which is why those routines are called without options. The dialog
 * is accepted only after a successful run, so a returned name stands for a listing that was made.
 */
#include "disassembly_dialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "caption_button.h"
#include "dasm_files.h"
#include "dialog_parts.h"
#include "utility.h"

namespace tools_qt {

namespace {

constexpr uint32_t kHelpContext = 20601;

// The choice box whose buttons are `buttons`, in order.
QGroupBox* NamedChoices(QWidget* parent, const char* title, std::initializer_list<const char*> captions,
                        std::initializer_list<QRadioButton**> buttons) {
  QButtonGroup* group = nullptr;
  QGroupBox* box = ChoiceBox(parent, title, captions, group);
  int id = 0;
  // The cast holds because ChoiceBox adds nothing but radio buttons. Ids start at 0 in caption
  // order, so both lists need the same length and order; a button beyond the captions would be set
  // to null.
  for (QRadioButton** button : buttons) *button = static_cast<QRadioButton*>(group->button(id++));
  return box;
}

}  // namespace

Tfteskdasm::Tfteskdasm(QWidget* parent) : QDialog(parent) {
  setObjectName("fteskdasm");
  setWindowTitle("Disassembly");
  auto* layout = new QVBoxLayout(this);
  auto* files = new QGridLayout;
  infile_ = new FileNameEdit(this, false, "Input File", "HEX files|*.hex|Binary files|*.bin|All files|*");
  filename_ = new FileNameEdit(this, true, "Output File", "Assembler files|*.asm|All files|*");
  files->addWidget(new QLabel("Input file:", this), 0, 0);
  files->addWidget(infile_, 0, 1);
  files->addWidget(new QLabel("Output file:", this), 1, 0);
  files->addWidget(filename_, 1, 1);
  layout->addLayout(files);

  auto* groups = new QGridLayout;
  groups->addWidget(
      NamedChoices(this, "Disassemble as", {"12 Bit opcode", "14 Bit opcode", "16 bit opcode", "24 bit opcode"},
                   {&opcode12, &opcode14, &opcode16, &opcode24}),
      0, 0);
  groups->addWidget(
      NamedChoices(this, "Label format", {"Addresses", "C Label", "MC ASM Label"}, {&labeladdr, &labelc, &labelmc}), 0,
      1);
  groups->addWidget(NamedChoices(this, "Input file", {"HEX file", "Binary file"}, {&filehex, &filebin}), 1, 0);
  groups->addWidget(NamedChoices(this, "Numeric Format", {"Simple (12)", "ASM (12H)", "C (0x12)"},
                                 {&numbersimple, &numberasm, &numberc}),
                    1, 1);
  layout->addLayout(groups);
  // These two groups start with a choice; opcode width and input file kind start with none.
  labelc->setChecked(true);
  numberc->setChecked(true);
  connect(opcode16, &QRadioButton::clicked, this, [this] { WideOpcodeChosen(); });
  connect(opcode24, &QRadioButton::clicked, this, [this] { WideOpcodeChosen(); });

  disassemble_ = new QPushButton("Disassemble", this);
  disassemble_->setDefault(true);
  connect(disassemble_, &QPushButton::clicked, this, [this] { DisassembleClicked(); });
  layout->addWidget(disassemble_, 0, Qt::AlignRight);
  shell_qt::AddHelpButton(*this, kHelpContext);
}

// The wide listings read HEX files with addresses and C numbers only; the
// other choices stay off for the rest of the dialog.
void Tfteskdasm::WideOpcodeChosen() {
  // Checking the remaining choice clears the others of its group; disabling alone would leave a
  // checked button checked.
  filehex->setChecked(true);
  filebin->setEnabled(false);
  labeladdr->setChecked(true);
  labelc->setEnabled(false);
  labelmc->setEnabled(false);
  numberc->setChecked(true);
  numberasm->setEnabled(false);
  numbersimple->setEnabled(false);
}

// Nothing chosen lists the input as 12-bit code from a binary file. A
// failure keeps the dialog open after its message.
void Tfteskdasm::DisassembleClicked() {
  const std::string in = infile_->FileName(), out = filename_->FileName();
  std::string error;
  bool done;
  if (opcode24->isChecked()) {
    done = tools::DisassembleFile24(in, out, error);
  } else if (opcode16->isChecked()) {
    done = tools::DisassembleFile16(in, out, error);
  } else {
    tools::Listing14Options options;
    options.mode14 = opcode14->isChecked();
    // At most one button of a group is checked, so the sum is 0 for simple, 1 for ASM or 2 for C;
    // the default C choice gives 0 + 2 * 1 = 2. The order of the enum must agree.
    options.numbers = picdis::NumberFormat(int(numberasm->isChecked()) + 2 * int(numberc->isChecked()));
    // Likewise 0 means addresses, 1 C labels and 2 MC ASM labels.
    options.labels = tools::LabelFormat(int(labelc->isChecked()) + 2 * int(labelmc->isChecked()));
    done = tools::DisassembleFile14(in, out, options, filehex->isChecked(), error);
  }
  if (!done) {
    kx::ShowErrorDialog(error);
    return;
  }
  accept();
}

std::string ShowDisassemblerDialog(QWidget* parent) {
  Tfteskdasm dialog(parent);
  dialog.OutFile().SetFileName("asmoutput.asm");
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.OutFile().FileName();
}

}  // namespace tools_qt
