// Fold regions of the editor control: marks on the lines' property
// objects, their operations, captions and the control's own region scan.
#include <algorithm>
#include <map>

#include "memo.h"
#include "platform/text.h"

namespace editor {

// False for a line without a property object, so a true result also proves that Prop(line) is not
// null.
bool TAdvCustomMemo::IsRegionStart(int line) const {
  const TLineProp* p = ActiveLines().Prop(line);
  return p && p->regionStart;
}

bool TAdvCustomMemo::IsRegionExpanded(int line) const {
  const TLineProp* p = ActiveLines().Prop(line);
  return !p || p->expanded;
}

void TAdvCustomMemo::SetRegionExpanded(int line, bool expanded) {
  if (!codeFolding_.Enabled() || !IsRegionStart(line) || IsRegionExpanded(line) == expanded) return;
  ActiveLines().Prop(line)->expanded = expanded;
  MarkChanged();
  Invalidate();
}

void TAdvCustomMemo::ToggleRegion(int line) {
  SetRegionExpanded(line, !IsRegionExpanded(line));
  MarkChanged();
}

int TAdvCustomMemo::FindRegionEnd(int line) const {
  if (!IsRegionStart(line)) return -1;
  const auto& lines = ActiveLines();
  int starts = 1, ends = 0;
  for (int i = line + 1; i < lines.Count(); ++i) {
    const TLineProp* p = lines.Prop(i);
    if (!p) continue;
    ends += p->regionEndCount;
    // Tested before the line's own start is counted, so a line that closes one region and opens
    // the next still ends the first.
    if (ends >= starts) return i;
    if (p->regionStart) ++starts;
  }
  return -1;
}

// Expands each region that reaches the line, innermost first, up to one whose own start lies in no
// other region.
void TAdvCustomMemo::ExpandParents(int line) {
  const TLineProp* p = ActiveLines().Prop(line);
  if (!p || !p->insideRegion) return;
  for (int i = line - 1; i >= 0; --i) {
    if (IsRegionStart(i) && FindRegionEnd(i) >= line) {
      SetRegionExpanded(i, true);
      const TLineProp* start = ActiveLines().Prop(i);
      if (!start->insideRegion) return;
    }
  }
}

int TAdvCustomMemo::AddRegion(int start, int end) {
  MarkChanged();
  auto& lines = ActiveLines();
  if (start < 0 || start >= lines.Count() || IsRegionStart(start) || end < 0 || end >= lines.Count() ||
      start >= end)
    return 0;
  ++regionCount_;
  lines.CreateLineProp(start).regionStart = true;
  for (int i = start + 1; i <= end; ++i) lines.CreateLineProp(i).insideRegion = true;
  lines.CreateLineProp(end).regionEndCount += 1;
  Invalidate();
  return 0;
}

void TAdvCustomMemo::RecomputeInsideMarks() {
  auto& lines = ActiveLines();
  int depth = 0;
  for (int i = 0; i < lines.Count(); ++i) {
    TLineProp* p = lines.Prop(i);
    if (!p) continue;
    p->insideRegion = depth > 0;
    depth = std::max(0, depth - p->regionEndCount);
    if (p->regionStart) ++depth;
    if (p->regionEndCount > 0) p->insideRegion = true;
  }
}

void TAdvCustomMemo::RemoveRegion(int start) {
  // The end must be found while the start flag is still set, since FindRegionEnd gives -1 without
  // it.
  const int end = FindRegionEnd(start);
  if (end < 0) return;
  --regionCount_;
  auto& lines = ActiveLines();
  lines.Prop(end)->regionEndCount -= 1;
  lines.Prop(start)->regionStart = false;
  // Other regions may cover the same lines, so the inside marks are rebuilt rather than cleared
  // from start to end.
  RecomputeInsideMarks();
  MarkChanged();
  Invalidate();
}

// Searches upwards, so of several regions ending on this line the one with the nearest start, the
// innermost, is removed.
void TAdvCustomMemo::RemoveRegionEndingAt(int end) {
  auto& lines = ActiveLines();
  const TLineProp* p = lines.Prop(end);
  if (!p || !p->insideRegion || p->regionEndCount <= 0) return;
  for (int s = end - 1; s >= 0; --s) {
    if (IsRegionStart(s) && FindRegionEnd(s) == end) {
      RemoveRegion(s);
      return;
    }
  }
}

// Resets the fold marks but keeps the property objects, which also hold the cached colouring
// states.
void TAdvCustomMemo::ClearRegions() {
  regionCount_ = 0;
  auto& lines = ActiveLines();
  for (int i = 0; i < lines.Count(); ++i) {
    if (TLineProp* p = lines.Prop(i)) {
      p->expanded = true;
      p->regionEndCount = 0;
      p->insideRegion = false;
      p->regionStart = false;
    }
  }
  MarkChanged();
}

void TAdvCustomMemo::CollapseAllRegions() {
  auto& lines = ActiveLines();
  for (int i = 0; i < lines.Count(); ++i)
    if (IsRegionStart(i)) SetRegionExpanded(i, false);
}

void TAdvCustomMemo::ExpandAllRegions() {
  auto& lines = ActiveLines();
  for (int i = 0; i < lines.Count(); ++i)
    if (IsRegionStart(i)) SetRegionExpanded(i, true);
}

// With a definition named #region that shows comments, "  #region Setup" gives "  [Setup]", the
// leading blanks kept. The first definition whose identifier, start or end equals the line's first
// word decides. `definition` stays -1 without a match, but is set even when false comes back
// because that definition shows no comments.
bool TAdvCustomMemo::GetFoldCaption(int line, int& definition, std::string& caption) const {
  definition = -1;
  caption.clear();
  const TAdvCustomMemoStyler* styler = ActiveStyler();
  if (!codeFolding_.Enabled() || !LineExists(line) || !IsRegionStart(line) || !styler) return false;
  const std::string& s = ActiveLines().Get(line);
  const size_t firstText = std::min(s.find_first_not_of(' '), s.size());
  const std::string leading = s.substr(0, firstText);
  const std::string trimmed = plat::Trim(s);
  const char commentEnd = styler->MultiCommentRight.empty() ? 0 : styler->MultiCommentRight[0];
  size_t tokenEnd = 0;
  while (tokenEnd < trimmed.size() && trimmed[tokenEnd] != ' ' && trimmed[tokenEnd] != ':' &&
         trimmed[tokenEnd] != ';' && (commentEnd == 0 || trimmed[tokenEnd] != commentEnd))
    ++tokenEnd;
  const std::string token = plat::Trim(trimmed.substr(0, tokenEnd));
  const auto& defs = styler->RegionDefinitions;
  for (size_t i = 0; i < defs.size(); ++i) {
    const auto& d = defs[i];
    if (!plat::EqualsIgnoreCase(d.Identifier(), token) && !plat::EqualsIgnoreCase(d.RegionStart(), token) &&
        !plat::EqualsIgnoreCase(d.RegionEnd(), token))
      continue;
    definition = int(i);
    if (!d.ShowComments) return false;
    std::string after = trimmed.substr(tokenEnd);
    if (commentEnd) after = after.substr(0, after.find(commentEnd));
    caption = leading + "[" + plat::Trim(after) + "]";
    return true;
  }
  return false;
}

bool TAdvCustomMemo::HasFoldCaption(int line) const {
  int definition;
  std::string caption;
  return GetFoldCaption(line, definition, caption);
}

namespace {

// Cuts one line into the upper-cased region tokens, carrying the block
// comment state from line to line.
class RegionTokenizer {
 public:
  RegionTokenizer(const TAdvCustomMemoStyler& styler) : styler_(styler) {
    for (const auto& style : styler.AllStyles)
      if (style.StyleType == TStyleType::stSymbol) delimiters_ += style.Symbols;
    delimiters_ += "{}";
    for (const auto& d : styler.RegionDefinitions)
      for (const std::string* s : {&d.Identifier(), &d.RegionStart(), &d.RegionEnd()})
        if (!s->empty()) names_.push_back(plat::UpperCase(*s));
  }

  std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> tokens;
    const std::string& left = styler_.MultiCommentLeft;
    const std::string& right = styler_.MultiCommentRight;
    const bool multi = !left.empty() && !right.empty();
    size_t pos = 0;
    if (inComment_) {
      const size_t close = multi ? line.find(right) : std::string::npos;
      if (close == std::string::npos) return tokens;
      pos = close + right.size();
      inComment_ = false;
    }
    // The line without its comments, each block comment standing as a blank;
    // each search goes on from the last, so a long line costs no more per comment.
    std::string code;
    bool blank = true;  // the code so far is blanks only
    const std::string& mark = styler_.LineComment;
    size_t lineComment = mark.empty() ? std::string::npos : line.find(mark, pos);
    for (;;) {
      // The mark found earlier lay inside the block comment just skipped, so it is searched for
      // again behind it.
      if (lineComment != std::string::npos && lineComment < pos) lineComment = line.find(mark, pos);
      const size_t open = multi ? line.find(left, pos) : std::string::npos;
      if (lineComment != std::string::npos && (open == std::string::npos || lineComment < open)) {
        code.append(line, pos, lineComment - pos);
        break;
      }
      if (open == std::string::npos) {
        code.append(line, pos);
        break;
      }
      code.append(line, pos, open - pos);
      blank = blank && line.find_first_not_of(" \t", pos) >= open;
      const size_t close = line.find(right, open + left.size());
      if (close == std::string::npos) {
        inComment_ = true;
        break;
      }
      // Only a comment with nothing but blanks or other comments before it can name a region, and
      // only by its first word.
      if (blank) {
        std::string inner = plat::UpperCase(plat::Trim(line.substr(open + left.size(), close - open - left.size())));
        std::string word = inner.substr(0, inner.find_first_of(" \t"));
        if (std::find(names_.begin(), names_.end(), word) != names_.end()) tokens.push_back(word);
      }
      code += ' ';
      pos = close + right.size();
    }
    std::string word;
    auto flush = [&] {
      if (!word.empty()) tokens.push_back(plat::UpperCase(word));
      word.clear();
    };
    for (char c : code) {
      // Tested before the delimiters, so these four characters part words and are never tokens,
      // even when a symbol style lists them.
      if (c == ' ' || c == '\t' || c == ':' || c == ';') {
        flush();
      } else if (delimiters_.find(c) != std::string::npos) {
        flush();
        tokens.emplace_back(1, c);
      } else {
        word += c;
      }
    }
    flush();
    return tokens;
  }

 private:
  const TAdvCustomMemoStyler& styler_;
  std::string delimiters_;
  std::vector<std::string> names_;
  bool inComment_ = false;
};

struct WaitingRegion {
  int definition;
  int start;
  int end = -1;
};

struct PendingIdentifier {
  int definition;
  int line;
  bool taken = false;
};

}  // namespace

void TAdvCustomMemo::ScanRegions() {
  if (!codeFolding_.Enabled() || !syntaxStyles_ || !useStyler_ || syntaxStyles_->RegionDefinitions.empty()) return;
  const TAdvCustomMemoStyler& styler = *syntaxStyles_;
  auto& lines = ActiveLines();
  // ClearRegions expands everything, so the folded states are kept here by line number and put
  // back on lines that start a region again.
  std::map<int, bool> expanded;
  for (int i = 0; i < lines.Count(); ++i)
    if (IsRegionStart(i)) expanded[i] = IsRegionExpanded(i);
  ClearRegions();

  struct Def {
    std::string id, start, end;
    TRegionType type;
  };
  std::vector<Def> defs;
  for (const auto& d : styler.RegionDefinitions)
    defs.push_back({plat::UpperCase(d.Identifier()), plat::UpperCase(d.RegionStart()), plat::UpperCase(d.RegionEnd()),
                    d.RegionType});
  auto closedKind = [](TRegionType t) { return t == TRegionType::rtClosed || t == TRegionType::rtIgnore; };

  RegionTokenizer tokenizer(styler);
  std::vector<WaitingRegion> waiting, found;
  std::vector<PendingIdentifier> pending;  // at most two: older, most recent
  std::vector<int> fileStarts;
  int openStart = -1, unnamed = 0;
  for (int line = 0; line < lines.Count(); ++line) {
    for (const std::string& token : tokenizer.Tokens(lines.Get(line))) {
      for (size_t k = 0; k < defs.size(); ++k) {
        const Def& d = defs[k];
        if (!d.id.empty() && token == d.id) {
          if (d.type == TRegionType::rtOpen) {
            if (openStart >= 0) found.push_back({int(k), openStart, line - 1});
            openStart = line;
          } else if (d.type == TRegionType::rtFile) {
            fileStarts.push_back(line);
          } else if (d.start == d.end) {
            waiting.push_back({int(k), line});
          } else {
            pending.push_back({int(k), line});
            if (pending.size() > 2) pending.erase(pending.begin());
          }
          break;
        }
        if (closedKind(d.type) && !d.start.empty() && token == d.start) {
          int recent = -1;
          for (int p = int(pending.size()) - 1; p >= 0 && recent < 0; --p)
            if (!pending[size_t(p)].taken) recent = p;
          // Inside a block without an identifier, further blocks are counted as such too, so that
          // their end tokens pair up before a waiting region is closed.
          if (recent < 0 || unnamed > 0) {
            ++unnamed;
          } else {
            waiting.push_back({pending[size_t(recent)].definition, pending[size_t(recent)].line});
            // The newer identifier was taken before, so both are used up.
            if (recent == 0 && pending.size() == 2)
              pending.clear();
            else
              pending[size_t(recent)].taken = true;
          }
          break;
        }
        if (closedKind(d.type) && !d.end.empty() && token == d.end) {
          if (unnamed > 0) {
            --unnamed;
            break;
          }
          bool ended = false;
          for (int w = int(waiting.size()) - 1; w >= 0 && !ended; --w) {
            if (waiting[size_t(w)].end < 0 && defs[size_t(waiting[size_t(w)].definition)].end == token) {
              waiting[size_t(w)].end = line;
              found.push_back(waiting[size_t(w)]);
              waiting.erase(waiting.begin() + w);
              ended = true;
            }
          }
          // A stray end token drops the identifiers seen so far, so that a later block cannot
          // claim one of them.
          if (!ended) pending.clear();
          break;
        }
      }
    }
  }
  const int last = lines.Count() - 1;
  // Ignored regions were matched only to use up their tokens. The list is in the order of closing,
  // so of two regions starting on one line AddRegion keeps the one that closed first.
  for (const auto& r : found)
    if (defs[size_t(r.definition)].type != TRegionType::rtIgnore) AddRegion(r.start, r.end);
  if (openStart >= 0) AddRegion(openStart, last);
  for (int start : fileStarts) AddRegion(start, last);
  for (auto [line, state] : expanded)
    if (IsRegionStart(line)) ActiveLines().Prop(line)->expanded = state;
  MarkChanged();
}

}  // namespace editor
