#pragma once
// The simulated unit behind a pseudo-terminal, for programs that open a
// serial port: bytes move between the terminal's master side and the unit,
// the unit follows the line rate set on the terminal, and opening the
// terminal after it was closed resets the unit as a DTR pulse would (a
// pseudo-terminal has no modem lines). Opens and closes are counted as
// they happen, so a close and a reopen between two pumps are a reset too.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "debugunit.h"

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
  std::string slavePath_;
  bool slaveOpen_ = false;
  uint32_t rate_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

}  // namespace debugunit
