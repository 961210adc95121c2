#pragma once
// The fold scan of C sources: brace blocks, preprocessor conditional blocks
// and multi-line block comments, as a pure function of the lines that a
// worker thread runs and a cancel flag can stop at any character.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace editor {

struct FoldEntry {
  int start = 0, end = 0;  // 0-based lines
  bool expanded = true;
  bool operator==(const FoldEntry&) const = default;
};

// One value per line: true when the line begins inside a block comment.
using CommentTable = std::vector<bool>;
CommentTable BuildCommentTable(const std::vector<std::string>& lines);

// Stops a scan when the watched byte holds the cancel value.
struct ScanCancel {
  const std::atomic<uint8_t>* state = nullptr;
  uint8_t cancelValue = 0;
  bool operator()() const { return state && state->load(std::memory_order_relaxed) == cancelValue; }
};

// The regions of the text in the order found (braces, conditionals,
// comments), all expanded; nullopt when cancelled.
std::optional<std::vector<FoldEntry>> ScanCodeFolds(const std::vector<std::string>& lines, ScanCancel cancel = {});

// Whether a 0-based position of a line lies in a comment by the scan's rules.
bool IsInComment(const std::vector<std::string>& lines, const CommentTable& table, int position, int line);

}  // namespace editor
