/*
 * Cuts lines of source text into coloured segments and works out the comment or bracket state a
 * line hands to the next. The scanner's constructor turns the styler's lists into per-byte tables;
 * a cut then splits the line at its links and walks the text between them one segment at a time.
 * ScanLine carries the state without building segments. For long lines ResumeCache stores the text
 * with places where a cut may restart: Fetch brings the entry up to date, Extend adds points, and
 * the wanted part is then cut from the nearest point.
 */
#include "syntax_scan.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"

namespace editor {

namespace {
bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsLinkSeparator(char c) { return c == ' ' || c == '"' || c == '\'' || c == ','; }
// An empty mark never matches, so a styler that leaves a comment mark unset simply has no such
// comment.
bool StartsAt(std::string_view text, size_t pos, std::string_view mark) {
  return !mark.empty() && pos < text.size() && text[pos] == mark[0] && text.substr(pos, mark.size()) == mark;
}
// Touching segments of one kind and style are joined, so "a b", cut as word, blank, word, ends up
// as one Plain segment of length 3. Keywords stay apart, one segment to a word.
void Emit(std::vector<Segment>& out, int start, int length, SegmentKind kind, int style) {
  if (length <= 0) return;
  if (!out.empty()) {
    Segment& last = out.back();
    if (last.kind == kind && last.styleIndex == style && last.start + last.length == start &&
        kind != SegmentKind::Keyword) {
      last.length += length;
      return;
    }
  }
  out.push_back({start, length, kind, style});
}
}  // namespace

bool IsURL(std::string_view text) {
  for (const char* prefix : {"http://", "mailto:", "www.", "https://", "ftp://", "nntp://"})
    if (plat::StartsWithIgnoreCase(text, prefix)) return true;
  return false;
}

std::vector<std::pair<int, int>> LinkPieces(std::string_view text) {
  std::vector<std::pair<int, int>> links;
  size_t i = 0;
  while (i < text.size()) {
    if (IsLinkSeparator(text[i])) {
      ++i;
      continue;
    }
    size_t e = i;
    while (e < text.size() && !IsLinkSeparator(text[e])) ++e;
    if (IsURL(text.substr(i, e - i))) links.push_back({int(i), int(e - i)});
    i = e;
  }
  return links;
}

SyntaxScanner::SyntaxScanner(const TAdvCustomMemoStyler* styler, bool caseSensitive, bool urlAware)
    : styler_(styler), caseSensitive_(caseSensitive), urlAware_(urlAware) {
  // Without a styler the tables stay unfilled; TokenizeRange and ScanLine both return before they
  // would read them.
  if (!styler_) return;
  delimiters_.push_back('\t');
  for (size_t i = 0; i < styler_->AllStyles.size(); ++i) {
    const auto& style = styler_->AllStyles[i];
    if (style.StyleType != TStyleType::stSymbol) continue;
    delimiters_ += style.Symbols;
  }
  symbolStyle_.fill(-1);
  // Walking backwards lets the lower index overwrite the higher: a '+' held by styles 1 and 3 ends
  // up as 1.
  for (size_t i = styler_->AllStyles.size(); i-- > 0;) {  // the first style that holds a symbol wins
    const auto& style = styler_->AllStyles[i];
    if (style.StyleType == TStyleType::stSymbol)
      for (char c : style.Symbols) symbolStyle_[static_cast<unsigned char>(c)] = int(i);
  }
  for (const auto& style : styler_->AllStyles)
    if (style.StyleType == TStyleType::stBracket && style.BracketStart) bracketStarts_ += style.BracketStart;
  for (char c : bracketStarts_) bracketStart_[static_cast<unsigned char>(c)] = true;
  for (char c : delimiters_) delimiterTable_[static_cast<unsigned char>(c)] = true;
  wordStop_ = delimiterTable_;
  // A colon or semicolon ends a word even when no symbol style holds it, but it is then no
  // delimiter, so AtBoundary refuses the word right after it as a keyword.
  for (char c : std::string(" \t:;") + bracketStarts_) wordStop_[static_cast<unsigned char>(c)] = true;
  for (const auto& style : styler_->AllStyles)
    for (const auto& word : style.KeyWords) longestKeyword_ = std::max(longestKeyword_, word.size());
  numberStart_ = plat::UpperCase(styler_->NumberChars + styler_->HexIdentifier);
  // E joins the body but not the start set: with the default NumberChars "1E+5" is one number,
  // while a word beginning with E is not tried as one.
  numberBody_ = plat::UpperCase(styler_->NumberChars) + "E";
  hexPrefix_ = plat::UpperCase(styler_->HexIdentifier);
  for (size_t c = 0; c < numberStartTable_.size(); ++c)
    numberStartTable_[c] = numberStart_.find(plat::ToUpperAscii(char(c))) != std::string::npos;
  // A change can complete or break a mark that begins before it, so the reach grows with the
  // longest mark: one of 12 characters gives 13, while short ones leave the 9 set for link
  // prefixes.
  for (size_t mark : {styler_->LineComment.size(), styler_->MultiCommentLeft.size(),
                      styler_->MultiCommentRight.size(), hexPrefix_.size()})
    lookAhead_ = std::max(lookAhead_, int(mark) + 1);
}

// Numbers and keywords are accepted only here. In "12int" the number ends after "12", and "int"
// follows a digit, so it stays plain.
bool SyntaxScanner::AtBoundary(std::string_view text, size_t pos) const {
  return pos == 0 || IsSpaceOrTab(text[pos - 1]) || IsDelimiter(text[pos - 1]);
}

// May return 0, for instance when the character is in the start table only through the hex prefix:
// with "0x", the x of "x1" passes the table but belongs to no number. The caller then cuts a word
// instead.
int SyntaxScanner::NumberLength(std::string_view text, size_t pos) const {
  auto over = [&](size_t from, std::string_view allowed, std::string_view extra) {
    size_t e = from;
    while (e < text.size() && (allowed.find(text[e]) != std::string_view::npos ||
                               extra.find(text[e]) != std::string_view::npos))
      ++e;
    return e;
  };
  size_t end;
  if (!hexPrefix_.empty() && plat::StartsWithIgnoreCase(text.substr(pos), hexPrefix_))
    end = over(pos + hexPrefix_.size(), numberBody_, "ABCDEFabcdef");
  else if (plat::StartsWithIgnoreCase(text.substr(pos), "0b"))
    end = over(pos + 2, "01", "");
  else
    end = over(pos, numberBody_, "");
  // A second stop within the number ends it at the first; only the number's
  // own characters are searched, so a long line costs no more per number.
  const std::string_view number = text.substr(pos, end - pos);
  // "1..5" is first taken whole, then shortened to "1". With no stop at all firstStop + 1 wraps
  // round to 0 and the second search finds nothing either, so the end stays.
  if (size_t firstStop = number.find('.'); number.find('.', firstStop + 1) != std::string_view::npos)
    end = pos + firstStop;
  return int(end - pos);
}

std::vector<Segment> SyntaxScanner::Tokenize(std::string_view text, LineState& state) const {
  std::vector<Segment> out;
  ResumePoint at{0, state};
  TokenizeRange(text, at, int(text.size()), &out);
  state = at.state;
  return out;
}

// The search in the known points only moves forward, so columns must come in ascending order. A
// met point is not added to `points`, because Extend appends it together with those after it.
bool ResumeNotes::Note(int column, const LineState& state) {
  if (known) {
    while (nextKnown < known->size() && (*known)[nextKnown].column < column) ++nextKnown;
    met = nextKnown < known->size() && (*known)[nextKnown] == ResumePoint{column, state};
    if (met) return true;
  }
  if (points && (points->empty() || column >= points->back().column + spacing)) points->push_back({column, state});
  return false;
}

void SyntaxScanner::TokenizeRange(std::string_view text, ResumePoint& at, int to, std::vector<Segment>* out,
                                  ResumeNotes* notes) const {
  const size_t n = text.size();
  size_t pos = std::min(size_t(std::max(at.column, 0)), n);
  const size_t stop = std::min(size_t(std::max(to, 0)), n);
  if (!styler_) {
    // With no styler the rest of the line is one segment whatever `to` says, and the state passes
    // through unchanged.
    if (out) Emit(*out, int(pos), int(n - pos), SegmentKind::Plain, -1);
    at.column = int(n);
    return;
  }
  std::vector<std::pair<int, int>> links;
  // Links are sought in the whole line even when the cut starts further on, since a run seen from
  // its middle would lack its prefix.
  if (urlAware_) links = LinkPieces(text);
  size_t next = 0, pieceStart = 0;
  for (; next < links.size() && size_t(links[next].first + links[next].second) <= pos; ++next)
    pieceStart = size_t(links[next].first + links[next].second);
  while (pos < n && pos < stop && !(notes && notes->met)) {
    if (next < links.size() && pos >= size_t(links[next].first)) {
      const auto [start, length] = links[next++];
      if (out) Emit(*out, start, length, SegmentKind::Link, -1);
      pos = pieceStart = size_t(start + length);
      continue;
    }
    const size_t pieceEnd = next < links.size() ? size_t(links[next].first) : n;
    // Columns are made relative to the piece here and `base` turns them back on output. The
    // subtractions cannot wrap, as pieceStart <= pos < stop holds inside the loop.
    pos = pieceStart + TokenizePiece(text.substr(pieceStart, pieceEnd - pieceStart), int(pieceStart),
                                     pos - pieceStart, stop - pieceStart, at.state, out, notes);
  }
  at.column = int(pos);
}

// The order of the tests decides ties: comment marks come before brackets, brackets before
// symbols, and numbers before words. Each round handles one segment or one step of a run and moves
// pos forward, so the loop ends.
size_t SyntaxScanner::TokenizePiece(std::string_view text, int base, size_t pos, size_t stop, LineState& state,
                                    std::vector<Segment>* out, ResumeNotes* notes) const {
  const auto& s = *styler_;
  const bool multi = !s.MultiCommentLeft.empty() && !s.MultiCommentRight.empty();
  const char esc = s.EscapeChar();
  const size_t n = text.size();
  auto emit = [&](size_t start, size_t length, SegmentKind kind, int style) {
    if (out) Emit(*out, base + int(start), int(length), kind, style);
  };
  while (pos < n) {
    // Tested before anything of the next segment is emitted, so the returned column and the state
    // belong together and can serve as a resume point.
    if (pos >= stop || (notes && notes->Note(base + int(pos), state))) return pos;
    if (multi && !state.inBracket) {
      if (state.inComment) {
        size_t close = text.find(s.MultiCommentRight, pos);
        if (close == std::string_view::npos) {
          emit(pos, n - pos, SegmentKind::Comment, -1);
          return n;
        }
        size_t end = close + s.MultiCommentRight.size();
        emit(pos, end - pos, SegmentKind::Comment, -1);
        state.inComment = false;
        pos = end;
        continue;
      }
      if (StartsAt(text, pos, s.MultiCommentLeft)) {
        emit(pos, s.MultiCommentLeft.size(), SegmentKind::Comment, -1);
        state.inComment = true;
        pos += s.MultiCommentLeft.size();
        continue;
      }
    }
    if (!state.inComment && !state.inBracket && StartsAt(text, pos, s.LineComment)) {
      emit(pos, n - pos, SegmentKind::Comment, -1);
      return n;
    }
    const char c = text[pos];
    if (state.inBracket) {
      // The escape and the character after it are taken together, so an escaped end character does
      // not close the run. As the last character an escape has nothing to take along and is
      // handled like others.
      if (esc && c == esc && pos + 1 < n) {
        emit(pos, 2, SegmentKind::Bracket, state.styleIndex);
        pos += 2;
        continue;
      }
      // A run with an end character may stay open past the line, and the state carries it on. One
      // without ends at a blank or at the last character of the piece.
      bool ends = state.endChar ? c == state.endChar : (IsSpaceOrTab(c) || pos == n - 1);
      emit(pos, 1, SegmentKind::Bracket, state.styleIndex);
      ++pos;
      if (ends) state = LineState{state.inComment};
      continue;
    }
    bool startedRun = false;
    for (size_t i = 0; bracketStart_[static_cast<unsigned char>(c)] && i < s.AllStyles.size() && !startedRun; ++i) {
      const auto& style = s.AllStyles[i];
      if (style.StyleType != TStyleType::stBracket || style.BracketStart != c || c == 0) continue;
      // Opened on the last character, a run without an end character would miss the test that
      // closes it and leak into the next line.
      if (!style.BracketEnd && pos == n - 1) continue;
      state.inBracket = true;
      state.endChar = style.BracketEnd;
      state.startChar = c;
      state.styleIndex = int(i);
      emit(pos, 1, SegmentKind::Bracket, int(i));
      ++pos;
      startedRun = true;
    }
    if (startedRun) continue;
    if (const int symbolStyle = symbolStyle_[static_cast<unsigned char>(c)]; symbolStyle >= 0) {
      emit(pos, 1, SegmentKind::Symbol, symbolStyle);
      ++pos;
      continue;
    }
    if (IsSpaceOrTab(c)) {
      emit(pos, 1, SegmentKind::Plain, -1);
      ++pos;
      continue;
    }
    const bool boundary = AtBoundary(text, pos);
    // The table is a quick filter; NumberLength has the final say.
    if (boundary && numberStartTable_[static_cast<unsigned char>(c)]) {
      int length = NumberLength(text, pos);
      if (length > 0) {
        emit(pos, size_t(length), SegmentKind::Number, -1);
        pos += size_t(length);
        continue;
      }
    }
    size_t end = pos + 1;
    // A word also ends where a bracketed run starts, so that the state a
    // line leaves is the one the line-state scan finds. Cut for showing
    // only, a word is followed no further than the stop and its keyword
    // length: past them it is plain and nothing after it is shown.
    const size_t limit = out && !notes ? std::min(n, std::max(stop, pos + longestKeyword_ + 1)) : n;
    while (end < limit && !wordStop_[static_cast<unsigned char>(text[end])]) ++end;
    int keywordStyle = -1;
    // A word cut short by the limit is at least longestKeyword_ + 1 long, so this length test
    // keeps its beginning from passing for a keyword. A cut that just notes resume points skips
    // the lookup, and with it the hook.
    if (out && boundary && end - pos <= longestKeyword_) {
      std::string word(text.substr(pos, end - pos));
      // The lists must have been through PrepareKeywords with the same case setting: without case
      // sensitivity they hold lower-case words.
      keywordStyle = s.FindKeywordStyle(caseSensitive_ ? word : plat::LowerCase(word));
    }
    emit(pos, end - pos, keywordStyle >= 0 ? SegmentKind::Keyword : SegmentKind::Plain, keywordStyle);
    if (keywordStyle >= 0 && s.KeywordHookEnabled) s.KeywordHook(state, text.substr(pos, end - pos), keywordStyle);
    pos = end;
  }
  return pos;
}

void SyntaxScanner::ScanLine(std::string_view text, LineState& state) const {
  if (!styler_) return;
  const auto& s = *styler_;
  const bool multi = !s.MultiCommentLeft.empty() && !s.MultiCommentRight.empty();
  const char esc = s.EscapeChar();
  std::vector<std::pair<int, int>> links;
  if (urlAware_) links = LinkPieces(text);
  size_t nextLink = 0;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    if (nextLink < links.size() && i == size_t(links[nextLink].first)) {
      i += size_t(links[nextLink++].second);
      continue;
    }
    const char c = text[i];
    if (state.inBracket && !state.inComment) {
      if (esc && c == esc && i + 1 < n) {
        i += 2;
        continue;
      }
      if (state.endChar ? c == state.endChar : (IsSpaceOrTab(c) || i == n - 1)) state = LineState{};
      ++i;
      continue;
    }
    if (state.inComment) {
      if (multi && StartsAt(text, i, s.MultiCommentRight)) {
        state.inComment = false;
        i += s.MultiCommentRight.size();
      } else {
        ++i;
      }
      continue;
    }
    if (multi && StartsAt(text, i, s.MultiCommentLeft)) {
      state.inComment = true;
      i += s.MultiCommentLeft.size();
      continue;
    }
    // Nothing behind a line comment mark can alter the state.
    if (StartsAt(text, i, s.LineComment)) return;
    for (size_t k = 0; k < s.AllStyles.size(); ++k) {
      const auto& style = s.AllStyles[k];
      if (style.StyleType != TStyleType::stBracket || !style.BracketStart || style.BracketStart != c) continue;
      if (!style.BracketEnd && i == n - 1) continue;
      state.inBracket = true;
      state.endChar = style.BracketEnd;
      state.startChar = c;
      state.styleIndex = int(k);
      break;
    }
    // Also steps over a start character just found, so a quote that both opens and closes a run
    // does not close it at once.
    ++i;
  }
}

// The returned reference holds until the next Fetch, which may add or erase entries. At kMaxLines
// the entry used longest ago makes room.
ResumeCache::Entry& ResumeCache::Fetch(const SyntaxScanner& scanner, int line, std::string_view text,
                                       const LineState& start) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.line == line; });
  if (it == entries_.end()) {
    if (entries_.size() >= kMaxLines)
      entries_.erase(std::min_element(entries_.begin(), entries_.end(),
                                      [](const Entry& a, const Entry& b) { return a.used < b.used; }));
    entries_.emplace_back();
    it = entries_.end() - 1;
  }
  // Points found from another start state or with other settings say nothing about this cut, so
  // the entry starts afresh; a mere change of text goes to Follow. The settings compare the styler
  // by address, so changes inside it need Clear.
  if (it->points.empty() || it->start != start || it->settings != scanner.Settings()) {
    *it = Entry{};
    it->line = line;
    it->text.reserve(text.size() + text.size() / 8);  // room for the typing to come
    it->text.assign(text);
    it->start = start;
    it->settings = scanner.Settings();
    // The point at column 0 is never dropped, which lets Extend and Segments count on finding one.
    it->points = {{0, start}};
  } else if (it->text != text) {
    Follow(scanner, *it, text);
  }
  it->used = ++clock_;
  return *it;
}

namespace {
// The length of the common start of two texts, or of their common end,
// compared a block at a time.
size_t CommonLength(std::string_view a, std::string_view b, bool fromEnd) {
  constexpr size_t kBlock = 4096;
  const size_t most = std::min(a.size(), b.size());
  auto at = [&](std::string_view t, size_t from, size_t n) { return t.data() + (fromEnd ? t.size() - from - n : from); };
  size_t same = 0;
  while (same + kBlock <= most && std::memcmp(at(a, same, kBlock), at(b, same, kBlock), kBlock) == 0) same += kBlock;
  while (same < most && *at(a, same, 1) == *at(b, same, 1)) ++same;
  return same;
}
}  // namespace

void ResumeCache::Follow(const SyntaxScanner& scanner, Entry& entry, std::string_view text) {
  const std::string& old = entry.text;
  const size_t same = CommonLength(old, text, false);
  // The common end may not overlap the common start. From "aa" to "aaa" the start takes 2, leaving
  // 0 for the end, and one "a" is inserted.
  const size_t tail = std::min(std::min(old.size(), text.size()) - same, CommonLength(old, text, true));
  const int reach = scanner.LookAhead();
  auto& points = entry.points;
  // With a reach of 9 and 3000 unchanged columns, a point at 2991 stays and one at 2992 goes.
  const auto stale = std::find_if(points.begin() + 1, points.end(),
                                  [&](const ResumePoint& p) { return size_t(p.column + reach) > same; });
  // Points well inside the unchanged end move with it.
  std::vector<ResumePoint> moved;
  if (entry.complete) {
    moved.assign(stale, points.end());
    entry.movedEnd = entry.end;
  } else {
    moved = std::move(entry.moved);
  }
  // If 10000 characters become 10002 with the last 4000 unchanged, points from 6009 on are kept
  // and move by 2. They remain candidates until a new cut arrives at the same column in the same
  // state.
  const long firstKept = long(old.size() - tail) + reach, shift = long(text.size()) - long(old.size());
  entry.moved.clear();
  for (const ResumePoint& p : moved)
    if (p.column >= firstKept) entry.moved.push_back({int(p.column + shift), p.state});
  points.erase(stale, points.end());
  entry.complete = false;
  // Must come last: `old` refers to this very string, and the sizes above are those before the
  // change.
  entry.text.replace(same, old.size() - tail - same, text.substr(same, text.size() - tail - same));
}

void ResumeCache::Extend(const SyntaxScanner& scanner, Entry& entry, int to) {
  // A target at or past the end is not answered by points alone, since the end state is wanted
  // too.
  if (entry.complete || (entry.points.back().column >= to && size_t(to) < entry.text.size())) return;
  ResumePoint at = entry.points.back();
  ResumeNotes notes{&entry.points, kSpacing, &entry.moved};
  scanner.TokenizeRange(entry.text, at, to, nullptr, &notes);
  if (notes.met) {
    // From the met point on the old cut repeats itself, so its remaining points and its end state
    // are taken over without reading the rest of the line.
    entry.points.insert(entry.points.end(), entry.moved.begin() + long(notes.nextKnown), entry.moved.end());
    entry.end = entry.movedEnd;
  } else if (size_t(at.column) >= entry.text.size()) {
    entry.end = at.state;
  } else {
    return;
  }
  entry.complete = true;
  entry.moved.clear();
}

// `from` must not be negative, or no point lies at or before it. With points at 0, 1030 and 2060,
// a `from` of 2000 starts the cut at 1030, so the first segments may lie before the part asked
// for.
std::vector<Segment> ResumeCache::Segments(const SyntaxScanner& scanner, int line, std::string_view text,
                                           const LineState& start, int from, int to) {
  Entry& entry = Fetch(scanner, line, text, start);
  Extend(scanner, entry, from);
  ResumePoint at = *std::prev(std::upper_bound(entry.points.begin(), entry.points.end(), from,
                                               [](int column, const ResumePoint& p) { return column < p.column; }));
  std::vector<Segment> out;
  // The place reached is thrown away: a cut for showing may stop inside a long word, which makes
  // no valid resume point.
  scanner.TokenizeRange(entry.text, at, to, &out);
  return out;
}

LineState ResumeCache::EndState(const SyntaxScanner& scanner, int line, std::string_view text,
                                const LineState& start) {
  Entry& entry = Fetch(scanner, line, text, start);
  // Asking for the full length makes Extend finish the entry, so `end` is set; for an empty line
  // it is the start state.
  Extend(scanner, entry, int(text.size()));
  return entry.end;
}

}  // namespace editor
