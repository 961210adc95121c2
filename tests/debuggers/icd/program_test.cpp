// The program icd as a user starts it, under a private X server with a
// window manager: what its main installs answers in the real program (the
// program's windows, the troubleshooting wizard and the verification
// results it shares with the IDE), seen by the watcher of
// tests/support/program_probe.cpp on the fake driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "icd_fixture.h"
#include "probed_run.h"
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

// A download whose target is not found offers the hardware diagnostics;
// Yes opens the troubleshooting wizard.
TEST_F(IcdProgram, ADownloadWithoutATargetOffersTheTroubleshootingWizard) {
  script.Set(
      "[DBG_GET_DEVICE_INFO]\ndevice = VIX Mirelo64;MI01\n[DBG_GET_OPTIONS]\nline = ICD F/W;SR;;VIX 2.50\n"
      "[DBG_READ_REVISION]\nrevision = 0xC3\n[DBG_GET_TARGET_NAME]\nresult = 0\nerr = Could not detect target chip\n");
  const std::string hex = dir.Write("work/a.hex", ":00000001FF\r\n;PIC16F877A\r\n");
  const testsupport::ProbedRun run = Run({"-T" + hex, "PIC16F877A"}, {"Yes"});
  EXPECT_TRUE(run.Has("window  \"ICD Warning\" Target could not be detected")) << log;
  EXPECT_TRUE(run.Has("pressed Yes")) << log;
  EXPECT_TRUE(run.Has("window Tftargeterror \"VIX ICD Diagnostics\"")) << log;
  EXPECT_FALSE(run.Has("window  \"ICD\" The troubleshooting wizard is not available")) << log;
}

// The main window of an interactive run, and the advanced window its
// button opens.
TEST_F(IcdProgram, TheMainWindowOpensTheAdvancedWindow) {
  script.Set(kUnit);
  const testsupport::ProbedRun run = Run({}, {"=controlwnd", "Advanced..."});
  EXPECT_TRUE(run.Has("saw controlwnd")) << log;
  EXPECT_TRUE(run.Has("window advanced ")) << log;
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
