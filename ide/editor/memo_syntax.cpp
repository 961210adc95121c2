// Colouring state of the editor control: the state at the start of a line,
// found from the nearest trusted cached state above it.
#include "memo.h"

namespace editor {

namespace {
constexpr int kStateCheckpoint = 20;
}

SyntaxScanner TAdvCustomMemo::Scanner() const {
  return SyntaxScanner(StylerInUse() ? ActiveStyler() : nullptr, caseSensitive_, UrlAware);
}

bool TAdvCustomMemo::GetCachedLineState(int line, LineState& state) {
  auto& lines = ActiveLines();
  const TLineProp* prop = lines.Prop(line);
  if (!prop || !prop->stateValid || line >= lines.StateValidBelow()) return false;
  state = prop->state;
  return true;
}

void TAdvCustomMemo::SetCachedLineState(int line, const LineState& state) {
  auto& lines = ActiveLines();
  if (!LineExists(line)) return;
  TLineProp& prop = lines.CreateLineProp(line);
  prop.state = state;
  prop.stateValid = true;
}

LineState TAdvCustomMemo::ComputeLineState(int line) {
  auto& lines = ActiveLines();
  if (lines.Count() == 0 || !StylerInUse() || line <= 0) return {};
  line = std::min(line, lines.Count());
  // Cached end states are trusted below the first line changed since they
  // were computed; scanning starts after the nearest trusted one.
  LineState state;
  int start = std::min(line, lines.StateValidBelow()) - 1;
  while (start >= 0 && !GetCachedLineState(start, state)) --start;
  if (start < 0) state = {};
  const SyntaxScanner scanner = Scanner();
  for (int i = start + 1; i < line; ++i) {
    const std::string& text = lines.Get(i);
    if (!text.empty()) scanner.ScanLine(text, state);
    if (i % kStateCheckpoint == 0 || lines.Prop(i) || i == line - 1) SetCachedLineState(i, state);
  }
  lines.RaiseStateValid(line);
  return state;
}

std::vector<Segment> TAdvCustomMemo::TokenizeLine(int line) {
  LineState state = ComputeLineState(line);
  return Scanner().Tokenize(ActiveLines().Get(line), state);
}

}  // namespace editor
