// The driver library as a host loads it: the host lends its message pump
// and its clock through two exported functions, and the simulated bridge
// library keeps the same time. A whole session runs through the exports on
// virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <fstream>

#include "dbg_api.h"
#include "debugunit.h"
#include "host_hooks.h"
#include "fixture_peer.h"
#include "kx_dirs.h"
#include "options.h"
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
  EXPECT_FALSE(check(13, err, 255)) << "failed checks are no success";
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

// ---- slot and gang programmers through the USB library ----

// A session on a slot or gang programmer of the simulated bridge, opened
// through the library's exports as a host that speaks the full slot protocol.
class SlotLibrary : public ::testing::Test {
 protected:
  using Slave = debugunit::UnitSettings::Slave;
  template <typename F>
  F Export(const char* name) {
    F function = driver.Bind<F>(name);
    if (!function) ADD_FAILURE() << "no export " << name;
    return function;
  }
  std::shared_ptr<debugunit::Unit> Open(debugunit::Personality personality, std::vector<Slave> slaves = {},
                                        const char* part = "PIC16F877A") {
    kx::SetDeviceFile(std::string(SUITE_ROOT_DIR) + "/devices4.dat");
    debugunit::UnitSettings settings;
    settings.personality = personality;
    settings.bootMajor = 3;
    settings.bootMinor = 14;
    settings.pic18Rom = true;
    settings.slaves = std::move(slaves);
    auto unit = std::make_shared<debugunit::Unit>(settings);
    for (int slot = 0; slot < int(std::max<size_t>(settings.slaves.size(), 5)); ++slot)
      unit->AttachSlotTarget(slot, debugunit::Target::FromDatabase(part));
    bridge.Bench().Attach(unit);
    if (!driver.Open(std::string(SUITE_ROOT_DIR) + "/dll/vixmirelo.so")) {
      ADD_FAILURE() << driver.Error();
      return unit;
    }
    TSwSupportInfo support{};
    support.size = sizeof support;
    support.valid = 1;
    support.fullSlotProtocol = 1;
    EXPECT_TRUE(Export<bool (*)(const TSwSupportInfo*)>("DBG_SET_SW_SUPPORT_INFO")(&support));
    Put(dir.Write("tesk.ini", "[VOZ-UZA]\nBAUD_RATE=921600\n"));
    EXPECT_TRUE(Export<bool (*)(const uint8_t*, uint8_t*, int32_t)>("DBG_ESTABLISH_COMMUNICATION1")(path, err, 255))
        << Text(err);
    return unit;
  }
  // The memory-slot record of DBG_SET_SLOT: byte 4 the kind, byte 5 the argument.
  bool SetSlot(uint8_t kind, uint8_t argument) {
    static uint8_t record[40];
    record[4] = kind;
    record[5] = argument;
    return Export<bool (*)(intptr_t, uint8_t*, int32_t)>("DBG_SET_SLOT")(reinterpret_cast<intptr_t>(record), err, 255);
  }
  bool Download(const std::string& file) {
    Put(file);
    uint8_t debug = 0;
    return Export<bool (*)(const uint8_t*, uint8_t*, TProgressCallback, uint8_t*, int32_t)>("DBG_DOWNLOAD_TO_TARGET")(
        path, &debug, nullptr, err, 255);
  }
  // The status code of each slave, as DBG_GET_SLAVE_STATUS gives them.
  std::vector<uint8_t> Codes(int32_t mode) {
    TSlaveStatusRecord status{};
    Export<bool (*)(TSlaveStatusRecord*, int32_t*)>("DBG_GET_SLAVE_STATUS")(&status, &mode);
    uint32_t count = 0;
    std::memcpy(&count, status.status, 4);
    return std::vector<uint8_t>(status.status + 4, status.status + 4 + std::min<uint32_t>(count, 64));
  }
  std::string Assemble(const char* source) {
    dir.Write("p.asm", source);
    EXPECT_EQ(testsupport::RunCaptured({"gpasm", dir / "p.asm", "-o", dir / "p.hex"}, ""), 0);
    return dir / "p.hex";
  }
  // srec_cmp: the file's bytes are in the target's memory.
  ::testing::AssertionResult Holds(const debugunit::Target& target, const std::string& file) {
    const std::string memory = dir / "target.hex";
    if (!debugunit::SaveTargetHex(target, memory)) return ::testing::AssertionFailure() << "no target image";
    if (testsupport::RunCaptured({"srec_cmp", file, "-intel", memory, "-intel", "-crop", "-within", file, "-intel"},
                                 "") == 0)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "srec_cmp finds a difference";
  }
  void Put(const std::string& text) {
    path[0] = uint8_t(text.size());
    text.copy(reinterpret_cast<char*>(path + 1), text.size());
  }
  void TearDown() override { driver.Close(); }

  plat::ScopedClock scoped{&hostClock};
  testsupport::TempDir dir;
  SimulatedBridge bridge;
  plat::DynamicLibrary driver;
  uint8_t path[256] = {}, err[256] = {};
};

const char kSlotProgram[] =
    "  list p=16f877a\n  __config 0x3F72\n  org 0\n  movlw 0x12\n  movwf 0x20\n  goto 0x100\n  org 0x100\n"
    "  addlw 1\n  goto 0x100\n  end\n";

// Each personality names itself from its boot loader's hello and holds the
// link to its own speed limit, whatever the settings ask for.
TEST_F(SlotLibrary, EachPersonalityGivesItsVersionAndBaudLimit) {
  struct Case {
    debugunit::Personality personality;
    std::vector<Slave> slaves;
    const char* baud;
  } cases[] = {{debugunit::Personality::SlotProgrammer, {}, "921600"},
               {debugunit::Personality::GangProgrammer, std::vector<Slave>(3), "250000"}};
  for (const Case& c : cases) {
    bridge.Bench().Reset();
    Open(c.personality, c.slaves);
    TIcdInfoRecord record{};
    EXPECT_TRUE(Export<bool (*)(TIcdInfoRecord*)>("DBG_GET_ICD_INFO")(&record));
    EXPECT_EQ(Text(&record.firmwareVersion.length), "Vix TOVLAR 3.14");
    EXPECT_EQ(record.slotInformation[0] | record.slotInformation[1] << 8, 1292);
    EXPECT_EQ(record.slotInformation[7], c.slaves.size());
    TOptionLine lines[16] = {};
    int32_t count = 16;
    ASSERT_TRUE(Export<bool (*)(TOptionLine*, int32_t*)>("DBG_GET_OPTIONS")(lines, &count));
    std::string baud;
    for (int32_t i = 0; i < count && i < 16; ++i)
      if (Text(&lines[i].length).rfind("Baud Rate;", 0) == 0) baud = Text(&lines[i].length);
    EXPECT_EQ(baud.substr(0, baud.find(';', 13)), std::string("Baud Rate;I;;") + c.baud);
    EXPECT_TRUE(Export<bool (*)(uint8_t*, int32_t)>("DBG_DISCONNECT")(err, 255)) << Text(err);
    driver.Close();
  }
}

TEST_F(SlotLibrary, ADownloadIntoAMemorySlotReachesThatSlotsTarget) {
  auto unit = Open(debugunit::Personality::SlotProgrammer);
  ASSERT_TRUE(SetSlot(2, 0)) << Text(err);  // kinds 1-4 name the memory slot
  const std::string file = Assemble(kSlotProgram);
  ASSERT_TRUE(Download(file)) << Text(err);
  EXPECT_TRUE(Holds(*unit->SlotTarget(2), file));
  for (int other : {1, 3, 4})
    EXPECT_TRUE(unit->SlotTarget(other)->Memory().empty()) << "slot " << other << " is untouched";
}

TEST_F(SlotLibrary, AGangDownloadGivesEachSlaveItsStatus) {
  Slave good, writeFails, verifyFails, neither, absent;
  writeFails.writeFails = true;
  verifyFails.verifyFails = true;
  neither.writeFails = neither.powerFails = true;
  absent.answers = false;
  auto unit = Open(debugunit::Personality::GangProgrammer, {good, writeFails, verifyFails, neither, good, absent});
  EXPECT_EQ(Codes(0), std::vector<uint8_t>(6, 0)) << "outside a production run";
  ASSERT_TRUE(SetSlot(5, 0x0F)) << Text(err);
  const std::string file = Assemble(kSlotProgram);
  EXPECT_TRUE(Download(file)) << Text(err);
  EXPECT_EQ(Codes(0), (std::vector<uint8_t>{1, 2, 3, 8, 4, 6}));
  EXPECT_TRUE(Holds(*unit->SlotTarget(0), file));
  EXPECT_TRUE(unit->SlotTarget(4)->Memory().empty()) << "a slave outside the mask";
}

// A link that fails under a slot command: false with the layered text, on
// virtual time.
TEST_F(SlotLibrary, LinkFaultsUnderASlotCommand) {
  const struct {
    debugunit::Fault fault;
    const char* text;
  } cases[] = {{debugunit::Fault::WithholdAck, "Cannot start firmware: No response from the ICD"},
               {debugunit::Fault::WrongCode, "Cannot start firmware: An unexpected response A4, Need A3"}};
  for (const auto& [fault, text] : cases) {
    bridge.Bench().Reset();
    auto unit = Open(debugunit::Personality::SlotProgrammer);
    ASSERT_TRUE(SetSlot(1, 0)) << Text(err);
    const std::string file = Assemble(kSlotProgram);
    unit->Arm(fault, 6);
    const uint64_t start = hostClock.NowMs();
    EXPECT_FALSE(Download(file)) << debugunit::FaultName(fault);
    EXPECT_EQ(Text(err), text);
    EXPECT_LT(hostClock.NowMs() - start, 60000u) << debugunit::FaultName(fault);
    driver.Close();
  }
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

// A host outside the suite's folder names the folder of its device
// database: the library looks there, then in its own installation; the
// part is detected whether the folder holds a database or not, and also
// when the host names none.
TEST_F(CHost, TheDeviceDatabaseOfTheNamedFolderThenOfTheLibrary) {
  const std::string own = dir.MakeDir("own");
  std::filesystem::copy_file(std::string(SUITE_ROOT_DIR) + "/devices4.dat", own + "/devices4.dat");
  for (const std::string& folder : {dir.MakeDir("empty"), own, own + "/devices4.dat", std::string()}) {
    std::string output =
        Run({"directory=" + folder, Settings(), "detect", "disconnect"}, "--part PIC16F877A", false);
    EXPECT_NE(output.find("detect ok: PIC16F877A"), std::string::npos) << folder << "\n" << output;
  }
}

// The whole job as an outside program runs it: list, open, detect,
// program, verify, read back, close; the target the unit saves and the
// read-back hold the file (srec_cmp over the file's own addresses): gpasm's
// for the 14-bit and PIC18 parts, srec_cat's for the 24-bit one (whose
// read-back has no data EEPROM).
TEST_F(CHost, WholeJobOnThePacketUnit) {
  struct Case {
    const char* part;
    const char* source;  // gpasm's, or none for the 24-bit file
    const char* dataFile = nullptr;  // the 24-bit part's data EEPROM in the file
  };
  const Case cases[] = {
      {"PIC16F877A", "  list p=16f877a\n  __config 0x3F72\n  org 0\n  movlw 0x12\n  movwf 0x20\n  goto 0\n"
                     "  org 0x100\n  dw 0x3FFF, 0x1234, 0x0001\n  org 0x2100\n  de 7, 8, 9\n  end\n"},
      {"PIC18F452", "  list p=18f452\n  org 0\n  movlw 0x12\n  bra 0\n  org 0x100\n  dw 0x1234\n"
                    "  org 0xF00000\n  de 7, 8, 9\n  __config 0x300006, 0x81\n  end\n"},
      {"PIC18F4520", "  list p=18f4520\n  org 0\n  movlw 0x12\n  bra 0\n  org 0x100\n  dw 0x1234\n"
                     "  org 0xF00000\n  de 7, 8, 9\n  __config 0x300006, 0x81\n  end\n"},
      {"DSPIC30F2010", nullptr, "0xFFF800"},
      {"PIC24FJ64GA002", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    const std::string file = dir / "p.hex", target = dir / "target.hex", upload = dir / "upload.hex";
    std::string compared = file;
    if (c.source) {
      dir.Write("p.asm", c.source);
      ASSERT_EQ(testsupport::RunCaptured({"gpasm", dir / "p.asm", "-o", file}, ""), 0);
    } else {
      dir.Write("code.bin", std::string("\x01\x02\x04\0\x00\x00\x00\0\x55\x66\x37\0", 12));
      dir.Write("data.bin", std::string("\x11\x22\0\0\x33\x44\0\0", 8));
      std::vector<std::string> args{"srec_cat", dir / "code.bin", "-binary"};
      if (c.dataFile) args.insert(args.end(), {dir / "data.bin", "-binary", "-offset", c.dataFile});
      args.insert(args.end(), {"-o", file, "-intel", "-output_block_size=16", "-address-length=4"});
      ASSERT_EQ(testsupport::RunCaptured(args, ""), 0);
      compared = dir / "code.hex";
      ASSERT_EQ(testsupport::RunCaptured({"srec_cat", dir / "code.bin", "-binary", "-o", compared, "-intel"}, ""), 0);
    }
    std::string output = Run({"list", Settings(), "detect", "program=" + file, "verify=" + file, "upload=" + upload,
                              "disconnect"},
                             std::string("--part ") + c.part + " --save-target " + target, false);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("failed"), std::string::npos) << output;
    EXPECT_NE(output.find("list ok: 1 \"Vix Mirelo\""), std::string::npos) << output;
    EXPECT_NE(output.find(std::string("detect ok: ") + c.part), std::string::npos) << output;
    EXPECT_EQ(testsupport::RunCaptured({"srec_cmp", file, "-intel", target, "-intel", "-crop", "-within", file, "-intel"},
                                       ""),
              0)
        << "target";
    EXPECT_EQ(testsupport::RunCaptured(
                  {"srec_cmp", compared, "-intel", upload, "-intel", "-crop", "-within", compared, "-intel"}, ""),
              0)
        << "upload";
  }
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
