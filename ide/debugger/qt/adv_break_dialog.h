#pragma once
// "Advanced Breakpoint": a hardware breakpoint slot of a PIC18 part as a
// ROM break, a RAM break or nothing; the form's rules are dbg::TAdvBreakForm.
#include <QDialog>

#include "adv_break_form.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace dbgqt {

class TUDbgFrmAdvBreak : public QDialog {
 public:
  TUDbgFrmAdvBreak(dbg::TAdvBreakForm& form, QWidget* parent = nullptr);

  // Shows the dialog modally on `slot`; true when "Ok" applied the edits.
  bool ShowForSlot(int slot);

  QComboBox* brkcmbbox() const { return slots_; }
  QRadioButton* Choice(int index) const { return choices_[index]; }
  QRadioButton* Write() const { return write_; }
  QCheckBox* ValueEquals() const { return valueEquals_; }
  QLineEdit* RomAddress() const { return romAddress_; }
  QLineEdit* RamAddress() const { return ramAddress_; }
  QLineEdit* Value() const { return value_; }
  QLineEdit* PassCount() const { return passCount_; }
  // "Ok": the edits go to the form and are applied.
  void Ok();

 private:
  void ShowForm();
  void TakeEdits();

  dbg::TAdvBreakForm& form_;
  QLabel* slotLabel_;
  QComboBox* slots_;
  QRadioButton* choices_[3];
  QGroupBox *romGroup_, *ramGroup_;
  QLineEdit *romAddress_, *ramAddress_, *value_, *passCount_;
  QRadioButton *read_, *write_;
  QCheckBox* valueEquals_;
  bool applied_ = false;
};

}  // namespace dbgqt
