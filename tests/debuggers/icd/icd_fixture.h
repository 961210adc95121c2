#pragma once
// A control program's surroundings for a test: a temporary installation
// root whose dll folder holds copies of the fake driver, a per-user folder,
// the fake's script and log, scripted dialogs, recorded windows and the
// test's clock.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "fakedriver/fake_driver_files.h"
#include "host_hooks.h"
#include "fwselection.h"
#include "icdmessages.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"

namespace icdtest {

// An answer to the next task dialog: first `before` runs (a test changes
// the world while the dialog is open), then the item is chosen and the
// button pressed; an empty button closes the dialog.
struct TaskAnswer {
  std::string button;
  int item = -1;
  std::function<void()> before = nullptr;
};

// The windows of the message routines, recorded ("status: ICD: text",
// "special: ICD Error: text", "task 110: Select communications port [COM3,
// COM5]" ...). The warning dialog and the task dialogs answer as told.
class RecordedWindows : public icd::IcdWindows {
 public:
  void ShowStatusMessage(const std::string& caption, const std::string& text) override;
  void HideStatusMessage() override { log.push_back("hide status"); }
  void ShowSpecialMessage(const std::string& caption, const std::string& text) override;
  void ShowWarningDialog(icd::TWarningDialog& dialog) override;
  void ShowSplitFirmwareNotice(icd::TSplitFirmwareNotice& notice) override;
  void ShowSerialTests(icd::TSerialTests& tests) override;
  // Presses "Ok" with each entry in turn; without one left, closes.
  void ShowBurnCode(icd::TBurnCode& prompt) override;
  void ShowVoltageWarning(icd::TVoltageWarning& warning) override;
  // Takes the next TaskAnswer; without one, closes the dialog.
  void ShowTaskDialog(icd::TTaskDialog& dialog) override;
  // "progress: caption" when shown, then runs `onProgressShown`.
  void ShowProgressWindow(icd::TProgressView& progress) override;
  void HideProgressWindow(icd::TProgressView&) override { log.push_back("progress hidden"); }
  void ShowVerificationReport(const std::string& report) override { log.push_back("verification: " + report); }
  // The firmware update's windows: "<window>" in the log, then the answer
  // (without one, cancelled).
  bool ShowIcdSelection(icd::TIcdSelection& selection) override;
  bool ShowFirmwareSelection(icd::TFirmwareSelection& selection) override;
  bool ShowArchiveSelection(icd::TArchiveSel& selection) override;
  // The task dialogs' lines of the log.
  std::vector<std::string> Tasks() const;

  std::vector<std::string> log;
  std::deque<TaskAnswer> taskAnswers;
  std::function<void(icd::TProgressView&)> onProgressShown;
  std::function<bool(icd::TIcdSelection&)> onIcdSelection;
  std::function<bool(icd::TFirmwareSelection&)> onFirmwareSelection;
  std::function<bool(icd::TArchiveSel&)> onArchiveSelection;
  // The last task dialog shown.
  std::vector<std::string> lastDetails;
  std::deque<std::string> burnEntries;
  bool voltageYes = true;
  bool voltageDisable = false;
  bool warningContinues = true;
  bool warningKeepsShowing = true;
  bool noticeKeepsShowing = true;
};

class IcdFixture : public ::testing::Test {
 protected:
  IcdFixture();
  ~IcdFixture() override;

  // Installs the fake as dll/<name>.so (a variant: "without_DBG_NAME").
  std::string InstallDriver(const std::string& name, const std::string& variant = "");
  std::string Root() const { return dir / "suite"; }
  // A copy of the installed device database beside the program.
  void InstallDatabase() const;
  std::string UserFolder() const;
  std::string ErrorText() const;
  // The lines of the fake's call log that start with `prefix`.
  std::vector<std::string> Calls(const std::string& prefix = "") const { return script.Calls(prefix); }

  testsupport::TempDir dir;
  testsupport::FakeDriverScript script;
  testsupport::ScriptedDialogs dialogs;
  icd::TIcdMessageBoxes icdBoxes;
  RecordedWindows windows;
  plat::ScopedClock clock{&hostClock};
};

}  // namespace icdtest
