#pragma once
// The editor control's search: line by line from the cursor, forwards or
// backwards, with or without case, optionally for whole words bounded by
// blanks; and replacing on top of it.
#include <string>
#include <string_view>

namespace editor {

class TAdvCustomMemo;

struct SearchOptions {
  bool down = true;
  bool matchCase = false;
  bool wholeWord = false;
};

// 1-based position of the last (possibly overlapping) occurrence of
// `pattern` in `text`; 0 when there is none.
int LastPos(std::string_view pattern, std::string_view text);

// Finds the next occurrence and selects it; returns the selection start as
// a character offset, or -1 (the selection is then cleared).
int Search(TAdvCustomMemo& memo, std::string_view text, const SearchOptions& options);

// Replaces every occurrence from the cursor on (forwards) as undoable
// insertions; searching goes on after each inserted replacement, so it ends
// even when the replacement contains the searched text. Returns the count.
int ReplaceAll(TAdvCustomMemo& memo, std::string_view text, std::string_view replacement,
               const SearchOptions& options);

// The Replace button: replaces the selected text (when any) and selects the
// next occurrence. Returns false when nothing more was found.
bool ReplaceNext(TAdvCustomMemo& memo, std::string_view text, std::string_view replacement,
                 const SearchOptions& options);

}  // namespace editor
