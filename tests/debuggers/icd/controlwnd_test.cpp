// The main window's model on the fake drivers: what Connect shows, which
// controls each firmware state enables, the handlers, the keyboard gate,
// the settings it keeps, the modes sent to the driver and the picture
// settings window's model.
#include <gtest/gtest.h>

#include <filesystem>

#include "connection.h"
#include "controlwnd.h"
#include "driverbinding.h"
#include "icd_fixture.h"
#include "icddirs.h"
#include "icdmessages.h"
#include "imageconfigure.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "targetloadsup.h"
#include "targetstate.h"
#include "teskhelp.h"

namespace {

using icd::Control;
using icd::Panel;

// Builds the driver's answer to DBG_GET_OPTIONS. The fields are separated by semicolons and the
// value is the fourth, so the firmware and processor texts go there.
std::string Options(const std::string& firmware, const std::string& processor = "PIC16F877A") {
  return "[DBG_GET_OPTIONS]\nline = Baud Rate;I;;115200;Speed\nline = ICD F/W;SR;;" + firmware +
         "\nline = Processor;SR;;" + processor + "\n";
}

// Records what the target state announces.
struct Announcements : icd::ITargetStateListener {
  void PictureOptionsChanged() override { ++picture; }
  // Counts the announcements, so a test can compare the number before and after a step.
  int picture = 0;
};

// Runs the window's model against two fake drivers. Drivers and database are in place before
// FormCreate, and the window listens to the target state so that changes made there reach its
// panels. The state is one shared object that outlives each test.
class MainWindow : public icdtest::IcdFixture {
 protected:
  MainWindow() {
    InstallDriver("vixicd");
    InstallDriver("vixmirelo");
    InstallDatabase();
    window.FormCreate();
    state.AddListener(&window);
  }
  // A silent USB connection to a unit with this firmware.
  bool Connect(const std::string& firmware, const std::string& extra = "",
               const std::string& processor = "PIC16F877A") {
    // Revision 0x65 is 101, shown as "Rev #101", and families 6 stands for PIC16 and PIC18.
    // `extra` lets a test make single driver calls fail.
    script.Set(extra + Options(firmware, processor) + "[DBG_READ_REVISION]\nrevision = 0x65\n" +
               "[DBG_GET_SUPPORTED_TARGETS]\nfamilies = 6\n[DBG_GET_DEVICE_INFO]\ndevice = VIX Mirelo40;MI01\n");
    return window.Connect(true);
  }
  // Collects the controls in the order of the enumeration, so the expected lists have to keep that
  // order too.
  std::vector<Control> EnabledControls() const {
    std::vector<Control> enabled;
    for (int i = 0; i < int(Control::Count); ++i)
      if (window.Enabled(Control(i))) enabled.push_back(Control(i));
    return enabled;
  }
  plat::IniFile Settings() const { return plat::IniFile(kx::GetSettingsFileName()); }

  // Members are built in the order declared, and the window takes both the state and the search,
  // so it has to stay last.
  icd::TTargetState& state = icd::TTargetState::Instance();
  icd::TConnectionSearch search{icd::Drivers()};
  icd::TControlWindow window{icd::Drivers(), state, search};
};

TEST(IcdType, TheModelComesFromTheRevisionsTopBits) {
  struct Case {
    std::string firmware;
    bool read;
    uint8_t revision;
    bool production;
    uint8_t families;
    std::string text;
  };
  const Case cases[] = {
      {"Vix 2.50", true, 0x65, false, 6, "VIX Mirelo40 2.50 Rev #101 for PIC16 PIC18"},
      {"VIX 2.50", false, 0, false, 0, "VIX Caldra 2.50"},
      {"VIX 3.00", true, 0xE1, false, 0x16, "VIX ??? 3.00 Rev #225 for PIC16 PIC18 DSPIC"},
      {"VIX BREVAN 1.0", true, 0x40, true, 2, "VIX  BREVAN 1.0 Rev #64 for PIC16"},
      {"MPLAB 6.40", true, 0x20, false, 0, "MPLAB 6.40 Rev #32"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(icd::IcdTypeText(c.firmware, c.read, c.revision, c.production, c.families), c.text) << c.firmware;
}

TEST_F(MainWindow, ConnectFillsThePanelsAndEnablesByFirmwareState) {
  // Set before connecting on purpose: Connect loads the settings, which replaces this text by the
  // default. The same text set again after the connection stays.
  state.SetMessageText("Targets: %t, %T");
  ASSERT_TRUE(Connect("Vix 2.50"));
  EXPECT_EQ(window.PanelText(Panel::ICDType), "VIX Mirelo40 2.50 Rev #101 for PIC16 PIC18");
  EXPECT_EQ(window.PanelText(Panel::Status), "PIC16F877A");
  EXPECT_EQ(window.PanelText(Panel::COMM), "USB - 115200");
  EXPECT_EQ(window.TargetsSupported(), "PIC16 and PIC18");
  // Loading the settings put the default message back; "%t" in any case.
  EXPECT_EQ(window.MessageLabel(), "Targets Supported: PIC16 and PIC18");
  state.SetMessageText("Targets: %t, %T");
  EXPECT_EQ(window.MessageLabel(), "Targets: PIC16 and PIC18, PIC16 and PIC18");
  window.EnableControls(true);
  // With the maker's own firmware running, no control is left disabled.
  EXPECT_EQ(EnabledControls().size(), size_t(Control::Count));

  // Microchip's firmware: only the download, firmware and port controls.
  ASSERT_TRUE(Connect("MPLAB 6.40"));
  // The driver is scripted with a revision and families here as well, but neither is shown for
  // this firmware, and the status panel stays empty.
  EXPECT_EQ(window.PanelText(Panel::ICDType), "MPLAB 6.40");
  EXPECT_EQ(window.PanelText(Panel::Status), "");
  window.EnableControls(true);
  EXPECT_EQ(EnabledControls(),
            (std::vector<Control>{Control::downloadtotarget, Control::SpeedButton1, Control::downloadnewfirmware,
                                  Control::configureserialport, Control::BitBtn1}));
  EXPECT_TRUE(dialogs.log.empty());

  // Firmware to reload: the firmware and port buttons, and the hint.
  ASSERT_TRUE(Connect("Unknownnew"));
  EXPECT_EQ(window.PanelText(Panel::ICDType), "VIX");
  EXPECT_EQ(window.PanelText(Panel::Status), "Reload firmware");
  // The options still say 115200, but firmware that needs reloading is taken to run at 19200.
  EXPECT_EQ(window.PanelText(Panel::COMM), "USB - 19200");
  window.EnableControls(true);
  EXPECT_EQ(EnabledControls(),
            (std::vector<Control>{Control::downloadnewfirmware, Control::configureserialport, Control::BitBtn1}));
  // The log was empty up to here, so the hint appears once and only for this firmware state.
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD Error: Current VIX firmware needs reloading. Use Update ICD "
                                                  "F/W button to reload the latest firmware"});
  // Disabled controls do not mean a busy window: the model is idle although only three controls
  // are on.
  EXPECT_FALSE(window.Busy());
  EXPECT_TRUE(window.Idle());

  // A serial port shows its name; a revision that cannot be read counts as 0.
  ASSERT_TRUE(Connect("VIX 2.50", "[DBG_READ_REVISION]\nresult = 0\n"));
  // Counting as 0 gives the Caldra model, and the "Rev" part is left out. The families come from
  // another call and are still shown.
  EXPECT_EQ(window.PanelText(Panel::ICDType), "VIX Caldra 2.50 for PIC16 PIC18");
  window.portSpec = "COM3";
  ASSERT_TRUE(window.Connect(true));
  EXPECT_EQ(window.PanelText(Panel::COMM), "COM3 - 115200");
}

// For this target the panels show fixed modes and the driver is never sent any, where an ordinary
// connection sends them once. Testing the target stays possible; running a program does not.
TEST_F(MainWindow, TheOneTargetWithFixedModesKeepsRunProgramOff) {
  ASSERT_TRUE(Connect("VIX 2.50", "", "MCP250XX"));
  window.EnableControls(true);
  EXPECT_FALSE(window.Enabled(Control::runprogram));
  EXPECT_TRUE(window.Enabled(Control::testtarget));
  EXPECT_EQ(window.PanelText(Panel::ProgramMode), "Fast");
  EXPECT_EQ(window.PanelText(Panel::EraseMode), "No Erase");
  EXPECT_TRUE(Calls("vixmirelo DBG_SET_ERASE_MODE").empty());
}

// The driver's "Could not detect target chip" becomes a question about the diagnostics instead of
// an error box. Answering No leaves the window idle with "Not Detected" in the status panel.
TEST_F(MainWindow, TestTargetAsksForTheDiagnosticsWhenNoTargetAnswers) {
  ASSERT_TRUE(Connect("VIX 2.50", "[DBG_TEST_TARGET]\nresult = 0\nerr = Could not detect target chip\n"));
  dialogs.Button(2);  // No
  window.TestTargetClick();
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD Warning: Target could not be detected. Would you like to run "
                                                  "the hardware diagnostics"});
  EXPECT_EQ(window.PanelText(Panel::Status), "Not Detected");
  EXPECT_TRUE(window.Idle());

  // With "+L" the text goes to the error file, nothing asks.
  dialogs.log.clear();
  // This switch is not part of the window, so it is set back below before the test that expects a
  // message box.
  icd::SetErrorsToFile(true);
  window.TestTargetClick();
  EXPECT_TRUE(dialogs.log.empty());
  EXPECT_EQ(ErrorText(), "Could not detect target chip\r\n");

  // A target found: its name, the modes sent, the plain message.
  icd::SetErrorsToFile(false);
  script.Set(Options("VIX 2.50") + "[DBG_TEST_TARGET]\nchipName = PIC18F452\n");
  window.TestTargetClick();
  EXPECT_EQ(window.PanelText(Panel::Status), "PIC18F452");
  EXPECT_EQ(icd::ConnectionInfo().TargetName, "PIC18F452");
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD Interface Program: Target test passed"});
  // The two failed tests in between sent no modes. Only a found target gets them again.
  EXPECT_EQ(Calls("vixmirelo DBG_SET_ERASE_MODE").size(), 2u) << "at the connection and after the test";
}

TEST_F(MainWindow, RunProgramTogglesAndTheJSeriesChoiceForcesFastAndBulk) {
  ASSERT_TRUE(Connect("VIX 2.50"));
  window.RunProgramClick();
  EXPECT_TRUE(state.Running());
  EXPECT_STREQ(window.RunProgramCaption(), "Stop Program");
  window.RunProgramClick();
  EXPECT_FALSE(state.Running());
  // Two calls in all with one halt among them means one run and one halt, so each click sent
  // exactly one command.
  EXPECT_EQ(Calls("vixmirelo DBG_RUN").size() + Calls("vixmirelo DBG_HALT").size(), 2u);
  EXPECT_EQ(Calls("vixmirelo DBG_HALT").size(), 1u);
  // A refused run must leave the state at not running, otherwise the next click would send a halt.
  script.Set(Options("VIX 2.50") + "[DBG_RUN]\nresult = 0\nerr = Target is not responding\n");
  window.RunProgramClick();
  EXPECT_FALSE(state.Running());
  EXPECT_EQ(windows.log.back(), "special: ICD Error: Target is not responding");

  // Both modes are set to values the J-series choice does not allow, so the change to fast and
  // bulk can be seen.
  state.SetProgramMode(true);
  state.SetEraseMode(icd::kEraseWhenNeeded);
  window.TargetTypeClick(1);
  EXPECT_EQ(Calls("vixmirelo DBG_SET18FJCHIP 1").size(), 1u);
  EXPECT_EQ(window.TargetTypeItem(), 1);
  EXPECT_FALSE(state.ProgramModeNormal());
  EXPECT_EQ(state.EraseMode(), icd::kBulkErase);
  EXPECT_EQ(window.PanelText(Panel::ProgramMode), "Fast");
  EXPECT_EQ(window.PanelText(Panel::EraseMode), "Bulk");
  // A refusal leaves the type as it was.
  script.Set(Options("VIX 2.50") + "[DBG_SET18FJCHIP]\nresult = 0\nerr = Not supported\n");
  // The driver is asked before the type is stored, so a refusal still shows item 1.
  window.TargetTypeClick(0);
  EXPECT_EQ(window.TargetTypeItem(), 1);
  EXPECT_EQ(windows.log.back(), "special: ICD Error: Not supported");
}

TEST_F(MainWindow, KeysWaitForIdleAndTheLastFileIsTheDialogsName) {
  ASSERT_TRUE(Connect("VIX 2.50"));
  window.EnableControls(false);
  // Makes the window busy. Until the controls are enabled again a key action returns false and the
  // window refuses to close.
  window.DisableControls();
  EXPECT_FALSE(window.RunKeyAction(icd::KeyAction::Run));
  EXPECT_TRUE(Calls("vixmirelo DBG_RUN").empty());
  EXPECT_FALSE(window.CanClose());
  window.EnableControls(false);
  EXPECT_TRUE(window.RunKeyAction(icd::KeyAction::Run));
  // One call in all: the key pressed while busy was dropped, not kept for later.
  EXPECT_EQ(Calls("vixmirelo DBG_RUN").size(), 1u);

  // Cancelling the open dialog still makes its current name the last file.
  std::vector<std::string> downloaded;
  // Stands in for the download and records the names it is given, in order.
  window.hooks.downloadFile = [&](const std::string& file) {
    downloaded.push_back(file);
    return true;
  };
  dialogs.Text("/home/user/a&b.hex");
  // The first click downloads the chosen file. The second is cancelled and downloads nothing, but
  // the last file keeps its name.
  window.DownloadToTargetClick();
  dialogs.Cancel();
  window.DownloadToTargetClick();
  EXPECT_EQ(window.LastFile(), "/home/user/a&b.hex");
  window.RunKeyAction(icd::KeyAction::DownloadLast);
  window.DownloadRecent("/x/&first.hex");
  // The three names come from the dialog, the last-file key and the recent list. An & in a name
  // has to arrive unchanged, even though menu captions commonly use it to mark a shortcut key.
  EXPECT_EQ(downloaded, (std::vector<std::string>{"/home/user/a&b.hex", "/home/user/a&b.hex", "/x/&first.hex"}));
  EXPECT_EQ(window.LastFile(), "/x/&first.hex");
}

TEST_F(MainWindow, SettingsKeepTheWindowThePictureAndTheRecentFiles) {
  ASSERT_TRUE(Connect("VIX 2.50"));
  // The file has to exist, since loading the settings replaces a picture that is gone by the
  // default.
  const std::string picture = dir.Write("pictures/unit.bmp", "BM");
  state.SetPictureFile(picture);
  state.SetMessagePosition(40, 50);
  state.SetMessageVisible(false);
  window.Moved(300, 200);
  window.TargetTypeClick(1);
  window.hooks.downloadFile = [](const std::string&) { return true; };
  dialogs.Text("/home/user/src/blink.hex");
  window.DownloadToTargetClick();
  // Closing writes the settings and also disconnects the driver, once.
  window.FormClose();
  EXPECT_EQ(Calls("vixmirelo DBG_DISCONNECT").size(), 1u);

  const plat::IniFile settings = Settings();
  EXPECT_EQ(settings.ReadString("VOZ-UZA", "BMP", ""), picture);
  EXPECT_EQ(settings.ReadInteger("VOZ-UZA", "Target Message X", 0), 40);
  EXPECT_EQ(settings.ReadInteger("VOZ-UZA", "Target Message Y", 0), 50);
  EXPECT_EQ(settings.ReadString("VOZ-UZA", "Target Message Visible", ""), "0");
  EXPECT_EQ(settings.ReadInteger("VOZ-UZA", "Left", 0), 300);
  // The target type is saved by name and not by its item number.
  EXPECT_EQ(settings.ReadString("TargetSettings", "TargetType", ""), "ttJseries");
  // Only the folder is kept, with its trailing slash.
  EXPECT_EQ(settings.ReadString("ICD Paths", "Last Path", ""), "/home/user/src/");

  // Loading: the position always goes back to 215, 30; the J-series choice
  // reaches the driver; a picture that is gone gives the default.
  Settings().WriteString("ICDMRU", "Count", "1");
  Settings().WriteString("ICDMRU", "Item0", "/home/user/src/old.hex");
  // Overwrites the shared state in place, so references to it stay valid while the values go back
  // to their defaults. What is checked below must therefore come from the file.
  state = icd::TTargetState();
  icd::TControlWindow fresh(icd::Drivers(), state, search);
  state.AddListener(&fresh);
  // Cleared so that the J-series call counted below can only come from the new connection.
  script.ClearLog();
  fresh.FormCreate();
  // The recent files are already read by FormCreate, before any connection. The remaining settings
  // below are checked after Connect.
  EXPECT_EQ(fresh.RecentFiles().Count(), 1u);
  ASSERT_TRUE(fresh.Connect(true));
  EXPECT_EQ(state.MessageX(), 215);
  EXPECT_EQ(state.MessageY(), 30);
  EXPECT_FALSE(state.MessageVisible());
  EXPECT_EQ(state.PictureFile(), picture);
  EXPECT_EQ(state.TargetType(), 1);
  EXPECT_EQ(Calls("vixmirelo DBG_SET18FJCHIP"), std::vector<std::string>{"vixmirelo DBG_SET18FJCHIP 1"});
  EXPECT_EQ(fresh.Left(), 300);
  std::filesystem::remove(picture);
  plat::IniFile settingsAgain = Settings();
  // Loading again after the picture was removed must give the default file and not the saved name.
  state.LoadSettings(settingsAgain, "VOZ-UZA");
  EXPECT_EQ(state.PictureFile(), kx::GetCaldraDir() + "spbu.bmp");
  fresh.FormClose();
  EXPECT_EQ(Settings().ReadString("ICDMRU", "Item0", ""), "/home/user/src/old.hex");
  // The second window is local and the shared state would keep pointing at it, so the listeners
  // are dropped before it goes.
  state.ClearListeners();
}

// When the driver refuses a pair of modes, exactly one other pair is tried, and the state takes
// over that pair if it is accepted.
TEST_F(MainWindow, RefusedModesFallBackOnePair) {
  ASSERT_TRUE(Connect("VIX 2.50"));
  struct Case {
    bool normal;
    uint8_t erase;
    std::string fallback;
    bool normalAfter;
    uint8_t eraseAfter;
  };
  // In the call the first number is the erase mode, 0 for bulk and 1 for when needed, and the
  // second is 1 for normal programming. So "1 0" is erase when needed with fast. No Erase falls
  // back to bulk and fast whichever program mode was set, normal with erase when needed gives up
  // only normal, and fast with bulk changes to normal.
  const Case cases[] = {
      {false, icd::kNoErase, "0 0", false, icd::kBulkErase},
      {true, icd::kNoErase, "0 0", false, icd::kBulkErase},
      {true, icd::kEraseWhenNeeded, "1 0", false, icd::kEraseWhenNeeded},
      {false, icd::kBulkErase, "0 1", true, icd::kBulkErase},
  };
  for (const Case& c : cases) {
    state.SetProgramMode(c.normal);
    state.SetEraseMode(c.erase);
    // The script numbers calls from the start of the test, including the one made by Connect. With
    // one call so far, result#2 refuses the first try and call 3, the fallback, succeeds.
    const size_t before = Calls("vixmirelo DBG_SET_ERASE_MODE").size();
    script.Set("[DBG_SET_ERASE_MODE]\nresult#" + std::to_string(before + 1) + " = 0\n");
    icd::ApplyTargetModes(icd::Drivers(), state);
    const std::vector<std::string> calls = Calls("vixmirelo DBG_SET_ERASE_MODE");
    // Two calls and no third: an accepted fallback ends the attempts.
    ASSERT_EQ(calls.size(), before + 2);
    EXPECT_EQ(calls.back(), "vixmirelo DBG_SET_ERASE_MODE " + c.fallback) << calls[before];
    EXPECT_EQ(state.ProgramModeNormal(), c.normalAfter) << calls[before];
    EXPECT_EQ(state.EraseMode(), c.eraseAfter) << calls[before];
  }
  // Both refused: the second text, the state untouched.
  const std::string second = std::to_string(Calls("vixmirelo DBG_SET_ERASE_MODE").size() + 2);
  script.Set("[DBG_SET_ERASE_MODE]\nresult = 0\nerr = First\nerr#" + second + " = Second refusal\n");
  state.SetProgramMode(true);
  icd::ApplyTargetModes(icd::Drivers(), state);
  EXPECT_EQ(windows.log.back(), "special: ICD Error: Second refusal");
  EXPECT_TRUE(state.ProgramModeNormal());
}

TEST_F(MainWindow, PictureSettingsApplyOrGoBack) {
  const std::string first = dir.Write("first.bmp", "BM"), second = dir.Write("second.bmp", "BM");
  state.SetPictureFile(first);
  state.SetMessageText("Targets Supported: %t");
  Announcements announced;
  state.AddListener(&announced);
  icd::TImageConfigure configure(state);
  // Open remembers the current values. Close(false) goes back to them even after Apply has already
  // changed the state.
  configure.Open();
  configure.pictureFile = second;
  configure.messageText = "Hello %t";
  // A negative position is accepted as it is, so the message may start left of the picture's edge.
  configure.messageX = -5;
  EXPECT_TRUE(configure.Apply());
  EXPECT_EQ(state.PictureFile(), second);
  // The window was told through its listener; nothing in the test sets its picture directly.
  EXPECT_EQ(window.Picture(), second);
  EXPECT_EQ(state.MessageX(), -5);
  const int applied = announced.picture;
  EXPECT_TRUE(configure.Apply());
  EXPECT_EQ(announced.picture, applied) << "unchanged values announce nothing";
  configure.Close(false);
  EXPECT_EQ(state.PictureFile(), first);
  EXPECT_EQ(state.MessageText(), "Targets Supported: %t");
  EXPECT_EQ(window.Picture(), first);

  // No picture named: a message, nothing changed, the window stays.
  configure.Open();
  configure.pictureFile.clear();
  // The new text is valid by itself, but the picture is checked before anything is stored, so this
  // must not be applied either.
  configure.messageText = "Changed";
  EXPECT_FALSE(configure.Ok());
  // The two spaces are the gap left by the empty file name.
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD Interface Program:  is not a valid file"});
  EXPECT_EQ(state.MessageText(), "Targets Supported: %t");
  // A file the window cannot show as a picture is refused the same way.
  configure.isPicture = [](const std::string&) { return false; };
  configure.pictureFile = second;
  EXPECT_FALSE(configure.Apply());
  EXPECT_EQ(dialogs.log.back(), "ICD Interface Program: " + second + " is not a valid file");
  // Without this check the file only has to pass as a file, so the same name that was just refused
  // is accepted.
  configure.isPicture = nullptr;
  EXPECT_TRUE(configure.Ok());
  configure.Close(true);
  EXPECT_EQ(state.MessageText(), "Changed");
  // `announced` is local, so the shared state must not keep a pointer to it.
  state.ClearListeners();
}

// Help and F1 open the program's own pages, installed as the other
// programs' are; every page the contents name is there.
TEST_F(MainWindow, HelpAndF1OpenTheProgramsPages) {
  // The pages are looked up below the test's own root, so they are copied there from the source
  // tree first.
  std::filesystem::create_directories(Root() + "/help");
  std::filesystem::copy(SUITE_ROOT_DIR "/help/ICD", Root() + "/help/ICD", std::filesystem::copy_options::recursive);
  struct Recorder : kx::HelpBackend {
    std::vector<std::string> pages;
    // Turns the request into the page's file, records it and reports success only if a file was
    // found.
    bool Show(const kx::HelpRequest& request) override {
      pages.push_back(kx::HelpPageFile(request));
      return !pages.back().empty();
    }
  } recorder;
  // The backend is a pointer to a local object, so it is reset as soon as both pages have been
  // asked for.
  kx::SetHelpBackend(&recorder);
  kx::SetHelpFile("ICD");
  // The F1 key goes through the same gate as the other keys and would be dropped unless the window
  // is idle.
  window.EnableControls(true);
  window.HelpClick();
  window.RunKeyAction(icd::KeyAction::Help);
  kx::SetHelpBackend(nullptr);
  ASSERT_EQ(recorder.pages, std::vector<std::string>(2, Root() + "/help/ICD/index.htm"));
  const std::string contents = testsupport::ReadFile(Root() + "/help/ICD/contents.htm");
  size_t pages = 0;
  // The searched text is 6 characters long, so the name starts at at + 6 and ends before the next
  // quote. With a match at 10 and the closing quote at 21, the length is 21 - 10 - 6 = 5, as in
  // "a.htm".
  for (size_t at = contents.find("href=\""); at != std::string::npos; at = contents.find("href=\"", at + 1), ++pages) {
    const std::string page = contents.substr(at + 6, contents.find('"', at + 6) - at - 6);
    EXPECT_TRUE(std::filesystem::exists(Root() + "/help/ICD/" + page)) << page;
  }
  // A lower limit, so that a contents page in which no link is found cannot pass with the loop
  // never run.
  EXPECT_GE(pages, 6u) << "the main window, download, the Advanced window, firmware and batch runs";
}

}  // namespace
