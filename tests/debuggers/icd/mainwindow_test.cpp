// The main window, the connection dialogs and the Configure window
// offscreen on the fake drivers, driven as a user drives them, each saved
// as a picture in build/screens/icd.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <filesystem>

#include "connection.h"
#include "controlwnd.h"
#include "driverbinding.h"
#include "icd_mainwindow.h"
#include "icd_windows.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "progressview.h"
#include "targetstate.h"
#include "taskdialog.h"
#include "window_fixture.h"

namespace {

using icd::Control;
using icd::Panel;
using icdtest::SaveScreen;

// On the box of a check box or radio button (its text may end short of the
// widget's middle).
QPoint AtTheBox(const QWidget& button) { return QPoint(6, button.height() / 2); }

// A name of this test process's own for the windows' local server, so that
// parallel runs do not answer each other.
QString ServerName() { return "icd-test-" + QString::number(QCoreApplication::applicationPid()); }

// The real model on fake drivers, with the windows under test built on top of it. The model
// listens to the process-wide target state, so a change made through one window reaches the others
// by way of the state.
class MainWindowScreen : public icdtest::WindowFixture {
 protected:
  MainWindowScreen() {
    InstallDriver("vixicd");
    InstallDriver("vixmirelo");
    InstallDatabase();
    // Without an overwrite option copy_file throws if the target exists, which holds here because
    // each test has a fresh root.
    std::filesystem::copy_file(SUITE_ROOT_DIR "/spbu.bmp", Root() + "/spbu.bmp");
    model.FormCreate();
    state.AddListener(&model);
  }
  // The state outlives this fixture while `model` does not. The listener has to go here, before
  // the members are destroyed and before the base destructor assigns a new state.
  ~MainWindowScreen() override { state.ClearListeners(); }
  // A unit with this firmware and target, connected through the USB driver.
  void Connect(const std::string& firmware, const std::string& processor = "PIC16F877A") {
    // Each call replaces the fake's script, so a test can connect again with another unit. The
    // revision 0x65 is 101 in decimal and shows up in the type panel as "Rev #101".
    script.Set("[DBG_GET_OPTIONS]\nline = Baud Rate;I;;115200\nline = ICD F/W;SR;;" + firmware +
               "\nline = Processor;SR;;" + processor +
               "\n[DBG_READ_REVISION]\nrevision = 0x65\n[DBG_GET_SUPPORTED_TARGETS]\nfamilies = 0x16\n"
               "[DBG_GET_DEVICE_INFO]\ndevice = VIX Mirelo40;MI01\n");
    // A failing ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(model.Connect(true));
    model.EnableControls(true);
  }
  // Goes through the controls in enum order, so callers can compare the result with an exact list.
  // Controls that have no button in the window give null and are skipped.
  std::vector<std::string> EnabledButtons(icdui::ControlWindow& window) {
    std::vector<std::string> enabled;
    for (int i = 0; i < int(Control::Count); ++i)
      if (QPushButton* b = window.button(Control(i)); b && b->isEnabled())
        enabled.push_back(b->objectName().toStdString());
    return enabled;
  }

  // Declaration order matters: `model` is built from `state` and `search`, and is destroyed before
  // `search`.
  icd::TTargetState& state = icd::TTargetState::Instance();
  icd::TConnectionSearch search{icd::Drivers()};
  icd::TControlWindow model{icd::Drivers(), state, search};
};

// One window is kept through three connections, so each step also shows that the controls of the
// previous firmware are switched off again and not just left as they were.
TEST_F(MainWindowScreen, EachFirmwareStateShowsItsControls) {
  icdui::ControlWindow window(model, ServerName());
  Connect("Vix 2.50");
  Show(window);
  // The first 23 characters end with the "V", so the version number after it may change freely.
  EXPECT_EQ(window.windowTitle().left(23), "ICD Control Program   V");
  EXPECT_EQ(window.panel(Panel::ICDType)->text(), "VIX Mirelo40 2.50 Rev #101 for PIC16 PIC18 DSPIC");
  EXPECT_EQ(window.panel(Panel::COMM)->text(), "USB - 115200");
  EXPECT_EQ(window.messageLabel()->text(), "Targets Supported: All Targets");
  EXPECT_TRUE(window.messageLabel()->isVisible());
  EXPECT_EQ(window.messageLabel()->pos(), QPoint(215, 30));
  EXPECT_FALSE(window.picture()->pixmap().isNull()) << "the installation's picture";
  EXPECT_EQ(EnabledButtons(window).size(), 9u);
  EXPECT_TRUE(window.targetType(0)->isChecked());
  SaveScreen(window, "main_firmware_1");

  Connect("MCHP 1.10");
  // The exact list, in enum order, also catches a button that is enabled by mistake, which a check
  // of single buttons would miss.
  EXPECT_EQ(EnabledButtons(window), (std::vector<std::string>{"downloadtotarget", "SpeedButton1", "downloadnewfirmware",
                                                              "configureserialport", "BitBtn1"}));
  EXPECT_FALSE(window.targetType(0)->parentWidget()->isEnabled());
  SaveScreen(window, "main_firmware_0");

  Connect("Unknown");
  EXPECT_EQ(EnabledButtons(window),
            (std::vector<std::string>{"downloadnewfirmware", "configureserialport", "BitBtn1"}));
  EXPECT_EQ(window.panel(Panel::Status)->text(), "Reload firmware");
  EXPECT_EQ(dialogs.log.back(),
            "ICD Error: Current VIX firmware needs reloading. Use Update ICD F/W button to "
            "reload the latest firmware");
  SaveScreen(window, "main_firmware_2");
}

// The status panel shows the whole of a download's outcome.
TEST_F(MainWindowScreen, TheStatusPanelShowsTheWholeOutcome) {
  icdui::ControlWindow window(model, ServerName());
  Connect("Vix 2.50");
  Show(window);
  model.SetPanel(Panel::Status, "PIC16F877A: download completed");
  window.Refresh();
  // Lets Qt carry out the pending layout before the widths are measured; otherwise the labels
  // could still have their old sizes.
  QApplication::processEvents();
  // Every panel, the unit's long model text too, shows its whole text.
  for (Panel panel : {Panel::Status, Panel::ProgramMode, Panel::EraseMode, Panel::ICDType, Panel::COMM}) {
    QLabel* label = window.panel(panel);
    // The text's advance in the label's own font must fit the area inside its margins, or the end
    // of the text would be cut off.
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
        << label->text().toStdString();
  }
  // A panel widened for its text must not run into its neighbour.
  EXPECT_LT(window.panel(Panel::ICDType)->geometry().right(), window.panel(Panel::COMM)->geometry().left())
      << "the panels side by side";
  SaveScreen(window, "main_download_completed");
}

// Input goes in through the widgets and actions, and the effect is read from the panels, the
// fake's call log and the settings file. The steps build on each other: the file opened from the
// menu is the one the key repeats, and the target type clicked here is the one saved on closing.
TEST_F(MainWindowScreen, ClicksKeysAndTheRecentFilesReachTheModel) {
  icdui::ControlWindow window(model, ServerName());
  Connect("VIX 2.50", "MCP250XX");
  Show(window);
  EXPECT_FALSE(window.button(Control::runprogram)->isEnabled()) << "the fixed-mode target cannot run";
  EXPECT_EQ(window.panel(Panel::EraseMode)->text(), "No Erase");

  // Connecting again with the default processor replaces the fixed-mode target, so that the run
  // button can be used.
  Connect("VIX 2.50");
  QTest::mouseClick(window.button(Control::runprogram), Qt::LeftButton);
  EXPECT_EQ(window.button(Control::runprogram)->text(), "Stop Program");
  // The key and the button share one toggle: the click started the program, so the key stops it
  // and the text returns to "Run Program".
  window.keyAction(icd::KeyAction::Run)->trigger();
  EXPECT_EQ(window.button(Control::runprogram)->text(), "Run Program");
  QTest::mouseClick(window.targetType(1), Qt::LeftButton, {}, AtTheBox(*window.targetType(1)));
  EXPECT_EQ(window.panel(Panel::ProgramMode)->text(), "Fast");
  // Exactly one call: the click reaches the driver once, with no repeat from the refresh that
  // follows.
  EXPECT_EQ(Calls("vixmirelo DBG_SET18FJCHIP 1").size(), 1u);

  // A file name with "&" stays whole: the menu keeps the path in the action.
  std::vector<std::string> downloaded;
  // Takes the place of the download itself and reports success, so only the file name handed over
  // is examined.
  model.hooks.downloadFile = [&](const std::string& file) {
    downloaded.push_back(file);
    return true;
  };
  plat::IniFile(kx::GetSettingsFileName()).WriteString("ICDMRU", "Count", "2");
  plat::IniFile(kx::GetSettingsFileName()).WriteString("ICDMRU", "Item0", "/home/user/R&D/first.hex");
  plat::IniFile(kx::GetSettingsFileName()).WriteString("ICDMRU", "Item1", "/home/user/second.hex");
  // Run a second time so that the model takes in the list just written; the fixture's first run
  // came before these entries existed.
  model.FormCreate();
  window.FillRecentMenu();
  ASSERT_EQ(window.recentMenu()->actions().size(), 2);
  // In a Qt menu text a single "&" marks the shortcut letter, so a path taken back from the text
  // could lose it.
  window.recentMenu()->actions()[0]->trigger();
  EXPECT_EQ(downloaded, std::vector<std::string>{"/home/user/R&D/first.hex"});
  // F9 now downloads that file again; while busy the key does nothing.
  model.DisableControls();
  window.keyAction(icd::KeyAction::DownloadLast)->trigger();
  EXPECT_EQ(downloaded.size(), 1u);
  model.EnableControls(false);
  window.keyAction(icd::KeyAction::DownloadLast)->trigger();
  EXPECT_EQ(downloaded.back(), "/home/user/R&D/first.hex");

  // Closing is refused while busy, then saves and disconnects.
  const size_t disconnects = Calls("vixmirelo DBG_DISCONNECT").size();
  model.DisableControls();
  EXPECT_FALSE(window.close());
  model.EnableControls(false);
  EXPECT_TRUE(window.close());
  // The J-series type comes from the click on targetType(1) above, so this shows that the choice
  // survives closing.
  EXPECT_EQ(plat::IniFile(kx::GetSettingsFileName()).ReadString("TargetSettings", "TargetType", ""), "ttJseries");
  // Compared with the count taken just before, since the connections above may have logged
  // disconnects of their own.
  EXPECT_EQ(Calls("vixmirelo DBG_DISCONNECT").size(), disconnects + 1);
}

// The connection alone is the signal: the socket sends no data, and the window must still leave
// its minimized state.
TEST_F(MainWindowScreen, AnotherCopyBringsTheWindowToTheFront) {
  const QString name = ServerName();
  icdui::ControlWindow window(model, name);
  Show(window);
  window.showMinimized();
  QApplication::processEvents();
  QLocalSocket socket;
  socket.connectToServer(name);
  ASSERT_TRUE(socket.waitForConnected(2000));
  // qWaitFor keeps the event loop running while it waits. The window's server lives in this same
  // process and could not handle the connection if the test simply slept.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !(window.windowState() & Qt::WindowMinimized); }, 2000));
}

// Apply changes the main window at once while the dialog stays open, and Cancel must then take
// back even what was applied. The original picture, text and position are therefore checked again
// at the end.
TEST_F(MainWindowScreen, TheConfigureWindowAppliesAndGoesBack) {
  icdui::ControlWindow window(model, ServerName());
  Connect("VIX 2.50");
  Show(window);
  const std::string original = state.PictureFile();
  const std::string other = dir / "other.png";
  // Only the size matters: 60 by 40 tells this picture from the installed one in the later checks.
  QPixmap(60, 40).save(QString::fromStdString(other));
  const std::string notPicture = dir.Write("notes.txt", "not a picture");

  icd::TImageConfigure configure(state);
  configure.Open();
  icdui::ImageConfigureWindow dialog(configure, &window);
  Show(dialog);
  EXPECT_EQ(dialog.pictureEdit()->text().toStdString(), original);
  EXPECT_EQ(dialog.xSpin()->value(), 215);
  SaveScreen(dialog, "configure");

  dialog.pictureEdit()->setText(QString::fromStdString(other));
  dialog.textEdit()->setText("Units: %t");
  // A negative position is legal and must reach the label unchanged, at (215, -12).
  dialog.ySpin()->setValue(-12);
  QTest::mouseClick(dialog.applyButton(), Qt::LeftButton);
  // "%t" is replaced by the targets the unit supports, here "All Targets".
  EXPECT_EQ(window.messageLabel()->text(), "Units: All Targets");
  EXPECT_EQ(window.messageLabel()->pos(), QPoint(215, -12));
  EXPECT_EQ(window.picture()->pixmap().size(), QSize(60, 40));
  EXPECT_TRUE(dialog.isVisible());
  // The click unticks the box, and a message that is not shown cannot have its text edited.
  QTest::mouseClick(dialog.visibleBox(), Qt::LeftButton, {}, AtTheBox(*dialog.visibleBox()));
  EXPECT_FALSE(dialog.textEdit()->isEnabled());

  // Two ways to be invalid: no name at all, and a file that exists but holds no picture. Both
  // leave the dialog open so that the entry can be corrected.
  for (const std::string& bad : {std::string(), notPicture}) {
    dialog.pictureEdit()->setText(QString::fromStdString(bad));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs.log.back(), "ICD Interface Program: " + bad + " is not a valid file");
    EXPECT_TRUE(dialog.isVisible());
  }
  QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
  // `Close` gets false after Cancel and puts back the values from before `Open`, which the
  // following checks read from the state and the main window.
  configure.Close(dialog.result() == QDialog::Accepted);
  EXPECT_EQ(state.PictureFile(), original);
  EXPECT_EQ(window.messageLabel()->text(), "Targets Supported: All Targets");
  EXPECT_EQ(window.messageLabel()->pos(), QPoint(215, 30));
  EXPECT_NE(window.picture()->pixmap().size(), QSize(60, 40));
}

// Each number gets its own window and picture. The model holds the answer and the window only
// passes input to it, so the outcome is read from the model.
TEST_F(MainWindowScreen, EveryConnectionDialogIsOneWindowOfItsModel) {
  const std::vector<std::string> ports = {"COM3", "COM5"};
  const std::vector<std::string> units = {"VIX Mirelo64 (MI0001)", "VIX Mirelo40 (BENCH-1)"};
  for (int number : {100, 101, 102, 103, 104, 105, 110, 111, 112, 120, 121, 122, 140, 141, 143, 144, 145}) {
    // The single numbers are tested before the group. Integer division picks 100 to 105: 105 / 10
    // is 10, while 110 / 10 is 11 and falls through to the last text.
    const std::string text = number == 111       ? "COM7"
                             : number == 144     ? "1-2\r\n1-3"
                             : number / 10 == 10 ? "/opt/suite/dll/vixicd.so"
                                                 : "No response from icd, check connection and power to icd";
    icd::TTaskDialog model = icd::MakeConnectionDialog(number, text, number == 120 ? units : ports);
    model.details = {"Software version: 4.0", "Not found: /opt/suite/dll/vixicd.so", "Active Debugger: VOZ-UZA : 0.01"};
    model.footer = "file:///opt/suite/udev/";
    icdui::TaskDialogWindow window(model);
    Show(window);
    EXPECT_EQ(window.windowTitle().toStdString(), "Device Programmer Connection Dialog #" + std::to_string(number));
    EXPECT_FALSE(window.details()->isVisible());
    SaveScreen(window, "connection_dialog_" + std::to_string(number));
  }

  // Choosing, the details, OK and Escape.
  icd::TTaskDialog model = icd::MakeConnectionDialog(110, "", ports);
  model.details = {"Software version: 4.0"};
  icdui::TaskDialogWindow window(model);
  Show(window);
  QTest::mouseClick(window.detailsButton(), Qt::LeftButton);
  EXPECT_TRUE(window.details()->isVisible());
  EXPECT_EQ(window.detailsButton()->text(), "Less Detail");
  SaveScreen(window, "connection_dialog_110_details");
  // The second item is COM5, so the model reports index 1 as chosen.
  QTest::mouseClick(window.items()[1], Qt::LeftButton, {}, AtTheBox(*window.items()[1]));
  QTest::mouseClick(window.buttons()[1], Qt::LeftButton);  // OK
  EXPECT_EQ(model.Answer(), icd::kTaskChosen);
  EXPECT_EQ(model.Chosen(), 1);
  EXPECT_FALSE(window.isVisible());

  icd::TTaskDialog empty = icd::MakeConnectionDialog(110, "", {});
  icdui::TaskDialogWindow noPorts(empty);
  Show(noPorts);
  // With an empty list there is nothing to choose, so only cancelling remains; Escape has to
  // finish the dialog with the cancel answer.
  EXPECT_FALSE(noPorts.buttons()[1]->isEnabled()) << "OK needs a port";
  QTest::keyClick(&noPorts, Qt::Key_Escape);
  EXPECT_TRUE(empty.Finished());
  EXPECT_EQ(empty.Answer(), icd::kTaskCancel);
}

// `Report` is both display and question: its result tells the running operation whether to go on.
// It returns true until Cancel is clicked and false at the next report.
TEST_F(MainWindowScreen, TheProgressWindowAndTheDownloadsQuestions) {
  icd::TProgressView& progress = icd::ProgressView();
  icdui::ProgressWindow window(progress);
  EXPECT_TRUE(progress.Report(0, true, "Write Data: blink.hex"));
  EXPECT_TRUE(progress.Report(40, true, "Write Data: blink.hex"));
  Show(window);
  EXPECT_EQ(window.windowTitle(), "Write Data: blink.hex");
  EXPECT_EQ(window.label()->text(), "40% complete");
  EXPECT_EQ(window.bar()->value(), 40);
  EXPECT_TRUE(window.cancelButton()->isEnabled());
  SaveScreen(window, "progress");
  // A close is refused between the first report and `Finish`, so the window cannot vanish under a
  // running operation.
  EXPECT_FALSE(window.close()) << "not while the operation reports";
  QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(progress.Report(60, false, "Write Data: blink.hex"));
  EXPECT_FALSE(window.cancelButton()->isEnabled());
  // Ends the operation; only from here on may the window close.
  progress.Finish();
  EXPECT_TRUE(window.close());

  // The questions a download asks, as the message boxes show them.
  const std::pair<const char*, const char*> questions[] = {
      {"download_assign_question",
       "The code's target cannot be automatically detected. Would you like to assign the device?"},
      {"download_mismatch_question",
       "The detected target name: PIC16F877A does not match the code's target: "
       "PIC16F628A. Do you want to continue anyway?"},
      {"download_diagnostics_question",
       "Target could not be detected. Would you like to run the hardware diagnostics"}};
  // No button is pressed: each question is only shown and saved under its own picture name.
  for (const auto& [name, text] : questions) {
    QMessageBox box(QMessageBox::NoIcon, "ICD", text, QMessageBox::Yes | QMessageBox::No);
    Show(box);
    SaveScreen(box, name);
  }
}

}  // namespace
