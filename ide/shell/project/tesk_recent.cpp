/*
 * Keeps the lists of recently used files and projects and moves them to and from the settings
 * file. RecentLines::Add does the ordering, for new paths as well as for loading, which is why
 * LoadLines feeds it the oldest entry first. Saving drops names the file cannot hold and numbers
 * the rest anew. The path helpers turn a menu caption back into a file name.
 */
#include "tesk_recent.h"

#include <algorithm>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace shell {

const char* const kRecentSection = "reopen-mru";

void RecentLines::Add(const std::string& path) {
  // The search covers the counted lines, not the spare last one.
  size_t match = 0;  // 1-based line of the first equal entry, 0: none
  for (size_t i = 0; i < count_ && !match; ++i)
    if (plat::EqualsIgnoreCase(lines_[i].text, path)) match = i + 1;
  // A path already on top keeps its stored spelling, even if the new one differs in case.
  if (match == 1) return;
  size_t k;
  if (match == 0) {
    if (count_ < maxCount_) ++count_;
    k = count_;
  } else {
    k = match - 1;
  }
  // Keeps k within the lines if as many are counted as there are.
  k = std::min(k, lines_.size() - 1);
  for (size_t i = k; i >= 1; --i) lines_[i] = lines_[i - 1];
  lines_[0] = {path, !plat::Trim(path).empty()};
}

namespace {

// Reads `count` entries newest last so that entry 0 ends on the first line.
void LoadLines(RecentLines& lines, const plat::IniFile& ini, const std::string& section, const char* countKey,
               const char* itemPrefix) {
  // A missing count reads as the number of lines, and a stored one is limited to 0 up to that
  // number.
  const long long stored = ini.ReadInteger(section, countKey, (long long)lines.Lines().size());
  const long long count = std::clamp<long long>(stored, 0, (long long)lines.Lines().size());
  for (long long k = count - 1; k >= 0; --k) lines.Add(ini.ReadString(section, itemPrefix + std::to_string(k)));
}

}  // namespace

void LoadRecentLists(RecentLists& lists, const plat::IniFile& ini, const std::string& section) {
  LoadLines(lists.files, ini, section, "ITEM-COUNT", "ITEM-");
  LoadLines(lists.projects, ini, section, "PRJ-ITEM-CNT", "PRJ-ITEM-");
}

namespace {
// The counted entries that can stand in the file (a name with a line break cannot).
std::vector<std::string> Storable(const RecentLines& lines) {
  std::vector<std::string> kept;
  for (size_t k = 0; k < lines.Count(); ++k)
    if (plat::IniCanHold(lines.Lines()[k].text)) kept.push_back(lines.Lines()[k].text);
  return kept;
}
}  // namespace

void SaveRecentLists(const RecentLists& lists, plat::IniFile& ini, const std::string& section) {
  // The lists are filtered before the counts are written, so the count matches the keys and the
  // numbers have no gaps.
  const std::vector<std::string> files = Storable(lists.files), projects = Storable(lists.projects);
  ini.WriteInteger(section, "ITEM-COUNT", static_cast<long long>(files.size()));
  ini.WriteInteger(section, "PRJ-ITEM-CNT", static_cast<long long>(projects.size()));
  for (size_t k = 0; k < files.size(); ++k) ini.WriteString(section, "ITEM-" + std::to_string(k), files[k]);
  for (size_t k = 0; k < projects.size(); ++k) ini.WriteString(section, "PRJ-ITEM-" + std::to_string(k), projects[k]);
}

std::string MenuItemPath(const std::string& caption) { return plat::ReplaceAll(caption, "&", ""); }

std::string RecentEntryPath(const std::string& name, const std::string& projectDir) {
  const std::string path = plat::ToInternalPath(MenuItemPath(name));
  // The folder is put in front as it stands, so projectDir has to end with '/'.
  return path.find('/') == std::string::npos ? projectDir + path : path;
}

}  // namespace shell
