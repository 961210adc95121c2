// The connection search on the fake drivers, its dialogs answered by script:
// the serial and USB paths, the saved choices, Retry, unit names, the
// identification of a new unit against a fake sysfs tree, the record it
// fills and what it leaves in tesk.ini and caldra.ini.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "bad_database.h"
#include "connection.h"
#include "dbg_proxy.h"
#include "debug_configure.h"
#include "driverbinding.h"
#include "icd_fixture.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "session_stub.h"
#include "usbsetup.h"

namespace {

using icd::Tconnectioninfo;
using icdtest::TaskAnswer;

// Two units' worth of option lines; ports 3 and 5 present.
const char* const kUnit =
    "[DBG_GET_OPTIONS]\n"
    "line = Baud Rate;I;;57600;Speed\n"
    "line = ICD F/W;SR;;Vix 2.50;The version of the firmware\n"
    "line = Processor;SR;;PIC16F877A;The target\n"
    "[DBG_GET_SUPPORTED_TARGETS]\nfamilies = 6\nrawBits = 3\n"
    "[DBG_IS_PORT_AVALIBLE]\nresult = 0\n"
    "[DBG_IS_PORT_AVALIBLE 3]\nresult = 1\n"
    "[DBG_IS_PORT_AVALIBLE 5]\nresult = 1\n"
    "[DBG_GET_DEVICE_INFO]\ndevice = VIX Mirelo64;MI0001\n";

const char* const kTwoUnits =
    "[vixmirelo:DBG_GET_DEVICE_INFO]\ndevice = VIX Mirelo64;MI0001\ndevice = VIX Mirelo40;MI0002\n";

class Connection : public icdtest::IcdFixture {
 protected:
  Connection() {
    InstallDriver("vixicd");
    InstallDriver("vixmirelo");
    InstallDatabase();
    script.Set(kUnit);
    icd::SetUsbDeviceRoot(dir.MakeDir("sys"));
  }
  ~Connection() override { icd::SetUsbDeviceRoot("/sys/bus/usb/devices"); }
  // `extraScript` takes its answers from sections named after the library
  // ("vixmirelo:DBG_GET_DEVICE_INFO"), which win over the unit's plain ones.
  Tconnectioninfo Run(const std::string& request, const std::string& extraScript = "") {
    script.Set(std::string(kUnit) + extraScript);
    Tconnectioninfo info;
    search.RunConnection(request, info);
    return info;
  }
  plat::IniFile Settings() const { return plat::IniFile(kx::GetSettingsFileName()); }
  void Save(const std::string& section, const std::string& key, const std::string& value) {
    plat::IniFile(kx::GetSettingsFileName()).WriteString(section, key, value);
  }
  // A USB device of the bridge's vendor in the fake sysfs tree.
  void Plug(const std::string& id, const std::string& serial) {
    dir.Write("sys/" + id + "/idVendor", "0403\n");
    dir.Write("sys/" + id + "/idProduct", "f9d0\n");
    dir.Write("sys/" + id + "/serial", serial + "\n");
  }
  std::vector<std::string> EstablishCalls() {
    std::vector<std::string> opened;
    for (const std::string& line : Calls())
      if (line.find("DBG_ESTABLISH_COMMUNICATION1") != std::string::npos)
        opened.push_back(line.substr(0, line.find(' ')));
    return opened;
  }

  icd::TConnectionSearch search{icd::Drivers()};
};

TEST_F(Connection, TheSerialPathAsksForWhatIsMissingAndSavesWhatConnected) {
  // A saved port that has gone: the silent attempt gives up, dialog 111 asks.
  Save("CALDRA-DEBUGGER", "ICD-KIND", "0");
  Save("RAZ-AZERID", "PORT", "COM7");
  windows.taskAnswers = {TaskAnswer{"OK", 1}};
  Tconnectioninfo info = Run("");
  EXPECT_EQ(windows.Tasks(), std::vector<std::string>{"task 111: Can not open COM7 [COM3, COM5]"});
  ASSERT_TRUE(info.Connected);
  EXPECT_EQ(info.PortName, "COM5");
  EXPECT_EQ(Settings().ReadString("RAZ-AZERID", "PORT", ""), "COM5");
  EXPECT_EQ(Settings().ReadString("RAZ-AZERID", "BAUD_RATE", ""), "57600") << "the section of DBG_NAME \"RAZ-Azerid\"";
  EXPECT_EQ(Settings().ReadString("CALDRA-DEBUGGER", "ICD-KIND", ""), "0");
  EXPECT_EQ(EstablishCalls(), std::vector<std::string>{"vixicd"});
  // The driver's configuration launcher reads the choice back from here.
  const plat::IniFile caldra(icd::CaldraIniPath());
  EXPECT_EQ(caldra.ReadInteger("CONNECTION", "Port", 0), 5);
  EXPECT_EQ(caldra.ReadInteger("CONNECTION", "Baud", 0), 57600);

  // "+S": dialog 110 lists COM3 and COM5; the second item connects to COM5.
  windows.log.clear();
  script.ClearLog();
  windows.taskAnswers = {TaskAnswer{"OK", 1}};
  info = Run("COM*");
  EXPECT_EQ(windows.Tasks(), std::vector<std::string>{"task 110: Select communications port [COM3, COM5]"});
  EXPECT_EQ(info.PortSpec, "COM5");
  EXPECT_EQ(Calls("vixicd DBG_ESTABLISH_COMMUNICATION1").size(), 1u);

  // "?" skips the silent attempts and asks for the kind first.
  windows.log.clear();
  windows.taskAnswers = {TaskAnswer{"OK", 1}, TaskAnswer{"OK", 0}};
  info = Run("?");
  EXPECT_EQ(windows.Tasks(),
            (std::vector<std::string>{
                "task 100: How is your device programmer connected to the PC [USB Port, COM Port (RS-232)]",
                "task 110: Select communications port [COM3, COM5]"}));
  EXPECT_EQ(info.PortName, "COM3");

  // Cancel ends the search without a connection.
  windows.log.clear();
  info = Run("?");
  EXPECT_FALSE(info.Connected);
  EXPECT_FALSE(icd::ConnectionInfo().Connected);
}

TEST_F(Connection, RetryAfterAFailedOpeningTriesAgain) {
  struct Case {
    std::string request, dialog;
  };
  for (const Case& c : {Case{"COM3", "task 112: Can not connect to device programmer"},
                        Case{"USB*", "task 122: Can not connect to device programmer"}}) {
    windows.log.clear();
    script.ClearLog();
    windows.taskAnswers = {TaskAnswer{"Retry"}};
    Tconnectioninfo info =
        Run(c.request, "[DBG_ESTABLISH_COMMUNICATION1]\nresult#1 = 0\nerr#1 = No response from icd\n");
    EXPECT_EQ(windows.Tasks(), std::vector<std::string>{c.dialog}) << c.request;
    EXPECT_TRUE(info.Connected) << c.request;
    EXPECT_EQ(EstablishCalls().size(), 2u) << c.request;
    EXPECT_TRUE(info.ErrorText.empty());
  }
  // Cancel there gives up.
  windows.log.clear();
  Tconnectioninfo info = Run("COM3", "[DBG_ESTABLISH_COMMUNICATION1]\nresult = 0\nerr = No response from icd\n");
  EXPECT_FALSE(info.Connected);
  EXPECT_EQ(windows.Tasks().size(), 1u);
}

TEST_F(Connection, UsbUnitsAreChosenByListAndNamedOnce) {
  // One unit: no list, no name; the silent attempt connects.
  Tconnectioninfo info = Run("");
  EXPECT_TRUE(info.Connected);
  EXPECT_EQ(info.PortName, "USB#MI0001");
  EXPECT_TRUE(windows.Tasks().empty());
  EXPECT_TRUE(dialogs.log.empty());
  EXPECT_EQ(Settings().ReadString("CALDRA-DEBUGGER", "ICD-KIND", ""), "1");
  EXPECT_EQ(Settings().ReadString("VOZ-UZA", "PORT", ""), "USB#MI0001");
  EXPECT_FALSE(plat::FileExists(icd::CaldraIniPath())) << "only serial connections leave caldra.ini";

  // Two units: the list; a name without a character to keep is refused,
  // then "bench-1" is kept upper-cased and used for the port.
  windows.log.clear();
  windows.taskAnswers = {TaskAnswer{"OK", 1}, TaskAnswer{"OK"}};
  dialogs.Text("??");
  dialogs.Button(0);
  dialogs.Text("bench-1");
  info = Run("USB*", kTwoUnits);
  EXPECT_EQ(windows.Tasks(), (std::vector<std::string>{"task 120: Select Programmer [VIX Mirelo64 (MI0001), VIX "
                                                       "Mirelo40 (MI0002)]",
                                                       "task 121: "}));
  ASSERT_EQ(dialogs.log.size(), 3u);
  EXPECT_EQ(dialogs.log[0], "input: Please enter a name for this device:");
  EXPECT_EQ(Settings().ReadString("VOZ-UZA", "SNMI0002", ""), "BENCH-1");
  EXPECT_EQ(info.PortName, "USB#BENCH-1");
  EXPECT_EQ(Settings().ReadString("VOZ-UZA", "PORT", ""), "USB#BENCH-1");

  // Named once: the list shows the name and asks no more.
  windows.log.clear();
  dialogs.log.clear();
  windows.taskAnswers = {TaskAnswer{"OK", 1}, TaskAnswer{"OK"}};
  info = Run("USB*", kTwoUnits);
  EXPECT_EQ(windows.Tasks()[0], "task 120: Select Programmer [VIX Mirelo64 (MI0001), VIX Mirelo40 (BENCH-1)]");
  EXPECT_TRUE(dialogs.log.empty());
  EXPECT_EQ(info.PortName, "USB#BENCH-1");
}

TEST_F(Connection, ANewUnitIsIdentifiedByWhatAppearsWhenItIsPluggedIn) {
  dir.Write("suite/udev/60-vix-debuggers.rules", "SUBSYSTEM==\"usb\"\n");
  Plug("1-1", "OLD");
  const std::string noUnit = "[vixmirelo:DBG_GET_DEVICE_INFO]\ncount = 0\n";
  struct Case {
    int appearing;
    std::vector<std::string> tail;
  };
  const Case cases[] = {
      {0, {"task 143: No new device was found"}},
      {1,
       {"task 145: Attempting to identify device", "task Device Properties: 1-2",
        "task 145: Attempting to identify device", "task 140: Attempting to identify device - UNPLUG"}},
      {2, {"task 144: Unable to identify the device"}},
  };
  for (const Case& c : cases) {
    windows.log.clear();
    std::vector<std::string> plugged;
    windows.taskAnswers = {TaskAnswer{"OK"}, TaskAnswer{"OK", -1, [&] {
                                                          for (int i = 0; i < c.appearing; ++i) {
                                                            plugged.push_back("1-" + std::to_string(i + 2));
                                                            Plug(plugged.back(), "NEW" + std::to_string(i));
                                                          }
                                                        }}};
    if (c.appearing == 1) {
      windows.taskAnswers.push_back(TaskAnswer{"Retry"});
      windows.taskAnswers.push_back(TaskAnswer{"OK"});
      windows.taskAnswers.push_back(TaskAnswer{"OK"});
    }
    const uint64_t before = icdtest::hostClock.NowMs();
    EXPECT_FALSE(Run("USB*", noUnit).Connected);
    EXPECT_GE(icdtest::hostClock.NowMs() - before, 3000u) << "three seconds after the plug-in";
    std::vector<std::string> expected = {"task 140: Attempting to identify device - UNPLUG",
                                         "task 141: Attempting to identify device - PLUG IN"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(windows.Tasks(), expected) << c.appearing;
    if (c.appearing == 2) {
      EXPECT_EQ(windows.lastDetails.back(), "  1-3  VID_0403&PID_f9d0  NEW1");
    }
    for (const std::string& id : plugged) std::filesystem::remove_all(dir / ("sys/" + id));
  }
}

TEST_F(Connection, TheRecordFollowsTheDriversOptionLines) {
  struct Case {
    std::string firmware;
    uint8_t state;
    bool production, newGeneration;
    int speed;
  };
  const Case cases[] = {
      {"Vix 2.50", icd::kMakerFirmware, false, true, 57600},
      {"VIX 1.30", icd::kMakerFirmware, false, false, 57600},
      {"VIX BREVAN 1.0", icd::kMakerFirmware, true, false, 57600},
      {"MICROCHIP 6.40", icd::kMicrochipFirmware, false, false, 57600},
      {"Unknown", icd::kReloadFirmware, false, false, 19200},
      {"Unknownnew", icd::kReloadFirmware, false, true, 19200},
  };
  for (const Case& c : cases) {
    Tconnectioninfo info;
    icd::ReadConnectionOptions({"Baud Rate;I;;57600;Speed", "ICD F/W;SR;;" + c.firmware, "Processor;SR;;PIC18F452"},
                               info);
    EXPECT_EQ(info.FirmwareState, c.state) << c.firmware;
    EXPECT_EQ(info.ProductionProgrammer, c.production) << c.firmware;
    EXPECT_EQ(info.NewGeneration, c.newGeneration) << c.firmware;
    EXPECT_EQ(info.Speed, c.speed) << c.firmware;
    EXPECT_EQ(info.TargetName, "PIC18F452");
  }
  Tconnectioninfo none;
  icd::ReadConnectionOptions({}, none);
  EXPECT_EQ(none.FirmwareState, icd::kReloadFirmware);
  EXPECT_EQ(none.Speed, 19200);

  // The families: asked again when the first question fails, then 0x16 and 7.
  Tconnectioninfo info =
      Run("COM3", "[vixicd:DBG_GET_SUPPORTED_TARGETS]\nresult#1 = 0\nfamilies = 0x12\nrawBits = 5\n");
  EXPECT_EQ(Calls("vixicd DBG_GET_SUPPORTED_TARGETS").size(), 2u);
  EXPECT_EQ(info.Families, 0x12);
  EXPECT_EQ(info.RawFamilies, 5);
  script.ClearLog();
  info = Run("COM3", "[vixicd:DBG_GET_SUPPORTED_TARGETS]\nresult = 0\n");
  EXPECT_EQ(Calls("vixicd DBG_GET_SUPPORTED_TARGETS").size(), 2u);
  EXPECT_EQ(info.Families, 0x16);
  EXPECT_EQ(info.RawFamilies, 7);
  // Without option lines: the firmware must be reloaded; no families asked.
  script.ClearLog();
  info = Run("COM3", "[DBG_GET_OPTIONS]\ncount = 0\n");
  EXPECT_TRUE(info.Connected);
  EXPECT_EQ(info.FirmwareState, icd::kReloadFirmware);
  EXPECT_TRUE(Calls("vixicd DBG_GET_SUPPORTED_TARGETS").empty());
}

TEST_F(Connection, BrokenSurroundingsEndTheSearchWithTheirMessage) {
  // A saved kind that is text counts as no choice; a garbled tesk.ini reads
  // as what it holds.
  std::string garbled = "\x01\xff junk ]]\n[CALDRA-DEBUGGER]\nICD-KIND=abc\n[RAZ-AZERID\n";
  garbled += std::string(3, '\0');
  dir.Write(kx::GetSettingsFileName().substr(dir.path().size() + 1), garbled);
  EXPECT_TRUE(Run("").Connected);
  EXPECT_EQ(Calls("vixicd DBG_ESTABLISH").size(), 0u) << "no serial attempt";

  // Missing device database: dialog 104 names it.
  const std::string database = dir / "suite/devices4.dat";
  std::filesystem::remove(database);
  windows.log.clear();
  EXPECT_FALSE(Run("COM3").Connected);
  EXPECT_EQ(windows.Tasks(), std::vector<std::string>{"task 104: Software Driver Not Found"});
  EXPECT_EQ(windows.lastDetails[0], "The file that could not be loaded is: \"" + database + "\"");
  InstallDatabase();

  // The USB driver missing: dialog 102 offers RS232.
  icd::Drivers().FreeDriverLibraries();
  std::filesystem::remove(dir / "suite/dll/vixmirelo.so");
  windows.log.clear();
  windows.taskAnswers = {TaskAnswer{"Use RS232"}, TaskAnswer{"OK", 0}};
  EXPECT_TRUE(Run("USB*").Connected);
  EXPECT_EQ(windows.Tasks(), (std::vector<std::string>{"task 102: Software Driver Not Found",
                                                       "task 110: Select communications port [COM3, COM5]"}));
  InstallDriver("vixmirelo");
  icd::Drivers().FreeDriverLibraries();

  // The bridge library missing and no udev rule: dialog 105 names it and the
  // administrator's commands.
  windows.log.clear();
  EXPECT_FALSE(
      Run("USB*", "[vixmirelo:DBG_GET_DEVICE_INFO]\ndevice = DLL NOT LOADED;\ncount = 0\nresult = 0\n").Connected);
  EXPECT_EQ(windows.Tasks(), std::vector<std::string>{"task 105: Software Driver Not Found"});
  EXPECT_EQ(windows.lastDetails[0], "The file that could not be loaded is: \"libftdi1.so.2\"");
  EXPECT_NE(windows.lastDetails[2].find("/etc/udev/rules.d/"), std::string::npos);

  // tesk.ini that cannot be written (a folder in its place).
  std::filesystem::remove(kx::GetSettingsFileName());
  plat::CreateDirectories(kx::GetSettingsFileName());
  dialogs.log.clear();
  EXPECT_FALSE(Run("").Connected);
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD Error: Could not write to the ini file. Make sure " +
                                                  kx::GetSettingsFileName() + " is not read-only."});
  EXPECT_FALSE(icd::ConnectionInfo().Connected);
}

// A device database that fails the check ends the search before any port
// is tried, with the check's one message naming the file; a missing one
// gives dialog 104; a read-only one serves.
TEST_F(Connection, DamagedDatabasesEndTheSearchWithTheirMessage) {
  const std::string database = dir / "suite/devices4.dat";
  for (const testsupport::DatabaseCase& c : testsupport::DatabaseCases()) {
    SCOPED_TRACE(c.name);
    testsupport::PlaceDatabase(c.state, database);
    dialogs.log.clear();
    windows.log.clear();
    script.ClearLog();
    const bool connected = Run("COM3").Connected;
    if (c.state == testsupport::DatabaseState::Missing) {
      EXPECT_EQ(windows.Tasks(), std::vector<std::string>{"task 104: Software Driver Not Found"});
    } else if (*c.problem) {
      ASSERT_EQ(dialogs.log.size(), 1u);
      EXPECT_EQ(dialogs.log[0].rfind("error: The device database \"" + database + "\" " + c.problem, 0), 0u)
          << dialogs.log[0];
      EXPECT_TRUE(windows.Tasks().empty());
    }
    EXPECT_EQ(connected, !*c.problem);
    if (*c.problem) {
      EXPECT_TRUE(Calls("vixicd DBG_ESTABLISH").empty());
    }
  }
}

// tesk.ini as the two programs leave it: icd's serial connection saves the
// kind it connected by, then the IDE's Configure window applies another
// port for the serial driver; icd's next start reads both and connects to
// that port without a question.
TEST_F(Connection, TheNextStartTakesTheSerialPortTheIdeApplied) {
  ASSERT_TRUE(Run("COM3").Connected);
  ASSERT_EQ(Settings().ReadString("CALDRA-DEBUGGER", "ICD-KIND", ""), "0");
  icd::Drivers().FreeDriverLibraries();
  {
    // The IDE: the serial driver chosen in the Configure window, bound, its
    // Port row set to the other port it offers, and Apply.
    script.Set(std::string(kUnit) + "[vixicd:DBG_GET_OPTIONS]\nline = ICD F/W;SR;;Vix 2.50;Firmware\n"
               "line = Port;L;Com3,Com5;Com3;The port\n");
    dbgtest::SessionStub ide;
    dbg::TDebugConfigure configure(ide);
    configure.ListDriverLibraries();
    const auto& names = configure.DebuggerNames();
    const auto serial = std::find(names.begin(), names.end(), "RAZ-Azerid");
    ASSERT_NE(serial, names.end());
    configure.DebuggerChanged(int(serial - names.begin()));
    std::string library;
    configure.GetDriverLibraryPath(library);
    dbg::TDbgProxy driver(library);
    ide.proxy = &driver;
    configure.LoadOptions();
    const auto& items = configure.Items();
    const auto port = std::find_if(items.begin(), items.end(), [](const auto& item) { return item.caption == "Port"; });
    ASSERT_NE(port, items.end());
    configure.ChangeItem(int(port - items.begin()), "Com5");
    configure.SaveOptions();
    ide.proxy = nullptr;
  }
  windows.log.clear();
  script.ClearLog();
  const Tconnectioninfo info = Run("");
  EXPECT_TRUE(windows.Tasks().empty());
  ASSERT_TRUE(info.Connected);
  EXPECT_EQ(info.PortName, "Com5");
  EXPECT_EQ(EstablishCalls(), std::vector<std::string>{"vixicd"});
  EXPECT_EQ(plat::IniFile(icd::CaldraIniPath()).ReadInteger("CONNECTION", "Port", 0), 5);
}

TEST(ProgrammerName, KeepsWhatASavedNameMayHold) {
  EXPECT_EQ(icd::ProgrammerName("bench-1"), "BENCH-1");
  EXPECT_EQ(icd::ProgrammerName("Lab unit #2 (old)+x_y"), "LABUNIT2OLD+X_Y");
  EXPECT_EQ(icd::ProgrammerName("?? \xe4"), "");
}

}  // namespace
