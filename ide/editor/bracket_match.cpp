/*
 * Finds the partner of the bracket at or just before the cursor by walking the text one character
 * at a time and counting depth. String masks and comment marks are computed for the line being
 * walked, while a map of lines inside block comments is built once per matcher. A long walk calls
 * the pump now and then, which may move the cursor or destroy the memo, so the walk checks for
 * both afterwards. UpdateBracket makes a new matcher for each search and turns the result into the
 * memo's bracket marks.
 */
#include "bracket_match.h"

#include <string>

#include "memo.h"
#include "platform/clock.h"

namespace editor {

namespace {
// A search shorter than this never calls the pump.
constexpr uint64_t kPumpIntervalMs = 250;
}

// The memo is held by reference only; the life token tells whether that reference may still be
// used.
BracketMatcher::BracketMatcher(TAdvCustomMemo& memo, std::function<void()> pump)
    : memo_(memo), alive_(memo.LifeToken()), pump_(std::move(pump)) {}

std::vector<bool> BracketMatcher::StringMask(int line) {
  // mask[i]: a string is open after the first i characters.
  const std::string& s = memo_.ActiveLines().Get(line);
  const LineState start = memo_.ComputeLineState(line);
  // A string carried over from the line before starts the mask as open, with the quote that must
  // close it.
  bool inString = start.inBracket && (start.endChar == '"' || start.endChar == '\'');
  char quote = inString ? start.endChar : 0;
  bool inComment = start.inComment;
  const TAdvCustomMemoStyler* styler = memo_.StylerInUse() ? memo_.ActiveStyler() : nullptr;
  const char esc = styler && styler->EscapeChar() ? styler->EscapeChar() : '\\';
  const size_t n = s.size();
  std::vector<bool> mask(n + 1);
  mask[0] = inString;
  char previous = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = s[i];
    // Outside a string either quote can open one; inside, the other kind is plain text, as in
    // "it's".
    if (!inString && !inComment && (c == '"' || c == '\'')) quote = c;
    if (inComment || c != quote || previous == esc) {
      if (c == '/' && i + 1 < n && s[i + 1] == '*' && !inString)
        inComment = true;
      else if (inComment && c == '*' && i + 1 < n && s[i + 1] == '/' && !inString)
        inComment = false;
    } else {
      inString = !inString;
    }
    previous = c;
    // For a"b"c the mask is 0 0 1 1 0 0: the opening quote itself counts as outside, the closing
    // one as inside.
    mask[i + 1] = inString;
  }
  return mask;
}

bool BracketMatcher::InString(int n, int line) {
  std::vector<bool> mask = StringMask(line);
  // The mask has one element more than the line, so the position after the last character is valid
  // too.
  return mask[size_t(std::clamp(n, 0, int(mask.size()) - 1))];
}

BracketMatcher::LineMarks BracketMatcher::Marks(int line) const {
  const std::string& s = memo_.ActiveLines().Get(line);
  LineMarks m;
  auto find = [&](const char* mark) {
    size_t at = s.find(mark);
    return at == std::string::npos ? -1 : int(at);
  };
  m.lineComment = find("//");
  m.firstOpen = find("/*");
  m.firstClose = find("*/");
  return m;
}

void BracketMatcher::BuildCommentMap() {
  const auto& lines = memo_.ActiveLines();
  commentMap_.assign(size_t(lines.Count()), 0);
  bool inside = false;
  for (int y = 0; y < lines.Count(); ++y) {
    commentMap_[size_t(y)] = inside;
    const std::string& s = lines.Get(y);
    if (s.find("/*") == std::string::npos && s.find("*/") == std::string::npos) continue;
    const size_t lineComment = s.find("//");
    std::vector<bool> mask;
    auto lastOutsideString = [&](const char* mark) {
      // The test for 0 keeps at - 1 from wrapping round to the largest size_t.
      for (size_t at = s.rfind(mark); at != std::string::npos; at = at == 0 ? std::string::npos : s.rfind(mark, at - 1)) {
        // The mask is built only when a mark was found, and once for both searches.
        if (mask.empty()) mask = StringMask(y);
        if (!mask[at] && (lineComment == std::string::npos || at < lineComment)) return int(at);
      }
      return -1;
    };
    const int lastClose = lastOutsideString("*/");
    const int lastOpen = lastOutsideString("/*");
    if (!inside && lastOpen >= 0 && lastOpen > lastClose) {
      inside = true;
    } else if (inside && lastClose >= 0 && lastClose > lastOpen) {
      inside = false;
      commentMap_[size_t(y)] = 0;
    }
  }
}

bool BracketMatcher::InComment(int column, int line) { return InComment(column, line, Marks(line)); }

bool BracketMatcher::InComment(int column, int line, const LineMarks& m) {
  if (commentMap_.empty()) BuildCommentMap();
  if (line < 0 || line >= int(commentMap_.size())) return false;
  if (commentMap_[size_t(line)]) return true;
  if (m.lineComment >= 0 && m.lineComment < column) return true;
  return m.firstOpen >= 0 && m.firstOpen < column && (m.firstClose < 0 || m.firstClose > column);
}

bool BracketMatcher::Aborted() {
  if (cancelled_ || alive_.expired()) return true;
  return false;
}

bool BracketMatcher::FindMatch(int column, int line, MatchResult& result) {
  result = {};
  auto& lines = memo_.ActiveLines();
  if (lines.Count() == 0 || line < 0 || line >= lines.Count() || !memo_.BlockShow) return false;
  const std::string* s = &lines.Get(line);
  char bracket = column >= 0 && column < int(s->size()) ? (*s)[size_t(column)] : 0;
  if (bracket != '(' && bracket != ')' && bracket != '{' && bracket != '}') {
    // With the cursor behind the last character of "f(a)", column 4 falls back to the bracket at
    // 3.
    if (column <= 0 || column > int(s->size())) return false;
    --column;
    bracket = (*s)[size_t(column)];
  }
  char partner;
  bool forward;
  switch (bracket) {
    case '(': partner = ')'; forward = true; break;
    case ')': partner = '('; forward = false; break;
    case '[': partner = ']'; forward = true; break;
    case ']': partner = '['; forward = false; break;
    case '{': partner = '}'; forward = true; break;
    case '}': partner = '{'; forward = false; break;
    default: return false;
  }
  if (InComment(column, line) || InString(column, line)) return false;

  const TextPos cursor{memo_.CurX(), memo_.CurY()};
  plat::Clock& clock = plat::GetClock();
  uint64_t lastCheck = clock.NowMs();
  int depth = 0, x = column, y = line;
  std::vector<bool> mask = StringMask(y);
  LineMarks marks = Marks(y);
  auto enterLine = [&](int newLine) {
    y = newLine;
    s = &lines.Get(y);
    mask = StringMask(y);
    marks = Marks(y);
  };
  for (;;) {
    if (clock.NowMs() - lastCheck > kPumpIntervalMs) {
      if (pump_) pump_();
      lastCheck = clock.NowMs();
      // Aborted comes first: if the pump destroyed the memo, reading its cursor would touch freed
      // memory. A moved cursor makes this search pointless.
      if (Aborted() || !(TextPos{memo_.CurX(), memo_.CurY()} == cursor)) return false;
    }
    if (Aborted()) return false;
    if (x >= 0 && x < int(s->size())) {
      const char c = (*s)[size_t(x)];
      if ((c == bracket || c == partner) && !mask[size_t(x)]) {
        if (InComment(x, y, marks)) {
          if (forward) {
            const size_t close = marks.lineComment >= 0 && marks.lineComment < x ? std::string::npos : s->find("*/", size_t(x));
            // Stops on the slash of the closing mark, or at the line's end, and the step below
            // moves past it.
            x = close == std::string::npos ? int(s->size()) : int(close) + 1;
          } else {
            const size_t open = x > 0 ? s->rfind("/*", size_t(x - 1)) : std::string::npos;
            x = marks.lineComment >= 0 && marks.lineComment < x ? marks.lineComment : open == std::string::npos ? 0 : int(open);
          }
        } else {
          // The starting bracket is counted too: in "((a))" from column 0 the depth runs 1, 2, 1,
          // 0 and the match is at column 4.
          depth += c == partner ? -1 : 1;
          if (c == partner && depth <= 0) {
            result.forward = forward;
            TextPos a{column, line}, b{x, y};
            // A backward search found the earlier bracket last; the swap puts the result in text
            // order.
            if (!forward) std::swap(a, b);
            result.firstX = a.x;
            result.firstY = a.y;
            result.secondX = b.x;
            result.secondY = b.y;
            return true;
          }
        }
      }
    }
    if (forward) {
      if (++x >= int(s->size())) {
        if (y + 1 >= lines.Count()) return false;
        enterLine(y + 1);
        // One before the line, so the next step lands on column 0; an empty line is passed the
        // same way. Going backward, the line's size plays this part.
        x = -1;
      }
    } else {
      if (--x < 0) {
        if (y == 0) return false;
        enterLine(y - 1);
        x = int(s->size());
      }
    }
  }
}

void TAdvCustomMemo::UpdateBracket(const std::function<void()>& pump) {
  // Cleared first, so a search without a match leaves no old marks.
  BracketMarks = {};
  if (AutoScrolling) return;
  BracketMatcher matcher(*this, pump);
  MatchResult r;
  // After a false result nothing of this object may be touched, since the pump may have destroyed
  // it.
  if (!matcher.FindMatch(curX_, curY_, r)) return;
  BracketMarks[0] = {r.firstY, r.firstX, 1};
  BracketMarks[1] = {r.secondY, r.secondX, 1};
  Invalidate();
}

}  // namespace editor
