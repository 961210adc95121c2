#pragma once
// The worker thread of a folding document: it runs the fold scan at the
// lowest priority on a copy of the text handed over under a mutex. The
// handshake is one atomic state byte; the window side never waits for a
// scan, it only looks for a published result.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "fold_scan.h"

namespace editor {

class FoldWorker {
 public:
  enum : uint8_t { kRequested = 0, kScanning = 1, kDone = 2, kCancel = 3, kCancelled = 4 };

  FoldWorker();
  // Ends the worker: a running scan is cancelled, the thread joined.
  ~FoldWorker();
  FoldWorker(const FoldWorker&) = delete;
  FoldWorker& operator=(const FoldWorker&) = delete;

  uint8_t State() const { return state_.load(); }
  // Any time: a running scan stops at its next check.
  void Cancel();
  // The text to scan and the first lines of the collapsed regions; the
  // worker starts at once.
  void HandOver(std::vector<std::string> lines, std::vector<int> collapsedStarts);
  // Scans the text it holds again.
  void Rescan();
  // The published result when a scan completed (state kDone).
  bool TakeResult(std::vector<FoldEntry>& entries);
  // Waits until the worker is idle (kDone or kCancelled).
  void WaitIdle();

 private:
  void Run();
  void Wake();

  std::atomic<uint8_t> state_{kDone};
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  bool terminate_ = false;
  std::shared_ptr<const std::vector<std::string>> lines_;
  std::vector<int> collapsed_;
  std::vector<FoldEntry> published_;
  std::thread thread_;
};

}  // namespace editor
