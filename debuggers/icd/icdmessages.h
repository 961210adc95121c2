#pragma once
// The control program's message routines: the windows they open (one port
// that the Qt layer fills in and tests script), the error file that
// replaces the "ICD Error" messages in the "+L" batch mode, and the
// message box of the shared services with that diversion.
#include <cstdint>
#include <cstdio>
#include <string>

#include "utility.h"

namespace plat {
class IniFile;
}

namespace icd {

class TWarningDialog;
class TSplitFirmwareNotice;
class TSerialTests;
class TBurnCode;
class TVoltageWarning;
class TDriverLibraries;
class TTargetState;
class TTaskDialog;
class TProgressView;
class TIcdSelection;
class TFirmwareSelection;
class TArchiveSel;

// The windows behind the message routines. Each Show... returns when the
// window closes; the models hold what the user chose.
class IcdWindows {
 public:
  virtual ~IcdWindows() = default;
  // The modeless status window, painted before the call returns.
  virtual void ShowStatusMessage(const std::string& caption, const std::string& text) = 0;
  virtual void HideStatusMessage() = 0;
  // The error dialog with its "Run the full diagnostic" button, which calls
  // RunFullDiagnostic().
  virtual void ShowSpecialMessage(const std::string& caption, const std::string& text) = 0;
  virtual void ShowWarningDialog(TWarningDialog& dialog) = 0;
  virtual void ShowSplitFirmwareNotice(TSplitFirmwareNotice& notice) = 0;
  virtual void ShowSerialTests(TSerialTests& tests) = 0;
  virtual void ShowBurnCode(TBurnCode& prompt) = 0;
  virtual void ShowVoltageWarning(TVoltageWarning& warning) = 0;
  // A task dialog (the connection dialogs, device properties).
  virtual void ShowTaskDialog(TTaskDialog& dialog) = 0;
  // The progress window, modeless: shown, then hidden when done.
  virtual void ShowProgressWindow(TProgressView& progress) = 0;
  virtual void HideProgressWindow(TProgressView& progress) = 0;
  // The driver's verification report (the verification results window, or
  // its text without a screen; see SetVerificationDisplay).
  virtual void ShowVerificationReport(const std::string& report) = 0;
  // The firmware update's windows, modal; true for "Continue"/"Ok" (the
  // models hold the choice). Without windows they are cancelled.
  virtual bool ShowIcdSelection(TIcdSelection&) { return false; }
  virtual bool ShowFirmwareSelection(TFirmwareSelection&) { return false; }
  virtual bool ShowArchiveSelection(TArchiveSel&) { return false; }
};

// Installs the windows (nullptr: the console stand-in, which writes the
// messages to stderr, stops at every driver warning, answers No to a
// voltage warning, abandons the ID prompt, cancels task dialogs and leaves
// the windows that wait for a user closed at once).
void SetIcdWindows(IcdWindows* windows);
IcdWindows& Windows();

// The troubleshooting wizard behind "Run the full diagnostic"; without one
// a message says that it is not available.
void SetFullDiagnostic(void (*run)());
void RunFullDiagnostic();

// The verification results window; without one the windows show the
// report as text.
void SetVerificationDisplay(void (*show)(const std::string& report));
void ShowVerificationReport(const std::string& report);

// "error.txt" of the "+L" mode. Each line ends with CR LF and reaches the
// disk when written. Its folder is made when missing; when the file cannot
// be made the lines go to stderr.
class TErrorFile {
 public:
  ~TErrorFile() { Close(); }
  // Creates (or empties) the file; once per run, so a later call keeps the
  // lines already written.
  void Open();
  void WriteLine(const std::string& text);
  // Closes the file; the next line or Open starts a new one.
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  FILE* file_ = nullptr;
  bool opened_ = false;
};
TErrorFile& ErrorFile();

// "+L": "ICD Error" messages go to the error file.
void SetErrorsToFile(bool on);
bool ErrorsToFile();

// A batch run (a file switch or "+F"): nobody is asked anything. The
// windows that wait for an answer are the console's (see SetIcdWindows),
// the status and progress windows stay.
void SetBatchRun(bool on);
bool BatchRun();

// While it lives, the message boxes of the shared services follow the
// control program's rule: with ErrorsToFile, an OK-only box captioned
// "ICD Error" becomes a line of the error file and answers 4. In a batch
// run the other errors go there too (to stderr without "+L"), a notice (an
// OK-only box of another caption) goes to stdout, a question is answered
// No (Cancel) with its text as an error line, and inputs and file dialogs
// are cancelled. Every other box goes to the provider installed before.
class TIcdMessageBoxes : public kx::MessageBoxProvider {
 public:
  TIcdMessageBoxes();
  ~TIcdMessageBoxes() override;
  TIcdMessageBoxes(const TIcdMessageBoxes&) = delete;
  TIcdMessageBoxes& operator=(const TIcdMessageBoxes&) = delete;

  int Show(const std::string& message, const std::string& caption, kx::MessageButtons buttons) override;
  void ShowError(const std::string& message) override;
  bool InputText(const std::string& prompt, const std::string& caption, std::string& text) override;
  bool InputNumber(const std::string& prompt, const std::string& caption, double& value) override;
  bool ChooseFileName(const kx::FileDialogRequest& request, std::string& path) override;
  bool ChooseFileNames(const kx::FileDialogRequest& request, std::vector<std::string>& paths,
                       int& filterIndex) override;

 private:
  kx::MessageBoxProvider& inner_;
};

// A message box with the program's plain caption and an OK button.
void ShowPlainMessage(const std::string& text);

void ShowStatusMessage(const std::string& caption, const std::string& text);
void HideStatusMessage();
// The status message for `ms` milliseconds (on the program's clock, the
// window kept alive), then hidden.
void FlashStatusMessage(const std::string& caption, const std::string& text, int ms);
// With ErrorsToFile and the caption "ICD Error", a line of the error file;
// otherwise the error dialog.
void ShowSpecialMessage(const std::string& caption, const std::string& text);

// The question before a kind of warning ("" or "voltage ") is turned off;
// true on Yes.
bool ConfirmWarningsOff(const std::string& kind);

// Twarningdlg: the question a driver asks before it goes on.
class TWarningDialog {
 public:
  explicit TWarningDialog(TTargetState& state);
  void Begin(const std::string& message, const std::string& caption);
  const std::string& Message() const { return message_; }
  const std::string& Caption() const { return caption_; }
  bool ShowWarnings() const { return showWarnings_; }
  // The user clears or ticks "Show Warnings"; clearing asks first, and a
  // No ticks it again.
  void SetShowWarnings(bool show);
  // The buttons: Continue (the default) and Stop.
  void Continue() { continued_ = true; }
  void Stop() { continued_ = false; }
  // After the dialog: the driver warnings follow the box; 0 continue, 1 stop.
  uint8_t Finish();

 private:
  TTargetState& state_;
  std::string message_, caption_;
  bool showWarnings_ = true;
  bool continued_ = false;
};

// The warning callback the driver calls (installed by the binding).
uint8_t ShowDriverWarningDialog(const std::string& message, const std::string& caption);
uint8_t DriverWarningCallback(const uint8_t* message, const uint8_t* caption);

// Tsplitfwwnd: the notice on the separate PIC16 and PIC18 firmware, with
// its 8 s reading time on the program's clock.
class TSplitFirmwareNotice {
 public:
  static const char* const kLines[];
  static constexpr uint64_t kReadingMs = 8000;
  void Start();
  bool TimerRunning() const;
  // The whole seconds of reading time left (0 once the timer has stopped).
  int SecondsLeft() const;
  bool ShowOnStartUp() const { return showOnStartUp_; }
  // "Show this message on start up": any click stops the timer.
  void SetShowOnStartUp(bool show);
  // The close request: refused once while the timer runs, with a word why.
  bool CanClose();

 private:
  bool showOnStartUp_ = true;
  bool running_ = false;
  uint64_t startMs_ = 0;
};

// Shows the notice after a connection to the maker's firmware, unless the
// unit has the combined firmware or [Global Warnings] SplitFW is off.
void ShowSplitFirmwareNotice(TDriverLibraries& drivers, plat::IniFile& settings);

}  // namespace icd
