// What tesk lends the driver libraries it loads: its message pump and its
// clock, found by name in the program.
#include <QCoreApplication>
#include <QThread>

#include "platform/clock.h"
#include "platform/export.h"

// Processes the pending events of the user-interface thread; nothing on any
// other thread. Nothing may leave through the driver's frames.
SUITE_EXPORT void suite_host_pump(void) {
  try {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) QCoreApplication::processEvents();
  } catch (...) {}
}

// Sleeps on the program's clock and returns its milliseconds.
SUITE_EXPORT uint64_t suite_host_clock(uint32_t sleepMs) {
  plat::Clock& clock = plat::GetClock();
  if (sleepMs) clock.SleepMs(sleepMs);
  return clock.NowMs();
}
