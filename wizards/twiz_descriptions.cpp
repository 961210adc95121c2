/*
 * Splits a description text into name and text pairs kept in file order and answers lookups by a
 * linear scan, so a name may occur more than once.
 */
#include "twiz_descriptions.h"

#include "platform/safe_file.h"
#include "platform/text.h"

namespace wiz {

bool DescriptionFile::Load(const std::string& path, std::string& error) {
  entries_.clear();
  std::string bytes, readError;
  if (!plat::ReadWholeFile(path, bytes, readError)) {
    error = "Cannot open the file " + path;
    return false;
  }
  LoadText(bytes);
  return true;
}

void DescriptionFile::LoadText(std::string_view text) {
  entries_.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    std::string_view line = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
    size_t blank = line.find(' ');
    // A line without a blank, an empty one included, gives no entry.
    if (blank == std::string_view::npos) continue;
    // "HS High speed osc" gives the key "HS" and the text "High speed osc"; further blanks stay in
    // the text.
    entries_.emplace_back(std::string(line.substr(0, blank)), plat::Trim(line.substr(blank + 1)));
  }
}

std::vector<std::string> DescriptionFile::All(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [key, text] : entries_)
    if (key == name) out.push_back(text);
  return out;
}

std::string DescriptionFile::DescribeOrName(std::string_view name) const {
  for (const auto& [key, text] : entries_)
    if (key == name) return text;
  return std::string(name);
}

}  // namespace wiz
