#pragma once
// The main window's list of recently downloaded files: at most five, the
// most recent first, kept in an ini section as "Count" and "Item0"...
#include <string>
#include <vector>

namespace plat {
class IniFile;
}

namespace icd {

class TMRUList {
 public:
  static constexpr size_t kMaxItems = 5;
  // Puts the name first; an equal name (ignoring case) moves, the sixth drops.
  void Add(const std::string& name);
  size_t Count() const { return items_.size(); }
  const std::string& Item(size_t index) const { return items_[index]; }
  // Without a "Count" value the list stays as it is.
  void LoadFromIni(const plat::IniFile& ini, const std::string& section);
  void SaveToIni(plat::IniFile& ini, const std::string& section) const;

 private:
  std::vector<std::string> items_;
};

}  // namespace icd
