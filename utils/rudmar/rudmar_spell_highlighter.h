#pragma once
// Live spelling: marks every word the spelling session rejects, and a word
// that repeats the one before it, with the spelling underline.
#include <QSyntaxHighlighter>

namespace rudmar {

class SpellingSession;

class SpellHighlighter : public QSyntaxHighlighter {
 public:
  explicit SpellHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc) {}
  // nullptr: spelling off.
  void SetSession(SpellingSession* session);

 protected:
  void highlightBlock(const QString& text) override;

 private:
  SpellingSession* session_ = nullptr;
};

// The word at `position` of a paragraph's text (start and length; length 0
// when there is none).
void WordAt(const QString& text, int position, int& start, int& length);

}  // namespace rudmar
