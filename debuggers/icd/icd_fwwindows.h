/*
 * Declares three dialogs that each show and change a model passed in by reference; the accessors
 * hand out the inner widgets, so that other code can operate them as a user would.
 */
#pragma once
// The firmware update's windows over their models: "ICD Selection",
// "Update Firmware" and "Firmware Selection".
#include <QDialog>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;
class QWidget;

namespace icd {
class TIcdSelection;
class TFirmwareSelection;
class TArchiveSel;
}  // namespace icd

namespace icdui {

class IcdSelectionWindow : public QDialog {
 public:
  explicit IcdSelectionWindow(icd::TIcdSelection& model, QWidget* parent = nullptr);
  QButtonGroup* types() const { return types_; }
  QPushButton* continueButton() const { return continue_; }

 private:
  // Held by reference: the model must outlive the window, and the choice is read from it after the
  // dialog closes.
  icd::TIcdSelection& model_;
  QButtonGroup* types_;
  QPushButton* continue_;
};

class FirmwareSelectionWindow : public QDialog {
 public:
  explicit FirmwareSelectionWindow(icd::TFirmwareSelection& model, QWidget* parent = nullptr);
  // Shows the model's state.
  void Refresh();
  // The refresh timer's tick (every 3000 ms while shown).
  void Tick();
  QRadioButton* vix() const { return vix_; }
  QRadioButton* mplab() const { return mplab_; }
  QRadioButton* other() const { return other_; }
  QComboBox* list() const { return list_; }
  QListWidget* latest() const { return latest_; }
  QLineEdit* file() const { return file_; }

 private:
  icd::TFirmwareSelection& model_;
  // Members are initialized in the order declared here. The group and the panel must stay ahead of
  // the list, field and label that are created with them as parents.
  QRadioButton *vix_, *mplab_, *other_;
  QComboBox* list_;
  QGroupBox* latestGroup_;
  QListWidget* latest_;
  QWidget* otherPanel_;
  QLineEdit* file_;
  QLabel* description_;
  // Started by the constructor; owned by the dialog as its parent, like the widgets above.
  QTimer* timer_;
};

class ArchiveSelWindow : public QDialog {
 public:
  explicit ArchiveSelWindow(icd::TArchiveSel& model, QWidget* parent = nullptr);
  QComboBox* members() const { return members_; }

 private:
  icd::TArchiveSel& model_;
  QComboBox* members_;
};

}  // namespace icdui
