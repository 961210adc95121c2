/*
 * Parses the ";" lines of a HEX file into a target, settings, linked files and a burn-time field,
 * and later moves that field's next value on. LoadFromFile sends the comments to Classify, which
 * passes a BURNTIME line to ParseBurnTime and from there to CheckBurnTime. HasBurnInfo is set when
 * all of that line has been accepted, and LoadCurrentValue, CanAdvance and Advance act only when
 * it is set. The next value lives in the HEX file itself, in a counter file or in a list file, and
 * Advance rewrites whichever applies.
 */
#include "hexcommentinfo.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "hex_text.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"
#include "utility.h"

namespace kx {

namespace {

using plat::Trim;
using plat::UpperCase;

void Say(const std::string& text) { ShowXMessageBox(text, "ICD", 1); }
// A file that cannot be read as a HEX file at all is an error: under the
// control program's "+L" it goes to the error file with the other errors.
void SayReadError(const std::string& text) { ShowXMessageBox(text, "ICD Error", 1); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string WithoutChar(std::string text, char c) {
  std::erase(text, c);
  return text;
}

// Double quotes turned into blanks, then trimmed.
std::string Unquoted(std::string text) {
  for (char& c : text)
    if (c == '"') c = ' ';
  return Trim(text);
}

// Blank-separated tokens; a part in double quotes may hold blanks (the
// quotes stay in the token). False when a quote is not closed.
bool Tokenize(const std::string& text, std::vector<std::string>& tokens) {
  // `PROMPT="Serial no" LOG=a.txt` gives two tokens, the first with its quotes and inner blank.
  // Several blanks in a row give no empty tokens.
  std::string token;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (IsBlank(c) && !quoted) {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) tokens.push_back(token);
  return !quoted;
}

// "KEY=value": the key upper-cased, the value all that follows the first "=".
void SplitKey(const std::string& token, std::string& key, std::string& value) {
  // Without a "=" the key comes back empty, which ParseBurnTime rejects like an unknown one.
  size_t equals = token.find('=');
  key = UpperCase(token.substr(0, equals));
  value = equals == std::string::npos ? "" : token.substr(equals + 1);
  if (equals == std::string::npos) key = "";
}

bool IsInsideFolder(const std::string& path, const std::string& folder) {
  std::error_code ec;
  std::string p = std::filesystem::weakly_canonical(path, ec).string();
  // The trailing slash stops "/a/bc" from counting as inside "/a/b". Both paths have their
  // symbolic links resolved first, and one that cannot be resolved counts as outside.
  std::string f = plat::WithTrailingSlash(std::filesystem::weakly_canonical(folder, ec).string());
  return !ec && p.size() > f.size() && p.compare(0, f.size(), f) == 0;
}

bool ReadRegularFile(const std::string& path, std::string& bytes) {
  std::string error;
  return plat::FileExists(path) && plat::ReadWholeFile(path, bytes, error);
}

// The first line of `bytes` without its line end, and where the next starts.
std::string FirstLine(const std::string& bytes, size_t& next) {
  // "41\r\n42" gives "41" and `next` 4. Without a line end `next` is the size of the text, so
  // nothing remains after the line.
  size_t end = bytes.find('\n');
  next = end == std::string::npos ? bytes.size() : end + 1;
  std::string line = bytes.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Replaces the existing, writable file `path` by `bytes` through a
// temporary file beside it; false with `error` set when it cannot.
bool Rewrite(const std::string& path, const std::string& bytes, std::string& error) {
  return plat::EditFileAtomically(
      path,
      [&](const std::string& copy, std::string& why) {
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        out << bytes;
        // Buffered bytes may fail to reach the disk as late as the close, so the stream is tested
        // after it.
        out.close();
        if (!out) why = std::strerror(errno);
        return bool(out);
      },
      error);
}

}  // namespace

long long HexStrToInt(const std::string& text) {
  size_t x = text.find('x');
  std::string digits = UpperCase(Trim(x == std::string::npos ? text : text.substr(x + 1)));
  // Fifteen digits are 60 bits and fit a signed 64-bit value, so the loop cannot overflow. An
  // empty or longer text is -1, the same as one with a wrong digit.
  if (digits.empty() || digits.size() > 15) return -1;
  long long value = 0;
  for (char c : digits) {
    int d = c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

// Resets the burn-time fields alone. Unicode must survive, because ParseBurnTime calls this in the
// middle of a file, when an earlier SSUNICODE line may already have set it.
void THexCommentInfo::Clear() {
  StartAddress = EndAddress = 0;
  Numeric = false;
  NextSpec.clear();
  Prompt.clear();
  LogFile.clear();
  HasBurnInfo = false;
  ToEeprom = false;
  BurnTimeText.clear();
}

void THexCommentInfo::ResetAll() {
  Clear();
  Target.clear();
  Comment.clear();
  Settings.clear();
  HeaderLines.clear();
  OtherLines.clear();
  LinkedHexFiles.clear();
  NextKind = kNext;
  CurrentValue.clear();
  Unicode = false;
}

bool THexCommentInfo::ReadLines(const std::string& fileName, std::vector<std::string>& lines) {
  THexText hex;
  std::string error;
  if (!hex.Read(fileName, error)) {
    SayReadError(error);
    return false;
  }
  lines = hex.Lines();
  return true;
}

// Walks the file once with a single index through three stages: the leading block, the settings,
// then the rest. A rejected BURNTIME line stops the walk and discards everything gathered, so a
// false result leaves no partial information.
bool THexCommentInfo::LoadFromFile(const std::string& fileName) {
  ResetAll();
  FileName = fileName;
  std::vector<std::string> lines;
  if (!ReadLines(fileName, lines)) return false;
  bool failed = false;
  size_t i = 0;
  std::vector<std::string> comment;
  // The leading block, up to ";$" or the first line that is no comment.
  for (; i < lines.size() && !failed; ++i) {
    std::string line = Trim(lines[i]);
    if (line.empty() || line[0] != ';' || Trim(line.substr(1)) == "$") {
      // The line that ends the block is used up here, since the break skips the loop's own
      // increment; the settings are expected from the line after it.
      ++i;
      break;
    }
    comment.push_back(line.substr(1));
    Classify(line.substr(1), true, failed);
  }
  // The settings that follow it directly.
  for (; i < lines.size() && !failed; ++i) {
    std::string line = Trim(lines[i]);
    // The index stays on this line, so the last loop still sees it.
    if (line.empty() || line[0] != ';') break;
    std::string setting;
    // Settings are stored without blanks, so "; FIRMWARE_MAJOR = 0x02" becomes
    // "FIRMWARE_MAJOR=0x02" and Setting can compare the key directly. Classify still gets the line
    // with its blanks.
    for (char c : line.substr(1))
      if (!IsBlank(c) && c != '\r' && c != '\n') setting += c;
    Settings.push_back(setting);
    Classify(line.substr(1), false, failed);
  }
  // The records and any further comments.
  for (; i < lines.size() && !failed; ++i)
    if (!lines[i].empty() && lines[i][0] == ';') Classify(lines[i].substr(1), false, failed);
  if (failed) {
    ResetAll();
    return false;
  }
  std::string joined;
  for (const std::string& line : comment) joined += (joined.empty() ? "" : "\r") + line;
  Comment = Trim(WithoutChar(joined, ';'));
  return true;
}

// The first line with the key wins, whatever the letter case. When none has it, `value` keeps what
// the caller put there.
bool THexCommentInfo::Setting(const std::string& key, std::string& value) const {
  for (const std::string& line : Settings) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos && plat::EqualsIgnoreCase(line.substr(0, equals), key)) {
      value = line.substr(equals + 1);
      return true;
    }
  }
  return false;
}

// The keywords must follow the ";" at once, as the text is not trimmed: "; PIC16" goes to the
// header or other lines and not to Target. SSUNICODE is the exception, found anywhere in the line
// but only in capitals.
void THexCommentInfo::Classify(const std::string& text, bool leading, bool& failed) {
  const std::string upper = UpperCase(text);
  if (upper.starts_with("BURNTIME")) {
    // BURNTIME has eight letters, so position 9 skips the one character that separates it from its
    // values.
    failed = !ParseBurnTime(text.size() > 9 ? text.substr(9, 999) : "");
  } else if (text.find("SSUNICODE") != std::string::npos) {
    Unicode = true;
  } else if (upper.starts_with("LINKHEX")) {
    LinkedHexFiles.push_back(text.size() > 8 ? text.substr(8, 999) : "");
  } else if (upper.starts_with("PIC") || upper.starts_with("DSPIC")) {
    Target = Trim(WithoutChar(text, ';'));
  } else {
    (leading ? HeaderLines : OtherLines).push_back(text);
  }
}

// Expects the address range, the type, an optional EEPROM, the source of the next value, then
// PROMPT and LOG in either order. "100,103 BINARY NEXT=5" gives addresses 0x100 to 0x103, a
// numeric field and the next value "5". The fields fill up as the tokens are read, so they mean
// something only once HasBurnInfo is set.
bool THexCommentInfo::ParseBurnTime(std::string text) {
  Clear();
  BurnTimeText = text;
  auto invalid = [&](const std::string& why) {
    Say("The ;BURNTIME line of " + FileName + " is not valid: " + why);
    return false;
  };
  std::vector<std::string> tokens;
  if (!Tokenize(text, tokens)) return invalid("a double quote is not closed.");
  if (tokens.size() < 3) return invalid("it needs the address range, the type and where the next value comes from.");
  const size_t comma = tokens[0].find(',');
  if (comma == std::string::npos) return invalid("the address range " + tokens[0] + " has no \",\".");
  StartAddress = HexStrToInt(tokens[0].substr(0, comma));
  EndAddress = HexStrToInt(tokens[0].substr(comma + 1));
  // An unreadable end address is -1 and falls to the second test, being below any valid start.
  if (StartAddress < 0 || EndAddress < StartAddress) return invalid("the address range " + tokens[0] + " is not valid.");
  const std::string type = UpperCase(tokens[1]);
  if (type != "BINARY" && type != "STRING" && type != "UNICODESTR") return invalid("unknown type " + tokens[1] + ".");
  Numeric = type == "BINARY";
  if (type == "UNICODESTR") Unicode = true;
  size_t k = 2;
  if (UpperCase(tokens[k]) == "EEPROM") {
    ToEeprom = true;
    ++k;
  }
  std::string key, next;
  // EEPROM may have been the last token; the key then stays empty and is refused below.
  if (k < tokens.size()) SplitKey(tokens[k], key, next);
  if (key == "NEXT") NextKind = kNext;
  else if (key == "NEXTFILE") NextKind = kNextFile;
  else if (key == "LISTFILE") NextKind = kListFile;
  if ((key != "NEXT" && key != "NEXTFILE" && key != "LISTFILE") || next.empty())
    return invalid("NEXT=, NEXTFILE= or LISTFILE= with a value is missing.");
  bool hasPrompt = false, hasLog = false;
  std::string prompt, log;
  for (++k; k < tokens.size(); ++k) {
    std::string value;
    SplitKey(tokens[k], key, value);
    // For an unknown key the reference lands on hasLog, which does no harm because the key test in
    // the condition rejects the token before the flag is set.
    bool& seen = key == "PROMPT" ? hasPrompt : hasLog;
    if ((key != "PROMPT" && key != "LOG") || seen) return invalid("unknown or repeated token " + tokens[k] + ".");
    seen = true;
    (key == "PROMPT" ? prompt : log) = value;
  }
  // CheckBurnTime has already shown its own message when it refuses, so none is added here.
  if (!CheckBurnTime(next, hasPrompt, prompt, hasLog, log)) return false;
  HasBurnInfo = true;
  return true;
}

bool THexCommentInfo::CheckBurnTime(const std::string& nextValue, bool hasPrompt, const std::string& prompt,
                                    bool hasLog, const std::string& log) {
  const std::string value = Unquoted(nextValue);
  if (NextKind == kNext) {
    if (HexStrToInt(value) < 0) return Say("The value specified is not valid " + value), false;
    NextSpec = value;
  } else {
    std::string path;
    // False means that the user was asked about a file outside the folder and did not accept it.
    if (!ResolveName(value, path)) return false;
    if (!plat::PathExists(path)) return Say("The file specified does not exist " + path), false;
    if (!plat::FileExists(path)) return Say("The file specified is not a regular file " + path), false;
    NextSpec = path;
  }
  if (hasPrompt) {
    Prompt = Unquoted(prompt);
    if (Prompt.empty()) return Say("The prompt text is not specified "), false;
  }
  if (hasLog) {
    const std::string name = Unquoted(log);
    if (name.empty()) return Say("The log file is not specified "), false;
    if (!ResolveName(name, LogFile)) return false;
    // A log file that does not exist yet is accepted; an existing folder or other special file is
    // not.
    if (plat::PathExists(LogFile) && !plat::FileExists(LogFile))
      return Say("The log file is not a regular file " + LogFile), false;
  }
  return true;
}

// A relative name is taken from the HEX file's folder, not from the working directory. The path is
// set even when the result is false, so callers must look at the result before using it.
bool THexCommentInfo::ResolveName(const std::string& name, std::string& path) const {
  const std::string folder = plat::FolderOf(plat::FullPath(plat::ToInternalPath(FileName)));
  const std::string internal = plat::ToInternalPath(name);
  path = plat::FullPath(plat::IsAbsolutePath(internal) ? internal : plat::JoinPath(folder, internal));
  path = plat::FindPathIgnoringCase(path).value_or(path);
  if (IsInsideFolder(path, folder)) return true;
  // The question shows the file that will be read and written, at the end
  // of any symbolic links.
  std::error_code ec;
  const std::string written = std::filesystem::weakly_canonical(path, ec).string();
  return ShowXMessageBox("The HEX file " + FileName + " names a file outside its folder:\n" + (ec ? path : written) +
                             "\n\nUse this file?",
                         "ICD", 8 | 4) == 3;
}

bool THexCommentInfo::LoadCurrentValue() {
  if (!HasBurnInfo) return false;
  if (NextKind == kNext) {
    CurrentValue = NextSpec;
    return true;
  }
  std::string bytes;
  // An empty file has no value left to give, as when a list has been used up. CurrentValue then
  // keeps its former content.
  if (!ReadRegularFile(NextSpec, bytes) || bytes.empty()) return false;
  size_t next = 0;
  CurrentValue = Trim(FirstLine(bytes, next));
  return true;
}

bool THexCommentInfo::IsValidValue(const std::string& value) const {
  const long long size = FieldSize();
  if (Numeric) {
    long long number = 0;
    if (!plat::ParseInteger(value, number) || number < 0 || number > 0xFFFFFFFFll) return false;
    // The first test covers fields of four bytes and more, since the number is already capped at
    // 32 bits, and it keeps the shift small. For a field of two bytes the limit is 1 << 16, so
    // 65535 passes and 65536 does not.
    return size >= 4 || (size > 0 && number < (1ll << (8 * size)));
  }
  // Each byte of the value takes two bytes of the field, so five characters of plain ASCII need
  // ten.
  if (Unicode) return size % 2 == 0 && (long long)value.size() * 2 <= size;
  return (long long)value.size() <= size;
}

// Rehearses the writes that Advance and the log will need: an edit that changes nothing goes
// through the same EditFileAtomically that Rewrite uses, and the log is tested for a line of the
// given length.
bool THexCommentInfo::CanAdvance(std::string& error, const std::string& logLine) const {
  if (!HasBurnInfo) return true;
  const plat::FileEdit unchanged = [](const std::string&, std::string&) { return true; };
  if (!plat::EditFileAtomically(CounterFile(), unchanged, error)) return false;
  return LogFile.empty() || plat::ProveAppendable(LogFile, logLine.size(), error);
}

bool THexCommentInfo::Advance(const std::string& burnt, std::string& error) {
  if (!HasBurnInfo) return true;
  if (NextKind == kNext) return AdvanceNext(burnt, error);
  std::string bytes;
  if (!plat::ReadWholeFile(NextSpec, bytes, error)) return false;
  size_t next = 0;
  const std::string first = FirstLine(bytes, next);
  // Drops the used line together with its line end: "A1\nA2\n" becomes "A2\n".
  if (NextKind == kListFile) return Rewrite(NextSpec, bytes.substr(next), error);
  long long number = 0;
  if (!plat::ParseInteger(Trim(first), number)) return true;
  // A given burnt value takes the place of the file's number, so burnt "50" over a stored "41"
  // writes 51. A value that is not an integer leaves the file as it is and counts as success.
  if (!burnt.empty() && !plat::ParseInteger(burnt, number)) return true;
  // The length excludes the line end, so that and all later text are kept: "41\r\nnote" becomes
  // "42\r\nnote".
  const size_t lineEnd = first.size();
  return Rewrite(NextSpec, std::to_string(number + 1) + bytes.substr(lineEnd), error);
}

// Here the counter is the NEXT= value in the HEX file, so the file's own BURNTIME line is edited
// and all other bytes are kept.
bool THexCommentInfo::AdvanceNext(const std::string& burnt, std::string& error) {
  long long number = 0;
  if (!plat::ParseInteger(NextSpec, number)) return true;
  if (!burnt.empty() && !plat::ParseInteger(burnt, number)) return true;
  const std::string next = std::to_string(number + 1);
  std::string bytes;
  if (!plat::ReadWholeFile(FileName, bytes, error)) return false;
  bool changed = false;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    size_t content = end > start && bytes[end - 1] == '\r' ? end - 1 : end;
    const std::string upper = UpperCase(bytes.substr(start, content - start));
    // The key counts only at the start of the line or after a blank, so the same letters at the
    // end of a longer word are passed over.
    size_t key = upper.find("NEXT=");
    while (key != std::string::npos && key > 0 && !IsBlank(upper[key - 1])) key = upper.find("NEXT=", key + 1);
    if (upper.find(";BURNTIME") != std::string::npos && key != std::string::npos) {
      // Five is the length of "NEXT=". From here `from` and `to` enclose the value alone, and a
      // quoted value keeps its quotes.
      size_t from = start + key + 5, to = from;
      if (from < content && bytes[from] == '"') {
        ++from;
        to = bytes.find('"', from);
        if (to == std::string::npos || to > content) to = content;
      } else {
        while (to < content && !IsBlank(bytes[to])) ++to;
      }
      bytes.replace(from, to - from, next);
      changed = true;
      // The new number may be longer, as when 9 becomes 10, which moves the line end; the old
      // position would start the next line in the wrong place.
      end = bytes.find('\n', start);
      if (end == std::string::npos) end = bytes.size();
    }
    start = end + 1;
  }
  if (changed && !Rewrite(FileName, bytes, error)) return false;
  // Reached only when the rewrite succeeded or was not needed, so after a failed write the value
  // in memory still matches the file.
  NextSpec = next;
  return true;
}

}  // namespace kx
