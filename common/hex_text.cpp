/*
 * Loads a HEX file into memory after rejecting what cannot be one, then answers questions about
 * its lines. The comment readers split the text anew through Lines on each call, so Read must have
 * succeeded first; otherwise they work on whatever text is held.
 */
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
  // The limit is 32 MiB, 33554432 bytes, and a file of exactly that size passes. It is tested
  // before the file is loaded into memory.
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
    // CR LF counts as one line end; taken singly, "A\r\nB" would give an empty line between A and
    // B. A line end that closes the text adds no empty line.
    start = end + (text_.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

bool THexText::IsChecksumLine(const std::string& text) {
  return plat::Trim(plat::ReplaceAll(plat::Trim(text), ";", "")).rfind("CRC=", 0) == 0;
}

std::string THexText::FamilyComment() const {
  const std::vector<std::string> lines = Lines();
  size_t first = 0;  // the first line that is no comment
  while (first < lines.size() && !plat::Trim(lines[first]).empty() && plat::Trim(lines[first])[0] == ';') ++first;
  // `end` is one past the line under consideration, so dropping the checksum line means lowering
  // it by one.
  size_t end = lines.size();
  // The compiler closes its files with a checksum line after the part line.
  if (end > first + 1 && plat::Trim(lines[end - 1]).rfind(';', 0) == 0 && IsChecksumLine(lines[end - 1])) --end;
  // At least one line that is no leading comment must come before the closing one; a file of
  // comments alone has no family comment.
  if (end <= first + 1) return std::string();
  const std::string last = plat::Trim(lines[end - 1]);
  if (last.empty() || last[0] != ';') return std::string();
  return plat::Trim(plat::ReplaceAll(last, ";", ""));
}

std::vector<std::string> THexText::ClosingComments() const {
  const std::vector<std::string> lines = Lines();
  std::vector<std::string> comments;
  // Walks backwards from the end and inserts at the front, which restores file order. The first
  // line that is neither empty nor a comment ends the walk.
  for (size_t i = lines.size(); i > 0; --i) {
    const std::string line = plat::Trim(lines[i - 1]);
    if (line.empty()) continue;
    if (line[0] != ';') return comments;
    comments.insert(comments.begin(), plat::Trim(plat::ReplaceAll(line, ";", "")));
  }
  return std::vector<std::string>();  // comments alone: no records they close
}

}  // namespace kx
