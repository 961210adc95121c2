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

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commdiag.h"
#include "driverbinding.h"
#include "icdmessages.h"
#include "kx_dirs.h"
#include "platform/paths.h"
#include "run_tool.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"

extern char** environ;

namespace {

// vixsim with a pipe as its input (closing it stops the unit).
class UnitProcess {
 public:
  explicit UnitProcess(const std::string& link) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = SUITE_BUILD_DIR "/tests/vixsim", linkOption = "--link";
    std::string target = link;
    char* argv[] = {program.data(), linkOption.data(), target.data(), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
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
    kx::ResetDirs(SUITE_ROOT_DIR "/icd");
  }
  ~SerialUnit() override {
    icd::Drivers().FreeDriverLibraries();
    kx::ResetDirs();
    unsetenv("XDG_CONFIG_HOME");
  }

  testsupport::TempDir dir;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(SerialUnit, EveryTestEndsWithItsFinalText) {
  const char* preload = std::getenv("LD_PRELOAD");
  if (!preload || !std::strstr(preload, "vixsim_lines.so")) {
    setenv("LD_PRELOAD", SUITE_BUILD_DIR "/tests/vixsim_lines.so", 1);
    const int code = testsupport::RunCaptured(
        {plat::ExecutablePath(), "--gtest_filter=SerialUnit.EveryTestEndsWithItsFinalText"}, dir / "run.txt", 120);
    unsetenv("LD_PRELOAD");
    EXPECT_EQ(code, 0) << testsupport::ReadFile(dir / "run.txt");
    return;
  }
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

}  // namespace
