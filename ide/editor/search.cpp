/*
 * Finds text in the memo one line at a time and leaves the hit selected, which is also the point
 * the next search goes on from. Search, ReplaceNext and ReplaceAll share SearchPos: it starts on
 * the cursor's line, cuts that line at the selection and then walks down or up until a hit or the
 * end of the text. Since each line is searched alone, a match cannot span two lines.
 */
#include "search.h"

#include "memo.h"
#include "platform/text.h"

namespace editor {

namespace {

// 1-based position of the hit in `part` (0 none), first or last occurrence.
int FindIn(std::string_view part, std::string_view text, const SearchOptions& o) {
  // The lower-cased copies are declared out here because the views point into them until the
  // function returns.
  std::string p, t;
  if (!o.matchCase) {
    p = plat::LowerCase(part);
    t = plat::LowerCase(text);
    part = p;
    text = t;
  }
  if (!o.down) return LastPos(text, part);
  const size_t at = part.find(text);
  return at == std::string_view::npos ? 0 : int(at) + 1;
}

// Either end of the part counts as a word bound. In "a foo b" with p 3 and n 3 the characters
// tested are those at indexes 1 and 5, both blank.
bool WholeWordHit(std::string_view part, int p, int n) {
  const int length = int(part.size());
  const bool blankBefore = p == 1 || IsBlank(part[size_t(p - 2)]);
  if (p + n == length + 1) return blankBefore;
  const bool blankAfter = IsBlank(part[size_t(p + n - 1)]);
  if (p == 1) return blankAfter;
  return blankBefore && blankAfter;
}

}  // namespace

int LastPos(std::string_view pattern, std::string_view text) {
  if (pattern.empty() || text.size() < pattern.size()) return 0;
  const size_t at = text.rfind(pattern);
  return at == std::string_view::npos ? 0 : int(at) + 1;
}

namespace {

// The search proper; selects the hit and reports its position.
bool SearchPos(TAdvCustomMemo& memo, std::string_view text, const SearchOptions& o, TextPos& hit) {
  // A forward search would find an empty text at once, again and again, and the loop in ReplaceAll
  // would never end.
  if (text.empty()) return false;
  const auto& lines = memo.ActiveLines();
  TextPos selStart = memo.SelStart(), selEnd = memo.SelEnd();
  if (Before(selEnd, selStart)) std::swap(selStart, selEnd);
  int line = memo.CurY();
  for (;;) {
    if (line < 0 || line >= lines.Count()) {
      memo.SetSelection({0, 0}, {0, 0});
      return false;
    }
    const std::string& s = lines.Get(line);
    std::string_view part = s;
    int offset = 0;
    bool skip = false;
    if (selStart.y == line && selEnd.y == line) {
      if (o.down) {
        // At or past the line's end nothing is left to search, and substr would throw for a start
        // beyond it.
        if (selEnd.x >= int(s.size()))
          skip = true;
        else {
          offset = std::max(0, selEnd.x);
          part = part.substr(size_t(offset));
        }
      } else {
        part = part.substr(0, size_t(std::clamp(selStart.x, 0, int(s.size()))));
      }
    }
    if (!skip) {
      int p = FindIn(part, text, o);
      if (p > 0 && o.wholeWord && !WholeWordHit(part, p, int(text.size()))) p = 0;
      if (p > 0) {
        // p counts from 1 within the part, the column from 0 within the line: with a selection
        // ending at 4 and p 3, the hit is at 3 + 4 - 1 = 6.
        const int column = p + offset - 1;
        memo.MoveCursorTo(column, line);
        memo.SetSelection({column, line}, {column + int(text.size()), line});
        hit = {column, line};
        return true;
      }
    }
    line += o.down ? 1 : -1;
  }
}

}  // namespace

int Search(TAdvCustomMemo& memo, std::string_view text, const SearchOptions& options) {
  TextPos hit;
  if (!SearchPos(memo, text, options, hit)) return -1;
  return memo.PosToOffset(hit.x, hit.y);
}

bool ReplaceNext(TAdvCustomMemo& memo, std::string_view text, std::string_view replacement,
                 const SearchOptions& options) {
  if (memo.HasSelection()) memo.InsertText(replacement);
  TextPos hit;
  return SearchPos(memo, text, options, hit);
}

int ReplaceAll(TAdvCustomMemo& memo, std::string_view text, std::string_view replacement,
               const SearchOptions& options) {
  SearchOptions forward = options;
  forward.down = true;
  // Starting from the earlier end of the selection lets an occurrence that is already selected be
  // replaced too.
  TextPos start = Before(memo.SelEnd(), memo.SelStart()) ? memo.SelEnd() : memo.SelStart();
  if (!memo.HasSelection()) start = {memo.CurX(), memo.CurY()};
  memo.MoveCursorTo(start.x, start.y);
  memo.SetSelection(start, start);
  int count = 0;
  TextPos hit;
  while (SearchPos(memo, text, forward, hit)) {
    memo.InsertText(replacement);  // leaves the cursor after the replacement
    // SearchPos goes on from the selection's end, so it has to be collapsed at the cursor, behind
    // the new text; replacing "a" with "aa" then still ends.
    memo.SetSelection({memo.CurX(), memo.CurY()}, {memo.CurX(), memo.CurY()});
    ++count;
  }
  memo.Invalidate();
  return count;
}

}  // namespace editor
