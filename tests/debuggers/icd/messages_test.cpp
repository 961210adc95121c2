// The message routines: the "+L" error file, the driver warning dialog and
// the firmware notice.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "driverbinding.h"
#include "drivertext.h"
#include "icd_fixture.h"
#include "icddirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "targetstate.h"

namespace {

using icd::TTargetState;

class Messages : public icdtest::IcdFixture {};

// Both caption and button style decide where a message goes. Only "ICD Error" with style 1 goes to
// the file; a question needs an answer and is still shown, and so is a message under another
// caption.
TEST_F(Messages, ErrorsToFileDivertOnlyOkOnlyErrorBoxesAndTheFileIsMadeOnFirstUse) {
  // The folder must be missing at first, or the test would not show that the first line creates
  // it.
  ASSERT_FALSE(plat::DirectoryExists(UserFolder())) << "the per-user folder does not exist yet";
  icd::SetErrorsToFile(true);
  // The caller still gets a button value, 4, although no box appeared and `dialogs` was not asked.
  EXPECT_EQ(kx::ShowXMessageBox("Target lost", "ICD Error", 1), 4);
  EXPECT_EQ(ErrorText(), "Target lost\r\n") << "each line reaches the file when written";
  dialogs.Button(3);
  // Style 8 | 4 offers a choice, so the box is shown and the scripted button 3 comes back.
  EXPECT_EQ(kx::ShowXMessageBox("Erase the chip?", "ICD Error", 8 | 4), 3);
  dialogs.Button(0);
  kx::ShowXMessageBox("Done", "ICD", 1);
  icd::ShowSpecialMessage("ICD Error", "Could not detect target");
  icd::ShowSpecialMessage("ICD", "Read it");
  icd::ErrorFile().Open();  // a batch switch's open keeps what was written
  kx::ShowXMessageBox("Verify failed", "ICD Error", 1);
  EXPECT_EQ(ErrorText(), "Target lost\r\nCould not detect target\r\nVerify failed\r\n");
  // Exact lists show that the diverted messages did not appear on screen as well.
  EXPECT_EQ(dialogs.log, (std::vector<std::string>{"ICD Error: Erase the chip?", "ICD: Done"}));
  EXPECT_EQ(windows.log, std::vector<std::string>{"special: ICD: Read it"});

  icd::SetErrorsToFile(false);
  kx::ShowXMessageBox("Shown", "ICD Error", 1);
  icd::ShowSpecialMessage("ICD Error", "Shown too");
  EXPECT_EQ(dialogs.log.back(), "ICD Error: Shown");
  EXPECT_EQ(windows.log.back(), "special: ICD Error: Shown too");
}

TEST_F(Messages, AnErrorFileThatCannotBeMadeSendsItsLinesToStderr) {
  // A file where the per-user folder should be.
  std::string folder = plat::WithoutTrailingSlash(UserFolder());
  // Cuts the temporary folder and the slash after it, since `dir.Write` takes a name relative to
  // that folder: with "/tmp/x" (6 characters), "/tmp/x/config/a" becomes "config/a".
  dir.Write(folder.substr(dir.path().size() + 1), "not a folder");
  icd::SetErrorsToFile(true);
  testing::internal::CaptureStderr();
  kx::ShowXMessageBox("Target lost", "ICD Error", 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cannot write " + icd::ErrorFileName()), std::string::npos) << err;
  EXPECT_NE(err.find("Target lost\n"), std::string::npos) << err;
  // The obstacle must be left as it was, neither replaced nor written to.
  EXPECT_EQ(testsupport::ReadFile(folder), "not a folder");
}

// Follows the answer from the dialog back into the driver. The fake logs what it received: 0 lets
// the erase go on and 1 stops it.
TEST_F(Messages, TheDriverWarningAnswersContinueOrStopAndUntickingAsksFirst) {
  InstallDriver("vixmirelo");
  ASSERT_TRUE(icd::Drivers().LoadDriverLibraries());
  ASSERT_TRUE(icd::Drivers().SelectDriver(icd::kUsbDriver));
  // Makes the fake's erase raise a warning, whose answer decides the result of the call.
  script.Set("[DBG_ERASE_CHIP]\nwarn = Erase the calibration word?\nwarnCaption = ICD Warning\n");
  auto erase = [] {
    icd::PascalText err;
    return icd::Drivers().Dbg().DBG_ERASE_CHIP(2, err.out(), icd::PascalText::kCapacity);
  };
  TTargetState& state = TTargetState::Instance();

  EXPECT_TRUE(erase()) << "warnings off: the driver goes on without asking";
  EXPECT_TRUE(windows.log.empty());

  state.SetDriverWarnings(true);
  windows.warningContinues = false;
  EXPECT_FALSE(erase());
  EXPECT_EQ(windows.log, std::vector<std::string>{"warning: ICD Warning: Erase the calibration word?"});
  windows.warningContinues = true;
  windows.warningKeepsShowing = false;
  // Unticking the box brings up a second question. Its No keeps the warnings on although this
  // erase continues.
  dialogs.Button(2);  // No: the box is ticked again
  EXPECT_TRUE(erase());
  EXPECT_TRUE(state.DriverWarnings());
  dialogs.Button(3);  // Yes: warnings off from now on
  EXPECT_TRUE(erase());
  EXPECT_FALSE(state.DriverWarnings());
  // Four erases but three windows: the first ran with warnings off, so the driver got its 0
  // without a dialog.
  EXPECT_EQ(windows.log.size(), 3u);
  EXPECT_EQ(dialogs.log.front(),
            "ICD Warning: This will disable this warning message. To reenable, use the options menu in the advanced "
            "screen. Are you sure you want to disable warnings?");
  EXPECT_EQ(Calls("vixmirelo warning"), (std::vector<std::string>{"vixmirelo warning answered 0",
                                                                   "vixmirelo warning answered 1",
                                                                   "vixmirelo warning answered 0",
                                                                   "vixmirelo warning answered 0"}));
}

// The limit is 8000 ms on the test's clock, checked on both sides. At 7999 the first attempt is
// refused with a message, and the second succeeds with no further time passing.
TEST_F(Messages, TheFirmwareNoticeRefusesItsFirstCloseWhileItsTimerRuns) {
  icd::TSplitFirmwareNotice notice;
  notice.Start();
  icdtest::hostClock.Advance(7999);
  EXPECT_FALSE(notice.CanClose());
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD: This is an important message. Please read it entirely, or "
                                                   "deselect the option that shows this message on start up."});
  EXPECT_TRUE(notice.CanClose());

  // Starting again also brings back the refusal, so this close succeeds because of the elapsed
  // time and not because of the earlier attempt.
  notice.Start();
  icdtest::hostClock.Advance(8000);
  EXPECT_TRUE(notice.CanClose()) << "read for 8 s";
  notice.Start();
  notice.SetShowOnStartUp(false);
  EXPECT_TRUE(notice.CanClose()) << "the box stops the timer";
  // Still the one message from the first part: neither later close was refused.
  EXPECT_EQ(dialogs.log.size(), 1u);
}

TEST_F(Messages, TheFirmwareNoticeIsShownUnlessTheUnitHasCombinedFirmwareOrItWasTurnedOff) {
  InstallDriver("vixmirelo");
  ASSERT_TRUE(icd::Drivers().LoadDriverLibraries());
  ASSERT_TRUE(icd::Drivers().SelectDriver(icd::kUsbDriver));
  plat::IniFile settings(dir / "tesk.ini");
  struct Case {
    const char* revision;
    bool shown;
  };
  for (const Case& c : {Case{"revision = 0x61", false}, Case{"revision = 0xA5", false}, Case{"revision = 0xC0", false},
                        Case{"revision = 0x41", true}, Case{"result = 0", true}}) {
    script.Set(std::string("[DBG_READ_REVISION]\n") + c.revision + "\n");
    // Cleared for each case, or a notice from an earlier one would count as shown.
    windows.log.clear();
    icd::ShowSplitFirmwareNotice(icd::Drivers(), settings);
    EXPECT_EQ(!windows.log.empty(), c.shown) << c.revision;
  }
  // Showing the notice stores the state of its box, which the recorded window leaves ticked by
  // default.
  EXPECT_EQ(settings.ReadString("Global Warnings", "SplitFW"), "True");
  // The script still holds the last case, for which the notice is shown. This call therefore shows
  // it once more and stores "False", and only that setting can keep the next call silent.
  windows.noticeKeepsShowing = false;
  icd::ShowSplitFirmwareNotice(icd::Drivers(), settings);
  EXPECT_EQ(settings.ReadString("Global Warnings", "SplitFW"), "False");
  windows.log.clear();
  icd::ShowSplitFirmwareNotice(icd::Drivers(), settings);
  EXPECT_TRUE(windows.log.empty());
}

}  // namespace
