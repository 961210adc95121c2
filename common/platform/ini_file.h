#pragma once
// Ini files with the rules of the Windows profile functions: section and key
// names match ignoring case, values are trimmed (and a pair of enclosing
// quotes removed), the first of duplicate sections or keys wins, the file's
// order, comments and unknown lines are kept, a new key goes to the end of
// its section and every write lands in the file at once.
//
// A write that could not read back as one entry (a line break anywhere, a
// key with '=' or one a reader takes for a section or a comment, a section
// name with ']') is refused, so that no text handed to a write ever becomes
// a line of its own.
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

class IniFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IniFile {
 public:
  // Opens the file at `path`; a missing file reads as empty and is created
  // by the first write. An unreadable file reads as empty and LoadError()
  // names it; writes to it then fail.
  explicit IniFile(std::string path);

  const std::string& FileName() const { return path_; }
  const std::string& LoadError() const { return loadError_; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def = "") const;
  long long ReadInteger(std::string_view section, std::string_view key, long long def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  double ReadFloat(std::string_view section, std::string_view key, double def) const;

  // Each write saves the file unless auto-save is off; failures, and a
  // section, key or value that cannot be written (see IniEntryProblem
  // below), throw IniFileError naming the file and the key.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, long long value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  void WriteFloat(std::string_view section, std::string_view key, double value);
  void DeleteKey(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(std::string_view section) const;  // key names
  std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section) const;

  // With auto-save off, writes collect in memory until UpdateFile().
  void SetAutoSave(bool on) { autoSave_ = on; }
  void UpdateFile();
  // The whole text as it would be written.
  std::string Text() const;

 private:
  struct Range {
    size_t header = 0;  // index of the "[section]" line, npos when none
    size_t begin = 0;   // first line after the header
    size_t end = 0;     // one past the last line of the section
  };
  void ReloadIfChanged() const;
  void Load() const;
  void Changed();
  bool FindSection(std::string_view section, Range& range) const;
  // Index of the key's line within the range, npos when absent.
  size_t FindKey(const Range& range, std::string_view key) const;

  std::string path_;
  mutable std::vector<std::string> lines_;
  mutable std::string loadError_;
  mutable bool crlf_ = false;
  mutable double loadedTime_ = -1;
  mutable long long loadedSize_ = -1;
  bool autoSave_ = true;
  bool dirty_ = false;
};

// Why the entry `key`=`value` of [`section`] cannot be written as it is,
// "" when it can.
std::string IniEntryProblem(std::string_view section, std::string_view key, std::string_view value = "");
// The integer of [`section`] `key`, held to [`low`, `high`]: a value out of
// range or that is no number gives `def`, and a line naming the key, the
// value and the range is added to `ignored`. A missing key gives `def`.
long long ReadIntegerInRange(const IniFile& ini, std::string_view section, std::string_view key, long long def,
                             long long low, long long high, std::vector<std::string>& ignored);

// The message that tells the user which values of `file` were ignored.
std::string IgnoredValuesMessage(const std::string& file, const std::vector<std::string>& ignored);

// True when `value` can be written as a value (it holds no line break).
bool IniCanHold(std::string_view value);
// The text with its control characters shown as escapes ("\n"), for messages.
std::string PrintableText(std::string_view text);

}  // namespace plat
