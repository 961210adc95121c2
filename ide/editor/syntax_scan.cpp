#include "syntax_scan.h"

#include <algorithm>

#include "platform/text.h"

namespace editor {

namespace {
bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsLinkSeparator(char c) { return c == ' ' || c == '"' || c == '\'' || c == ','; }
bool StartsAt(std::string_view text, size_t pos, std::string_view mark) {
  return !mark.empty() && pos < text.size() && text[pos] == mark[0] && text.substr(pos, mark.size()) == mark;
}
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
  if (!styler_) return;
  delimiters_.push_back('\t');
  for (size_t i = 0; i < styler_->AllStyles.size(); ++i) {
    const auto& style = styler_->AllStyles[i];
    if (style.StyleType != TStyleType::stSymbol) continue;
    delimiters_ += style.Symbols;
  }
  symbolStyle_.fill(-1);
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
  for (char c : std::string(" \t:;") + bracketStarts_) wordStop_[static_cast<unsigned char>(c)] = true;
  for (const auto& style : styler_->AllStyles)
    for (const auto& word : style.KeyWords) longestKeyword_ = std::max(longestKeyword_, word.size());
  numberStart_ = plat::UpperCase(styler_->NumberChars + styler_->HexIdentifier);
  numberBody_ = plat::UpperCase(styler_->NumberChars) + "E";
  hexPrefix_ = plat::UpperCase(styler_->HexIdentifier);
  for (size_t c = 0; c < numberStartTable_.size(); ++c)
    numberStartTable_[c] = numberStart_.find(plat::ToUpperAscii(char(c))) != std::string::npos;
}

bool SyntaxScanner::AtBoundary(std::string_view text, size_t pos) const {
  return pos == 0 || IsSpaceOrTab(text[pos - 1]) || IsDelimiter(text[pos - 1]);
}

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
  if (size_t firstStop = number.find('.'); number.find('.', firstStop + 1) != std::string_view::npos)
    end = pos + firstStop;
  return int(end - pos);
}

std::vector<Segment> SyntaxScanner::Tokenize(std::string_view text, LineState& state) const {
  std::vector<Segment> out;
  if (!styler_) {
    Emit(out, 0, int(text.size()), SegmentKind::Plain, -1);
    return out;
  }
  size_t from = 0;
  if (urlAware_) {
    for (auto [start, length] : LinkPieces(text)) {
      TokenizePiece(text.substr(from, size_t(start) - from), int(from), state, out);
      Emit(out, start, length, SegmentKind::Link, -1);
      from = size_t(start + length);
    }
  }
  TokenizePiece(text.substr(from), int(from), state, out);
  return out;
}

void SyntaxScanner::TokenizePiece(std::string_view text, int base, LineState& state,
                                  std::vector<Segment>& out) const {
  const auto& s = *styler_;
  const bool multi = !s.MultiCommentLeft.empty() && !s.MultiCommentRight.empty();
  const char esc = s.EscapeChar();
  const size_t n = text.size();
  size_t pos = 0;
  auto emit = [&](size_t start, size_t length, SegmentKind kind, int style) {
    Emit(out, base + int(start), int(length), kind, style);
  };
  while (pos < n) {
    if (multi && !state.inBracket) {
      if (state.inComment) {
        size_t close = text.find(s.MultiCommentRight, pos);
        if (close == std::string_view::npos) {
          emit(pos, n - pos, SegmentKind::Comment, -1);
          return;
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
      return;
    }
    const char c = text[pos];
    if (state.inBracket) {
      if (esc && c == esc && pos + 1 < n) {
        emit(pos, 2, SegmentKind::Bracket, state.styleIndex);
        pos += 2;
        continue;
      }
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
    // line leaves is the one the line-state scan finds.
    while (end < n && !wordStop_[static_cast<unsigned char>(text[end])]) ++end;
    int keywordStyle = -1;
    if (boundary && end - pos <= longestKeyword_) {
      std::string word(text.substr(pos, end - pos));
      keywordStyle = s.FindKeywordStyle(caseSensitive_ ? word : plat::LowerCase(word));
    }
    emit(pos, end - pos, keywordStyle >= 0 ? SegmentKind::Keyword : SegmentKind::Plain, keywordStyle);
    if (keywordStyle >= 0 && s.KeywordHookEnabled) s.KeywordHook(state, text.substr(pos, end - pos), keywordStyle);
    pos = end;
  }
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
    ++i;
  }
}

}  // namespace editor
