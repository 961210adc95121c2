#pragma once
// The control program's message windows on screen: the status message,
// the error dialog, the driver warning dialog, the firmware notice and
// "ICD Serial Tests". Each shows its model and hands the user's input to it.
#include <QDialog>
#include <memory>
#include <string>

#include "burncode.h"
#include "icdmessages.h"
#include "progressview.h"

class QCheckBox;
class QProgressBar;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace icdui {

inline QString Latin1(const std::string& s) { return QString::fromLatin1(s.data(), int(s.size())); }
inline std::string Bytes(const QString& s) { return s.toLatin1().toStdString(); }

// Tdisplaymessage: modeless, without border icons, centred on the screen.
class StatusMessageWindow : public QDialog {
 public:
  StatusMessageWindow();
  void ShowMessage(const std::string& caption, const std::string& text);
  QLabel* label() const { return label_; }

 private:
  QLabel* label_;
};

// Tspecialmessagedlg.
class SpecialMessageDialog : public QDialog {
 public:
  SpecialMessageDialog(const std::string& caption, const std::string& text, QWidget* parent = nullptr);
  QPushButton* okButton() const { return ok_; }
  QPushButton* diagButton() const { return diag_; }

 private:
  QPushButton *ok_, *diag_;
};

// Twarningdlg.
class WarningDialogWindow : public QDialog {
 public:
  explicit WarningDialogWindow(icd::TWarningDialog& model, QWidget* parent = nullptr);
  QCheckBox* showWarnings() const { return showWarnings_; }
  QPushButton* continueButton() const { return continue_; }
  QPushButton* stopButton() const { return stop_; }

 private:
  icd::TWarningDialog& model_;
  QCheckBox* showWarnings_;
  QPushButton *continue_, *stop_;
};

// Tsplitfwwnd, "Firmware Message".
class SplitFirmwareWindow : public QDialog {
 public:
  explicit SplitFirmwareWindow(icd::TSplitFirmwareNotice& model, QWidget* parent = nullptr);
  QCheckBox* showOnStartUp() const { return showOnStartUp_; }
  QPushButton* continueButton() const { return continue_; }
  // Every way out (the button, Escape, the title bar's close) asks the model.
  void done(int result) override;

 private:
  void ShowReadingTime();

  icd::TSplitFirmwareNotice& model_;
  QCheckBox* showOnStartUp_;
  QPushButton* continue_;
};

// Tcommdiagwnd, "ICD Serial Tests": taking the link over when shown and
// giving it back when hidden.
class SerialTestsWindow : public QDialog {
 public:
  explicit SerialTestsWindow(icd::TSerialTests& model, QWidget* parent = nullptr);
  ~SerialTestsWindow() override;
  QSpinBox* port() const { return port_; }
  QPlainTextEdit* memo() const { return memo_; }
  QPushButton* portButton() const { return portTest_; }
  QPushButton* resetButton() const { return resetTest_; }
  QPushButton* baudButton() const { return baudTest_; }
  QPushButton* saveButton() const { return save_; }
  // Closing is refused while a test runs.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Refresh();
  icd::TSerialTests& model_;
  QSpinBox* port_;
  QPlainTextEdit* memo_;
  QPushButton *portTest_, *resetTest_, *baudTest_, *save_;
};

// Tburncode, "Download to Taget Prompt".
class BurnCodeWindow : public QDialog {
 public:
  explicit BurnCodeWindow(icd::TBurnCode& model, QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }
  QPushButton* okButton() const { return ok_; }
  // Escape and the window's close end the prompt without a value.
  void reject() override;

 private:
  icd::TBurnCode& model_;
  QLineEdit* edit_;
  QPushButton* ok_;
};

// Tvoltwarningdlg.
class VoltageWarningWindow : public QDialog {
 public:
  explicit VoltageWarningWindow(icd::TVoltageWarning& model, QWidget* parent = nullptr);
  QCheckBox* disable() const { return disable_; }
  QPushButton* yesButton() const { return yes_; }
  QPushButton* noButton() const { return no_; }

 private:
  icd::TVoltageWarning& model_;
  QCheckBox* disable_;
  QPushButton *yes_, *no_;
};

// Tprogressview, "Download": modeless; it cannot be closed while an
// operation reports to it.
class ProgressWindow : public QDialog {
 public:
  explicit ProgressWindow(icd::TProgressView& model, QWidget* parent = nullptr);
  ~ProgressWindow() override;
  QLabel* label() const { return label_; }
  QProgressBar* bar() const { return bar_; }
  QPushButton* cancelButton() const { return cancel_; }
  void Refresh();
  void done(int result) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  icd::TProgressView& model_;
  QLabel* label_;
  QProgressBar* bar_;
  QPushButton* cancel_;
};

// The windows as the message routines open them.
class QtIcdWindows : public icd::IcdWindows {
 public:
  QtIcdWindows();
  ~QtIcdWindows() override;
  void ShowStatusMessage(const std::string& caption, const std::string& text) override;
  void HideStatusMessage() override;
  void ShowSpecialMessage(const std::string& caption, const std::string& text) override;
  void ShowWarningDialog(icd::TWarningDialog& dialog) override;
  void ShowSplitFirmwareNotice(icd::TSplitFirmwareNotice& notice) override;
  void ShowSerialTests(icd::TSerialTests& tests) override;
  void ShowBurnCode(icd::TBurnCode& prompt) override;
  void ShowVoltageWarning(icd::TVoltageWarning& warning) override;
  void ShowTaskDialog(icd::TTaskDialog& dialog) override;
  void ShowProgressWindow(icd::TProgressView& progress) override;
  void HideProgressWindow(icd::TProgressView& progress) override;
  void ShowVerificationReport(const std::string& report) override;
  bool ShowIcdSelection(icd::TIcdSelection& selection) override;
  bool ShowFirmwareSelection(icd::TFirmwareSelection& selection) override;
  bool ShowArchiveSelection(icd::TArchiveSel& selection) override;
  StatusMessageWindow& StatusWindow() { return *status_; }

 private:
  std::unique_ptr<StatusMessageWindow> status_;
  std::unique_ptr<ProgressWindow> progress_;
};

}  // namespace icdui
