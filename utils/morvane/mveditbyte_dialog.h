#pragma once
// The dialogs of "Change Field" as windows: "Select Register Definition"
// and "Bit Identifier". They show their models and hand each choice back.
#include <QDialog>

#include "mveditbyte.h"

class QCheckBox;
class QComboBox;

namespace mv {

class EditByteView : public QDialog {
 public:
  EditByteView(EditByteDialog& model, const RegisterTables& tables, QWidget* parent = nullptr);
  QComboBox* bytecombo() const { return bytecombo_; }
  QComboBox* bitdefs() const { return bitdefs_; }
  QComboBox* catcombo() const { return catcombo_; }

 private:
  void Show();
  EditByteDialog& model_;
  const RegisterTables& tables_;
  QComboBox *bytecombo_ = nullptr, *bitdefs_ = nullptr, *catcombo_ = nullptr;
  bool filling_ = false;
};

class EditBitView : public QDialog {
 public:
  explicit EditBitView(EditBitDialog& model, QWidget* parent = nullptr);
  QComboBox* bitcombo() const { return bitcombo_; }
  QCheckBox* modifyall() const { return modifyall_; }

 private:
  void Show();
  EditBitDialog& model_;
  QComboBox* bitcombo_ = nullptr;
  QCheckBox* modifyall_ = nullptr;
};

}  // namespace mv
