/*
 * Builds the Qt dialogs for the message routines, and QtIcdWindows opens them on request. A dialog
 * holds a reference to its model, copies the model's state into widgets and hands clicks back, so
 * the model must outlive it. Most are built on the stack and run with exec(), which blocks the
 * caller until the user answers; the answer is then read from the model or the dialog result. The
 * status and progress windows are modeless and are hidden rather than destroyed between uses.
 * Where a model can refuse to close, done() asks it first.
 */
#include "icd_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "commdiag.h"
#include "icd_diagwindows.h"
#include "icd_fwwindows.h"
#include "icd_mainwindow.h"

namespace icdui {

namespace {

// CustomizeWindowHint turns off the default decorations, so with only the title hint added back
// there is no close button or system menu.
constexpr Qt::WindowFlags kNoBorderIcons = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

QPlainTextEdit* ReadOnlyMemo(QWidget* parent) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setReadOnly(true);
  return memo;
}

// move() takes the top-left corner, so half the window is subtracted from the screen's centre. On
// a free area of 1920x1040 at 0,0, a 400x100 window goes to 959-199, 519-49, that is 760,470.
// Without a screen the window stays where it is.
void CentreOnScreen(QWidget& window) {
  if (QScreen* screen = QGuiApplication::primaryScreen())
    window.move(screen->availableGeometry().center() - window.rect().center());
}

}  // namespace

StatusMessageWindow::StatusMessageWindow() : QDialog(nullptr, kNoBorderIcons), label_(new QLabel(this)) {
  setObjectName("displaymessage");
  label_->setObjectName("label1");
  label_->setAlignment(Qt::AlignCenter);
  label_->setMinimumWidth(280);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 18, 24, 18);
  layout->addWidget(label_);
  setModal(false);
}

// The order matters: adjustSize() must follow the new text and come before centring, which works
// from the current size. processEvents() lets the window paint now, since the caller may go on
// working without returning to the event loop.
void StatusMessageWindow::ShowMessage(const std::string& caption, const std::string& text) {
  setWindowTitle(Latin1(caption));
  label_->setText(Latin1(text));
  adjustSize();
  CentreOnScreen(*this);
  show();
  QApplication::processEvents();
}

SpecialMessageDialog::SpecialMessageDialog(const std::string& caption, const std::string& text, QWidget* parent)
    : QDialog(parent), ok_(new QPushButton("OK", this)), diag_(new QPushButton("Run the full diagnostic", this)) {
  setWindowTitle(Latin1(caption));
  auto* label = new QLabel(Latin1(text), this);
  label->setObjectName("Label1");
  label->setWordWrap(true);
  label->setMinimumWidth(360);
  ok_->setObjectName("okbutton");
  ok_->setDefault(true);
  diag_->setObjectName("diagbutton");
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  // The diagnostic runs while this dialog is still open; only OK, Escape or the close icon ends
  // it.
  connect(diag_, &QPushButton::clicked, this, [] { icd::RunFullDiagnostic(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(diag_);
  buttons->addWidget(ok_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addLayout(buttons);
}

// Escape and the close icon call neither Continue() nor Stop() on the model. Begin() has already
// set the answer to "not continued", so Finish() reports a stop for them too.
WarningDialogWindow::WarningDialogWindow(icd::TWarningDialog& model, QWidget* parent)
    : QDialog(parent),
      model_(model),
      showWarnings_(new QCheckBox("Show Warnings", this)),
      continue_(new QPushButton("Continue", this)),
      stop_(new QPushButton("Stop", this)) {
  setWindowTitle(Latin1(model.Caption()));
  auto* memo = ReadOnlyMemo(this);
  memo->setObjectName("Memo1");
  memo->setPlainText(Latin1(model.Message()));
  showWarnings_->setObjectName("CheckBox1");
  showWarnings_->setChecked(model.ShowWarnings());
  continue_->setObjectName("Continue");
  continue_->setDefault(true);
  stop_->setObjectName("Stop");
  // The model may ask for confirmation and keep warnings on, so the box is set again from what the
  // model decided. The signal is clicked, which setChecked() does not emit, so this handler cannot
  // trigger itself.
  connect(showWarnings_, &QCheckBox::clicked, this, [this](bool checked) {
    model_.SetShowWarnings(checked);
    showWarnings_->setChecked(model_.ShowWarnings());
  });
  connect(continue_, &QPushButton::clicked, this, [this] {
    model_.Continue();
    accept();
  });
  connect(stop_, &QPushButton::clicked, this, [this] {
    model_.Stop();
    reject();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(showWarnings_);
  buttons->addStretch();
  buttons->addWidget(continue_);
  buttons->addWidget(stop_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo);
  layout->addLayout(buttons);
  resize(440, 240);
}

SplitFirmwareWindow::SplitFirmwareWindow(icd::TSplitFirmwareNotice& model, QWidget* parent)
    : QDialog(parent),
      model_(model),
      showOnStartUp_(new QCheckBox("Show this message on start up", this)),
      continue_(new QPushButton("Continue", this)) {
  setObjectName("splitfwwnd");
  setWindowTitle("Firmware Message");
  auto* memo = ReadOnlyMemo(this);
  memo->setObjectName("Memo1");
  QStringList lines;
  // kLines ends with a null pointer, which is what stops this loop.
  for (const char* const* line = icd::TSplitFirmwareNotice::kLines; *line; ++line) lines << *line;
  memo->setPlainText(lines.join('\n'));
  showOnStartUp_->setObjectName("CheckBox1");
  showOnStartUp_->setChecked(model.ShowOnStartUp());
  continue_->setObjectName("Button1");
  // A click here also ends the model's reading time, so the button's countdown text goes at the
  // next timer tick.
  connect(showOnStartUp_, &QCheckBox::clicked, this, [this](bool checked) { model_.SetShowOnStartUp(checked); });
  // reject() leads to done(), where the model may still refuse to close.
  connect(continue_, &QPushButton::clicked, this, &QDialog::reject);
  // The button counts down the reading time it asks for.
  auto* countdown = new QTimer(this);
  connect(countdown, &QTimer::timeout, this, [this] { ShowReadingTime(); });
  // Ticking four times a second keeps the displayed second close to the clock. The direct call
  // that follows sets the text before the first tick.
  countdown->start(250);
  ShowReadingTime();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(showOnStartUp_);
  buttons->addStretch();
  buttons->addWidget(continue_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo);
  layout->addLayout(buttons);
  resize(500, 330);
}

// SecondsLeft() rounds up, so the text reads "1 s" until the time is really over and then becomes
// plain "Continue".
void SplitFirmwareWindow::ShowReadingTime() {
  const int left = model_.SecondsLeft();
  continue_->setText(left > 0 ? QString("Continue (please read: %1 s)").arg(left) : QString("Continue"));
}

// QDialog sends accept(), reject() and the close icon through done(), so this one check covers
// them. When the model refuses, the base is not called and the dialog stays open with exec() still
// running.
void SplitFirmwareWindow::done(int result) {
  if (model_.CanClose()) QDialog::done(result);
}

SerialTestsWindow::SerialTestsWindow(icd::TSerialTests& model, QWidget* parent)
    : QDialog(parent),
      model_(model),
      port_(new QSpinBox(this)),
      memo_(ReadOnlyMemo(this)),
      portTest_(new QPushButton("Port", this)),
      resetTest_(new QPushButton("Reset", this)),
      baudTest_(new QPushButton("Baud Rate", this)),
      save_(new QPushButton("Save Results", this)) {
  setObjectName("commdiagwnd");
  setWindowTitle("ICD Serial Tests");
  auto* label = new QLabel("Port Number", this);
  label->setObjectName("Label1");
  port_->setObjectName("SpinEdit1");
  // The range is set before the value because a spin box clamps to its current range, which is 0
  // to 99 by default. Both come before the valueChanged connection, so loading the port does not
  // write it back to the model.
  port_->setRange(icd::TSerialTests::kMinPort, icd::TSerialTests::kMaxPort);
  port_->setValue(model.Port());
  memo_->setObjectName("Memo1");
  portTest_->setObjectName("SpeedButton1");
  resetTest_->setObjectName("SpeedButton2");
  baudTest_->setObjectName("SpeedButton3");
  save_->setObjectName("Button1");
  connect(port_, &QSpinBox::valueChanged, this, [this](int value) { model_.SetPort(value); });
  connect(portTest_, &QPushButton::clicked, this, [this] { model_.PortTest(); });
  connect(resetTest_, &QPushButton::clicked, this, [this] { model_.ResetTest(); });
  connect(baudTest_, &QPushButton::clicked, this, [this] { model_.BaudRateTest(); });
  connect(save_, &QPushButton::clicked, this, [this] { model_.SaveResults(); });
  // The model calls this whenever its state changes, which is how results of a test reach the
  // screen. The button handlers therefore do not refresh anything themselves.
  model_.changed = [this] { Refresh(); };

  auto* tests = new QGroupBox("Tests", this);
  auto* testButtons = new QHBoxLayout(tests);
  testButtons->addWidget(portTest_);
  testButtons->addWidget(resetTest_);
  testButtons->addWidget(baudTest_);
  auto* top = new QHBoxLayout;
  top->addWidget(label);
  top->addWidget(port_);
  top->addStretch();
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(tests);
  bottom->addStretch();
  bottom->addWidget(save_, 0, Qt::AlignBottom);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(memo_);
  layout->addLayout(bottom);
  resize(460, 320);
}

// The callback captures this window, and the model lives on after it, so it must be cleared before
// the window goes.
SerialTestsWindow::~SerialTestsWindow() { model_.changed = nullptr; }

// Redraws everything from the model: the memo is rebuilt whole, one text colour applies to all its
// lines, and the port, test and save controls are enabled or disabled together.
void SerialTestsWindow::Refresh() {
  QStringList lines;
  for (const std::string& line : model_.Memo()) lines << Latin1(line);
  memo_->setPlainText(lines.join('\n'));
  QPalette palette = memo_->palette();
  palette.setColor(QPalette::Text, model_.Red() ? Qt::red : Qt::black);
  memo_->setPalette(palette);
  for (QWidget* control : std::initializer_list<QWidget*>{port_, portTest_, resetTest_, baudTest_, save_})
    control->setEnabled(model_.ControlsEnabled());
}

void SerialTestsWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The zero timer puts FormShow() off until control is back in the event loop, so it does not run
  // inside the show event. The window may have been hidden by then, hence the isVisible() check;
  // if it has been destroyed, Qt drops the call because the window is its context object.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) model_.FormShow();
  });
}

// A close that done() allows hides the dialog, so FormHide() runs before exec() returns to the
// caller.
void SerialTestsWindow::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  model_.FormHide();
}

void SerialTestsWindow::done(int result) {
  if (model_.CanClose()) QDialog::done(result);
}

BurnCodeWindow::BurnCodeWindow(icd::TBurnCode& model, QWidget* parent)
    : QDialog(parent, kNoBorderIcons), model_(model), edit_(new QLineEdit(this)), ok_(new QPushButton("Ok", this)) {
  setObjectName("burncode");
  setWindowTitle("Download to Taget Prompt");
  auto* label = new QLabel(Latin1(model.PromptText()), this);
  label->setObjectName("Label1");
  label->setWordWrap(true);
  edit_->setObjectName("Edit1");
  edit_->setText(Latin1(model.Value));
  ok_->setObjectName("Button1");
  ok_->setDefault(true);
  // The text goes into the model before Ok() is called, and Ok() decides the outcome. If that is
  // neither Ok nor Cancel, the prompt stays open for another try. The Cancel case calls
  // QDialog::reject() by its full name, because the override below would call the model's Cancel()
  // once more.
  connect(ok_, &QPushButton::clicked, this, [this] {
    model_.Value = Bytes(edit_->text());
    model_.Ok();
    if (model_.Outcome() == icd::TBurnCode::Result::Ok) accept();
    if (model_.Outcome() == icd::TBurnCode::Result::Cancel) QDialog::reject();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(edit_);
  layout->addLayout(buttons);
  resize(340, 130);
  // This comes after resize() because it needs the final size. The parent passed in is the active
  // top-level window, so its geometry is in screen coordinates, as move() expects here.
  if (parent) move(parent->geometry().center() - rect().center());
}

// The model is told before the dialog closes, so its outcome is settled when exec() returns.
void BurnCodeWindow::reject() {
  model_.Cancel();
  QDialog::reject();
}

VoltageWarningWindow::VoltageWarningWindow(icd::TVoltageWarning& model, QWidget* parent)
    : QDialog(parent),
      model_(model),
      disable_(new QCheckBox("Disable this warning", this)),
      yes_(new QPushButton("Yes", this)),
      no_(new QPushButton("No", this)) {
  setObjectName("voltwarningdlg");
  setWindowTitle(Latin1(model.Caption()));
  auto* label = new QLabel(Latin1(model.Text()), this);
  label->setObjectName("Label1");
  label->setWordWrap(true);
  label->setMinimumWidth(360);
  disable_->setObjectName("CheckBox1");
  yes_->setObjectName("Button1");
  no_->setObjectName("Button2");
  // As with the driver warning, the model may decline to disable the warning, so the box shows the
  // model's value and not the click.
  connect(disable_, &QCheckBox::clicked, this, [this](bool checked) {
    model_.SetDisabled(checked);
    disable_->setChecked(model_.Disabled());
  });
  // Only this button writes to the model's yes flag. No, Escape and the close icon leave it as it
  // was before the window opened.
  connect(yes_, &QPushButton::clicked, this, [this] {
    model_.yes = true;
    accept();
  });
  connect(no_, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(disable_);
  buttons->addStretch();
  buttons->addWidget(yes_);
  buttons->addWidget(no_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addLayout(buttons);
}

ProgressWindow::ProgressWindow(icd::TProgressView& model, QWidget* parent)
    : QDialog(parent),
      model_(model),
      label_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton("Cancel", this)) {
  setObjectName("progressview");
  setModal(false);
  label_->setObjectName("Label1");
  label_->setAlignment(Qt::AlignCenter);
  bar_->setObjectName("ProgressBar1");
  bar_->setRange(0, 100);
  bar_->setTextVisible(false);
  cancel_->setObjectName("Button1");
  // Cancel only passes the request to the model. The window stays up until it is hidden or a close
  // is allowed.
  connect(cancel_, &QPushButton::clicked, this, [this] { model_.Cancel(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(bar_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  buttons->addStretch();
  layout->addLayout(buttons);
  resize(360, 130);
  // Installed once all widgets exist, because Refresh() touches them. The direct call after it
  // shows the model's present state without waiting for a change.
  model_.changed = [this] { Refresh(); };
  Refresh();
}

// Clears the callback for the same reason as the serial tests window: it would otherwise point at
// a destroyed window.
ProgressWindow::~ProgressWindow() { model_.changed = nullptr; }

// An empty caption falls back to "Download". The bar runs from 0 to 100, and QProgressBar ignores
// a value outside its range, leaving the bar where it was.
void ProgressWindow::Refresh() {
  setWindowTitle(Latin1(model_.Caption().empty() ? "Download" : model_.Caption()));
  label_->setText(Latin1(model_.Label()));
  bar_->setValue(model_.Position());
  cancel_->setEnabled(model_.CancelEnabled());
}

void ProgressWindow::done(int result) {
  if (model_.CanClose()) QDialog::done(result);
}

// Refuses the title bar's close before QDialog handles it; done() makes the same check for Escape
// and for code that ends the dialog.
void ProgressWindow::closeEvent(QCloseEvent* event) {
  if (model_.CanClose()) QDialog::closeEvent(event);
  else event->ignore();
}

// The status window is a widget created right here, so a QApplication must exist before this
// object does. The progress window waits for its first use.
QtIcdWindows::QtIcdWindows() : status_(std::make_unique<StatusMessageWindow>()) {}
QtIcdWindows::~QtIcdWindows() = default;

void QtIcdWindows::ShowStatusMessage(const std::string& caption, const std::string& text) {
  status_->ShowMessage(caption, text);
}

void QtIcdWindows::HideStatusMessage() { status_->hide(); }

void QtIcdWindows::ShowSpecialMessage(const std::string& caption, const std::string& text) {
  // The active window becomes the parent, which keeps the dialog above it. With no active window
  // the parent is null and the dialog stands alone.
  SpecialMessageDialog dialog(caption, text, QApplication::activeWindow());
  dialog.exec();
}

void QtIcdWindows::ShowWarningDialog(icd::TWarningDialog& model) {
  WarningDialogWindow dialog(model, QApplication::activeWindow());
  dialog.exec();
}

void QtIcdWindows::ShowSplitFirmwareNotice(icd::TSplitFirmwareNotice& notice) {
  SplitFirmwareWindow dialog(notice, QApplication::activeWindow());
  dialog.exec();
}

void QtIcdWindows::ShowSerialTests(icd::TSerialTests& tests) {
  SerialTestsWindow window(tests, QApplication::activeWindow());
  window.exec();
}

void QtIcdWindows::ShowBurnCode(icd::TBurnCode& prompt) {
  BurnCodeWindow window(prompt, QApplication::activeWindow());
  window.exec();
}

void QtIcdWindows::ShowVoltageWarning(icd::TVoltageWarning& warning) {
  VoltageWarningWindow window(warning, QApplication::activeWindow());
  window.exec();
}

// The window is built on the first call and stays bound to that call's model, from which both
// Refresh() and the change callback read. Later calls only refresh and show it again.
void QtIcdWindows::ShowProgressWindow(icd::TProgressView& progress) {
  if (!progress_) progress_ = std::make_unique<ProgressWindow>(progress, QApplication::activeWindow());
  progress_->Refresh();
  progress_->show();
}

// Does nothing when no progress window was ever shown.
void QtIcdWindows::HideProgressWindow(icd::TProgressView&) {
  if (progress_) progress_->hide();
}

void QtIcdWindows::ShowVerificationReport(const std::string& report) { ShowVerificationResults(report); }

// True only when the dialog was accepted; Escape or the close icon gives false. The firmware and
// archive selections below follow the same rule.
bool QtIcdWindows::ShowIcdSelection(icd::TIcdSelection& selection) {
  return IcdSelectionWindow(selection, QApplication::activeWindow()).exec() == QDialog::Accepted;
}

bool QtIcdWindows::ShowFirmwareSelection(icd::TFirmwareSelection& selection) {
  return FirmwareSelectionWindow(selection, QApplication::activeWindow()).exec() == QDialog::Accepted;
}

bool QtIcdWindows::ShowArchiveSelection(icd::TArchiveSel& selection) {
  return ArchiveSelWindow(selection, QApplication::activeWindow()).exec() == QDialog::Accepted;
}

void QtIcdWindows::ShowTaskDialog(icd::TTaskDialog& dialog) {
  TaskDialogWindow window(dialog, QApplication::activeWindow());
  window.exec();
}

}  // namespace icdui
