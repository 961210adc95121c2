/*
 * Exports C functions that count pumps and run an optional action, and that advance a fake clock
 * instead of sleeping, returning its new time.
 */
#include "host_hooks.h"

#include <cstdint>

namespace icdtest {

plat::FakeClock hostClock;
std::function<void()> pumpAction;
int pumpCount = 0;

}  // namespace icdtest

extern "C" __attribute__((visibility("default"))) void suite_host_pump() {
  ++icdtest::pumpCount;
  if (icdtest::pumpAction) icdtest::pumpAction();
}

extern "C" __attribute__((visibility("default"))) uint64_t suite_host_clock(uint32_t sleepMs) {
  icdtest::hostClock.SleepMs(sleepMs);
  return icdtest::hostClock.NowMs();
}
