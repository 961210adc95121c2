#include "rudmar_spell_highlighter.h"

#include <QRegularExpression>

#include "rudmar_spelling.h"

namespace rudmar {
namespace {

const QRegularExpression& WordPattern() {
  static const QRegularExpression pattern("[\\p{L}][\\p{L}\\p{N}']*", QRegularExpression::UseUnicodePropertiesOption);
  return pattern;
}

}  // namespace

void SpellHighlighter::SetSession(SpellingSession* session) {
  session_ = session;
  rehighlight();
}

void SpellHighlighter::highlightBlock(const QString& text) {
  if (!session_) return;
  QTextCharFormat mark;
  mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
  mark.setUnderlineColor(Qt::red);
  QString previous;
  qsizetype previousEnd = 0;
  for (auto it = WordPattern().globalMatch(text); it.hasNext();) {
    QRegularExpressionMatch m = it.next();
    QString word = m.captured();
    while (word.endsWith('\'')) word.chop(1);
    // A repeated word: the same word again with nothing but blanks between.
    bool repeated = !previous.isEmpty() && word.compare(previous, Qt::CaseInsensitive) == 0 &&
                    text.mid(previousEnd, m.capturedStart() - previousEnd).trimmed().isEmpty();
    if (repeated || session_->Misspelt(word.toStdString())) setFormat(int(m.capturedStart()), int(word.size()), mark);
    previous = word;
    previousEnd = m.capturedStart() + word.size();
  }
}

void WordAt(const QString& text, int position, int& start, int& length) {
  for (auto it = WordPattern().globalMatch(text); it.hasNext();) {
    QRegularExpressionMatch m = it.next();
    if (position >= m.capturedStart() && position <= m.capturedEnd()) {
      start = int(m.capturedStart());
      QString word = m.captured();
      while (word.endsWith('\'')) word.chop(1);
      length = int(word.size());
      return;
    }
  }
  start = position;
  length = 0;
}

}  // namespace rudmar
