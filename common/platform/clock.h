#pragma once
// Every timer, wait, sleep and time-out of the suite goes through this
// clock, so that tests can run on virtual time.
#include <cstdint>

namespace plat {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic milliseconds.
  virtual uint64_t NowMs() = 0;
  virtual void SleepMs(uint64_t ms) = 0;
  // Local wall-clock time as a day count (TDateTime, see datetime.h).
  virtual double NowDateTime() = 0;
};

// The process-wide clock: the system clock unless a test installed another.
Clock& GetClock();
// Installs `clock` (nullptr restores the system clock); returns the previous one.
Clock* SetClock(Clock* clock);

// A clock that moves only when told to, or when something sleeps on it.
class FakeClock : public Clock {
 public:
  uint64_t NowMs() override { return nowMs_; }
  void SleepMs(uint64_t ms) override { nowMs_ += ms; }
  double NowDateTime() override { return dateTime_ + nowMs_ / 86400000.0; }
  void Advance(uint64_t ms) { nowMs_ += ms; }
  void SetDateTime(double dt) { dateTime_ = dt; }

 private:
  uint64_t nowMs_ = 0;
  double dateTime_ = 45000.0;
};

// A clock that a host program lends through one C function: it sleeps the
// given milliseconds (0: not at all) and returns its monotonic
// milliseconds. Wall-clock texts still come from the system.
class FunctionClock : public Clock {
 public:
  using Function = uint64_t (*)(uint32_t sleepMs);
  explicit FunctionClock(Function function) : function_(function) {}
  uint64_t NowMs() override { return function_(0); }
  void SleepMs(uint64_t ms) override { function_(uint32_t(ms)); }
  double NowDateTime() override;

 private:
  Function function_;
};

// Installs a clock for the lifetime of the object.
class ScopedClock {
 public:
  explicit ScopedClock(Clock* clock) : previous_(SetClock(clock)) {}
  ~ScopedClock() { SetClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace plat
