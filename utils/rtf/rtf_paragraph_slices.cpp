// Paragraphs with a very long unbreakable run, held as consecutive blocks.
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <vector>

#include "rtf_document.h"

namespace rtf {
namespace {

// The longest run without a line break opportunity a block holds: far more
// than any line shows, so only such a run is ever cut.
constexpr int kLongestRun = 16384;
// A slice's paragraph (numbered within the document) and its place in it.
constexpr int kSliceOfParagraph = QTextFormat::UserProperty + 2;
constexpr int kSliceNumber = QTextFormat::UserProperty + 3;

// Where the slices after the first start: within every run longer than
// kLongestRun between two line break opportunities, every kLongestRun
// characters (moved back to the start of a character).
std::vector<int> SliceStarts(const QString& text) {
  std::vector<int> starts;
  if (text.size() <= kLongestRun) return starts;
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
  int runStart = 0;
  for (int at = int(breaks.toNextBoundary()); at >= 0; at = int(breaks.toNextBoundary())) {
    while (at - runStart > kLongestRun) {
      characters.setPosition(runStart + kLongestRun);
      int cut = characters.isAtBoundary() ? runStart + kLongestRun : int(characters.toPreviousBoundary());
      if (cut <= runStart) cut = runStart + kLongestRun;  // one character of thousands of marks
      starts.push_back(cut);
      runStart = cut;
    }
    runStart = at;
  }
  return starts;
}

bool IsSlice(const QTextBlockFormat& f) { return f.hasProperty(kSliceNumber); }

// Both blocks in one frame, and within a table in one cell.
bool InSameText(const QTextBlock& a, const QTextBlock& b) {
  const QTextCursor at(b);
  if (QTextCursor(a).currentFrame() != at.currentFrame()) return false;
  const QTextTable* table = at.currentTable();
  return !table || table->cellAt(a.position()) == table->cellAt(b.position());
}

// Cuts `block` into slices; `paragraph` tells its slices from others.
void Split(const QTextBlock& block, int paragraph) {
  const std::vector<int> starts = SliceStarts(block.text());
  if (starts.empty()) return;
  QTextBlockFormat first = block.blockFormat();
  // The slices after the first go on where the one before ends: no space,
  // indent, page break or list mark of their own, at the list's indent.
  QTextBlockFormat rest = first;
  for (int p : {QTextFormat::BlockTopMargin, QTextFormat::TextIndent, QTextFormat::PageBreakPolicy,
                QTextFormat::ObjectIndex})
    rest.clearProperty(p);
  if (const QTextList* list = block.textList()) rest.setIndent(rest.indent() + list->format().indent());
  rest.setProperty(kSliceOfParagraph, paragraph);
  QTextCursor cursor(block);
  // From the last slice back: the positions before stay as they are.
  for (size_t i = starts.size(); i-- > 0;) {
    QTextBlockFormat slice = rest;
    slice.setProperty(kSliceNumber, int(i) + 1);
    if (i + 1 < starts.size()) slice.clearProperty(QTextFormat::BlockBottomMargin);
    cursor.setPosition(block.position() + starts[i]);
    cursor.insertBlock(slice, cursor.charFormat());
  }
  first.clearProperty(QTextFormat::BlockBottomMargin);
  first.setProperty(kSliceOfParagraph, paragraph);
  first.setProperty(kSliceNumber, 0);
  cursor.setPosition(block.position());
  cursor.setBlockFormat(first);
}

}  // namespace

void SplitLongParagraphs(QTextDocument& doc) {
  // Holding a paragraph in slices is no step to undo.
  const bool undo = doc.isUndoRedoEnabled();
  if (undo) doc.setUndoRedoEnabled(false);
  int paragraph = 0;
  // A block cut stays the first slice; the slices after it are short
  // enough to be passed over.
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    if (b.length() > kLongestRun) Split(b, ++paragraph);
  if (undo) doc.setUndoRedoEnabled(true);
}

bool ContinuesParagraph(const QTextBlock& block) {
  const QTextBlockFormat slice = block.blockFormat();
  if (!block.isValid() || !IsSlice(slice) || slice.intProperty(kSliceNumber) == 0) return false;
  const QTextBlock before = block.previous();
  if (!before.isValid() || !InSameText(before, block)) return false;
  // Enter within a slice leaves two blocks of its number: the second starts
  // a paragraph. Whatever else comes before a slice (another paragraph
  // joined to its start) is the paragraph it goes on.
  const QTextBlockFormat f = before.blockFormat();
  return !(IsSlice(f) && f.intProperty(kSliceOfParagraph) == slice.intProperty(kSliceOfParagraph) &&
           f.intProperty(kSliceNumber) >= slice.intProperty(kSliceNumber));
}

QTextBlock LastSlice(QTextBlock block) {
  while (ContinuesParagraph(block.next())) block = block.next();
  return block;
}

void JoinParagraphSlices(QTextDocument& doc) {
  QTextCursor cursor(&doc);
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    if (!ContinuesParagraph(b.next())) continue;
    QTextBlockFormat whole = b.blockFormat();
    const QTextBlockFormat last = LastSlice(b).blockFormat();
    whole.clearProperty(kSliceOfParagraph);
    whole.clearProperty(kSliceNumber);
    if (last.hasProperty(QTextFormat::BlockBottomMargin)) whole.setBottomMargin(last.bottomMargin());
    else whole.clearProperty(QTextFormat::BlockBottomMargin);
    while (ContinuesParagraph(b.next())) {
      cursor.setPosition(b.next().position());
      cursor.deletePreviousChar();
    }
    cursor.setPosition(b.position());
    cursor.setBlockFormat(whole);
  }
}

}  // namespace rtf
