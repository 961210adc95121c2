// The main window's model on the suite's USB driver (dll/vixmirelo.so)
// over the stand-in bridge library (build/tests/d2xxsim.so) and a simulated
// unit, on the test's virtual clock: what a connection shows, the target
// test, the target's reset line, the J-series choice and downloads with
// their ID fields as the driver answers them.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "advancedctrl.h"
#include "advancedwindow.h"
#include "connection.h"
#include "controlwnd.h"
#include "debugunit.h"
#include "driverbinding.h"
#include "fixture_peer.h"
#include "frames.h"
#include "fwarchiveaccess.h"
#include "fwselection.h"
#include "fwupdate.h"
#include "hexcommentinfo.h"
#include "icd_fixture.h"
#include "icdmessages.h"
#include "icdprogram.h"
#include "icdstartup.h"
#include "kx_dirs.h"
#include "options.h"
#include "platform/dynlib.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "prdtst.h"
#include "progressview.h"
#include "pty_peer.h"
#include "run_tool.h"
#include "targetstate.h"
#include "usb_unit_bench.h"
#include "verification_report.h"

namespace {

using icd::Panel;

class RealUnit : public icdtest::IcdFixture {
 protected:
  RealUnit() {
    window.FormCreate();
    state.AddListener(&window);
    state.BurnMode = icd::kBurnAll;  // what the advanced window's settings give by default
  }
  std::shared_ptr<debugunit::Unit> Attach(const std::vector<std::string>& options) { return usb.Attach(options); }

  // `text` without its ';' lines, for srecord.
  std::string Records(const std::string& text, const std::string& name) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != ';') out += line + "\n";
    return dir.Write(name, out);
  }
  // srec_cmp: the file's data are in the target at the same addresses.
  ::testing::AssertionResult Holds(const std::shared_ptr<debugunit::Unit>& unit, const std::string& records) {
    const std::string target = dir / "target.hex";
    if (!debugunit::SaveTargetHex(*unit->GetTarget(), target)) return ::testing::AssertionFailure() << "no target";
    if (testsupport::RunCaptured(
            {"srec_cmp", records, "-intel", target, "-intel", "-crop", "-within", records, "-intel", "-verbose"},
            dir / "cmp.txt") == 0)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << testsupport::ReadFile(dir / "cmp.txt");
  }
  // gpasm's HEX file of a small 16F877A program, with `extra` lines
  // before its end and `eeprom` as its data EEPROM's first bytes.
  std::string Assemble(const std::string& extra = "", const std::string& eeprom = "0x11, 0x22") {
    const std::string source =
        dir.Write("work/blink.asm",
                  "  processor 16f877a\n  org 0\n  movlw 0x12\n  movwf 0x20\n  goto 0x100\n  org 0x100\n"
                  "  addlw 1\n  goto 0x100\n  org 0x2100\n  de " +
                      eeprom + "\n  __config 0x3F72\n" + extra + "  end\n");
    EXPECT_EQ(testsupport::RunCaptured({"gpasm", source, "-o", dir / "work/gpasm.hex"}, dir / "gpasm.txt"), 0)
        << testsupport::ReadFile(dir / "gpasm.txt");
    return testsupport::ReadFile(dir / "work/gpasm.hex");
  }
  std::string NextValue(const std::string& hex) {
    kx::THexCommentInfo info;
    EXPECT_TRUE(info.LoadFromFile(hex));
    return info.NextSpec;
  }

  icdtest::UsbUnitBench usb{Root()};
  debugunit::Bench*& bench = usb.bench;
  icd::TTargetState& state = icd::TTargetState::Instance();
  icd::TConnectionSearch search{icd::Drivers()};
  icd::TControlWindow window{icd::Drivers(), state, search};
};

TEST_F(RealUnit, TheConnectionShowsTheUnitAndItsFirmware) {
  Attach({"--revision", "0x65", "--families", "3", "--part", "PIC16F877A"});
  ASSERT_TRUE(window.Connect(true)) << (windows.log.empty() ? "" : windows.log.back());
  EXPECT_TRUE(windows.log.empty()) << "one unit, modes accepted: connected silently";
  EXPECT_TRUE(dialogs.log.empty()) << dialogs.log.front();
  EXPECT_EQ(window.PanelText(Panel::ProgramMode), "Fast");
  EXPECT_EQ(window.PanelText(Panel::EraseMode), "Bulk");
  EXPECT_EQ(window.PanelText(Panel::ICDType).rfind("VIX Mirelo40 2.50 Rev #101", 0), 0u)
      << window.PanelText(Panel::ICDType);
  EXPECT_EQ(window.PanelText(Panel::COMM).rfind("USB - ", 0), 0u);
  EXPECT_EQ(icd::ConnectionInfo().FirmwareState, icd::kMakerFirmware);
  EXPECT_EQ(window.MessageLabel(), "Targets Supported: " + window.TargetsSupported());
  window.EnableControls(true);
  EXPECT_TRUE(window.Enabled(icd::Control::testtarget));

  // The J-series choice goes to the driver and forces fast and bulk.
  state.SetProgramMode(true);
  window.TargetTypeClick(1);
  EXPECT_EQ(window.TargetTypeItem(), 1);
  EXPECT_EQ(window.PanelText(Panel::ProgramMode), "Fast");
  EXPECT_EQ(window.PanelText(Panel::EraseMode), "Bulk");
  window.TargetTypeClick(0);
  EXPECT_EQ(window.TargetTypeItem(), 0);
}

TEST_F(RealUnit, ATargetThatDoesNotAnswerAsksForTheDiagnostics) {
  // The target's device id reads all ones, as from a socket without a chip.
  Attach({"--revision", "0x65", "--part", "PIC16F877A", "--device-id", "3FFF"});
  ASSERT_TRUE(window.Connect(true));
  EXPECT_EQ(window.PanelText(Panel::Status), "Click Test Target");
  dialogs.Button(2);  // No
  window.TestTargetClick();
  ASSERT_FALSE(dialogs.log.empty());
  EXPECT_EQ(dialogs.log.back(),
            "ICD Warning: Target could not be detected. Would you like to run the hardware diagnostics");
  EXPECT_EQ(window.PanelText(Panel::Status), "Not Detected");

  icd::SetErrorsToFile(true);
  window.TestTargetClick();
  EXPECT_NE(ErrorText().find("Could not detect target"), std::string::npos) << ErrorText();
}

TEST_F(RealUnit, AUnitWithoutFirmwareMustBeReloaded) {
  Attach({"--no-firmware"});
  ASSERT_TRUE(window.Connect(true));
  EXPECT_EQ(icd::ConnectionInfo().FirmwareState, icd::kReloadFirmware) << icd::ConnectionInfo().FirmwareText;
  EXPECT_EQ(window.PanelText(Panel::Status), "Reload firmware");
  EXPECT_EQ(window.PanelText(Panel::COMM), "USB - 19200");
  window.EnableControls(true);
  EXPECT_TRUE(window.Enabled(icd::Control::downloadnewfirmware));
  EXPECT_FALSE(window.Enabled(icd::Control::testtarget));
  EXPECT_EQ(dialogs.log.back(),
            "ICD Error: Current VIX firmware needs reloading. Use Update ICD F/W button to "
            "reload the latest firmware");
}

// A HEX file with a header: the settings taken, the target programmed as
// srec_cmp sees it; a lost write gives the report and false; a unit that
// goes away gives its text and the window back.
TEST_F(RealUnit, ADownloadReachesTheSimulatedTarget) {
  auto unit = Attach({"--part", "PIC16F877A"});
  ASSERT_TRUE(window.Connect(true));
  const std::string records = Assemble();
  const std::string hex = dir.Write(
      "work/blink.hex", ";Blinks\r\n;$\r\n;ERASEMODE=BULK\r\n;PROGRAMMODE=NORMAL\r\n" + records + ";PIC16F877A\r\n");
  dialogs.log.clear();
  EXPECT_TRUE(window.DownloadFile(hex)) << ::testing::PrintToString(windows.log);
  EXPECT_TRUE(Holds(unit, Records(records, "plain.hex")));
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD: Blinks"});
  EXPECT_EQ(window.PanelText(Panel::Status), "PIC16F877A: download completed");
  EXPECT_EQ(window.PanelText(Panel::EraseMode), "Bulk");

  unit->Arm(debugunit::Fault::TargetWriteLost);
  windows.log.clear();
  EXPECT_FALSE(window.DownloadFile(hex));
  ASSERT_FALSE(windows.log.empty());
  EXPECT_EQ(windows.log.back().rfind("verification: ", 0), 0u) << ::testing::PrintToString(dialogs.log);

  unit->Arm(debugunit::Fault::Unplug);
  windows.log.clear();
  EXPECT_FALSE(window.DownloadFile(hex));
  EXPECT_TRUE(window.Idle());
  ASSERT_FALSE(windows.log.empty());
  EXPECT_EQ(windows.log.back().rfind("special: ICD Error: ", 0), 0u) << windows.log.back();
}

// How often a file is opened while the counter lives, as the kernel tells
// (inotify), whoever opens it. The closes are watched too: the kernel folds
// events that repeat unread into one.
class OpenCounter {
 public:
  explicit OpenCounter(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK)) {
    EXPECT_GE(inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE), 0);
  }
  ~OpenCounter() { close(fd_); }
  int Count() {
    alignas(inotify_event) char buffer[4096];
    int opened = 0;
    for (ssize_t length; (length = read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + length; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
        opened += (reinterpret_cast<inotify_event*>(at)->mask & IN_OPEN) != 0;
    return opened;
  }

 private:
  int fd_;
};

// One download reads the HEX file once in the program (its comment header)
// and once in the driver (its records and the closing part line together).
TEST_F(RealUnit, ADownloadReadsTheHexFileOnceOnEachSide) {
  auto unit = Attach({"--part", "PIC16F877A"});
  ASSERT_TRUE(window.Connect(true));
  const std::string hex = dir.Write("work/blink.hex", ";Blinks\r\n;$\r\n" + Assemble() + ";PIC16F877A\r\n");
  OpenCounter opens(hex);
  EXPECT_TRUE(window.DownloadFile(hex));
  EXPECT_EQ(opens.Count(), 2);
}

// One download detects the target once: the check before it finds the
// chip and keeps it powered, and the driver's download takes that chip
// without waiting for the power-up and reading its device id again. A
// download the check ends leaves the target unpowered.
TEST_F(RealUnit, ADownloadDetectsTheTargetOnce) {
  auto unit = Attach({"--part", "PIC16F877A"});
  ASSERT_TRUE(window.Connect(true));
  const std::string hex = dir.Write("work/blink.hex", Assemble() + ";PIC16F877A\r\n");
  const auto& commands = unit->GetRecord().commands;
  // The reads of the 14-bit device id, and the pauses of detection's
  // power-up wait (a second between two commands), from command `from` on.
  const auto idReads = [&commands](size_t from) {
    return std::count_if(commands.begin() + long(from), commands.end(), [](const debugunit::Record::Command& c) {
      return c.code == 0x44 && c.payload.rfind(std::string("\x06\x20\x00", 3), 0) == 0;
    });
  };
  const auto powerUpWaits = [&commands](size_t from) {
    int waits = 0;
    for (size_t i = from + 1; i < commands.size(); ++i) waits += commands[i].atMs - commands[i - 1].atMs >= 1000;
    return waits;
  };
  size_t start = commands.size();
  EXPECT_TRUE(window.DownloadFile(hex)) << ::testing::PrintToString(windows.log);
  EXPECT_EQ(idReads(start), 1);
  EXPECT_EQ(powerUpWaits(start), 1);
  EXPECT_TRUE(Holds(unit, Records(testsupport::ReadFile(hex), "plain.hex")));

  // The code's target differs and the user stops: the target's power goes off.
  const std::string other = dir.Write("work/other.hex", Assemble() + ";PIC16F876A\r\n");
  start = commands.size();
  dialogs.Button(2);  // No
  EXPECT_FALSE(window.DownloadFile(other));
  EXPECT_EQ(dialogs.log.back().rfind("ICD: The detected target name: PIC16F877A does not match", 0), 0u)
      << dialogs.log.back();
  ASSERT_GT(commands.size(), start);
  EXPECT_EQ(commands.back().code, 0x47) << "programming power off";
}

// A 12-bit program of the suite's compiler: its part cannot be detected,
// so the download offers to assign it, and the target then holds it.
TEST_F(RealUnit, ATwelveBitProgramIsAssignedItsPart) {
  auto unit = Attach({"--part", "PIC12F509"});
  ASSERT_TRUE(window.Connect(true));
  const std::string c = dir.Write("work/count.c",
                                  "#device PIC12F509\n#fuses NOWDT,NOPROTECT,NOMCLR\nint8 g;\n"
                                  "void main() {\n  int8 i;\n  for (i = 0; i < 10; i++) g += i;\n"
                                  "  while (1) ;\n}\n");
  ASSERT_EQ(testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", c}, dir / "vixc.txt"), 0)
      << testsupport::ReadFile(dir / "vixc.txt");
  dialogs.Button(3);  // assign the device
  EXPECT_TRUE(window.DownloadFile(dir / "work/count.hex")) << ::testing::PrintToString(windows.log);
  EXPECT_TRUE(Holds(unit, Records(testsupport::ReadFile(dir / "work/count.hex"), "plain.hex")));
}

// The target test finds the part; "Run Program" releases the target's reset
// and holds it again.
TEST_F(RealUnit, TheTargetTestAndRunProgramReachTheTarget) {
  auto unit = Attach({"--part", "PIC16F877A"});
  ASSERT_TRUE(window.Connect(true));
  window.TestTargetClick();
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD Interface Program: Target test passed"});
  EXPECT_EQ(window.PanelText(Panel::Status), "PIC16F877A");

  window.RunProgramClick();
  EXPECT_TRUE(state.Running());
  EXPECT_FALSE(unit->GetRecord().resetHeld);
  window.RunProgramClick();
  EXPECT_FALSE(state.Running());
  EXPECT_TRUE(unit->GetRecord().resetHeld);
  EXPECT_TRUE(windows.log.empty()) << windows.log.front();
}

// A ";BURNTIME" field goes into the target with the program, in program
// memory as return words or in data EEPROM as bytes: gpasm writes what the
// target must hold and srec_cmp compares. The next value counts on.
TEST_F(RealUnit, TheIdFieldIsProgrammedWithTheFile) {
  struct Case {
    std::string burnTime, rom, eeprom, next;
  };
  const Case cases[] = {
      {"2000,2003 BINARY NEXT=\"100\"", "  org 0x2000\n  retlw 0x64\n  retlw 0\n  retlw 0\n  retlw 0\n", "0x11, 0x22",
       "101"},
      {"002,005 STRING EEPROM NEXT=\"1234\"", "", "0x11, 0x22, \"1234\"", "1235"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.burnTime);
    auto unit = Attach({"--part", "PIC16F877A"});
    ASSERT_TRUE(window.Connect(true));
    const std::string hex = dir.Write("work/id.hex", Assemble() + ";BURNTIME " + c.burnTime + "\r\n;PIC16F877A\r\n");
    EXPECT_TRUE(window.DownloadFile(hex)) << ::testing::PrintToString(windows.log);
    EXPECT_TRUE(Holds(unit, Records(Assemble(c.rom, c.eeprom), "expected.hex")));
    EXPECT_EQ(NextValue(hex), c.next);
    icd::Drivers().FreeDriverLibraries();
    bench->Reset();
  }
}

// "-T" as the IDE starts it: the file with its ID is programmed, the
// target released to run and the run ends with 0 and nothing to report.
TEST_F(RealUnit, ABatchDownloadLeavesTheTargetRunning) {
  auto unit = Attach({"--part", "PIC16F877A"});
  const std::string hex = dir.Write("work/id.hex", Assemble() + ";BURNTIME 2000,2000 BINARY NEXT=\"7\"\r\n");
  icd::TStartupOptions options = icd::ParseCommandLine({"-T" + hex, "PIC16F877A", "+L"});
  icd::TIcdProgram program(icd::Drivers(), state, options);
  state.ClearListeners();
  EXPECT_EQ(icd::TIcdStartup(options, icd::Drivers(), program.StartupHooks(nullptr)).Run(), 0) << ErrorText();
  EXPECT_EQ(ErrorText(), "");
  EXPECT_TRUE(Holds(unit, Records(Assemble("  org 0x2000\n  retlw 7\n"), "expected.hex")));
  EXPECT_EQ(NextValue(hex), "8");
  EXPECT_FALSE(unit->GetRecord().resetHeld);
  EXPECT_EQ(unit->GetRecord().commands.back().code, 0x51) << "released last";
  EXPECT_NE(std::find(windows.log.begin(), windows.log.end(), "status: ICD: The program should now be running"),
            windows.log.end());
}

// Fast mode with the low-voltage warning on: the driver's supply reading
// decides. 3.93 V warns, and a No leaves the target unprogrammed; 5.0 V
// downloads without a word.
TEST_F(RealUnit, ALowSupplyWarnsBeforeTheDownload) {
  auto unit = Attach({"--part", "PIC16F877A"});
  unit->Settings().vddReading = 150;  // 3.93 V
  ASSERT_TRUE(window.Connect(true));
  state.SetLowVoltageWarning(true);
  state.SetProgramMode(false);
  const std::string hex = dir.Write("work/blink.hex", Assemble() + ";PIC16F877A\r\n");
  windows.voltageYes = false;
  EXPECT_FALSE(window.DownloadFile(hex));
  ASSERT_EQ(windows.log.size(), 1u) << ::testing::PrintToString(windows.log);
  EXPECT_EQ(windows.log[0].rfind("voltage: ICD Warning: ", 0), 0u) << windows.log[0];
  EXPECT_FALSE(Holds(unit, Records(Assemble(), "plain.hex")));

  unit->Settings().vddReading = 191;  // 5.0 V
  windows.log.clear();
  EXPECT_TRUE(window.DownloadFile(hex));
  EXPECT_TRUE(std::none_of(windows.log.begin(), windows.log.end(), [](const std::string& line) {
    return line.rfind("voltage: ", 0) == 0;
  })) << ::testing::PrintToString(windows.log);
  EXPECT_TRUE(Holds(unit, Records(Assemble(), "plain.hex")));
}

// A firmware image for the Mirelo40 units (kinds 60 and 61), version 3.`minor`:
// header lines, then srec_cat's records of 0x300 bytes counting from `seed`.
// Returns the records alone, for srecord.
std::string WriteFirmware(const testsupport::TempDir& dir, const std::string& path, const std::string& minor,
                          int seed) {
  std::string data(0x300, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(seed + i * 7 + i / 256);
  dir.Write("data.bin", data);
  EXPECT_EQ(
      testsupport::RunCaptured(
          {"srec_cat", dir / "data.bin", "-binary", "-o", dir / "records.hex", "-intel", "-obs=16"}, dir / "srec.txt"),
      0);
  const std::string records = testsupport::ReadFile(dir / "records.hex");
  dir.Write(path, ";$\n;FIRMWARE_MAJOR=0x03\n;FIRMWARE_MINOR=" + minor + "\n;FIRMWARE_TYPES=60,61\n;TARGET_TYPES=1\n" +
                      records);
  return dir.Write("expected-" + std::to_string(seed) + ".hex", records);
}

// srec_cmp: the unit's firmware area holds `records` and is erased elsewhere.
::testing::AssertionResult RomHolds(const testsupport::TempDir& dir, debugunit::Unit& unit,
                                    const std::string& records) {
  const std::string rom = dir / "rom.bin";
  {
    std::ofstream out(rom, std::ios::binary);
    out.write(reinterpret_cast<const char*>(unit.Rom().data()), 0x4000);
  }
  if (testsupport::RunCaptured(
          {"srec_cmp", records, "-intel", "-fill", "0xFF", "0", "0x4000", rom, "-binary", "-verbose"},
          dir / "cmp.txt") == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << testsupport::ReadFile(dir / "cmp.txt");
}

// The interactive update: the member chosen from a ".fw" archive in the
// firmware folder is what the unit's ROM holds afterwards; a No leaves the
// ROM alone; no temporary file is left.
TEST_F(RealUnit, TheInteractiveUpdateStoresTheChosenMember) {
  auto unit = Attach({"--revision", "0x61", "--part", "PIC16F877A"});
  dir.MakeDir("tmp");
  dir.MakeDir("src");
  setenv("TMPDIR", (dir / "tmp").c_str(), 1);
  const std::string member = WriteFirmware(dir, "src/new.hex", "0x01", 1);
  const std::string archive = kx::GetCaldraDir() + "pack.fw";
  ASSERT_EQ(testsupport::RunCaptured({"tar", "--format=ustar", "-cf", archive, "-C", dir / "src", "new.hex"},
                                     dir / "tar.txt"),
            0);
  ASSERT_TRUE(window.Connect(true));
  windows.onFirmwareSelection = [](icd::TFirmwareSelection& s) {
    s.ClickLatest(0);
    return s.Ok();
  };
  icd::TFirmwareUpdate update{icd::Drivers(), window, state};
  const std::vector<uint8_t> before = unit->Rom();
  dialogs.Button(2);  // No
  update.Interactive();
  EXPECT_EQ(unit->Rom(), before);
  ASSERT_FALSE(dialogs.log.empty());
  EXPECT_EQ(dialogs.log.back(), "ICD: Are you sure you want to update your firmware to: " + archive + "?");

  dialogs.Button(3);  // Yes
  update.Interactive();
  EXPECT_FALSE(icd::ProgressView().Visible());
  EXPECT_TRUE(window.Enabled(icd::Control::downloadtotarget)) << ::testing::PrintToString(dialogs.log);
  EXPECT_TRUE(RomHolds(dir, *unit, member)) << ::testing::PrintToString(dialogs.log);
  fw::ArchiveAccess().DeleteTempFiles();
  EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
  unsetenv("TMPDIR");
}

// "+F +U +L" as the start-up runs it: the newest image of the folder is
// stored and the run ends with 0; a unit whose ROM writes do not stick
// ends it with 1 and the driver's text in the error file.
TEST_F(RealUnit, TheBatchUpdateStoresTheNewestImage) {
  WriteFirmware(dir, "suite/old.hex", "0x01", 1);
  const std::string newest = WriteFirmware(dir, "suite/new.hex", "0x02", 2);
  const std::vector<std::string> arguments = {"+F", "+U", "+L"};
  for (bool sticks : {true, false}) {
    SCOPED_TRACE(sticks);
    auto unit = Attach({"--revision", "0x61", "--part", "PIC16F877A"});
    if (!sticks) unit->Arm(debugunit::Fault::WriteNotStick);
    icd::TStartupOptions options = icd::ParseCommandLine(arguments);
    icd::TIcdProgram program(icd::Drivers(), state, options);
    state.ClearListeners();
    EXPECT_EQ(icd::TIcdStartup(options, icd::Drivers(), program.StartupHooks(nullptr)).Run(), sticks ? 0 : 1)
        << ErrorText();
    EXPECT_EQ(RomHolds(dir, *unit, newest), sticks);
    EXPECT_EQ(ErrorText().empty(), sticks) << ErrorText();
    icd::Drivers().FreeDriverLibraries();
    bench->Reset();
  }
}

// The advanced window's model on the real driver: what it reads back is
// what the download wrote (srec_cmp), and its operations reach the
// simulated target and its unit.
class RealAdvanced : public RealUnit {
 protected:
  RealAdvanced() {
    unit = Attach({"--part", "PIC16F877A"});
    EXPECT_TRUE(window.Connect(true));
    adv.FormCreate();
    state.AddListener(&adv);
    adv.hooks.showFuses = [this](const std::string& raw, const std::string& decoded, bool) {
      fuseWords = icd::FuseWordLines(raw, false);
      fuseText = decoded;
    };
    adv.FormShow();
  }
  // A HEX file of the target, programmed from the assembler's file.
  std::string Program() {
    records = Records(Assemble(), "plain.hex");
    EXPECT_TRUE(window.DownloadFile(records)) << ::testing::PrintToString(windows.log);
    return records;
  }

  std::shared_ptr<debugunit::Unit> unit;
  icd::TAdvancedCtrl adv{icd::Drivers(), state, window};
  std::string records;
  std::vector<std::string> fuseWords;
  std::string fuseText;
};

TEST_F(RealAdvanced, ReadsGiveBackWhatWasDownloaded) {
  EXPECT_EQ(adv.CurrentDevice(), "PIC16F877A");
  Program();
  const std::string read = dir / "read.hex";
  dialogs.Text(read);
  adv.rhexbuttonClick();
  EXPECT_EQ(state.ErrorText(), "Target device memory was saved at: " + read);
  EXPECT_EQ(testsupport::RunCaptured(
                {"srec_cmp", records, "-intel", read, "-intel", "-crop", "-within", records, "-intel", "-verbose"},
                dir / "cmp.txt"),
            0)
      << testsupport::ReadFile(dir / "cmp.txt");

  adv.rdeviceidbuttonClick();
  const std::string ids = state.ErrorText();
  EXPECT_EQ(ids.rfind("Pic16 Device ID: ", 0), 0u) << ids;
  EXPECT_NE(ids.find("\n\rPic18 Device ID: "), std::string::npos) << ids;
  EXPECT_NE(ids.find("\n\rDSPIC Device ID: "), std::string::npos) << ids;
  EXPECT_NE(ids.substr(17, 4), "\n\rPi") << "the PIC16 ID is read: " << ids;

  adv.rchecksumbuttonClick();
  uint16_t checksum = 0;
  uint8_t err[256] = {};
  ASSERT_TRUE(icd::Drivers().Dbg().DBG_CALC_CHECKSUM(&checksum, nullptr, err, 255));
  char expected[32];
  std::snprintf(expected, sizeof expected, "Checksum = %04X", checksum);
  EXPECT_EQ(state.ErrorText(), expected);
  EXPECT_EQ(dialogs.log.back(), std::string("ICD: ") + expected);

  adv.rconfigurationbuttonClick();
  EXPECT_EQ(state.ErrorText(), "Configuration fuses read");
  ASSERT_FALSE(fuseWords.empty());
  EXPECT_EQ(fuseWords.front(), "3F72 ") << "the configuration word the assembler gave";
  EXPECT_FALSE(fuseText.empty());
}

TEST_F(RealAdvanced, OneWordIsWrittenToTheTarget) {
  state.SetProgramMode(true);
  icd::WriteOneWord(icd::Drivers(), state, "200", "2834");
  EXPECT_EQ(state.ErrorText(), "2834 was written to address 0200");
  EXPECT_EQ(unit->GetTarget()->ProgramUnit(0x200), 0x2834u);

  // Fast mode: a programmed word asks first, and No changes nothing.
  state.SetProgramMode(false);
  dialogs.Button(2);
  icd::WriteOneWord(icd::Drivers(), state, "200", "1234");
  EXPECT_EQ(dialogs.log.back().rfind("ICD Warning: The address is already programmed", 0), 0u);
  EXPECT_EQ(unit->GetTarget()->ProgramUnit(0x200), 0x2834u);
  EXPECT_EQ(state.ErrorText(), "2834 was written to address 0200");
}

TEST_F(RealAdvanced, EraseBlankAndVerify) {
  Program();
  adv.ShowFrame(icd::FrameKind::EraseVerify);
  icd::TFrame& frame = *adv.Frame();
  frame.Click(icd::Tdelframe::vprogmembut);
  EXPECT_EQ(state.ErrorText(), "There were verification errors");
  EXPECT_EQ(windows.log.back().rfind("verification: ", 0), 0u) << windows.log.back();
  dialogs.Text(records);
  frame.Click(icd::Tdelframe::SpeedButton1);
  EXPECT_EQ(state.ErrorText(), "Verification 100% complete");
  frame.Click(icd::Tdelframe::chiperasebut);
  EXPECT_EQ(state.ErrorText(), "Chip erase complete");
  frame.Click(icd::Tdelframe::vblankbutton);
  EXPECT_EQ(state.ErrorText(), "Verification 100% complete");
  // Not a HEX or COFF file.
  dialogs.Text(dir.Write("notes.txt", "not a program\n"));
  frame.Click(icd::Tdelframe::SpeedButton1);
  EXPECT_EQ(windows.log.back(), "special: ICD Error: " + state.ErrorText());
  EXPECT_FALSE(adv.Busy());
}

// The report the driver writes after a verify, read as the "Verification
// Results" window reads it: exactly the words changed behind the driver's
// back, each with what the target holds and what the file holds, on the
// page of its memory, and the configuration word's fuses that differ.
TEST_F(RealAdvanced, TheVerificationWindowReadsTheDifferencesTheTargetHas) {
  Program();
  debugunit::Target& target = *unit->GetTarget();
  target.WriteUnit(0x100, 0x0000);  // was addlw 1 (3E01)
  target.EepromAt(1) = 0x99;        // was 0x22
  target.WriteUnit(0x2007, 0x3F32);  // was 3F72: the brown-out reset off
  adv.ShowFrame(icd::FrameKind::EraseVerify);
  dialogs.Text(records);
  adv.Frame()->Click(icd::Tdelframe::SpeedButton1);
  EXPECT_EQ(state.ErrorText(), "There were verification errors");
  ASSERT_EQ(windows.log.back().rfind("verification: ", 0), 0u) << windows.log.back();
  const std::string text = windows.log.back().substr(std::string("verification: ").size());
  const targetdiag::VerificationReport report = targetdiag::ParseVerificationReport(text);
  const auto rows = [](const std::vector<targetdiag::ProblemRow>& list) {
    std::vector<std::string> cells;
    for (const targetdiag::ProblemRow& r : list) cells.push_back(r.address + " " + r.actual + " " + r.expected);
    return cells;
  };
  EXPECT_EQ(rows(report.program), std::vector<std::string>{"0100 0000 3E01"}) << text;
  EXPECT_EQ(rows(report.data), std::vector<std::string>{"0001 99 22"}) << text;
  EXPECT_EQ(report.ActivePage(), targetdiag::VerificationReport::kProgramPage);
  EXPECT_EQ(report.actualFuses, "3F 32 ");
  EXPECT_EQ(report.expectedFuses, "3F 72 ");
  std::vector<std::string> differing;
  for (const targetdiag::FuseRow& fuse : report.fuses)
    if (fuse.Differs()) differing.push_back(fuse.actual + "/" + fuse.expected);
  EXPECT_EQ(differing, std::vector<std::string>{"NOBROWNOUT/BROWNOUT"}) << text;
}

TEST_F(RealAdvanced, MclrVoltagesAssignAndSettings) {
  adv.ShowFrame(icd::FrameKind::Pic16);
  adv.Frame()->Click(icd::TInterfaceFrame::Vpp);
  EXPECT_TRUE(unit->GetRecord().vppOn);
  EXPECT_FALSE(state.Running());
  adv.Frame()->Click(icd::TInterfaceFrame::Vdd);
  EXPECT_EQ(unit->GetRecord().commands.back().code, 0x51) << "reset released: Vdd on MCLR";
  EXPECT_FALSE(unit->GetRecord().resetHeld);
  EXPECT_TRUE(state.Running());
  EXPECT_EQ(window.RunProgramCaption(), std::string("Stop Program"));
  adv.Frame()->Click(icd::TInterfaceFrame::Vss);
  EXPECT_EQ(unit->GetRecord().commands.back().code, 0x50) << "reset held: Vss on MCLR";
  EXPECT_TRUE(unit->GetRecord().resetHeld);
  EXPECT_FALSE(state.Running());
  EXPECT_EQ(state.ErrorText(), "There should now be Vss on MCLR.");

  adv.SetDeviceText("pic16f877a");
  adv.assignbuttonClick();
  EXPECT_EQ(adv.DeviceText(), "PIC16F877A");
  EXPECT_TRUE(adv.DeviceForced());
  adv.redetectbuttonClick();
  EXPECT_FALSE(adv.DeviceForced());
  EXPECT_EQ(state.ErrorText(), "PIC16F877A detected.");

  plat::IniFile ini(dir / "tesk.ini");
  ini.WriteString("EraseSettings", "EraseMode", "deNoErase");
  ini.WriteString("ProgramSettings", "ProgramMode", "pmEraseProgram");
  state.BurnMode = icd::kBurnAll;
  ini.WriteString("Burn Settings", "Burn Mode", icd::BurnModeWords(state.BurnMode));
  state.BurnMode = 0;
  adv.LoadSettings(ini, "VOZ-UZA");
  EXPECT_FALSE(state.ProgramModeNormal());
  EXPECT_EQ(state.EraseMode(), icd::kBulkErase);
  EXPECT_EQ(state.BurnMode, icd::kBurnAll);
}

// The production test window's model on a USB unit whose fixture sits on
// COM1 of the user's port table, as the production line runs it.
TEST_F(RealUnit, TheProductionTestRunsAgainstTheFixture) {
  debugunit::PtyClock ptyClock;
  plat::ScopedClock onPtyClock(&ptyClock);
  auto unit = Attach({"--revision", "0x61", "--part", "PIC16F877A"});
  debugunit::FixturePeer fixture(unit);
  ptyClock.peers.push_back(&fixture);
  ASSERT_TRUE(window.Connect(true));
  icdtest::hostFolder = dir.MakeDir("host");
  // The driver's per-user folder is that of the running program.
  kx::ResetDirs();
  std::ofstream(kx::DefaultUserDataDir() + "tesk.ini") << "[Serial Ports]\nCOM1=" << fixture.SlavePath() << "\n";
  kx::ResetDirs(Root() + "/icd");
  icd::TprdTst test(icd::Drivers(), window.PanelText(Panel::ICDType), icd::ConnectionInfo().PortName);
  test.TestClick();
  icdtest::hostFolder.clear();
  EXPECT_EQ(test.Memo(), "All tests passed\nFirmware Version: 2.50\nCurrent: 106mA\nVdd: 191\nVpp: 130");
  EXPECT_FALSE(fixture.Received().empty()) << "the pin tests went through the fixture";
  EXPECT_FALSE(fixture.HeldOpen());
  EXPECT_TRUE(test.ControlsEnabled());
}

}  // namespace
