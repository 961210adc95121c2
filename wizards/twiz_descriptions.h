#pragma once
// Description files of the wizards ("fuses.txt", "ints.txt"): one line per
// name, the name, one blank and the description.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wiz {

class DescriptionFile {
 public:
  // False with `error` naming the file when it cannot be read; the list is
  // then empty.
  bool Load(const std::string& path, std::string& error);
  void LoadText(std::string_view text);

  // Descriptions of the lines whose text before their first blank equals
  // `name` (case counts), in file order, trimmed.
  std::vector<std::string> All(std::string_view name) const;
  // The first one; `name` itself when there is none.
  std::string DescribeOrName(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace wiz
