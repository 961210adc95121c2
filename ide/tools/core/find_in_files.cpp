/*
 * Searches files and folder trees for a text and hands each matching line to a hook.
 * SearchDirectory walks a folder and calls SearchFile for each regular file, with found_ counting
 * the hits across all of them. SearchStatus shows the progress, and hiding it stops the walk.
 * False means a file could not be read; a missing file or folder does not end the search.
 */
#include "find_in_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/clock.h"
#include "platform/text.h"

namespace tools {

namespace fs = std::filesystem;

// A text already listed keeps its place; a new one goes to the front and pushes out the oldest
// when the list is full.
void UpdateFindHistory(std::vector<std::string>& history, const std::string& text) {
  if (std::find(history.begin(), history.end(), text) != history.end()) return;
  history.insert(history.begin(), text);
  if (history.size() > kFindHistorySize) history.resize(kFindHistorySize);
}

bool SearchStatus::Show(const std::string& text, int count) {
  ShowText(text, "Items found " + std::to_string(count));
  const uint64_t now = plat::GetClock().NowMs();
  // Handles events at most about every 500 ms. The difference is taken both ways because an
  // unsigned one would wrap if the clock went back.
  if ((now > lastPump_ ? now - lastPump_ : lastPump_ - now) > 500) {
    ProcessEvents();
    lastPump_ = now;
  }
  return Visible();
}

std::string FindResultLine(const std::string& file, uint32_t line, size_t column, size_t length,
                           const std::string& text) {
  // A line of a binary file may hold NUL bytes, which would end the row
  // where it is shown: each becomes a blank, so the columns stay.
  std::string shown = text;
  std::replace(shown.begin(), shown.end(), '\0', ' ');
  return "... \"" + file + "\" Line " + std::to_string(line) + "(" + std::to_string(column) + "," +
         std::to_string(column + length) + "): " + shown;
}

FileSearch::FileSearch(std::string text, bool ignoreCase, Hooks hooks)
    : text_(std::move(text)), wanted_(ignoreCase ? plat::UpperCase(text_) : text_), ignoreCase_(ignoreCase),
      hooks_(std::move(hooks)) {}

bool FileSearch::SearchFile(const std::string& file, std::string& error) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return true;
  // A document the hook has searched is not read from disk, and its hits are not added to found_
  // here.
  if (hooks_.searchOpenDocument && hooks_.searchOpenDocument(file, text_, !ignoreCase_)) return true;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "Cannot read " + file;
    return false;
  }
  std::string line;
  for (uint32_t number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t at = (ignoreCase_ ? plat::UpperCase(line) : line).find(wanted_);
    // Reports only the first hit of a line. An empty search text would match everywhere, so it is
    // skipped.
    if (at == std::string::npos || wanted_.empty()) continue;
    ++found_;
    if (hooks_.addResult) hooks_.addResult(FindResultLine(file, number, at + 1, text_.size(), line), file);
  }
  if (in.bad()) {
    error = "Cannot read " + file;
    return false;
  }
  return true;
}

bool FileSearch::SearchDirectory(std::string folder, bool subfolders, SearchStatus* status, std::string& error) {
  // Turns "/" into an empty string, so that names become "/x" and not "//x".
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  std::error_code ec;
  if (!fs::is_directory(folder.empty() ? "/" : folder, ec)) {
    if (hooks_.showError) hooks_.showError("Directory not found: " + folder);
    return true;
  }
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(folder.empty() ? "/" : folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec))
    entries.push_back(*it);
  // Directory order is unspecified; sorting makes the results repeatable.
  std::sort(entries.begin(), entries.end());
  for (const fs::directory_entry& entry : entries) {
    // Hiding the status counts as a normal end, and the callers up the recursion stop at this same
    // test.
    if (status && !status->Visible()) return true;
    const std::string name = folder + "/" + entry.path().filename().string();
    if (entry.is_directory(ec)) {
      // Links to directories are not followed, which rules out endless loops.
      if (subfolders && !entry.is_symlink(ec) && !SearchDirectory(name, true, status, error)) return false;
      continue;
    }
    if (!entry.is_regular_file(ec)) continue;  // no pipes, sockets or devices
    if (status) status->Show("Searching " + name, found_);
    if (!SearchFile(name, error)) return false;
  }
  return true;
}

}  // namespace tools
