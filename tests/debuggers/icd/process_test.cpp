// icd as a process, started the way the IDE and a user start it, on copies
// of the fake driver in a temporary installation (no screen: messages come
// on stderr).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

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
  // The build's USB driver and device database, for runs on the simulated unit.
  void InstallForTheSimulatedUnit() {
    std::filesystem::copy_file(SUITE_ROOT_DIR "/dll/vixmirelo.so", Root() + "/dll/vixmirelo.so");
    std::filesystem::copy_file(SUITE_ROOT_DIR "/devices4.dat", Root() + "/devices4.dat");
  }
  // srec_cmp: the bytes of `file` are in `target` at the same addresses.
  ::testing::AssertionResult Holds(const std::string& target, const std::string& file) {
    if (testsupport::RunCaptured({"srec_cmp", file, "-intel", target, "-intel", "-crop", "-within", file, "-intel"},
                                 dir / "cmp.txt") == 0)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << testsupport::ReadFile(dir / "cmp.txt");
  }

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
  EXPECT_EQ(Run({"+SERIALCHECK3", "+L"}), 1) << output;
  EXPECT_EQ(ErrorText(), "Port COM3: no reply at any baud rate\r\n");
  EXPECT_FALSE(Said("no reply")) << output;
  EXPECT_EQ(Run({"+SERIALCHECK3"}), 1) << output;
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
  InstallDatabase();
  EXPECT_EQ(Run({"+S" + std::string(120, '9')}), 1) << "COM99 is no port: the search asks, nobody answers";
  EXPECT_TRUE(Said("longer than 99 characters")) << output;
  EXPECT_TRUE(Said("Device Programmer Connection Dialog #111: Can not open COM99")) << output;
  ASSERT_FALSE(Calls("vixicd DBG_").empty());
  EXPECT_EQ(Calls("vixicd DBG_")[0], "vixicd DBG_SET_WARNING_CALLBACK set") << "+S selects the serial driver first";
}

TEST_F(IcdProcess, AnInteractiveRunConnectsAndShowsNoWindowWithoutAScreen) {
  InstallDriver("vixicd");
  InstallDriver("vixmirelo");
  InstallDatabase();
  script.Set(
      "[DBG_GET_OPTIONS]\nline = ICD F/W;SR;;Vix 2.50\nline = Baud Rate;I;;19200\n"
      "[DBG_GET_DEVICE_INFO]\ndevice = VIX Mirelo64;MI0001\n");
  EXPECT_EQ(Run({}), 0) << output;
  EXPECT_EQ(Calls("vixmirelo DBG_ESTABLISH_COMMUNICATION1").size(), 1u);
  EXPECT_TRUE(Said("no display; the main window is not shown")) << output;
  EXPECT_EQ(Calls("vixmirelo DBG_DISCONNECT").size(), 1u);

  // The database missing: the connection dialog names it, and the run ends.
  std::filesystem::remove(dir / "suite/devices4.dat");
  EXPECT_EQ(Run({}), 1) << output;
  EXPECT_TRUE(Said("Software Driver Not Found")) << output;
  EXPECT_TRUE(Said("ICD: Could not connect")) << output;
}

// "-T" as the IDE starts it, through the USB driver and the simulated unit
// that d2xxsim builds from VIXSIM: the target holds the file. The unit runs
// on the system clock inside the icd process, so this takes real seconds
// (about 4.5: the connection's resets and the programming).
TEST_F(IcdProcess, ABatchDownloadProgramsTheUnitsTarget) {
  InstallForTheSimulatedUnit();
  const std::string source = dir.Write("work/blink.asm",
                                       "  processor 16f877a\n  org 0\n  movlw 0x12\n  movwf 0x20\n  goto 0x100\n"
                                       "  org 0x100\n  addlw 1\n  goto 0x100\n  __config 0x3F72\n  end\n");
  ASSERT_EQ(testsupport::RunCaptured({"gpasm", source, "-o", dir / "work/plain.hex"}, dir / "gpasm.txt"), 0);
  const std::string hex = dir.Write(
      "work/blink.hex", ";$\r\n;BURNMODE=PROGRAM,DATA,CONFIG\r\n" + testsupport::ReadFile(dir / "work/plain.hex"));
  setenv("SUITE_D2XX", SUITE_BUILD_DIR "/tests/d2xxsim.so", 1);
  setenv("VIXSIM", ("--part PIC16F877A --save-target " + (dir / "target.hex")).c_str(), 1);
  EXPECT_EQ(Run({"-T" + hex, "PIC16F877A", "+L", "+U"}), 0) << output << ErrorText();
  EXPECT_TRUE(Holds(dir / "target.hex", dir / "work/plain.hex"));
  unsetenv("VIXSIM");
  unsetenv("SUITE_D2XX");
}

// Files for a 12-bit part (no device id) in batch runs, where the part on
// the command line is the target's: the suite's compiler's file on its own
// part is assigned that part, said so and programmed; on a 16F877A the
// driver refuses the chip, whose id names another part, before anything is
// written; a gpasm file without a part line takes the command line's part;
// a file for another 12-bit part is refused before anything is written;
// and "/RA" reads the part the command line names. Runs of real seconds on
// the unit inside icd (about 4.5 each, as above).
TEST_F(IcdProcess, ABatchRunTakesTheCommandLinesPartForATwelveBitTarget) {
  InstallForTheSimulatedUnit();
  auto compile = [&](const std::string& part, const std::string& name) {
    const std::string source = dir.Write("work/" + name + ".c",
                                         "#device " + part + "\n#fuses NOWDT,NOPROTECT\nint8 g;\nvoid main() {\n"
                                         "  int8 i;\n  for (i = 0; i < 10; i++) g += i;\n  while (1) ;\n}\n");
    EXPECT_EQ(testsupport::RunCaptured({"env", "HOME=" + dir.path(), SUITE_ROOT_DIR "/Vixc", "+FB", source},
                                       dir / "vixc.txt"),
              0)
        << testsupport::ReadFile(dir / "vixc.txt");
    return dir / ("work/" + name + ".hex");
  };
  const std::string hex = compile("PIC16F57", "stats");
  const std::string f54 = compile("PIC16F54", "other");
  // srec_cmp's copy without the compiler's ';' lines.
  std::string plain;
  std::istringstream lines(testsupport::ReadFile(hex));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] == ':') plain += line + "\n";
  const std::string records = dir.Write("work/plain.hex", plain);
  // No program word written: the target as the simulated unit saved it.
  auto untouched = [&](const std::string& saved) {
    if (!std::filesystem::exists(saved)) return ::testing::AssertionFailure() << "no target saved";
    std::istringstream words(testsupport::ReadFile(saved));
    for (std::string line; std::getline(words, line);)
      if (line.size() > 9 && line.compare(7, 2, "00") == 0 && std::stoul(line.substr(3, 4), nullptr, 16) < 0x4000)
        return ::testing::AssertionFailure() << "program memory written: " << line;
    return ::testing::AssertionSuccess();
  };
  setenv("SUITE_D2XX", SUITE_BUILD_DIR "/tests/d2xxsim.so", 1);

  setenv("VIXSIM", ("--part PIC16F57 --save-target " + (dir / "f57.hex")).c_str(), 1);
  EXPECT_EQ(Run({"-T" + hex, "PIC16F57", "+L", "+U"}), 0) << output << ErrorText();
  EXPECT_TRUE(Said("PIC16F57 cannot be detected automatically: it is assigned")) << output;
  EXPECT_TRUE(Holds(dir / "f57.hex", records));

  setenv("VIXSIM", ("--part PIC16F877A --save-target " + (dir / "f877a.hex")).c_str(), 1);
  EXPECT_EQ(Run({"-T" + hex, "PIC16F57", "+L", "+U"}), 1) << output;
  EXPECT_NE(ErrorText().find("stats.hex was refused, nothing was written: the part chosen for the target is a "
                             "PIC16F57, but the chip on the target answers with the device id 0E2"),
            std::string::npos)
      << ErrorText();
  EXPECT_TRUE(untouched(dir / "f877a.hex"));

  setenv("VIXSIM", ("--part PIC16F57 --save-target " + (dir / "gpasm.hex")).c_str(), 1);
  EXPECT_EQ(Run({"-T" + records, "PIC16F57", "+L", "+U"}), 0) << output << ErrorText();
  EXPECT_TRUE(Holds(dir / "gpasm.hex", records));

  setenv("VIXSIM", ("--part PIC16F57 --save-target " + (dir / "f54.hex")).c_str(), 1);
  EXPECT_EQ(Run({"-T" + f54, "PIC16F57", "+L", "+U"}), 1) << output;
  EXPECT_EQ(ErrorText(), "The file " + f54 + " is for a PIC16F54, but the command line names a PIC16F57: nothing "
                         "was written\r\n");
  EXPECT_TRUE(untouched(dir / "f54.hex"));

  // The erased 16F57 read whole: 2048 words of 0xFFF (srec_cat makes them).
  setenv("VIXSIM", "--part PIC16F57", 1);
  EXPECT_EQ(Run({"/RA" + (dir / "read.hex"), "PIC16F57", "+U", "+L"}), 0) << output << ErrorText();
  ASSERT_EQ(testsupport::RunCaptured({"srec_cat", "-generate", "0", "0x1000", "-repeat-data", "0xFF", "0x0F", "-o",
                                      dir / "erased.hex", "-intel"},
                                     dir / "srec.txt"),
            0);
  EXPECT_TRUE(Holds(dir / "read.hex", dir / "erased.hex"));
  unsetenv("VIXSIM");
  unsetenv("SUITE_D2XX");
}

// A download that fails: exit code 1, the driver's text in error.txt and
// not on the screen.
TEST_F(IcdProcess, AFailedBatchDownloadEndsWithOneAndItsText) {
  InstallDriver("vixmirelo");
  InstallDatabase();
  script.Set(
      "[DBG_GET_DEVICE_INFO]\ndevice = VIX Mirelo64;MI01\n[DBG_GET_OPTIONS]\nline = ICD F/W;SR;;VIX 2.50\n"
      "[DBG_GET_TARGET_NAME]\nname = PIC16F877A\n"
      "[DBG_DOWNLOAD_TO_TARGET]\nresult = 0\nerr = Write failed at 0x0040: the unit stopped answering\n");
  const std::string hex = dir.Write("work/a.hex", ":00000001FF\r\n;PIC16F877A\r\n");
  EXPECT_EQ(Run({"-T" + hex, "PIC16F877A", "+L", "+U"}), 1) << output;
  EXPECT_EQ(ErrorText(), "Write failed at 0x0040: the unit stopped answering\r\n");
  EXPECT_FALSE(Said("stopped answering")) << output;
  EXPECT_TRUE(Calls("vixmirelo DBG_RUN").empty()) << "a failed download is not started";
  // A file that is no HEX file at all is reported in the error file too.
  const std::string binary = dir.Write("work/b.hex", std::string(64, '\0'));
  EXPECT_EQ(Run({"-T" + binary, "+L", "+U"}), 1) << output;
  EXPECT_EQ(ErrorText(), binary + " is not a HEX file: it holds binary data.\r\n");
  // A good download whose target then does not start fails the run as well.
  script.Set(
      "[DBG_GET_DEVICE_INFO]\ndevice = VIX Mirelo64;MI01\n[DBG_GET_OPTIONS]\nline = ICD F/W;SR;;VIX 2.50\n"
      "[DBG_GET_TARGET_NAME]\nname = PIC16F877A\n"
      "[DBG_RUN]\nresult = 0\nerr = Could not release the target from reset\n");
  script.ClearLog();
  EXPECT_EQ(Run({"-T" + hex, "PIC16F877A", "+L", "+U"}), 1) << output;
  EXPECT_EQ(Calls("vixmirelo DBG_DOWNLOAD_TO_TARGET").size(), 1u);
  EXPECT_EQ(ErrorText(), "Could not release the target from reset\r\n");
  EXPECT_FALSE(Said("should now be running")) << output;
}

// A unit lost while a batch run assigns the file's part: nothing is
// downloaded, exit code 1 and the driver's text in the error file.
TEST_F(IcdProcess, ABatchRunWhoseAssignFailsEndsWithOne) {
  InstallDriver("vixmirelo");
  InstallDatabase();
  script.Set(
      "[DBG_GET_DEVICE_INFO]\ndevice = VIX Mirelo64;MI01\n[DBG_GET_OPTIONS]\nline = ICD F/W;SR;;VIX 2.50\n"
      "[DBG_FORCE_CHIP]\nresult = 0\nerr = No response from the device.\n");
  const std::string hex = dir.Write("work/f57.hex", ":00000001FF\r\n;PIC16F57\r\n");
  EXPECT_EQ(Run({"-T" + hex, "PIC16F57", "+L", "+U"}), 1) << output;
  EXPECT_EQ(ErrorText(), "No response from the device.\r\n");
  EXPECT_TRUE(Calls("vixmirelo DBG_DOWNLOAD_TO_TARGET").empty());
}

// A batch run whose unit does not answer waits for nobody: no connection
// dialog, exit code 1 and, with "+L", the reason in error.txt.
TEST_F(IcdProcess, ABatchRunWithASilentUnitAsksNobody) {
  InstallDriver("vixmirelo");
  InstallDatabase();
  script.Set(
      "[DBG_GET_DEVICE_INFO]\ndevice = VIX Mirelo64;MI01\n"
      "[DBG_ESTABLISH_COMMUNICATION1]\nresult = 0\nerr = No response from icd, check connection and power to icd\n");
  const std::string hex = dir.Write("work/a.hex", ":00000001FF\r\n;PIC16F877A\r\n");
  EXPECT_EQ(Run({"-T" + hex, "+L", "+U"}), 1) << output;
  EXPECT_FALSE(Said("Connection Dialog")) << output;
  EXPECT_EQ(ErrorText(), "Could not connect: No response from icd, check connection and power to icd\r\n");
  EXPECT_TRUE(Calls("vixmirelo DBG_DOWNLOAD_TO_TARGET").empty());
}

// "+F" on a unit whose firmware is older than the folder's newest image:
// the image goes to the unit without a question and the run says so; a
// unit that refuses it ends the run with exit code 1 and its text.
TEST_F(IcdProcess, TheBatchFirmwareUpdateEndsWithItsOutcome) {
  InstallDriver("vixmirelo");
  InstallDatabase();
  const std::string image = dir.Write("suite/new.hex",
                                      ";$\n;FIRMWARE_MAJOR=0x02\n;FIRMWARE_MINOR=0x60\n;FIRMWARE_TYPES=C3\n"
                                      ";TARGET_TYPES=7\n:00000001FF\n");
  const std::string unit =
      "[DBG_GET_DEVICE_INFO]\ndevice = VIX Mirelo64;MI01\n[DBG_GET_OPTIONS]\nline = ICD F/W;SR;;VIX 2.50\n"
      "[DBG_READ_REVISION]\nrevision = 0xC3\n";
  script.Set(unit);
  EXPECT_EQ(Run({"+F", "+U", "+L"}), 0) << output;
  EXPECT_EQ(Calls("vixmirelo DBG_UPDATE_FIRMWARE"),
            std::vector<std::string>{"vixmirelo DBG_UPDATE_FIRMWARE \"" + image + "\""});
  EXPECT_TRUE(Said("Updated firmware")) << output;
  script.Set(unit + "[DBG_UPDATE_FIRMWARE]\nresult = 0\nerr = The boot loader did not answer\n");
  EXPECT_EQ(Run({"+F", "+U", "+L"}), 1) << output;
  EXPECT_EQ(ErrorText(), "The boot loader did not answer\r\n");
  EXPECT_FALSE(Said("Updated firmware")) << output;
}

}  // namespace
