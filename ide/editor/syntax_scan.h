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

// A place in a line where cutting can start again: a segment's first
// column and the state there.
struct ResumePoint {
  int column = 0;
  LineState state;
  bool operator==(const ResumePoint&) const = default;
};

// What a cut notes on its way: a resume point about every `spacing`
// columns; and, where it meets one of the `known` points (same column, same
// state), it stops there, as everything after it is known.
struct ResumeNotes {
  std::vector<ResumePoint>* points = nullptr;
  int spacing = 0;
  const std::vector<ResumePoint>* known = nullptr;  // ascending columns
  size_t nextKnown = 0;                             // the met one once `met`
  bool met = false;
  // Notes the place of a segment start; true when it meets a known point.
  bool Note(int column, const LineState& state);
};

// What a cut depends on besides the text.
struct ScanSettings {
  const TAdvCustomMemoStyler* styler = nullptr;
  bool caseSensitive = false;
  bool urlAware = false;
  bool operator==(const ScanSettings&) const = default;
};

class SyntaxScanner {
 public:
  // `styler` may be null (no styler in use).
  SyntaxScanner(const TAdvCustomMemoStyler* styler, bool caseSensitive, bool urlAware);

  // Cuts one line; `state` is the state at its start and becomes the state at its end.
  std::vector<Segment> Tokenize(std::string_view text, LineState& state) const;
  // Carries a state over one line without cutting it.
  void ScanLine(std::string_view text, LineState& state) const;
  // Cuts `text` from the resume point `at` on and stops at the first segment
  // start at or past column `to` (the line's end when `to` is past it), or
  // where `notes` meets a known point; `at` becomes that place. Segments go
  // to `out` when given. The segments from a resume point are those a
  // whole-line cut finds there.
  void TokenizeRange(std::string_view text, ResumePoint& at, int to, std::vector<Segment>* out,
                     ResumeNotes* notes = nullptr) const;
  // How far past the end of a segment its cut looks: resume points more than
  // this before the first changed column of a line still hold.
  int LookAhead() const { return lookAhead_; }
  ScanSettings Settings() const { return {styler_, caseSensitive_, urlAware_}; }

 private:
  // Cuts text[pos, stop...) of one piece (a line or the part between two
  // links) that starts at column `base`; returns where it stopped.
  size_t TokenizePiece(std::string_view text, int base, size_t pos, size_t stop, LineState& state,
                       std::vector<Segment>* out, ResumeNotes* notes) const;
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
  int lookAhead_ = 9;  // a link prefix ("https://") and one more
};

// Resume points along the long lines a view colours, kept from paint to
// paint: a part of such a line is cut from the nearest point before it, and
// a change of the line drops only the points within reach of the change.
// The points of the last whole cut that lie after a change are kept, moved
// with the text: a new cut that meets one of them knows the rest.
class ResumeCache {
 public:
  static constexpr int kLongLine = 4096;  // shorter lines are cut whole
  static constexpr int kSpacing = 1024;   // columns between resume points

  // The segments of line `line` (`text`, starting in state `start`) from the
  // last resume point at or before column `from` until one reaches `to`.
  std::vector<Segment> Segments(const SyntaxScanner& scanner, int line, std::string_view text,
                                const LineState& start, int from, int to);
  // The state at the end of the line.
  LineState EndState(const SyntaxScanner& scanner, int line, std::string_view text, const LineState& start);
  // Forgets every line (the styler or its settings changed).
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    int line = 0;
    std::string text;  // the text the points were found in
    LineState start;
    ScanSettings settings;
    std::vector<ResumePoint> points;  // ascending columns, the first at 0
    bool complete = false;            // points found up to the end; `end` holds
    LineState end;
    std::vector<ResumePoint> moved;   // of the last whole cut, after the changes since
    LineState movedEnd;               // the end state of that cut
    unsigned long used = 0;
  };
  Entry& Fetch(const SyntaxScanner& scanner, int line, std::string_view text, const LineState& start);
  static void Follow(const SyntaxScanner& scanner, Entry& entry, std::string_view text);
  void Extend(const SyntaxScanner& scanner, Entry& entry, int to);

  static constexpr size_t kMaxLines = 64;
  std::vector<Entry> entries_;
  unsigned long clock_ = 0;
};

}  // namespace editor
