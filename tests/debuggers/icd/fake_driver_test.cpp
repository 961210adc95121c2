// The fake driver library that the control program's and the IDE's tests
// load in place of the real drivers: its exports against the drivers'
// header, and the script, selectors, callbacks and call log it offers.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "dbg_api.h"
#include "fakedriver/fake_driver_files.h"
#include "host_hooks.h"
#include "platform/dynlib.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

// Scans the header's text rather than relying on the compiler, so the expected set follows the
// header when an export is added or dropped.
std::set<std::string> HeaderExports() {
  std::ifstream in(SUITE_SOURCE_DIR "/debuggers/vixicd/dbg_api.h");
  std::set<std::string> names;
  // Matches only declarations that start their line, have a one-word return type and reach the
  // opening parenthesis on that line. The star may sit on either side of the space. The captured
  // group is the name alone.
  std::regex exportLine(R"(^SUITE_EXPORT\s+\w+\*?\s+\*?(\w+)\()");
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_search(line, m, exportLine)) names.insert(m[1]);
  return names;
}

// The functions a library exports, by the dynamic symbol table.
std::set<std::string> LibraryExports(const std::string& library, const testsupport::TempDir& dir) {
  std::string out = dir / "nm.txt";
  // With --defined-only each line has an address, so the three-word reads below stay in step.
  // Undefined symbols would come without one.
  EXPECT_EQ(testsupport::RunCaptured({"nm", "-D", "--defined-only", library}, out), 0);
  std::ifstream in(out);
  std::set<std::string> names;
  std::string address, kind, name;
  // Kind T is a global symbol in the code section; exported data and weak symbols carry other
  // letters and are left out.
  while (in >> address >> kind >> name)
    if (kind == "T") names.insert(name);
  return names;
}

TEST(FakeDriver, ExportsEveryNameOfTheDriverHeaderAndEachVariantLacksItsOwn) {
  testsupport::TempDir dir;
  const std::set<std::string> header = HeaderExports();
  // Checks one name in each spelling first. A pattern that stopped matching would otherwise leave
  // an empty set to compare with.
  ASSERT_TRUE(header.count("DBG_SET18FJCHIP") && header.count("dbg_test_read_prog_data"));
  EXPECT_EQ(LibraryExports(testsupport::FakeDriverLibrary(), dir), header);
  for (std::string missing : {"DBG_NAME", "DBG_LOCK", "DBG_STARTLOG", "DBG_DISCONNECT", "DBG_GET_DEVICE_INFO",
                              "DBG_SET_SW_SUPPORT_INFO", "DBG_SET18FJCHIP"}) {
    // Whole sets are compared, so a variant passes only if it lacks this one name and still has
    // all the others.
    std::set<std::string> expected = header;
    expected.erase(missing);
    EXPECT_EQ(LibraryExports(testsupport::FakeDriverLibrary("without_" + missing), dir), expected) << missing;
  }
  EXPECT_EQ(LibraryExports(testsupport::FakeDriverLibrary("only_DBG_NAME"), dir), std::set<std::string>{"DBG_NAME"});
}

// Reads the drivers' string form: byte 0 is the length and the text follows, so {2, 0x11, 0x00}
// gives two characters and a zero byte inside the text survives.
std::string Pascal(const uint8_t* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// Each test gets its own folder, script and error buffer. `dir` must stay declared before
// `script`, whose path is built from it.
class FakeDriverCalls : public ::testing::Test {
 protected:
  // A missing export is recorded as a failure under its name, but the test runs on with the null
  // pointer.
  template <typename F>
  F Bind(plat::DynamicLibrary& library, const char* name) {
    F f = library.Bind<F>(name);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  // Installs the fake in the test's folder under the given name. That name is what [vixicd:...]
  // sections and log lines go by, so one fake can stand in for two drivers at once.
  std::string Load(plat::DynamicLibrary& library, const std::string& name) {
    EXPECT_TRUE(library.Open(testsupport::InstallFakeDriver(dir.path(), name))) << library.Error();
    return name;
  }

  testsupport::TempDir dir;
  testsupport::FakeDriverScript script{dir / "fake.txt"};
  // One length byte plus the 255 characters that the calls give as their limit.
  uint8_t err[256] = {};
};

TEST_F(FakeDriverCalls, AnswersByLibrarySelectorAndCallNumberAndLogsEveryCall) {
  // A section may be narrowed by a call argument ("5") or a library name, and a key by the call
  // number ("#2"). The doubled backslash leaves \x21 for the fake to decode, which gives "!".
  script.Set(
      "[DBG_SEND_LL_COMMAND]\n"
      "response = 01 02\n"
      "[DBG_SEND_LL_COMMAND 5]\n"
      "response = 06\n"
      "result#2 = 0\n"
      "err#2 = Timeout\\x21\n"
      "[vixicd:DBG_READ_REVISION]\n"
      "revision = 0x61\n"
      "[DBG_READ_REVISION]\n"
      "revision = 7\n"
      "[DBG_GET_OPTIONS]\n"
      "line = ICD F/W;SR;;VIX 2.50\n"
      "line = Baud Rate;I;;115200\n");
  plat::DynamicLibrary serial, usb;
  Load(serial, "vixicd");
  Load(usb, "vixmirelo");
  using Send = decltype(&DBG_SEND_LL_COMMAND);
  using Revision = decltype(&DBG_READ_REVISION);
  using Name = decltype(&DBG_NAME);
  Send send = Bind<Send>(serial, "DBG_SEND_LL_COMMAND");
  uint8_t script5[] = {2, 0x11, 0x00}, response[256] = {};
  // The first call with 5 takes that section's plain response; the second meets result#2 and err#2
  // and fails.
  EXPECT_TRUE(send(5, script5, response, 255, err, 255));
  EXPECT_EQ(Pascal(response), "\x06");
  EXPECT_FALSE(send(5, script5, response, 255, err, 255));
  EXPECT_EQ(Pascal(err), "Timeout!");
  // No section is written for 2, so the general one answers with 01 02.
  EXPECT_TRUE(send(2, script5, response, 255, err, 255));
  EXPECT_EQ(Pascal(response), std::string("\x01\x02"));
  EXPECT_EQ(Pascal(err), "") << "a success without a scripted text clears it";

  uint8_t revision = 0;
  EXPECT_TRUE(Bind<Revision>(serial, "DBG_READ_REVISION")(&revision, err, 255));
  EXPECT_EQ(revision, 0x61);
  // The 0x61 section is bound to vixicd, so the other library falls back to the general 7.
  EXPECT_TRUE(Bind<Revision>(usb, "DBG_READ_REVISION")(&revision, err, 255));
  EXPECT_EQ(revision, 7);
  uint8_t name[256];
  Bind<Name>(serial, "DBG_NAME")(name);
  EXPECT_EQ(Pascal(name), "RAZ-Azerid");
  Bind<Name>(usb, "DBG_NAME")(name);
  EXPECT_EQ(Pascal(name), "VOZ-UZA");

  std::vector<TOptionLine> lines(256);
  int32_t count = 0;
  EXPECT_TRUE(Bind<decltype(&DBG_GET_OPTIONS)>(usb, "DBG_GET_OPTIONS")(lines.data(), &count));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(Pascal(&lines[1].length), "Baud Rate;I;;115200");

  // Replaces the whole script while the libraries stay loaded. The next call already answers by
  // it, and a failure without an err text gets a default one naming the call.
  script.Set("[DBG_DISCONNECT]\nresult = 0\n");
  EXPECT_FALSE(Bind<decltype(&DBG_DISCONNECT)>(usb, "DBG_DISCONNECT")(err, 255));
  EXPECT_EQ(Pascal(err), "DBG_DISCONNECT failed (scripted)");
  // Closed before the log is read, because the unload line is checked below.
  usb.Close();
  // Arguments are logged without their length byte and with bytes escaped. The earlier calls are
  // still there although the script has been replaced since.
  EXPECT_EQ(script.Calls("vixicd DBG_SEND_LL_COMMAND"),
            (std::vector<std::string>{"vixicd DBG_SEND_LL_COMMAND 5 \"\\x11\\x00\"",
                                      "vixicd DBG_SEND_LL_COMMAND 5 \"\\x11\\x00\"",
                                      "vixicd DBG_SEND_LL_COMMAND 2 \"\\x11\\x00\""}));
  EXPECT_EQ(script.Calls("vixmirelo").front(), "vixmirelo load");
  EXPECT_EQ(script.Calls("vixmirelo").back(), "vixmirelo unload");
}

// The callbacks are plain function pointers without a context argument, so their answers and
// records are kept in globals.
uint8_t warningAnswer = 0;
std::string warningText;
uint8_t Warning(const uint8_t* message, const uint8_t* caption) {
  warningText = Pascal(caption) + ": " + Pascal(message);
  return warningAnswer;
}

std::vector<int> reported;
// Accepts 0 and refuses from 50 on, so a scripted 0,50,100 is cut off before 100.
bool Progress(int32_t percent, bool, const uint8_t*) {
  reported.push_back(percent);
  return percent < 50;
}

TEST_F(FakeDriverCalls, AsksTheHostsWarningCallbackAndStopsWhenProgressIsRefused) {
  // warn#1 applies to the first download only; the second goes straight to its progress steps.
  script.Set(
      "[DBG_DOWNLOAD_TO_TARGET]\n"
      "warn#1 = Change the fuse?\n"
      "warnCaption = ICD Warning\n"
      "progress = 0,50,100\n");
  plat::DynamicLibrary lib;
  Load(lib, "vixmirelo");
  ASSERT_TRUE(Bind<decltype(&DBG_SET_WARNING_CALLBACK)>(lib, "DBG_SET_WARNING_CALLBACK")(&Warning, err, 255));
  auto download = Bind<decltype(&DBG_DOWNLOAD_TO_TARGET)>(lib, "DBG_DOWNLOAD_TO_TARGET");
  uint8_t file[] = {5, 'a', '.', 'h', 'e', 'x'}, debug = 0;
  // An answer of 1 counts as a refusal, so the download ends before its first progress step.
  warningAnswer = 1;
  EXPECT_FALSE(download(file, &debug, &Progress, err, 255));
  EXPECT_EQ(warningText, "ICD Warning: Change the fuse?");
  EXPECT_EQ(Pascal(err), "Canceled by the user");
  EXPECT_TRUE(reported.empty()) << "a stopped warning reports no progress";
  EXPECT_FALSE(download(file, &debug, &Progress, err, 255));
  EXPECT_EQ(reported, (std::vector<int>{0, 50}));
  EXPECT_EQ(Pascal(err), "Canceled by the user");
  EXPECT_EQ(script.Calls("vixmirelo warning"), std::vector<std::string>{"vixmirelo warning answered 1"});
}

TEST_F(FakeDriverCalls, ARunBlocksPumpingTheHostUntilStopped) {
  // "block = stop" holds the call until DBG_STOP arrives, while a number holds it for that many
  // pumps.
  script.Set("[DBG_GO2]\nblock = stop\naddress = 0x1FF\n[DBG_HALT]\nblock = 3\n");
  plat::DynamicLibrary lib;
  Load(lib, "vixmirelo");
  auto go = Bind<decltype(&DBG_GO2)>(lib, "DBG_GO2");
  auto stop = Bind<decltype(&DBG_STOP)>(lib, "DBG_STOP");
  icdtest::pumpCount = 0;
  icdtest::pumpAction = [&] {
    if (icdtest::pumpCount == 5) stop(err, 255);  // from inside the host's pump, as a Stop button does
  };
  int32_t address = 0;
  uint16_t reg = 0;
  uint8_t hit = 0;
  EXPECT_TRUE(go(&address, &reg, &hit, err, 255, 0));
  EXPECT_EQ(icdtest::pumpCount, 5);
  EXPECT_EQ(address, 0x1FF);
  // The action captures this test's locals by reference, so it must not outlive them.
  icdtest::pumpAction = nullptr;
  icdtest::pumpCount = 0;
  EXPECT_TRUE(Bind<decltype(&DBG_HALT)>(lib, "DBG_HALT")(err, 255));
  EXPECT_EQ(icdtest::pumpCount, 3);
  // DBG_GO2 is logged on entry, so its line precedes the DBG_STOP made while it was still running.
  EXPECT_EQ(script.Calls("vixmirelo DBG_"),
            (std::vector<std::string>{"vixmirelo DBG_GO2 0", "vixmirelo DBG_STOP", "vixmirelo DBG_HALT"}));
}

}  // namespace
