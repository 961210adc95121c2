#include "host_hooks.h"

#include <cstdint>

namespace icdtest {

plat::FakeClock hostClock;
std::function<void()> pumpAction;
int pumpCount = 0;
std::string hostFolder;

}  // namespace icdtest

extern "C" __attribute__((visibility("default"))) void suite_host_pump() {
  ++icdtest::pumpCount;
  if (icdtest::pumpAction) icdtest::pumpAction();
}

// The test's own clock: `hostClock` where a test installed it, else the
// system clock (a driver talking to a unit in another process).
extern "C" __attribute__((visibility("default"))) uint64_t suite_host_clock(uint32_t sleepMs) {
  plat::Clock& clock = plat::GetClock();
  clock.SleepMs(sleepMs);
  return clock.NowMs();
}

// The folder the driver takes as the program's (its TESK.INI); the test
// executable's own folder while a test names none.
extern "C" __attribute__((visibility("default"))) const char* suite_host_folder() {
  return icdtest::hostFolder.c_str();
}
