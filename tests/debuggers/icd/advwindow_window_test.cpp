// The advanced window, its frames, "Write One Word", "Configuration Fuses"
// and the production test offscreen on the fake driver, each with its
// picture in build/screens/icd.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <filesystem>

#include "advancedwindow.h"
#include "connection.h"
#include "controlwnd.h"
#include "driverbinding.h"
#include "frames.h"
#include "icd_advwindows.h"
#include "prdtst.h"
#include "run_tool.h"
#include "usb_unit_bench.h"
#include "window_fixture.h"

namespace {

using icd::AdvControl;
using icdtest::SaveScreen;

// These tests click real Qt widgets offscreen and check the texts, colours and enabled states that
// come back, saving pictures on the way. A click runs from the widget to the advanced control, on
// to the driver, and back through the target state to the widget. One fixture connects to the
// scripted fake driver; the other uses the USB driver with a simulated unit, so that a click can
// be followed to the target itself. In both, the connection has to be made before the advanced
// control is created.
class AdvancedWindows : public icdtest::WindowFixture {
 protected:
  AdvancedWindows() {
    InstallDriver("vixicd");
    InstallDriver("vixmirelo");
    std::filesystem::copy_file(SUITE_ROOT_DIR "/devices4.dat", Root() + "/devices4.dat");
    // Set before Connect, so that the connection already finds the Mirelo64 unit and the
    // PIC16F877A.
    script.Set(
        "[DBG_GET_OPTIONS]\nline = Baud Rate;I;;19200\nline = ICD F/W;SR;;VIX 2.50\n"
        "[DBG_GET_DEVICE_INFO]\ndevice = VIX Mirelo64;MI01\n[DBG_GET_TARGET_NAME]\nname = PIC16F877A\n"
        "[DBG_READ_CONFIGURATION]\nconfigBytes = 72\\t3F\\t34\\t12\nconfigText = Oscillator=HS\\tWatchdog=OFF\n"
        "[DBG_READ_REVISION]\nrevision = 0x61\n[DBG_READ_ROM]\ndata = 34 12\n");
    // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(mainWindow.Connect(true));
    advanced.FormCreate();
    state.AddListener(&advanced);
    // The target state is one instance shared by the whole process, so the burn mode is set here
    // and not taken over from an earlier test.
    state.BurnMode = icd::kBurnAll;
  }

  // Members are built in the order they are declared: the state and the search must exist before
  // the main window, and the main window before the advanced control that refers to it.
  icd::TTargetState& state = icd::TTargetState::Instance();
  icd::TConnectionSearch search{icd::Drivers()};
  icd::TControlWindow mainWindow{icd::Drivers(), state, search};
  icd::TAdvancedCtrl advanced{icd::Drivers(), state, mainWindow};
};

TEST_F(AdvancedWindows, TheWindowWithEachFrame) {
  icdui::AdvancedWindow window(advanced);
  Show(window);
  EXPECT_EQ(window.result()->toPlainText(), "PIC16F877A detected.");
  EXPECT_EQ(window.devices()->currentText(), "PIC16F877A");
  // Only a lower bound, as the list comes from the suite's own device database, whose size may
  // change.
  EXPECT_GT(window.devices()->count(), 20);
  SaveScreen(window, "advanced");

  window.devices()->setEditText("pic16f628a");
  window.button(AdvControl::assignbutton)->click();
  EXPECT_EQ(window.devices()->currentText(), "PIC16F628A");
  // Red text marks a device that was assigned and not detected.
  EXPECT_TRUE(window.devices()->lineEdit()->styleSheet().contains("red"));

  const std::pair<AdvControl, const char*> frames[] = {{AdvControl::pic16frame, "advanced-pic16"},
                                                       {AdvControl::pic18frame, "advanced-pic18"},
                                                       {AdvControl::dspicframe, "advanced-dspic"},
                                                       {AdvControl::eraseverifyframe, "advanced-eraseverify"}};
  // Taken before a frame is opened, to check later that closing the last one gives the width back.
  const int narrow = window.width();
  for (const auto& [button, picture] : frames) {
    window.button(button)->click();
    // Lets the pending layout and paint events run, so that the picture shows the new frame.
    QApplication::processEvents();
    ASSERT_FALSE(window.frameButtons().empty()) << picture;
    EXPECT_TRUE(window.button(button)->font().bold());
    SaveScreen(window, picture);
  }
  // The loop ended on the erase and verify frame, so these seven buttons are its own and index 0
  // is the chip erase.
  EXPECT_EQ(window.frameButtons().size(), 7u);
  EXPECT_EQ(window.frameButtons()[0]->text(), "Chip Erase");
  window.frameButtons()[0]->click();
  EXPECT_EQ(window.result()->toPlainText(), "Chip erase complete");
  window.button(AdvControl::eraseverifyframe)->click();
  EXPECT_TRUE(window.frameButtons().empty());
  // One pixel of rounding in the layout is allowed.
  EXPECT_LE(window.width(), narrow + 1);

  // The Square Wave button stays the only one enabled while its test runs.
  window.button(AdvControl::pic16frame)->click();
  // The cast holds because the PIC16 frame was opened just above; the erase and verify frame is of
  // another type.
  icd::TInterfaceFrame& frame = static_cast<icd::TInterfaceFrame&>(*advanced.Frame());
  // Replaces the pause inside the square wave test, so that it takes no real time here.
  frame.testWait = [](uint32_t) {};
  window.frameButtons()[icd::TInterfaceFrame::SquareWave]->click();
  EXPECT_TRUE(window.frameButtons()[icd::TInterfaceFrame::SquareWave]->isEnabled());
  EXPECT_TRUE(window.frameButtons()[icd::TInterfaceFrame::SquareWave]->isChecked());
  EXPECT_FALSE(window.frameButtons()[icd::TInterfaceFrame::Vpp]->isEnabled());
  EXPECT_FALSE(window.button(AdvControl::okbutton)->isEnabled());
  window.close();
  EXPECT_TRUE(window.isVisible()) << "no closing while a test runs";
  // The same button stops the test; only then is OK enabled again, so that the window can be
  // closed.
  window.frameButtons()[icd::TInterfaceFrame::SquareWave]->click();
  EXPECT_EQ(window.result()->toPlainText(), "Operation complete\n");
  EXPECT_TRUE(window.button(AdvControl::okbutton)->isEnabled());
  window.button(AdvControl::okbutton)->click();
  EXPECT_FALSE(window.isVisible());
}

TEST_F(AdvancedWindows, WriteOneWordAndConfigurationFuses) {
  icdui::AdvancedWindow window(advanced);
  Show(window);
  icdui::WriteOneWindow& writeOne = window.writeOne();
  // In fast mode a word that is already programmed brings up a question first. The script reads
  // back 34 12, a programmed word, so the normal mode keeps that dialog out of this test.
  state.SetProgramMode(true);
  writeOne.address()->setText("10");
  writeOne.value()->setText("1234");
  Show(writeOne);
  SaveScreen(writeOne, "writeoneword");
  writeOne.Write();
  // The bytes read back are low byte first, so 34 12 is the word 1234, and the address typed as 10
  // is hexadecimal, shown as 0010.
  EXPECT_EQ(window.result()->toPlainText(), "1234 was written to address 0010");
  // The conversion error must not leave Write: it is shown as a dialog, and the button can be used
  // again.
  writeOne.value()->setText("g");
  writeOne.Write();
  EXPECT_EQ(dialogs.log.back(), "error: Invalid hex conversion G");
  EXPECT_TRUE(writeOne.writeButton()->isEnabled());
  writeOne.hide();

  icdui::ConfigFusesWindow& fuses = window.configFuses();
  fuses.Fill("72\t3F\t34\t12", "Oscillator=HS\tWatchdog=OFF", false);
  // The fields pair up low byte first: 72 and 3F give 3F72, 34 and 12 give 1234.
  EXPECT_EQ(fuses.raw()->toPlainText(), "3F72 \n1234 ");
  EXPECT_EQ(fuses.fuses()->toPlainText(), "Oscillator=HS\nWatchdog=OFF");
  Show(fuses);
  SaveScreen(fuses, "configurationfuses");
  fuses.accept();
}

TEST_F(AdvancedWindows, TheProductionTest) {
  // The window takes both its starting values from the unit's text: "Rev #1" gives revision 1, and
  // Mirelo40 gives the kind MIRELO-40. The model is declared first because the window refers to
  // it.
  icd::TprdTst model(icd::Drivers(), "VIX Mirelo40 Rev #1", "USB#MI01");
  icdui::ProductionTestWindow window(model);
  Show(window);
  EXPECT_EQ(window.revision()->value(), 1);
  EXPECT_EQ(window.kind()->text(), "MIRELO-40");
  window.testButton()->click();
  EXPECT_TRUE(window.memo()->toPlainText().startsWith("All tests passed"))
      << window.memo()->toPlainText().toStdString();
  EXPECT_TRUE(window.testButton()->isEnabled());
  SaveScreen(window, "productiontest");
}

// The window as a user drives it on the USB driver (dll/vixmirelo.so) and
// the simulated unit behind the stand-in bridge library.
class AdvancedOnTheUnit : public icdtest::WindowFixture {
 protected:
  AdvancedOnTheUnit() {
    mainWindow.FormCreate();
    // The main window listens before Connect, so that it hears the changes the connection makes to
    // the state.
    state.AddListener(&mainWindow);
    EXPECT_TRUE(mainWindow.Connect(true));
    advanced.FormCreate();
    state.AddListener(&advanced);
  }

  icdtest::UsbUnitBench usb{Root()};
  // Attached while the members are built, before the constructor's body calls Connect, which
  // therefore finds the unit. The pointer is kept so that a test can look into the unit's record.
  std::shared_ptr<debugunit::Unit> unit = usb.Attach({"--part", "PIC16F877A"});
  icd::TTargetState& state = icd::TTargetState::Instance();
  icd::TConnectionSearch search{icd::Drivers()};
  icd::TControlWindow mainWindow{icd::Drivers(), state, search};
  icd::TAdvancedCtrl advanced{icd::Drivers(), state, mainWindow};
};

TEST_F(AdvancedOnTheUnit, ButtonsReachTheTarget) {
  icdui::AdvancedWindow window(advanced);
  Show(window);
  EXPECT_EQ(window.result()->toPlainText(), "PIC16F877A detected.");

  window.button(AdvControl::rdeviceidbutton)->click();
  EXPECT_TRUE(window.result()->toPlainText().startsWith("Pic16 Device ID: "))
      << window.result()->toPlainText().toStdString();

  // "Configuration" opens the fuse window with the driver's texts.
  QString rawShown;
  // The fuse window holds up the click until it is closed, so the reading and closing are queued
  // beforehand and run from its event loop. The text has to be read before accept.
  QTimer::singleShot(0, &window, [&] {
    rawShown = window.configFuses().raw()->toPlainText();
    window.configFuses().accept();
  });
  window.button(AdvControl::rconfigurationbutton)->click();
  EXPECT_EQ(window.result()->toPlainText(), "Configuration fuses read");
  EXPECT_TRUE(rawShown.startsWith("3FFF ")) << rawShown.toStdString() << " (an erased part)";

  // "To Hexfile": an erased PIC16F877A, as srecord generates it.
  const std::string read = dir / "read.hex";
  dialogs.Text(read);
  window.button(AdvControl::rhexbutton)->click();
  EXPECT_EQ(window.result()->toPlainText().toStdString(), "Target device memory was saved at: " + read);
  // The addresses count bytes: 0x4000 bytes are 0x2000 program words, each stored as FF 3F, which
  // is 3FFF in an erased part. Cropping leaves out whatever the file holds above them.
  EXPECT_EQ(testsupport::RunCaptured({"srec_cmp", read, "-intel", "-crop", "0", "0x4000", "-generate", "0", "0x4000",
                                      "-repeat-data", "0xFF", "0x3F"},
                                     dir / "cmp.txt"),
            0)
      << testsupport::ReadFile(dir / "cmp.txt");

  // Assign turns the box red, Redetect black again.
  window.devices()->setEditText("pic16f877a");
  window.button(AdvControl::assignbutton)->click();
  EXPECT_TRUE(window.devices()->lineEdit()->styleSheet().contains("red"));
  window.button(AdvControl::redetectbutton)->click();
  EXPECT_TRUE(window.devices()->lineEdit()->styleSheet().contains("black"));

  window.button(AdvControl::pic16frame)->click();
  window.frameButtons()[icd::TInterfaceFrame::Vpp]->click();
  // Read from the simulated unit, which proves that the command went through the driver and did
  // not just change the text.
  EXPECT_TRUE(unit->GetRecord().vppOn);
  EXPECT_EQ(window.result()->toPlainText(), "There should now be Vpp on MCLR.");
  window.button(AdvControl::okbutton)->click();
}

}  // namespace
