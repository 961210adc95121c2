// "ICD Serial Tests" through the real serial build, dll/vixicd.so, talking
// to the simulated unit behind a pseudo-terminal (build/tests/vixsim) that
// the COM table of tesk.ini names. The unit runs in a process of its own on
// the system clock, so this takes real seconds (the driver's resets and the
// tests' half-second ends). The driver's DTR reaches the unit through the
// line library (build/tests/vixsim_lines.so), which must be preloaded: the
// test runs itself again with LD_PRELOAD when it is not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "commdiag.h"
#include "connection.h"
#include "controlwnd.h"
#include "driverbinding.h"
#include "drivertext.h"
#include "icddirs.h"
#include "icdmessages.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "prdtst.h"
#include "run_tool.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"

extern char** environ;

namespace {

// vixsim with a pipe as its input (closing it stops the unit).
class UnitProcess {
 public:
  explicit UnitProcess(const std::string& link, std::vector<std::string> options = {}) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    options.insert(options.begin(), {SUITE_BUILD_DIR "/tests/vixsim", "--link", link});
    std::vector<char*> argv;
    for (std::string& option : options) argv.push_back(option.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    // The first line, the terminal's path, says the unit is ready.
    FILE* output = fdopen(out[0], "r");
    char line[256] = {};
    ready_ = pid_ > 0 && output && std::fgets(line, sizeof line, output) != nullptr;
    if (output) std::fclose(output);
  }
  ~UnitProcess() {
    if (input_ >= 0) close(input_);
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
  }
  bool Ready() const { return ready_; }
  // Sends the signal with the input still open: true when the unit ends
  // within two seconds.
  bool StopsOn(int signal) {
    kill(pid_, signal);
    for (int i = 0; i < 200; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
      }
      usleep(10000);
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  bool ready_ = false;
};

class SerialUnit : public ::testing::Test {
 protected:
  SerialUnit() {
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    // The library finds its settings from the running program, as this
    // process does without a program path of its own.
    kx::ResetDirs();
    dir.Write(kx::GetSettingsFileName().substr(dir.path().size() + 1), "[Serial Ports]\nCOM4=" + (dir / "com4") + "\n");
    // The control program's side runs from a copy of the installation, so
    // that what it leaves beside itself (caldra.ini) stays in the test's
    // folder.
    dir.MakeDir("suite/dll");
    std::filesystem::copy_file(SUITE_ROOT_DIR "/dll/vixicd.so", root + "/dll/vixicd.so");
    std::filesystem::copy_file(SUITE_ROOT_DIR "/devices4.dat", root + "/devices4.dat");
    kx::ResetDirs(root + "/icd");
  }
  ~SerialUnit() override {
    icd::Drivers().FreeDriverLibraries();
    kx::ResetDirs();
    unsetenv("XDG_CONFIG_HOME");
  }

  // Without the line library preloaded, runs the current test again in a
  // process that has it and returns true: the caller then ends.
  bool RanWithLines() {
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload && std::strstr(preload, "vixsim_lines.so")) return false;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    setenv("LD_PRELOAD", SUITE_BUILD_DIR "/tests/vixsim_lines.so", 1);
    const int code = testsupport::RunCaptured(
        {plat::ExecutablePath(), std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
        dir / "run.txt", 120);
    unsetenv("LD_PRELOAD");
    EXPECT_EQ(code, 0) << testsupport::ReadFile(dir / "run.txt");
    return true;
  }

  testsupport::TempDir dir;
  const std::string root = dir / "suite";
  testsupport::ScriptedDialogs dialogs;
};

// As its README says: SIGTERM and SIGINT stop the unit, also while its
// input stays open.
TEST_F(SerialUnit, TheUnitStopsOnASignal) {
  for (int signal : {SIGTERM, SIGINT}) {
    UnitProcess unit(dir / "com4");
    ASSERT_TRUE(unit.Ready());
    EXPECT_TRUE(unit.StopsOn(signal)) << strsignal(signal);
  }
}

TEST_F(SerialUnit, EveryTestEndsWithItsFinalText) {
  if (RanWithLines()) return;
  UnitProcess unit(dir / "com4");
  ASSERT_TRUE(unit.Ready());
  ASSERT_TRUE(icd::Drivers().LoadDriverLibraries());
  ASSERT_TRUE(icd::Drivers().SelectDriver(icd::kSerialDriver)) << (dialogs.log.empty() ? "" : dialogs.log[0]);
  icd::TSerialTests tests(icd::Drivers());
  tests.SetPort(4);
  tests.FormShow();
  EXPECT_EQ(tests.Memo(), std::vector<std::string>{"Troubleshooter initialized"});
  tests.PortTest();
  EXPECT_EQ(tests.Memo(), std::vector<std::string>{"Port test finished sucessfully"});
  tests.ResetTest();
  EXPECT_EQ(tests.Memo(), std::vector<std::string>{"Reset test finished sucessfully"});
  tests.BaudRateTest();
  EXPECT_EQ(tests.Memo(), std::vector<std::string>{"Baud rate test finished sucessfully"});
  tests.FormHide();
  EXPECT_EQ(tests.Memo(), std::vector<std::string>{"Troubleshooter closed"});
}

// "icd +SERIALCHECK4" as a process: the real serial build checks COM4, which
// the user's COM table maps to the unit's terminal. A working unit ends the
// run with 0 and no message; a unit that never answers ends it with 1 and
// the driver's reason.
TEST_F(SerialUnit, TheSerialCheckProgramEndsWithTheUnitsOutcome) {
  std::filesystem::copy_file(SUITE_ROOT_DIR "/icd", root + "/icd");
  plat::IniFile(kx::GetSettingsFileName()).WriteString("Serial Ports", "COM4", dir / "com4");
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::string output;
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), root + "/icd");
    setenv("LD_PRELOAD", SUITE_BUILD_DIR "/tests/vixsim_lines.so", 1);
    const int code = testsupport::RunCaptured(args, dir / "output.txt", 60);
    unsetenv("LD_PRELOAD");
    output = testsupport::ReadFile(dir / "output.txt");
    return code;
  };
  {
    UnitProcess unit(dir / "com4");
    ASSERT_TRUE(unit.Ready());
    EXPECT_EQ(run({"+SERIALCHECK4"}), 0) << output;
    EXPECT_EQ(output.find("ICD Error"), std::string::npos) << output;
  }
  UnitProcess silent(dir / "com4", {"--silent"});
  ASSERT_TRUE(silent.Ready());
  EXPECT_EQ(run({"+SERIALCHECK4"}), 1) << output;
  // The port opens; the unit behind it does not answer.
  EXPECT_NE(output.find("ICD Error: Baud result: COMM test failed: No response from the device.\r\nPort result: ok\r\n"
                        "Reset result: No response from the device.\r\n"),
            std::string::npos)
      << output;
}

// After a serial connection the control program leaves port and speed in
// caldra.ini beside itself, where the driver's configuration launcher
// (DBG_LAUNCH_CONFIGURATION, which starts <folder>/icd) reads them back.
TEST_F(SerialUnit, AConnectionLeavesItsChoiceForTheDriversLauncher) {
  if (RanWithLines()) return;
  dir.Write("suite/icd", "#!/bin/sh\nexit 0\n");
  std::filesystem::permissions(root + "/icd", std::filesystem::perms::owner_all);
  kx::ResetDirs();
  plat::IniFile(kx::GetSettingsFileName()).WriteString("Serial Ports", "COM3", dir / "com3");
  kx::ResetDirs(root + "/icd");
  plat::IniFile(kx::GetSettingsFileName()).WriteString("Serial Ports", "COM3", dir / "com3");
  UnitProcess unit(dir / "com3");
  ASSERT_TRUE(unit.Ready());

  icd::TConnectionSearch search(icd::Drivers());
  icd::Tconnectioninfo info;
  search.RunConnection("COM3", info);
  ASSERT_TRUE(info.Connected) << (dialogs.log.empty() ? "" : dialogs.log.back());
  EXPECT_EQ(info.PortName, "COM3");
  const plat::IniFile caldra(root + "/caldra.ini");
  EXPECT_EQ(caldra.ReadInteger("CONNECTION", "Port", 0), 3);
  EXPECT_EQ(caldra.ReadInteger("CONNECTION", "Baud", 0), info.Speed);
  EXPECT_GT(info.Speed, 0);

  TLaunchConnection launched{};
  icd::PascalText err;
  ASSERT_TRUE(icd::Drivers().Dbg().DBG_LAUNCH_CONFIGURATION(icd::PascalText(root).in(), &launched, err.out(),
                                                            icd::PascalText::kCapacity))
      << err.str();
  EXPECT_EQ(launched.comPort, 3u);
  EXPECT_EQ(launched.baudRate, uint32_t(info.Speed));
}

// The production test on a serial unit: the fixture the unit sits on is on
// COM2, the serial build's fixture port, and the eight tests run through
// dll/vixicd.so against it.
TEST_F(SerialUnit, TheProductionTestRunsAgainstTheFixture) {
  if (RanWithLines()) return;
  kx::ResetDirs();
  plat::IniFile(kx::GetSettingsFileName()).WriteString("Serial Ports", "COM2", dir / "com2");
  kx::ResetDirs(root + "/icd");
  UnitProcess unit(dir / "com4", {"--revision", "0x61", "--part", "PIC16F877A", "--fixture", dir / "com2"});
  ASSERT_TRUE(unit.Ready());
  icd::TConnectionSearch search(icd::Drivers());
  icd::Tconnectioninfo info;
  search.RunConnection("COM4", info);
  ASSERT_TRUE(info.Connected) << (dialogs.log.empty() ? "" : dialogs.log.back());
  // The model text of the main window's panel, as the window hands it over.
  uint8_t revision = 0;
  icd::PascalText err;
  const bool read = icd::Drivers().Dbg().DBG_READ_REVISION(&revision, err.out(), icd::PascalText::kCapacity);
  const std::string model =
      icd::IcdTypeText(info.FirmwareText, read, revision, info.ProductionProgrammer, info.Families);
  icd::TprdTst test(icd::Drivers(), model, info.PortName);
  test.TestClick();
  EXPECT_EQ(test.Memo(), "All tests passed\nFirmware Version: 2.50\nCurrent: 106mA\nVdd: 191\nVpp: 130");
  EXPECT_TRUE(test.ControlsEnabled());
}

}  // namespace
