#include "pty_peer.h"

// termios2 for the exact line rate (250000 and 921600 have no Bxxx code in
// every libc); <termios.h> would clash with these definitions.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace debugunit {

PtyPeer::PtyPeer(std::shared_ptr<Unit> unit) : unit_(std::move(unit)) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    if (master_ >= 0) close(master_);
    throw std::runtime_error("no pseudo-terminal for the simulated unit");
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    close(master_);
    throw std::runtime_error("no pseudo-terminal name for the simulated unit");
  }
  slavePath_ = name;
  watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch_ < 0 || inotify_add_watch(watch_, name, IN_OPEN | IN_CLOSE) < 0) {
    if (watch_ >= 0) close(watch_);
    close(master_);
    throw std::runtime_error("cannot watch the simulated unit's pseudo-terminal");
  }
  PresetLine();
}

// A raw line at the rate of a unit after its reset, until the program that
// opens the terminal sets its own.
void PtyPeer::PresetLine() {
  termios2 t{};
  if (ioctl(master_, TCGETS2, &t) != 0) return;
  t.c_iflag = 0;
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag = CS8 | CREAD | CLOCAL | BOTHER;
  t.c_ispeed = t.c_ospeed = 19200;
  ioctl(master_, TCSETS2, &t);
}

PtyPeer::~PtyPeer() {
  Stop();
  close(watch_);
  close(master_);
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
      unit_->SetDtr(open);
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
