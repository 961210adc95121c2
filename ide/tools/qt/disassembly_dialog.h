#pragma once
// The "Disassembly" dialog: a program file (Intel HEX or raw binary) turned
// into an assembler listing by the file disassemblers of its width.
#include <QDialog>
#include <string>

class QPushButton;
class QRadioButton;

namespace tools_qt {

class FileNameEdit;

class Tfteskdasm : public QDialog {
 public:
  explicit Tfteskdasm(QWidget* parent = nullptr);
  FileNameEdit& InFile() { return *infile_; }
  FileNameEdit& OutFile() { return *filename_; }
  QRadioButton *opcode12, *opcode14, *opcode16, *opcode24;
  QRadioButton *labeladdr, *labelc, *labelmc;
  QRadioButton *filehex, *filebin;
  QRadioButton *numbersimple, *numberasm, *numberc;
  QPushButton& Disassemble() { return *disassemble_; }

 private:
  void WideOpcodeChosen();
  void DisassembleClicked();
  FileNameEdit *infile_, *filename_;
  QPushButton* disassemble_;
};

// Shows the dialog; the listing written, or empty when the dialog was
// closed or the listing could not be made (after a message naming the
// file).
std::string ShowDisassemblerDialog(QWidget* parent = nullptr);

}  // namespace tools_qt
