#pragma once
// The comment header of the suite's Intel HEX files: a free comment shown
// before a download, settings that override the programming options, the
// serial-number directive ";BURNTIME", linked HEX files and the target part.
// THexCommentInfo reads it, answers the target and the comment, and keeps
// the serial number going (reads the current value, checks that a value
// fits its field, counts on after a burn).
//
// The files the directive names (NEXTFILE, LISTFILE, LOG) come from the HEX
// file: they are taken relative to its folder, found ignoring case, and a
// name that leads out of that folder is used only after the user agreed to
// its full path. Only regular files are read or written; every rewrite goes
// through a temporary file, keeping every other byte.
//
// Messages go to the shared message box with the caption "ICD".
#include <cstdint>
#include <string>
#include <vector>

namespace kx {

// The value of a hexadecimal text: what follows the first lower-case "x"
// (all of it without one), trimmed and upper-cased; -1 when that is empty or
// holds another character than 0-9 and A-F, or does not fit 31 bits.
long long HexStrToInt(const std::string& text);

class THexCommentInfo {
 public:
  enum : uint8_t { kNext = 0, kNextFile = 1, kListFile = 2 };

  std::string Target;
  std::string Comment;
  std::string BurnTimeText;
  std::vector<std::string> Settings;
  std::vector<std::string> HeaderLines;
  std::vector<std::string> OtherLines;
  std::vector<std::string> LinkedHexFiles;
  long long StartAddress = 0;
  long long EndAddress = 0;
  bool Numeric = false;
  std::string NextSpec;
  std::string Prompt;
  std::string LogFile;
  bool HasBurnInfo = false;
  uint8_t NextKind = kNext;
  std::string CurrentValue;
  bool ToEeprom = false;
  std::string FileName;
  bool Unicode = false;

  // Forgets the directive (the ID field, its type, source, prompt and log).
  void Clear();
  // Reads the header from the file's start. False, with a message and the
  // header cleared, when the file cannot be read as a HEX file or its
  // directive fails.
  bool LoadFromFile(const std::string& fileName);
  const std::string& GetTarget() const { return Target; }
  const std::string& GetComment() const { return Comment; }
  // The value of the settings line "KEY=value" (the key in any case); false
  // when the header has no such line.
  bool Setting(const std::string& key, std::string& value) const;

  // The ID value to burn: the NEXT value, or the first line of the number or
  // list file; false when there is none.
  bool LoadCurrentValue();
  // Whether `value` fits the ID field: BINARY an integer below 256 to the
  // power of the field's size (any 32-bit value from 4 units on); a string
  // no longer than the field, two units a character when it is Unicode.
  bool IsValidValue(const std::string& value) const;
  // Counts on after a burn of `burnt` (empty: from the stored value): the
  // NEXT value in the HEX file, the number file's first line, or the list
  // file's first line taken away. False with `error` (file and cause) when
  // the file could not be rewritten; it is then left as it was.
  bool Advance(const std::string& burnt, std::string& error);
  // Whether Advance and the burn log will be able to write: the file that
  // holds the next value is rewritten unchanged (beside and renamed, as
  // Advance does) and the log takes `logLine`'s worth of bytes (written and
  // cut off again). False with `error` naming the file and the cause;
  // nothing is changed.
  bool CanAdvance(std::string& error, const std::string& logLine = std::string()) const;
  // The file that holds the next value: the HEX file for NEXT, else the
  // number or list file.
  const std::string& CounterFile() const { return NextKind == kNext ? FileName : NextSpec; }

  // The ID field's size in units.
  long long FieldSize() const { return EndAddress - StartAddress + 1; }

 private:
  bool ReadLines(const std::string& fileName, std::vector<std::string>& lines);
  void Classify(const std::string& text, bool leading, bool& failed);
  bool ParseBurnTime(std::string text);
  bool CheckBurnTime(const std::string& nextValue, bool hasPrompt, const std::string& prompt, bool hasLog,
                     const std::string& log);
  // The file a name of the directive stands for; false (with its message)
  // when the user refuses a path that leads out of the HEX file's folder.
  bool ResolveName(const std::string& name, std::string& path) const;
  bool AdvanceNext(const std::string& burnt, std::string& error);
  void ResetAll();
};

}  // namespace kx
