/*
 * Keeps an ini file as a list of lines and answers reads by scanning them, so the text of lines
 * nobody edits survives a save. Reads and edits first compare the file's time and size with those
 * of the last load and read it again when they differ, unless unsaved edits are pending. An edit
 * changes the line list, marks it dirty and, with auto-save on, replaces the file at once. Free
 * functions check entries before they are written and collect integers that are out of range.
 */
#include "ini_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "safe_file.h"
#include "text.h"

namespace plat {

namespace {

constexpr size_t npos = std::string::npos;

bool IsSectionLine(const std::string& line, std::string& name) {
  size_t b = line.find_first_not_of(" \t");
  if (b == npos || line[b] != '[') return false;
  // A missing ']' is tolerated: the name then runs to the end of the line.
  size_t e = line.find(']', b + 1);
  name = Trim(std::string_view(line).substr(b + 1, (e == npos ? line.size() : e) - b - 1));
  return true;
}

bool IsCommentLine(const std::string& line) {
  size_t b = line.find_first_not_of(" \t");
  return b != npos && (line[b] == ';' || line[b] == '#');
}

// Splits "key = value"; false for lines that hold no key.
bool SplitKeyLine(const std::string& line, std::string& key, std::string& value) {
  if (IsCommentLine(line)) return false;
  // Only the first '=' separates, so "a=b=c" is key "a" with value "b=c".
  size_t eq = line.find('=');
  if (eq == npos) return false;
  key = Trim(std::string_view(line).substr(0, eq));
  if (key.empty()) return false;
  value = Trim(std::string_view(line).substr(eq + 1));
  return true;
}

std::string Unquote(std::string v) {
  // One matching pair is removed, so a value can keep blanks at its ends; a lone quote stays part
  // of the value.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

bool HoldsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != npos; }

bool StatFile(const std::string& path, double& time, long long& size, bool* regular = nullptr) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  if (regular) *regular = S_ISREG(st.st_mode);
  time = st.st_mtim.tv_sec + st.st_mtim.tv_nsec / 1e9;
  size = st.st_size;
  return true;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) { Load(); }

void IniFile::Load() const {
  lines_.clear();
  loadError_.clear();
  crlf_ = false;
  // -1 means nothing is loaded. StatFile leaves its outputs alone on failure, so a file that stays
  // missing compares equal in ReloadIfChanged and is not loaded again.
  loadedTime_ = -1;
  loadedSize_ = -1;
  double t;
  long long sz;
  bool regular = false;
  if (!StatFile(path_, t, sz, &regular)) return;  // missing: empty
  if (!regular) {
    loadError_ = "Cannot read " + path_ + ": not a file";
    return;
  }
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    // As with a path that is no regular file, the stamps stay at -1, so the next read tries again
    // and the error clears once the file can be read.
    loadError_ = "Cannot read " + path_ + ": " + std::strerror(errno);
    return;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, (nl == npos ? text.size() : nl) - pos);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      // The first line alone decides the line ending that Text() uses for the whole file.
      if (first) crlf_ = true;
    }
    first = false;
    lines_.push_back(std::move(line));
    // Text after the last newline is a line of its own, but a final newline adds no empty line.
    // Text() ends each line, so a file without a final newline gains one when saved.
    if (nl == npos) break;
    pos = nl + 1;
  }
  // These stamps were taken before the read, so a change made while reading can still be noticed
  // at the next check.
  loadedTime_ = t;
  loadedSize_ = sz;
}

void IniFile::ReloadIfChanged() const {
  // Loading now would throw away edits that are not saved yet.
  if (dirty_) return;
  double t = -1;
  long long sz = -1;
  StatFile(path_, t, sz);
  if (t != loadedTime_ || sz != loadedSize_) Load();
}

bool IniFile::FindSection(std::string_view section, Range& range) const {
  std::string name;
  const std::string wanted = Trim(section);  // a section's name is read without blanks at its ends
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (!IsSectionLine(lines_[i], name) || !EqualsIgnoreCase(name, wanted)) continue;
    range.header = i;
    range.begin = i + 1;
    range.end = range.begin;
    while (range.end < lines_.size() && !IsSectionLine(lines_[range.end], name)) ++range.end;
    return true;
  }
  return false;
}

size_t IniFile::FindKey(const Range& range, std::string_view key) const {
  std::string k, v;
  const std::string name = Trim(key);  // a key is read without blanks at its ends
  for (size_t i = range.begin; i < range.end; ++i)
    if (SplitKeyLine(lines_[i], k, v) && EqualsIgnoreCase(k, name)) return i;
  return npos;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  ReloadIfChanged();
  Range r;
  if (!FindSection(section, r)) return std::string(def);
  size_t i = FindKey(r, key);
  if (i == npos) return std::string(def);
  std::string k, v;
  SplitKeyLine(lines_[i], k, v);
  return Unquote(v);
}

long long IniFile::ReadInteger(std::string_view section, std::string_view key, long long def) const {
  long long v;
  return ParseInteger(ReadString(section, key, ""), v) ? v : def;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  // The default travels as 1 or 0, and a stored number other than 0 is true; text that is no
  // integer gives the default.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
  std::string s = ReadString(section, key, "");
  if (s.empty()) return def;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // The whole text has to be a number: "1.5x" stops at 'x' and gives the default.
  return (end && *end == 0) ? v : def;
}

std::string IniEntryProblem(std::string_view section, std::string_view key, std::string_view value) {
  // A ']' would end the name early when read back: "a]b" would become section "a".
  if (HoldsLineBreak(section) || section.find(']') != npos)
    return "the section name [" + PrintableText(section) + "] cannot be written";
  // The key is judged trimmed because it is written trimmed: " ;x" would turn into a comment line.
  const std::string trimmed = Trim(key);
  if (trimmed.empty() || HoldsLineBreak(key) || key.find('=') != npos || trimmed.front() == '[' ||
      trimmed.front() == ';' || trimmed.front() == '#')
    return "the key \"" + PrintableText(key) + "\" in [" + std::string(section) + "] cannot be written";
  if (HoldsLineBreak(value))
    return "the value of " + std::string(key) + " in [" + std::string(section) + "] holds a line break";
  return "";
}

long long ReadIntegerInRange(const IniFile& ini, std::string_view section, std::string_view key, long long def,
                             long long low, long long high, std::vector<std::string>& ignored) {
  const std::string text = ini.ReadString(section, key);
  // A missing key and an empty value both give the default without being reported.
  if (text.empty()) return def;
  long long value = 0;
  if (ParseInteger(text, value) && value >= low && value <= high) return value;
  // With a range of 1 to 10, a stored 12 is reported as "12 (1 to 10)" after its section and key.
  ignored.push_back("[" + std::string(section) + "] " + std::string(key) + "=" + PrintableText(text) + " (" +
                    std::to_string(low) + " to " + std::to_string(high) + ")");
  return def;
}

std::string IgnoredValuesMessage(const std::string& file, const std::vector<std::string>& ignored) {
  std::string message = "These values of " + file + " are out of their range and were ignored (the defaults are used):";
  for (const std::string& line : ignored) message += "\n" + line;
  return message;
}

bool IniCanHold(std::string_view value) { return !HoldsLineBreak(value); }

// A tab (9) becomes "\x09", as 9 / 16 = 0 and 9 % 16 = 9 pick the two hex digits. Bytes from 0x80
// up are copied unchanged, so UTF-8 text stays readable.
std::string PrintableText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (static_cast<unsigned char>(c) < 0x20)
      out += "\\x" + std::string{"0123456789abcdef"[c / 16], "0123456789abcdef"[c % 16]};
    else out += c;
  }
  return out;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (!loadError_.empty()) throw IniFileError(loadError_);
  // Checked before any line is touched, so a refused entry changes neither the memory nor the
  // file.
  if (const std::string problem = IniEntryProblem(section, key, value); !problem.empty())
    throw IniFileError("Cannot write " + path_ + ": " + problem);
  // Picks up what other programs have written since the last load; saving replaces the whole file
  // and would otherwise undo it.
  ReloadIfChanged();
  const std::string written(value);
  std::string line = Trim(key) + "=" + written;
  Range r;
  if (!FindSection(section, r)) {
    lines_.push_back("[" + Trim(section) + "]");
    lines_.push_back(line);
  } else if (size_t i = FindKey(r, key); i != npos) {
    // The key keeps the spelling it has in the file, while blanks around '=' go: "Key = 1" becomes
    // "Key=2" even when the caller passes "KEY".
    std::string k, v;
    SplitKeyLine(lines_[i], k, v);
    lines_[i] = k + "=" + written;
  } else {
    // With the header at 0, keys at 1 and 2 and a blank line at 3, r.end is 4 and the new key goes
    // in at 3, so the blank line still parts the sections.
    size_t at = r.end;  // after the section's last non-blank line
    while (at > r.begin && Trim(lines_[at - 1]).empty()) --at;
    lines_.insert(lines_.begin() + at, line);
  }
  Changed();
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, long long value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  char buf[64];
  // 15 significant digits keep short decimals short: 0.1 is written as "0.1", not as
  // 0.10000000000000001.
  std::snprintf(buf, sizeof buf, "%.15g", value);
  WriteString(section, key, buf);
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  ReloadIfChanged();
  Range r;
  if (!FindSection(section, r)) return;
  size_t i = FindKey(r, key);
  if (i == npos) return;
  // One line goes; if the key is repeated further down the section, that later line is the one
  // read from now on.
  lines_.erase(lines_.begin() + i);
  Changed();
}

void IniFile::EraseSection(std::string_view section) {
  ReloadIfChanged();
  Range r;
  if (!FindSection(section, r)) return;
  // The range reaches to the next header, so the section's comments and blank lines go with it.
  lines_.erase(lines_.begin() + r.header, lines_.begin() + r.end);
  Changed();
}

bool IniFile::SectionExists(std::string_view section) const {
  ReloadIfChanged();
  Range r;
  return FindSection(section, r);
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  ReloadIfChanged();
  Range r;
  return FindSection(section, r) && FindKey(r, key) != npos;
}

std::vector<std::string> IniFile::ReadSections() const {
  ReloadIfChanged();
  std::vector<std::string> names;
  std::string name;
  for (const auto& line : lines_) {
    if (!IsSectionLine(line, name)) continue;
    bool seen = false;
    for (const auto& n : names) seen = seen || EqualsIgnoreCase(n, name);
    if (!seen) names.push_back(name);
  }
  return names;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  for (auto& [k, v] : ReadSectionValues(section)) keys.push_back(k);
  return keys;
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSectionValues(std::string_view section) const {
  ReloadIfChanged();
  std::vector<std::pair<std::string, std::string>> out;
  Range r;
  if (!FindSection(section, r)) return out;
  std::string k, v;
  std::unordered_set<std::string> seen;
  for (size_t i = r.begin; i < r.end; ++i)
    if (SplitKeyLine(lines_[i], k, v) && seen.insert(UpperCase(k)).second) out.emplace_back(k, Unquote(v));
  return out;
}

std::string IniFile::Text() const {
  std::string text;
  const char* eol = crlf_ ? "\r\n" : "\n";
  for (const auto& line : lines_) {
    text += line;
    text += eol;
  }
  return text;
}

void IniFile::Changed() {
  dirty_ = true;
  if (autoSave_) UpdateFile();
}

// The file is replaced whole, the new text beside the old and then renamed,
// so a failed write leaves the old file as it was.
void IniFile::UpdateFile() {
  if (!dirty_) return;
  if (!loadError_.empty()) throw IniFileError(loadError_);
  std::string error;
  if (!WriteFileAtomically(path_, Text(), error)) throw IniFileError(error);
  // Reached only after a successful write. A failure throws earlier and leaves the edits pending,
  // so a later UpdateFile() can try again.
  dirty_ = false;
  // Takes the new file's stamps, so that our own write is not mistaken for an outside change and
  // loaded again.
  StatFile(path_, loadedTime_, loadedSize_);
}

}  // namespace plat
