/*
 * Runs icd code without a screen or the user's own files. Each window request becomes a line in a
 * log and is answered from preset fields. The fixture installs these windows and a temporary
 * folder tree, and its destructor undoes the process-wide settings so that the next test starts
 * afresh.
 */
#include "icd_fixture.h"

#include <cstdlib>

#include "burncode.h"
#include "commdiag.h"
#include "driverbinding.h"
#include "icddirs.h"
#include "kx_dirs.h"
#include "targetstate.h"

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

void RecordedWindows::ShowBurnCode(icd::TBurnCode& prompt) {
  log.push_back("burn code: " + prompt.PromptText() + " [" + prompt.Value + "]");
  // Ok may leave the prompt open, and then the next entry is tried. An empty queue cancels, which
  // ends the loop; entries left after an accepted one stay for the next prompt.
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

IcdFixture::IcdFixture() : script(dir / "fake.txt") {
  dir.MakeDir("suite/dll");
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  kx::ResetDirs(Root() + "/icd");
  icd::SetIcdWindows(&windows);
  // Assigning into the single instance clears what an earlier test left, while references already
  // held to it stay valid.
  icd::TTargetState::Instance() = icd::TTargetState();
  // The action is a global: one left by an earlier test could run on objects that are gone.
  pumpAction = nullptr;
}

IcdFixture::~IcdFixture() {
  icd::Drivers().FreeDriverLibraries();
  icd::SetIcdWindows(nullptr);
  icd::SetErrorsToFile(false);
  icd::ErrorFile().Close();
  icd::TTargetState::Instance() = icd::TTargetState();
  kx::ResetDirs();
  unsetenv("XDG_CONFIG_HOME");
}

std::string IcdFixture::InstallDriver(const std::string& name, const std::string& variant) {
  return testsupport::InstallFakeDriver(Root() + "/dll", name, variant);
}

std::string IcdFixture::UserFolder() const { return kx::DefaultUserDataDir(); }

std::string IcdFixture::ErrorText() const { return testsupport::ReadFile(icd::ErrorFileName()); }

}  // namespace icdtest
