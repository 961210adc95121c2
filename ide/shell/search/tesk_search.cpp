/*
 * Turns search choices and keyboard macros into plain values and files. The search functions map a
 * direction to option bits, choose between the two search ways and extend a history that the
 * caller owns. The macro functions carry key events to disk and back: the writer puts out one line
 * per event, and the reader parses line by line and gives up the whole result at the first bad
 * one.
 */
#include "tesk_search.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "kx_dirs.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace shell {

const char* const kSearchBarDirections[3] = {"Search Backward", "Search Entire File", "Search Forward"};
const char* const kFindDialogDirections[3] = {"Backward", "Entire File", "Forward"};
const char* const kNoMacroDataMessage = "No data recorded!";

namespace {

// Writer and reader share this line, so changing it makes macro files already saved unreadable.
const char* const kMacroHeader = "TESK-MACRO 1";

// Hex keeps blanks and line breaks in the text from splitting the blank-separated record: an A
// with a blank after it becomes 4120.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

bool FromHex(const std::string& hex, std::string& bytes) {
  auto nibble = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (hex.size() % 2) return false;
  bytes.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = nibble(hex[i]), low = nibble(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes += char(high * 16 + low);
  }
  return true;
}

// The text field may be absent, as for a key that types nothing; FromHex then gets an empty string
// and succeeds.
bool ParseMacroLine(const std::string& line, MacroKey& key) {
  std::istringstream in(line);
  std::string kind, modifiers, text;
  long long code = 0;
  if (!(in >> kind >> code >> modifiers) || (kind != "P" && kind != "R")) return false;
  in >> text;
  char* end = nullptr;
  const unsigned long bits = std::strtoul(modifiers.c_str(), &end, 16);
  // strtoul stops at the first character it can't read, so *end is nonzero for a field such as 4G.
  // Key codes are held to what a 32-bit int can take.
  if (*end || code < 0 || code > 0x7FFFFFFF || !FromHex(text, key.text)) return false;
  key.press = kind == "P";
  key.key = int(code);
  key.modifiers = uint32_t(bits);
  return true;
}

}  // namespace

FindSetup FindSetupFor(int direction, bool ignoreCase) {
  FindSetup setup;
  switch (direction) {
    case 0: setup = {kFindNext, true}; break;
    case 1: setup = {kFindDown, false}; break;
    default: setup = {kFindDown | kFindNext, true}; break;
  }
  if (!ignoreCase) setup.options |= kFindMatchCase;
  return setup;
}

bool SearchBarMode(bool ribbonVisible, bool classicMenus) { return ribbonVisible && !classicMenus; }

// The text is stored as typed, so the same word with a trailing blank is a second entry; only the
// blank test trims.
bool NoteSearchText(std::vector<std::string>& history, const std::string& text) {
  if (plat::Trim(text).empty() || std::find(history.begin(), history.end(), text) != history.end()) return false;
  history.push_back(text);
  return true;
}

MacroStates MacroActionStates(bool recording, const std::string& fileName, bool fileExists) {
  const bool named = !fileName.empty();
  // Fills MacroStates by position, so reordering its fields would swap commands. Playback needs
  // the file to exist, while save needs just a name and no recording.
  return {!recording, named, named && !recording && fileExists, !recording, !recording && named};
}

std::string CurrentMacroFile() { return kx::GetUserDataDir() + "currentmacro.mac"; }

bool WriteMacroFile(const std::string& path, const std::vector<MacroKey>& keys, std::string* error) {
  std::string text = std::string(kMacroHeader) + "\n";
  char line[64];
  for (const MacroKey& k : keys) {
    std::snprintf(line, sizeof line, "%c %d %X ", k.press ? 'P' : 'R', k.key, unsigned(k.modifiers));
    text += line + Hex(k.text) + "\n";
  }
  std::string message;
  if (plat::WriteFileAtomically(path, text, message)) return true;
  if (error) *error = message;
  return false;
}

bool ReadMacroFile(const std::string& path, std::vector<MacroKey>& keys, std::string* error) {
  keys.clear();
  std::string bytes, message;
  auto fail = [&](const std::string& why) {
    keys.clear();
    if (error) *error = why;
    return false;
  };
  if (!plat::ReadWholeFile(path, bytes, message)) return fail(message);
  std::istringstream in(bytes);
  std::string line;
  if (!std::getline(in, line) || plat::TrimRight(line) != kMacroHeader) return fail(path + " is no macro file");
  for (int number = 2; std::getline(in, line); ++number) {
    if (plat::Trim(line).empty()) continue;
    MacroKey key;
    if (!ParseMacroLine(plat::TrimRight(line), key))
      return fail(path + ": line " + std::to_string(number) + " is damaged");
    keys.push_back(key);
  }
  return true;
}

}  // namespace shell
