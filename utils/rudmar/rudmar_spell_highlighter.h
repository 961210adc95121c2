#pragma once
// Live spelling: marks every word the spelling session rejects, and a word
// that repeats the one before it, with the spelling underline. Only the
// paragraphs on screen are checked, once the window has laid them out,
// and each paragraph once until it changes: opening or scrolling a long
// document never waits for the checker. An edit marks the paragraphs it
// touched at once.
#include <QObject>
#include <QTextBlock>
#include <QTimer>

class QTextDocument;
class QTextEdit;

namespace rudmar {

class SpellingSession;

class SpellHighlighter : public QObject {
 public:
  // Marks the editor's current document and lives as long as it does.
  explicit SpellHighlighter(QTextEdit* editor);
  // nullptr: spelling off.
  void SetSession(SpellingSession* session);
  // Marks the paragraphs on screen again now, the others when they show
  // (after Ignore All, Add or another language).
  void rehighlight();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ContentsChanged(int from, int removed, int added);
  void MarkVisible();
  // Marks the words of the block between the positions `from` and `to`
  // within it (a word across either end is taken whole).
  void Mark(QTextBlock block, int from, int to);

  QTextEdit* editor_;
  QTextDocument* document_;
  SpellingSession* session_ = nullptr;
  QTimer pending_;
  int generation_ = 1;  // a block whose user state equals it is marked
  bool marking_ = false;
};

// The word at `position` of a paragraph's text (start and length; length 0
// when there is none).
void WordAt(const QString& text, int position, int& start, int& length);

}  // namespace rudmar
