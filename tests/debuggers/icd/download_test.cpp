// The download on the fake drivers: the checks before the driver programs
// (code's target against the detected one, header settings, the serial
// number's bytes, the voltage warnings), the progress window, the
// verification report, and when the serial number counts on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "connection.h"
#include "controlwnd.h"
#include "driverbinding.h"
#include "hexcommentinfo.h"
#include "icd_fixture.h"
#include "icdmessages.h"
#include "icdprogram.h"
#include "kx_chipr.h"
#include "progressview.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "run_tool.h"
#include "small_file_system.h"
#include "targetloadsup.h"
#include "targetstate.h"

namespace {

using icd::BuildIdBytes;

const std::string kRecords =
    ":020000040000FA\r\n"
    ":10000000250C0600030C2600070A00000000000073\r\n"
    ":00000001FF\r\n";

std::string Hexes(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", b);
    text += hex;
  }
  return text;
}

TEST(DownloadChecks, TheIdFieldsBytes) {
  struct Case {
    std::string value;
    bool numeric, unicode;
    long long size;
    bool byteWide;
    uint8_t retlw;
    std::string bytes;
  };
  const Case cases[] = {
      {"305419896", true, false, 4, false, 0x34, "7834563434341234"},  // 0x12345678 in four words
      {"AB", false, false, 4, true, 0x34, "30304142"},                 // "0", "0", "A", "B"
      {"100", true, false, 4, false, 0x08, "6408000800080008"},        // 12-bit RETLW words
      {"4660", true, false, 2, true, 0x34, "3412"},                    // byte-wide, least significant first
      {"1", true, false, 6, false, 0x34, "013400340034003400000000"},  // beyond four words: zero
      {"AB", false, false, 3, false, 0x08, "410842080008"},            // a string from the first word
      {"AB", false, true, 6, true, 0x34, "300041004200"},              // Unicode: two bytes a character
      {"A", false, true, 2, false, 0x34, "41340034"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Hexes(BuildIdBytes(c.value, c.numeric, c.unicode, c.size, c.byteWide, c.retlw)), c.bytes) << c.value;
}

TEST(DownloadChecks, HeaderSettingsTakeOnlyTheirExactValues) {
  icd::TTargetState state;
  state.SetEraseMode(icd::kEraseWhenNeeded);
  state.SetProgramMode(false);
  state.BurnMode = 7;
  kx::THexCommentInfo header;
  header.Settings = {"ERASEMODE=bulk", "PROGRAMMODE=NORMAL", "BURNMODE=NOEEPROM",
                     "CPUWARN=TRUE",   "LOWVOLTWARN=yes",    "showcompletemessage=TRUE"};
  icd::ApplyHexSettings(header, state);
  EXPECT_EQ(state.EraseMode(), icd::kEraseWhenNeeded) << "a lower-case value changes nothing";
  EXPECT_TRUE(state.ProgramModeNormal());
  EXPECT_EQ(state.BurnMode, 5) << "\"NO EEPROM\" without its blank";
  EXPECT_TRUE(state.DriverWarnings());
  EXPECT_FALSE(state.LowVoltageWarning());
  EXPECT_TRUE(state.ShowCompleteMessage()) << "keys in any case";
  header.Settings = {"ERASEMODE=NO", "BURNMODE=EEPROM", "PROGRAMMODE=FAST"};
  icd::ApplyHexSettings(header, state);
  EXPECT_EQ(state.EraseMode(), icd::kNoErase);
  EXPECT_EQ(state.BurnMode, 2);
  EXPECT_FALSE(state.ProgramModeNormal());
}

TEST(DownloadChecks, PartsWhoseIdCannotBeRead) {
  for (const char* part : {"PIC16F84", "PIC10F222", "PIC12F509", "PIC16C54", "PIC12CE518", "PIC16CR57A"})
    EXPECT_TRUE(icd::IsUndetectablePart(part)) << part;
  for (const char* part : {"PIC16F877A", "PIC16F84A", "pic16f84", "DSPIC30F2010", "PIC18F452", ""})
    EXPECT_FALSE(icd::IsUndetectablePart(part)) << part;
}

TEST(DownloadChecks, TheRetlwOfThePartsCore) {
  kx::SetDeviceFile(SUITE_ROOT_DIR "/devices4.dat");
  EXPECT_EQ(icd::RetlwHighByte("PIC12F509"), 0x08);
  EXPECT_EQ(icd::RetlwHighByte("PIC16F54"), 0x08);
  EXPECT_EQ(icd::RetlwHighByte("PIC16F877A"), 0x34);
  EXPECT_EQ(icd::RetlwHighByte("PIC99X1"), 0x34);
}

class Download : public icdtest::IcdFixture {
 protected:
  Download() {
    InstallDriver("vixicd");
    InstallDriver("vixmirelo");
    std::filesystem::copy_file(SUITE_ROOT_DIR "/devices4.dat", Root() + "/devices4.dat");
    window.FormCreate();
    state.AddListener(&window);
    Unit("PIC16F877A");
    EXPECT_TRUE(window.Connect(true));
  }
  ~Download() override { state.ClearListeners(); }
  // The unit's answers, its detected target `part` and `extra` first.
  void Unit(const std::string& part, const std::string& extra = "") {
    script.Set(extra +
               "[DBG_GET_OPTIONS]\nline = Baud Rate;I;;19200\nline = ICD F/W;SR;;VIX 2.50\n"
               "[DBG_GET_DEVICE_INFO]\ndevice = VIX Mirelo64;MI01\n[DBG_READ_REVISION]\nrevision = 0xC3\n"
               "[DBG_GET_TARGET_NAME]\nname = " +
               part + "\n");
  }
  std::string Hex(const std::string& header, const std::string& trailer) {
    return dir.Write("work/blink.hex", header + kRecords + trailer);
  }
  std::string NextValue(const std::string& hex) {
    kx::THexCommentInfo info;
    EXPECT_TRUE(info.LoadFromFile(hex));
    return info.NextSpec;
  }
  size_t Downloads() { return Calls("vixmirelo DBG_DOWNLOAD_TO_TARGET").size(); }

  icd::TTargetState& state = icd::TTargetState::Instance();
  icd::TConnectionSearch search{icd::Drivers()};
  icd::TControlWindow window{icd::Drivers(), state, search};
};

TEST_F(Download, TheSerialNumberCountsOnOnlyOnceTheUnitIsProgrammed) {
  const std::string hex = Hex(";Serial numbered\r\n;$\r\n;SHOWCOMPLETEMESSAGE=TRUE\r\n",
                              ";BURNTIME 2000,2003 BINARY NEXT=\"100\" LOG=serials.log\r\n;PIC16F877A\r\n");
  const std::string log = dir / "work/serials.log";
  script.ClearLog();
  EXPECT_TRUE(window.DownloadFile(hex));
  EXPECT_EQ(Calls("vixmirelo DBG_GET_TARGET_NAME").size(), 1u) << "the check and the ID share one detection";
  EXPECT_EQ(Calls("vixmirelo DBG_MODIFY_ROM"),
            std::vector<std::string>{"vixmirelo DBG_MODIFY_ROM 8192 8 6434003400340034"});
  EXPECT_EQ(Calls("vixmirelo DBG_DOWNLOAD_TO_TARGET"),
            std::vector<std::string>{"vixmirelo DBG_DOWNLOAD_TO_TARGET \"" + hex + "\" 0"});
  EXPECT_EQ(NextValue(hex), "101");
  EXPECT_NE(testsupport::ReadFile(log).find("\tID value: 100\r\n"), std::string::npos);
  EXPECT_EQ(dialogs.log, (std::vector<std::string>{"ICD: Serial numbered", "ICD: Download completed. 100% success."}));
  EXPECT_EQ(window.PanelText(icd::Panel::Status), "PIC16F877A: download completed");
  EXPECT_EQ(window.RecentFiles().Item(0), hex);
  EXPECT_TRUE(window.Idle());

  // Nothing programmed, nothing counted: a failed download, a failed ID
  // write (the download then never starts), a refused voltage warning.
  struct Case {
    std::string what, script;
    size_t downloads;
  };
  const Case cases[] = {
      {"download fails", "[DBG_DOWNLOAD_TO_TARGET]\nresult = 0\nerr = Lost the unit\n", 1},
      {"ID write fails", "[DBG_MODIFY_ROM]\nresult = 0\nerr = No room for the ID\n", 0},
      {"voltage refused", "[DBG_READ_VDD]\nvolts = 3.2\n", 0},
  };
  for (const Case& c : cases) {
    script.ClearLog();
    Unit("PIC16F877A", c.script);
    state.SetLowVoltageWarning(c.what == "voltage refused");
    state.SetProgramMode(false);
    windows.voltageYes = false;
    EXPECT_FALSE(window.DownloadFile(hex)) << c.what;
    EXPECT_EQ(Downloads(), c.downloads) << c.what;
    EXPECT_EQ(NextValue(hex), "101") << c.what;
    const std::string lines = testsupport::ReadFile(log);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << c.what;
    EXPECT_TRUE(window.Idle()) << c.what;
  }
  EXPECT_EQ(dialogs.log.back(), "ICD: Serial numbered");
  EXPECT_EQ(dialogs.log[dialogs.log.size() - 3], "ICD Error: Lost the unit");

  // A verification report: the unit was programmed, so the number counts.
  state.SetLowVoltageWarning(false);
  Unit("PIC16F877A", "[DBG_GET_VERIFICATION_RESULTS]\nreport = ROM 0001: 0C25 read 3FFF\n");
  EXPECT_FALSE(window.DownloadFile(hex));
  EXPECT_EQ(windows.log.back(), "verification: ROM 0001: 0C25 read 3FFF");
  EXPECT_EQ(NextValue(hex), "102");
  icd::SetErrorsToFile(true);
  EXPECT_FALSE(window.DownloadFile(hex));
  EXPECT_EQ(ErrorText(), "Verification errors\r\nAddress\tRead\tExpected\r\nROM 0001: 0C25 read 3FFF\r\n");
}

TEST_F(Download, TheCodesTargetAgainstTheAttachedOne) {
  // A COFF file of gplink names its part; a different detected part asks.
  const std::string source = dir.Write("prog.asm", "  processor 16f628a\n  org 0\n  goto 0\n  end\n");
  ASSERT_EQ(testsupport::RunCaptured({"gpasm", "-C", "-c", source, "-o", dir / "prog.o"}, ""), 0);
  ASSERT_EQ(testsupport::RunCaptured({"gplink", "-c", dir / "prog.o", "-o", dir / "prog.cof"}, ""), 0);
  dialogs.Button(2);  // No
  EXPECT_FALSE(window.DownloadFile(dir / "prog.cof"));
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD: The detected target name: PIC16F877A does not match the "
                                                  "code's target: PIC16F628A. Do you want to continue anyway?"});
  EXPECT_EQ(Downloads(), 0u);
  dialogs.Button(3);  // Yes
  EXPECT_TRUE(window.DownloadFile(dir / "prog.cof"));
  EXPECT_EQ(Downloads(), 1u);
  EXPECT_TRUE(Calls("vixmirelo DBG_MODIFY_ROM").empty()) << "no HEX header, no ID";

  // Parts that cannot be detected: the assignment is offered; No still
  // downloads, Yes forces the database's part, an unknown part is refused.
  struct Case {
    std::string part;
    int answer;
    std::string message, forced;
  };
  const Case cases[] = {
      {"PIC16F54", 2, "", ""},
      {"PIC16F54", 3, "", "vixmirelo DBG_FORCE_CHIP \"PIC16F54\""},
      {"PIC16F84", 3, "ICD: Code's target not valid", ""},
  };
  for (const Case& c : cases) {
    script.ClearLog();
    dialogs.log.clear();
    dialogs.Button(c.answer);
    EXPECT_TRUE(window.DownloadFile(Hex("", ";" + c.part + "\r\n"))) << c.part;
    EXPECT_EQ(dialogs.log[0],
              "ICD: The code's target cannot be automatically detected. Would you like to assign the "
              "device?");
    EXPECT_EQ(dialogs.log.size() > 1 ? dialogs.log[1] : "", c.message) << c.part;
    EXPECT_EQ(Calls("vixmirelo DBG_FORCE_CHIP"),
              c.forced.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.forced});
    EXPECT_TRUE(Calls("vixmirelo DBG_GET_TARGET_NAME").empty());
    EXPECT_EQ(window.PanelText(icd::Panel::Status), std::string(c.part) + ": download completed");
  }

  // The fixed-mode target: fast and no erase, nothing sent.
  script.ClearLog();
  Unit("MCP250XX");
  EXPECT_TRUE(window.DownloadFile(Hex("", ";MCP250XX\r\n")));
  EXPECT_EQ(window.PanelText(icd::Panel::EraseMode), "No Erase");
  EXPECT_EQ(window.PanelText(icd::Panel::ProgramMode), "Fast");
  EXPECT_TRUE(Calls("vixmirelo DBG_SET_ERASE_MODE").empty());

  // A file gone since it was chosen: its message, nothing sent.
  script.ClearLog();
  dialogs.log.clear();
  EXPECT_FALSE(window.DownloadFile(dir / "work/gone.hex"));
  ASSERT_EQ(dialogs.log.size(), 1u);
  EXPECT_NE(dialogs.log[0].find("gone.hex"), std::string::npos) << dialogs.log[0];
  EXPECT_TRUE(Calls("vixmirelo DBG_SET_BURN_MODE").empty());
}

TEST_F(Download, TwelveBitSerialNumbersAreTwelveBitReturnWords) {
  const std::string c = dir.Write("work/id.c",
                                  "#device PIC12F509\n"
                                  "const char serial[2] = {1, 2};\n"
                                  "#serialize(id=serial, next=\"4660\")\n"
                                  "void main() {\n  int i = serial[1];\n  while (1) ;\n}\n");
  ASSERT_EQ(testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", c}, dir / "vixc.txt"), 0)
      << testsupport::ReadFile(dir / "vixc.txt");
  kx::THexCommentInfo header;
  ASSERT_TRUE(header.LoadFromFile(dir / "work/id.hex"));
  Unit("PIC12F509");
  dialogs.Button(3);  // assign the device
  EXPECT_TRUE(window.DownloadFile(dir / "work/id.hex"));
  EXPECT_EQ(Calls("vixmirelo DBG_FORCE_CHIP"), std::vector<std::string>{"vixmirelo DBG_FORCE_CHIP \"PIC12F509\""});
  EXPECT_EQ(
      Calls("vixmirelo DBG_MODIFY_ROM"),
      std::vector<std::string>{"vixmirelo DBG_MODIFY_ROM " + std::to_string(header.StartAddress) + " 4 34081208"});
}

TEST_F(Download, TheProgressWindowAnswersCancel) {
  Unit("PIC16F877A", "[DBG_DOWNLOAD_TO_TARGET]\nprogress = 0,40,80,100\ncanCancel = 1\ncaption = Programming\n");
  bool cancelEnabled = false;
  windows.onProgressShown = [&](icd::TProgressView& progress) {
    cancelEnabled = progress.CancelEnabled();
    EXPECT_FALSE(progress.CanClose());
    progress.Cancel();
  };
  EXPECT_FALSE(window.DownloadFile(Hex("", ";PIC16F877A\r\n")));
  EXPECT_TRUE(cancelEnabled);
  const std::vector<std::string> progress = {windows.log.end() - 2, windows.log.end()};
  EXPECT_EQ(progress, (std::vector<std::string>{"progress: Programming", "progress hidden"}));
  EXPECT_EQ(dialogs.log.back(), "ICD Error: Canceled by the user");
  EXPECT_TRUE(icd::ProgressView().CanClose());

  Unit("PIC16F877A", "[DBG_DOWNLOAD_TO_TARGET]\nprogress = 0,100\ncanCancel = 0\n");
  windows.onProgressShown = [&](icd::TProgressView& p) { cancelEnabled = p.CancelEnabled(); };
  EXPECT_TRUE(window.DownloadFile(Hex("", ";PIC16F877A\r\n")));
  EXPECT_FALSE(cancelEnabled);
  EXPECT_EQ(icd::ProgressView().Label(), "100% complete");
  EXPECT_FALSE(icd::ProgressView().Visible());
}

TEST_F(Download, VoltageWarningsByUnitRevisionModeAndSupply) {
  struct Case {
    std::string unit;
    int revision;
    bool normal;
    double volts;
    bool disable;
    int warnings;
    bool vddRead;
  };
  const Case cases[] = {
      {"VIX Mirelo40 2.50", 2, true, 5.0, false, 1, false},     // bulk-erase warning only
      {"VIX Mirelo40 2.50", 2, false, 5.0, false, 2, false},    // and the fast-mode one
      {"VIX Mirelo40 2.50", 0x42, false, 5.0, true, 1, false},  // ticked: the second is not shown
      {"VIX Mirelo40 2.50", 3, false, 3.99, false, 2, true},    // a low supply
      {"VIX Mirelo40 2.50", 3, false, 4.00, false, 0, true},
      {"VIX Mirelo40 2.50", 3, true, 3.0, false, 0, false},  // normal mode needs no reading
      {"VIX Mirelo64 2.50", 2, false, 3.99, false, 2, true},
  };
  icd::TTargetLoader loader(icd::Drivers(), state);
  for (const Case& c : cases) {
    const std::string name =
        c.unit + " rev " + std::to_string(c.revision) + (c.normal ? " normal " : " fast ") + std::to_string(c.volts);
    state.SetLowVoltageWarning(true);
    state.SetProgramMode(c.normal);
    windows.voltageYes = true;
    windows.voltageDisable = c.disable;
    if (c.disable) dialogs.Button(3);  // Yes, turn them off
    windows.log.clear();
    script.ClearLog();
    Unit("PIC16F877A", "[DBG_READ_REVISION]\nrevision = " + std::to_string(c.revision) +
                           "\n[DBG_READ_VDD]\nvolts = " + std::to_string(c.volts) + "\n");
    EXPECT_TRUE(loader.CheckTargetVoltage(c.unit, "PIC16F877A")) << name;
    EXPECT_EQ(windows.log.size(), size_t(c.warnings)) << name;
    EXPECT_EQ(Calls("vixmirelo DBG_READ_VDD").size(), c.vddRead ? 1u : 0u) << name;
    if (c.volts == 3.99 && c.warnings == 2) {
      EXPECT_NE(windows.log[1].find("The current voltage level is: 3.99"), std::string::npos) << name;
    }
  }
  // No ends it; J-series targets and warnings off are never asked.
  state.SetLowVoltageWarning(true);
  state.SetProgramMode(false);
  windows.voltageYes = false;
  windows.voltageDisable = false;
  Unit("PIC16F877A", "[DBG_READ_REVISION]\nrevision = 2\n");
  EXPECT_FALSE(loader.CheckTargetVoltage("VIX Mirelo40", "PIC16F877A"));
  windows.log.clear();
  EXPECT_TRUE(loader.CheckTargetVoltage("VIX Mirelo40", "PIC18F46J50"));
  state.SetLowVoltageWarning(false);
  EXPECT_TRUE(loader.CheckTargetVoltage("VIX Mirelo40", "PIC16F877A"));
  EXPECT_TRUE(windows.log.empty());
  // A supply that cannot be read: the driver's text, no download.
  state.SetLowVoltageWarning(true);
  Unit("PIC16F877A", "[DBG_READ_VDD]\nresult = 0\nerr = No target power\n");
  EXPECT_FALSE(loader.CheckTargetVoltage("VIX Mirelo64", "PIC16F877A"));
  EXPECT_EQ(windows.log.back(), "special: ICD Error: No target power");
}

// A serial number whose counter cannot be rewritten (a read-only or full
// folder) would go into the next unit too: the download stops before
// anything is written, says why, and a batch run ends with 1. A counter or
// log that fails once the unit is programmed is reported the same way.
TEST_F(Download, ASerialNumberThatCannotBeCountedOnStopsTheDownload) {
  testsupport::SmallFileSystem disk(dir / "full", 16 * 1024);
  const std::string header = ";BURNTIME 2000,2001 BINARY NEXT=7 LOG=burn.log\r\n;PIC16F877A\r\n";
  const std::string hex = Hex("", header);
  const std::string log = dir / "work/burn.log";
  auto Batch = [&](const std::string& file) {
    icd::TStartupOptions options = icd::ParseCommandLine({"-T" + file, "PIC16F877A", "+L"});
    icd::TIcdProgram program(icd::Drivers(), state, options);
    state.ClearListeners();
    return icd::TIcdStartup(options, icd::Drivers(), program.StartupHooks(nullptr)).Run();
  };
  // The HEX file's folder is read-only: from the target's detection on,
  // no file can take its new text.
  auto ReadOnly = [this] {
    plat::SetFileFaultHook([this](plat::FileStep s) {
      return s == plat::FileStep::Rename && !Calls("vixmirelo DBG_GET_TARGET_NAME").empty() ? EROFS : 0;
    });
  };

  ReadOnly();
  script.ClearLog();
  EXPECT_FALSE(window.DownloadFile(hex));
  EXPECT_EQ(Calls("vixmirelo DBG_MODIFY_ROM").size() + Downloads(), 0u) << "nothing written to the unit";
  ASSERT_FALSE(windows.log.empty());
  EXPECT_EQ(windows.log.back(), "special: ICD Error: The serial number 7 cannot be counted on: Cannot replace " + hex +
                                    ": Read-only file system");
  EXPECT_EQ(NextValue(hex), "7");
  EXPECT_FALSE(plat::PathExists(log));
  script.ClearLog();
  EXPECT_EQ(Batch(hex), 1);
  EXPECT_EQ(Downloads(), 0u);
  EXPECT_NE(ErrorText().find("The serial number 7 cannot be counted on"), std::string::npos) << ErrorText();

  // Programmed, then the counter cannot be rewritten: said, and exit 1.
  plat::SetFileFaultHook([this](plat::FileStep s) { return s == plat::FileStep::Rename && Downloads() > 0 ? EROFS : 0; });
  EXPECT_EQ(Batch(hex), 1);
  EXPECT_EQ(Downloads(), 1u);
  EXPECT_NE(ErrorText().find("The serial number 7 was programmed but could not be counted on: Cannot replace " + hex),
            std::string::npos)
      << ErrorText();
  EXPECT_EQ(NextValue(hex), "7");
  plat::SetFileFaultHook(nullptr);

  // The HEX file on a full disk, run through the real file system.
  if (!disk.Mounted()) return;
  const std::string onDisk = disk.path() + "/t.hex";
  std::string error;
  ASSERT_TRUE(plat::WriteFileAtomically(onDisk, kRecords + header, error)) << error;
  disk.Fill();
  script.ClearLog();
  EXPECT_EQ(Batch(onDisk), 1);
  EXPECT_EQ(Batch(onDisk), 1);
  EXPECT_EQ(Downloads(), 0u) << "no unit gets serial 7 twice";
  EXPECT_NE(ErrorText().find("No space left on device"), std::string::npos) << ErrorText();
  EXPECT_EQ(testsupport::ReadFile(onDisk), kRecords + header);
}

// A burn log on a full disk (its own small file system in the HEX file's
// folder) is found out before the unit is programmed: two batch runs
// program nothing, the counter stays and the log gets no trace.
TEST_F(Download, ABurnLogOnAFullDiskStopsTheDownloadBeforeAnyWrite) {
  testsupport::SmallFileSystem disk(dir / "work/logs", 16 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
  const std::string hex = Hex("", ";BURNTIME 2000,2001 BINARY NEXT=7 LOG=logs/burn.log\r\n;PIC16F877A\r\n");
  disk.Fill();
  for (int run = 0; run < 2; ++run) {
    icd::TStartupOptions options = icd::ParseCommandLine({"-T" + hex, "PIC16F877A", "+L"});
    icd::TIcdProgram program(icd::Drivers(), state, options);
    state.ClearListeners();
    EXPECT_EQ(icd::TIcdStartup(options, icd::Drivers(), program.StartupHooks(nullptr)).Run(), 1);
  }
  EXPECT_EQ(Calls("vixmirelo DBG_MODIFY_ROM").size() + Downloads(), 0u) << "nothing written to the unit";
  EXPECT_NE(ErrorText().find("The serial number 7 cannot be counted on: Cannot write " + (dir / "work/logs/burn.log") +
                             ": No space left on device"),
            std::string::npos)
      << ErrorText();
  EXPECT_EQ(NextValue(hex), "7");
  EXPECT_FALSE(plat::PathExists(dir / "work/logs/burn.log"));
}

TEST_F(Download, ABatchRunProgramsRunsAndEndsWithTheOutcome) {
  const std::string hex = Hex("", ";BURNTIME 2000,2001 BINARY NEXT=\"7\" PROMPT=\"Serial?\"\r\n;PIC16F877A\r\n");
  auto Run = [&](std::vector<std::string> args) {
    icd::TStartupOptions options = icd::ParseCommandLine(args);
    icd::TIcdProgram program(icd::Drivers(), state, options);
    state.ClearListeners();
    return icd::TIcdStartup(options, icd::Drivers(), program.StartupHooks(nullptr)).Run();
  };
  // Nobody is asked in a batch run: the stored number is burnt, the prompt
  // is only said.
  windows.burnEntries = {"12"};
  EXPECT_EQ(Run({"-T" + hex, "PIC16F877A", "+L"}), 0);
  EXPECT_EQ(Calls("vixmirelo DBG_MODIFY_ROM").back(), "vixmirelo DBG_MODIFY_ROM 8192 4 07340034");
  EXPECT_EQ(windows.burnEntries.size(), 1u) << "no prompt was shown";
  EXPECT_EQ(Calls("vixmirelo DBG_RUN").size(), 1u) << "the target is started after the download";
  EXPECT_NE(std::find(windows.log.begin(), windows.log.end(), "status: ICD: The program should now be running"),
            windows.log.end());
  EXPECT_EQ(NextValue(hex), "8");

  // A stored number that does not fit needs a person: the error file says
  // why, the drivers are freed, exit code 1, nothing programmed or counted.
  const std::string tooBig = Hex("", ";BURNTIME 2000,2001 BINARY NEXT=\"100000\" PROMPT=\"Serial?\"\r\n;PIC16F877A\r\n");
  script.ClearLog();
  EXPECT_EQ(Run({"-T" + tooBig, "PIC16F877A", "+L"}), 1);
  EXPECT_NE(ErrorText().find("was not programmed: Serial? (batch run: nobody to ask)"), std::string::npos)
      << ErrorText();
  EXPECT_FALSE(icd::Drivers().IsLoaded(icd::kUsbDriver));
  EXPECT_EQ(Calls("vixmirelo DBG_DOWNLOAD_TO_TARGET").size(), 0u);
  EXPECT_EQ(NextValue(tooBig), "100000");
}

}  // namespace
