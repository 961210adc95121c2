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

SystemClock systemClock;
Clock* current = &systemClock;

}  // namespace

Clock& GetClock() { return *current; }

double FunctionClock::NowDateTime() { return LocalNowDateTime(); }

Clock* SetClock(Clock* clock) {
  Clock* previous = current;
  current = clock ? clock : &systemClock;
  return previous;
}

}  // namespace plat
