/*
 * Walks the memo's text by character and stops only where Classify reports a class that Options
 * asks for. Initialize must come first, as it attaches the memo and records for each line whether
 * it begins inside a block comment; Classify needs that to judge a line without reading those
 * above it. MoveNext and MovePrevious go through Advance, which repeats Step until a position is
 * wanted. After ReplaceWord the table is rebuilt and ResumeColumn steers the next SetPosition.
 */
#include "spell_parser.h"

#include <algorithm>

#include "memo.h"

namespace editor {

void TSrcParser::Initialize(TAdvCustomMemo& memo) {
  memo_ = &memo;
  Line = 0;
  Column = 1;
  BuildBlockTable();
}

int TSrcParser::LineLength(int line) const { return memo_ ? memo_->ActiveLines().Length(line) : 0; }

char TSrcParser::CurrentChar() const {
  // The end of a line, at length + 1, is a valid position without a character; it gives 0, as does
  // any place outside the text.
  if (!memo_ || Line < 0 || Line >= memo_->ActiveLines().Count() || Column < 1 || Column > LineLength(Line)) return 0;
  return memo_->ActiveLines().Get(Line)[size_t(Column - 1)];
}

void TSrcParser::SetPosition(int column, int line) {
  // A pending ResumeColumn wins over the column passed in and stays in force until the next move
  // clears it.
  Column = ResumeColumn != kNoResume ? ResumeColumn : (column == 0 ? 1 : column);
  Line = line;
}

bool TSrcParser::Step(int direction) {
  const int count = memo_ ? memo_->ActiveLines().Count() : 0;
  Column += direction;
  if (direction > 0) {
    // The end of the line is a stop of its own: "ab" is walked as columns 1, 2 and 3 before the
    // next line that is not empty.
    if (Column <= LineLength(Line) + 1) return true;
    Column = 1;
    for (++Line; Line < count; ++Line)
      if (LineLength(Line) > 0) return true;
    // With no text left the position rests on the last line's last character, and false tells the
    // caller to stop.
    Line = std::max(count - 1, 0);
    Column = LineLength(Line);
    return false;
  }
  if (Column > 0) return true;
  for (--Line; Line >= 0; --Line) {
    if (LineLength(Line) > 0) {
      Column = LineLength(Line) + 1;
      return true;
    }
  }
  Line = 0;
  Column = 1;
  return false;
}

bool TSrcParser::Advance(int direction) {
  ResumeColumn = kNoResume;
  bool ok = Step(direction);
  while (ok && !Wanted(Classify(Line, Column))) ok = Step(direction);
  return ok;
}

void TSrcParser::BuildBlockTable() {
  const TAdvMemoStrings& lines = memo_->ActiveLines();
  blockAtStart_.assign(size_t(lines.Count()), 0);
  uint8_t state = 0;
  for (int i = 0; i < lines.Count(); ++i) {
    blockAtStart_[size_t(i)] = state;
    const std::string& s = lines.Get(i);
    for (size_t k = 0; k + 1 < s.size(); ++k) {
      if (state == 0 && s[k] == '/' && s[k + 1] == '*') {
        state = k + 2 < s.size() && s[k + 2] == '!' ? 2 : 1;
        ++k;
      } else if (state != 0 && s[k] == '*' && s[k + 1] == '/') {
        state = 0;
        ++k;
      }
    }
  }
}

int TSrcParser::Classify(int line, int column) const {
  if (!memo_ || line < 0 || line >= memo_->ActiveLines().Count()) return ccCode;
  const std::string& s = memo_->ActiveLines().Get(line);
  const size_t slashes = s.find("//");
  // Only the first "//" of the line can be a marked one, and it counts below only if the comment
  // really begins there.
  const bool marked = slashes != std::string::npos && s.compare(slashes, 3, "//!") == 0;
  const int pos = column - 1;  // 0-based
  bool inString = false;
  uint8_t block = size_t(line) < blockAtStart_.size() ? blockAtStart_[size_t(line)] : 0;
  for (int k = 0; k <= pos && k < int(s.size()); ++k) {
    const char c = s[size_t(k)], n = k + 1 < int(s.size()) ? s[size_t(k + 1)] : 0;
    if (inString) {
      if (c == '\\') {
        // In "one\ntwo" the n after the backslash is classed as code, so it is not taken as the
        // first letter of "two".
        if (k + 1 == pos) return ccCode;  // an escape sequence is no prose
        ++k;
      } else if (c == '"') {
        // In x = "ab" the quotes are at columns 5 and 8: column 5 is code, and 6 to 8 are string.
        inString = k == pos;  // the closing quote counts as inside
      }
    } else if (block != 0) {
      if (c == '*' && n == '/') {
        if (k + 1 > pos) break;
        block = 0;
        ++k;
      }
    } else if (c == '/' && n == '/') {
      return marked && size_t(k) == slashes ? ccMarkedComment : ccComment;
    } else if (c == '/' && n == '*') {
      block = k + 2 < int(s.size()) && s[size_t(k + 2)] == '!' ? 2 : 1;
      ++k;
    } else if (c == '"') {
      inString = k != pos;  // the opening quote counts as outside
    }
  }
  if (block != 0) return block == 2 ? ccMarkedComment : ccComment;
  return inString ? ccString : ccCode;
}

void TSrcParser::SelectWord(int length) {
  if (!memo_) return;
  // Column counts from 1 and the selection from 0, so Column - 1 is the end just behind the word:
  // Column 8 with length 3 selects from 4 to 7.
  const int end = std::min(Column - 1, LineLength(Line));
  const int start = std::max(end - length, 0);
  memo_->MoveCursorTo(end, Line);
  memo_->SetSelection({start, Line}, {end, Line});
  // Kept at 0 or more because clamp needs an upper bound that is not below the lower one.
  const int last = std::max(memo_->ActiveLines().Count() - 1, 0);
  memo_->SetTopLine(std::clamp(Line - memo_->VisibleRows() / 2, 0, last));
}

void TSrcParser::ReplaceWord(const std::string& text) {
  if (!memo_) return;
  const TextPos a = memo_->SelStart(), b = memo_->SelEnd();
  // The start is taken before the replacement changes the selection, and the ends are compared
  // because either may come first.
  const TextPos start = Before(b, a) ? b : a;
  memo_->ReplaceSelection(text);
  memo_->SetModified(true);
  memo_->SetLineModified(start.y, true);
  // The new text can add or remove comment marks, which would change the state of the lines below.
  BuildBlockTable();
  // The next step lands on the character right after the replacement.
  ResumeColumn = start.x + int(text.size());
}

void TSrcParser::GetCursorPosition(int& column, int& line) const {
  column = memo_ ? memo_->CurX() : 0;
  line = memo_ ? memo_->CurY() : 0;
}

// The ends are passed on as the control holds them, not sorted by position. Mind the order of the
// results: the end's line comes before its column.
void TSrcParser::GetSelection(int& startColumn, int& startLine, int& endLine, int& endColumn) const {
  const TextPos a = memo_ ? memo_->SelStart() : TextPos{}, b = memo_ ? memo_->SelEnd() : TextPos{};
  startColumn = a.x;
  startLine = a.y;
  endLine = b.y;
  endColumn = b.x;
}

}  // namespace editor
