// The driver and watch library bindings on the suite's own libraries.
#include <gtest/gtest.h>

#include "dbg_proxy.h"
#include "run_tool.h"
#include "temp_dir.h"
#include "watch_proxy.h"

namespace {

std::string Library(const char* name) { return std::string(SUITE_ROOT_DIR) + "/dll/" + name; }

// Turns the outcome of a constructor into text that can be compared. Only runtime errors are
// caught; another exception type fails the test.
template <typename Proxy>
std::string BindingError(const std::string& file) {
  try {
    Proxy proxy(file);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "bound";
}

// Both drivers are bound at the same time. The nesting count is back to 0 once a call has
// returned.
TEST(DriverBinding, TheSuitesDriversBind) {
  dbg::TDbgProxy usb(Library("vixmirelo.so"));
  EXPECT_EQ(usb.GetName(), "VOZ-UZA");
  dbg::TDbgProxy serial(Library("vixicd.so"));
  EXPECT_EQ(serial.GetName(), "RAZ-Azerid");
  EXPECT_EQ(usb.NestingCount(), 0);
}

TEST(DriverBinding, RefusalsNameTheFileOrTheExport) {
  testsupport::TempDir dir;
  // A file that exists but cannot be loaded gives the same message as a missing one.
  const std::string garbage = dir.Write("garbage.so", std::string(2048, '\x7f'));
  const std::string missing = dir / "missing.so";
  EXPECT_EQ(BindingError<dbg::TDbgProxy>(missing),
            "Couldn't load the debugging library. The file \"" + missing + "\" couldn't be found.");
  EXPECT_EQ(BindingError<dbg::TDbgProxy>(garbage),
            "Couldn't load the debugging library. The file \"" + garbage + "\" couldn't be found.");
  EXPECT_EQ(BindingError<dbg::TDbgProxy>(dir.MakeDir("folder.so")).substr(0, 36),
            "Couldn't load the debugging library.");
  // This library loads but lacks the exports. DBG_NAME is first in the binding order, so it is the
  // one named.
  EXPECT_EQ(BindingError<dbg::TDbgProxy>(Library("lusk.so")),
            "The file \"" + Library("lusk.so") +
                "\" doesn't seem to be a valid VIX debugging library. The function DBG_NAME couldn't be found");
}

// Pins the size and four positions, the first and last among them, so an inserted, removed or
// moved name shows up as a shift.
TEST(DriverBinding, BindingOrderIsTheTables) {
  const auto& names = dbg::DbgExportNames();
  ASSERT_EQ(names.size(), 58u);
  EXPECT_STREQ(names[0], "DBG_NAME");
  EXPECT_STREQ(names[22], "DBG_GO2");
  EXPECT_STREQ(names[40], "DBG_LOCK");
  EXPECT_STREQ(names[57], "DBG_CLEAR_RAM_BREAK");
}

// With no call in progress the unload is granted at once. Refused calls throw before they can
// leave the nesting count raised, and a second request is granted as well.
TEST(DriverBinding, IdleUnloadRefusesEveryLaterCall) {
  dbg::TDbgProxy proxy(Library("vixmirelo.so"));
  EXPECT_TRUE(proxy.RequestUnload());
  EXPECT_TRUE(proxy.UnloadRequested());
  std::string err;
  EXPECT_THROW(proxy.Reset(err), dbg::TRequestUnloadException);
  EXPECT_THROW(proxy.GetName(), dbg::TRequestUnloadException);
  EXPECT_EQ(proxy.NestingCount(), 0);
  EXPECT_TRUE(proxy.RequestUnload());
}

TEST(WatchBinding, TheSuitesWatchLibraryBinds) {
  dbg::TWatchProxy watch(Library("vixwatch.so"));
  char name[256] = {};
  EXPECT_EQ(watch.VIXWATCH_GET_FILENAME(0, name), 0) << "nothing loaded yet";
  // The watch binding names only the file, not the export it failed to find.
  EXPECT_EQ(BindingError<dbg::TWatchProxy>(Library("lusk.so")),
            "The file \"" + Library("lusk.so") + "\" doesn't seem to be a valid watch library.");
  EXPECT_EQ(BindingError<dbg::TWatchProxy>("/nonexistent/vixwatch.so"),
            "Couldn't load the watch library. The file \"/nonexistent/vixwatch.so\" couldn't be found.");
}

}  // namespace

namespace {

// A library loaded at run time can resolve a function of the program only through the program's
// dynamic symbol table, which nm -D lists. T marks a global symbol in the code section, and the
// line end in the search text rules out longer names that merely start the same.
TEST(HostHooks, TeskLendsItsPumpAndClockToTheDrivers) {
  testsupport::TempDir dir;
  const std::string symbols = dir / "symbols.txt";
  ASSERT_EQ(testsupport::RunCaptured({"nm", "-D", "--defined-only", std::string(SUITE_ROOT_DIR) + "/tesk"}, symbols),
            0);
  const std::string text = testsupport::ReadFile(symbols);
  EXPECT_NE(text.find(" T suite_host_pump\n"), std::string::npos);
  EXPECT_NE(text.find(" T suite_host_clock\n"), std::string::npos);
}

}  // namespace
