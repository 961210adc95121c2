// The fold worker under ThreadSanitizer: hand-overs, cancels and results
// racing with the scan, and a worker destroyed in the middle of a scan.
#include <gtest/gtest.h>

#include "fold_worker.h"

namespace {

std::vector<std::string> BigText() {
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) {
    lines.push_back("void f" + std::to_string(i) + "() {  /* c */");
    lines.push_back("#if X");
    lines.push_back("  y; }");
    lines.push_back("#endif");
  }
  return lines;
}

TEST(FoldWorkerThreads, HandOverCancelAndCollect) {
  editor::FoldWorker worker;
  const auto text = BigText();
  for (int round = 0; round < 8; ++round) {
    worker.HandOver(text, {4});
    if (round % 3 == 0) worker.Cancel();
    std::vector<editor::FoldEntry> entries;
    worker.TakeResult(entries);
    worker.WaitIdle();
    if (worker.State() == editor::FoldWorker::kCancelled) worker.Rescan();
    worker.WaitIdle();
  }
  std::vector<editor::FoldEntry> entries;
  ASSERT_TRUE(worker.TakeResult(entries));
  EXPECT_EQ(entries.size(), 2u * 2000u);
  EXPECT_FALSE(entries[1].expanded);
}

TEST(FoldWorkerThreads, DestroyedMidScan) {
  for (int round = 0; round < 5; ++round) {
    editor::FoldWorker worker;
    worker.HandOver(BigText(), {});
  }
}

}  // namespace
