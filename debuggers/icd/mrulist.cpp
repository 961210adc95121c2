/*
 * Holds the names newest first and copies them to and from an ini section.
 */
#include "mrulist.h"

#include <algorithm>

#include "platform/ini_file.h"
#include "platform/text.h"

namespace icd {

void TMRUList::Add(const std::string& name) {
  std::erase_if(items_, [&](const std::string& item) { return plat::EqualsIgnoreCase(item, name); });
  // Any equal name is gone by now, so the list grows by one at most and the cut below drops just
  // the oldest.
  items_.insert(items_.begin(), name);
  if (items_.size() > kMaxItems) items_.resize(kMaxItems);
}

void TMRUList::LoadFromIni(const plat::IniFile& ini, const std::string& section) {
  const std::string count = ini.ReadString(section, "Count");
  if (count.empty()) return;
  items_.clear();
  // The clamp bounds the loop: a stored count of 900 reads five items, and -3 reads none.
  const long long n = std::clamp<long long>(ini.ReadInteger(section, "Count", 0), 0, kMaxItems);
  for (long long i = 0; i < n; ++i) items_.push_back(ini.ReadString(section, "Item" + std::to_string(i)));
}

void TMRUList::SaveToIni(plat::IniFile& ini, const std::string& section) const {
  // Clearing first keeps items of a longer, earlier list from staying behind.
  ini.EraseSection(section);
  ini.WriteInteger(section, "Count", (long long)items_.size());
  for (size_t i = 0; i < items_.size(); ++i) ini.WriteString(section, "Item" + std::to_string(i), items_[i]);
}

}  // namespace icd
