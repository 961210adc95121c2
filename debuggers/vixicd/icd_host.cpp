#include "icd_host.h"

#include <dlfcn.h>

#include "platform/datetime.h"

namespace icd {

namespace {

std::function<void()>& Pump() {
  static std::function<void()> pump;
  return pump;
}

using HostClockFunction = uint64_t (*)(uint32_t);

// The host's clock as the suite's clock; wall-clock texts still come from
// the system.
class HostClock : public plat::Clock {
 public:
  explicit HostClock(HostClockFunction function) : function_(function) {}
  uint64_t NowMs() override { return function_(0); }
  void SleepMs(uint64_t ms) override { function_(uint32_t(ms)); }
  double NowDateTime() override { return plat::LocalNowDateTime(); }

 private:
  HostClockFunction function_;
};

}  // namespace

void InstallHostHooks() {
  if (void* pump = dlsym(RTLD_DEFAULT, "suite_host_pump")) {
    auto function = reinterpret_cast<void (*)()>(pump);
    SetMessagePump([function] { function(); });
  }
  if (void* clock = dlsym(RTLD_DEFAULT, "suite_host_clock")) {
    static HostClock hostClock(reinterpret_cast<HostClockFunction>(clock));
    plat::SetClock(&hostClock);
  }
}

void SetMessagePump(std::function<void()> pump) { Pump() = std::move(pump); }

namespace {
int pumpDepth = 0;
}

void PumpHostMessages() {
  if (!Pump()) return;
  ++pumpDepth;
  try {
    Pump()();
  } catch (...) {
    --pumpDepth;
    throw;
  }
  --pumpDepth;
}

bool InsideHostPump() { return pumpDepth > 0; }

}  // namespace icd
