// The message windows offscreen, driven as a user drives them, each saved
// as a picture in build/screens/icd.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "burncode.h"
#include "commdiag.h"
#include "driverbinding.h"
#include "fwselection.h"
#include "icd_fixture.h"
#include "icd_fwwindows.h"
#include "icd_windows.h"
#include "targetstate.h"
#include "window_fixture.h"

namespace {

using icdtest::SaveScreen;
using Windows = icdtest::WindowFixture;

// Lives at namespace scope so that the diagnostic set below can count its runs without capturing
// anything.
int diagnostics = 0;

TEST_F(Windows, SpecialMessageRunsTheDiagnosticOrSaysItIsMissing) {
  icdui::SpecialMessageDialog dialog("ICD Error", "Could not detect target chip. Check the target's power and the "
                                                  "connection to the ICD.");
  Show(dialog);
  SaveScreen(dialog, "special_message");
  QTest::mouseClick(dialog.diagButton(), Qt::LeftButton);
  // With no diagnostic set, the button only reports that it is missing and leaves the dialog open
  // for the next click.
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD: The troubleshooting wizard is not available in this build."});
  icd::SetFullDiagnostic([] { ++diagnostics; });
  QTest::mouseClick(dialog.diagButton(), Qt::LeftButton);
  // The diagnostic is set globally, so it is taken back here; otherwise later tests would find it
  // still in place.
  icd::SetFullDiagnostic(nullptr);
  EXPECT_EQ(diagnostics, 1);
  QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(Windows, WarningDialogAsksBeforeWarningsAreTurnedOff) {
  icd::TTargetState& state = icd::TTargetState::Instance();
  state.SetDriverWarnings(true);
  icd::TWarningDialog model(state);
  model.Begin("The file sets the processor-mode fuse to Microprocessor. Change it to Microcontroller?",
              "ICD Warning");
  icdui::WarningDialogWindow window(model);
  Show(window);
  EXPECT_TRUE(window.showWarnings()->isChecked());
  EXPECT_TRUE(window.continueButton()->isDefault());
  SaveScreen(window, "driver_warning");
  // The answer has to be queued before the click, because the click itself opens the question.
  // Here 2 answers No and 3 answers Yes.
  dialogs.Button(2);
  QTest::mouseClick(window.showWarnings(), Qt::LeftButton);
  // The click has already toggled the box by the time the question is answered, so a No has to put
  // the tick back.
  EXPECT_TRUE(window.showWarnings()->isChecked()) << "No keeps the warnings";
  dialogs.Button(3);
  QTest::mouseClick(window.showWarnings(), Qt::LeftButton);
  EXPECT_FALSE(window.showWarnings()->isChecked());
  QTest::mouseClick(window.continueButton(), Qt::LeftButton);
  // Finish tells the caller how the user decided: 0 to go on and, in the second round below, 1 to
  // stop.
  EXPECT_EQ(model.Finish(), 0);
  EXPECT_FALSE(state.DriverWarnings());

  model.Begin("Stop here?", "ICD Warning");
  icdui::WarningDialogWindow again(model);
  Show(again);
  QTest::mouseClick(again.stopButton(), Qt::LeftButton);
  EXPECT_EQ(model.Finish(), 1);
}

TEST_F(Windows, FirmwareNoticeMustBeReadBeforeItCloses) {
  icd::TSplitFirmwareNotice notice;
  notice.Start();
  icdui::SplitFirmwareWindow window(notice);
  Show(window);
  SaveScreen(window, "firmware_notice");
  // The remaining time stands in the button's text, so the user can see why the window will not
  // close yet.
  EXPECT_EQ(window.continueButton()->text(), "Continue (please read: 8 s)") << "the wait is on the screen";
  // During the wait the first click closes nothing and brings up one message instead. The second
  // click then closes the window, with the tick for the next start unchanged.
  QTest::mouseClick(window.continueButton(), Qt::LeftButton);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(dialogs.log.size(), 1u);
  QTest::mouseClick(window.continueButton(), Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(window.showOnStartUp()->isChecked());

  notice.Start();
  icdui::SplitFirmwareWindow unticked(notice);
  Show(unticked);
  // Unticking the box lifts the wait, so a single click on the button is enough, and the choice is
  // stored in the notice.
  QTest::mouseClick(unticked.showOnStartUp(), Qt::LeftButton);
  QTest::mouseClick(unticked.continueButton(), Qt::LeftButton);
  EXPECT_FALSE(unticked.isVisible()) << "the box stopped the timer";
  EXPECT_FALSE(notice.ShowOnStartUp());
}

TEST_F(Windows, SerialTestsTakeTheLinkWhenShownAndGiveItBackWhenClosed) {
  InstallDriver("vixicd");
  // The window talks to the selected driver as soon as it is shown, so without these two steps the
  // rest of the test would mean nothing.
  ASSERT_TRUE(icd::Drivers().LoadDriverLibraries());
  ASSERT_TRUE(icd::Drivers().SelectDriver(icd::kSerialDriver));
  icd::TSerialTests tests(icd::Drivers());
  icdui::SerialTestsWindow window(tests);
  Show(window);
  EXPECT_EQ(window.memo()->toPlainText(), "Troubleshooter initialized");
  EXPECT_TRUE(window.portButton()->isEnabled());
  SaveScreen(window, "serial_tests");

  window.port()->setValue(3);
  // Command 2 opens the port. Its failure text replaces what the memo showed before and is not
  // added below it.
  script.Set("[DBG_SEND_LL_COMMAND 2]\nresult = 0\nerr = Cannot open COM3\n");
  QTest::mouseClick(window.portButton(), Qt::LeftButton);
  EXPECT_EQ(window.memo()->toPlainText(), "Cannot open COM3");
  SaveScreen(window, "serial_tests_failed");

  script.Set("[DBG_SEND_LL_COMMAND 5]\nresponse = 06\n[DBG_SEND_LL_COMMAND 7]\nresponse = 00 00 91 00 00\n");
  // Keeps the handler that the window has installed. The replacement calls this copy first, so the
  // window is up to date when it is pictured; calling tests.changed from inside the new handler
  // would recurse.
  auto refresh = tests.changed;
  bool pictured = false;
  tests.changed = [&] {
    refresh();
    // The red text exists only while the test is running its last part, so it can be caught only
    // from inside the change handler. The flag limits this to the first such change.
    if (tests.Red() && !pictured) {
      EXPECT_FALSE(window.baudButton()->isEnabled()) << "busy until the end";
      SaveScreen(window, "serial_tests_ending");
      pictured = true;
    }
  };
  QTest::mouseClick(window.baudButton(), Qt::LeftButton);
  EXPECT_TRUE(pictured);
  EXPECT_EQ(window.memo()->toPlainText(), "Baud rate test finished sucessfully");
  // The red of the closing phase must be gone once the test has finished.
  EXPECT_EQ(window.memo()->palette().color(QPalette::Text), QColor(Qt::black));
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(tests.Memo(), std::vector<std::string>{"Troubleshooter closed"});
  // Closing the window gives the link back with command 1, exactly once.
  EXPECT_EQ(Calls("vixicd DBG_SEND_LL_COMMAND 1").size(), 1u);
  // The first opening carries the port chosen in the window. The two settings are parted by a line
  // feed and a carriage return, in that order, which the log writes as \x0A and \x0D.
  EXPECT_EQ(Calls("vixicd DBG_SEND_LL_COMMAND 2").front(), "vixicd DBG_SEND_LL_COMMAND 2 \"Port=3\\x0A\\x0DBaud=19200\"");
}

TEST_F(Windows, BurnCodePromptAsksForANumberUntilItHasOne) {
  icd::TBurnCode model;
  // The last argument asks for a decimal number, and "100" is the text offered at the start.
  model.Begin("Enter the serial number of this unit", "100", true);
  icdui::BurnCodeWindow window(model);
  Show(window);
  EXPECT_EQ(window.windowTitle(), "Download to Taget Prompt");
  EXPECT_EQ(window.edit()->text(), "100");
  // There is no close button in the title bar, so the prompt is left through its own buttons or
  // keys and always has a definite outcome.
  EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
  SaveScreen(window, "burn_code");
  // An empty field is not a number: OK brings up the message, the window stays open and the user
  // can type again.
  window.edit()->clear();
  dialogs.Button(0);
  QTest::mouseClick(window.okButton(), Qt::LeftButton);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"Invalid number: Please enter a decimal number"});
  QTest::keyClicks(window.edit(), "101");
  // Return in the field does the same as OK, and the number typed replaces the one offered.
  QTest::keyClick(window.edit(), Qt::Key_Return);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(model.Outcome(), icd::TBurnCode::Result::Ok);
  EXPECT_EQ(model.Value, "101");

  model.Begin("Enter the serial number of this unit", "", true);
  icdui::BurnCodeWindow escaped(model);
  Show(escaped);
  // Escape must end as a cancel, not as an accepted empty text.
  QTest::keyClick(&escaped, Qt::Key_Escape);
  EXPECT_EQ(model.Outcome(), icd::TBurnCode::Result::Cancel);
}

TEST_F(Windows, VoltageWarningAsksBeforeItIsDisabled) {
  icd::TVoltageWarning model;
  model.Begin("The target supply is 3.3 V. This part needs 4.5 V or more to be programmed. Program it anyway?",
              "ICD Warning");
  icdui::VoltageWarningWindow window(model);
  Show(window);
  SaveScreen(window, "voltage_warning");
  // As with the driver warnings, the first answer refuses and the box has to spring back. The
  // second agrees and the tick stays.
  dialogs.Button(2);
  QTest::mouseClick(window.disable(), Qt::LeftButton);
  EXPECT_FALSE(window.disable()->isChecked());
  dialogs.Button(3);
  QTest::mouseClick(window.disable(), Qt::LeftButton);
  EXPECT_TRUE(window.disable()->isChecked());
  SaveScreen(window, "voltage_warning_disabled");
  QTest::mouseClick(window.yesButton(), Qt::LeftButton);
  // The two results are independent: yes lets this one programming go on, while Disabled carries
  // the ticked box.
  EXPECT_TRUE(model.yes);
  EXPECT_TRUE(model.Disabled());
}

TEST_F(Windows, TheUnitSelectionNeedsAChoice) {
  icd::TIcdSelection model;
  icdui::IcdSelectionWindow window(model);
  Show(window);
  SaveScreen(window, "icd_selection");
  QTest::mouseClick(window.continueButton(), Qt::LeftButton);
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD: Either select an ICD type or click Cancel"});
  EXPECT_TRUE(window.isVisible());
  // The button is picked by its id in the group, and the model turns id 7 into the kind 0x63.
  QTest::mouseClick(window.types()->button(7), Qt::LeftButton);
  QTest::mouseClick(window.continueButton(), Qt::LeftButton);
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(model.SelectedKind(), 0x63);
}

TEST_F(Windows, TheFirmwareSelectionFollowsItsChoices) {
  icd::TFirmwareSelection model;
  // The files and descriptions are parallel lists. The last list holds indices into them for the
  // "latest" box, so its row 0 stands for entry 1 and its row 1 for entry 2.
  model.UpdateVIXList({"a.hex", "pack.fw|b.hex", "pack.fw|c.hex"},
                      {"VIX MIRELO-40 for PIC16, PIC18 targets v02.15", "VIX MIRELO-40 for PIC16 targets v02.16",
                       "VIX MIRELO-40 for DSPIC targets v0A.00"},
                      {1, 2});
  ASSERT_EQ(model.Choose(7, 0x61, true, true, 0), icd::kChoseMaker);  // the window's starting state
  icdui::FirmwareSelectionWindow window(model);
  Show(window);
  SaveScreen(window, "firmware_selection");
  EXPECT_EQ(window.latest()->currentRow(), 0);
  EXPECT_TRUE(window.vix()->isChecked());
  // Switching to an own file locks the list, and the selection stays empty until a path has been
  // typed.
  window.other()->click();
  EXPECT_TRUE(model.OtherChecked());
  EXPECT_FALSE(window.list()->isEnabled());
  EXPECT_EQ(model.SelectedFile(), "");
  // The description is built from these header lines: major 0x02 and minor 0x20 become v02.20, and
  // target type 1 becomes PIC16.
  const std::string image = dir.Write("mine.hex", ";$\n;FIRMWARE_MAJOR=0x02\n;FIRMWARE_MINOR=0x20\n"
                                                  ";FIRMWARE_TYPES=61\n;TARGET_TYPES=1\n:00000001FF\n");
  QTest::keyClicks(window.file(), QString::fromStdString(image));
  // The typed file is looked at in Tick. Calling it directly spares the test a wait for the
  // window's timer.
  window.Tick();
  EXPECT_EQ(model.FileDescription(), "VIX MIRELO-40 for PIC16 targets v02.20");
  SaveScreen(window, "firmware_selection_other");
  EXPECT_EQ(model.SelectedFile(), image);
  window.mplab()->click();
  EXPECT_TRUE(model.MplabChecked());
  SaveScreen(window, "firmware_selection_mplab");
  const QRect item = window.latest()->visualItemRect(window.latest()->item(1));
  // Item views receive their mouse events in the viewport, so the click goes there, at the middle
  // of row 1.
  QTest::mouseClick(window.latest()->viewport(), Qt::LeftButton, {}, item.center());
  EXPECT_FALSE(window.vix()->isChecked() || window.mplab()->isChecked() || window.other()->isChecked());
  // Row 1 of the latest box leads to index 2 of the file list, and picking it has released all
  // three source buttons.
  EXPECT_EQ(model.SelectedFile(), "pack.fw|c.hex");
}

TEST_F(Windows, TheMemberSelectionCannotAcceptNothing) {
  icd::TArchiveSel model;
  model.References = {"pack.fw|b.hex", "pack.fw|c.hex"};
  model.Descriptions = {"VIX MIRELO-40 for PIC16 targets v02.16", "VIX MIRELO-40 for DSPIC targets v0A.00"};
  model.ItemIndex = 0;
  icdui::ArchiveSelWindow window(model);
  Show(window);
  SaveScreen(window, "archive_selection");
  // The choice is written to the model as soon as it changes, without waiting for OK.
  window.members()->setCurrentIndex(1);
  EXPECT_EQ(model.ItemIndex, 1);
  icd::TArchiveSel empty;
  icdui::ArchiveSelWindow none(empty);
  // Takes the first button found; the check of its text makes sure that it really is OK before its
  // state is judged. With no members there is nothing to accept, so it must be disabled.
  auto* ok = none.findChildren<QPushButton*>().front();
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_FALSE(ok->isEnabled());
}

}  // namespace
