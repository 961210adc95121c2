#pragma once
// "View Data Sheet": a part's PDF data sheet (or an older revision of it)
// or another PDF of the data-sheet folder, opened by the desktop.
#include <QDialog>
#include <string>

#include "kx_chipr.h"

class QComboBox;
class QPushButton;

namespace tools_qt {

class FileNameEdit;

class Tfteskpdf : public QDialog {
 public:
  // The dialog's results: the first "View" accepts, the second answers Yes.
  static constexpr int kViewOther = 2;
  explicit Tfteskpdf(QWidget* parent = nullptr);
  QComboBox& Target() { return *target_; }
  QComboBox& OtherList() { return *otherlist_; }
  FileNameEdit& Path() { return *path_; }
  QPushButton& ViewPart() { return *viewPart_; }
  QPushButton& ViewOther() { return *viewOther_; }

 private:
  QComboBox *target_, *otherlist_;
  FileNameEdit* path_;
  QPushButton *viewPart_, *viewOther_;
};

// Shows the dialog for `part` (the project's) among the parts of
// `families`, and opens what the user chose.
void ShowDataSheet(const std::string& part, kx::DeviceSet families, QWidget* parent);

}  // namespace tools_qt
