// The program icd as a user starts it, under a private X server with a
// window manager: what its main installs answers in the real program (the
// program's windows, the troubleshooting wizard and the verification
// results it shares with the IDE), seen by the watcher of
// tests/support/program_probe.cpp on the fake driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "bad_database.h"
#include "icd_fixture.h"
#include "probed_run.h"
#include "run_tool.h"
#include "x_session.h"

namespace {

class IcdProgram : public icdtest::IcdFixture {
 protected:
  void SetUp() override {
    static testsupport::XSession session;
    static const bool started = session.Start();
    if (!started) GTEST_SKIP() << session.Error();
    std::filesystem::copy_file(SUITE_ROOT_DIR "/icd", Root() + "/icd");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    InstallDriver("vixmirelo");
    InstallDatabase();
  }
  testsupport::ProbedRun Run(std::vector<std::string> args, const std::vector<std::string>& steps) {
    args.insert(args.begin(), Root() + "/icd");
    testsupport::ProbedRun run = testsupport::RunProbed(args, steps, dir.MakeDir("run" + std::to_string(++runs)), 30);
    for (const std::string& line : run.events) log += line + "\n";
    log += run.output;
    return run;
  }
  int runs = 0;
  std::string log;  // what the runs showed and said
};

const char kUnit[] =
    "[DBG_GET_DEVICE_INFO]\ndevice = VIX Mirelo64;MI01\n[DBG_GET_OPTIONS]\nline = ICD F/W;SR;;VIX 2.50\n"
    "[DBG_GET_TARGET_NAME]\nname = PIC16F877A\n[DBG_READ_REVISION]\nrevision = 0xC3\n";

// A download (of the recent file list) whose target is not found offers
// the hardware diagnostics; Yes opens the troubleshooting wizard.
TEST_F(IcdProgram, ADownloadWithoutATargetOffersTheTroubleshootingWizard) {
  script.Set(
      "[DBG_GET_DEVICE_INFO]\ndevice = VIX Mirelo64;MI01\n[DBG_GET_OPTIONS]\nline = ICD F/W;SR;;VIX 2.50\n"
      "[DBG_READ_REVISION]\nrevision = 0xC3\n[DBG_GET_TARGET_NAME]\nresult = 0\nerr = Could not detect target chip\n");
  const std::string hex = dir.Write("work/a.hex", ":00000001FF\r\n;PIC16F877A\r\n");
  dir.Write("config/suite/tesk.ini", "[ICDMRU]\nCount=1\nItem0=" + hex + "\n");
  const testsupport::ProbedRun run = Run({}, {"SpeedButton1", "recent0", "Yes"});
  EXPECT_TRUE(run.Has("window  \"ICD Warning\" Target could not be detected")) << log;
  EXPECT_TRUE(run.Has("pressed Yes")) << log;
  EXPECT_TRUE(run.Has("window Tftargeterror \"VIX ICD Diagnostics\"")) << log;
  EXPECT_FALSE(run.Has("window  \"ICD\" The troubleshooting wizard is not available")) << log;
}

// A batch run on a desktop waits for nobody: with nothing pressed, each run
// ends within 10 s with its exit code. A question whose Yes would program
// what neither the file nor the command line names is answered No (its
// text in the error file); a notice (the header's comment, a prompt, the
// completion message) goes to the output and the run goes on.
TEST_F(IcdProgram, ABatchRunOnADesktopAsksNobody) {
  const char kRecords[] = ":0400000012340000B6\r\n:00000001FF\r\n";
  struct Case {
    const char* name;
    std::string header, trailer;
    int code;
    const char* said;    // on the output ("" none)
    const char* error;   // in the error file ("" none)
    size_t downloads;
  };
  const Case cases[] = {
      {"another part of the family", "", ";PIC16F628A\r\n", 1, "",
       "The detected target name: PIC16F877A does not match the code's target: PIC16F628A. Do you want to continue "
       "anyway? (batch run: answered No)",
       0},
      {"the header's comment", ";Made for line 3\r\n;$\r\n;SHOWCOMPLETEMESSAGE=TRUE\r\n", ";PIC16F877A\r\n", 0,
       "ICD: Made for line 3", "", 1},
      {"a bad serial-number line", "", ";BURNTIME 2000,2001 BINARY NEXT=\"zz\"\r\n;PIC16F877A\r\n", 1,
       "ICD: The value specified is not valid zz", "was not programmed: its ;BURNTIME line is not valid", 0},
      {"a serial-number prompt", "", ";BURNTIME 2000,2001 BINARY NEXT=\"7\" PROMPT=\"Serial?\"\r\n;PIC16F877A\r\n", 0,
       "ICD: Serial?: 7 (batch run: the stored value is burnt)", "", 1},
  };
  script.Set(kUnit);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script.ClearLog();
    const std::string hex = dir.Write("work/a.hex", c.header + kRecords + c.trailer);
    const int code = testsupport::RunCaptured({Root() + "/icd", "-T" + hex, "+L", "+U"}, dir / "output.txt", 10);
    const std::string output = testsupport::ReadFile(dir / "output.txt");
    EXPECT_EQ(code, c.code) << output << ErrorText();
    if (*c.said) {
      EXPECT_NE(output.find(c.said), std::string::npos) << output;
    }
    if (*c.error) {
      EXPECT_NE(ErrorText().find(c.error), std::string::npos) << ErrorText();
    }
    EXPECT_EQ(Calls("vixmirelo DBG_DOWNLOAD_TO_TARGET").size(), c.downloads);
  }
  EXPECT_EQ(Calls("vixmirelo DBG_MODIFY_ROM"), std::vector<std::string>{"vixmirelo DBG_MODIFY_ROM 8192 4 07340034"});
  // A damaged device database: its check's message in the error file, no
  // connection.
  testsupport::PlaceDatabase(testsupport::DatabaseState::RandomBytes, Root() + "/devices4.dat");
  const std::string hex = dir.Write("work/a.hex", std::string(kRecords) + ";PIC16F877A\r\n");
  EXPECT_EQ(testsupport::RunCaptured({Root() + "/icd", "-T" + hex, "PIC16F877A", "+L", "+U"}, dir / "output.txt", 10), 1)
      << testsupport::ReadFile(dir / "output.txt");
  EXPECT_NE(ErrorText().find("devices4.dat"), std::string::npos) << ErrorText();
  EXPECT_NE(ErrorText().find("Could not connect"), std::string::npos) << ErrorText();
}

// The main window of an interactive run, and the advanced window its
// button opens.
TEST_F(IcdProgram, TheMainWindowOpensTheAdvancedWindow) {
  script.Set(kUnit);
  const testsupport::ProbedRun run = Run({}, {"=controlwnd", "Advanced..."});
  EXPECT_TRUE(run.Has("saw controlwnd")) << log;
  EXPECT_TRUE(run.Has("window advanced ")) << log;
}

// Help from the main window opens in front of it, with the keyboard.
TEST_F(IcdProgram, HelpOpensInFrontOfTheMainWindow) {
  script.Set(kUnit);
  std::filesystem::create_directories(Root() + "/help");
  std::filesystem::copy(SUITE_ROOT_DIR "/help/ICD", Root() + "/help/ICD", std::filesystem::copy_options::recursive);
  const testsupport::ProbedRun run = Run({}, {"=controlwnd", "BitBtn1", "^HelpWindow"});
  EXPECT_GE(run.StackedWindows(), 2) << log;
  EXPECT_EQ(run.TopWindow(), "HelpWindow") << log;
  EXPECT_TRUE(run.Has("active HelpWindow")) << log;
}

// The Production Test key (Shift+Alt+Backspace) of the main window opens
// the production test's window.
TEST_F(IcdProgram, TheProductionTestKeyOpensItsWindow) {
  script.Set(kUnit);
  const testsupport::ProbedRun run = Run({}, {"=controlwnd", "ProductionTestKey"});
  EXPECT_TRUE(run.Has("pressed ProductionTestKey")) << log;
  EXPECT_TRUE(run.Has("window prdtst \"Production Test\"")) << log;
}

}  // namespace
