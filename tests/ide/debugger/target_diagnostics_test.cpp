// What the IDE and the control program show about a target connection,
// without windows: the verification report's pages, the hexadecimal reader,
// the troubleshooting wizard on a scripted driver, the driver-warning
// setting, and the "Start Connection" choice on the fake driver.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "connection_choice.h"
#include "dbg_proxy.h"
#include "fakedriver/fake_driver_files.h"
#include "platform/ini_file.h"
#include "scripted_dialogs.h"
#include "session_stub.h"
#include "target_diagnostics.h"
#include "temp_dir.h"
#include "verification_report.h"

namespace {

using targetdiag::ParseVerificationReport;
using targetdiag::TTargetDiagnostics;
using targetdiag::VerificationReport;

// Makes `count` report rows of address, actual word and expected word, each field ended by a tab.
// Addresses count up in decimal from 0100, so row 198 has the address 0298.
std::string ProgramLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "0" + std::to_string(100 + i) + "\t3FFF\t0C05\t\n";
  return text;
}

TEST(VerificationReportPages, LinesBeyondTheShownOnesEndInOneMarker) {
  // The empty line ends the program section and starts the data section. A section keeps at most
  // 200 entries: of these 250 rows the first 199 stay, up to 0298, and the 200th entry is the
  // marker.
  const VerificationReport report = ParseVerificationReport(ProgramLines(250) + "\n0010\t01\t02\t\n0011\t03\t04\t\n");
  ASSERT_EQ(report.program.size(), 200u);
  EXPECT_EQ(report.program[198].address, "0298");
  EXPECT_EQ(report.program[199].address, "****");
  EXPECT_EQ(report.program[199].note, "Additional verification errors not shown");
  ASSERT_EQ(report.data.size(), 2u) << "each section counts apart";
  EXPECT_EQ(report.data[1].expected, "04");
  // Both sections have rows here, and the program page is the one opened.
  EXPECT_EQ(report.ActivePage(), VerificationReport::kProgramPage);
  // The two sides of the limit: 199 rows all stay and get no marker, while with 200 the last row
  // already gives its place to the marker.
  EXPECT_EQ(ParseVerificationReport(ProgramLines(199)).program.size(), 199u);
  EXPECT_EQ(ParseVerificationReport(ProgramLines(200)).program.back().address, "****");
}

TEST(VerificationReportPages, ConfigurationGroupsPairTheFuseNames) {
  // The two leading newlines leave the program and data sections empty. The configuration rows
  // follow, then an empty line, then two lines of fuse names: the actual ones first, the expected
  // ones second. Names are paired by position, so XT meets HS and PUT meets nothing.
  const VerificationReport report =
      ParseVerificationReport("\n\n2007\t3FF9\t3FFA\t\n2008\t3FFF\t3FFF\t\nXT\tNOWDT\nHS\tNOWDT\tPUT\n");
  EXPECT_TRUE(report.program.empty());
  EXPECT_TRUE(report.data.empty());
  EXPECT_EQ(report.ActivePage(), VerificationReport::kFusePage);
  // The words of one column are joined over all rows with a space after each, the last one
  // included.
  EXPECT_EQ(report.actualFuses, "3FF9 3FFF ");
  EXPECT_EQ(report.expectedFuses, "3FFA 3FFF ");
  ASSERT_EQ(report.fuses.size(), 3u);
  EXPECT_TRUE(report.fuses[0].Differs()) << "XT against HS: red";
  EXPECT_FALSE(report.fuses[1].Differs()) << "NOWDT against NOWDT: black";
  EXPECT_EQ(report.fuses[2].actual, "") << "more expected names than actual ones";
  EXPECT_EQ(report.fuses[2].expected, "PUT");
}

TEST(VerificationReportPages, DamagedReportsShowWhatTheyCan) {
  EXPECT_TRUE(ParseVerificationReport("").Empty());
  // The text stops inside the second field, with no tab or newline after it. The row is still
  // kept, with the missing field empty.
  const VerificationReport cut = ParseVerificationReport("0010\t3F");
  ASSERT_EQ(cut.program.size(), 1u);
  EXPECT_EQ(cut.program[0].actual, "3F");
  EXPECT_EQ(cut.program[0].expected, "");
  // Here the cut comes before the expected word and the fuse names, so the one word read is shown
  // and no pairs are made.
  const VerificationReport half = ParseVerificationReport("\n\n2007\t3FF9");
  EXPECT_EQ(half.actualFuses, "3FF9 ");
  EXPECT_TRUE(half.fuses.empty());
  std::string huge;
  // Rows ending in CR LF are counted like the others, and a very long report still stops at 200
  // entries.
  for (int i = 0; i < 100000; ++i) huge += "0000\t00\t00\t\r\n";
  EXPECT_EQ(ParseVerificationReport(huge).program.size(), 200u);
}

TEST(VerificationReportPages, HexTextAfterX) {
  // With an x in the text, the digits after it are read: "Version x1A" gives 1 * 16 + 10 = 26.
  // Without one the whole text is read, blanks around it ignored. No digits, or a character that
  // is not hexadecimal, gives -1.
  struct Row {
    const char* text;
    long long value;
  } rows[] = {{"0x1F", 31}, {"1g", -1}, {" 3fff ", 0x3FFF}, {"Version x1A", 26}, {"", -1}, {"0x", -1}};
  for (const Row& row : rows) EXPECT_EQ(targetdiag::HexTextAfterX(row.text), row.value) << row.text;
}

// A unit that answers the wizard from a script and logs each call.
class DriverStub : public targetdiag::ITargetDriver {
 public:
  bool ReadVdd(uint8_t, double& v, std::string& err) override { return Answer("vdd", err, [&] { v = volts; }); }
  bool SetProgrammingVoltage(bool on, std::string& err) override {
    return Answer(on ? "vpp on" : "vpp off", err, [] {});
  }
  bool Set18FJChip(bool on, std::string& err) override { return Answer(on ? "J on" : "J off", err, [] {}); }
  bool GetDeviceId(uint8_t families, std::string& text, std::string& err) override {
    // Runs before the call is logged or answered, so a test can press a wizard button while the
    // wizard is still waiting for this read.
    if (onRead) onRead();
    return Answer("id " + std::to_string(families), err, [&] { text = id; });
  }
  std::vector<std::string> calls;
  double volts = 5;
  // `refuse` is compared with the logged text, so it must be spelled as in the log, such as "vpp
  // on" or "id 2". Left empty it matches no call, and all of them succeed.
  std::string id, refuse;  // the call that fails
  std::function<void()> onRead;

 private:
  // The common path of the driver calls. The call is logged before it is refused, so refused calls
  // count in `calls` too. `out` runs on success only: after a refusal the caller's output variable
  // is untouched.
  bool Answer(const std::string& call, std::string& err, const std::function<void()>& out) {
    calls.push_back(call);
    if (call == refuse) {
      err = "Cannot perform command";
      return false;
    }
    out();
    return true;
  }
};

class Diagnostics : public dbgtest::InstallRoot {
 protected:
  void SetUp() override {
    InstallRoot::SetUp();
    kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
    // This memory is not a member of the wizard and outlasts a test, so the part and record an
    // earlier test left there are cleared before the wizard opens.
    targetdiag::DiagnosticsMemory() = {};
    wizard.Open();
  }
  // Plays the user picking a part: CheckSupport asks the wizard's first callback for a name, and
  // that callback returns `chosen`. The name must therefore be set before the call.
  void Choose(const std::string& part) {
    chosen = part;
    wizard.CheckSupport();
  }
  DriverStub driver;
  std::string chosen;
  std::vector<uint8_t> asked;
  // Members are built in the order declared, and `pictures` comes after the wizard. The callbacks
  // may be stored by the wizard's constructor, but the picture one must not be called from it.
  TTargetDiagnostics wizard{driver,
                            [this](uint8_t families) {
                              asked.push_back(families);
                              return chosen;
                            },
                            [this](const std::string& file) { pictures.push_back(file); }};
  std::vector<std::string> pictures;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(Diagnostics, SupplyVoltageFromTwoVoltsIsGood) {
  EXPECT_EQ(wizard.vddMemo, std::vector<std::string>{"Click on the button to read target VDD"});
  driver.volts = 2.0;
  wizard.ReadVdd();
  EXPECT_EQ(wizard.voltageLabel, "Target Vdd = 2.00");
  EXPECT_EQ(wizard.vddMemo[0], "Target vdd is good.");
  // Just under the limit of 2.0, and rounded to 1.99 in the label; a value such as 1.996 would be
  // shown as 2.00.
  driver.volts = 1.994;
  wizard.ReadVdd();
  EXPECT_EQ(wizard.voltageLabel, "Target Vdd = 1.99");
  EXPECT_EQ(wizard.vddMemo.size(), 3u);
  driver.refuse = "vdd";
  wizard.ReadVdd();
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD Error: Cannot perform command"});
  EXPECT_EQ(wizard.voltageLabel, "Target Vdd = 1.99") << "the page stays as it was";
}

TEST_F(Diagnostics, ThePartDecidesTheReadAndTheProgrammingVoltage) {
  Choose("PIC12F508");
  // The chooser's mask has one bit for each family: 1 + 2 + 8 + 64 = 0x4B.
  EXPECT_EQ(asked, std::vector<uint8_t>{0x4B}) << "families 0, 1, 3 and 6";
  EXPECT_FALSE(wizard.readEnabled) << "mask 0";
  EXPECT_EQ(wizard.idMemo, std::vector<std::string>{"This chip has no device id."});
  EXPECT_TRUE(wizard.vppEnabled);
  EXPECT_NE(wizard.supportMemo[0].find("/devices.php?page=icddevices  for an updated list."), std::string::npos);

  Choose("PIC16F877A");
  EXPECT_TRUE(wizard.readEnabled);
  EXPECT_EQ(wizard.expectedIdLabel, "Expected value: Device ID = 0x0E20 Mask = 0x3FF0");

  Choose("PIC16F99Q");  // mistyped: no part of the database
  EXPECT_FALSE(wizard.readEnabled);
  EXPECT_EQ(wizard.idMemo, std::vector<std::string>{"PIC16F99Q: unknown part"});

  Choose("PIC24FJ64GA002");
  EXPECT_FALSE(wizard.vppEnabled) << "a J part";
  EXPECT_EQ(wizard.vppMemo, std::vector<std::string>{"The J series chips use a different program entry method."});
  driver.id = "DSPIC=0447/00\r\nRevision=03";
  wizard.ReadDeviceId();
  // The log holds these two calls alone, so choosing the four parts sent nothing to the driver.
  // For a J part the mode is switched on before the ID is read.
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"J on", "id 16"}));
}

TEST_F(Diagnostics, DeviceIdVerdicts) {
  struct Row {
    uint8_t family;
    // The mask is applied to the value read before comparing: 0x0D41 & 0xFFE0 = 0x0D40 matches,
    // 0x0D60 & 0xFFE0 = 0x0D60 does not. Which value counts as invalid depends on the family: 3FFF
    // for family 1, FFFF for family 3, where 3FFF is an ordinary mismatch.
    uint16_t id, mask;
    std::string reply, memo;
    // The argument the driver must receive. It is not the chooser's mask: family 3 is bit value 8
    // there but is read with 4.
    uint8_t families;
  } rows[] = {
      {1, 0x0D40, 0xFFE0, "PIC16=0D41", "The device ID read match the device ID for the selected target chip.", 2},
      {1, 0x0D40, 0xFFE0, "PIC16=0D60", "The device ID read does not match", 2},
      {1, 0x0D40, 0xFFE0, "PIC16=3FFF", "The device ID read is not a valid device id", 2},
      {3, 0x0420, 0xFFE0, "PIC18=FFFF", "The device ID read is not a valid device id", 4},
      {3, 0x0420, 0xFFE0, "PIC18=3FFF", "The device ID read does not match", 4},
      {1, 0x0D40, 0xFFE0, "nonsense", "The device ID read does not match", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reply);
    targetdiag::TDiagnosticsMemory& memory = targetdiag::DiagnosticsMemory();
    // The record is filled in directly, without CheckSupport, so a row can pair any ID with any
    // mask.
    memory.partName = "PART";
    memory.record.SetU8(kx::chip::kFamily, row.family);
    memory.record.SetU16(kx::chip::kHwDeviceId, row.id);
    memory.record.SetU16(kx::chip::kHwMask, row.mask);
    driver.id = row.reply;
    driver.calls.clear();
    wizard.ReadDeviceId();
    EXPECT_EQ(wizard.readResult, row.reply);
    ASSERT_FALSE(wizard.idMemo.empty());
    // Only the start is compared, because the wizard's text may go on after it.
    EXPECT_EQ(wizard.idMemo[0].substr(0, row.memo.size()), row.memo);
    EXPECT_EQ(driver.calls, std::vector<std::string>{"id " + std::to_string(row.families)});
  }
  driver.refuse = "id 2";
  targetdiag::DiagnosticsMemory().record.SetU8(kx::chip::kFamily, 1);
  wizard.ReadDeviceId();
  // Unlike the voltage page, which keeps its last value after a refusal, this one drops the
  // earlier reply.
  EXPECT_EQ(wizard.readResult, "");
  EXPECT_EQ(wizard.idMemo, std::vector<std::string>{"The device ID could not be read."});
}

TEST_F(Diagnostics, ProgrammingVoltageTogglesByTheCaption) {
  wizard.ToggleVpp();
  EXPECT_EQ(wizard.vppCaption, "Stop");
  EXPECT_EQ(wizard.vppMemo[0], "Now generating VPP(>10V) on MCLR pin on the target.Click on the same button to stop.");
  wizard.ToggleVpp();
  EXPECT_EQ(wizard.vppCaption, TTargetDiagnostics::kVppCaption);
  EXPECT_NE(wizard.vppMemo[1].find(" to repair/replace the unit."), std::string::npos);
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"vpp on", "vpp off"}));
  // When switching on is refused the caption must not change to Stop, or it would announce a
  // voltage that was never generated.
  driver.refuse = "vpp on";
  wizard.ToggleVpp();
  EXPECT_EQ(wizard.vppCaption, TTargetDiagnostics::kVppCaption);
  EXPECT_EQ(dialogs.log.size(), 1u);
  // A device id read (the id page, the signal check) ends with the voltage
  // off: the VPP page says so.
  driver.refuse.clear();
  // Switches the voltage on again, so that the read below has something to end.
  wizard.ToggleVpp();
  targetdiag::DiagnosticsMemory().record.SetU8(kx::chip::kFamily, 1);
  wizard.ReadDeviceId();
  EXPECT_EQ(wizard.vppCaption, TTargetDiagnostics::kVppCaption);
  EXPECT_EQ(wizard.vppMemo,
            std::vector<std::string>{
                "VPP is off: reading the device ID switched it off. Click the button to generate it again."});
}

// The picture the signal check opens is installed: a bitmap of our own.
TEST(SignalPicture, IsInstalledBesideThePrograms) {
  const std::string bitmap = testsupport::ReadFile(SUITE_ROOT_DIR "/ICDSignals.bmp");
  // A bitmap's file header takes 14 bytes and its usual info header 40, so a file above 54 bytes
  // has something after them. The assertion also keeps the access to byte 28 below in range.
  ASSERT_GT(bitmap.size(), 54u);
  EXPECT_EQ(bitmap.substr(0, 2), "BM");
  EXPECT_EQ(uint8_t(bitmap[28]), 24) << "bits a pixel";
}

TEST_F(Diagnostics, SignalLoopEndsWithTheSecondPressOrTheFirstRefusal) {
  targetdiag::DiagnosticsMemory().record.SetU8(kx::chip::kFamily, 1);
  wizard.ReadDeviceId();
  driver.calls.clear();
  int reads = 0;
  // The second press comes while the unit drives the lines, inside a read.
  driver.onRead = [&] {
    // The inner press only asks the running loop to stop. The third read still finishes, no fourth
    // one follows, and the outer ToggleSignals then returns. Without this press nothing would end
    // the loop, as the driver refuses nothing yet.
    if (++reads == 3) wizard.ToggleSignals();
  };
  wizard.ToggleSignals();
  EXPECT_EQ(reads, 3);
  EXPECT_EQ(wizard.signalCaption, TTargetDiagnostics::kSignalCaption);
  // Two presses, one picture: the press that stops the loop does not open it again.
  EXPECT_EQ(pictures, std::vector<std::string>{targetdiag::SignalPictureFile()});
  EXPECT_NE(wizard.signalMemo[0].find("If there are no signals on either of the lines the ICD unit is bad."),
            std::string::npos);

  // With no second press coming, only the refusal can end the loop this time.
  driver.onRead = nullptr;
  driver.refuse = "id 2";
  driver.calls.clear();
  wizard.ToggleSignals();
  EXPECT_EQ(driver.calls.size(), 1u) << "the first refused read ends the loop";
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD Error: Cannot perform command"});
}

TEST_F(Diagnostics, NextFromTheIdPageExplainsTheSignals) {
  for (int i = 0; i < 4; ++i) wizard.Next();
  EXPECT_EQ(wizard.Page(), 4);
  // The text is set on entering page 5, not before. A further Next stays on that last page.
  EXPECT_TRUE(wizard.signalMemo.empty());
  wizard.Next();
  EXPECT_EQ(wizard.Page(), 5);
  EXPECT_EQ(wizard.signalMemo[0], "Generating signal on clk and data. Click the same button to stop.");
  wizard.Next();
  EXPECT_EQ(wizard.Page(), 5);
  wizard.Back();
  EXPECT_EQ(wizard.Page(), 4);
}

TEST_F(Diagnostics, DriverWarningsFollowTheirSetting) {
  EXPECT_TRUE(targetdiag::DriverWarningsOn());
  // Written in capitals to show that the setting is read without regard to case; Finish below
  // writes it in small letters.
  plat::IniFile(Settings()).WriteString("ICD-WARNINGS", "warnings", "OFF");
  EXPECT_FALSE(targetdiag::TDriverWarning("Switch the oscillator?", "ICD Warning").ShouldShow());
  const targetdiag::TDriverWarning warning("Switch the oscillator?", "ICD Warning");
  // The result and the setting go together in these two calls: 0 comes with the warnings turned
  // off, 1 with them turned on again.
  EXPECT_EQ(warning.Finish(true, false), 0);
  EXPECT_EQ(plat::IniFile(Settings()).ReadString("ICD-WARNINGS", "warnings", ""), "off");
  EXPECT_EQ(warning.Finish(false, true), 1);
  EXPECT_TRUE(targetdiag::DriverWarningsOn());
}

class StartConnection : public dbgtest::InstallRoot {
 protected:
  void SetUp() override {
    InstallRoot::SetUp();
    // The proxy needs the path of the installed fake driver, which exists only after the base
    // class's SetUp. That is why it is a pointer filled here.
    proxy = std::make_unique<dbg::TDbgProxy>(testsupport::InstallFakeDriver(dll, "vixmirelo"));
  }
  testsupport::FakeDriverScript script{dir / "script.txt"};
  std::unique_ptr<dbg::TDbgProxy> proxy;
  dbg::TConnectionChoice choice;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(StartConnection, UnitsAreListedWithTheirIndexAndTheChoiceIsWritten) {
  // Each device is a name and a serial number, and the serial is not shown. The suffix is the
  // position in the whole list, counted from 0 and left out for the first: the second VIX ICD-U64
  // is third in the list, hence -2.
  script.Set("[DBG_GET_DEVICE_INFO]\ndevice = VIX ICD-U64;MI000001\ndevice = Serial Cable;FT000002\n"
             "device = VIX ICD-U64;MI000003\n");
  choice.ListUnits(*proxy);
  EXPECT_EQ(choice.Ports(), (std::vector<std::string>{"VIX ICD-U64", "Serial Cable-1", "VIX ICD-U64-2"}));
  EXPECT_TRUE(choice.ConnectEnabled());
  // An attached unit has a fixed rate the user cannot edit, while a COM port, in small letters
  // too, starts at 115200 and can be changed.
  const auto unit = dbg::TConnectionChoice::BaudFor("VIX ICD-U64-2");
  EXPECT_FALSE(unit.enabled);
  EXPECT_FALSE(unit.pickOnly);
  EXPECT_EQ(unit.text, "250000");
  const auto com = dbg::TConnectionChoice::BaudFor("com3");
  EXPECT_TRUE(com.enabled);
  EXPECT_EQ(com.text, "115200");

  ASSERT_TRUE(choice.Connect("VIX ICD-U64-2", unit.text));
  const plat::IniFile settings(Settings());
  // The port is stored with its index suffix, which tells two units of the same name apart.
  EXPECT_EQ(settings.ReadString("VOZ-UZA", "PORT", ""), "VIX ICD-U64-2");
  EXPECT_EQ(settings.ReadString("VOZ-UZA", "BAUD_RATE", ""), "250000");
}

TEST_F(StartConnection, ABadBaudOrPortWritesNothing) {
  choice.ListUnits(*proxy);
  EXPECT_FALSE(choice.ConnectEnabled()) << "no attached unit: only Abort";
  EXPECT_FALSE(choice.Connect("VIX ICD-U64", "fast"));
  EXPECT_FALSE(choice.Connect("", "9600"));
  // The COM prefix is taken off before the number is checked, so the message quotes just 'xy'.
  EXPECT_FALSE(choice.Connect("COMxy", "9600"));
  EXPECT_EQ(dialogs.log, (std::vector<std::string>{"Start Connection: Invalid Baud Rate",
                                                   "Start Connection: '' is not a valid port number",
                                                   "Start Connection: 'xy' is not a valid port number"}));
  EXPECT_FALSE(plat::IniFile(Settings()).SectionExists("VOZ-UZA"));
  // Connect does not depend on the listed units: a COM port with a two-digit number is accepted
  // even though none is attached. It comes after the check above because a successful Connect
  // writes that section.
  EXPECT_TRUE(choice.Connect("COM12", "115200"));
}

}  // namespace
