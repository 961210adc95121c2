#pragma once
// Per-line marks of the editor: the property object a line carries once a
// mark, a fold region or a cached colouring state needs one.
#include <vector>

namespace editor {

// A text position: column (character index) and line, both from 0.
struct TextPos {
  int x = 0;
  int y = 0;
  bool operator==(const TextPos&) const = default;
};

inline bool Before(TextPos a, TextPos b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

// State of the colouring scan at a line boundary.
struct LineState {
  bool inComment = false;
  bool inBracket = false;
  char endChar = 0;
  char startChar = 0;
  int styleIndex = -1;
  bool operator==(const LineState&) const = default;
};

struct TLineProp {
  std::vector<int> errorStarts;
  std::vector<int> errorLengths;
  bool expanded = true;
  int regionEndCount = 0;
  bool insideRegion = false;
  bool regionStart = false;
  bool breakpoint = false;
  bool secondMark = false;
  bool modified = false;
  int spareIndex = -1;
  bool bookmark = false;
  LineState state;          // colouring state at the end of the line
  bool stateValid = false;
  bool wrapped = false;

  // The marks a user or a document sets; caches and fold marks excluded.
  bool SameMarks(const TLineProp& o) const {
    return errorStarts == o.errorStarts && errorLengths == o.errorLengths &&
           breakpoint == o.breakpoint && secondMark == o.secondMark && modified == o.modified &&
           spareIndex == o.spareIndex && bookmark == o.bookmark && wrapped == o.wrapped;
  }
};

}  // namespace editor
