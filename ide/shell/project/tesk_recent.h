#pragma once
// The recent files and projects of the File pop-up: ten file lines of which
// nine are counted and saved, five project lines of which four are, newest
// first, kept in the settings file's [reopen-mru].
#include <string>
#include <vector>

namespace plat {
class IniFile;
}

namespace shell {

class RecentLines {
 public:
  struct Line {
    std::string text;
    bool visible = false;
  };
  RecentLines(size_t lines, size_t maxCount) : lines_(lines), maxCount_(maxCount) {}
  // Puts a path on the first line: an entry equal to it (ignoring case)
  // moves up, the lines above it move down by one.
  void Add(const std::string& path);
  size_t Count() const { return count_; }
  const std::vector<Line>& Lines() const { return lines_; }

 private:
  std::vector<Line> lines_;
  size_t maxCount_;
  size_t count_ = 0;
};

struct RecentLists {
  RecentLines files{10, 9};
  RecentLines projects{5, 4};
};
extern const char* const kRecentSection;  // "reopen-mru"
void LoadRecentLists(RecentLists& lists, const plat::IniFile& ini, const std::string& section = kRecentSection);
// Keys of a longer earlier list stay in the file.
void SaveRecentLists(const RecentLists& lists, plat::IniFile& ini, const std::string& section = kRecentSection);

// The file a recent entry of the pop-up opens: every '&' removed, a name
// without a folder taken from the project folder.
std::string RecentEntryPath(const std::string& name, const std::string& projectDir);
// The file a Reopen menu item opens: its caption without '&'.
std::string MenuItemPath(const std::string& caption);

}  // namespace shell
