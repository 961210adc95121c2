#pragma once
// Bracket matching: the partner of the bracket at the cursor, skipping
// brackets inside string and character literals and inside comments (C
// syntax). A long scan lets the host process its messages every 250 ms and
// gives up when the cursor moves, the control goes away or it is cancelled.
#include <functional>
#include <memory>
#include <vector>

namespace editor {

class TAdvCustomMemo;

struct MatchResult {
  int firstX = -1, firstY = -1, secondX = -1, secondY = -1;
  bool forward = false;
};

class BracketMatcher {
 public:
  // `pump` runs every 250 ms of scanning (it may process window messages).
  BracketMatcher(TAdvCustomMemo& memo, std::function<void()> pump = {});

  // Whether the first n characters of the line leave a string open.
  bool InString(int n, int line);
  bool InComment(int column, int line);
  bool FindMatch(int column, int line, MatchResult& result);
  // Ends a running scan (callable from the pump).
  void Cancel() { cancelled_ = true; }
  // Drops the comment map (it is built once per matcher).
  void RequestRebuild() { commentMap_.clear(); }

 private:
  struct LineMarks {
    int lineComment = -1;  // first "//"
    int firstOpen = -1;    // first "/*"
    int firstClose = -1;   // first "*/"
  };
  void BuildCommentMap();
  bool InComment(int column, int line, const LineMarks& marks);
  LineMarks Marks(int line) const;
  std::vector<bool> StringMask(int line);
  bool Aborted();

  TAdvCustomMemo& memo_;
  std::weak_ptr<int> alive_;
  std::function<void()> pump_;
  std::vector<char> commentMap_;
  bool cancelled_ = false;
};

}  // namespace editor
