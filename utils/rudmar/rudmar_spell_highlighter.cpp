#include "rudmar_spell_highlighter.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>

#include "rudmar_spelling.h"

namespace rudmar {
namespace {

const QRegularExpression& WordPattern() {
  static const QRegularExpression pattern("[\\p{L}][\\p{L}\\p{N}']*", QRegularExpression::UseUnicodePropertiesOption);
  return pattern;
}

// A paragraph longer than this is marked only around what is on screen,
// again each time it shows.
constexpr int kWholeBlock = 20000;
// Characters taken beyond the screen's edges in such a paragraph.
constexpr int kMargin = 2000;
// An edit over at most this many paragraphs is marked at once, as typed;
// a longer one paragraph by paragraph as they show.
constexpr int kMarkedAtOnce = 8;
// The user state of a long paragraph: never marked for good.
constexpr int kAroundScreen = -1;

}  // namespace

SpellHighlighter::SpellHighlighter(QTextEdit* editor)
    : QObject(editor->document()), editor_(editor), document_(editor->document()) {
  pending_.setSingleShot(true);
  pending_.setInterval(0);
  connect(&pending_, &QTimer::timeout, this, &SpellHighlighter::MarkVisible);
  connect(document_, &QTextDocument::contentsChange, this, &SpellHighlighter::ContentsChanged);
  for (QScrollBar* bar : {editor->verticalScrollBar(), editor->horizontalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, &pending_, qOverload<>(&QTimer::start));
  editor->viewport()->installEventFilter(this);
}

void SpellHighlighter::SetSession(SpellingSession* session) {
  session_ = session;
  rehighlight();
}

void SpellHighlighter::rehighlight() {
  ++generation_;
  MarkVisible();
  pending_.start();  // again once the window has laid the document out
}

bool SpellHighlighter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize || event->type() == QEvent::Show) pending_.start();
  return QObject::eventFilter(watched, event);
}

void SpellHighlighter::ContentsChanged(int from, int, int added) {
  if (marking_) return;
  QTextBlock first = document_->findBlock(from), last = document_->findBlock(from + added);
  if (!last.isValid()) last = document_->lastBlock();
  if (first.isValid() && last.blockNumber() - first.blockNumber() < kMarkedAtOnce) {
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
      if (b.length() <= kWholeBlock) Mark(b, 0, b.length());
      else b.setUserState(kAroundScreen);
      if (b == last) break;
    }
  } else {
    ++generation_;
  }
  pending_.start();
}

void SpellHighlighter::MarkVisible() {
  pending_.stop();
  if (editor_->document() != document_) return;
  const QRect view = editor_->viewport()->rect();
  // Below the document's top margin, where the text engine finds the first
  // line (in the margin it may answer with any position laid out so far).
  const int margin = int(document_->documentMargin()) + 1 - editor_->verticalScrollBar()->value();
  const int top = editor_->cursorForPosition(view.topLeft() + QPoint(0, std::max(0, margin))).position();
  const int bottom = editor_->cursorForPosition(view.bottomRight()).position();
  for (QTextBlock b = document_->findBlock(top); b.isValid() && b.position() <= bottom; b = b.next()) {
    if (b.length() > kWholeBlock) Mark(b, top - b.position() - kMargin, bottom - b.position() + kMargin);
    else if (b.userState() != generation_) Mark(b, 0, b.length());
  }
}

void SpellHighlighter::Mark(QTextBlock block, int from, int to) {
  const QString text = block.text();
  from = std::clamp(from, 0, int(text.size()));
  to = std::clamp(to, from, int(text.size()));
  // A word across `from` is taken from its beginning.
  while (from > 0 && (text[from - 1].isLetterOrNumber() || text[from - 1] == '\'')) --from;
  QList<QTextLayout::FormatRange> marks;
  if (session_) {
    QTextCharFormat mark;
    mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    mark.setUnderlineColor(Qt::red);
    QString previous;
    qsizetype previousEnd = 0;
    for (auto it = WordPattern().globalMatch(QStringView(text).first(to), from); it.hasNext();) {
      QRegularExpressionMatch m = it.next();
      QString word = m.captured();
      while (word.endsWith('\'')) word.chop(1);
      // A repeated word: the same word again with nothing but blanks between.
      bool repeated = !previous.isEmpty() && word.compare(previous, Qt::CaseInsensitive) == 0 &&
                      text.mid(previousEnd, m.capturedStart() - previousEnd).trimmed().isEmpty();
      if (repeated || session_->Misspelt(word.toStdString()))
        marks.append({int(m.capturedStart()), int(word.size()), mark});
      previous = word;
      previousEnd = m.capturedStart() + word.size();
    }
  }
  block.setUserState(block.length() > kWholeBlock ? kAroundScreen : generation_);
  if (marks == block.layout()->formats()) return;
  // The paragraph is laid out again with its marks; its text stays as it is.
  marking_ = true;
  block.layout()->setFormats(marks);
  document_->markContentsDirty(block.position(), block.length());
  marking_ = false;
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
