/*
 * Stands in for the control program's windows and surroundings during a test. Each window request
 * becomes a line in `log` and is answered from values the test set beforehand, so no dialog waits
 * for a user. The fixture points the process-wide state (folders, window interface, target state,
 * progress view) at its own temporary root and objects, and the destructor detaches them again
 * before those members go. A test therefore sets its answers first, then runs the code that opens
 * the window.
 */
#include "icd_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "burncode.h"
#include "commdiag.h"
#include "driverbinding.h"
#include "icddirs.h"
#include "kx_dirs.h"
#include "progressview.h"
#include "targetstate.h"
#include "taskdialog.h"

namespace icdtest {

void RecordedWindows::ShowStatusMessage(const std::string& caption, const std::string& text) {
  log.push_back("status: " + caption + ": " + text);
}

void RecordedWindows::ShowSpecialMessage(const std::string& caption, const std::string& text) {
  log.push_back("special: " + caption + ": " + text);
}

void RecordedWindows::ShowWarningDialog(icd::TWarningDialog& dialog) {
  log.push_back("warning: " + dialog.Caption() + ": " + dialog.Message());
  dialog.SetShowWarnings(warningKeepsShowing);
  if (warningContinues)
    dialog.Continue();
  else
    dialog.Stop();
}

void RecordedWindows::ShowSplitFirmwareNotice(icd::TSplitFirmwareNotice& notice) {
  log.push_back("firmware notice");
  notice.SetShowOnStartUp(noticeKeepsShowing);
}

void RecordedWindows::ShowSerialTests(icd::TSerialTests& tests) {
  log.push_back("serial tests");
  tests.FormShow();
  tests.FormHide();
}

// An entry that `Ok` does not accept leaves the outcome Open, so the next one is tried; the empty
// queue ends the loop through `Cancel`. The log holds the value the prompt came with, not the
// entries.
void RecordedWindows::ShowBurnCode(icd::TBurnCode& prompt) {
  log.push_back("burn code: " + prompt.PromptText() + " [" + prompt.Value + "]");
  while (prompt.Outcome() == icd::TBurnCode::Result::Open) {
    if (burnEntries.empty()) {
      prompt.Cancel();
      break;
    }
    prompt.Value = burnEntries.front();
    burnEntries.pop_front();
    prompt.Ok();
  }
}

void RecordedWindows::ShowVoltageWarning(icd::TVoltageWarning& warning) {
  log.push_back("voltage: " + warning.Caption() + ": " + warning.Text());
  if (voltageDisable) warning.SetDisabled(true);
  warning.yes = voltageYes;
}

void RecordedWindows::ShowTaskDialog(icd::TTaskDialog& dialog) {
  const std::string prefix = "Device Programmer Connection Dialog #";
  const std::string summary = dialog.Summary();
  // `rfind(prefix, 0) == 0` tests for a leading prefix, so a summary "Device Programmer Connection
  // Dialog #110: ..." is logged as "task 110: ...", the form `Tasks` filters on.
  log.push_back("task " + (summary.rfind(prefix, 0) == 0 ? summary.substr(prefix.size()) : summary));
  lastDetails = dialog.details;
  if (taskAnswers.empty()) {
    dialog.Close();
    return;
  }
  // Copied and removed before `before` runs, so that callback may itself queue further answers.
  TaskAnswer answer = taskAnswers.front();
  taskAnswers.pop_front();
  if (answer.before) answer.before();
  if (answer.item >= 0) dialog.Choose(answer.item);
  // A button the dialog does not accept closes it too, so it never stays open unanswered.
  if (answer.button.empty() || !dialog.Press(answer.button)) dialog.Close();
}

void RecordedWindows::ShowProgressWindow(icd::TProgressView& progress) {
  log.push_back("progress: " + progress.Caption());
  if (onProgressShown) onProgressShown(progress);
}

bool RecordedWindows::ShowIcdSelection(icd::TIcdSelection& selection) {
  log.push_back("icd selection");
  // Calling an empty std::function throws, so the check comes first and an unset handler counts as
  // cancelled.
  return onIcdSelection && onIcdSelection(selection);
}

bool RecordedWindows::ShowFirmwareSelection(icd::TFirmwareSelection& selection) {
  log.push_back("firmware selection");
  return onFirmwareSelection && onFirmwareSelection(selection);
}

bool RecordedWindows::ShowArchiveSelection(icd::TArchiveSel& selection) {
  log.push_back("archive selection");
  return onArchiveSelection && onArchiveSelection(selection);
}

std::vector<std::string> RecordedWindows::Tasks() const {
  std::vector<std::string> tasks;
  for (const std::string& line : log)
    if (line.rfind("task ", 0) == 0) tasks.push_back(line);
  return tasks;
}

IcdFixture::IcdFixture() : script(dir / "fake.txt") {
  dir.MakeDir("suite/dll");
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  kx::ResetDirs(Root() + "/icd");
  icd::SetIcdWindows(&windows);
  // These objects outlive a test; fresh values keep one test's state out of the next.
  icd::TTargetState::Instance() = icd::TTargetState();
  icd::ProgressView() = icd::TProgressView();
  pumpAction = nullptr;
}

IcdFixture::~IcdFixture() {
  icd::Drivers().FreeDriverLibraries();
  // `windows` is destroyed after this body, so the pointer to it must be dropped here.
  icd::SetIcdWindows(nullptr);
  icd::SetErrorsToFile(false);
  icd::ErrorFile().Close();
  icd::TTargetState::Instance() = icd::TTargetState();
  kx::ResetDirs();
  unsetenv("XDG_CONFIG_HOME");
}

void IcdFixture::InstallDatabase() const {
  std::filesystem::copy_file(SUITE_ROOT_DIR "/devices4.dat", Root() + "/devices4.dat",
                             std::filesystem::copy_options::overwrite_existing);
}

std::string IcdFixture::InstallDriver(const std::string& name, const std::string& variant) {
  return testsupport::InstallFakeDriver(Root() + "/dll", name, variant);
}

std::string IcdFixture::UserFolder() const { return kx::DefaultUserDataDir(); }

std::string IcdFixture::ErrorText() const { return testsupport::ReadFile(icd::ErrorFileName()); }

}  // namespace icdtest
