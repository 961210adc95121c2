// The windows about the target offscreen: the RAM window, "Verification
// Results", the message and advice dialogs, "Start Connection" and the
// troubleshooting wizard, each pictured in build/screens/tesk.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "advice_dialogs.h"
#include "dbg_proxy.h"
#include "diagnostics_wizard.h"
#include "fakedriver/fake_driver_files.h"
#include "platform/ini_file.h"
#include "ram_form.h"
#include "scripted_dialogs.h"
#include "target_windows.h"
#include "verification_window.h"
#include "window_host.h"

namespace {

// Opens the debugger's target windows on a host in place of the full IDE, with one fake driver
// behind a real proxy. A test scripts what the driver returns, opens a window, operates its
// widgets and then checks both the widgets and the driver's call log. The fixture owns the proxy
// and the host only borrows it, so the host has to be given the proxy before a window uses it and
// lose it before the proxy goes.
class TargetWindows : public dbgtest::InstallRoot {
 protected:
  void SetUp() override {
    InstallRoot::SetUp();
    kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
    proxy = std::make_unique<dbg::TDbgProxy>(testsupport::InstallFakeDriver(dll, "vixmirelo"));
    host.proxy = proxy.get();
    // Windows treat the target's memory as editable only while it is halted, so this is the state
    // the tests start from.
    host.state = dbg::dsHalted;
  }
  void TearDown() override {
    // Members are destroyed in reverse order, the proxy before the host. Without this the host
    // would hold a pointer to a deleted proxy during its own destruction.
    host.proxy = nullptr;
    InstallRoot::TearDown();
  }
  testsupport::FakeDriverScript script{dir / "script.txt"};
  dbgtest::WindowHost host;
  std::unique_ptr<dbg::TDbgProxy> proxy;
  dbgtest::ModalDialogs modals;
};

// The RAM is read twice so that one register can change between the reads, and the window is then
// widened to check that the same image is laid out again with sixteen registers to a row.
TEST_F(TargetWindows, RamWindowShowsTheImageInRowsOfEightOrSixteen) {
  std::string valid = "data =", values = "data =";
  for (int a = 0; a < 512; ++a) {
    // Registers 0x70..0x7F of banks 1-3 are aliases of bank 0's.
    const bool alias = (a & 0x7F) >= 0x70 && a >= 0x80;
    valid += alias ? " 00" : " 01";
    char byte[4];
    // The values follow from the address: 0 gives 00, 1 gives 07, 2 gives 0E, and 37 gives 259,
    // which the mask cuts to 03. The buffer holds a space, two digits and the terminator.
    std::snprintf(byte, sizeof byte, " %02X", (a * 7) & 0xFF);
    values += byte;
  }
  script.Set("[DBG_VALID_RAM]\n" + valid + "\n[DBG_READ_RAM 0]\n" + values + "\n");
  dbg::TRamImage ram(host);
  // Takes the last address, not the size: 0 to 511 is 512 registers, hence the 64 rows of eight
  // expected below.
  ram.SetRamSize(511);
  // The window goes before the image it shows.
  auto window = std::make_unique<dbgqt::TDebugFormRAM>(ram, host);
  window->DockIntoPages();
  host.main.show();
  window->show();
  ASSERT_TRUE(window->ActivateSession());
  ASSERT_TRUE(ram.ReadAllRam(true));
  // Compared with the first read, address 1 goes from 07 to 08, while 0 and 2 keep 00 and 0E. That
  // gives one changed and one unchanged cell for the colours.
  script.Set("[DBG_VALID_RAM]\n" + valid + "\n[DBG_READ_RAM 0]\ndata = 00 08 0E\n");
  ASSERT_TRUE(ram.ReadAllRam(true));
  host.main.resizeDocks({host.debugForm}, {300}, Qt::Horizontal);
  // The dock gets its new width only when the pending events are handled; before that the grid
  // would still have the old layout.
  QApplication::processEvents();
  QAbstractItemModel* grid = window->ramtable()->model();
  EXPECT_EQ(grid->rowCount(), 64);
  // Column 0 holds the row's address, so eight registers make nine columns, and the register at
  // address 1 is in column 2.
  EXPECT_EQ(grid->columnCount(), 9);
  EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), "0/8");
  EXPECT_EQ(grid->index(1, 0).data().toString(), "008");
  EXPECT_EQ(grid->index(0, 2).data().toString(), "08");
  EXPECT_EQ(grid->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue)) << "kept its value";
  EXPECT_EQ(grid->index(0, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red)) << "changed";
  // 0x1F0 / 8 is row 62, whose first register is the first alias of the last bank.
  EXPECT_FALSE(grid->index(0x1F0 / 8, 1).data().isValid()) << "an alias shows nothing";
  dbgtest::Picture(*host.debugForm, "ram_window.png");

  host.main.resizeDocks({host.debugForm}, {560}, Qt::Horizontal);
  QApplication::processEvents();
  // The layout may grant less than the 560 asked for, so the width is checked before the wide grid
  // is expected.
  EXPECT_GE(window->width(), 435);
  // 512 registers in rows of 16 give 32 rows, and the address column makes 17 columns.
  EXPECT_EQ(grid->rowCount(), 32);
  EXPECT_EQ(grid->columnCount(), 17);
  EXPECT_EQ(grid->index(0, 2).data().toString(), "08") << "the image survives the switch";
  dbgtest::Picture(*host.debugForm, "ram_window_wide.png");

  // A byte typed while halted goes to the target; while running it is refused.
  EXPECT_TRUE(grid->flags(grid->index(2, 1)) & Qt::ItemIsEditable);
  // Row 2, column 1 of the wide grid is address 2 * 16 + 0 = 32. The lower-case text is accepted
  // and reaches the driver as one byte, 5A.
  EXPECT_TRUE(grid->setData(grid->index(2, 1), "5a"));
  EXPECT_EQ(script.Calls("vixmirelo DBG_WRITE_RAM"), std::vector<std::string>{"vixmirelo DBG_WRITE_RAM 32 1 5A"});
  // The model asks for the host's state whenever flags are requested, so no refresh is needed for
  // the change to show.
  host.state = dbg::dsRunning;
  EXPECT_FALSE(grid->flags(grid->index(2, 1)) & Qt::ItemIsEditable);
  host.state = dbg::dsHalted;

  window->autoRead()->setChecked(false);
  // Clears the reads made so far. With automatic reading off a refresh must add none, while the
  // button still reads once.
  script.ClearLog();
  window->RefreshDebugView();
  EXPECT_TRUE(script.Calls("vixmirelo DBG_READ_RAM").empty());
  QTest::mouseClick(window->refreshButton(), Qt::LeftButton);
  EXPECT_EQ(script.Calls("vixmirelo DBG_READ_RAM").size(), 1u);
}

// The report has three parts separated by empty lines: program words, data bytes, and the
// configuration words followed by two lines of fuse names. Each part has a page of its own.
TEST_F(TargetWindows, VerificationResultsPages) {
  std::string lines;
  // 250 program errors, more than the list shows, with addresses as four upper-case hex digits
  // from 0000 to 00F9.
  for (int i = 0; i < 250; ++i) lines += QString("%1\t3FFF\t%2\t\n").arg(i, 4, 16, QChar('0')).arg(i, 4, 16, QChar('0')).toUpper().toStdString();
  targetdiagqt::TVerificationDisplay all;
  all.Fill(lines + "\n2100\t00\t5A\t\n\n2007\t3FF9\t3FFA\t\n2008\t3FFF\t3FFF\t\nXT\tNOWDT\nHS\tNOWDT\n");
  // The list stops at 200 rows, and the last of them, index 199, carries the notice that more
  // errors exist.
  EXPECT_EQ(all.proglist()->topLevelItemCount(), 200);
  EXPECT_EQ(all.proglist()->topLevelItem(199)->text(3), "Additional verification errors not shown");
  EXPECT_GT(all.proglist()->columnWidth(3), 20);
  EXPECT_EQ(all.datalist()->topLevelItemCount(), 1);
  EXPECT_EQ(all.pages()->currentIndex(), 0);
  dbgtest::Picture(all, "verification_program.png");
  all.pages()->setCurrentIndex(1);
  dbgtest::Picture(all, "verification_data.png");
  all.pages()->setCurrentIndex(2);
  // The two lines of names are paired by position. XT against HS differs and is red; NOWDT against
  // NOWDT is equal and stays black.
  EXPECT_EQ(all.fuselist()->topLevelItem(0)->foreground(0).color(), QColor(Qt::red));
  EXPECT_EQ(all.fuselist()->topLevelItem(1)->foreground(1).color(), QColor(Qt::black));
  // Made from the second field of each configuration line: 3FF9 from 2007 and 3FFF from 2008.
  EXPECT_EQ(all.actualfuses()->toPlainText(), "3FF9 3FFF ");
  dbgtest::Picture(all, "verification_fuses.png");

  targetdiagqt::TVerificationDisplay fuses;
  // The two line breaks in front stand for an empty program part and an empty data part. Their
  // tabs are hidden but keep their index, so the fuse page that opens is still number 2.
  fuses.Fill("\n\n2007\t3FF9\t3FFA\t\n2008\t3FFF\t3FFF\t\nXT\tNOWDT\nHS\tNOWDT\n");
  EXPECT_EQ(fuses.pages()->currentIndex(), 2);
  EXPECT_FALSE(fuses.pages()->isTabVisible(0));
  EXPECT_FALSE(fuses.pages()->isTabVisible(1));
}

TEST_F(TargetWindows, SpecialMessageOpensTheWizardAndStaysOpen) {
  int wizards = 0;
  // The wizard is opened through a function handed to the dialog, so counting the calls is enough
  // and no real wizard appears.
  targetdiagqt::Tspecialmessagedlg dialog("Error", "Could not detect target chip", [&] { ++wizards; });
  dbgtest::Picture(dialog, "special_message.png");
  QTest::mouseClick(dialog.diagButton(), Qt::LeftButton);
  EXPECT_EQ(wizards, 1);
  EXPECT_TRUE(dialog.isVisible());
  QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The Enable's progress window follows its steps, cannot be closed by the
// user and goes when the Enable closes it.
TEST_F(TargetWindows, EnableProgressWindowFollowsTheSteps) {
  dbgqt::TargetWindows windows(host);
  windows.ShowEnableProgress("Connecting to ICD", 0);
  dbgqt::EnableProgressWindow* window = windows.EnableProgress();
  // Fatal, because the window is used through this pointer from here on.
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  windows.ShowEnableProgress("Downloading", 40);
  EXPECT_EQ(windows.EnableProgress(), window) << "one window for the whole Enable";
  EXPECT_EQ(window->label()->text(), "Downloading");
  EXPECT_EQ(window->bar()->value(), 40);
  EXPECT_TRUE(window->grab().save(dbgtest::ScreenPath("enable_progress.png")));
  // The window refuses an ordinary close request, as an Enable in progress still needs it; only
  // CloseEnableProgress takes it away.
  window->close();
  EXPECT_TRUE(window->isVisible());
  windows.CloseEnableProgress();
  EXPECT_EQ(windows.EnableProgress(), nullptr);
}

TEST_F(TargetWindows, DriverWarningAnswersAndRemembersShowWarnings) {
  // ShowDriverWarning does not return until its dialog is finished, so what the user does has to
  // be queued first and runs while the dialog is open.
  modals.actions.push_back([](QDialog& dialog) {
    dbgtest::Picture(dialog, "driver_warning.png");
    // The cast is valid because the warning is the only dialog opened while this action is
    // waiting.
    auto& warning = static_cast<targetdiagqt::Twarningdlg&>(dialog);
    warning.showWarnings()->setChecked(false);
    QTest::mouseClick(warning.continueButton(), Qt::LeftButton);
    return dialog.result();
  });
  EXPECT_EQ(targetdiagqt::ShowDriverWarning("Switch the target to microcontroller mode?", "ICD Warning"), 0);
  EXPECT_EQ(plat::IniFile(Settings()).ReadString("ICD-WARNINGS", "warnings", ""), "off");
  // No action is queued for this call: with warnings off it has to answer 0, the same as Continue,
  // without opening a dialog.
  EXPECT_EQ(targetdiagqt::ShowDriverWarning("Again?", "ICD Warning"), 0);
  EXPECT_EQ(modals.log.size(), 1u) << "not shown while the warnings are off";

  // Turned back on in the settings file, since the warning would otherwise stay hidden and the
  // close box could not be tried.
  plat::IniFile(Settings()).WriteString("ICD-WARNINGS", "warnings", "on");
  modals.actions.push_back([](QDialog& dialog) {
    dialog.reject();  // the close box
    return dialog.result();
  });
  // Closing is not the same as continuing: it answers 1, which the session's voltage check takes
  // as a refusal.
  EXPECT_EQ(targetdiagqt::ShowDriverWarning("Again?", "ICD Warning"), 1);
}

TEST_F(TargetWindows, AdviceDialogs) {
  int wizards = 0;
  targetdiagqt::Tveriform verification([&] { ++wizards; });
  dbgtest::Picture(verification, "verification_errors.png");
  QTest::mouseClick(verification.diagButton(), Qt::LeftButton);
  EXPECT_EQ(wizards, 1);
  targetdiagqt::Tclockhelpfrm clock;
  // windowFlags returns a combination of bits, so the one flag is picked out with a mask.
  EXPECT_TRUE(clock.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(clock.fuses()->topLevelItemCount(), 10);
  dbgtest::Picture(clock, "clock_review.png");
}

TEST_F(TargetWindows, StartConnectionListsTheUnitsAndKeepsABadChoiceOpen) {
  // Two units have the same name. The list keeps the driver's order and marks the second unit of
  // that name with -2, so entry 2 can be told from entry 0.
  script.Set("[DBG_GET_DEVICE_INFO]\ndevice = VIX ICD-U64;MI000001\ndevice = Serial Cable;FT000002\n"
             "device = VIX ICD-U64;MI000003\n");
  dbgqt::Tcntdlg dialog(*proxy);
  dbgtest::Picture(dialog, "start_connection.png");
  EXPECT_EQ(dialog.comport()->itemText(2), "VIX ICD-U64-2");
  EXPECT_FALSE(dialog.baudrate()->isEnabled());
  EXPECT_EQ(dialog.baudrate()->currentText(), "250000");
  dialog.comport()->setCurrentIndex(2);
  QTest::mouseClick(dialog.connectButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The name is stored with its suffix, so the choice stays distinct from the first unit of the
  // same name.
  EXPECT_EQ(plat::IniFile(Settings()).ReadString("VOZ-UZA", "PORT", ""), "VIX ICD-U64-2");

  // From here on message boxes are logged instead of shown, which the rejected baud rate needs.
  testsupport::ScriptedDialogs boxes;
  dbgqt::Tcntdlg com(*proxy);
  com.show();
  // Made editable so that the test can enter a port the fake driver does not list. A COM port
  // turns the baud rate on; for the USB unit above it was off.
  com.comport()->setEditable(true);
  com.comport()->setEditText("COM3");
  EXPECT_TRUE(com.baudrate()->isEnabled());
  com.baudrate()->setEditable(true);
  com.baudrate()->setEditText("fast");
  QTest::mouseClick(com.connectButton(), Qt::LeftButton);
  EXPECT_TRUE(com.isVisible()) << "a bad baud keeps the dialog open";
  EXPECT_EQ(boxes.log, std::vector<std::string>{"Start Connection: Invalid Baud Rate"});
  QTest::mouseClick(com.abortButton(), Qt::LeftButton);
  EXPECT_EQ(com.result(), QDialog::Rejected) << "Abort closes the dialog, not the IDE";

  script.Set("");
  dbgqt::Tcntdlg none(*proxy);
  EXPECT_FALSE(none.connectButton()->isEnabled()) << "no attached unit: only Abort";
}

// Goes through the six pages, 0 to 5, in order and checks that each button reaches the driver.
// Buttons are looked up by page and caption because a running action changes its caption to Stop.
TEST_F(TargetWindows, WizardPagesAndASignalLoopEndedInsideAPumpedRead) {
  // The wizard's memory is kept outside the window and outlasts it, so it is emptied to keep an
  // earlier test's results out of this one.
  targetdiag::DiagnosticsMemory() = {};
  dbgqt::SessionTargetDriver driver(host);
  targetdiagqt::Tftargeterror wizard(driver, [](uint8_t) { return std::string("PIC16F877A"); });
  wizard.show();
  QApplication::processEvents();
  EXPECT_EQ(wizard.notebook()->count(), 6);
  EXPECT_FALSE(wizard.Button(4, "Read")->isEnabled()) << "no part chosen yet";
  dbgtest::Picture(wizard, "diagnostics_0.png");
  // Set before the pages that read the voltage and the device ID. Choosing the part on page 2 is
  // what later makes Read on page 4 usable.
  script.Set("[DBG_READ_VDD]\nvolts = 4.98\n[DBG_GET_DEVICE_ID]\nlines = PIC16=0E21\nblock = 3\n");
  QTest::mouseClick(wizard.Button(0, "Next Step"), Qt::LeftButton);
  QTest::mouseClick(wizard.Button(1, "Read VDD"), Qt::LeftButton);
  EXPECT_EQ(wizard.voltageLabel()->text(), "Target Vdd = 4.98");
  dbgtest::Picture(wizard, "diagnostics_1.png");
  QTest::mouseClick(wizard.Button(1, "Next Step"), Qt::LeftButton);
  QTest::mouseClick(wizard.Button(2, "Click to see if the chip is supported"), Qt::LeftButton);
  dbgtest::Picture(wizard, "diagnostics_2.png");
  QTest::mouseClick(wizard.Button(2, "Next Step"), Qt::LeftButton);
  QTest::mouseClick(wizard.Button(3, targetdiag::TTargetDiagnostics::kVppCaption), Qt::LeftButton);
  EXPECT_NE(wizard.Button(3, "Stop"), nullptr);
  dbgtest::Picture(wizard, "diagnostics_3.png");
  // Switches the programming voltage off again before leaving the page, which gives the 1 and then
  // 0 checked at the end of the walk.
  QTest::mouseClick(wizard.Button(3, "Stop"), Qt::LeftButton);
  QTest::mouseClick(wizard.Button(3, "Next Step"), Qt::LeftButton);
  QTest::mouseClick(wizard.Button(4, "Read"), Qt::LeftButton);
  EXPECT_EQ(wizard.readResultLabel()->text(), "PIC16=0E21");
  EXPECT_EQ(wizard.Memo(4)->toPlainText(), "The device ID read match the device ID for the selected target chip.");
  dbgtest::Picture(wizard, "diagnostics_4.png");
  QTest::mouseClick(wizard.Button(4, "Next Step"), Qt::LeftButton);
  dbgtest::Picture(wizard, "diagnostics_5.png");
  EXPECT_EQ(script.Calls("vixmirelo DBG_SET_PROGRAMMING_VOLTAGE"),
            (std::vector<std::string>{"vixmirelo DBG_SET_PROGRAMMING_VOLTAGE 1", "vixmirelo DBG_SET_PROGRAMMING_VOLTAGE 0"}));

  // The second press of the signal button comes from the event loop the
  // driver pumps while it reads.
  script.ClearLog();
  // A zero timer fires the next time events are handled, and that is inside the read started by
  // the next line. It has to be set first, because that click returns only when the loop has
  // ended. The button is looked up when the timer fires, as it is not called Stop until then.
  QTimer::singleShot(0, [&] { QTest::mouseClick(wizard.Button(5, "Stop"), Qt::LeftButton); });
  QTest::mouseClick(wizard.Button(5, targetdiag::TTargetDiagnostics::kSignalCaption), Qt::LeftButton);
  // A single read shows that the loop ended with the pass in which Stop was pressed.
  EXPECT_EQ(script.Calls("vixmirelo DBG_GET_DEVICE_ID").size(), 1u);
  EXPECT_NE(wizard.Button(5, targetdiag::TTargetDiagnostics::kSignalCaption), nullptr);
}

// A page chosen on its tab stays in front when its step refreshes the
// window: the programming voltage switched on shows its Stop button.
TEST_F(TargetWindows, APageChosenOnItsTabStaysWhenTheVoltageGoesOn) {
  targetdiag::DiagnosticsMemory() = {};
  dbgqt::SessionTargetDriver driver(host);
  targetdiagqt::Tftargeterror wizard(driver, [](uint8_t) { return std::string("PIC16F877A"); });
  wizard.show();
  QApplication::processEvents();
  QTabBar* tabs = wizard.notebook()->tabBar();
  // Clicks the tab itself instead of using Next Step, so the page change comes from the tab bar
  // and not from the wizard's own steps.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
  ASSERT_EQ(wizard.notebook()->currentIndex(), 3);
  QTest::mouseClick(wizard.Button(3, targetdiag::TTargetDiagnostics::kVppCaption), Qt::LeftButton);
  EXPECT_EQ(wizard.notebook()->currentIndex(), 3);
  ASSERT_NE(wizard.Button(3, "Stop"), nullptr);
  EXPECT_TRUE(wizard.Button(3, "Stop")->isVisible());
  EXPECT_EQ(wizard.Memo(3)->toPlainText().toStdString().rfind("Now generating VPP(>10V)", 0), 0u);
  dbgtest::Picture(wizard, "diagnostics_3_from_its_tab.png");
  // Ends the voltage generation that this test started before the wizard is destroyed.
  QTest::mouseClick(wizard.Button(3, "Stop"), Qt::LeftButton);
}

// Closed from the event loop the driver pumps while the signal loop reads,
// with the programming voltage on: the loop ends and the voltage goes off.
TEST_F(TargetWindows, ClosingTheWizardEndsWhatItStarted) {
  targetdiag::DiagnosticsMemory() = {};
  dbgqt::SessionTargetDriver driver(host);
  targetdiagqt::Tftargeterror wizard(driver, [](uint8_t) { return std::string("PIC16F877A"); });
  wizard.show();
  QApplication::processEvents();
  script.Set("[DBG_GET_DEVICE_ID]\nlines = PIC16=0E21\nblock = 3\n");
  // click() works on a button whose page is not in front, so pages 3 and 5 can be used without
  // walking through the wizard.
  wizard.Button(3, targetdiag::TTargetDiagnostics::kVppCaption)->click();
  // Queued before the signal loop starts, since the click on the next line does not return while
  // the loop runs.
  QTimer::singleShot(0, [&] { wizard.reject(); });
  wizard.Button(5, targetdiag::TTargetDiagnostics::kSignalCaption)->click();
  EXPECT_FALSE(wizard.isVisible());
  EXPECT_EQ(script.Calls("vixmirelo DBG_GET_DEVICE_ID").size(), 1u);
  // Nobody pressed Stop on page 3, so the call with 0 can only come from closing the wizard.
  EXPECT_EQ(script.Calls("vixmirelo DBG_SET_PROGRAMMING_VOLTAGE"),
            (std::vector<std::string>{"vixmirelo DBG_SET_PROGRAMMING_VOLTAGE 1", "vixmirelo DBG_SET_PROGRAMMING_VOLTAGE 0"}));
}

}  // namespace
