#pragma once
// Searching the active document, bookmarks' states and keyboard macros
// without a window: the find options of a direction box's position, the
// search bar's history, which of the two search ways is in use, the macro
// commands' states and the macro file the IDE's own recorder writes.
#include <cstdint>
#include <string>
#include <vector>

namespace shell {

// Find options handed to a document's FindText: down, find next, match case.
enum FindOption : unsigned { kFindDown = 1, kFindNext = 2, kFindMatchCase = 0x20 };

// The direction boxes' items (positions 0 to 2, "Search Forward" at start).
extern const char* const kSearchBarDirections[3];
extern const char* const kFindDialogDirections[3];
constexpr int kSearchForward = 2;

struct FindSetup {
  unsigned options = 0;
  bool fromCursor = false;
};
// Position 0 backward, 1 the entire file (from the top), 2 forward; match
// case unless `ignoreCase`. Other positions read as forward.
FindSetup FindSetupFor(int direction, bool ignoreCase);

// The search bar is used while the ribbon shows and no classic menu does;
// the find dialog otherwise.
bool SearchBarMode(bool ribbonVisible, bool classicMenus);

// Appends a searched text to the history once; a text of blanks only is
// not kept. True when it was appended.
bool NoteSearchText(std::vector<std::string>& history, const std::string& text);

// ---- macros
struct MacroStates {
  bool record = false, stop = false, playback = false, load = false, save = false;
};
MacroStates MacroActionStates(bool recording, const std::string& fileName, bool fileExists);

// The file a new recording goes to: "currentmacro.mac" in the per-user folder.
std::string CurrentMacroFile();

// One recorded key event.
struct MacroKey {
  bool press = true;
  int key = 0;             // the toolkit's key code
  uint32_t modifiers = 0;  // the toolkit's modifier bits
  std::string text;        // what the key types, UTF-8
  bool operator==(const MacroKey&) const = default;
};
// Our macro file: a first line "TESK-MACRO 1", then one line per event:
// "P" or "R", the key code, the modifiers in hex and the text in hex.
bool WriteMacroFile(const std::string& path, const std::vector<MacroKey>& keys, std::string* error);
// False with a message for a file that is not one of ours or is damaged;
// nothing is kept of a damaged file.
bool ReadMacroFile(const std::string& path, std::vector<MacroKey>& keys, std::string* error);
extern const char* const kNoMacroDataMessage;  // "No data recorded!"

}  // namespace shell
