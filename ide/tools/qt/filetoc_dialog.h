#pragma once
// The "File to C" dialog: a binary, Intel HEX or decimal text file turned
// into C text that places the data in program memory.
#include <QDialog>
#include <string>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace tools_qt {

class FileNameEdit;

class Tfteskfiletoc : public QDialog {
 public:
  explicit Tfteskfiletoc(QWidget* parent = nullptr);
  FileNameEdit& InFile() { return *infile_; }
  FileNameEdit& OutFile() { return *outfile_; }
  // By index: "Binary", "Hex", "Integers", "Floats"; "#ROM", "CONST";
  // "int8", "int16", "int32", "Float".
  QButtonGroup& InFormat() { return *informat_; }
  QButtonGroup& InSize() { return *insize_; }
  QButtonGroup& OutFormat() { return *outformat_; }
  QButtonGroup& OutSize() { return *outsize_; }
  QGroupBox& InSizeBox() { return *insizeBox_; }
  QLineEdit& Scale() { return *scale_; }
  QPushButton& Create() { return *create_; }

 private:
  void CreateClicked();
  FileNameEdit *infile_, *outfile_;
  QButtonGroup *informat_, *insize_, *outformat_, *outsize_;
  QGroupBox* insizeBox_;
  QLineEdit* scale_;
  QPushButton* create_;
};

// The C file written, or empty when the dialog was closed.
std::string ShowFileToC(QWidget* parent = nullptr);

}  // namespace tools_qt
