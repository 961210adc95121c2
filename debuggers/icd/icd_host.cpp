// What the control program lends the driver libraries it loads: its message
// pump. The driver calls it while it waits for the hardware; events are
// processed only on the user-interface thread.
#include <QCoreApplication>
#include <QThread>

extern "C" __attribute__((visibility("default"))) void suite_host_pump() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) QCoreApplication::processEvents();
}
