// The driver binding on the scriptable fake driver, built with
// AddressSanitizer: which libraries are refused, and the unload request
// while nothing runs, while a run blocks pumping the program's events and
// while a download reports its progress. The call log shows what reached the
// driver.
#include <gtest/gtest.h>

#include <functional>

#include "dbg_proxy.h"
#include "fakedriver/fake_driver_files.h"
#include "platform/export.h"
#include "temp_dir.h"
#include "watch_proxy.h"

namespace {

// What the program's pump does while the fake blocks in a call.
std::function<void()> onPump;
int pumps = 0;

}  // namespace

// Called from inside a blocked driver call, so an exception must not travel back through the
// library's frames. The catch turns it into a test failure instead.
SUITE_EXPORT void suite_host_pump(void) {
  ++pumps;
  // Tests that set no handler still get pumped. Calling an empty std::function would throw and be
  // reported as a failure.
  if (!onPump) return;
  try {
    onPump();
  } catch (...) {
    ADD_FAILURE() << "an exception reached the pump";
  }
}

namespace {

class FakeDriver : public ::testing::Test {
 protected:
  // The handlers capture locals of the test body by reference, so none may stay behind once that
  // body has ended.
  void TearDown() override { onPump = nullptr; }
  std::string Install(const std::string& name, std::string_view variant = "") {
    return testsupport::InstallFakeDriver(dir.path(), name, variant);
  }
  // Turns the outcome of binding into text: the exception's message, or "bound". The proxy lives
  // only inside the try block, so a library that did bind is released again before the function
  // returns.
  std::string BindingError(const std::string& file) {
    try {
      dbg::TDbgProxy proxy(file);
    } catch (const dbg::TDbgProxyError& e) {
      return e.what();
    }
    return "bound";
  }

  // Declared before script because the script file lies in this directory. Members are built in
  // the order of declaration and destroyed in reverse.
  testsupport::TempDir dir;
  testsupport::FakeDriverScript script{dir / "script.txt"};
};

TEST_F(FakeDriver, LibrariesLackingAnExportAreRefused) {
  const std::string lock = Install("nolock", "without_DBG_LOCK");
  EXPECT_EQ(BindingError(lock), "The file \"" + lock +
                                    "\" doesn't seem to be a valid VIX debugging library. The function DBG_LOCK "
                                    "couldn't be found");
  // With nearly all exports missing, the message names DBG_DLL_VERSION, so the text depends on
  // which missing function is reported.
  const std::string onlyName = Install("onlyname", "only_DBG_NAME");
  EXPECT_NE(BindingError(onlyName).find("The function DBG_DLL_VERSION couldn't be found"), std::string::npos);
  // The same export is missing here and in the vixicd case below, and only the library's file name
  // differs. The name therefore decides whether DBG_GET_DEVICE_INFO is required.
  const std::string usb = Install("vixmirelo", "without_DBG_GET_DEVICE_INFO");
  EXPECT_NE(BindingError(usb).find("The function DBG_GET_DEVICE_INFO couldn't be found"), std::string::npos);
  EXPECT_EQ(BindingError(Install("vixicd", "without_DBG_GET_DEVICE_INFO")), "bound") << "RAZ-Azerid needs none";
  EXPECT_EQ(script.Calls("nolock DBG_DISCONNECT").size(), 1u) << "a refused library is disconnected and freed";
}

TEST_F(FakeDriver, LibraryWithoutDisconnectIsStillFreed) {
  { dbg::TDbgProxy proxy(Install("nodisconnect", "without_DBG_DISCONNECT")); }
  // The proxy's block has ended by now, so the log already holds what its destructor did. The
  // unload has to be the last entry.
  const auto calls = script.Calls("nodisconnect");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "nodisconnect unload");
  EXPECT_TRUE(script.Calls("nodisconnect DBG_DISCONNECT").empty());
}

TEST_F(FakeDriver, IdleUnloadRefusesLaterCallsBeforeTheDriver) {
  dbg::TDbgProxy proxy(Install("fake"));
  // Binding makes driver calls of its own. They are cleared so that the check for an empty log at
  // the end sees only what follows the request.
  script.ClearLog();
  // True means that no call was in progress and the request took effect at once. A second request
  // further down gives the same answer.
  EXPECT_TRUE(proxy.RequestUnload());
  std::string err;
  EXPECT_THROW(proxy.Reset(err), dbg::TRequestUnloadException);
  uint8_t buffer[16];
  EXPECT_THROW(proxy.ReadRam(0x20, 16, buffer, err), dbg::TRequestUnloadException);
  EXPECT_TRUE(proxy.RequestUnload());
  EXPECT_TRUE(script.Calls("fake DBG_").empty()) << "nothing reached the driver";
}

TEST_F(FakeDriver, UnloadWhileARunBlocks) {
  // The scripted run returns only when DBG_STOP arrives, and the unload request is what sends it.
  // Without the request made in the pump, Go2 would go on blocking.
  script.Set("[DBG_GO2]\nblock = stop\naddress = 0x12\n");
  dbg::TDbgProxy proxy(Install("fake"));
  std::vector<bool> answers;
  onPump = [&] {
    // The pump can run many times while the driver blocks. Only the first pass may act, because
    // after the request the nested read would be refused with an exception.
    if (!answers.empty()) return;
    EXPECT_TRUE(proxy.RunCallInProgress());
    std::string err;
    uint8_t byte = 0;
    EXPECT_TRUE(proxy.ReadRam(0x10, 1, &byte, err)) << "a nested call gets through before the request";
    answers.push_back(proxy.RequestUnload());
  };
  int32_t address = 0;
  uint16_t w = 0;
  uint8_t hit = 0;
  std::string err;
  // The stop lets the driver's run return, but the caller gets the unload exception instead of a
  // normal stop.
  EXPECT_THROW(proxy.Go2(address, w, hit, err, 0), dbg::TRequestUnloadException);
  EXPECT_EQ(answers, (std::vector<bool>{false})) << "the first request finds the run nested";
  EXPECT_FALSE(proxy.RunCallInProgress());
  EXPECT_EQ(script.Calls("fake DBG_STOP").size(), 1u);
  // The count must return to 0 although Go2 was left by an exception. Otherwise the request that
  // follows would still find a call in progress.
  EXPECT_EQ(proxy.NestingCount(), 0);
  EXPECT_TRUE(proxy.RequestUnload());
  EXPECT_EQ(script.Calls("fake DBG_STOP").size(), 1u) << "the stop is sent once";
}

TEST_F(FakeDriver, UnloadDuringADownloadCancelsIt) {
  script.Set("[DBG_DOWNLOAD_TO_TARGET]\nprogress = 10,20,30\ncaption = Programming\n");
  dbg::TDbgProxy proxy(Install("fake"));
  std::vector<int> reported;
  bool requested = false;
  onPump = [&] {
    // Only the first pump makes the request. Its answer is false because the download is still on
    // the stack.
    if (!requested) {
      EXPECT_FALSE(proxy.RequestUnload());
    }
    requested = true;
  };
  uint8_t kernel = 1;
  std::string err;
  EXPECT_THROW(proxy.DownloadToTarget("/p/a.hex", kernel, err,
                                      [&](int32_t n, bool, const std::string& text) {
                                        EXPECT_EQ(text, "Programming");
                                        reported.push_back(n);
                                        // The caller agrees to go on each time it is asked, so the
                                        // cancel can come only from the unload request.
                                        return true;
                                      }),
               dbg::TRequestUnloadException);
  EXPECT_EQ(reported, (std::vector<int>{10})) << "the next report was answered 0 without the caller";
  EXPECT_TRUE(proxy.RequestUnload());
}

TEST_F(FakeDriver, UnbracketedCallsKeepTheLibraryLoaded) {
  // A block of 2 pumps twice, which is why two answers are expected below.
  script.Set("[DBG_READ_VDD]\nblock = 2\nvolts = 3.3\n");
  dbg::TDbgProxy proxy(Install("fake"));
  std::vector<bool> answers;
  // Each request made during the read is answered false, yet the read finishes and delivers its
  // voltage. Once it has returned, a request succeeds.
  onPump = [&] { answers.push_back(proxy.RequestUnload()); };
  double volts = 0;
  std::string err;
  EXPECT_TRUE(proxy.ReadVdd(1, volts, err)) << "never refused";
  EXPECT_DOUBLE_EQ(volts, 3.3);
  EXPECT_EQ(answers, (std::vector<bool>{false, false})) << "not freed while the driver pumps";
  onPump = nullptr;
  EXPECT_TRUE(proxy.RequestUnload());
}

TEST_F(FakeDriver, OptionCountsAndLengthsStayInsideTheBuffer) {
  std::string lines;
  // Scripts 300 lines, more than the 256 options that are accepted. A count of 300 or none at all
  // gives 256, a count of 3 gives 3, and a negative count gives an empty list.
  for (int i = 0; i < 300; ++i) lines += "line = Option " + std::to_string(i) + ";S;;v;hint\n";
  struct Case {
    std::string extra;
    size_t expected;
  } cases[] = {{"count = 300\n", 256}, {"count = -5\n", 0}, {"count = 3\n", 3}, {"", 256}};
  dbg::TDbgProxy proxy(Install("fake"));
  for (const Case& c : cases) {
    script.Set("[DBG_GET_OPTIONS]\n" + lines + c.extra);
    std::vector<std::string> options;
    EXPECT_TRUE(proxy.GetOptions(options));
    EXPECT_EQ(options.size(), c.expected) << c.extra;
  }
  // One line of 400 characters comes back cut to 255, so the length of a single option is limited
  // as well as their number.
  script.Set("[DBG_GET_OPTIONS]\nline = " + std::string(400, 'x') + "\n");
  std::vector<std::string> options;
  proxy.GetOptions(options);
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options[0].size(), 255u);
}

TEST(WatchVariant, LibraryWithoutDebuggerIoIsRefused) {
  const std::string file = std::string(SUITE_BUILD_DIR) + "/tests/vixwatch_without_VIXWATCH_DEBUGGER_IO.so";
  try {
    dbg::TWatchProxy watch(file);
    // Reached only if the constructor did not throw, so a library that binds fails the test.
    FAIL() << "bound";
  } catch (const dbg::TWatchProxyError& e) {
    EXPECT_EQ(std::string(e.what()), "The file \"" + file + "\" doesn't seem to be a valid watch library.");
  }
}

}  // namespace
