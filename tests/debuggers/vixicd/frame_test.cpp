// The frame of every export: busy lock, session check, unit-kind check and
// the lock exemptions, one table over the 94 exports.
#include <cstring>
#include <functional>
#include <stdexcept>

#include "dbg_api.h"
#include "fixture.h"
#include "host_callbacks.h"
#include "icd_errors.h"
#include "icd_host.h"
#include "icd_older.h"
#include "session_state.h"
#include "tovlar_loaders.h"

namespace dbgtest {
namespace {

// The name of the export that holds the lock follows this text, so tests append it or compare the
// start alone.
const std::string kBusy = "Cannot perform command, the ICD is still executing the last command: ";
const std::string kNoSession = "No communication has been established";
const std::string kWrongType = "Current ICD type does not support this operation";

// Scratch memory for the records and buffers the exports fill.
uint8_t scratch[8192];
// The rows share this buffer at fixed offsets and nothing here clears it between calls, so an
// export may be handed bytes that an earlier one wrote.
uint8_t* S() { return scratch; }

using Call = std::function<bool(uint8_t* err, int32_t cap)>;

// steps: B takes the busy lock, P checks the session, T refuses other than
// the packet types (1, 4, 6, 7), 1 / 4 allows only that type.
struct Row {
  // RowName makes this the suffix of the test's name, so it must be unique and hold only letters,
  // digits and underscores. Two tests also compare it to single out exports.
  const char* name;
  const char* steps;
  Call call;
};

// For exports that give no error text: the caller's buffer stays as it was and reads as an empty
// text. Rows of the form ((call, true)) ignore what the call returns, and their inner parentheses
// keep the comma from splitting the macro's argument.
#define NOERR(expr) [](uint8_t*, int32_t) { return expr; }
// The expression is pasted into the lambda, so a row must use the names e and c for the error
// buffer and its capacity.
#define ERR(expr) [](uint8_t* e, int32_t c) { return expr; }

const std::vector<Row>& Rows() {
  // Built on the first call and kept until the program ends, so the references that row() hands
  // out stay valid.
  static const std::vector<Row> rows = {
      {"DBG_NAME", "", NOERR((DBG_NAME(S()), true))},
      {"DBG_DLL_VERSION", "", NOERR((DBG_DLL_VERSION(S()), true))},
      {"DBG_LOCK", "", NOERR(DBG_LOCK())},
      {"DBG_SET_SW_SUPPORT_INFO", "", NOERR(DBG_SET_SW_SUPPORT_INFO(nullptr))},
      {"DBG_SET_DIRECTORY", "", NOERR(DBG_SET_DIRECTORY(S()))},
      {"DBG_SET_WARNING_CALLBACK", "B", ERR(DBG_SET_WARNING_CALLBACK(nullptr, e, c))},
      {"DBG_SET_TARGET_ERROR_CALLBACK", "B", ERR(DBG_SET_TARGET_ERROR_CALLBACK(nullptr, e, c))},
      {"DBG_STARTLOG", "", ERR(DBG_STARTLOG(e, c))},
      {"DBG_FINISHLOG", "", ERR(DBG_FINISHLOG(e, c))},
      {"DBG_GET_DEVICE_INFO", "", NOERR(DBG_GET_DEVICE_INFO(reinterpret_cast<uint32_t*>(S()),
                                                            reinterpret_cast<TIcdDeviceEntry*>(S() + 8)))},
      {"DBG_MIRELO_CHECK", "", NOERR(DBG_MIRELO_CHECK())},
      {"DBG_BREVAN_CHECK", "", NOERR(DBG_BREVAN_CHECK())},
      {"DBG_IS_PORT_AVALIBLE", "", NOERR(DBG_IS_PORT_AVALIBLE(1))},
      {"DBG_ESTABLISH_COMMUNICATION", "B", ERR(DBG_ESTABLISH_COMMUNICATION(S(), e, c))},
      {"DBG_ESTABLISH_COMMUNICATION1", "B", ERR(DBG_ESTABLISH_COMMUNICATION1(S(), e, c))},
      {"DBG_DISCONNECT", "B", ERR(DBG_DISCONNECT(e, c))},
      {"DBG_GET_ICD_INFO", "", NOERR(DBG_GET_ICD_INFO(reinterpret_cast<TIcdInfoRecord*>(S())))},
      {"DBG_GET_OPTIONS", "", NOERR(DBG_GET_OPTIONS(reinterpret_cast<TOptionLine*>(S()), reinterpret_cast<int32_t*>(S())))},
      {"DBG_LAUNCH_CONFIGURATION", "", ERR(DBG_LAUNCH_CONFIGURATION(S(), reinterpret_cast<TLaunchConnection*>(S() + 300), e, c))},
      {"DBG_SET_SLOT", "", ERR(DBG_SET_SLOT(1, e, c))},
      {"DBG_ICD_RESET", "BP", ERR(DBG_ICD_RESET(e, c))},
      {"DBG_TEST_COMM", "BP", ERR(DBG_TEST_COMM(-1, e, c))},
      {"DBG_TEST_ICD", "BPT", ERR(DBG_TEST_ICD(e, c))},
      {"DBG_TEST_ICD1", "BPT", ERR(DBG_TEST_ICD1(S(), 255, e, c))},
      {"DBG_READ_REVISION", "BPT", ERR(DBG_READ_REVISION(S(), e, c))},
      {"DBG_WRITE_REVISION", "BP1", ERR(DBG_WRITE_REVISION(1, e, c))},
      {"DBG_START_BOOTLOADER", "BP1", ERR(DBG_START_BOOTLOADER(e, c))},
      {"DBG_SEND_LL_COMMAND", "B", ERR(DBG_SEND_LL_COMMAND(0, S(), S() + 300, 255, e, c))},
      {"DBG_UPDATE_FIRMWARE", "BP", ERR(DBG_UPDATE_FIRMWARE(S(), nullptr, e, c))},
      {"DBG_UPDATE_SLAVE_FW", "BP", [](uint8_t* e, int32_t c) {
         // This export returns its text inside the result record. It is copied to the buffer the
         // tests read, so that the row can be judged like the others.
         TSlaveFirmwareResult result{};
         bool r = DBG_UPDATE_SLAVE_FW(reinterpret_cast<TSlaveFirmwareRecord*>(S()), &result);
         // Copies the length byte and at most c characters. With c = 10 and a text of 37
         // characters, 11 bytes are copied.
         std::memcpy(e, &result.errorText, std::min<int32_t>(c, result.errorText.length) + 1);
         // The copied length byte still counts the whole text, so it is lowered to what arrived:
         // 37 becomes 10 in the same example.
         e[0] = uint8_t(std::min<int32_t>(c, e[0]));
         return r;
       }},
      {"DBG_TEST_TARGET", "BPT", ERR(DBG_TEST_TARGET(S(), 255, e, c))},
      {"DBG_GET_TARGET_NAME", "BPT", ERR(DBG_GET_TARGET_NAME(S(), 255, 0, e, c))},
      {"DBG_FORCE_CHIP", "BPT", ERR(DBG_FORCE_CHIP(S(), e, c))},
      {"DBG_SET18FJCHIP", "BPT", ERR(DBG_SET18FJCHIP(1, e, c))},
      {"DBG_GET_SUPPORTED_TARGETS", "BP", ERR(DBG_GET_SUPPORTED_TARGETS(S(), S() + 1, e, c))},
      {"DBG_GET_DEVICE_ID", "PT", ERR(DBG_GET_DEVICE_ID(1, S(), 255, e, c))},
      {"DBG_SET_ERASE_MODE", "BPT", ERR(DBG_SET_ERASE_MODE(0, 0, e, c))},
      {"DBG_SET_BURN_MODE", "BPT", ERR(DBG_SET_BURN_MODE(0, e, c))},
      {"DBG_SET_BREAK_MODE", "BPT", ERR(DBG_SET_BREAK_MODE(0, e, c))},
      {"DBG_DOWNLOAD_TO_TARGET1", "BP", ERR(DBG_DOWNLOAD_TO_TARGET1(S(), S() + 300, nullptr, e, c, 1))},
      {"DBG_DOWNLOAD_TO_TARGET", "BP", ERR(DBG_DOWNLOAD_TO_TARGET(S(), S() + 300, nullptr, e, c))},
      {"DBG_ERASE_CHIP", "BPT", ERR(DBG_ERASE_CHIP(0, e, c))},
      {"DBG_VERIFY_HEX_FILE", "BPT", ERR(DBG_VERIFY_HEX_FILE(S(), nullptr, e, c))},
      {"DBG_GET_VERIFICATION_RESULTS", "T", [](uint8_t* e, int32_t c) {
         // The call passes no capacity for its text, so the text goes to a full 256-byte buffer
         // first and is cut to c afterwards.
         uint32_t length = 0;
         uint8_t text[256] = {};
         bool r = DBG_GET_VERIFICATION_RESULTS(reinterpret_cast<char*>(S()), 100, &length, text);
         e[0] = uint8_t(std::min<int32_t>(c, text[0]));
         std::memcpy(e + 1, text + 1, e[0]);
         return r;
       }},
      {"DBG_VERIFY_BLANK", "BPT", ERR(DBG_VERIFY_BLANK(0, 0, nullptr, e, c))},
      {"DBG_READ_CONFIGURATION", "BPT", ERR(DBG_READ_CONFIGURATION(S(), 255, S() + 300, 255, e, c))},
      {"DBG_UPLOAD_FROM_TARGET", "BPT", ERR(DBG_UPLOAD_FROM_TARGET(S(), nullptr, e, c))},
      {"DBG_CALC_CHECKSUM", "BPT", ERR(DBG_CALC_CHECKSUM(reinterpret_cast<uint16_t*>(S()), nullptr, e, c))},
      {"DBG_SET_PROGRAMMING_VOLTAGE", "BPT", ERR(DBG_SET_PROGRAMMING_VOLTAGE(0, e, c))},
      {"DBG_READ_ROM", "BPT", ERR(DBG_READ_ROM(0, 0, 4, S(), e, c))},
      {"DBG_WRITE_ROM", "BPT", ERR(DBG_WRITE_ROM(0, 0, 4, S(), e, c))},
      {"DBG_READ_EEPROM", "BPT", ERR(DBG_READ_EEPROM(0, 0, 4, S(), e, c))},
      {"DBG_WRITE_EEPROM", "BPT", ERR(DBG_WRITE_EEPROM(0, 0, 4, S(), e, c))},
      {"dbg_test_read_prog_data", "", NOERR((dbg_test_read_prog_data(0, 0, S()), true))},
      {"DBG_RESET", "BPT", ERR(DBG_RESET(e, c))},
      {"DBG_GO1", "BPT", ERR(DBG_GO1(reinterpret_cast<int32_t*>(S()), S() + 4, S() + 5, e, c, 1))},
      {"DBG_GO", "BPT", ERR(DBG_GO(reinterpret_cast<int32_t*>(S()), S() + 4, S() + 5, e, c))},
      {"DBG_GO2", "BPT", ERR(DBG_GO2(reinterpret_cast<int32_t*>(S()), reinterpret_cast<uint16_t*>(S() + 4), S() + 6, e, c, 1))},
      {"DBG_STEP", "BPT", ERR(DBG_STEP(reinterpret_cast<int32_t*>(S()), S() + 4, 0, e, c))},
      {"DBG_STEP2", "BPT", ERR(DBG_STEP2(reinterpret_cast<int32_t*>(S()), reinterpret_cast<uint16_t*>(S() + 4), 0, e, c))},
      {"DBG_STOP", "PT", ERR(DBG_STOP(e, c))},
      {"DBG_SET_BREAK1", "T", ERR(DBG_SET_BREAK1(0x10, e, c, 1, 0))},
      {"DBG_SET_BREAK", "T", ERR(DBG_SET_BREAK(0x10, e, c))},
      {"DBG_CLEAR_BREAK1", "T", ERR(DBG_CLEAR_BREAK1(0x10, e, c, 1))},
      {"DBG_CLEAR_BREAK", "T", ERR(DBG_CLEAR_BREAK(0x10, e, c))},
      {"DBG_SET_RAM_BREAK", "T", ERR(DBG_SET_RAM_BREAK(0x20, 0, 0, e, c, 0, 0))},
      {"DBG_CLEAR_RAM_BREAK", "T", ERR(DBG_CLEAR_RAM_BREAK(0x20, e, c, 0))},
      {"DBG_READ_RAM", "BPT", ERR(DBG_READ_RAM(0x20, 4, S(), e, c))},
      {"DBG_WRITE_RAM", "PT", ERR(DBG_WRITE_RAM(0x20, 4, S(), e, c))},
      {"DBG_VALID_RAM", "BPT", ERR(DBG_VALID_RAM(0x20, 4, S(), e, c))},
      {"DBG_READ_STACK", "PT", ERR(DBG_READ_STACK(reinterpret_cast<uint16_t*>(S()), S() + 2, e, c))},
      {"DBG_READ_HSTACK", "BPT", ERR(DBG_READ_HSTACK(0, 2, S(), e, c))},
      {"DBG_WRITE_HSTACK", "BPT", ERR(DBG_WRITE_HSTACK(0, 2, S(), e, c))},
      {"DBG_MODIFY_ROM", "BPT", ERR(DBG_MODIFY_ROM(0, 2, S(), e, c))},
      {"DBG_MODIFY_EEPROM", "BPT", ERR(DBG_MODIFY_EEPROM(0, 2, S(), e, c))},
      {"DBG_SET_TARGET_OUTPUT", "", NOERR(DBG_SET_TARGET_OUTPUT(nullptr))},
      {"DBG_SEND_TARGET_INPUT", "T", ERR(DBG_SEND_TARGET_INPUT('a', e, c))},
      {"DBG_HALT", "BPT", ERR(DBG_HALT(e, c))},
      {"DBG_RUN", "BPT", ERR(DBG_RUN(e, c))},
      {"DBG_MCLR_VDD", "BPT", ERR(DBG_MCLR_VDD(e, c))},
      {"DBG_READ_VDD", "PT", ERR(DBG_READ_VDD(0, reinterpret_cast<double*>(S()), e, c))},
      {"DBG_GET_CLOCK_SPEED", "BP", ERR(DBG_GET_CLOCK_SPEED(0, reinterpret_cast<double*>(S()), e, c))},
      {"DBG_CALIBRATE_TARGET", "BP", ERR(DBG_CALIBRATE_TARGET(reinterpret_cast<uint16_t*>(S()), 0, e, c, 0))},
      {"DBG_TEST_PRODUCTION", "BPT", ERR(DBG_TEST_PRODUCTION(1, 0, S(), 255, S() + 300, S() + 301, S() + 302, e, c))},
      {"DBG_BREVAN_SET_TARGET", "BP", ERR(DBG_BREVAN_SET_TARGET('A', 0, e, c))},
      {"DBG_BREVAN_DEACTIVATE", "BP4", ERR(DBG_BREVAN_DEACTIVATE(0, e, c))},
      {"DBG_BREVAN_BUTTON_PRESSED", "P4", ERR(DBG_BREVAN_BUTTON_PRESSED(S(), e, c))},
      {"DBG_BREVAN_SET_STATUS", "BP4", ERR(DBG_BREVAN_SET_STATUS(0, e, c))},
      {"DBG_BREVAN_PRODUCTION", "BP4", ERR(DBG_BREVAN_PRODUCTION(e, c))},
      {"DBG_BREVAN_BUTTON_CONTROL", "BP4", ERR(DBG_BREVAN_BUTTON_CONTROL(0, e, c))},
      {"DBG_BREVAN_PRODUCTION_TEST", "BP4", ERR(DBG_BREVAN_PRODUCTION_TEST(e, c))},
      {"DBG_SET_SLAVE_SS", "", NOERR(DBG_SET_SLAVE_SS(S(), 0))},
      {"DBG_GET_SLAVE_STATUS", "", NOERR(DBG_GET_SLAVE_STATUS(reinterpret_cast<TSlaveStatusRecord*>(S()),
                                                               reinterpret_cast<int32_t*>(S() + 100)))},
      {"DBG_TEST_EX", "", NOERR(DBG_TEST_EX(reinterpret_cast<TTestExRequest*>(S()),
                                             reinterpret_cast<TTestExResult*>(S() + 100)))},
  };
  return rows;
}

#undef NOERR
#undef ERR

// The steps are a set of letters here: their order in the string plays no part, and an empty
// string has none of them.
bool Has(const Row& row, char step) { return std::strchr(row.steps, step) != nullptr; }

// The parameter is an index into Rows(), so each test body runs once per row, each time between a
// SetUp and a TearDown of its own.
class FrameTable : public DriverTest, public ::testing::WithParamInterface<size_t> {
 protected:
  const Row& row() const { return Rows()[GetParam()]; }
};

// The instantiation below uses the fixed range 0 to 93. A row added without raising that range
// would never run, and this check fails in that case.
TEST(FrameTableSize, CoversEveryExport) { EXPECT_EQ(Rows().size(), 94u); }

// Shows the order of the checks: a row with both P and T must report the missing session, not the
// wrong type. A row with T alone has no session check, so the unit type, which is not set yet,
// refuses it.
TEST_P(FrameTable, WithoutASession) {
  Err err;
  bool result = row().call(err.bytes, err.capacity);
  if (Has(row(), 'P')) {
    EXPECT_FALSE(result);
    EXPECT_EQ(err.Text(), kNoSession);
  } else if (Has(row(), 'T')) {
    EXPECT_FALSE(result);
    EXPECT_EQ(err.Text(), kWrongType);
  } else if (std::string(row().name) == "DBG_DISCONNECT") {
    // Disconnecting with no session open counts as success and leaves no text. For the remaining
    // rows without P or T, the result is left open here.
    EXPECT_TRUE(result);
    EXPECT_EQ(err.Text(), "");
  }
  // DBG_LOCK tells whether an export is running. It is asked after refused calls too, because a
  // check that fails after the lock was taken must still give it back.
  EXPECT_FALSE(DBG_LOCK()) << "the lock stays free";
}

TEST_P(FrameTable, WrongUnitKind) {
  // An ICD passes the packet-type check, so when a row with 4 refuses it, the narrower check did
  // that. The other rows get kBadResponse, which neither T nor 1 accepts.
  bool onlyProgrammer = Has(row(), '4');
  OpenSession({}, onlyProgrammer ? icd::kIcd : icd::kBadResponse);
  Err err;
  bool result = row().call(err.bytes, err.capacity);
  if (Has(row(), 'T') || Has(row(), '1') || onlyProgrammer) {
    EXPECT_FALSE(result);
    EXPECT_EQ(err.Text(), kWrongType);
  } else if (std::string(row().name) != "DBG_BREVAN_SET_TARGET" && std::string(row().name) != "DBG_SET_SLOT") {
    // The two exports named in the condition are left out because they may give this text although
    // their steps list no unit-kind check.
    EXPECT_NE(err.Text(), kWrongType) << "no unit-kind check";
  }
  EXPECT_FALSE(DBG_LOCK());
}

// A host handler runs the export while DBG_ICD_RESET waits for the unit.
TEST_P(FrameTable, NestedInsideARunningExport) {
  OpenSession();
  Err nested;
  // Starts as true, so a handler that never ran cannot pass for a refused call.
  bool nestedResult = true;
  bool lockSeenInside = false;
  int calls = 0;
  // The handler refers to locals of this test. TearDown removes it before it does anything else,
  // since a later call would reach variables that are gone.
  icd::SetMessagePump([&] {
    // The export under test may pump messages itself and so come back here. The count goes up
    // before that call, so the second entry returns at once instead of recursing.
    if (calls++) return;
    nestedResult = row().call(nested.bytes, nested.capacity);
    // Read after the nested call, so it also shows that a refused or finished inner export did not
    // release the lock of the outer one.
    lockSeenInside = DBG_LOCK();
  });
  Err outer;
  // The outer reset must succeed whichever export ran inside it.
  EXPECT_TRUE(DBG_ICD_RESET(outer.bytes, outer.capacity)) << outer.Text();
  ASSERT_GT(calls, 0);
  if (Has(row(), 'B')) {
    EXPECT_FALSE(nestedResult);
    // The text names the export that holds the lock, not the one that was refused.
    EXPECT_EQ(nested.Text(), kBusy + "DBG_ICD_RESET");
  } else {
    // rfind with position 0 gives 0 just when the text starts with the prefix. These exports may
    // fail for reasons of their own, so nothing but the busy refusal is ruled out.
    EXPECT_NE(nested.Text().rfind(kBusy, 0), 0u) << nested.Text();
  }
  EXPECT_TRUE(lockSeenInside) << "the running export keeps its lock";
  EXPECT_FALSE(DBG_LOCK());
}

std::string RowName(const ::testing::TestParamInfo<size_t>& info) { return Rows()[info.param].name; }

// The upper bound must match the row count that CoversEveryExport checks: a larger one would make
// row() index past the end of the vector.
INSTANTIATE_TEST_SUITE_P(Exports, FrameTable, ::testing::Range<size_t>(0, 94), RowName);

// ---- the frame's own edge cases ----

TEST_F(DriverTest, ErrorTextIsCutToTheCapacity) {
  Err err;
  // The buffer could hold the whole text of 37 characters, but the export is told 10, so the
  // length byte and the text both stop at 10.
  EXPECT_FALSE(DBG_TEST_ICD(err.bytes, 10));
  EXPECT_EQ(err.Text(), "No communi");
}

TEST_F(DriverTest, CapacityZeroAndNegativeGiveAnEmptyText) {
  for (int32_t capacity : {0, -5}) {
    Err err;
    // A length left over from before the call, so the test can tell a written 0 from a byte that
    // was not touched.
    err.bytes[0] = 7;
    EXPECT_FALSE(DBG_TEST_ICD(err.bytes, capacity));
    EXPECT_EQ(err.bytes[0], 0);
  }
  // With no buffer at all the text is dropped, and the call still reports its failure.
  EXPECT_FALSE(DBG_TEST_ICD(nullptr, 255));
}

TEST_F(DriverTest, NoExceptionLeavesAnExportAndTheLockIsReleased) {
  OpenSession();
  // Rebuilds a frame around a body the test supplies. The qualified icd::kBusy is the flag that
  // takes the lock, while the plain kBusy in this file is the refusal text.
  icd::FrameRules frame = icd::Frame("DBG_RUN", icd::kBusy | icd::kPort | icd::kTypeCheck);
  Err err;
  // The explicit bool return type is needed because a body that does nothing but throw would
  // otherwise be deduced as void.
  EXPECT_FALSE(icd::RunFrame(frame, {err.bytes, 255}, [] () -> bool { throw std::runtime_error("broken"); }));
  EXPECT_EQ(err.Text(), "broken");
  EXPECT_FALSE(DBG_LOCK());
  // An int carries no message, so the frame makes a text from the export name it was given.
  EXPECT_FALSE(icd::RunFrame(frame, {err.bytes, 255}, [] () -> bool { throw 42; }));
  EXPECT_EQ(err.Text(), "Internal error in DBG_RUN");
  EXPECT_FALSE(DBG_LOCK());
  EXPECT_FALSE(icd::RunFrame(frame, {err.bytes, 255}, [] () -> bool { icd::Raise<icd::EICDVixNoAck>("Check ICD power"); }));
  EXPECT_EQ(err.Text(), "Check ICD power");
  EXPECT_FALSE(DBG_LOCK());
}

// Each layer keeps its own part of the driver's state: the driver's stop
// must still leave every part as a fresh library has it.
TEST_F(DriverTest, StopLeavesEveryLayersStateFresh) {
  // From here each part of the state gets values that differ from its fresh ones, so a part that
  // the stop passes over shows up in the checks below.
  OpenSession({}, icd::kGangProgrammer);
  icd::Link().helloRevision = 7;
  icd::Unit().firmwareMajor = 3;
  icd::Unit().firmwareVersion = "9.99";
  icd::SoftwareSupport().valid = 1;
  icd::Callbacks().warning = [](const uint8_t*, const uint8_t*) -> uint8_t { return 0; };
  icd::Settings() = {"settings.ini", "USB", 57600, 4, {57600, 57600, 1}, {TIcdDeviceEntry{}}};
  icd::Setup() = {"PIC18F452", "PIC18F452", "PIC18F452", true, true, true, true};
  icd::OlderNext() = {0x40, 0x10, 0x200};
  icd::RegisterSlotLoaders();
  const bool madeLoader = icd::GetSlotLoader() != nullptr;
  // Cleared before the assertion, because a failing ASSERT leaves the test at once and the factory
  // would stay registered for the tests that follow.
  icd::SetSlotLoaderFactory(nullptr);
  ASSERT_TRUE(madeLoader) << "the gang programmer's loader";
  // Takes the lock with no export running, so no frame will release it and the stop itself has to.
  ASSERT_TRUE(icd::TryTakeBusyFlag("DBG_GO2"));
  icd::StopDriver();
  EXPECT_FALSE(icd::DriverBusy());
  EXPECT_FALSE(DBG_LOCK());
  EXPECT_FALSE(icd::Link().port);
  EXPECT_EQ(icd::Link().icdType, icd::kNoResponse);
  EXPECT_EQ(icd::Link().helloRevision, 0);
  EXPECT_EQ(icd::Unit().firmwareMajor, 0);
  EXPECT_EQ(icd::Unit().firmwareVersion, "Unknown");
  EXPECT_EQ(icd::SoftwareSupport().valid, 0);
  EXPECT_EQ(icd::SoftwareSupport().hostVersion, 0x04000000u);
  EXPECT_EQ(icd::Callbacks().warning, nullptr);
  const icd::SessionSettings& settings = icd::Settings();
  EXPECT_EQ(settings.settingsFilePath, "");
  EXPECT_EQ(settings.portSetting, "");
  EXPECT_EQ(settings.linkBaudRate, 115200);
  EXPECT_EQ(settings.comPortNumber, 1);
  EXPECT_EQ(settings.linkState.currentSpeed, 0u);
  EXPECT_TRUE(settings.unitList.empty());
  const icd::TargetSetup& setup = icd::Setup();
  EXPECT_EQ(setup.targetName, "Unknown");
  EXPECT_EQ(setup.forcedChipName, "");
  EXPECT_FALSE(setup.haltPeripherals || setup.useExternalOscillator || setup.jSeriesEntry || setup.burnSerialPending);
  EXPECT_EQ(icd::OlderNext().program, 0u);
  EXPECT_EQ(icd::OlderNext().data, 0u);
  EXPECT_EQ(icd::OlderNext().icd, 0u);
  // Asks whether a loader is held instead of calling GetSlotLoader, which this test used above to
  // obtain one.
  EXPECT_FALSE(icd::HoldsSlotLoader());
  Err err;
  // An export called after the stop must still answer with the normal refusal. TearDown then stops
  // the driver a second time, so stopping has to be repeatable.
  EXPECT_FALSE(DBG_TEST_ICD(err.bytes, err.capacity));
  EXPECT_EQ(err.Text(), kNoSession);
}

TEST_F(DriverTest, ALongMessageIsCutTo255) {
  Err err;
  // The capacity given is larger than the 256 bytes behind it, so the cut to 255, the most a
  // length byte can count, also keeps the write inside the buffer. Rules of 0 turn the frame's
  // checks off.
  icd::RunFrame(icd::Frame("DBG_RUN", 0), {err.bytes, 1000}, []() -> bool {
    icd::Raise<icd::EICDException>(std::string(400, 'x'));
  });
  EXPECT_EQ(err.bytes[0], 255);
}

TEST_F(DriverTest, WaitOfZeroDoesNotPump) {
  int pumped = 0;
  icd::SetMessagePump([&] { ++pumped; });
  icd::WaitWithMessages(0);
  EXPECT_EQ(pumped, 0);
  uint64_t start = clock.NowMs();
  icd::WaitWithMessages(100);
  EXPECT_GT(pumped, 0);
  // The wait runs on the fake clock, so it must advance virtual time by exactly what was asked,
  // however often it pumped.
  EXPECT_EQ(clock.NowMs() - start, 100u);
}

TEST_F(DriverTest, ResetPulseDropsAndRaisesDtrAt19200) {
  auto unit = OpenSession();
  uint64_t start = clock.NowMs();
  icd::PulseUnitReset();
  EXPECT_EQ(clock.NowMs() - start, 200u);
  const auto& record = unit->GetRecord();
  // Counted from the end because opening the port may have recorded edges of its own. The last two
  // must be low, then high.
  ASSERT_GE(record.dtrEdges.size(), 2u);
  EXPECT_FALSE(record.dtrEdges[record.dtrEdges.size() - 2]);
  EXPECT_TRUE(record.dtrEdges.back());
  EXPECT_EQ(record.hostBaudRates.back(), 19200u);
  // One reset in total also shows that OpenSession did not reset the unit.
  EXPECT_EQ(record.resets, 1);
}

TEST_F(DriverTest, StoppingTheLibraryWithASessionFreesThePort) {
  OpenSession();
  EXPECT_EQ(bench.openHandles, 1);
  uint64_t start = clock.NowMs();
  icd::ShutdownDriver();
  EXPECT_EQ(bench.openHandles, 0);
  // The shutdown spends 100 ms of virtual time, so it needs the fake clock still in place.
  EXPECT_EQ(clock.NowMs() - start, 100u);
  // Starts and binds the driver again as SetUp does, so that TearDown finds it in the state it has
  // after the other tests.
  icd::EnsureDriverStarted();
  icd::BindD2xx(debugunit::BridgeSymbol, "simulated bridge");
}

}  // namespace
}  // namespace dbgtest
