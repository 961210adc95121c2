#pragma once
// The simulated unit behind a pseudo-terminal, for programs that open a
// serial port: bytes move between the terminal's master side and the unit,
// the unit follows the line rate set on the terminal, and opening the
// terminal after it was closed resets the unit as a DTR pulse would (a
// pseudo-terminal has no modem lines): the unit starts 200 ms after the
// open, when the driver's reset pulse ends. Opens and closes are counted
// as they happen, so a close and a reopen between two pumps are a reset
// too.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "debugunit.h"
#include "platform/clock.h"

namespace debugunit {

class PtyPeer {
 public:
  // Opens the master side; throws std::runtime_error when it cannot.
  explicit PtyPeer(std::shared_ptr<Unit> unit);
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  // The terminal a program opens as its port.
  const std::string& SlavePath() const { return slavePath_; }
  // Moves what is waiting both ways and follows the rate and open state.
  void Pump();
  // Pumps every millisecond on a thread of its own, on the system clock,
  // until Stop: for another process, or another thread, driving the port.
  void StartThread();
  void Stop();

 private:
  void PresetLine();
  void FollowOpenState();
  void FollowRate();

  std::shared_ptr<Unit> unit_;
  int master_ = -1;
  int watch_ = -1;  // inotify: opens and closes of the terminal
  int opens_ = 0;
  uint64_t dtrRiseAtMs_ = 0;  // when the reopened terminal's unit starts
  std::string slavePath_;
  bool slaveOpen_ = false;
  uint32_t rate_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// Virtual time for a program in the same process as its peers: every
// millisecond slept moves the bytes between the terminals and the units.
class PtyClock : public plat::FakeClock {
 public:
  void SleepMs(uint64_t ms) override;
  std::vector<PtyPeer*> peers;
};

}  // namespace debugunit
