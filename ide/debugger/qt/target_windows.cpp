/*
 * Runs the dialogs needed to connect to a target, enable it and diagnose it. TargetWindows asks
 * the session for its driver proxy when a connection or diagnostics window is wanted, and opens
 * none without it. The connection dialog passes the chosen port and baud texts to its choice model
 * and accepts only when that does. The wizard reaches the target through SessionTargetDriver,
 * which looks up the proxy again on each call.
 */
#include "target_windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "advice_dialogs.h"
#include "dbg_proxy.h"
#include "diagnostics_wizard.h"
#include "modal.h"
#include "tesk_hooks.h"
#include "verification_window.h"

namespace dbgqt {

namespace {
// Each byte becomes one Latin-1 character, and ConnectClicked turns the texts back the same way,
// so a port name survives the trip through the combo box.
QString L1(const std::string& s) { return QString::fromLatin1(s.data(), int(s.size())); }
}  // namespace

// ---- "Start Connection"

Tcntdlg::Tcntdlg(dbg::TDbgProxy& proxy, QWidget* parent)
    : QDialog(parent),
      port_(new QComboBox(this)),
      baud_(new QComboBox(this)),
      abort_(new QPushButton("Abort", this)),
      connect_(new QPushButton("Connect", this)) {
  setObjectName("cntdlg");
  setWindowTitle("Start Connection");
  port_->setObjectName("comport");
  baud_->setObjectName("baudrate");
  for (const char* rate : dbg::TConnectionChoice::kBaudRates) baud_->addItem(rate);
  choice_.ListUnits(proxy);
  for (const std::string& port : choice_.Ports()) port_->addItem(L1(port));
  connect_->setEnabled(choice_.ConnectEnabled());
  connect_->setDefault(true);
  if (choice_.ConnectEnabled()) port_->setCurrentIndex(0);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("ICD Connection Settings", this), 0, 0, 1, 2);
  grid->addWidget(new QLabel("COM port", this), 1, 0);
  grid->addWidget(new QLabel("Baud Rate", this), 1, 1);
  grid->addWidget(port_, 2, 0);
  grid->addWidget(baud_, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(abort_);
  buttons->addWidget(connect_);
  grid->addLayout(buttons, 3, 0, 1, 2);
  // Connected after the ports are added, so filling the box does not run PortChanged; showEvent
  // does the first run.
  connect(port_, &QComboBox::currentTextChanged, this, [this] { PortChanged(); });
  connect(abort_, &QPushButton::clicked, this, &QDialog::reject);
  connect(connect_, &QPushButton::clicked, this, [this] { ConnectClicked(); });
}

void Tcntdlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  PortChanged();
}

void Tcntdlg::PortChanged() {
  const dbg::TConnectionChoice::BaudBox box = dbg::TConnectionChoice::BaudFor(port_->currentText().toStdString());
  // The mode has to be set before the text. In a pick-only box setCurrentText selects a matching
  // entry and changes nothing if there is none, while an editable box takes any text through
  // setEditText.
  baud_->setEditable(!box.pickOnly);
  if (box.pickOnly) baud_->setCurrentText(L1(box.text));
  else baud_->setEditText(L1(box.text));
  baud_->setEnabled(box.enabled);
}

void Tcntdlg::EnableAll(bool on) {
  for (QWidget* control : std::initializer_list<QWidget*>{connect_, abort_, port_, baud_}) control->setEnabled(on);
}

void Tcntdlg::ConnectClicked() {
  const std::string port = port_->currentText().toLatin1().toStdString();
  const std::string baud = baud_->currentText().toLatin1().toStdString();
  // A baud or port that cannot be read keeps the dialog open.
  if (!choice_.Connect(port, baud)) return;
  EnableAll(false);
  accept();
}

// ---- the wizard's driver

dbg::TDbgProxy& SessionTargetDriver::Proxy(std::string& err) {
  // With no driver loaded this throws after filling err, so the exception passes through the four
  // calls below and they do not return false for that case.
  dbg::TDbgProxy* proxy = session_.GetDbgProxy();
  if (!proxy) {
    err = "No debugger driver is loaded.";
    throw std::runtime_error(err);
  }
  return *proxy;
}

bool SessionTargetDriver::ReadVdd(uint8_t channel, double& volts, std::string& err) {
  return Proxy(err).ReadVdd(channel, volts, err);
}
bool SessionTargetDriver::SetProgrammingVoltage(bool on, std::string& err) {
  return Proxy(err).SetProgrammingVoltage(on, err);
}
bool SessionTargetDriver::Set18FJChip(bool on, std::string& err) { return Proxy(err).Set18FJChip(on, err); }
bool SessionTargetDriver::GetDeviceId(uint8_t families, std::string& text, std::string& err) {
  return Proxy(err).GetDeviceId(families, text, err);
}

// ---- the Enable's progress

EnableProgressWindow::EnableProgressWindow(QWidget* parent)
    : QDialog(parent), label_(new QLabel(this)), bar_(new QProgressBar(this)) {
  setObjectName("enableprogress");
  setWindowTitle("Enable");
  setModal(false);
  label_->setObjectName("Label1");
  label_->setAlignment(Qt::AlignCenter);
  bar_->setObjectName("ProgressBar1");
  bar_->setRange(0, 100);
  bar_->setTextVisible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(bar_);
  resize(360, 100);
}

// Called between the steps of an Enable that holds up the event loop. Events are processed without
// user input, so a click or key press cannot start another action halfway through; it waits until
// the loop runs again.
void EnableProgressWindow::Show(const std::string& step, int percent) {
  label_->setText(L1(step));
  bar_->setValue(percent);
  if (isHidden()) show();
  // The Enable blocks the event loop between its steps: paint now.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The user's attempt to close the window is refused; CloseEnableProgress removes it by destroying
// it.
void EnableProgressWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

void TargetWindows::ShowEnableProgress(const std::string& step, int percent) {
  // Made at the first step, over whatever window is active then, and reused until
  // CloseEnableProgress drops it.
  if (!progress_) progress_ = std::make_unique<EnableProgressWindow>(QApplication::activeWindow());
  progress_->Show(step, percent);
}

// ---- the target steps' windows

bool TargetWindows::ShowStartConnection() {
  dbg::TDbgProxy* proxy = session_.GetDbgProxy();
  // The caller gets the same false for a missing driver as for an aborted dialog.
  if (!proxy) return false;
  Tcntdlg dialog(*proxy);
  return targetdiagqt::ExecModal(dialog) == QDialog::Accepted;
}

void TargetWindows::ShowVerificationResults(const std::string& report) {
  targetdiagqt::TVerificationDisplay window;
  window.ShowResults(report);
  targetdiagqt::ShowVerificationAdvice([this] { ShowTargetDiagnostics(); });
}

void TargetWindows::ShowClockHelp() { targetdiagqt::ShowClockHelp(); }

void TargetWindows::ShowTargetDiagnostics() {
  if (!session_.GetDbgProxy()) return;
  // The wizard gets driver_ and not the proxy tested above, so it follows the session if the
  // driver changes while the wizard is open.
  targetdiagqt::ShowTargetDiagnostics(driver_, shell::Hooks().SelectTargetChip);
}

uint8_t TargetWindows::ShowDriverWarning(const std::string& message, const std::string& caption) {
  return targetdiagqt::ShowDriverWarning(message, caption);
}

void TargetWindows::ShowSpecialMessage(const std::string& caption, const std::string& text) {
  targetdiagqt::ShowSpecialMessage(caption, text, [this] { ShowTargetDiagnostics(); });
}

}  // namespace dbgqt
