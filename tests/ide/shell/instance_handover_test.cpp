// The running IDE's side of the hand-over under AddressSanitizer: the files
// are opened while the sender ends and its socket goes away (the question
// a read-only file asks runs a nested event loop), many times over.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <atomic>
#include <thread>

#include "single_instance.h"
#include "temp_dir.h"

TEST(InstanceHandOver, SendersThatEndWhileTheirFilesOpen) {
  int argc = 1;
  char name[] = "handover";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  testsupport::TempDir dir;
  const QString path = QString::fromStdString(dir / "tesk.instance");
  std::atomic<int> sent{0}, done{0};
  std::atomic<bool> stop{false};
  std::vector<std::string> received;
  shell_qt::InstanceServer server([&](const std::vector<std::string>& lines) {
    // What a question does meanwhile: events run, the sender is gone and
    // its socket deleted.
    const int expected = done.load() + 1;
    QElapsedTimer bound;
    bound.start();
    while (sent.load() < expected && bound.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    received.insert(received.end(), lines.begin(), lines.end());
    ++done;
  });
  ASSERT_TRUE(server.Listen(path));
  constexpr int kStarts = 25;
  std::thread starts([&] {
    for (int i = 0; i < kStarts; ++i) {
      // Each start waits for the IDE's answer, then ends.
      if (!shell_qt::HandOverToRunningInstance(path, {"ro" + std::to_string(i) + ".c"})) break;
      ++sent;
      while (done.load() < i + 1 && !stop.load()) std::this_thread::yield();
    }
  });
  // A bound for a broken hand-over only; each start is answered at once.
  QElapsedTimer bound;
  bound.start();
  while (done.load() < kStarts && bound.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  stop = true;
  starts.join();
  ASSERT_EQ(received.size(), size_t(kStarts));
  EXPECT_EQ(received.front(), "ro0.c");
  EXPECT_EQ(received.back(), "ro24.c");
}
