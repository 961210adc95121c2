#pragma once
// The host functions that the driver libraries find in this test program:
// its message pump, which runs `pumpHook` when one is set (a host handler
// inside a driver's wait), and its virtual clock.
#include <functional>

#include "platform/clock.h"

namespace hosthooks {

extern plat::FakeClock clock;
extern int pumped;
extern std::function<void()> pumpHook;

}  // namespace hosthooks
