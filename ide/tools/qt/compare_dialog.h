#pragma once
// The "Compare Files" dialog: two files compared line by line into
// "compare.$$$" beside the first, as plain text or as list files that
// ignore what a rebuild moves.
#include <QDialog>
#include <string>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;

namespace tools_qt {

class FileNameEdit;

class Tfteskfcd : public QDialog {
 public:
  explicit Tfteskfcd(QWidget* parent = nullptr);
  FileNameEdit& File1() { return *file1_; }
  FileNameEdit& File2() { return *file2_; }
  // "Source or Text" (0), "Listing" (1).
  QButtonGroup& FileType() { return *fileType_; }
  QGroupBox& IgnoreBox() { return *ignoreBox_; }
  QCheckBox& RomAddresses() { return *rom_; }
  QCheckBox& RamAddresses() { return *ram_; }
  QCheckBox& Movlb() { return *movlb_; }
  QCheckBox& Movlw() { return *movlw_; }
  QCheckBox& IgnoreCase() { return *ignoreCase_; }
  QPushButton& Compare() { return *compare_; }
  // The comparison written, after Accepted.
  const std::string& ResultFile() const { return result_; }

 private:
  void FileTypeClicked(int id);
  void CompareClicked();
  FileNameEdit *file1_, *file2_;
  QButtonGroup* fileType_;
  QGroupBox* ignoreBox_;
  QCheckBox *rom_, *ram_, *movlb_, *movlw_, *ignoreCase_;
  QPushButton* compare_;
  std::string result_;
};

// The comparison file written, or empty when cancelled or failed.
std::string ShowCompareFiles(QWidget* parent = nullptr);

}  // namespace tools_qt
