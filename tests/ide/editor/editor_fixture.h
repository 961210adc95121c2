#pragma once
// Small helpers shared by the editor model's tests.
#include <string>
#include <vector>

#include "memo.h"

namespace editor_test {

inline std::vector<std::string> LinesOf(editor::TAdvCustomMemo& memo) {
  std::vector<std::string> out;
  auto& lines = memo.ActiveLines();
  for (int i = 0; i < lines.Count(); ++i) out.push_back(lines.Get(i));
  return out;
}

// Fills the control and puts the cursor at (x, y) with an empty history.
inline void Load(editor::TAdvCustomMemo& memo, const std::vector<std::string>& lines, int x = 0, int y = 0) {
  memo.ActiveLines().Assign(lines);
  memo.ClearUndo();
  memo.MoveCursorTo(x, y);
  memo.CollapseSelection();
}

inline editor::TextPos Cursor(const editor::TAdvCustomMemo& memo) { return {memo.CurX(), memo.CurY()}; }

}  // namespace editor_test

namespace editor {
inline void PrintTo(const TextPos& p, std::ostream* os) { *os << "(" << p.x << "," << p.y << ")"; }
}  // namespace editor
