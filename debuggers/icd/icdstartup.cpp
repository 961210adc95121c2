/*
 * Carries a run from loading the drivers to the exit code. Run sets the message modes, loads the
 * libraries, creates the windows and calls Branch, which picks the serial tests, the serial check
 * or a connection. Connected then goes on to the firmware update, a batch file or the main window.
 * Once a driver is selected, these paths finish in End, which closes the logs, hides the status
 * window and frees the libraries. Exceptions from any branch are caught in Run and reported there.
 */
#include "icdstartup.h"

#include <exception>

#include "driverbinding.h"
#include "drivertext.h"
#include "icdmessages.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "targetstate.h"
#include "commdiag.h"

namespace icd {

const char* const kErrorLoadingText =
    "Error loading: VIXICD library. There is a problem with the software installed. Please reinstall the software. ";

// "ICD 2.31" gives "2.31" by skipping four characters from the match, and "FW 1.05" gives "1.05"
// through the fallback. The min keeps substr in range when the text ends right after "ICD".
std::string FirmwareVersionText(const std::string& firmwareText) {
  size_t icd = firmwareText.find("ICD");
  if (icd != std::string::npos) return plat::Trim(firmwareText.substr(std::min(firmwareText.size(), icd + 4)));
  return plat::Trim(firmwareText.size() > 3 ? firmwareText.substr(3) : "");
}

TIcdStartup::TIcdStartup(TStartupOptions options, TDriverLibraries& drivers, TStartupHooks hooks)
    : options_(std::move(options)), drivers_(drivers), hooks_(std::move(hooks)) {}

int TIcdStartup::Run() {
  SetErrorsToFile(options_.errorsToFile);
  SetBatchRun(options_.HasBatchAction());
  // Its destructor turns batch mode off on every way out, including the early return when the
  // libraries do not load.
  struct EndOfRun {
    ~EndOfRun() { SetBatchRun(false); }
  } endOfRun;
  if (!drivers_.LoadDriverLibraries()) {
    ShowPlainMessage(kErrorLoadingText);
    return options_.HasBatchAction() ? 1 : 0;
  }
  if (options_.debugLog) {
    // Set before the start is tried, so FinishLogs also does its work after a failed start.
    logsStarted_ = true;
    std::string err;
    if (!drivers_.StartDriverLogs(err)) ShowPlainMessage(err);
  }
  // ParseCommandLine builds only texts that begin with "COM" or "USB", so the first letter tells
  // the drivers apart. An empty text leaves the selection as it is.
  if (!options_.portSpec.empty() && options_.portSpec[0] == 'C') drivers_.SelectDriver(kSerialDriver);
  if (!options_.portSpec.empty() && options_.portSpec[0] == 'U') drivers_.SelectDriver(kUsbDriver);
  drivers_.SetSoftwareSupportInfo(false);
  if (hooks_.createWindows) hooks_.createWindows();
  if (options_.HasBatchFile()) ShowStatusMessage("ICD", "Connecting to ICD");
  int code = 1;
  std::string failure;
  try {
    code = Branch();
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "Unknown error";
  }
  if (!failure.empty()) {
    // An aborted batch action (a cancelled ID prompt): reported, and the
    // unit left alone.
    kx::ShowXMessageBox(failure, "ICD Error", 1);
    code = End(1);
  }
  // The shared state holds pointers to the window models, so they are dropped before the caller
  // can destroy those models.
  TTargetState::Instance().ClearListeners();
  return code;
}

// The order sets the priority: serial tests, then the serial check, then everything that needs a
// connected unit. A check port of 0, which is also what an unreadable number gives, falls through
// to a normal connection.
int TIcdStartup::Branch() {
  if (options_.serialTests) return SerialTests();
  if (options_.serialCheckPort >= 1) return SerialCheck();
  if (!hooks_.connect) return Missing("The connection to the ICD");
  TConnectionSummary connection;
  // A connect hook that returns true still counts as failed when no driver is bound.
  if (!hooks_.connect(connection) || !drivers_.Bound()) {
    // A batch run reports it as its error, with the reason (with "+L" in
    // the error file).
    const bool batch = options_.HasBatchAction();
    const std::string reason = batch && !connection.failureText.empty() ? ": " + connection.failureText : "";
    kx::ShowXMessageBox("Could not connect" + reason, batch ? "ICD Error" : "ICD", 1);
    // Called ahead of End so that a log error appears under the caption "ICD"; the call inside End
    // then finds nothing left to do.
    FinishLogs("ICD");
    return End(1);
  }
  return Connected(connection);
}

bool TIcdStartup::SelectSerialDriver() {
  if (drivers_.SelectDriver(kSerialDriver)) return true;
  ShowPlainMessage(kErrorLoadingText);
  // Freed here because both callers return 0 directly instead of going through End.
  drivers_.FreeDriverLibraries();
  return false;
}

int TIcdStartup::SerialTests() {
  if (!SelectSerialDriver()) return 0;
  TSerialTests tests(drivers_);
  Windows().ShowSerialTests(tests);
  return End(0);
}

int TIcdStartup::SerialCheck() {
  if (!SelectSerialDriver()) return 0;
  ShowStatusMessage("Serial test", "Performing serial communication test");
  PascalText err;
  // A nonzero result means the test passed; otherwise err holds the driver's text, which goes to
  // the error file with "+L".
  if (drivers_.Dbg().DBG_TEST_COMM(options_.serialCheckPort, err.out(), PascalText::kCapacity)) return End(0);
  ShowSpecialMessage("ICD Error", err.str());
  return End(1);
}

int TIcdStartup::Connected(const TConnectionSummary& connection) {
  if (connection.makerFirmware) {
    plat::IniFile settings(kx::GetSettingsFileName());
    ShowSplitFirmwareNotice(drivers_, settings);
  }
  if (options_.firmwareUpdate) {
    if (!hooks_.updateFirmwareBatch) return Missing("The firmware update");
    if (!hooks_.updateFirmwareBatch()) return End(1);
    FlashStatusMessage("ICD", "Updated firmware", 1000);
    return End(0);
  }
  if (!options_.deviceArgument.empty()) {
    PascalText err;
    // Tells the driver the chip kind before any file is transferred: "18F45J10" passes 1 and
    // "18F4550" passes 0. A refusal ends the run with code 1.
    if (!drivers_.Dbg().DBG_SET18FJCHIP(options_.JSeriesTarget() ? 1 : 0, err.out(), PascalText::kCapacity)) {
      ShowSpecialMessage("ICD Error", err.str());
      return End(1);
    }
  }
  if (options_.HasBatchFile()) return BatchFile();
  OfferFirmwareUpdate(connection);
  HideStatusMessage();
  if (!hooks_.runMainWindow) return Missing("The main window");
  hooks_.runMainWindow();
  return End(0);
}

// One action per run: a download wins over both reads, and reading the whole device wins over
// reading only its data.
int TIcdStartup::BatchFile() {
  if (!options_.downloadFile.empty()) {
    if (options_.errorsToFile) ErrorFile().Open();
    HideStatusMessage();
    if (!hooks_.downloadFile || !hooks_.runProgram) return Missing("Downloading a file");
    if (!hooks_.downloadFile(options_.downloadFile)) return End(1);
    // A target that does not start after a good download fails the run: the
    // driver's message has been shown, and a script must not take it as done.
    if (!hooks_.runProgram()) return End(1);
    FlashStatusMessage("ICD", "The program should now be running", 1000);
    return End(0);
  }
  // The reads open the error file even without "+L", whereas a download opens it only with that
  // switch.
  ErrorFile().Open();
  HideStatusMessage();
  const bool all = !options_.readAllFile.empty();
  // Both hooks have the same type, so this is a reference to the chosen member and not a copy.
  const auto& read = all ? hooks_.readTargetToFile : hooks_.readDataToFile;
  if (!read) return Missing("Reading the target");
  if (!read(all ? options_.readAllFile : options_.readDataFile)) return End(1);
  FlashStatusMessage("ICD", all ? "The device is read to the supplied file"
                                : "The device data eeprom is read to the supplied file", 1000);
  return End(0);
}

// Only gives advice: a unit that does not qualify, a missing hook or a failed revision read ends
// it silently, and the main window opens anyway.
void TIcdStartup::OfferFirmwareUpdate(const TConnectionSummary& connection) {
  if (!connection.makerFirmware || connection.productionProgrammer || !hooks_.firmwareUpdateAvailable) return;
  uint8_t revision = 0;
  PascalText err;
  if (!drivers_.Dbg().DBG_READ_REVISION(&revision, err.out(), PascalText::kCapacity)) return;
  // Older units are compared by the top three bits only, so 0x47 becomes 0x40.
  if (!connection.newGeneration) revision &= 0xE0;
  if (hooks_.firmwareUpdateAvailable(revision, 0xFFFF, FirmwareVersionText(connection.firmwareText)))
    kx::ShowXMessageBox("The connected ICD has an older version of the firmware. It is recomended that you update.",
                        "ICD", 1);
}

// Ends the run through End, so callers can return its value without any clean-up of their own.
int TIcdStartup::Missing(const std::string& what) {
  kx::ShowXMessageBox(what + " is not available in this build.", "ICD Error", 1);
  return End(1);
}

void TIcdStartup::FinishLogs(const std::string& caption) {
  if (!logsStarted_) return;
  // Cleared before the attempt, so the logs are finished at most once even if closing them fails.
  logsStarted_ = false;
  std::string err;
  if (drivers_.FinishDriverLogs(err)) return;
  if (caption.empty())
    ShowPlainMessage(err);
  else
    kx::ShowXMessageBox(err, caption, 1);
}

// The logs are finished first, while the driver libraries are still loaded. The code passes
// through unchanged, so a log error is shown but does not alter the exit code.
int TIcdStartup::End(int code) {
  FinishLogs("");
  HideStatusMessage();
  drivers_.FreeDriverLibraries();
  return code;
}

}  // namespace icd
