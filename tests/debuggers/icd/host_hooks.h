#pragma once
// The test program lends its pump and clock to the libraries it loads, as a
// host program does: `suite_host_pump` runs what a test put into
// `pumpAction`, `suite_host_clock` runs on the test's clock (`hostClock`
// where the test installed it with plat::ScopedClock).
#include <functional>
#include <string>

#include "platform/clock.h"

namespace icdtest {

extern plat::FakeClock hostClock;
extern std::function<void()> pumpAction;
extern int pumpCount;
// What `suite_host_folder` answers (empty: the driver's own default).
extern std::string hostFolder;

}  // namespace icdtest
