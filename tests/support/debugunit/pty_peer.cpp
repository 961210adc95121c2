#include "pty_peer.h"

// termios2 for the exact line rate (250000 and 921600 have no Bxxx code in
// every libc); <termios.h> would clash with these definitions.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <stdexcept>

namespace debugunit {

namespace {

// The TIOCM_* line bits (their header clashes with <sys/ioctl.h>).
constexpr uint32_t kDtr = 0x002, kRts = 0x004, kCts = 0x020, kDsr = 0x100;

// The abstract socket that vixsim_lines.c asks for this terminal's lines.
int ListenForLineRequests(const std::string& terminal) {
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string name = "vixsim-lines:" + terminal;
  name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
  socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(s, 4) != 0) {
    close(s);
    return -1;
  }
  return s;
}

}  // namespace

int OpenPseudoTerminal(std::string& slavePath, uint32_t rate) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  char name[128];
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    if (master >= 0) close(master);
    throw std::runtime_error("no pseudo-terminal for a simulated peer");
  }
  slavePath = name;
  SetRawLine(master, rate);
  return master;
}

void SetRawLine(int fd, uint32_t rate) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return;
  t.c_iflag = 0;
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag = CS8 | CREAD | CLOCAL | BOTHER;
  t.c_ispeed = t.c_ospeed = rate;
  ioctl(fd, TCSETS2, &t);
}

PtyPeer::PtyPeer(std::shared_ptr<Unit> unit) : unit_(std::move(unit)) {
  master_ = OpenPseudoTerminal(slavePath_, 19200);
  watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch_ < 0 || inotify_add_watch(watch_, slavePath_.c_str(), IN_OPEN | IN_CLOSE) < 0) {
    if (watch_ >= 0) close(watch_);
    close(master_);
    throw std::runtime_error("cannot watch the simulated unit's pseudo-terminal");
  }
  linesSocket_ = ListenForLineRequests(slavePath_);
}

// A raw line at the rate of a unit after its reset, until the program that
// opens the terminal sets its own.
void PtyPeer::PresetLine() { SetRawLine(master_, 19200); }

PtyPeer::~PtyPeer() {
  Stop();
  close(watch_);
  close(master_);
  if (linesSocket_ >= 0) close(linesSocket_);
}

void PtyPeer::SetHostLines(uint32_t lines) {
  if ((lines ^ hostLines_) & kRts) unit_->SetRts(lines & kRts);
  if ((lines ^ hostLines_) & kDtr) unit_->SetDtr(lines & kDtr);
  hostLines_ = lines & (kDtr | kRts);
}

// Answers each waiting request of the line library.
void PtyPeer::ServeLineRequests() {
  for (int client; linesSocket_ >= 0 && (client = accept(linesSocket_, nullptr, nullptr)) >= 0; close(client)) {
    pollfd p{client, POLLIN, 0};
    char request[5];
    if (poll(&p, 1, 100) <= 0 || read(client, request, 5) != 5) continue;
    uint32_t bits = 0;
    std::memcpy(&bits, request + 1, 4);
    uint32_t state = LineRequest(request[0], bits);
    if (write(client, &state, 4) != 4) continue;
  }
}

uint32_t PtyPeer::LineRequest(char operation, uint32_t bits) {
  switch (operation) {
    case 'S': SetHostLines(bits); break;
    case 'B': SetHostLines(hostLines_ | bits); break;
    case 'C': SetHostLines(hostLines_ & ~bits); break;
  }
  uint32_t modem = unit_->ModemStatus();
  return hostLines_ | (modem & 0x10 ? kCts : 0) | (modem & 0x20 ? kDsr : 0);
}

// The first open raises DTR, the last close drops it, in the order they
// happened.
void PtyPeer::FollowOpenState() {
  alignas(inotify_event) char buffer[4096];
  ssize_t n;
  while ((n = read(watch_, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += ssize_t(sizeof(inotify_event) + e->len);
      opens_ += (e->mask & IN_OPEN) ? 1 : (e->mask & IN_CLOSE) ? -1 : 0;
      if (opens_ < 0) opens_ = 0;
      bool open = opens_ > 0;
      if (open == slaveOpen_) continue;
      slaveOpen_ = open;
      // Whatever was on its way when the line changed is lost with it,
      // also what the peer wrote just before it saw the change.
      unit_->DropLine();
      if (open) ioctl(master_, TCFLSH, TCIOFLUSH);
      // An open raises DTR and RTS, a close drops them.
      SetHostLines(open ? kDtr | kRts : 0);
    }
    if (!slaveOpen_) PresetLine();
  }
  // Asking the master also moves what the terminal has in flight to it.
  pollfd p{master_, POLLIN, 0};
  poll(&p, 1, 0);
}

void PtyPeer::FollowRate() {
  termios2 t{};
  if (ioctl(master_, TCGETS2, &t) != 0 || t.c_ospeed == 0 || t.c_ospeed == rate_) return;
  rate_ = t.c_ospeed;
  unit_->SetHostBaud(rate_);
}

void PtyPeer::Pump() {
  FollowOpenState();
  ServeLineRequests();
  if (!slaveOpen_) return;
  FollowRate();
  char buffer[512];
  ssize_t n;
  while ((n = read(master_, buffer, sizeof buffer)) > 0) unit_->HostWrite(Bytes(buffer, size_t(n)));
  size_t queued = unit_->HostQueued();
  if (queued == 0) return;
  Bytes out = unit_->HostRead(queued);
  for (size_t done = 0; done < out.size();) {
    ssize_t w = write(master_, out.data() + done, out.size() - done);
    if (w <= 0) break;  // the terminal's buffer is full: the rest is lost, as on a line
    done += size_t(w);
  }
}

void PtyClock::SleepMs(uint64_t ms) {
  for (uint64_t i = 0; i < ms; ++i) {
    FakeClock::SleepMs(1);
    for (PumpedPeer* peer : peers) peer->Pump();
  }
}

void PtyPeer::StartThread() {
  stop_ = false;
  thread_ = std::thread([this] {
    while (!stop_) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
}

void PtyPeer::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

}  // namespace debugunit
