// The start-up of the control program in-process: the branches, their exit
// codes and what they leave in the fake driver's log, with the parts that
// later modules provide stubbed.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "driverbinding.h"
#include "icd_fixture.h"
#include "icddirs.h"
#include "icdstartup.h"
#include "platform/paths.h"
#include "targetstate.h"

namespace {

using icd::TConnectionSummary;
using icd::TStartupHooks;

const std::string kErrorLoading = std::string("ICD Interface Program: ") + icd::kErrorLoadingText;

class Startup : public icdtest::IcdFixture {
 protected:
  // The hook fills in the summary even when it fails. With connects set to false it leaves the
  // driver selection alone, so a test can see which driver the command line itself chose.
  Startup() {
    // A connection through the USB driver, as the connection search makes.
    hooks.connect = [this](TConnectionSummary& c) {
      c = connection;
      return connects && icd::Drivers().SelectDriver(icd::kUsbDriver);
    };
  }
  // Each call builds a new start-up object from the current hooks, so a test can change a hook
  // between two runs. The result is the program's exit code.
  int Run(const std::vector<std::string>& args) {
    return icd::TIcdStartup(icd::ParseCommandLine(args), icd::Drivers(), hooks).Run();
  }
  void InstallBoth() {
    InstallDriver("vixicd");
    InstallDriver("vixmirelo");
  }
  // Calls to the drivers' exports, without loading and callbacks.
  std::vector<std::string> Exports(const std::string& library) { return Calls(library + " DBG_"); }

  TStartupHooks hooks;
  TConnectionSummary connection;
  bool connects = true;
};

TEST_F(Startup, WithoutALibraryTheRunEndsAtOnceWithTheBatchSwitchesExitCode) {
  // A text file and a directory under the drivers' names: both paths exist, but neither can be
  // loaded as a library.
  dir.Write("suite/dll/vixicd.so", "not a shared object");
  dir.MakeDir("suite/dll/vixmirelo.so");
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(dialogs.log, std::vector<std::string>{kErrorLoading});
  // A batch caller reads only the exit code, so these switches must end with 1, while the
  // interactive start and the serial tests end with 0 after the same dialog.
  for (const char* batch : {"-Ta.hex", "/RAa.hex", "/RDa.hex", "+F"}) EXPECT_EQ(Run({batch}), 1) << batch;
  EXPECT_EQ(Run({"+T"}), 0);
}

TEST_F(Startup, SerialTestsNeverConnect) {
  InstallBoth();
  EXPECT_EQ(Run({"+T", "+DEBUGLOG"}), 0);
  EXPECT_EQ(windows.log, (std::vector<std::string>{"serial tests", "hide status"}));
  // The complete list of exports in order, so any attempt to connect would show up as an extra
  // entry. The log is started before everything else and finished just before the disconnect, and
  // commands 0 and 1 frame the serial tests.
  EXPECT_EQ(Exports("vixicd"), (std::vector<std::string>{
                                   "vixicd DBG_STARTLOG", "vixicd DBG_SET_SW_SUPPORT_INFO 48 67108864 1 0",
                                   "vixicd DBG_SET_WARNING_CALLBACK set", "vixicd DBG_SEND_LL_COMMAND 0 \"\"",
                                   "vixicd DBG_SEND_LL_COMMAND 1 \"\"", "vixicd DBG_FINISHLOG", "vixicd DBG_DISCONNECT"}));
  EXPECT_EQ(Calls("vixicd unload").size(), 1u);
}

TEST_F(Startup, SerialTestsNeedTheSerialDriver) {
  // With only the USB driver installed a library does load, but the serial branches still end with
  // the loading error and open no window.
  InstallDriver("vixmirelo");
  EXPECT_EQ(Run({"+T"}), 0);
  EXPECT_EQ(dialogs.log, std::vector<std::string>{kErrorLoading});
  EXPECT_TRUE(windows.log.empty());
  EXPECT_EQ(Run({"+SERIALCHECK2"}), 0);
  // Second dialog of the test: the serial check ended in the same way as the serial tests, also
  // with exit code 0.
  EXPECT_EQ(dialogs.log.size(), 2u);
}

TEST_F(Startup, TheSerialCheckShowsOnlyAFailure) {
  InstallBoth();
  EXPECT_EQ(Run({"+SERIALCHECK3"}), 0);
  // The digit at the end of the switch is handed to the driver as the port.
  EXPECT_EQ(Calls("vixicd DBG_TEST_COMM"), std::vector<std::string>{"vixicd DBG_TEST_COMM 3"});
  EXPECT_EQ(windows.log, (std::vector<std::string>{"status: Serial test: Performing serial communication test",
                                                   "hide status"}));
  EXPECT_TRUE(dialogs.log.empty());

  script.Set("[DBG_TEST_COMM 3]\nresult = 0\nerr = COM3: no answer at 19200 baud\n");
  windows.log.clear();
  EXPECT_EQ(Run({"+SERIALCHECK3"}), 1) << "a failed check fails the run";
  // Entry 0 is the status line shown during the check, so the failure follows as entry 1.
  EXPECT_EQ(windows.log[1], "special: ICD Error: COM3: no answer at 19200 baud");
  // With +L the driver's text also reaches the error file, closed by a carriage return and line
  // feed and without the "ICD Error: " prefix.
  EXPECT_EQ(Run({"+SERIALCHECK3", "+L"}), 1);
  EXPECT_EQ(ErrorText(), "COM3: no answer at 19200 baud\r\n");
  EXPECT_TRUE(Calls("vixicd DBG_ESTABLISH").empty());
}

TEST_F(Startup, APortSwitchSelectsItsDriverFirst) {
  InstallBoth();
  // The connect hook would select the USB driver itself. Making it fail leaves the switch's own
  // selection as the only one in the log, visible by its warning callback.
  connects = false;
  EXPECT_EQ(Run({"+S2"}), 1);
  EXPECT_EQ(Calls("vixicd DBG_SET_WARNING_CALLBACK").size(), 1u);
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD: Could not connect"});
  // Without this the serial driver's callback from the +S2 run would still be in the log and spoil
  // the check for +U.
  script.ClearLog();
  EXPECT_EQ(Run({"+U"}), 1);
  EXPECT_TRUE(Calls("vixicd DBG_SET_WARNING_CALLBACK").empty());
  EXPECT_EQ(Calls("vixmirelo DBG_SET_WARNING_CALLBACK").size(), 1u);
}

TEST_F(Startup, AFailingJSeriesCallEndsTheBatchWithExitCodeOne) {
  InstallBoth();
  bool downloaded = false;
  // The assignment is also the return value: the hook notes that it was called and reports
  // success.
  hooks.downloadFile = [&](const std::string&) { return downloaded = true; };
  hooks.runProgram = [] { return true; };
  script.Set("[DBG_SET18FJCHIP]\nresult = 0\nerr = Could not set the J-series mode\n");
  // A batch run shows no error dialog: the text goes to stderr.
  testing::internal::CaptureStderr();
  // The J in the device name turns into the argument 1 of the driver call. That call comes before
  // the download, so its failure must leave downloaded false.
  EXPECT_EQ(Run({"-Ta.hex", "PIC18F45J10"}), 1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(downloaded);
  EXPECT_EQ(Calls("vixmirelo DBG_SET18FJCHIP"), std::vector<std::string>{"vixmirelo DBG_SET18FJCHIP 1"});
  EXPECT_NE(said.find("ICD Error: Could not set the J-series mode"), std::string::npos) << said;
  EXPECT_EQ(Calls("vixmirelo unload").size(), 1u);

  script.Set("");
  script.ClearLog();
  // The word after the download switch is taken as the device whatever it is. "+L" names no
  // J-series part, so the call is made with 0 and the download goes on.
  EXPECT_EQ(Run({"-Ta.hex", "+L"}), 0) << "+L is the device argument too";
  EXPECT_EQ(Calls("vixmirelo DBG_SET18FJCHIP"), std::vector<std::string>{"vixmirelo DBG_SET18FJCHIP 0"});
  EXPECT_TRUE(downloaded);
  script.ClearLog();
  EXPECT_EQ(Run({"-Ta.hex"}), 0);
  EXPECT_TRUE(Calls("vixmirelo DBG_SET18FJCHIP").empty()) << "no device argument, no call";
}

TEST_F(Startup, TheDownloadComesFirstAndARunningTargetIsAnnounced) {
  InstallBoth();
  std::vector<std::string> done;
  hooks.downloadFile = [&](const std::string& f) { return done.push_back("download " + f), true; };
  // Sets the running state as a started target would, then returns true through the comma
  // operator. The announcement expected below depends on this run having started the target.
  hooks.runProgram = [&] { return icd::TTargetState::Instance().SetRunning(true), true; };
  hooks.readTargetToFile = [&](const std::string& f) { return done.push_back("read " + f), true; };
  hooks.readDataToFile = [&](const std::string& f) { return done.push_back("data " + f), true; };
  // All three switches at once: the download wins, the two reads are passed over without an error,
  // and the exit code is still 0.
  EXPECT_EQ(Run({"-Ta.hex", "/RAb.hex", "/RDc.hex"}), 0);
  EXPECT_EQ(done, std::vector<std::string>{"download a.hex"});
  EXPECT_EQ(windows.log, (std::vector<std::string>{"status: ICD: Connecting to ICD", "hide status",
                                                   "status: ICD: The program should now be running", "hide status",
                                                   "hide status"}));
  EXPECT_FALSE(plat::PathExists(icd::ErrorFileName())) << "a download opens the error file only with +L";

  EXPECT_EQ(Run({"/RDc.hex"}), 0);
  EXPECT_EQ(done.back(), "data c.hex");
  // Unlike a download, a read creates the error file even without +L.
  EXPECT_EQ(ErrorText(), "") << "a read makes a fresh, empty error file";
  // A read that returns false must reach the exit code.
  hooks.readTargetToFile = [](const std::string&) { return false; };
  EXPECT_EQ(Run({"/RAb.hex"}), 1);

  hooks.runProgram = [] { return false; };
  windows.log.clear();
  EXPECT_EQ(Run({"-Ta.hex"}), 1) << "a target that does not start fails the run";
  // The download itself was done, so the exit code 1 comes from runProgram alone, and the status
  // line about a running program must not appear.
  EXPECT_EQ(done.back(), "download a.hex");
  EXPECT_EQ(std::count(windows.log.begin(), windows.log.end(), "status: ICD: The program should now be running"), 0);
}

TEST_F(Startup, ACancelledBatchIsReportedAndTheDriversAreFreed) {
  InstallBoth();
  // A cancel arrives as an exception out of the download. The run has to catch it, write its text
  // to the error file and still disconnect and unload the driver, each exactly once.
  hooks.downloadFile = [](const std::string&) -> bool { throw std::runtime_error("User abort"); };
  hooks.runProgram = [] { return true; };
  EXPECT_EQ(Run({"-Ta.hex", "+L"}), 1);
  EXPECT_EQ(ErrorText(), "User abort\r\n");
  EXPECT_EQ(Calls("vixmirelo DBG_DISCONNECT").size(), 1u);
  EXPECT_EQ(Calls("vixmirelo unload").size(), 1u);
  EXPECT_FALSE(icd::Drivers().IsLoaded(icd::kUsbDriver));
}

TEST_F(Startup, BranchesWhosePartIsMissingSaySoAndEndWithOne) {
  InstallBoth();
  // Not even a connect hook is set here, so the run ends at the connection, before it looks for
  // any other part.
  icd::TStartupHooks none;
  EXPECT_EQ(icd::TIcdStartup(icd::ParseCommandLine({}), icd::Drivers(), none).Run(), 1);
  EXPECT_EQ(dialogs.log.back(), "ICD Error: The connection to the ICD is not available in this build.");
  // The fixture's own hooks can connect but do nothing else, so these runs get past the connection
  // and fail at the missing part of their branch.
  for (const char* batch : {"-Ta.hex", "/RAa.hex", "+F"}) EXPECT_EQ(Run({batch}), 1) << batch;
  EXPECT_EQ(Run({}), 1);
  EXPECT_EQ(dialogs.log.back(), "ICD Error: The main window is not available in this build.");
}

TEST_F(Startup, AnInteractiveRunOffersNewerFirmwareAndShowsTheMainWindow) {
  InstallBoth();
  connection = {true, false, false, "VIX ICD 2.50", ""};
  // The hook below is expected to receive 64, which is 0x40: the low digit of the 0x45 that the
  // unit reports is cut off before the comparison.
  script.Set("[DBG_READ_REVISION]\nrevision = 0x45\n");
  std::string asked;
  hooks.firmwareUpdateAvailable = [&](uint8_t revision, uint16_t families, const std::string& version) {
    asked = std::to_string(revision) + " " + std::to_string(families) + " " + version;
    return true;
  };
  bool shown = false;
  hooks.runMainWindow = [&] { shown = true; };
  windows.noticeKeepsShowing = false;
  EXPECT_EQ(Run({"+DEBUGLOG"}), 0);
  EXPECT_TRUE(shown);
  // Revision, families and version as the hook received them. The version is the number at the end
  // of "VIX ICD 2.50".
  EXPECT_EQ(asked, "64 65535 2.50");
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD: The connected ICD has an older version of the firmware. It is "
                                                   "recomended that you update."});
  // The notice has to come before any other window of the run.
  EXPECT_EQ(windows.log.front(), "firmware notice");
  EXPECT_EQ(Calls("vixmirelo DBG_FINISHLOG").size(), 1u);

  // Keeps only the version number, whether one word or two precede it. A text without a number
  // gives an empty string.
  EXPECT_EQ(icd::FirmwareVersionText("VIX 2.50"), "2.50");
  EXPECT_EQ(icd::FirmwareVersionText("Vix ICD 3.01"), "3.01");
  EXPECT_EQ(icd::FirmwareVersionText("M"), "");
}

}  // namespace
