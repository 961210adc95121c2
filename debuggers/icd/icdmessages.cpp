/*
 * Decides where the program's messages and questions go: to windows on screen, to the console or
 * to the error file. Windows() picks the window set, while TIcdMessageBoxes wraps the message box
 * provider and does the same for plain boxes. Both depend on two switches kept here, batchRun and
 * errorsToFile, which work independently of each other. In a batch run nothing may wait for a
 * user, so questions get a fixed refusing answer. The models for the driver warning and the
 * firmware notice are also here; they hold the rules, and a window only displays them.
 */
#include "icdmessages.h"

#include <cerrno>
#include <cstring>

#include "burncode.h"
#include "commdiag.h"
#include "driverbinding.h"
#include "drivertext.h"
#include "icddirs.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "targetstate.h"
#include "taskdialog.h"

namespace icd {

namespace {

// Without a screen nobody can answer: messages go to stderr, a driver's
// question is answered Stop, and windows that wait for a user close at once.
// `why` ends each line that stands for a window nobody answered.
class ConsoleWindows : public IcdWindows {
 public:
  explicit ConsoleWindows(const char* why) : why_(why) {}
  void ShowStatusMessage(const std::string& caption, const std::string& text) override { Say(caption, text); }
  void HideStatusMessage() override {}
  void ShowSpecialMessage(const std::string& caption, const std::string& text) override { Say(caption, text); }
  // Stop() makes the caller's Finish() return 1. The model's "show warnings" choice is not
  // touched, so the setting remains on.
  void ShowWarningDialog(TWarningDialog& dialog) override {
    Say(dialog.Caption(), dialog.Message() + " (" + why_ + ": stopped)");
    dialog.Stop();
  }
  void ShowSplitFirmwareNotice(TSplitFirmwareNotice&) override {}
  // Stands in for opening and closing the window once. The memo is printed after both calls, so
  // lines added by either are included.
  void ShowSerialTests(TSerialTests& tests) override {
    tests.FormShow();
    tests.FormHide();
    for (const std::string& line : tests.Memo()) Say("ICD Serial Tests", line);
  }
  void ShowBurnCode(TBurnCode& prompt) override {
    Say("Download to Taget Prompt", prompt.PromptText() + " (" + why_ + ": abandoned)");
    prompt.Cancel();
  }
  void ShowVoltageWarning(TVoltageWarning& warning) override {
    Say(warning.Caption(), warning.Text() + " (" + why_ + ": No)");
  }
  void ShowProgressWindow(TProgressView&) override {}
  void HideProgressWindow(TProgressView&) override {}
  void ShowVerificationReport(const std::string& report) override { Say("Verification Results", report); }
  void ShowTaskDialog(TTaskDialog& dialog) override {
    Say(dialog.title,
        dialog.instruction + (dialog.content.empty() ? "" : ": " + dialog.content) + " (" + why_ + ": cancelled)");
    dialog.Close();
  }

 protected:
  // The texts are passed as arguments and not as the format, so a percent sign in a message prints
  // as it is.
  static void Say(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }

 private:
  const std::string why_;
};

// The default set, so messages have somewhere to go before any screen windows are installed.
ConsoleWindows console("no display");
IcdWindows* windows = &console;
void (*fullDiagnostic)() = nullptr;
void (*verificationDisplay)(const std::string&) = nullptr;
// Errors can go to the file without a batch run, and a batch run can print its errors to stderr
// without the file.
bool errorsToFile = false;
bool batchRun = false;

// A batch run waits for nobody: the status and progress windows stay on the
// screen, and every window that waits for an answer is the console's.
class BatchWindows : public ConsoleWindows {
 public:
  BatchWindows() : ConsoleWindows("batch run") {}
  void ShowStatusMessage(const std::string& caption, const std::string& text) override {
    // This must use the pointer and not Windows(), which returns this very object during a batch
    // run and would make the call recurse without end.
    windows->ShowStatusMessage(caption, text);
  }
  void HideStatusMessage() override { windows->HideStatusMessage(); }
  void ShowProgressWindow(TProgressView& progress) override { windows->ShowProgressWindow(progress); }
  void HideProgressWindow(TProgressView& progress) override { windows->HideProgressWindow(progress); }
};

BatchWindows batchWindows;

// A batch run's error line: in the error file with "+L", else on stderr.
void BatchErrorLine(const std::string& text) {
  if (errorsToFile) ErrorFile().WriteLine(text);
  else std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

// The pointer is only borrowed, so the object must stay alive until another is set. Null brings
// back the console.
void SetIcdWindows(IcdWindows* w) { windows = w ? w : &console; }
IcdWindows& Windows() { return batchRun ? batchWindows : *windows; }

void SetFullDiagnostic(void (*run)()) { fullDiagnostic = run; }

void RunFullDiagnostic() {
  if (fullDiagnostic)
    fullDiagnostic();
  else
    kx::ShowXMessageBox("The troubleshooting wizard is not available in this build.", "ICD", 1);
}

void SetVerificationDisplay(void (*show)(const std::string& report)) { verificationDisplay = show; }

// An installed display takes precedence, except in a batch run, where the report goes to the
// console's version and is printed.
void ShowVerificationReport(const std::string& report) {
  if (verificationDisplay && !batchRun) verificationDisplay(report);
  else Windows().ShowVerificationReport(report);
}

// ---- Error file ----

TErrorFile& ErrorFile() {
  static TErrorFile file;
  return file;
}

void TErrorFile::Open() {
  // The flag is set before the attempt, so a failure is reported once and not for every line.
  // Later lines then go to stderr until Close() clears the flag.
  if (opened_) return;
  opened_ = true;
  const std::string path = ErrorFileName();
  plat::CreateDirectories(plat::FolderOf(path));
  if (plat::DirectoryExists(path)) {
    std::fprintf(stderr, "icd: %s is a folder; messages go to stderr\n", path.c_str());
    return;
  }
  // Mode "wb" empties an existing file and leaves line ends alone, so the "\r\n" written below
  // arrives unchanged. Writing again after Close() reopens the file and starts it empty.
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) std::fprintf(stderr, "icd: cannot write %s (%s); messages go to stderr\n", path.c_str(), std::strerror(errno));
}

void TErrorFile::WriteLine(const std::string& text) {
  Open();
  if (!file_) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  std::fputs((text + "\r\n").c_str(), file_);
  // Flushed per line, so the text has left the program's buffer even if the run ends abruptly.
  std::fflush(file_);
}

void TErrorFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  opened_ = false;
}

void SetErrorsToFile(bool on) { errorsToFile = on; }
bool ErrorsToFile() { return errorsToFile; }
void SetBatchRun(bool on) { batchRun = on; }
bool BatchRun() { return batchRun; }

// ---- Message boxes ----

TIcdMessageBoxes::TIcdMessageBoxes() : inner_(kx::GetMessageBoxProvider()) { kx::SetMessageBoxProvider(this); }
// Puts back the provider found at construction, which must still exist. Nested instances have to
// be destroyed in reverse order, or a wrapper that is already gone could be reinstalled.
TIcdMessageBoxes::~TIcdMessageBoxes() { kx::SetMessageBoxProvider(&inner_); }

int TIcdMessageBoxes::Show(const std::string& message, const std::string& caption, kx::MessageButtons buttons) {
  // Only a box with a lone OK button and exactly this caption counts as an error. A question under
  // the same caption is still handled as a question.
  const bool error = buttons == kx::MessageButtons::Ok && caption == "ICD Error";
  // Tested before the batch switch, so with the file on, errors skip the box in interactive runs
  // as well.
  if (errorsToFile && error) {
    ErrorFile().WriteLine(message);
    return 4;
  }
  if (!batchRun) return inner_.Show(message, caption, buttons);
  if (error) {
    BatchErrorLine(message);
    return 0;
  }
  if (buttons == kx::MessageButtons::Ok) {
    // A notice: to the output, and the run goes on.
    std::printf("%s: %s\n", caption.c_str(), message.c_str());
    // Output to a pipe or file is buffered, so the flush keeps notices in step with the error
    // lines on stderr.
    std::fflush(stdout);
    return 0;
  }
  // A question: whatever its Yes would do is not done.
  BatchErrorLine(message + " (batch run: answered No)");
  // Neither value is the 3 that ConfirmWarningsOff() takes as consent.
  return buttons == kx::MessageButtons::OkCancel ? 1 : 2;
}

// Unlike Show(), this looks only at the batch switch: in an interactive run the box appears even
// when errors go to the file.
void TIcdMessageBoxes::ShowError(const std::string& message) {
  if (batchRun) BatchErrorLine(message);
  else inner_.ShowError(message);
}

// In a batch run this returns false and leaves the caller's text unchanged; InputNumber() does the
// same with its value.
bool TIcdMessageBoxes::InputText(const std::string& prompt, const std::string& caption, std::string& text) {
  if (!batchRun) return inner_.InputText(prompt, caption, text);
  BatchErrorLine(prompt + " (batch run: not answered)");
  return false;
}

bool TIcdMessageBoxes::InputNumber(const std::string& prompt, const std::string& caption, double& value) {
  if (!batchRun) return inner_.InputNumber(prompt, caption, value);
  BatchErrorLine(prompt + " (batch run: not answered)");
  return false;
}

bool TIcdMessageBoxes::ChooseFileName(const kx::FileDialogRequest& request, std::string& path) {
  // In a batch run the left side is false, so no file dialog opens and the path is left alone.
  return !batchRun && inner_.ChooseFileName(request, path);
}

bool TIcdMessageBoxes::ChooseFileNames(const kx::FileDialogRequest& request, std::vector<std::string>& paths,
                                       int& filterIndex) {
  return !batchRun && inner_.ChooseFileNames(request, paths, filterIndex);
}

void ShowPlainMessage(const std::string& text) { kx::ShowXMessageBox(text, "ICD Interface Program", 1); }

void ShowStatusMessage(const std::string& caption, const std::string& text) {
  Windows().ShowStatusMessage(caption, text);
}

void HideStatusMessage() { Windows().HideStatusMessage(); }

// Blocks the caller for the whole time. Dividing by 1000.0 keeps fractions: 500 ms gives 0.5 s,
// where whole-number division would give 0.
void FlashStatusMessage(const std::string& caption, const std::string& text, int ms) {
  ShowStatusMessage(caption, text);
  kx::DelaySeconds(ms / 1000.0);
  HideStatusMessage();
}

void ShowSpecialMessage(const std::string& caption, const std::string& text) {
  if (errorsToFile && caption == "ICD Error")
    ErrorFile().WriteLine(text);
  else
    Windows().ShowSpecialMessage(caption, text);
}

// ---- Driver warnings ----

TWarningDialog::TWarningDialog(TTargetState& state) : state_(state) {}

// Starts each message with warnings on and the answer at stop, so a window closed without a choice
// stops the operation.
void TWarningDialog::Begin(const std::string& message, const std::string& caption) {
  message_ = message;
  caption_ = caption;
  showWarnings_ = true;
  continued_ = false;
}

// `kind` is placed straight before "warning", so it is either empty or ends with a space: "voltage
// " gives "disable this voltage warning message". Only the result 3 counts as agreement.
bool ConfirmWarningsOff(const std::string& kind) {
  return kx::ShowXMessageBox("This will disable this " + kind +
                                 "warning message. To reenable, use the options menu in the advanced screen. Are you "
                                 "sure you want to disable " + kind + "warnings?",
                             "ICD Warning", 8 | 4) == 3;
}

// Turning warnings on asks nothing, because the left side already decides. Turning them off needs
// a confirmation, and without it they stay on. The setting itself is not changed until Finish().
void TWarningDialog::SetShowWarnings(bool show) { showWarnings_ = show || !ConfirmWarningsOff(""); }

// Stores the checkbox choice whether the user continued or stopped. The driver gets 0 to continue
// and 1 to stop.
uint8_t TWarningDialog::Finish() {
  state_.SetDriverWarnings(showWarnings_);
  return continued_ ? 0 : 1;
}

uint8_t ShowDriverWarningDialog(const std::string& message, const std::string& caption) {
  TTargetState& state = TTargetState::Instance();
  // With warnings turned off, no window opens and the driver is told to continue.
  if (!state.DriverWarnings()) return 0;
  TWarningDialog dialog(state);
  dialog.Begin(message, caption);
  Windows().ShowWarningDialog(dialog);
  return dialog.Finish();
}

uint8_t DriverWarningCallback(const uint8_t* message, const uint8_t* caption) {
  // The driver library calls this function, and a C++ exception must not travel through its code.
  // Any failure is answered with 1, the stop answer.
  try {
    return ShowDriverWarningDialog(FromPascal(message), FromPascal(caption));
  } catch (...) {
    return 1;
  }
}

// ---- Firmware notice ----

const char* const TSplitFirmwareNotice::kLines[] = {
    "**Important Message for Caldra, Caldra20 and Mirelo users***",
    "",
    "The Caldra, Caldra20, Mirelo now have separate firmware",
    "for supporting PIC16 and PIC18 targets. ",
    "",
    "If PIC16 firmware is running, it cannot detect or use PIC18 targets. ",
    "If PIC18 firmware is running, it cannot detect or use PIC16 targets.",
    "",
    "If the ICD cannot detect your target chip, it may be the current",
    "firmware does not support that device family.",
    "",
    "To switch between firmware, use the Update Firmware button. ",
    "Select the firmware that supports your target type from",
    "the Latest Compatible Firmware list.",
    nullptr};

void TSplitFirmwareNotice::Start() {
  running_ = true;
  startMs_ = plat::GetClock().NowMs();
}

// True from Start() until the reading time is over, unless a checkbox click or a refused close
// ends it earlier.
bool TSplitFirmwareNotice::TimerRunning() const {
  return running_ && plat::GetClock().NowMs() - startMs_ < kReadingMs;
}

int TSplitFirmwareNotice::SecondsLeft() const {
  if (!TimerRunning()) return 0;
  // Adding 999 rounds up to whole seconds: 1 ms left gives 1, 1000 ms gives 1 and 1001 ms gives 2.
  return int((kReadingMs - (plat::GetClock().NowMs() - startMs_) + 999) / 1000);
}

void TSplitFirmwareNotice::SetShowOnStartUp(bool show) {
  showOnStartUp_ = show;
  // Using the checkbox in either direction ends the reading time, so the notice can be closed at
  // once.
  running_ = false;
}

bool TSplitFirmwareNotice::CanClose() {
  if (!TimerRunning()) return true;
  // An early close is refused only once. The wait ends before the box opens, so the countdown text
  // disappears behind it and the next attempt to close succeeds.
  running_ = false;
  kx::ShowXMessageBox(
      "This is an important message. Please read it entirely, or deselect the option that shows this message on start "
      "up.",
      "ICD", 1);
  return false;
}

void ShowSplitFirmwareNotice(TDriverLibraries& drivers, plat::IniFile& settings) {
  // This start value matches none of the three models below, so when the revision cannot be read
  // the notice may still appear.
  uint8_t model = 0xFF;
  uint8_t revision = 0;
  PascalText err;
  // The mask keeps the top three bits: a revision of 0x65 becomes 0x60 and skips the notice, while
  // 0x45 becomes 0x40 and goes on. Bound() is checked first, so Dbg() is not used without a bound
  // driver.
  if (drivers.Bound() && drivers.Dbg().DBG_READ_REVISION(&revision, err.out(), PascalText::kCapacity))
    model = revision & 0xE0;
  if (model == 0x60 || model == 0xA0 || model == 0xC0) return;
  // A missing entry counts as "True". Case does not matter, and any other text keeps the notice
  // away.
  if (plat::UpperCase(settings.ReadString("Global Warnings", "SplitFW", "True")) != "TRUE") return;
  TSplitFirmwareNotice notice;
  // The reading time starts here, just before the window opens, because its first label already
  // asks for the seconds left.
  notice.Start();
  Windows().ShowSplitFirmwareNotice(notice);
  try {
    // Written after each showing, even if the choice did not change. If the file cannot be
    // written, the error is printed and the caller carries on.
    settings.WriteString("Global Warnings", "SplitFW", notice.ShowOnStartUp() ? "True" : "False");
  } catch (const plat::IniFileError& e) {
    std::fprintf(stderr, "icd: %s\n", e.what());
  }
}

}  // namespace icd
