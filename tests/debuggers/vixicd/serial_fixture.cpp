/*
 * Puts the serial build on virtual time against pseudo-terminals and takes it down again. The
 * settings file is rewritten whole from comPorts and driverLines whenever a port is mapped or the
 * driver's section changes, so neither change loses the other. Units are owned by peers, while
 * clock.peers holds plain pointers to the same objects, so an entry must leave the clock before
 * its owner is destroyed. Open then hands the settings path to the driver as length-prefixed text.
 */
#include "serial_fixture.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "dbg_api.h"
#include "icd_build.h"
#include "export_frame.h"
#include "icd_frame.h"
#include "icd_host.h"
#include "kx_dirs.h"

namespace dbgtest {

// The opening call fills path_ while master_ is being initialised, so path_ must stay declared
// before master_ in the class.
RawPty::RawPty() : master_(debugunit::OpenPseudoTerminal(path_, 38400)) {}

RawPty::~RawPty() { close(master_); }

void RawPty::Write(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) throw std::runtime_error("the terminal took no more bytes");
    done += size_t(n);
  }
}

std::string RawPty::ReadAll() {
  std::string bytes;
  char buffer[512];
  for (;;) {
    // The zero timeout makes this return what has already arrived instead of waiting; a hang-up
    // without data ends it too.
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return bytes;
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return bytes;
    bytes.append(buffer, size_t(n));
  }
}

uint32_t RawPty::LineRate() const {
  termios2 t{};
  return ioctl(master_, TCGETS2, &t) == 0 ? t.c_ospeed : 0;
}

void SerialTest::SetUp() {
  scoped = std::make_unique<plat::ScopedClock>(&clock);
  icd::StopDriver();
  icd::SelectBuild(icd::SerialBuild());
  dir.MakeDir("Suite/dll");
  // This must come before the settings path is asked for, so that the path can follow the
  // temporary folder.
  setenv("XDG_CONFIG_HOME", dir.MakeDir("config").c_str(), 1);
  kx::ResetDirs(dir / "Suite/tesk");
  settingsPath = kx::GetSettingsFileName();
  for (int n = 1; n <= 9; ++n) comPorts[n] = dir / "absent";
  WriteDriverSettings("");
}

// The line control goes first because it refers to peers, and the driver stops while its terminals
// still exist.
void SerialTest::TearDown() {
  icd::SetLineControl(nullptr);
  icd::SetMessagePump(nullptr);
  icd::StopDriver();
  icd::SelectBuild(icd::UsbBuild());
  clock.peers.clear();
  peers.clear();
  kx::ResetDirs();
  unsetenv("XDG_CONFIG_HOME");
  scoped.reset();
}

void SerialTest::MapCom(int number, const std::string& path) {
  comPorts[number] = path;
  WriteDriverSettings(driverLines);
}

void SerialTest::WriteDriverSettings(const std::string& lines) {
  driverLines = lines;
  std::string text = "[Serial Ports]\n";
  for (const auto& [number, path] : comPorts) text += "COM" + std::to_string(number) + "=" + path + "\n";
  dir.Write("config/Suite/tesk.ini", text + "[RAZ-AZERID]\n" + lines);
}

std::shared_ptr<debugunit::Unit> SerialTest::AttachUnit(int number, debugunit::UnitSettings settings) {
  // This overrides whatever delay the caller passed in.
  settings.helloDelayMs = 300;
  auto unit = std::make_shared<debugunit::Unit>(settings);
  peers.push_back(std::make_unique<debugunit::PtyPeer>(unit));
  clock.peers.push_back(peers.back().get());
  MapCom(number, peers.back()->SlavePath());
  return unit;
}

namespace {

// The line requests of a port go to the peer of its terminal.
class PeerLines : public icd::TLineControl {
 public:
  explicit PeerLines(const std::vector<std::unique_ptr<debugunit::PtyPeer>>& peers) : peers_(peers) {}
  bool Change(const std::string& devicePath, int lines, bool on) override {
    debugunit::PtyPeer* peer = Find(devicePath);
    if (peer) peer->LineRequest(on ? 'B' : 'C', uint32_t(lines));
    return peer;
  }
  bool Lines(const std::string& devicePath, int& lines) override {
    debugunit::PtyPeer* peer = Find(devicePath);
    if (peer) lines = int(peer->LineRequest('G', 0));
    return peer;
  }

 private:
  debugunit::PtyPeer* Find(const std::string& path) const {
    for (const auto& peer : peers_)
      if (peer->SlavePath() == path) return peer.get();
    return nullptr;
  }
  // A reference, not a copy, so units attached after UseLineControl are found as well.
  const std::vector<std::unique_ptr<debugunit::PtyPeer>>& peers_;
};

}  // namespace

void SerialTest::UseLineControl() {
  lineControl = std::make_unique<PeerLines>(peers);
  icd::SetLineControl(lineControl.get());
}

bool SerialTest::Open(std::string& err, bool current) {
  uint8_t path[256], text[256] = {};
  icd::WriteText(path, 255, settingsPath);
  bool result = current ? DBG_ESTABLISH_COMMUNICATION1(path, text, 255) : DBG_ESTABLISH_COMMUNICATION(path, text, 255);
  // text[0] is the length; the zeroed buffer gives an empty string if the driver writes nothing.
  err.assign(reinterpret_cast<const char*>(text + 1), text[0]);
  return result;
}

}  // namespace dbgtest
