/*
 * Declares dialogs that borrow their model by reference, except the fuse display, which is handed
 * its text. Clicks go to the model and Refresh brings its state back to the widgets. The widgets
 * belong to their Qt parents, so the stored pointers and the accessors give no ownership.
 */
#pragma once
// The advanced window's widgets over its model: "ICD Advanced" with its
// frame panel, "Write One Word", "Configuration Fuses", and the
// "Production Test" window.
#include <QDialog>

#include <array>
#include <vector>

#include "advancedwindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QWidget;
class QAction;
class QAbstractButton;
class QHBoxLayout;
class QCheckBox;
class QRadioButton;

namespace icd {
class TprdTst;
}

namespace icdui {

// Takes an address and a value as text and runs the write through the model's Operation.
class WriteOneWindow : public QDialog {
 public:
  explicit WriteOneWindow(icd::TAdvancedCtrl& advanced, QWidget* parent = nullptr);
  QLineEdit* address() const { return address_; }
  QLineEdit* value() const { return value_; }
  QPushButton* writeButton() const { return write_; }
  // Button1Click; a number that is no hexadecimal number is shown and
  // nothing else happens.
  void Write();

 private:
  icd::TAdvancedCtrl& advanced_;
  QLineEdit *address_, *value_;
  QPushButton* write_;
};

// A read-only display that keeps its last contents until Fill is called again.
class ConfigFusesWindow : public QDialog {
 public:
  explicit ConfigFusesWindow(QWidget* parent = nullptr);
  // Fills both memos (ShowFuses without showing).
  void Fill(const std::string& rawHex, const std::string& decoded, bool dsPic);
  QPlainTextEdit* raw() const { return raw_; }
  QPlainTextEdit* fuses() const { return fuses_; }

 private:
  QPlainTextEdit *raw_, *fuses_;
};

class AdvancedWindow : public QDialog {
 public:
  explicit AdvancedWindow(icd::TAdvancedCtrl& model, QWidget* parent = nullptr);
  ~AdvancedWindow() override;
  // Null for a control that has no button, such as devicecombo.
  QAbstractButton* button(icd::AdvControl control) const { return buttons_[size_t(control)]; }
  QComboBox* devices() const { return devices_; }
  QPlainTextEdit* result() const { return result_; }
  // The shown frame's buttons, in the frame's order.
  const std::vector<QPushButton*>& frameButtons() const { return frameButtons_; }
  WriteOneWindow& writeOne() { return *writeOne_; }
  ConfigFusesWindow& configFuses() { return *fuses_; }
  void Refresh();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void BuildFrame();
  icd::TAdvancedCtrl& model_;
  // The braces set each entry to null, which Refresh relies on to skip controls without a button.
  std::array<QAbstractButton*, size_t(icd::AdvControl::Count)> buttons_{};
  QComboBox* devices_;
  QPlainTextEdit* result_;
  QWidget* framePanel_;
  // The kind the panel was last built for; Refresh compares it with the model's to decide on a
  // rebuild.
  icd::FrameKind builtFrame_ = icd::FrameKind::None;
  // The width saved when the panel opens and restored when it closes.
  int widthWithoutFrame_ = 0;
  std::vector<QPushButton*> frameButtons_;
  // A position here equals the firmware choice number of the model.
  std::vector<QAction*> firmwareItems_;
  QAction *cpuWarning_, *lowVoltage_, *completeMessage_;
  WriteOneWindow* writeOne_;
  ConfigFusesWindow* fuses_;
};

// The model must outlive this window, which calls it from its button handlers and on being shown.
class ProductionTestWindow : public QDialog {
 public:
  explicit ProductionTestWindow(icd::TprdTst& model, QWidget* parent = nullptr);
  QSpinBox* revision() const { return spin_; }
  QPushButton* testButton() const { return test_; }
  QPlainTextEdit* memo() const { return memo_; }
  QLabel* kind() const { return kind_; }
  void Refresh();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  icd::TprdTst& model_;
  QSpinBox* spin_;
  QLabel* kind_;
  QPushButton *get_, *set_, *test_, *done_;
  QPlainTextEdit* memo_;
};

}  // namespace icdui
