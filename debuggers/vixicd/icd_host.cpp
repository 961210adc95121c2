#include "icd_host.h"

#include <dlfcn.h>

namespace icd {

namespace {

// Never destroyed: the library's stop may run after the static objects.
std::function<void()>& Pump() {
  static auto* pump = new std::function<void()>;
  return *pump;
}

}  // namespace

void InstallHostHooks() {
  if (void* pump = dlsym(RTLD_DEFAULT, "suite_host_pump")) {
    auto function = reinterpret_cast<void (*)()>(pump);
    SetMessagePump([function] { function(); });
  }
  if (void* clock = dlsym(RTLD_DEFAULT, "suite_host_clock")) {
    static auto* hostClock = new plat::FunctionClock(reinterpret_cast<plat::FunctionClock::Function>(clock));
    plat::SetClock(hostClock);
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
