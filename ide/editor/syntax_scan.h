#pragma once
// Syntax scanning: cutting a line into coloured segments from a styler's
// description and the state the previous line left, and carrying that
// state from line to line.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "line_prop.h"
#include "styler.h"

namespace editor {

enum class SegmentKind { Plain, Comment, Bracket, Symbol, Number, Keyword, Link };

struct Segment {
  int start = 0;
  int length = 0;
  SegmentKind kind = SegmentKind::Plain;
  int styleIndex = -1;  // element style of brackets, symbols and keywords
  bool operator==(const Segment&) const = default;
};

// True when the lower-cased text begins with a link prefix.
bool IsURL(std::string_view text);
// Ranges (start, length) of the link pieces of a line: runs between the
// separators (blank, quotes, comma) that are links.
std::vector<std::pair<int, int>> LinkPieces(std::string_view text);

class SyntaxScanner {
 public:
  // `styler` may be null (no styler in use).
  SyntaxScanner(const TAdvCustomMemoStyler* styler, bool caseSensitive, bool urlAware);

  // Cuts one line; `state` is the state at its start and becomes the state at its end.
  std::vector<Segment> Tokenize(std::string_view text, LineState& state) const;
  // Carries a state over one line without cutting it.
  void ScanLine(std::string_view text, LineState& state) const;

 private:
  void TokenizePiece(std::string_view text, int base, LineState& state, std::vector<Segment>& out) const;
  int NumberLength(std::string_view text, size_t pos) const;
  bool IsDelimiter(char c) const { return delimiterTable_[static_cast<unsigned char>(c)]; }
  bool AtBoundary(std::string_view text, size_t pos) const;

  const TAdvCustomMemoStyler* styler_;
  bool caseSensitive_;
  bool urlAware_;
  std::string delimiters_;
  std::string bracketStarts_;
  std::string numberStart_, numberBody_, hexPrefix_;
  // Per byte: a delimiter; a character that ends a word; one that starts a
  // bracketed run; one that starts a number; the first symbol style holding
  // it (-1: none).
  std::array<bool, 256> delimiterTable_{};
  std::array<bool, 256> wordStop_{};
  std::array<bool, 256> bracketStart_{};
  std::array<bool, 256> numberStartTable_{};
  std::array<int, 256> symbolStyle_{};
  size_t longestKeyword_ = 0;
};

}  // namespace editor
