#pragma once
// The simulated unit behind a pseudo-terminal, for programs that open a
// serial port: bytes move between the terminal's master side and the unit,
// the unit follows the line rate set on the terminal, and opening the
// terminal resets the unit as the DTR that an open raises does; a close
// drops what is in transit. Opens and closes are counted as they happen, so
// a close and a reopen between two pumps are a reset too. A pseudo-terminal
// has no modem lines of its own: a program that preloads vixsim_lines.so
// reaches DTR, RTS, CTS and DSR through the peer's line socket (see
// vixsim_lines.c).
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "debugunit.h"
#include "platform/clock.h"

namespace debugunit {

// A peer on the far side of a pseudo-terminal, moved along by its caller.
class PumpedPeer {
 public:
  virtual ~PumpedPeer() = default;
  // Moves what is waiting both ways.
  virtual void Pump() = 0;
};

// A pseudo-terminal's master side, open without blocking, its line raw at
// `rate`; `slavePath` gets the terminal's path. Throws std::runtime_error.
int OpenPseudoTerminal(std::string& slavePath, uint32_t rate);
// Sets the terminal's line raw (8N1) at `rate`.
void SetRawLine(int fd, uint32_t rate);

class PtyPeer : public PumpedPeer {
 public:
  // Opens the master side; throws std::runtime_error when it cannot.
  explicit PtyPeer(std::shared_ptr<Unit> unit);
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  // The terminal a program opens as its port.
  const std::string& SlavePath() const { return slavePath_; }
  // Moves what is waiting both ways and follows the rate and open state.
  void Pump() override;
  // Pumps every millisecond on a thread of its own, on the system clock,
  // until Stop: for another process, or another thread, driving the port.
  void StartThread();
  void Stop();
  // A request of the line library: 'G' get, 'S' set, 'B' set bits, 'C'
  // clear bits of the TIOCM_* `bits`; the line state after it.
  uint32_t LineRequest(char operation, uint32_t bits);

 private:
  void PresetLine();
  void FollowOpenState();
  void FollowRate();
  void ServeLineRequests();
  void SetHostLines(uint32_t lines);

  std::shared_ptr<Unit> unit_;
  int master_ = -1;
  int watch_ = -1;  // inotify: opens and closes of the terminal
  int opens_ = 0;
  std::string slavePath_;
  bool slaveOpen_ = false;
  uint32_t rate_ = 0;
  int linesSocket_ = -1;
  uint32_t hostLines_ = 0;  // DTR and RTS as the program set them
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// Virtual time for a program in the same process as its peers: every
// millisecond slept moves the bytes between the terminals and the units.
class PtyClock : public plat::FakeClock {
 public:
  void SleepMs(uint64_t ms) override;
  std::vector<PumpedPeer*> peers;
};

}  // namespace debugunit
