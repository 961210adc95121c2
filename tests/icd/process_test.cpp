// icd as a process, started the way the IDE and a user start it, on copies
// of the fake driver in a temporary installation (no screen: messages come
// on stderr).
#include <gtest/gtest.h>

#include <filesystem>

#include "icd_fixture.h"
#include "icddirs.h"
#include "icdstartup.h"
#include "run_tool.h"

namespace {

// Runs a copy of the built program inside the temporary installation, next to the drivers a test
// puts there. Each Run replaces output, so Said looks at the latest run only, while the call log
// goes on growing until it is cleared.
class IcdProcess : public icdtest::IcdFixture {
 protected:
  IcdProcess() {
    std::filesystem::copy_file(SUITE_ROOT_DIR "/icd", Root() + "/icd");
    // The child process inherits this; Qt's offscreen platform needs no display server.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), Root() + "/icd");
    int code = testsupport::RunCaptured(args, dir / "output.txt", 60);
    output = testsupport::ReadFile(dir / "output.txt");
    return code;
  }
  bool Said(const std::string& text) const { return output.find(text) != std::string::npos; }

  std::string output;
};

TEST_F(IcdProcess, SerialTestsNeverConnect) {
  InstallDriver("vixicd");
  InstallDriver("vixmirelo");
  EXPECT_EQ(Run({"+T"}), 0) << output;
  // The whole list is compared, so an extra command or another order fails too.
  EXPECT_EQ(Calls("vixicd DBG_SEND_LL_COMMAND"),
            (std::vector<std::string>{"vixicd DBG_SEND_LL_COMMAND 0 \"\"", "vixicd DBG_SEND_LL_COMMAND 1 \"\""}));
  EXPECT_TRUE(Calls("vixicd DBG_ESTABLISH").empty());
  EXPECT_TRUE(Calls("vixmirelo DBG_ESTABLISH").empty());
  EXPECT_TRUE(Said("Troubleshooter closed")) << output;
}

TEST_F(IcdProcess, TheSerialCheckReportsOnlyAFailureAndWithLIntoTheErrorFile) {
  InstallDriver("vixicd");
  // The explicit length is needed because the text begins with a zero byte, where a plain C string
  // would end.
  dir.Write("config/suite/tesk.ini", std::string("\x00\xff[Global\n=\n\x01", 9));
  EXPECT_EQ(Run({"+SERIALCHECK3"}), 0) << output;
  EXPECT_EQ(Calls("vixicd DBG_TEST_COMM"), std::vector<std::string>{"vixicd DBG_TEST_COMM 3"});
  EXPECT_FALSE(Said("ICD Error")) << output;

  script.Set("[DBG_TEST_COMM]\nresult = 0\nerr = Port COM3: no reply at any baud rate\n");
  // A failed check still exits with 0; only the text tells of it, and with +L that goes to the
  // error file instead of the output.
  EXPECT_EQ(Run({"+SERIALCHECK3", "+L"}), 0) << output;
  EXPECT_EQ(ErrorText(), "Port COM3: no reply at any baud rate\r\n");
  EXPECT_FALSE(Said("no reply")) << output;
  EXPECT_EQ(Run({"+SERIALCHECK3"}), 0) << output;
  EXPECT_TRUE(Said("ICD Error: Port COM3: no reply at any baud rate")) << output;

  // The runs above have logged DBG_TEST_COMM calls, which would make the empty check below fail.
  script.ClearLog();
  EXPECT_EQ(Run({"+SERIALCHECKx"}), 1) << "no port: the program connects instead";
  EXPECT_TRUE(Calls("vixicd DBG_TEST_COMM").empty());
}

TEST_F(IcdProcess, WithoutADriverLibraryTheRunEndsWithTheLoadingError) {
  // The literal is split because E is a hex digit: joined, the escape would read on as \x7fE.
  dir.Write("suite/dll/vixicd.so", "\x7f" "ELF but no more");
  EXPECT_EQ(Run({}), 0);
  EXPECT_TRUE(Said(icd::kErrorLoadingText)) << output;
  // The slash binds tighter than the plus, so the path is built first and the switch is then put
  // before it.
  EXPECT_EQ(Run({"-T" + dir / "a.hex", "PIC16F877A"}), 1);
  EXPECT_EQ(Run({"/RA" + dir / "b.hex"}), 1);
}

TEST_F(IcdProcess, APortTextTooLongIsCutWithAWord) {
  InstallDriver("vixicd");
  dir.Write("suite/devices4.dat", "database");
  // 120 digits exceed the limit of 99 that the message names.
  EXPECT_EQ(Run({"+S" + std::string(120, '9')}), 1) << "COM99 is no port: the search asks, nobody answers";
  EXPECT_TRUE(Said("longer than 99 characters")) << output;
  EXPECT_TRUE(Said("Device Programmer Connection Dialog #111: Can not open COM99")) << output;
  // Must be an ASSERT: the next check takes element 0, which an empty list does not have.
  ASSERT_FALSE(Calls("vixicd DBG_").empty());
  EXPECT_EQ(Calls("vixicd DBG_")[0], "vixicd DBG_SET_WARNING_CALLBACK set") << "+S selects the serial driver first";
}

TEST_F(IcdProcess, AnInteractiveRunConnectsAndShowsNoWindowWithoutAScreen) {
  InstallDriver("vixicd");
  InstallDriver("vixmirelo");
  dir.Write("suite/devices4.dat", "database");
  script.Set(
      "[DBG_GET_OPTIONS]\nline = ICD F/W;SR;;Vix 2.50\nline = Baud Rate;I;;19200\n"
      "[DBG_GET_DEVICE_INFO]\ndevice = VIX Mirelo64;MI0001\n");
  EXPECT_EQ(Run({}), 0) << output;
  EXPECT_EQ(Calls("vixmirelo DBG_ESTABLISH_COMMUNICATION1").size(), 1u);
  EXPECT_TRUE(Said("no display; the main window is not shown")) << output;
  EXPECT_EQ(Calls("vixmirelo DBG_DISCONNECT").size(), 1u);

  // The database missing: the connection dialog names it, and the run ends.
  std::filesystem::remove(dir / "suite/devices4.dat");
  // Same drivers and script as the run that ended with 0, so the exit code 1 comes from the
  // removed database alone.
  EXPECT_EQ(Run({}), 1) << output;
  EXPECT_TRUE(Said("Software Driver Not Found")) << output;
  EXPECT_TRUE(Said("ICD: Could not connect")) << output;
}

}  // namespace
