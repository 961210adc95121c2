/*
 * Finds foldable regions in three passes over the same lines, each appending to one shared entry
 * list. Before the passes run, a table of lines that lie in a block comment and the comment marks
 * of each line are computed; the passes ask these whether a brace or directive counts. A pass that
 * sees the cancel flag returns false, which ends the run and discards everything found so far.
 */
#include "fold_scan.h"

#include "platform/text.h"

namespace editor {

namespace {

constexpr size_t npos = std::string::npos;

// The comment marks of one line: first "//", first "*/", first "/*".
struct LineMarks {
  size_t slashes = npos, close = npos, open = npos;
};

LineMarks MarksOf(const std::string& line) { return {line.find("//"), line.find("*/"), line.find("/*")}; }

bool InComment(const LineMarks& m, bool beginsInComment, size_t p) {
  if (beginsInComment) return true;
  if (m.slashes != npos && m.slashes < p) return true;
  if (m.close != npos) return p < m.close && (m.open == npos || m.open < p);
  return m.open != npos && m.open < p;
}

// 1-based position of the last occurrence of a marker that has an even
// number of single quotes before it (outside a character literal); 0 none.
size_t LastOutsideLiteral(const std::string& line, const char* marker) {
  for (size_t at = line.rfind(marker); at != npos; at = at == 0 ? npos : line.rfind(marker, at - 1)) {
    size_t quotes = 0;
    for (size_t k = 0; k < at; ++k) quotes += line[k] == '\'';
    if (quotes % 2 == 0) return at + 1;
  }
  return 0;
}

class Scanner {
 public:
  // The lines are held by reference and must outlive the scanner. Marks are stored once per line
  // because the brace pass asks about single characters many times.
  Scanner(const std::vector<std::string>& lines, ScanCancel cancel) : lines_(lines), cancel_(cancel) {
    table_ = BuildCommentTable(lines);
    marks_.reserve(lines.size());
    for (const std::string& line : lines) marks_.push_back(MarksOf(line));
  }

  bool Run() { return BracePass() && ConditionalPass() && CommentPass(); }
  std::vector<FoldEntry>& Entries() { return entries_; }

 private:
  int Count() const { return int(lines_.size()); }
  bool InComment(size_t p, int line) const { return editor::InComment(marks_[size_t(line)], table_[size_t(line)], p); }
  void Add(int start, int end) { entries_.push_back({start, end, true}); }

  bool BracePass() {
    for (int i = 0; i < Count(); ++i) {
      if (cancel_()) return false;
      const std::string& line = lines_[size_t(i)];
      size_t brace = line.find('{');
      // Skips braces in comments; only the first real one of a line opens a region, so a line
      // starts at most one brace region.
      for (; brace != npos && InComment(brace, i); brace = line.find('{', brace + 1))
        if (cancel_()) return false;
      if (brace == npos) continue;
      int end = -1;
      if (!BlockEnd(i, end)) return false;
      // A block that is never closed gets no region.
      if (end < 0) continue;
      int start = plat::Trim(line) == "{" ? i - 1 : i;
      while (start > 0 && plat::Trim(lines_[size_t(start)]).empty()) --start;
      Add(start < 0 ? 0 : start, end);
    }
    return true;
  }

  // The line of the "}" that brings the depth back to 0, counting from the
  // start of line i; -1 when none. False when cancelled.
  bool BlockEnd(int i, int& end) {
    int depth = 0;
    for (int j = i; j < Count(); ++j) {
      const std::string& line = lines_[size_t(j)];
      for (size_t k = 0; k < line.size(); ++k) {
        if (cancel_()) return false;
        const char c = line[k];
        if ((c != '{' && c != '}') || InComment(k, j)) continue;
        depth += c == '{' ? 1 : -1;
        if (c == '}' && depth == 0) {
          end = j;
          return true;
        }
      }
    }
    return true;
  }

  bool ConditionalPass() {
    upper_.reserve(lines_.size());
    // Upper-case copies make the directive search ignore case; "#IF" also finds #ifdef and
    // #ifndef.
    for (const std::string& line : lines_) upper_.push_back(plat::UpperCase(line));
    for (int i = 0; i < Count(); ++i) {
      if (cancel_()) return false;
      const std::string& u = upper_[size_t(i)];
      size_t at = u.find("#IF");
      while (at != npos && InComment(at, i)) at = u.find("#IF", at + 1);
      if (at == npos) continue;
      int depth = 0, start = i;
      for (int j = i; j < Count(); ++j) {
        if (cancel_()) return false;
        // The split comes before this line's own #if and #endif change the depth, so it sees the
        // depth left by the lines above.
        ElseStep(j, depth, start);
        if (EndStep(j, depth)) {
          Add(start, j);
          break;
        }
      }
    }
    return true;
  }

  // #else and #elif of line j split the block.
  void ElseStep(int j, int& depth, int& start) {
    const std::string& u = upper_[size_t(j)];
    size_t pos = 0;
    for (;;) {
      const size_t e = u.find("#ELSE", pos), f = u.find("#ELIF", pos);
      if (f != npos && (e == npos || f < e)) {
        if (!InComment(f, j)) {
          Add(start, j - 1);
          start = j;
          pos = f + 5;
          continue;
        }
        const size_t k = u.find("#IF", pos);
        if (k != npos && (e == npos || k < e) && !InComment(k, j)) {
          ++depth;
          pos = k + 3;
        } else {
          pos = f + 5;
        }
        continue;
      }
      if (e == npos) return;
      // Depth 1 means the #else belongs to the block being walked; one of a nested block is left
      // to that block's own walk.
      if (depth == 1 && !InComment(e, j) && j > 0) {
        Add(start, j - 1);
        start = j;
      }
      pos = e + 5;
    }
  }

  // #if and #endif of line j; true when the block closes on it.
  bool EndStep(int j, int& depth) {
    const std::string& u = upper_[size_t(j)];
    size_t pos = 0;
    for (;;) {
      const size_t a = u.find("#IF", pos), b = u.find("#END", pos);
      if (a != npos && (b == npos || a < b)) {
        if (!InComment(a, j)) ++depth;
        pos = a + 3;
      } else if (b != npos) {
        // A directive in a comment does not change the depth. Those on one line are taken from
        // left to right.
        if (!InComment(b, j) && --depth == 0) return true;
        pos = b + 4;
      } else {
        return false;
      }
    }
  }

  bool CommentPass() {
    if (table_.size() != lines_.size()) return true;
    bool previous = false;
    int runStart = 0;
    for (int i = 0; i < Count(); ++i) {
      if (cancel_()) return false;
      if (table_[size_t(i)] == previous) continue;
      if (previous) Add(runStart - 1, i);
      runStart = i;
      previous = table_[size_t(i)];
    }
    return true;
  }

  const std::vector<std::string>& lines_;
  ScanCancel cancel_;
  CommentTable table_;
  std::vector<LineMarks> marks_;
  std::vector<std::string> upper_;
  std::vector<FoldEntry> entries_;
};

}  // namespace

CommentTable BuildCommentTable(const std::vector<std::string>& lines) {
  CommentTable table(lines.size(), false);
  bool open = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    table[i] = open;
    const size_t first = line.find("//");
    // Positions are 1-based here so that 0 can mean absent.
    const size_t s = first == npos ? 0 : first + 1;
    size_t c = LastOutsideLiteral(line, "*/"), o = LastOutsideLiteral(line, "/*");
    // Outside a block comment, marks behind "//" are plain text. Inside one, "//" has no meaning,
    // so a closer behind it still counts.
    if (!open && s > 0 && c > s) c = 0;
    if (s > 0 && o > s) o = 0;
    if (!open && o > 0 && c < o) {
      open = true;
    } else if (open && o < c) {
      open = false;
      // The closing line is set back to false so that its marks, not the table, tell which part of
      // it is comment.
      table[i] = false;
    }
  }
  return table;
}

// A position or line out of range is not in a comment, and a line beyond a short table counts as
// beginning outside one.
bool IsInComment(const std::vector<std::string>& lines, const CommentTable& table, int position, int line) {
  if (line < 0 || line >= int(lines.size()) || position < 0) return false;
  const bool begins = size_t(line) < table.size() && table[size_t(line)];
  return InComment(MarksOf(lines[size_t(line)]), begins, size_t(position));
}

std::optional<std::vector<FoldEntry>> ScanCodeFolds(const std::vector<std::string>& lines, ScanCancel cancel) {
  Scanner scanner(lines, cancel);
  if (!scanner.Run()) return std::nullopt;
  return std::move(scanner.Entries());
}

}  // namespace editor
