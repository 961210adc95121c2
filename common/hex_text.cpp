#include "hex_text.h"

#include <filesystem>

#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace kx {

namespace {
// HEX files of the parts stay far below this; a larger file is no HEX file.
constexpr std::uintmax_t kLargestHexFile = 32u << 20;
}  // namespace

bool THexText::Read(const std::string& fileName, std::string& error) {
  text_.clear();
  if (plat::DirectoryExists(fileName)) {
    error = fileName + " is a folder, not a HEX file.";
    return false;
  }
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(fileName, ec);
  if (!ec && size > kLargestHexFile) {
    error = fileName + " is too large for a HEX file.";
    return false;
  }
  std::string reason;
  if (!plat::FileExists(fileName) || !plat::ReadWholeFile(fileName, text_, reason)) {
    error = "Cannot read the HEX file " + fileName + ".";
    return false;
  }
  if (text_.find('\0') != std::string::npos) {
    text_.clear();
    error = fileName + " is not a HEX file: it holds binary data.";
    return false;
  }
  return true;
}

std::vector<std::string> THexText::Lines() const {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text_.size();) {
    size_t end = text_.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text_.size();
    lines.push_back(text_.substr(start, end - start));
    start = end + (text_.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

std::string THexText::FamilyComment() const {
  const std::vector<std::string> lines = Lines();
  size_t i = 0;
  while (i < lines.size() && !plat::Trim(lines[i]).empty() && plat::Trim(lines[i])[0] == ';') ++i;
  ++i;  // the first line that is no comment
  if (i >= lines.size()) return std::string();
  const std::string last = plat::Trim(lines.back());
  if (last.empty() || last[0] != ';') return std::string();
  return plat::Trim(plat::ReplaceAll(last, ";", ""));
}

}  // namespace kx
