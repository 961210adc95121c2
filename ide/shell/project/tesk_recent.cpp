#include "tesk_recent.h"

#include <algorithm>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace shell {

const char* const kRecentSection = "reopen-mru";

void RecentLines::Add(const std::string& path) {
  size_t match = 0;  // 1-based line of the first equal entry, 0: none
  for (size_t i = 0; i < count_ && !match; ++i)
    if (plat::EqualsIgnoreCase(lines_[i].text, path)) match = i + 1;
  if (match == 1) return;
  size_t k;
  if (match == 0) {
    if (count_ < maxCount_) ++count_;
    k = count_;
  } else {
    k = match - 1;
  }
  k = std::min(k, lines_.size() - 1);
  for (size_t i = k; i >= 1; --i) lines_[i] = lines_[i - 1];
  lines_[0] = {path, !plat::Trim(path).empty()};
}

namespace {

// Reads `count` entries newest last so that entry 0 ends on the first line.
void LoadLines(RecentLines& lines, const plat::IniFile& ini, const std::string& section, const char* countKey,
               const char* itemPrefix) {
  const long long stored = ini.ReadInteger(section, countKey, (long long)lines.Lines().size());
  const long long count = std::clamp<long long>(stored, 0, (long long)lines.Lines().size());
  for (long long k = count - 1; k >= 0; --k) lines.Add(ini.ReadString(section, itemPrefix + std::to_string(k)));
}

}  // namespace

void LoadRecentLists(RecentLists& lists, const plat::IniFile& ini, const std::string& section) {
  LoadLines(lists.files, ini, section, "ITEM-COUNT", "ITEM-");
  LoadLines(lists.projects, ini, section, "PRJ-ITEM-CNT", "PRJ-ITEM-");
}

void SaveRecentLists(const RecentLists& lists, plat::IniFile& ini, const std::string& section) {
  ini.WriteInteger(section, "ITEM-COUNT", (long long)lists.files.Count());
  ini.WriteInteger(section, "PRJ-ITEM-CNT", (long long)lists.projects.Count());
  for (size_t k = 0; k < lists.files.Count(); ++k)
    ini.WriteString(section, "ITEM-" + std::to_string(k), lists.files.Lines()[k].text);
  for (size_t k = 0; k < lists.projects.Count(); ++k)
    ini.WriteString(section, "PRJ-ITEM-" + std::to_string(k), lists.projects.Lines()[k].text);
}

std::string MenuItemPath(const std::string& caption) { return plat::ReplaceAll(caption, "&", ""); }

std::string RecentEntryPath(const std::string& name, const std::string& projectDir) {
  const std::string path = plat::ToInternalPath(MenuItemPath(name));
  return path.find('/') == std::string::npos ? projectDir + path : path;
}

}  // namespace shell
