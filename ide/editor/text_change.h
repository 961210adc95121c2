#pragma once
// One exact change of the text, the unit an undo step replays.
#include <string>
#include <vector>

#include "memo_lines.h"

namespace editor {

struct TextChange {
  enum class Kind {
    Replace,     // at `at`, `removed` became `inserted` ("\r\n" between lines)
    InsertLine,  // line `at.y` was inserted with text `inserted`
    RemoveLine,  // line `at.y` with text `removed` was removed
  };
  Kind kind = Kind::Replace;
  TextPos at;
  std::string removed;
  std::string inserted;
  // Property objects of the lines that left the text, given back when the
  // change is reversed; and of the lines the reversal removed, given back
  // when it is repeated.
  std::vector<LineSlot> removedSlots;
  std::vector<LineSlot> insertedSlots;
};

}  // namespace editor
