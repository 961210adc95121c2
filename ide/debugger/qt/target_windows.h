#pragma once
// The windows the target steps open: "Start Connection", the verification
// results with their advice, the clock review, the driver's warning and the
// troubleshooting wizard on the session's driver.
#include <QDialog>
#include <memory>

#include "connection_choice.h"
#include "target_diagnostics.h"
#include "target_steps.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace dbgqt {

// "Start Connection": the attached units and the link speed.
class Tcntdlg : public QDialog {
 public:
  explicit Tcntdlg(dbg::TDbgProxy& proxy, QWidget* parent = nullptr);
  QComboBox* comport() const { return port_; }
  QComboBox* baudrate() const { return baud_; }
  QPushButton* connectButton() const { return connect_; }
  QPushButton* abortButton() const { return abort_; }
  void EnableAll(bool on);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void PortChanged();
  void ConnectClicked();

  dbg::TConnectionChoice choice_;
  QComboBox *port_, *baud_;
  QPushButton *abort_, *connect_;
};

// The wizard's driver calls through the session's current driver.
class SessionTargetDriver : public targetdiag::ITargetDriver {
 public:
  explicit SessionTargetDriver(dbg::IDebugSession& session) : session_(session) {}
  bool ReadVdd(uint8_t channel, double& volts, std::string& err) override;
  bool SetProgrammingVoltage(bool on, std::string& err) override;
  bool Set18FJChip(bool on, std::string& err) override;
  bool GetDeviceId(uint8_t families, std::string& text, std::string& err) override;

 private:
  dbg::TDbgProxy& Proxy(std::string& err);
  dbg::IDebugSession& session_;
};

// "Enable": the step the Enable is at and its percent, modeless, as a
// download's progress window; it stays until the Enable ends.
class EnableProgressWindow : public QDialog {
 public:
  explicit EnableProgressWindow(QWidget* parent = nullptr);
  void Show(const std::string& step, int percent);
  QLabel* label() const { return label_; }
  QProgressBar* bar() const { return bar_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* label_;
  QProgressBar* bar_;
};

class TargetWindows : public dbg::ITargetDialogs {
 public:
  explicit TargetWindows(dbg::IDebugSession& session) : session_(session), driver_(session) {}
  bool ShowStartConnection() override;
  void ShowVerificationResults(const std::string& report) override;
  void ShowClockHelp() override;
  void ShowTargetDiagnostics() override;
  uint8_t ShowDriverWarning(const std::string& message, const std::string& caption) override;
  // The session's error message, whose button opens the wizard.
  void ShowSpecialMessage(const std::string& caption, const std::string& text);
  void ShowEnableProgress(const std::string& step, int percent);
  void CloseEnableProgress() { progress_.reset(); }
  EnableProgressWindow* EnableProgress() const { return progress_.get(); }

 private:
  dbg::IDebugSession& session_;
  SessionTargetDriver driver_;
  std::unique_ptr<EnableProgressWindow> progress_;
};

}  // namespace dbgqt
