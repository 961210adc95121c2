#include "clock.h"

#include <chrono>
#include <thread>

#include "datetime.h"

namespace plat {

namespace {

class SystemClock : public Clock {
 public:
  uint64_t NowMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  void SleepMs(uint64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  double NowDateTime() override { return LocalNowDateTime(); }
};

// Never destroyed: libraries read the clock in their stop, which runs after
// the process destroyed its static objects.
Clock& TheSystemClock() {
  static Clock* clock = new SystemClock;
  return *clock;
}

Clock* current = nullptr;

}  // namespace

Clock& GetClock() { return current ? *current : TheSystemClock(); }

double FunctionClock::NowDateTime() { return LocalNowDateTime(); }

Clock* SetClock(Clock* clock) {
  Clock* previous = &GetClock();
  current = clock;
  return previous;
}

}  // namespace plat
