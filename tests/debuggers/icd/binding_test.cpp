// Loading and binding the driver libraries, checked in the fake driver's
// call log.
#include <gtest/gtest.h>

#include "driverbinding.h"
#include "drivertext.h"
#include "icd_fixture.h"
#include "icddirs.h"
#include "kx_dirs.h"

namespace {

using icd::Drivers;
using icd::PascalText;

// Runs the real loader against fake driver libraries installed into a temporary suite folder, some
// of them built without one export. The order under test is load, then select, then call: loading
// opens whichever libraries are present, selecting disconnects the current driver and binds the
// table of the new one, and freeing disconnects a bound driver and unloads. The fake libraries
// write each call to a log, which shows the library that was reached and how often.
class Binding : public icdtest::IcdFixture {
 protected:
  std::string CurrentName() {
    // A Pascal string: one length byte and up to 255 characters. The name is asked through the
    // bound table, so it tells which library the table points into.
    uint8_t name[256];
    Drivers().Dbg().DBG_NAME(name);
    return icd::FromPascal(name);
  }
};

TEST_F(Binding, ALibraryLackingAnExportIsRefusedAndThePreviousTableStillWorks) {
  InstallDriver("vixicd", "without_DBG_SET18FJCHIP");
  InstallDriver("vixmirelo");
  // Loading succeeds although vixicd lacks an export; the gap is noticed only when that driver is
  // selected.
  ASSERT_TRUE(Drivers().LoadDriverLibraries());
  ASSERT_TRUE(Drivers().SelectDriver(icd::kUsbDriver));
  EXPECT_EQ(Calls("vixmirelo DBG_SET_WARNING_CALLBACK"), std::vector<std::string>{"vixmirelo DBG_SET_WARNING_CALLBACK set"});

  EXPECT_FALSE(Drivers().SelectDriver(icd::kSerialDriver));
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD Error: Could not load function: DBG_SET18FJCHIP. Make sure you "
                                                   "are running the latest version."});
  EXPECT_EQ(Drivers().CurrentDriver(), icd::kUsbDriver);
  EXPECT_EQ(CurrentName(), "VOZ-UZA");
  PascalText err;
  // Calls the very export the refused library lacks, which would fail if the table had been partly
  // overwritten.
  EXPECT_TRUE(Drivers().Dbg().DBG_SET18FJCHIP(1, err.out(), PascalText::kCapacity));
  EXPECT_EQ(Calls("vixmirelo DBG_SET18FJCHIP"), std::vector<std::string>{"vixmirelo DBG_SET18FJCHIP 1"});
  EXPECT_TRUE(Calls("vixicd DBG_").empty()) << "the refused library is never called";
  EXPECT_EQ(Calls("vixmirelo DBG_DISCONNECT").size(), 1u) << "the current driver lets go before the switch";
}

TEST_F(Binding, FreeingWithNoDriverSelectedCallsNoDisconnect) {
  InstallDriver("vixicd");
  InstallDriver("vixmirelo");
  ASSERT_TRUE(Drivers().LoadDriverLibraries());
  Drivers().FreeDriverLibraries();
  EXPECT_TRUE(Calls("vixicd DBG_DISCONNECT").empty());
  EXPECT_TRUE(Calls("vixmirelo DBG_DISCONNECT").empty());
  EXPECT_EQ(Calls("vixicd unload").size(), 1u);
  EXPECT_EQ(Calls("vixmirelo unload").size(), 1u);

  // The libraries can be loaded again after they were freed. This time a driver is selected, so
  // freeing has to disconnect it first.
  ASSERT_TRUE(Drivers().LoadDriverLibraries());
  ASSERT_TRUE(Drivers().SelectDriver(icd::kSerialDriver));
  Drivers().FreeDriverLibraries();
  EXPECT_EQ(Calls("vixicd DBG_DISCONNECT").size(), 1u);
  EXPECT_FALSE(Drivers().Bound());
}

TEST_F(Binding, AFailingDisconnectKeepsTheOldDriver) {
  InstallDriver("vixicd");
  InstallDriver("vixmirelo");
  ASSERT_TRUE(Drivers().LoadDriverLibraries());
  ASSERT_TRUE(Drivers().SelectDriver(icd::kUsbDriver));
  // The current driver is asked to disconnect before the new one is touched, so its refusal stops
  // the switch: no vixicd function is called and no message appears.
  script.Set("[DBG_DISCONNECT]\nresult = 0\n");
  EXPECT_FALSE(Drivers().SelectDriver(icd::kSerialDriver));
  EXPECT_EQ(Drivers().CurrentDriver(), icd::kUsbDriver);
  EXPECT_EQ(CurrentName(), "VOZ-UZA");
  EXPECT_TRUE(Calls("vixicd DBG_").empty());
  EXPECT_TRUE(dialogs.log.empty());
}

TEST_F(Binding, OnlyLoadedLibrariesCanBeSelectedAndAMissingNameIsReported) {
  InstallDriver("vixmirelo", "without_DBG_NAME");
  ASSERT_TRUE(Drivers().LoadDriverLibraries());
  EXPECT_FALSE(Drivers().IsLoaded(icd::kSerialDriver));
  // A library that was not loaded is refused without a message, while the missing export below is
  // reported by its name.
  EXPECT_FALSE(Drivers().SelectDriver(icd::kSerialDriver));
  EXPECT_TRUE(dialogs.log.empty());
  EXPECT_FALSE(Drivers().SelectDriver(icd::kUsbDriver));
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD Error: Could not load function: DBG_NAME. Make sure you are "
                                                   "running the latest version."});
  // A failed first selection leaves nothing bound, not a table that is partly filled.
  EXPECT_FALSE(Drivers().Bound());
}

TEST_F(Binding, AFailedWarningCallbackIsReportedAndTheDriverStillSelected) {
  InstallDriver("vixicd");
  script.Set("[DBG_SET_WARNING_CALLBACK]\nresult = 0\nerr = No room for callbacks\n");
  ASSERT_TRUE(Drivers().LoadDriverLibraries());
  // The callback is not essential to the driver: its failure is shown, but the selection stands.
  EXPECT_TRUE(Drivers().SelectDriver(icd::kSerialDriver));
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD Error: No room for callbacks"});
}

TEST_F(Binding, CallTimeLookupsSkipLibrariesWithoutTheExport) {
  InstallDriver("vixicd", "without_DBG_STARTLOG");
  InstallDriver("vixmirelo");
  ASSERT_TRUE(Drivers().LoadDriverLibraries());
  script.Set("[DBG_STARTLOG]\nresult = 0\nerr = Cannot create the log\n");
  // No driver is selected in this test. These calls look up their export in the loaded libraries
  // themselves, so the error text can only come from vixmirelo.
  std::string err;
  EXPECT_FALSE(Drivers().StartDriverLogs(err));
  EXPECT_EQ(err, "Cannot create the log");
  EXPECT_TRUE(Calls("vixicd DBG_STARTLOG").empty());
  EXPECT_TRUE(Drivers().FinishDriverLogs(err));
  // Each export is looked up on its own: vixicd lacks DBG_STARTLOG and still gets its
  // DBG_FINISHLOG.
  EXPECT_EQ(Calls("vixicd DBG_FINISHLOG").size(), 1u);

  EXPECT_TRUE(Drivers().SetSoftwareSupportInfo(false));
  EXPECT_EQ(Calls("vixicd DBG_SET_SW_SUPPORT_INFO"),
            std::vector<std::string>{"vixicd DBG_SET_SW_SUPPORT_INFO 48 67108864 1 0"});
  EXPECT_EQ(Calls("vixmirelo DBG_SET_SW_SUPPORT_INFO").size(), 1u);

  // The unit list asks the USB library only, the port question the serial one.
  script.Set("[DBG_GET_DEVICE_INFO]\ndevice = VIX Mirelo64;A1B2\ndevice = VIX Mirelo40;C3\n"
             "[DBG_IS_PORT_AVALIBLE 4]\nresult = 0\n");
  uint32_t count = 0;
  std::vector<TIcdDeviceEntry> devices;
  EXPECT_TRUE(Drivers().GetUsbDeviceList(count, devices));
  ASSERT_EQ(count, 2u);
  // The length byte and the characters after it form a Pascal string, so its address is enough to
  // read the serial number.
  EXPECT_EQ(icd::FromPascal(&devices[1].serialNumber.length), "C3");
  // The script refuses port 4 only; port 3 gets the fake driver's usual success.
  EXPECT_TRUE(Drivers().IsComPortAvailable(3));
  EXPECT_FALSE(Drivers().IsComPortAvailable(4));
  EXPECT_TRUE(Calls("vixmirelo DBG_IS_PORT_AVALIBLE").empty());
  EXPECT_TRUE(Calls("vixicd DBG_GET_DEVICE_INFO").empty());
}

TEST_F(Binding, OptionLinesAreReadUpToTheBuffersRoom) {
  InstallDriver("vixmirelo");
  std::string text = "[DBG_GET_OPTIONS]\ncount = 300\n";
  // Each line is longer than a Pascal string can hold, and there are more lines than the buffer
  // has room for, so both limits are reached.
  for (int i = 0; i < 300; ++i) text += "line = Option " + std::to_string(i) + ";S;;" + std::string(300, 'v') + "\n";
  script.Set(text);
  ASSERT_TRUE(Drivers().LoadDriverLibraries());
  ASSERT_TRUE(Drivers().SelectDriver(icd::kUsbDriver));
  std::vector<std::string> lines;
  EXPECT_TRUE(Drivers().ListDriverOptions(lines));
  // The driver claims 300 lines, but reading stops at the 256 there is room for.
  ASSERT_EQ(lines.size(), 256u);
  EXPECT_EQ(lines[255].substr(0, 15), "Option 255;S;;v");
  // "Option 255;S;;" takes 14 characters, so 241 of the 300 letters remain in the 255.
  EXPECT_EQ(lines[255].size(), 255u);
}

TEST_F(Binding, DriverPathsFollowTheDllFolderOrTheDebugFolder) {
  // The file name is put into lower case, whatever case the driver's name has.
  EXPECT_EQ(icd::DriverLibraryPath("Tarvelu"), Root() + "/dll/tarvelu.so");
  EXPECT_EQ(icd::ErrorFileName(), UserFolder() + "error.txt");
  const std::string debug = dir.MakeDir("builds");
  dir.Write("builds/VIXICD/vixicd.so", "");
  dir.Write("suite/directories.ini", "[dir]\ndebug=" + debug + "\n");
  // The folders are worked out again here, so that the directories.ini just written takes effect.
  kx::ResetDirs(Root() + "/icd");
  // In the debug folder the subfolder keeps the case of the name as given, and only the file name
  // is in lower case.
  EXPECT_EQ(icd::DriverLibraryPath("VIXICD"), debug + "/VIXICD/vixicd.so");
  // No such file was created, so the path is formed without checking that the library exists.
  EXPECT_EQ(icd::DriverLibraryPath("vixmirelo"), debug + "/vixmirelo/vixmirelo.so");
}

}  // namespace
