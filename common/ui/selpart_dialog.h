#pragma once
// The "Select Target Chip" dialog: a part of the device database picked or
// typed, with what the database says of its compiler family and of the
// tools' support shown beside it, read-only.
#include <QDialog>
#include <string>

#include "kx_chipr.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;

namespace kxui {

class Tfteskselpart : public QDialog {
 public:
  Tfteskselpart(kx::DeviceSet families, QWidget* parent = nullptr);
  QComboBox& Target() { return *target_; }
  QLineEdit& Compiler() { return *compiler_; }
  QCheckBox *BetaSupport, *_3vProgramming, *NoDevice, *ICDHeader, *ICDBeta;
  // The two marks ("ICD", "BREVAN") of programming and of debugging.
  QListWidget *ToolsCheckBx, *Debugging;

 private:
  void ShowPart();
  QComboBox* target_;
  QLineEdit* compiler_;
};

// The part chosen (the combo box's text at OK), empty when the dialog was
// closed any other way. The parts offered are those of `families`.
std::string SelectTargetChip(kx::DeviceSet families, QWidget* parent = nullptr);

}  // namespace kxui
