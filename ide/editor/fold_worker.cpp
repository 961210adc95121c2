/*
 * Runs scans on one thread, steered by a state byte that both sides change. A request goes from
 * kRequested through kScanning to kDone, and a cancel goes from kCancel to kCancelled once the
 * worker has noticed it. The mutex guards the text, the collapsed lines and the published result,
 * and is released while a scan runs.
 */
#include "fold_worker.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace editor {

// The thread is the last member declared, so everything it uses is already constructed when it
// starts.
FoldWorker::FoldWorker() : thread_([this] { Run(); }) {}

FoldWorker::~FoldWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    terminate_ = true;
    uint8_t scanning = kScanning;
    // Only a running scan needs the cancel value; otherwise the terminate flag alone ends the
    // loop.
    state_.compare_exchange_strong(scanning, kCancel);
  }
  wake_.notify_all();
  thread_.join();
}

// The state may have been stored without the mutex. Taking it once makes sure the worker is either
// before its check or already waiting, so the notification cannot be lost.
void FoldWorker::Wake() {
  { std::lock_guard<std::mutex> lock(mutex_); }
  wake_.notify_all();
}

void FoldWorker::Cancel() {
  state_ = kCancel;
  Wake();
}

void FoldWorker::HandOver(std::vector<std::string> lines, std::vector<int> collapsedStarts) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A running scan keeps its own reference to the old text, so replacing the pointer does not
    // disturb it.
    lines_ = std::make_shared<const std::vector<std::string>>(std::move(lines));
    collapsed_ = std::move(collapsedStarts);
    state_ = kRequested;
  }
  wake_.notify_all();
}

void FoldWorker::Rescan() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = kRequested;
  }
  wake_.notify_all();
}

bool FoldWorker::TakeResult(std::vector<FoldEntry>& entries) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Any later request or cancel makes the old result unavailable. The state starts as kDone, so
  // before the first request this succeeds with an empty list.
  if (state_ != kDone) return false;
  entries = published_;
  return true;
}

void FoldWorker::WaitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] {
    const uint8_t s = state_;
    return s == kDone || s == kCancelled;
  });
}

void FoldWorker::Run() {
  // The lowest priority: typing never waits for a scan.
  ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), 19);
  std::unique_lock<std::mutex> lock(mutex_);
  while (!terminate_) {
    uint8_t requested = kRequested;
    if (state_.compare_exchange_strong(requested, kScanning)) {
      const auto lines = lines_ ? lines_ : std::make_shared<const std::vector<std::string>>();
      const std::vector<int> collapsed = collapsed_;
      lock.unlock();
      auto entries = ScanCodeFolds(*lines, {&state_, kCancel});
      if (entries) {
        for (FoldEntry& e : *entries)
          e.expanded = !std::binary_search(collapsed.begin(), collapsed.end(), e.start);
      }
      lock.lock();
      uint8_t scanning = kScanning;
      // The exchange fails when a cancel or new request came during the scan, and the outdated
      // result is dropped. State and result change under the lock, so a reader never sees kDone
      // with old entries.
      if (entries && state_.compare_exchange_strong(scanning, kDone)) {
        published_ = std::move(*entries);
        idle_.notify_all();
      }
      continue;
    }
    // Confirms the cancel; the window side waits for this before handing over new text.
    if (state_ == kCancel) {
      state_ = kCancelled;
      idle_.notify_all();
      continue;
    }
    wake_.wait(lock, [this] { return terminate_ || state_ == kRequested || state_ == kCancel; });
  }
  idle_.notify_all();
}

}  // namespace editor
