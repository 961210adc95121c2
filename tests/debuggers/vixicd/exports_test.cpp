// The libraries' export lists, the records that cross the boundary, the
// exception family and the exports that report on units and sessions.
#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

#include "d2xx.h"
#include "dbg_api.h"
#include "fixture.h"
#include "icd_errors.h"
#include "icd_host.h"
#include "platform/dynlib.h"
#include "run_tool.h"
#include "temp_dir.h"
#include "tovlar_loaders.h"

namespace dbgtest {
namespace {

// Compared as a set, so the grouping here is free, but a name added to or dropped from either
// library must change this table too: both libraries are held to the same list.
const char* const kExportNames[] = {
    "DBG_NAME", "DBG_DLL_VERSION", "DBG_LOCK", "DBG_SET_SW_SUPPORT_INFO", "DBG_SET_DIRECTORY",
    "DBG_SET_WARNING_CALLBACK", "DBG_SET_TARGET_ERROR_CALLBACK", "DBG_STARTLOG", "DBG_FINISHLOG",
    "DBG_GET_DEVICE_INFO", "DBG_MIRELO_CHECK", "DBG_BREVAN_CHECK", "DBG_IS_PORT_AVALIBLE",
    "DBG_ESTABLISH_COMMUNICATION", "DBG_ESTABLISH_COMMUNICATION1", "DBG_DISCONNECT", "DBG_GET_ICD_INFO",
    "DBG_GET_OPTIONS", "DBG_LAUNCH_CONFIGURATION", "DBG_SET_SLOT", "DBG_ICD_RESET", "DBG_TEST_COMM",
    "DBG_TEST_ICD", "DBG_TEST_ICD1", "DBG_READ_REVISION", "DBG_WRITE_REVISION", "DBG_START_BOOTLOADER",
    "DBG_SEND_LL_COMMAND", "DBG_UPDATE_FIRMWARE", "DBG_UPDATE_SLAVE_FW", "DBG_TEST_TARGET",
    "DBG_GET_TARGET_NAME", "DBG_FORCE_CHIP", "DBG_SET18FJCHIP", "DBG_GET_SUPPORTED_TARGETS",
    "DBG_GET_DEVICE_ID", "DBG_SET_ERASE_MODE", "DBG_SET_BURN_MODE", "DBG_SET_BREAK_MODE",
    "DBG_DOWNLOAD_TO_TARGET1", "DBG_DOWNLOAD_TO_TARGET", "DBG_ERASE_CHIP", "DBG_VERIFY_HEX_FILE",
    "DBG_GET_VERIFICATION_RESULTS", "DBG_VERIFY_BLANK", "DBG_READ_CONFIGURATION", "DBG_UPLOAD_FROM_TARGET",
    "DBG_CALC_CHECKSUM", "DBG_SET_PROGRAMMING_VOLTAGE", "DBG_READ_ROM", "DBG_WRITE_ROM", "DBG_READ_EEPROM",
    "DBG_WRITE_EEPROM", "dbg_test_read_prog_data", "DBG_RESET", "DBG_GO1", "DBG_GO", "DBG_GO2", "DBG_STEP",
    "DBG_STEP2", "DBG_STOP", "DBG_SET_BREAK1", "DBG_SET_BREAK", "DBG_CLEAR_BREAK1", "DBG_CLEAR_BREAK",
    "DBG_SET_RAM_BREAK", "DBG_CLEAR_RAM_BREAK", "DBG_READ_RAM", "DBG_WRITE_RAM", "DBG_VALID_RAM",
    "DBG_READ_STACK", "DBG_READ_HSTACK", "DBG_WRITE_HSTACK", "DBG_MODIFY_ROM", "DBG_MODIFY_EEPROM",
    "DBG_SET_TARGET_OUTPUT", "DBG_SEND_TARGET_INPUT", "DBG_HALT", "DBG_RUN", "DBG_MCLR_VDD", "DBG_READ_VDD",
    "DBG_GET_CLOCK_SPEED", "DBG_CALIBRATE_TARGET", "DBG_TEST_PRODUCTION", "DBG_BREVAN_SET_TARGET",
    "DBG_BREVAN_DEACTIVATE", "DBG_BREVAN_BUTTON_PRESSED", "DBG_BREVAN_SET_STATUS", "DBG_BREVAN_PRODUCTION",
    "DBG_BREVAN_BUTTON_CONTROL", "DBG_BREVAN_PRODUCTION_TEST", "DBG_SET_SLAVE_SS", "DBG_GET_SLAVE_STATUS",
    "DBG_TEST_EX"};

// The parameter is a library's base name, so each test body runs once per driver on the built file
// itself and not on the driver code linked into this test program.
class LibraryFile : public ::testing::TestWithParam<const char*> {
 protected:
  std::string Path() const { return std::string(SUITE_ROOT_DIR) + "/dll/" + GetParam() + ".so"; }
};

TEST_P(LibraryFile, ExportsExactlyTheDriverInterface) {
  testsupport::TempDir dir;
  const std::string listing = dir / "nm.txt";
  // With --defined-only, nm leaves out imported symbols. Those have no address column and would
  // shift the three-field reading below.
  ASSERT_EQ(testsupport::RunCaptured({"nm", "-D", "--defined-only", Path()}, listing), 0);
  std::istringstream lines(testsupport::ReadFile(listing));
  std::set<std::string> names;
  for (std::string address, type, name; lines >> address >> type >> name;) {
    // T marks a global code symbol. A data or weak symbol that leaks from the library fails here
    // with its name, even before the set comparison.
    EXPECT_EQ(type, "T") << name;
    names.insert(name);
  }
  EXPECT_EQ(names, std::set<std::string>(std::begin(kExportNames), std::end(kExportNames)));
  // The set above would swallow a name entered twice in the table; the fixed count catches that.
  EXPECT_EQ(std::size(kExportNames), 94u);
}

// Loaded as a host loads it: bound by name, answering without a session and
// listing no unit where none is attached (its default bridge back end).
TEST_P(LibraryFile, LoadsAndAnswersWithoutAUnit) {
  plat::DynamicLibrary library;
  ASSERT_TRUE(library.Open(Path())) << library.Error();
  auto name = library.Bind<void (*)(uint8_t*)>("DBG_NAME");
  auto testIcd = library.Bind<bool (*)(uint8_t*, int32_t)>("DBG_TEST_ICD");
  auto list = library.Bind<bool (*)(uint32_t*, TIcdDeviceEntry*)>("DBG_GET_DEVICE_INFO");
  // A name that was not bound must end the test here, since the calls below go straight through
  // these pointers.
  ASSERT_TRUE(name && testIcd && list);
  uint8_t text[256] = {};
  name(text);
  EXPECT_EQ(Text(text), std::string(GetParam()) == "vixicd" ? "RAZ-Azerid" : "VOZ-UZA");
  // The buffer has 256 bytes and the capacity passed is 255: the first byte holds the text's
  // length.
  EXPECT_FALSE(testIcd(text, 255));
  EXPECT_EQ(Text(text), "No communication has been established");
  // Starting from 99 shows that the export itself writes the 0, which a count starting at 0 would
  // not.
  uint32_t count = 99;
  std::vector<TIcdDeviceEntry> entries(4);
  // This export has no error buffer. Its failure text comes back in the description of the first
  // entry, so the array must have at least one entry even when no unit is expected.
  EXPECT_TRUE(list(&count, entries.data())) << Text(&entries[0].description.length);
  EXPECT_EQ(count, 0u);
}

// SUITE_D2XX names the bridge library: here the simulated bench's.
TEST_P(LibraryFile, TakesTheBridgeThatTheEnvironmentNames) {
  // The test opens the bridge library itself and keeps it open, so that the unit it attaches to
  // the bench is in the same loaded copy that the driver reaches through the variable.
  const std::string provider = std::string(SUITE_BUILD_DIR) + "/tests/d2xxsim.so";
  plat::DynamicLibrary bridge;
  ASSERT_TRUE(bridge.Open(provider)) << bridge.Error();
  auto benchOf = bridge.Bind<debugunit::Bench* (*)()>("debugunit_bench");
  ASSERT_TRUE(benchOf);
  debugunit::Bench& bench = *benchOf();
  bench.Reset();
  bench.Attach(std::make_shared<debugunit::Unit>());
  // Set before the driver is opened and first asked for units, so that its choice of bridge
  // already sees the variable. The final 1 overwrites a value from the caller's environment.
  setenv("SUITE_D2XX", provider.c_str(), 1);
  plat::DynamicLibrary library;
  ASSERT_TRUE(library.Open(Path())) << library.Error();
  auto list = library.Bind<bool (*)(uint32_t*, TIcdDeviceEntry*)>("DBG_GET_DEVICE_INFO");
  auto check = library.Bind<bool (*)()>("DBG_MIRELO_CHECK");
  uint32_t count = 0;
  TIcdDeviceEntry entries[2] = {};
  EXPECT_TRUE(list(&count, entries));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(Text(&entries[0].description.length), "Vix Mirelo");
  EXPECT_TRUE(check());
  // The driver is closed so that the next opening chooses its bridge afresh. Pointers bound before
  // this are dead afterwards: list is bound again below, and check must not be called any more.
  library.Close();
  // A provider that is not there leaves the driver without a bridge.
  setenv("SUITE_D2XX", "/nonexistent/bridge.so", 1);
  ASSERT_TRUE(library.Open(Path()));
  list = library.Bind<bool (*)(uint32_t*, TIcdDeviceEntry*)>("DBG_GET_DEVICE_INFO");
  EXPECT_FALSE(list(&count, entries));
  EXPECT_EQ(Text(&entries[0].description.length), "DLL NOT LOADED");
  library.Close();
  // The variable belongs to the whole process, so it is removed before other tests load a driver,
  // and the bench is emptied as well.
  unsetenv("SUITE_D2XX");
  bench.Reset();
}

// These are file names under dll/. DBG_NAME is the one answer above that differs between them; a
// further library needs its own expected name there.
INSTANTIATE_TEST_SUITE_P(Drivers, LibraryFile, ::testing::Values("vixmirelo", "vixicd"));

// ---- records ----

TEST_F(DriverTest, SupportInfoOfTheWrongSizeIsRefused) {
  // The size field guards the record: 47 is refused and 48 taken. The rest of info is zero, so the
  // host version still reading 0x04000000 shows that nothing of the refused record was stored.
  TSwSupportInfo info{};
  info.size = 47;
  info.valid = 1;
  EXPECT_FALSE(DBG_SET_SW_SUPPORT_INFO(&info));
  EXPECT_EQ(icd::SoftwareSupport().valid, 0);
  EXPECT_EQ(icd::SoftwareSupport().hostVersion, 0x04000000u);
  info.size = 48;
  EXPECT_TRUE(DBG_SET_SW_SUPPORT_INFO(&info));
  EXPECT_EQ(icd::SoftwareSupport().valid, 1);
}

TEST_F(DriverTest, IcdInfoWithoutASessionIsEmpty) {
  TIcdInfoRecord info;
  // The fill pattern makes a byte that the export leaves untouched visible; a zeroed record would
  // hide it.
  std::memset(&info, 0xAB, sizeof info);
  EXPECT_FALSE(DBG_GET_ICD_INFO(&info));
  EXPECT_TRUE(OnlySizeSet(info));
}

TEST_F(DriverTest, IcdInfoOfASession) {
  OpenSession();
  // Longer than the record's field on purpose: of the 40 characters 32 must arrive, and the length
  // byte must say 32 and not 40.
  icd::Unit().firmwareVersion = std::string(40, '7');
  icd::Unit().firmwareMajor = 2;
  icd::Unit().firmwareMinor = 0x50;
  icd::Link().helloRevision = 0xC3;
  TIcdInfoRecord info{};
  EXPECT_TRUE(DBG_GET_ICD_INFO(&info));
  EXPECT_EQ(info.firmwareVersion.length, 32);
  EXPECT_EQ(Text(&info.deviceDescription.length), "Vix Mirelo");
  // The three numbers are read by byte offset and not by field name, because hosts rely on the
  // layout: a field moved or resized before offset 304 fails here even though the code still
  // compiles.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&info);
  EXPECT_EQ(bytes[304], 2);
  EXPECT_EQ(bytes[305], 0x50);
  EXPECT_EQ(bytes[306], 0xC3);
}

TEST_F(DriverTest, SlotExportsWithoutASlotProgrammer) {
  TSlaveStatusRecord status;
  // Filled with 0xEE so that the zero expected in status[67] proves the record was cleared that
  // far, although the call returns false.
  std::memset(&status, 0xEE, sizeof status);
  int32_t slot = 1;
  EXPECT_FALSE(DBG_GET_SLAVE_STATUS(&status, &slot));
  EXPECT_EQ(status.size, 72u);
  EXPECT_EQ(status.status[67], 0);
  TTestExRequest request{};
  TTestExResult result{};
  EXPECT_FALSE(DBG_TEST_EX(&request, &result));
  EXPECT_EQ(Text(&result.resultText.length), "The device doesn't support this test");
  Err err;
  EXPECT_FALSE(DBG_SET_SLOT(1, err.bytes, err.capacity));
  EXPECT_EQ(err.Text(), "") << "no port: the text stays";
}

TEST_F(DriverTest, SpecialResultsOfTheExportTable) {
  OpenSession({}, icd::kIcd);
  Err err;
  // The result is true although the operation is not supported; a caller learns of it from the
  // text alone.
  EXPECT_TRUE(DBG_BREVAN_SET_TARGET('A', 1, err.bytes, err.capacity));
  EXPECT_EQ(err.Text(), "Current ICD type does not support this operation");
  icd::Link().icdType = icd::kNoResponse;
  // A length of 5 and five characters stand in the buffer beforehand, so the expected 0 shows that
  // the export empties the name while still returning true.
  uint8_t name[40] = {5, 'x', 'x', 'x', 'x', 'x'};
  EXPECT_TRUE(DBG_GET_TARGET_NAME(name, 32, 0, err.bytes, err.capacity));
  EXPECT_EQ(name[0], 0);
  // A programmer's bootloader hello answers the revision read.
  icd::Link().icdType = icd::kProductionProgrammer;
  icd::Link().programmerBootloaderFlag = true;
  icd::Link().helloRevision = 0x42;
  uint8_t revision = 0;
  EXPECT_TRUE(DBG_READ_REVISION(&revision, err.bytes, err.capacity));
  EXPECT_EQ(revision, 0x42);
}

TEST_F(DriverTest, DisconnectClosesWithoutPumping) {
  auto unit = OpenSession();
  int pumped = 0;
  // Counts the calls of the host's message pump. The closing wait lasts 1000 ms on the fixture's
  // clock and must pass without one, so that no host code runs while the port is being closed.
  icd::SetMessagePump([&] { ++pumped; });
  Err err;
  uint64_t start = clock.NowMs();
  EXPECT_TRUE(DBG_DISCONNECT(err.bytes, err.capacity));
  EXPECT_EQ(clock.NowMs() - start, 1000u);
  EXPECT_EQ(pumped, 0);
  EXPECT_EQ(bench.openHandles, 0);
  EXPECT_FALSE(icd::Link().port);
  // Disconnecting again with the port already gone succeeds too, so a host may call it without
  // tracking the state.
  EXPECT_TRUE(DBG_DISCONNECT(err.bytes, err.capacity));
}

// ---- exception family ----

TEST(ExceptionFamily, CaughtByTheParentWithItsOwnName) {
  // The handler names the parent class and catches by reference, which keeps the raised object
  // whole; ClassName therefore still gives the derived name. Catching by value would cut it down
  // to the parent.
  try {
    icd::Raise<icd::ESlaveFirmFirmwareNeedsReloading>("Invalid firmware on slave");
  } catch (const icd::EICDVixFirmwareNeedsReloading& e) {
    EXPECT_STREQ(e.ClassName(), "ESlaveFirmFirmwareNeedsReloading");
  }
  try {
    icd::Raise<icd::EICDVixBadCommand>("Unit in wrong mode or command not supported");
  } catch (const icd::EICDException& e) {
    EXPECT_STREQ(e.ClassName(), "EICDVixBadCommand");
  }
}

// Each handler changes the exception in flight and passes it on with a bare throw, which keeps the
// object and its type. Throwing e from the inner handler would copy it as EICDException, and the
// EICDVixNoAck handler would no longer match. The inner prefix is added first, so "Session: " ends
// up in front. %.2X prints 0x1B as 1B.
TEST(ExceptionFamily, PrefixesStackOutsideIn) {
  std::string text;
  try {
    try {
      try {
        icd::RaiseF<icd::EICDVixNoAck>("Did not ack message %.2X", 0x1B);
      } catch (icd::EICDException& e) {
        e.Prefix("Could not change baud rate: ");
        throw;
      }
    } catch (icd::EICDVixNoAck& e) {
      e.Prefix("Session: ");
      throw;
    }
  } catch (const icd::EICDException& e) {
    text = e.Message();
  }
  EXPECT_EQ(text, "Session: Could not change baud rate: Did not ack message 1B");
}

// ---- the bridge binding and the unit list ----

TEST_F(DriverTest, AProviderMissingOneNameIsRefused) {
  // The bench withholds this one name from the lookup. A single missing required function must
  // refuse the whole binding, after which the exports report no bridge and constructing a port
  // throws.
  bench.missingName = "FT_SetChars";
  EXPECT_FALSE(icd::BindD2xx(debugunit::BridgeSymbol, "incomplete"));
  EXPECT_FALSE(icd::D2xxAvailable());
  uint32_t count = 5;
  TIcdDeviceEntry entries[2] = {};
  EXPECT_FALSE(DBG_GET_DEVICE_INFO(&count, entries));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(Text(&entries[0].description.length), "DLL NOT LOADED");
  EXPECT_FALSE(DBG_MIRELO_CHECK());
  try {
    icd::TD2Comm port;
    ADD_FAILURE();
  } catch (const icd::EmireloDriversNotFound& e) {
    // The text carries the label given to BindD2xx and the name that was not found, so both must
    // survive the refused binding.
    EXPECT_EQ(e.Message(), "Unable to load FT2dxx Drivers (incomplete has no FT_SetChars)");
  }
  bench.missingName = "FT_SetLatencyTimer";  // optional
  // A refused binding does not stick: the next call starts over and can succeed.
  EXPECT_TRUE(icd::BindD2xx(debugunit::BridgeSymbol, "without latency"));
}

// Four devices sit at bridge positions 0 to 3. The foreign cable at 0 and the one that fails to
// open at 3 are dropped, while the tester stays despite its other vendor number. An entry's index
// is its bridge position and not its place in the list, so entries 0 and 1 carry 1 and 2.
TEST_F(DriverTest, ListingKeepsDebuggerUnitsWithTheirIndex) {
  debugunit::VirtualDevice other;
  other.vendorId = 0x1234;
  other.productId = 0x5678;
  other.description = "Some Serial Cable";
  bench.Attach(nullptr, other);
  debugunit::VirtualDevice mirelo;
  mirelo.serial = "MI42";
  bench.Attach(std::make_shared<debugunit::Unit>(), mirelo);
  debugunit::VirtualDevice tester;
  tester.vendorId = 0x9999;
  tester.productId = 0xF9D5;
  tester.description = "Unit Test";
  bench.Attach(nullptr, tester);
  debugunit::VirtualDevice closed;
  closed.openFails = true;
  bench.Attach(nullptr, closed);
  uint32_t count = 0;
  TIcdDeviceEntry entries[4] = {};
  EXPECT_TRUE(DBG_GET_DEVICE_INFO(&count, entries));
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(Text(&entries[0].description.length), "Vix Mirelo");
  EXPECT_EQ(Text(&entries[0].serialNumber.length), "MI42");
  EXPECT_EQ(entries[0].index, 1u);
  EXPECT_EQ(Text(&entries[1].description.length), "Unit Test");
  EXPECT_EQ(entries[1].index, 2u);
  // Listing opens devices to look at them, so it must also give back every handle.
  EXPECT_EQ(bench.openHandles, 0);
}

TEST_F(DriverTest, ListingStopsAt129Units) {
  for (int i = 0; i < 140; ++i) bench.Attach(nullptr);
  uint32_t count = 0;
  // Room for all 140 attached units, so that a missing limit would show up as a wrong count and
  // not as a write past the array.
  std::vector<TIcdDeviceEntry> entries(140);
  EXPECT_TRUE(DBG_GET_DEVICE_INFO(&count, entries.data()));
  EXPECT_EQ(count, 129u);
}

TEST_F(DriverTest, UnitChecks) {
  EXPECT_TRUE(DBG_MIRELO_CHECK()) << "no unit: the count worked";
  bench.Attach(nullptr);
  EXPECT_TRUE(DBG_MIRELO_CHECK());
  EXPECT_FALSE(DBG_BREVAN_CHECK());
  debugunit::VirtualDevice brevan;
  brevan.productId = 0xF9D2;
  brevan.description = "Vix BREVAN";
  // Replaces the device in place, so there is still exactly one unit and the two checks swap their
  // answers.
  bench.devices[0] = brevan;
  EXPECT_FALSE(DBG_MIRELO_CHECK());
  EXPECT_TRUE(DBG_BREVAN_CHECK());
  bench.Attach(nullptr);
  // The checks above opened the single unit, so the call record is emptied first; otherwise their
  // FT_Open entries would fail the search below, which matches by prefix.
  bench.calls.clear();
  EXPECT_TRUE(DBG_MIRELO_CHECK()) << "two units: none is opened";
  EXPECT_TRUE(std::none_of(bench.calls.begin(), bench.calls.end(),
                           [](const std::string& c) { return c.rfind("FT_Open", 0) == 0; }));
}

}  // namespace
}  // namespace dbgtest
