#pragma once
// The "Watch entry" dialog: an expression, the variables in scope and the
// program's #defines to insert, and the display format.
#include <QDialog>
#include <string>

#include "watch_list.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace dbgqt {

class Tfteskdbgwatch : public QDialog {
 public:
  explicit Tfteskdbgwatch(QWidget* parent = nullptr);

  void FillSymbolLists(dbg::TWatchProxy* watch, int fileIndex, int line);
  void SetWatchText(const std::string& text);
  void SetEditMode(bool edit);
  // The expression with the suffix of the chosen format.
  std::string WatchText() const;

  QLineEdit* Expression() const { return expression_; }
  QComboBox* Variables() const { return variables_; }
  QComboBox* Defines() const { return defines_; }
  QRadioButton* FormatButton(dbg::WatchFormat format) const { return formats_[int(format)]; }
  QSpinBox* Places() const { return places_; }
  QPushButton* OkButton() const { return ok_; }
  void InsertVariable();
  void InsertDefine();

  void accept() override;

 private:
  void SyncSelections();

  dbg::TWatchEntry entry_;
  QLineEdit* expression_;
  QComboBox* variables_;
  QComboBox* defines_;
  QRadioButton* formats_[6];
  QSpinBox* places_;
  QPushButton* ok_;
};

}  // namespace dbgqt
