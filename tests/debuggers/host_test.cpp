// The driver library as a host loads it: the host lends its message pump
// and its clock through two exported functions, and the simulated bridge
// library keeps the same time. A whole session runs through the exports on
// virtual time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <fstream>

#include "dbg_api.h"
#include "debugunit.h"
#include "host_hooks.h"
#include "fixture_peer.h"
#include "kx_dirs.h"
#include "pty_peer.h"
#include "run_tool.h"
#include "kx_chipr.h"
#include "platform/clock.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace hosthooks {

plat::FakeClock clock;
int pumped = 0;
std::function<void()> pumpHook;

}  // namespace hosthooks

namespace {

plat::FakeClock& hostClock = hosthooks::clock;
int& pumped = hosthooks::pumped;
// Units and fixtures behind pseudo-terminals, moved along with the host's clock.
std::vector<debugunit::PumpedPeer*> peers;
// The folder the host names as its own; empty: its program's.
std::string hostFolder;

}  // namespace

extern "C" __attribute__((visibility("default"))) void suite_host_pump() {
  ++pumped;
  if (hosthooks::pumpHook) hosthooks::pumpHook();
}

extern "C" __attribute__((visibility("default"))) uint64_t suite_host_clock(uint32_t sleepMs) {
  for (uint32_t i = 0; i < sleepMs; ++i) {
    hostClock.SleepMs(1);
    for (debugunit::PumpedPeer* peer : peers) peer->Pump();
  }
  return hostClock.NowMs();
}

extern "C" __attribute__((visibility("default"))) const char* suite_host_folder() { return hostFolder.c_str(); }

namespace {

std::string Text(const uint8_t* pascal) { return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]); }

// The stand-in bridge library, loaded here with its bench emptied; while it
// lives, SUITE_D2XX names it to the driver libraries.
class SimulatedBridge {
 public:
  SimulatedBridge() {
    const std::string provider = std::string(SUITE_BUILD_DIR) + "/tests/d2xxsim.so";
    if (!library_.Open(provider)) throw std::runtime_error(library_.Error());
    bench_ = library_.Bind<debugunit::Bench* (*)()>("debugunit_bench")();
    bench_->Reset();
    setenv("SUITE_D2XX", provider.c_str(), 1);
  }
  ~SimulatedBridge() {
    unsetenv("SUITE_D2XX");
    bench_->Reset();
  }
  debugunit::Bench& Bench() { return *bench_; }

 private:
  plat::DynamicLibrary library_;
  debugunit::Bench* bench_ = nullptr;
};

class HostHooks : public ::testing::TestWithParam<const char*> {};

TEST_P(HostHooks, SessionThroughTheLibraryOnTheHostsClock) {
  plat::ScopedClock scoped(&hostClock);  // units made here run on it too
  SimulatedBridge bridge;
  debugunit::Bench& bench = bridge.Bench();
  bench.Attach(std::make_shared<debugunit::Unit>());
  plat::DynamicLibrary driver;
  ASSERT_TRUE(driver.Open(std::string(SUITE_ROOT_DIR) + "/dll/" + GetParam() + ".so")) << driver.Error();
  auto establish = driver.Bind<bool (*)(const uint8_t*, uint8_t*, int32_t)>("DBG_ESTABLISH_COMMUNICATION1");
  auto info = driver.Bind<bool (*)(TIcdInfoRecord*)>("DBG_GET_ICD_INFO");
  auto disconnect = driver.Bind<bool (*)(uint8_t*, int32_t)>("DBG_DISCONNECT");
  ASSERT_TRUE(establish && info && disconnect);

  testsupport::TempDir dir;
  uint8_t path[256], err[256] = {};
  std::string settings = dir.Write("tesk.ini", "[VOZ-UZA]\nBAUD_RATE=115200\n");
  path[0] = uint8_t(settings.size());
  settings.copy(reinterpret_cast<char*>(path + 1), settings.size());
  pumped = 0;
  uint64_t start = hostClock.NowMs();
  ASSERT_TRUE(establish(path, err, 255)) << Text(err);
  EXPECT_GE(hostClock.NowMs() - start, 1100u) << "reset pulse and the 900 ms wait, on the host's clock";
  EXPECT_GT(pumped, 0);
  TIcdInfoRecord record{};
  EXPECT_TRUE(info(&record));
  EXPECT_EQ(Text(&record.firmwareVersion.length), "Vix 2.50");
  EXPECT_EQ(bench.devices[0].unit->UnitBaud(), 921600u);

  pumped = 0;
  start = hostClock.NowMs();
  EXPECT_TRUE(disconnect(err, 255)) << Text(err);
  EXPECT_EQ(hostClock.NowMs() - start, 1000u);
  EXPECT_EQ(pumped, 0) << "the disconnect's second is not pumped";
  driver.Close();
}

INSTANTIATE_TEST_SUITE_P(Drivers, HostHooks, ::testing::Values("vixmirelo"));

// The older unit through the USB library over the bridge library: a
// target download on virtual time.
TEST(OlderUnit, TargetDownloadThroughTheLibrary) {
  plat::ScopedClock scoped(&hostClock);
  kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
  testsupport::TempDir dir;
  dir.Write("p.asm", "  list p=16f877a\n  __config 0x3F72\n  org 0\n  movlw 0x12\n  goto 0\n  end\n");
  ASSERT_EQ(testsupport::RunCaptured({"gpasm", dir / "p.asm", "-o", dir / "p.hex"}, ""), 0);
  SimulatedBridge bridge;
  debugunit::Bench& bench = bridge.Bench();
  debugunit::UnitSettings settings;
  settings.personality = debugunit::Personality::OlderIcd;
  auto unit = std::make_shared<debugunit::Unit>(settings);
  unit->AttachTarget(debugunit::Target::FromDatabase("PIC16F877A"));
  bench.Attach(unit);
  plat::DynamicLibrary driver;
  ASSERT_TRUE(driver.Open(std::string(SUITE_ROOT_DIR) + "/dll/vixmirelo.so")) << driver.Error();
  auto establish = driver.Bind<bool (*)(const uint8_t*, uint8_t*, int32_t)>("DBG_ESTABLISH_COMMUNICATION1");
  auto download =
      driver.Bind<bool (*)(const uint8_t*, uint8_t*, TProgressCallback, uint8_t*, int32_t)>("DBG_DOWNLOAD_TO_TARGET");
  ASSERT_TRUE(establish && download);
  uint8_t path[256], err[256] = {}, debug = 1;
  std::string settingsFile = dir.Write("tesk.ini", "[VOZ-UZA]\n");
  path[0] = uint8_t(settingsFile.size());
  settingsFile.copy(reinterpret_cast<char*>(path + 1), settingsFile.size());
  EXPECT_FALSE(establish(path, err, 255)) << "no packet unit answers";
  std::string file = dir / "p.hex";
  path[0] = uint8_t(file.size());
  file.copy(reinterpret_cast<char*>(path + 1), file.size());
  EXPECT_TRUE(download(path, &debug, nullptr, err, 255)) << Text(err);
  EXPECT_EQ(debug, 0);
  EXPECT_EQ(unit->GetTarget()->ReadUnit(0, true, 0), 0x3012u);
  EXPECT_EQ(unit->GetTarget()->ReadUnit(1, true, 0), 0x2800u);
  driver.Close();
}

// The serial library finds its unit on the COM port that the user's
// settings file maps to a pseudo-terminal.
TEST(SerialLibrary, SessionOnAMappedPortOnTheHostsClock) {
  plat::ScopedClock scoped(&hostClock);
  testsupport::TempDir dir;
  setenv("XDG_CONFIG_HOME", dir.MakeDir("config").c_str(), 1);
  kx::ResetDirs();
  const std::string settings = kx::GetSettingsFileName();  // the one the library finds too
  auto unit = std::make_shared<debugunit::Unit>();
  unit->Settings().helloDelayMs = 300;  // a terminal's reset is its reopen, before the reset's purge
  debugunit::PtyPeer unitPeer(unit);
  peers = {&unitPeer};
  ASSERT_TRUE(plat::CreateDirectories(plat::FolderOf(settings)));
  std::ofstream(settings) << "[Serial Ports]\nCOM12=" << unitPeer.SlavePath() << "\nCOM13=" << dir / "absent"
                          << "\n[RAZ-AZERID]\nPORT=COM12\nBAUD_RATE=57600\n";

  plat::DynamicLibrary driver;
  ASSERT_TRUE(driver.Open(std::string(SUITE_ROOT_DIR) + "/dll/vixicd.so")) << driver.Error();
  auto establish = driver.Bind<bool (*)(const uint8_t*, uint8_t*, int32_t)>("DBG_ESTABLISH_COMMUNICATION");
  auto name = driver.Bind<void (*)(uint8_t*)>("DBG_NAME");
  auto available = driver.Bind<bool (*)(int32_t)>("DBG_IS_PORT_AVALIBLE");
  ASSERT_TRUE(establish && name && available);
  uint8_t path[256], err[256] = {};
  path[0] = uint8_t(settings.size());
  settings.copy(reinterpret_cast<char*>(path + 1), settings.size());
  name(err);
  EXPECT_EQ(Text(err), "RAZ-Azerid");
  EXPECT_TRUE(available(12));
  EXPECT_FALSE(available(13));
  ASSERT_TRUE(establish(path, err, 255)) << Text(err);
  EXPECT_EQ(unit->UnitBaud(), 57600u);

  // The control program's serial check: the report comes back in the error
  // text, also when the checks fail, and the session keeps its port.
  auto check = driver.Bind<bool (*)(int32_t, uint8_t*, int32_t)>("DBG_TEST_COMM");
  ASSERT_TRUE(check);
  EXPECT_TRUE(check(13, err, 255));
  EXPECT_EQ(Text(err),
            "Baud result: Invalid com port number: 13\r\nPort result: Port number: 13 is not avalible\r\n"
            "Reset result: Invalid com port number: 13\r\nPacket result: Invalid com port number: 13\r\n");
  EXPECT_TRUE(check(-1, err, 255));
  EXPECT_EQ(Text(err), "Baud result: ok for all rates\r\nPort result: ok\r\nReset result: ok\r\nPacket result: ok\r\n");
  driver.Close();
  peers.clear();
  kx::ResetDirs();
  unsetenv("XDG_CONFIG_HOME");
}

// The production line through the USB library: a production programmer on
// the simulated bridge, its test fixture on a pseudo-terminal that the
// user's COM table names, TESK.INI in the folder the host names.
TEST(ProductionLibrary, SelfTestPinTestAndSocketThroughTheLibrary) {
  plat::ScopedClock scoped(&hostClock);
  testsupport::TempDir dir;
  setenv("XDG_CONFIG_HOME", dir.MakeDir("config").c_str(), 1);
  kx::ResetDirs();
  hostFolder = dir.MakeDir("host");
  dir.Write("host/Tesk.ini", "[Production Tests]\nPort=3\n[BREVAN Production Tests]\nPort=3\n");
  SimulatedBridge bridge;
  debugunit::Bench& bench = bridge.Bench();
  debugunit::UnitSettings settings;
  settings.personality = debugunit::Personality::ProgrammerBootloader;
  settings.hardwareRevision = 4;
  auto unit = std::make_shared<debugunit::Unit>(settings);
  debugunit::VirtualDevice device;
  device.productId = 0xF9D2;
  device.description = "Vix BREVAN";
  bench.Attach(unit, device);
  debugunit::FixturePeer fixture(unit);
  peers = {&fixture};
  const std::string userSettings = kx::GetSettingsFileName();
  ASSERT_TRUE(plat::CreateDirectories(plat::FolderOf(userSettings)));
  std::ofstream(userSettings) << "[Serial Ports]\nCOM3=" << fixture.SlavePath() << "\n";

  plat::DynamicLibrary driver;
  ASSERT_TRUE(driver.Open(std::string(SUITE_ROOT_DIR) + "/dll/vixmirelo.so")) << driver.Error();
  auto establish = driver.Bind<bool (*)(const uint8_t*, uint8_t*, int32_t)>("DBG_ESTABLISH_COMMUNICATION1");
  auto selfTest = driver.Bind<bool (*)(uint8_t, uint8_t, uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, uint8_t*,
                                       int32_t)>("DBG_TEST_PRODUCTION");
  auto pinTest = driver.Bind<bool (*)(uint8_t*, int32_t)>("DBG_BREVAN_PRODUCTION_TEST");
  auto setTarget = driver.Bind<bool (*)(char, uint16_t, uint8_t*, int32_t)>("DBG_BREVAN_SET_TARGET");
  ASSERT_TRUE(establish && selfTest && pinTest && setTarget);
  uint8_t path[256], err[256] = {}, version[256] = {}, current = 0, vdd = 0, vpp = 0;
  std::string sessionSettings = dir.Write("tesk.ini", "[VOZ-UZA]\nBAUD_RATE=250000\n");
  path[0] = uint8_t(sessionSettings.size());
  sessionSettings.copy(reinterpret_cast<char*>(path + 1), sessionSettings.size());
  ASSERT_TRUE(establish(path, err, 255)) << Text(err);

  EXPECT_TRUE(selfTest(5, 0x67, version, 255, &current, &vdd, &vpp, err, 255)) << Text(err);
  EXPECT_EQ(fixture.Received(), std::string(4, char(0x60)));
  EXPECT_EQ(vdd, 191);
  EXPECT_EQ(vpp, 130);
  fixture.script.currentReading = "230";
  EXPECT_FALSE(selfTest(8, 0x67, version, 255, &current, &vdd, &vpp, err, 255));
  EXPECT_EQ(Text(err), "The current(C=230 251 ma) is not in range");
  EXPECT_EQ(current, 251);
  EXPECT_TRUE(pinTest(err, 255)) << Text(err);
  EXPECT_EQ(fixture.Received().substr(5, 3), "ETA");
  EXPECT_EQ(fixture.Received().substr(fixture.Received().size() - 2), "TR") << "18 groups on revision 4";
  EXPECT_FALSE(fixture.HeldOpen());
  EXPECT_TRUE(setTarget('c', 0x1234, err, 255)) << Text(err);
  EXPECT_EQ(unit->GetRecord().programmer.vppSelect, 3);
  EXPECT_EQ(unit->GetRecord().programmer.pinout, 2);
  EXPECT_EQ(unit->GetRecord().programmer.supply, 0x1234);

  driver.Close();
  peers.clear();
  hostFolder.clear();
  kx::ResetDirs();
  unsetenv("XDG_CONFIG_HOME");
}

// ---- the C host, as an outside program runs the driver, under valgrind ----

class CHost : public ::testing::Test {
 protected:
  // Runs dbghost on vixmirelo.so over the simulated unit that `unit`
  // describes, under valgrind (any memory error fails the run) unless
  // `checked` is false.
  std::string Run(const std::vector<std::string>& steps, const std::string& unit = "", bool checked = true) {
    setenv("SUITE_D2XX", (std::string(SUITE_BUILD_DIR) + "/tests/d2xxsim.so").c_str(), 1);
    setenv("VIXSIM", unit.c_str(), 1);
    std::vector<std::string> args = {std::string(SUITE_BUILD_DIR) + "/tests/dbghost",
                                     std::string(SUITE_ROOT_DIR) + "/dll/vixmirelo.so"};
    if (checked) args.insert(args.begin(), {"valgrind", "-q", "--error-exitcode=99", "--leak-check=no"});
    args.insert(args.end(), steps.begin(), steps.end());
    status = testsupport::RunCaptured(args, dir / "out.txt", 120);
    unsetenv("SUITE_D2XX");
    unsetenv("VIXSIM");
    return testsupport::ReadFile(dir / "out.txt");
  }
  std::string Settings() { return "open=" + dir.Write("tesk.ini", "[VOZ-UZA]\nBAUD_RATE=250000\n"); }

  testsupport::TempDir dir;
  int status = -1;
};

// The library's stop runs after the process destroyed the library's static
// objects (at exit) or before them (when the host unloads it): with a
// session open or not, neither touches freed memory.
TEST_F(CHost, LibraryStopsCleanlyAtExit) {
  for (const auto& steps : std::vector<std::vector<std::string>>{{"list"}, {Settings()}}) {
    std::string output = Run(steps);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("failed"), std::string::npos) << output;
  }
}

TEST_F(CHost, LibraryStopsCleanlyAtUnload) {
  for (const auto& steps : std::vector<std::vector<std::string>>{{Settings(), "unload"},
                                                                 {Settings(), "disconnect", "unload"}}) {
    std::string output = Run(steps);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("failed"), std::string::npos) << output;
  }
}

// A host handler that closes the session while a lock-free export waits on
// the port is refused; the waiting export finishes on a port that is still
// there, and the session closes afterwards.
TEST_F(CHost, DisconnectFromThePumpWhileAnExportWaitsIsRefused) {
  std::string output = Run({Settings(), "pump-disconnect", "ids", "disconnect"}, "--part PIC16F877A");
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("pump-disconnect failed: Cannot perform command, the port is in use by the running "
                        "command: DBG_GET_DEVICE_ID"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("ids ok: PIC16=0E20"), std::string::npos) << output;
  EXPECT_NE(output.find("disconnect ok"), std::string::npos) << output;
}

// The whole job as an outside program runs it: list, open, detect,
// program, verify, read back, close; the target the unit saves and the
// read-back hold gpasm's file (srec_cmp over the file's own addresses).
TEST_F(CHost, WholeJobOnThePacketUnit) {
  dir.Write("p.asm", "  list p=16f877a\n  __config 0x3F72\n  org 0\n  movlw 0x12\n  movwf 0x20\n  goto 0\n"
                     "  org 0x100\n  dw 0x3FFF, 0x1234, 0x0001\n  org 0x2100\n  de 7, 8, 9\n  end\n");
  ASSERT_EQ(testsupport::RunCaptured({"gpasm", dir / "p.asm", "-o", dir / "p.hex"}, ""), 0);
  const std::string file = dir / "p.hex", target = dir / "target.hex", upload = dir / "upload.hex";
  std::string output = Run({"list", Settings(), "detect", "program=" + file, "verify=" + file, "upload=" + upload,
                            "disconnect"},
                           "--part PIC16F877A --save-target " + target, false);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.find("failed"), std::string::npos) << output;
  EXPECT_NE(output.find("list ok: 1 \"Vix Mirelo\""), std::string::npos) << output;
  EXPECT_NE(output.find("detect ok: PIC16F877A"), std::string::npos) << output;
  for (const std::string& copy : {target, upload})
    EXPECT_EQ(testsupport::RunCaptured({"srec_cmp", file, "-intel", copy, "-intel", "-crop", "-within", file, "-intel"},
                                       ""),
              0)
        << copy;
}

// The older unit as an outside program meets it: the packet opening finds
// no unit, the download goes through the text link, and the target the
// unit saves when the port closes holds gpasm's program words (srec_cmp
// over the file's own addresses), the data bytes, and no configuration word.
TEST_F(CHost, OlderUnitTakesADownload) {
  dir.Write("p.asm", "  list p=16f877a\n  __config 0x3F72\n  org 0\n  movlw 0x12\n  movwf 0x20\n  goto 0\n"
                     "  org 0x100\n  dw 0x3FFF, 0x1234, 0x0001\n  org 0x2100\n  de 7, 8, 9\n  end\n");
  ASSERT_EQ(testsupport::RunCaptured({"gpasm", dir / "p.asm", "-o", dir / "p.hex"}, ""), 0);
  std::string output = Run({Settings(), "program=" + dir / "p.hex", "disconnect"},
                           "--unit older --part PIC16F877A --save-target " + dir / "target.hex");
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("program ok"), std::string::npos) << output;
  const std::string file = dir / "p.hex", target = dir / "target.hex";
  EXPECT_EQ(testsupport::RunCaptured({"srec_cmp", file, "-intel", "-crop", "0", "0x4000", target, "-intel", "-crop",
                                      "-within", file, "-intel", "-crop", "0", "0x4000"},
                                     ""),
            0);
  EXPECT_EQ(testsupport::RunCaptured({"srec_cmp", file, "-intel", "-crop", "0x4200", "0x4206", target, "-intel",
                                      "-crop", "0x4200", "0x4206"},
                                     ""),
            0);
  EXPECT_EQ(testsupport::RunCaptured({"srec_cat", target, "-intel", "-crop", "0x400E", "0x4010", "-o", dir / "cfg.hex",
                                      "-intel"},
                                     ""),
            0);
  EXPECT_EQ(testsupport::ReadFile(dir / "cfg.hex").find(":02400E"), std::string::npos) << "0x400E is not programmed";
}

}  // namespace
