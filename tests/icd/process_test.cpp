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

class IcdProcess : public icdtest::IcdFixture {
 protected:
  IcdProcess() {
    std::filesystem::copy_file(SUITE_ROOT_DIR "/icd", Root() + "/icd");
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
  EXPECT_EQ(Calls("vixicd DBG_SEND_LL_COMMAND"),
            (std::vector<std::string>{"vixicd DBG_SEND_LL_COMMAND 0 \"\"", "vixicd DBG_SEND_LL_COMMAND 1 \"\""}));
  EXPECT_TRUE(Calls("vixicd DBG_ESTABLISH").empty());
  EXPECT_TRUE(Calls("vixmirelo DBG_ESTABLISH").empty());
  EXPECT_TRUE(Said("Troubleshooter closed")) << output;
}

TEST_F(IcdProcess, TheSerialCheckReportsOnlyAFailureAndWithLIntoTheErrorFile) {
  InstallDriver("vixicd");
  dir.Write("config/suite/tesk.ini", std::string("\x00\xff[Global\n=\n\x01", 9));
  EXPECT_EQ(Run({"+SERIALCHECK3"}), 0) << output;
  EXPECT_EQ(Calls("vixicd DBG_TEST_COMM"), std::vector<std::string>{"vixicd DBG_TEST_COMM 3"});
  EXPECT_FALSE(Said("ICD Error")) << output;

  script.Set("[DBG_TEST_COMM]\nresult = 0\nerr = Port COM3: no reply at any baud rate\n");
  EXPECT_EQ(Run({"+SERIALCHECK3", "+L"}), 0) << output;
  EXPECT_EQ(ErrorText(), "Port COM3: no reply at any baud rate\r\n");
  EXPECT_FALSE(Said("no reply")) << output;
  EXPECT_EQ(Run({"+SERIALCHECK3"}), 0) << output;
  EXPECT_TRUE(Said("ICD Error: Port COM3: no reply at any baud rate")) << output;

  script.ClearLog();
  EXPECT_EQ(Run({"+SERIALCHECKx"}), 1) << "no port: the program connects instead";
  EXPECT_TRUE(Calls("vixicd DBG_TEST_COMM").empty());
}

TEST_F(IcdProcess, WithoutADriverLibraryTheRunEndsWithTheLoadingError) {
  dir.Write("suite/dll/vixicd.so", "\x7f" "ELF but no more");
  EXPECT_EQ(Run({}), 0);
  EXPECT_TRUE(Said(icd::kErrorLoadingText)) << output;
  EXPECT_EQ(Run({"-T" + dir / "a.hex", "PIC16F877A"}), 1);
  EXPECT_EQ(Run({"/RA" + dir / "b.hex"}), 1);
}

TEST_F(IcdProcess, APortTextTooLongIsCutWithAWord) {
  InstallDriver("vixicd");
  EXPECT_EQ(Run({"+S" + std::string(120, '9')}), 1) << "no connection in this build yet";
  EXPECT_TRUE(Said("longer than 99 characters")) << output;
  EXPECT_EQ(Calls("vixicd DBG_SET_WARNING_CALLBACK").size(), 1u) << "+S still selects the serial driver";
}

}  // namespace
