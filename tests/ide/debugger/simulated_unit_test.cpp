// The debugger selection over the suite's USB driver and two simulated units:
// the port and link speed chosen in the option grid reach the driver through
// tesk.ini, and the grid then shows the chosen unit's own firmware text. The
// program lends the driver its pump and clock (virtual time).
#include <gtest/gtest.h>

#include <cstdlib>

#include "dbg_proxy.h"
#include "debug_configure.h"
#include "debugunit.h"
#include "platform/clock.h"
#include "platform/dynlib.h"
#include "platform/ini_file.h"
#include "session_stub.h"

namespace {

// Puts two simulated units on one bench and lets the copied driver find them through the
// environment. The test holds both units, so it can read which of them the driver talked to.
class SimulatedUnits : public dbgtest::InstallRoot {
 protected:
  void SetUp() override {
    InstallRoot::SetUp();
    const std::string provider = std::string(SUITE_BUILD_DIR) + "/tests/d2xxsim.so";
    ASSERT_TRUE(bridge.Open(provider)) << bridge.Error();
    // The bench lives in the simulation library. SUITE_D2XX below names the same file, and one
    // process loads a file once, so the driver and the test share this bench.
    bench = bridge.Bind<debugunit::Bench* (*)()>("debugunit_bench")();
    // Clears units an earlier test may have left behind, which would add ports to the list.
    bench->Reset();
    debugunit::UnitSettings second;
    // These two make the second unit tell itself apart: it reports "Vix 3.07" where the default
    // unit reports "Vix 2.50".
    second.major = 3;
    second.minor = 0x07;
    first = bench->Attach(std::make_shared<debugunit::Unit>()).unit;
    debugunit::VirtualDevice device;
    device.serial = "MI000002";
    secondUnit = bench->Attach(std::make_shared<debugunit::Unit>(second), device).unit;
    setenv("SUITE_D2XX", provider.c_str(), 1);
    CopyLibrary("vixmirelo.so");
  }
  void TearDown() override {
    unsetenv("SUITE_D2XX");
    bench->Reset();
    InstallRoot::TearDown();
  }

  // A session: the driver bound and connected with tesk.ini, the options loaded.
  void Connect() {
    // The order matters: the proxy is made from the path of the selected driver, the session must
    // hold it before the options are loaded, and the connection is opened first so the unit's own
    // values can be read.
    std::string path;
    configure.GetDriverLibraryPath(path);
    proxy = std::make_unique<dbg::TDbgProxy>(path);
    session.proxy = proxy.get();
    std::string err;
    ASSERT_TRUE(proxy->EstablishCommunication1(Settings(), err)) << err;
    configure.LoadOptions();
  }
  void Disconnect() {
    // Cleared before the proxy is destroyed, so the session is not left with a dangling pointer.
    session.proxy = nullptr;
    proxy.reset();
  }
  // Returns the first item with the caption, or -1, which must not be used as an index.
  int ItemIndex(const std::string& caption) {
    for (size_t i = 0; i < configure.Items().size(); ++i)
      if (configure.Items()[i].caption == caption) return int(i);
    return -1;
  }

  plat::FakeClock clock;
  plat::ScopedClock scoped{&clock};
  // Stands before the units and the proxy, so it is destroyed after them. bench points into this
  // library and is good only while it is loaded.
  plat::DynamicLibrary bridge;
  debugunit::Bench* bench = nullptr;
  std::shared_ptr<debugunit::Unit> first, secondUnit;
  dbgtest::SessionStub session;
  dbg::TDebugConfigure configure{session};
  std::unique_ptr<dbg::TDbgProxy> proxy;
};

TEST_F(SimulatedUnits, GridChoicesReachTheDriverThroughTheSettings) {
  // Connect() asks for the path of the selected driver, so the libraries have to be listed first.
  // The copied one is the only choice in this fresh root.
  configure.ListDriverLibraries();
  ASSERT_EQ(configure.GetDebuggerName(), "VOZ-UZA");
  Connect();
  EXPECT_EQ(configure.GetOptionValue("ICD F/W"), "Vix 2.50");
  EXPECT_TRUE(configure.Items()[size_t(ItemIndex("ICD F/W"))].readOnly);
  const int port = ItemIndex("Port");
  ASSERT_GE(port, 0);
  const auto& choices = configure.Items()[size_t(port)].choices;
  ASSERT_EQ(choices.size(), 2u);
  // The second choice is the second unit's port, as its firmware text shows after the next
  // Connect(). The choices reach the driver through the file, so they must be saved before that.
  configure.ChangeItem(port, choices[1]);
  configure.ChangeItem(ItemIndex("Baud Rate"), "115200");
  configure.SaveOptions();
  Disconnect();

  const plat::IniFile settings(Settings());
  EXPECT_EQ(settings.ReadString("VOZ-UZA", "PORT", ""), choices[1]);
  // Captions are stored in capitals with underscores for spaces: "Baud Rate" becomes BAUD_RATE.
  // The read-only firmware text gets no key.
  EXPECT_EQ(settings.ReadString("VOZ-UZA", "BAUD_RATE", ""), "115200");
  EXPECT_FALSE(settings.ValueExists("VOZ-UZA", "ICD_F/W"));
  EXPECT_FALSE(settings.ValueExists("VOZ-UZA", "PROCESSOR"));

  // Taken before the second Connect(). An unchanged count afterwards proves that the first unit
  // received no command at all.
  const size_t firstCommands = first->GetRecord().commands.size();
  Connect();
  EXPECT_EQ(configure.GetOptionValue("ICD F/W"), "Vix 3.07") << "the unit the grid chose";
  EXPECT_EQ(configure.GetOptionValue("Baud Rate"), "115200");
  EXPECT_EQ(first->GetRecord().commands.size(), firstCommands);
  EXPECT_FALSE(secondUnit->GetRecord().commands.empty());
  Disconnect();
}

}  // namespace
