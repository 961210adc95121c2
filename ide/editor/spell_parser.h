#pragma once
// The parser through which the spell check walks a C source: it moves
// through the editor's lines character by character and stops only inside
// string literals (option bit 0) or comments (option bit 1), so that the
// checker sees prose and never code. Comments marked "//!" or "/*!" hold
// commented-out code and are never offered.
#include <cstdint>
#include <string>
#include <vector>

namespace editor {

class TAdvCustomMemo;

enum CharClass : int { ccString = 0, ccComment = 1, ccCode = 2, ccMarkedComment = 3 };

class TSrcParser {
 public:
  static constexpr int kNoResume = -33;

  explicit TSrcParser(uint8_t options = 3) : Options(options) {}

  int Line = 0;
  int Column = 1;  // 1-based; length + 1 is the end of the line
  int ResumeColumn = kNoResume;
  uint8_t Options;

  void Initialize(TAdvCustomMemo& memo);
  char CurrentChar() const;
  bool MoveNext() { return Advance(1); }
  bool MovePrevious() { return Advance(-1); }
  void SetPosition(int column, int line);
  void GetPosition(int& column, int& line) const {
    column = Column;
    line = Line;
  }
  // Selects `length` characters ending just before Column and scrolls Line
  // into the middle of the view.
  void SelectWord(int length);
  // Replaces the selection as one undoable step; the walk resumes right
  // after the replacement.
  void ReplaceWord(const std::string& text);
  void GetCursorPosition(int& column, int& line) const;
  void GetSelection(int& startColumn, int& startLine, int& endLine, int& endColumn) const;

  // The class of a position (1-based column).
  int Classify(int line, int column) const;
  bool Wanted(int cls) const { return (cls == ccString && (Options & 1)) || (cls == ccComment && (Options & 2)); }

 private:
  bool Step(int direction);
  bool Advance(int direction);
  int LineLength(int line) const;
  // Per line: 0 outside a block comment at its start, 1 inside, 2 inside
  // a "/*!" comment.
  void BuildBlockTable();

  TAdvCustomMemo* memo_ = nullptr;
  std::vector<uint8_t> blockAtStart_;
};

}  // namespace editor
