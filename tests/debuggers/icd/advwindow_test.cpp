// The advanced window's model and its frames on the fake driver: the chip
// assigned and redetected, the modes and their fallback, the settings, the
// burn bits, the read and verify operations and the interface buttons.
#include <gtest/gtest.h>

#include "advanced_fixture.h"
#include "advancedwindow.h"
#include "bad_database.h"
#include "frames.h"
#include "platform/ini_file.h"

namespace {

using icd::AdvControl;

// Each test drives the advanced window's control object directly, through the handlers its buttons
// would call, with no real window on screen. Unit() scripts what the fake driver answers, then a
// click handler runs, and the outcome is read from the shared target state, the control's own
// properties, the driver's call log or the logs of dialogs and windows. The control listens to the
// target state, so a change made on either side has to show on the other. FormCreate comes first
// in the constructor, and tests that need a detected chip call FormShow before anything else.
class AdvancedWindow : public icdtest::AdvancedFixture {
 protected:
  AdvancedWindow() {
    adv.FormCreate();
    state.AddListener(&adv);
    // Stands in for the fuse window: both texts are joined with a bar so that a test can compare
    // one string. A missing "|dsPIC" ending shows that the flag was false.
    adv.hooks.showFuses = [this](const std::string& raw, const std::string& decoded, bool dsPic) {
      fuses = raw + "|" + decoded + (dsPic ? "|dsPIC" : "");
    };
  }
  // The number is an index within the frame now shown, so ShowFrame has to come before the first
  // Click.
  void Click(int button) { adv.Frame()->Click(button); }

  icd::TAdvancedCtrl adv{icd::Drivers(), state, window};
  std::string fuses;
};

// The typed name is matched without regard to case, and the database's spelling is what reaches
// the driver. The forced state lasts until redetect, which takes the name from the driver again.
TEST_F(AdvancedWindow, AssignForcesTheDatabaseNameAndRedetectReturnsToDetection) {
  adv.FormShow();
  EXPECT_EQ(adv.CurrentDevice(), "PIC16F877A");
  EXPECT_EQ(adv.OpResult(), "PIC16F877A detected.");
  EXPECT_FALSE(adv.DeviceForced());

  adv.SetDeviceText("pic16f628a");
  script.ClearLog();
  adv.assignbuttonClick();
  EXPECT_EQ(Calls("vixmirelo DBG_FORCE_CHIP"), std::vector<std::string>{"vixmirelo DBG_FORCE_CHIP \"PIC16F628A\""});
  EXPECT_EQ(adv.CurrentDevice(), "PIC16F628A") << "the database's name, not the typed text";
  EXPECT_TRUE(adv.DeviceForced());
  EXPECT_EQ(state.ErrorText(),
            "The ICD software will now behave as if it detects the PIC16F628A. It will not try "
            "to redetect the chip until the redetect button is pressed.");

  // A name the database lacks is refused before the driver is asked.
  adv.SetDeviceText("PIC99Z999");
  // Emptied again so that the accepted PIC16F628A call above cannot be mistaken for one made with
  // the unknown name.
  script.ClearLog();
  adv.assignbuttonClick();
  EXPECT_TRUE(Calls("vixmirelo DBG_FORCE_CHIP").empty());
  EXPECT_EQ(dialogs.log.back(), "ICD: Please enter a valid device");
  // The box returns to the last accepted name, which is still the forced one.
  EXPECT_EQ(adv.DeviceText(), "PIC16F628A");

  adv.redetectbuttonClick();
  EXPECT_FALSE(adv.DeviceForced());
  EXPECT_EQ(adv.DeviceText(), "PIC16F877A");
  EXPECT_FALSE(adv.Busy());
}

// The part list of a window opened on a damaged database is empty, after
// the check's one message naming the file.
TEST_F(AdvancedWindow, ADamagedDatabaseListsNoPart) {
  const std::string database = Root() + "/devices4.dat";
  // A case with an empty problem text is a usable database, so one loop covers both outcomes. The
  // dialog log is cleared for each case because the messages are counted exactly.
  for (const testsupport::DatabaseCase& c : testsupport::DatabaseCases()) {
    SCOPED_TRACE(c.name);
    testsupport::PlaceDatabase(c.state, database);
    dialogs.log.clear();
    // The fixture's own control ran FormCreate before the file was replaced, so each case needs a
    // new one to read the database again.
    icd::TAdvancedCtrl opened{icd::Drivers(), state, window};
    opened.FormCreate();
    if (*c.problem) {
      EXPECT_TRUE(opened.DeviceList().empty());
      ASSERT_EQ(dialogs.log.size(), 1u);
      // Finding the text at position 0 makes this a prefix check; whatever follows the problem in
      // the message is left open.
      EXPECT_EQ(dialogs.log[0].rfind("error: The device database \"" + database + "\" " + c.problem, 0), 0u)
          << dialogs.log[0];
    } else {
      EXPECT_FALSE(opened.DeviceList().empty());
      EXPECT_TRUE(dialogs.log.empty());
    }
  }
}

TEST_F(AdvancedWindow, Mcp250xxDisablesFourGroupsAndKeepsItsModesOutOfTheSettings) {
  Unit("[DBG_GET_TARGET_NAME]\nname = MCP250XX\n");
  adv.FormShow();
  // One control stands for each group: erase mode, program mode, run and the frame buttons.
  for (AdvControl c : {AdvControl::emBulkErase, AdvControl::pmNormal, AdvControl::runbutton, AdvControl::pic16frame})
    EXPECT_FALSE(adv.Enabled(c)) << int(c);
  EXPECT_TRUE(adv.Enabled(AdvControl::rhexbutton));
  // No mode button was clicked: detecting this chip in FormShow is enough to move the state to
  // programming only and no erase.
  EXPECT_FALSE(state.ProgramModeNormal());
  EXPECT_EQ(state.EraseMode(), icd::kNoErase);
  plat::IniFile ini(dir / "tesk.ini");
  adv.SaveSettings(ini, "VOZ-UZA");
  // "none" is the default handed to ReadString, so getting it back proves that SaveSettings did
  // not write the key. The warning setting below is still written.
  EXPECT_EQ(ini.ReadString("ProgramSettings", "ProgramMode", "none"), "none");
  EXPECT_EQ(ini.ReadString("EraseSettings", "EraseMode", "none"), "none");
  EXPECT_EQ(ini.ReadString("VOZ-UZA", "CPU_FUSE_WARNING", "none"), "False");
}

TEST_F(AdvancedWindow, ModesChangeOnlyWhenTheDriverTakesThem) {
  adv.FormShow();
  // Starts from the normal mode so that the click on pmFast has something to change.
  state.SetProgramMode(true);
  adv.pmFastClick();
  EXPECT_FALSE(state.ProgramModeNormal());
  EXPECT_EQ(state.ErrorText(), "Programming mode changed to programming only");
  adv.emnoeraseClick();
  EXPECT_EQ(state.EraseMode(), icd::kNoErase);

  // Without a call number the failure applies to both clicks. The program mode has no call of its
  // own: it travels with the erase mode in DBG_SET_ERASE_MODE, so this one entry refuses either
  // change.
  Unit("[DBG_SET_ERASE_MODE]\nresult = 0\nerr = Mode not supported\n");
  adv.pmNormalClick();
  adv.emBulkEraseClick();
  EXPECT_FALSE(state.ProgramModeNormal());
  EXPECT_EQ(state.EraseMode(), icd::kNoErase);
  // The boxes have to show the modes the driver kept, not the ones just clicked.
  EXPECT_TRUE(adv.Checked(AdvControl::pmFast));
  EXPECT_FALSE(adv.Checked(AdvControl::pmNormal));
  EXPECT_TRUE(adv.Checked(AdvControl::emnoerase));
  EXPECT_EQ(windows.log.back(), "special: ICD Error: Mode not supported");
  EXPECT_EQ(state.ErrorText(), "Mode not supported");

  // A mode set while an operation runs shows, and the window stays busy.
  adv.BeginOperation();
  state.SetProgramMode(true);
  // The new mode reaches the box through the state's listeners. That refresh must not enable the
  // buttons that BeginOperation disabled.
  EXPECT_TRUE(adv.Checked(AdvControl::pmNormal));
  EXPECT_TRUE(adv.Busy());
  EXPECT_FALSE(adv.Enabled(AdvControl::okbutton));
  adv.EndOperation();
}

TEST_F(AdvancedWindow, SettingsFallBackWhenTheDriverRefusesTheStoredModes) {
  plat::IniFile ini(dir / "tesk.ini");
  ini.WriteString("EraseSettings", "EraseMode", "deNoErase");
  ini.WriteString("ProgramSettings", "ProgramMode", "pmEraseProgram");
  ini.WriteString("VOZ-UZA", "CPU_FUSE_WARNING", "false");
  // The connection sent the modes already; the driver counts from its first call.
  const size_t sent = Calls("vixmirelo DBG_SET_ERASE_MODE").size();
  // "result#N" fails only the N-th call. If the connection had sent 3 calls, result#4 refuses the
  // stored modes and call 5, the fallback, succeeds.
  Unit("[DBG_SET_ERASE_MODE]\nresult#" + std::to_string(sent + 1) + " = 0\n");
  adv.LoadSettings(ini, "VOZ-UZA");
  // The erase mode comes first and the program mode second. "2 1" is the stored pair, no erase
  // with erase-and-program; "0 0" is the fallback, bulk erase with programming only.
  EXPECT_EQ(Calls("vixmirelo DBG_SET_ERASE_MODE"),
            (std::vector<std::string>{"vixmirelo DBG_SET_ERASE_MODE 2 1", "vixmirelo DBG_SET_ERASE_MODE 0 0"}));
  EXPECT_FALSE(state.ProgramModeNormal());
  EXPECT_EQ(state.EraseMode(), icd::kBulkErase);
  // The warning settings are taken from the file even though the stored modes were refused.
  EXPECT_FALSE(state.DriverWarnings());
  EXPECT_TRUE(state.LowVoltageWarning()) << "the default";

  // Refused twice: the text is shown and nothing stored.
  Unit("[DBG_SET_ERASE_MODE]\nresult = 0\nerr = No modes\n");
  // Both the stored modes and the fallback fail now. The stored erase mode differs from the bulk
  // erase in the state, so an unchanged state shows that nothing was taken over.
  ini.WriteString("ProgramSettings", "ProgramMode", "pmProgramOnly");
  ini.WriteString("EraseSettings", "EraseMode", "deLimitedErase");
  adv.LoadSettings(ini, "VOZ-UZA");
  EXPECT_EQ(windows.log.back(), "special: ICD Error: No modes");
  EXPECT_EQ(state.EraseMode(), icd::kBulkErase);
}

TEST_F(AdvancedWindow, BurnBitsRoundTripAndARefusedBitIsTurnedBack) {
  EXPECT_EQ(icd::BurnModeWords(icd::kBurnAll), "bprogrambdatabconfig");
  // Covers each combination of the three bits, including 0, where no burn area is chosen.
  for (uint8_t mode = 0; mode < 8; ++mode) EXPECT_EQ(icd::BurnModeFromWords(icd::BurnModeWords(mode)), mode);
  plat::IniFile ini(dir / "tesk.ini");
  state.BurnMode = icd::kBurnAll;
  adv.SaveSettings(ini, "VOZ-UZA");
  EXPECT_EQ(ini.ReadString("Burn Settings", "Burn Mode"), "bprogrambdatabconfig");
  // Cleared first, so that the full mode found afterwards can only come from the file.
  state.BurnMode = 0;
  adv.LoadSettings(ini, "VOZ-UZA");
  EXPECT_EQ(state.BurnMode, icd::kBurnAll);

  adv.FormShow();
  // A click turns its bit over: from all three areas, removing the EEPROM leaves program and
  // configuration.
  adv.BurnClick(icd::kBurnEeprom);
  EXPECT_EQ(state.BurnMode, icd::kBurnProgram | icd::kBurnConfiguration);
  EXPECT_FALSE(adv.Checked(AdvControl::burn_data));
  EXPECT_EQ(state.ErrorText(), "Burn mode changed ");
  // The next click asks to clear the program bit; after the refusal both the state and the box
  // must still have it set.
  Unit("[DBG_SET_BURN_MODE]\nresult = 0\nerr = Burn mode refused\n");
  adv.BurnClick(icd::kBurnProgram);
  EXPECT_EQ(state.BurnMode, icd::kBurnProgram | icd::kBurnConfiguration);
  EXPECT_TRUE(adv.Checked(AdvControl::burn_program)) << "the box follows the mode the driver kept";
}

TEST_F(AdvancedWindow, ReadOperationsReportTheirResults) {
  adv.FormShow();
  // The doubled backslashes put the escapes into the script as text, since a real line break would
  // end the entry. The fake driver turns them into control characters, which is why real tabs are
  // expected below.
  Unit(
      "[DBG_GET_DEVICE_ID]\nlines = PIC16=0E20\\r\\nPIC18=FFFF\\r\\nDSPIC=0000/00\n[DBG_CALC_CHECKSUM]\nchecksum = "
      "0x2b9c\n"
      "[DBG_READ_CONFIGURATION]\nconfigBytes = 72\\t3F\nconfigText = WDT\\tOFF\n");
  adv.rdeviceidbuttonClick();
  // Each "name=value" line becomes a labelled one, so PIC16=0E20 gives "Pic16 Device ID: 0E20",
  // and the lines are joined in the driver's order.
  EXPECT_EQ(state.ErrorText(), "Pic16 Device ID: 0E20\n\rPic18 Device ID: FFFF\n\rDSPIC Device ID: 0000/00");
  adv.rchecksumbuttonClick();
  // The driver's 0x2b9c is shown without its prefix and in capitals.
  EXPECT_EQ(dialogs.log.back(), "ICD: Checksum = 2B9C");
  adv.rconfigurationbuttonClick();
  EXPECT_EQ(fuses, "72\t3F|WDT\tOFF");
  EXPECT_EQ(state.ErrorText(), "Configuration fuses read");

  Unit("[DBG_CALC_CHECKSUM]\nresult = 0\nerr = Target lost\n");
  adv.rchecksumbuttonClick();
  // The driver's error text has to reach both the shared state and the window's own result box.
  EXPECT_EQ(state.ErrorText(), "Target lost");
  EXPECT_EQ(adv.OpResult(), "Target lost");
  EXPECT_TRUE(adv.Enabled(AdvControl::rchecksumbutton)) << "usable again";
}

TEST_F(AdvancedWindow, CalibrationReportsTheWordAndTheClock) {
  Unit("[DBG_CALIBRATE_TARGET]\ncalibrationWord = 0x3480\n[DBG_GET_CLOCK_SPEED]\nclock = 4.0123\n");
  adv.CalibrateClick(true);
  // The clock is cut to three decimals, 4.0123 to 4.012, and the word 0x3480 is shown as bare hex
  // digits.
  EXPECT_EQ(state.ErrorText(), "Calibration value found:final clock:4.012 opcode3480");
  EXPECT_EQ(dialogs.log.back(), "ICD: Opcode: 3480\n\rFinal Speed: 4.012");
  adv.CalibrateClick(false);
  EXPECT_EQ(Calls("vixmirelo DBG_CALIBRATE_TARGET"),
            (std::vector<std::string>{"vixmirelo DBG_CALIBRATE_TARGET 0 1", "vixmirelo DBG_CALIBRATE_TARGET 0 0"}))
      << "the ICD chip skips the download";
  Unit("[DBG_CALIBRATE_TARGET]\nresult = 0\nerr = Calibration value was not written correctly\n");
  adv.CalibrateClick(false);
  EXPECT_EQ(windows.log.back(), "special: ICD Error: Calibration value was not written correctly");
}

TEST_F(AdvancedWindow, RunHaltAndTheMclrButtons) {
  adv.FormShow();
  adv.runbuttonClick();
  EXPECT_TRUE(state.Running());
  EXPECT_TRUE(adv.Checked(AdvControl::runbutton));
  adv.haltbuttonClick();
  EXPECT_FALSE(state.Running());

  adv.ShowFrame(icd::FrameKind::Pic16);
  // Vdd on MCLR releases the target from reset, so the state counts as running; Vss holds it in
  // reset, so it counts as halted.
  Click(icd::TInterfaceFrame::Vdd);
  EXPECT_TRUE(state.Running());
  EXPECT_EQ(state.ErrorText(), "There should now be Vdd on MCLR.");
  Click(icd::TInterfaceFrame::Vss);
  EXPECT_FALSE(state.Running());
  Click(icd::TInterfaceFrame::Vpp);
  // The list has a single entry, so the Vdd and Vss clicks before it did not use the programming
  // voltage call.
  EXPECT_EQ(Calls("vixmirelo DBG_SET_PROGRAMMING_VOLTAGE"),
            std::vector<std::string>{"vixmirelo DBG_SET_PROGRAMMING_VOLTAGE 1"});
  EXPECT_EQ(state.ErrorText(), "There should now be Vpp on MCLR.");

  // One frame at a time; its own button again hides it.
  adv.ShowFrame(icd::FrameKind::EraseVerify);
  EXPECT_EQ(adv.ShownFrame(), icd::FrameKind::EraseVerify);
  adv.ShowFrame(icd::FrameKind::EraseVerify);
  EXPECT_EQ(adv.ShownFrame(), icd::FrameKind::None);
}

TEST_F(AdvancedWindow, SingleShotAndReadVddFollowTheFrameAndTheUnit) {
  adv.ShowFrame(icd::FrameKind::DsPic);
  // A section name with an argument answers only calls made with that argument, so the device ID
  // below appears only if the dsPIC frame asks with 16.
  Unit(
      "[DBG_GET_DEVICE_ID 16]\nlines = DSPIC=0F80/03\n[DBG_READ_VDD]\nvolts = 3.3\n[DBG_READ_REVISION]\nrevision = "
      "0x62\n");
  Click(icd::TInterfaceFrame::SingleShot);
  EXPECT_EQ(state.ErrorText(), "Device ID: 0F80/03");
  Click(icd::TInterfaceFrame::ReadVdd);
  // Volts are shown with two decimals, so 3.3 becomes 3.30.
  EXPECT_EQ(state.ErrorText(), "Target Vdd = 3.30");

  // An early Mirelo40 cannot; one whose revision cannot be read counts as revision 0.
  window.SetPanel(icd::Panel::ICDType, "VIX Mirelo40 Rev #2");
  // The successful read above must not count when the log is searched for DBG_READ_VDD below.
  script.ClearLog();
  Click(icd::TInterfaceFrame::ReadVdd);
  EXPECT_EQ(dialogs.log.back(), "ICD: This revision of Mirelo40 cannot read target vdd");
  EXPECT_EQ(state.ErrorText(), "Mirelo40 cannot read target Vdd");
  Unit("[DBG_READ_REVISION]\nresult = 0\n");
  Click(icd::TInterfaceFrame::ReadVdd);
  EXPECT_TRUE(Calls("vixmirelo DBG_READ_VDD").empty());
  EXPECT_EQ(state.ErrorText(), "Mirelo40 cannot read target Vdd");
  // Revision 0x62 was refused above and 0x63 is accepted, which fixes the limit between them. The
  // earlier unit type read its Vdd although 0x62 was scripted, so the limit concerns the Mirelo40
  // alone.
  Unit("[DBG_READ_REVISION]\nrevision = 0x63\n");
  Click(icd::TInterfaceFrame::ReadVdd);
  EXPECT_EQ(Calls("vixmirelo DBG_READ_VDD").size(), 1u);
}

TEST_F(AdvancedWindow, EraseAndVerifyGiveTheirStatuses) {
  adv.ShowFrame(icd::FrameKind::EraseVerify);
  const std::pair<int, const char*> erases[] = {{icd::Tdelframe::chiperasebut, "Chip erase complete"},
                                                {icd::Tdelframe::progerasebut, "Program Memory Erased"},
                                                {icd::Tdelframe::dateeerasebut, "Data EEPROM erased"}};
  for (const auto& [button, status] : erases) {
    Click(button);
    EXPECT_EQ(state.ErrorText(), status);
  }
  // The order follows the clicks: 2 erases the whole chip, 0 the program memory and 1 the data
  // EEPROM.
  EXPECT_EQ(Calls("vixmirelo DBG_ERASE_CHIP"),
            (std::vector<std::string>{"vixmirelo DBG_ERASE_CHIP 2", "vixmirelo DBG_ERASE_CHIP 0",
                                      "vixmirelo DBG_ERASE_CHIP 1"}));
  Click(icd::Tdelframe::vblankbutton);
  EXPECT_EQ(state.ErrorText(), "Verification 100% complete");
  // The verify call itself still succeeds; a report with text in it is what turns the status into
  // errors, and that text goes to the verification window unchanged.
  Unit("[DBG_GET_VERIFICATION_RESULTS]\nreport = 0x0004 3FFF 2834\n");
  Click(icd::Tdelframe::vprogmembut);
  EXPECT_EQ(state.ErrorText(), "There were verification errors");
  EXPECT_EQ(windows.log.back(), "verification: 0x0004 3FFF 2834");
  EXPECT_EQ(Calls("vixmirelo DBG_VERIFY_BLANK").front(), "vixmirelo DBG_VERIFY_BLANK 2 1");

  // A file that the driver cannot read; a cancelled dialog does nothing.
  Unit("[DBG_VERIFY_HEX_FILE]\nresult = 0\nerr = Invalid file format. This format is not supported.\n");
  dialogs.Text(dir / "notes.txt");
  Click(icd::Tdelframe::SpeedButton1);
  EXPECT_EQ(state.ErrorText(), "Invalid file format. This format is not supported.");
  // The first click used up the one queued file name, so this dialog returns none and the driver
  // must not be called a second time.
  Click(icd::Tdelframe::SpeedButton1);
  EXPECT_EQ(Calls("vixmirelo DBG_VERIFY_HEX_FILE").size(), 1u);
  EXPECT_TRUE(adv.FrameButtonEnabled(icd::Tdelframe::SpeedButton1));
}

}  // namespace
