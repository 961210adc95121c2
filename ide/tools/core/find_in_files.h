#pragma once
// Find in Files without its window: the search history, one file searched
// line by line (or, when the editor has it open, in its own text), and
// folders searched with a progress report that the user can stop.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tools {

constexpr size_t kFindHistorySize = 10;

// A text not yet in the history (case-sensitive) goes to the top and
// pushes the eleventh out; a text already there stays where it is.
void UpdateFindHistory(std::vector<std::string>& history, const std::string& text);

// The progress of a folder search: shown before each file, the pending
// events pumped at most every 500 ms on the suite's clock.
class SearchStatus {
 public:
  virtual ~SearchStatus() = default;
  // Shows "Searching <file>" and the count; false once the user closed it.
  bool Show(const std::string& text, int count);
  virtual bool Visible() const = 0;

 protected:
  virtual void ShowText(const std::string& text, const std::string& count) = 0;
  virtual void ProcessEvents() = 0;

 private:
  uint64_t lastPump_ = 0;
};

class FileSearch {
 public:
  struct Hooks {
    std::function<void(const std::string& line, const std::string& file)> addResult;
    // Searches a file the editor has open in its own text (match case as
    // given); false when the editor does not have it open.
    std::function<bool(const std::string& file, const std::string& text, bool matchCase)> searchOpenDocument;
    // "Directory not found: " + folder.
    std::function<void(const std::string& message)> showError;
  };
  FileSearch(std::string text, bool ignoreCase, Hooks hooks);

  // A missing file is skipped; false with `error` naming a file that
  // cannot be read (the search ends there).
  bool SearchFile(const std::string& file, std::string& error);
  // Every file of the folder, into its subfolders when asked (links to
  // folders are not followed); stops when `status` (may be null) was
  // closed. False with `error` when a file could not be read.
  bool SearchDirectory(std::string folder, bool subfolders, SearchStatus* status, std::string& error);
  int Found() const { return found_; }

 private:
  std::string text_, wanted_;
  bool ignoreCase_;
  Hooks hooks_;
  int found_ = 0;
};

// The result line of a match: `... "file" Line n(p,q): text` with n the
// 1-based line, p the 1-based column and q = p + the text's length.
std::string FindResultLine(const std::string& file, uint32_t line, size_t column, size_t length,
                           const std::string& text);

}  // namespace tools
