#pragma once
// The "Extract Calibration Data" dialog: the factory calibration of a part
// read from a HEX image (a file at hand, or the target read through the
// debugger control program) and written as an include file of "#rom"
// lines.
#include <QDialog>
#include <string>

#include "kx_chipr.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tools_qt {

class FileNameEdit;

class Tfteskgcal : public QDialog {
 public:
  // `projectBase`: folder and name of the open project (the include file
  // is proposed beside it), empty without one.
  Tfteskgcal(kx::DeviceSet families, const std::string& projectBase, QWidget* parent = nullptr);
  ~Tfteskgcal() override;
  QButtonGroup& Source() { return *usource_; }
  QComboBox& Target() { return *utarget_; }
  FileNameEdit& InputFile() { return *inputfile_; }
  FileNameEdit& OutFile() { return *outfile_; }
  QPushButton& ReadTarget() { return *readTarget_; }
  QPushButton& Create() { return *create_; }
  QLabel& Loaded() { return *loaded_; }

 private:
  void SourceChanged();
  void ReadTargetClicked();
  void CreateClicked();
  QButtonGroup* usource_;
  QComboBox* utarget_;
  QGroupBox *boxf_, *boxi_;
  FileNameEdit *inputfile_, *outfile_;
  QPushButton *readTarget_, *create_;
  QLabel* loaded_;
  std::string tempFolder_;  // the target's image, removed with the dialog
};

// The include file written, or empty when the dialog was closed.
std::string ShowCalibrationDialog(kx::DeviceSet families, const std::string& projectBase, QWidget* parent = nullptr);

}  // namespace tools_qt
