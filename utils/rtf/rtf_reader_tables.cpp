/*
 * Turns the cells and row definitions met while reading into QTextTables, filled through the
 * caller's cursor. EnterCell makes or grows the table and moves the cursor to the cell at row_ and
 * column_; EndCell and EndRow move that position on, and EndRow keeps the row's definition in
 * rows_. Formatting waits for Close, which trims spare rows, sets widths and borders, formats the
 * cells and merges them last. A table that gets too long is closed by EnterCell and goes on in a
 * new one carrying a mark, by which ContinuesTable and TablePieces find the pieces again.
 */
#include "rtf_reader_tables.h"

#include <QTextTable>
#include <algorithm>

namespace rtf {
namespace {

constexpr int kMaxColumns = 63;
constexpr int kRowsAtOnce = 1024;

// Index 0 and indexes outside the table give an invalid QColor, which callers take as no colour
// given.
QColor ColorAt(const std::vector<QColor>& colors, int index) {
  return index > 0 && index < static_cast<int>(colors.size()) ? colors[index] : QColor();
}

// A border brush only where the document names a colour.
QBrush BorderBrush(const Border& b, const std::vector<QColor>& colors) {
  QColor c = ColorAt(colors, b.color);
  return c.isValid() ? QBrush(c) : QBrush();
}

// One such cell is enough to hold back a split, since a span cannot reach from one QTextTable into
// another.
bool ContinuesVerticalMerge(const RowDef& row) {
  return std::any_of(row.cells.begin(), row.cells.end(), [](const CellDef& c) { return c.vmergeNext; });
}

// Marks a piece of a long table after the first.
constexpr int kContinuesTable = QTextFormat::UserProperty + 1;

bool Drawn(const Border& b) { return b.set && b.style != QTextFrameFormat::BorderStyle_None && b.width > 0; }

}  // namespace

// The mark alone does not decide: text put between the pieces later parts them, so the table must
// also directly follow another one. If the table before ends at 40, the empty paragraph is at 41
// and this one starts at 42, a distance of 2; one typed character makes it 3.
bool ContinuesTable(const QTextTable& table) {
  if (!table.format().boolProperty(kContinuesTable) || !table.parentFrame()) return false;
  const QList<QTextFrame*> frames = table.parentFrame()->childFrames();
  const qsizetype at = frames.indexOf(const_cast<QTextTable*>(&table));
  const auto* before = at > 0 ? qobject_cast<const QTextTable*>(frames[at - 1]) : nullptr;
  // Nothing between the two but the empty paragraph the text engine keeps
  // between two tables.
  return before && table.firstPosition() - before->lastPosition() <= 2;
}

// Any piece leads to the whole run, in document order. A null table gives a vector holding that
// null pointer, not an empty vector.
std::vector<QTextTable*> TablePieces(QTextTable* table) {
  if (!table || !table->parentFrame()) return {table};
  const QList<QTextFrame*> frames = table->parentFrame()->childFrames();
  // Going back needs no check before the cast, as ContinuesTable is true only when the frame
  // before is a table. Going forward, the next frame can be of another kind.
  qsizetype first = frames.indexOf(table), last = first;
  while (first > 0 && ContinuesTable(*static_cast<QTextTable*>(frames[first]))) --first;
  while (last + 1 < frames.size()) {
    auto* next = qobject_cast<QTextTable*>(frames[last + 1]);
    if (!next || !ContinuesTable(*next)) break;
    ++last;
  }
  std::vector<QTextTable*> pieces;
  for (qsizetype i = first; i <= last; ++i) pieces.push_back(static_cast<QTextTable*>(frames[i]));
  return pieces;
}

void TableBuilder::EnterCell(QTextCursor& cursor, bool& needBlock, const RowDef& row,
                             const std::vector<QColor>& colors) {
  std::optional<RowDef> before;
  // Splits only before the first cell of a row: after rows 0 to 255 the row with index 256 opens a
  // new piece. If that row continues a vertical merge, the test comes again at the next row, so a
  // piece can grow past the limit.
  if (table_ && !inCell_ && column_ == 0 && row_ >= kRowsPerTable && !ContinuesVerticalMerge(row)) {
    // Copied before Close empties rows_; FormatCells needs its borders for the first row of the
    // new piece. rows_ has entries here because row_ grows only in EndRow.
    before = rows_.back();
    Close(cursor, colors);
  }
  if (!table_) {
    QTextTableFormat format;
    format.setBorder(0);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(0);
    if (before) format.setProperty(kContinuesTable, true);
    // Assigned for every new table, so that an ordinary one drops the row left by an earlier
    // piece.
    pieceBefore_ = std::move(before);
    table_ = cursor.insertTable(1, 1, format);
    if (pieceBefore_) {
      // The empty paragraph the text engine keeps between two tables takes no room.
      QTextCursor between(table_->document()->findBlock(table_->firstPosition() - 1));
      QTextBlockFormat none;
      none.setLineHeight(0, QTextBlockFormat::FixedHeight);
      between.setBlockFormat(none);
    }
    row_ = column_ = 0;
    usedRows_ = 0;
    inCell_ = false;
    rows_.clear();
  }
  // Further calls within the same cell stop here and leave the cursor and needBlock as they are.
  if (inCell_) return;
  // The table grows by as many rows as it has, up to kRowsAtOnce: the text
  // engine rebuilds its whole grid after every change of the rows, so a row
  // at a time would make reading a long table take the square of its
  // length; and removing the rows left over at the end takes the square of
  // their number, so there must never be many.
  if (row_ >= table_->rows())
    table_->appendRows(std::max(row_ + 1 - table_->rows(), std::min(table_->rows(), kRowsAtOnce)));
  // Rows in use, as opposed to rows made: entering row 4 grows the table from 4 rows to 8 while
  // this becomes 5, and Close removes the other 3.
  usedRows_ = std::max(usedRows_, row_ + 1);
  // Cells after the 63rd all land in column 62, where their text follows what the cell already
  // holds.
  if (column_ >= kMaxColumns) {
    columnsCut_ = true;
    column_ = kMaxColumns - 1;
  }
  if (column_ >= table_->columns()) table_->appendColumns(column_ + 1 - table_->columns());
  cursor = table_->cellAt(row_, column_).lastCursorPosition();
  needBlock = false;
  inCell_ = true;
}

void TableBuilder::EndCell() {
  inCell_ = false;
  ++column_;
}

// Keeps rows_[i] as the definition of table row i, which FormatCells and MergeCells rely on. The
// definition in force at the end of the row counts, not the one EnterCell was given.
void TableBuilder::EndRow(const RowDef& def) {
  if (!table_) return;
  rows_.resize(row_ + 1);
  rows_[row_] = def;
  inCell_ = false;
  column_ = 0;
  ++row_;
}

void TableBuilder::Close(QTextCursor& cursor, const std::vector<QColor>& colors) {
  if (!table_) return;
  if (usedRows_ > 0 && table_->rows() > usedRows_) table_->removeRows(usedRows_, table_->rows() - usedRows_);
  QTextTableFormat format = table_->format();
  // The row with most cells gives the widths, the first one if several tie.
  const RowDef* widest = nullptr;
  for (const RowDef& r : rows_) {
    if (!widest || r.cells.size() > widest->cells.size()) widest = &r;
  }
  if (widest && !widest->cells.empty()) {
    QList<QTextLength> widths;
    int left = 0;
    // Definitions hold right edges, so a width is the distance from the furthest edge so far:
    // edges 1500 and 4500 give 100 and 200 pixels. An edge that does not advance gives one twip
    // instead of a negative width.
    for (const CellDef& c : widest->cells) {
      widths.append(QTextLength(QTextLength::FixedLength, std::max(1, c.right - left) / kTwipsPerPixel));
      left = std::max(left, c.right);
    }
    while (widths.size() < table_->columns()) widths.append(QTextLength());
    // A definition can name more cells than were ever entered; their widths are dropped.
    widths.resize(table_->columns());
    format.setColumnWidthConstraints(widths);
  }
  if (!rows_.empty()) {
    const RowDef& first = rows_.front();
    format.setCellPadding(first.gap / kTwipsPerPixel);
    // The top border stands for all four sides, because a table format holds a single frame
    // border.
    const Border& top = first.table[Top];
    if (top.set && top.style != QTextFrameFormat::BorderStyle_None) {
      format.setBorder(top.width);
      format.setBorderStyle(top.style);
      QBrush brush = BorderBrush(top, colors);
      if (brush.style() != Qt::NoBrush) format.setBorderBrush(brush);
    }
  }
  // A piece after the first takes up the frame borders of both pieces: its
  // first row follows the row before as in one table.
  if (pieceBefore_) format.setTopMargin(-(borderBefore_ + format.border()));
  // Set only after the margin above has used the value of the piece before.
  borderBefore_ = format.border();
  table_->setFormat(format);
  // Must come before MergeCells: after a merge cellAt gives the spanning cell for each place it
  // covers, and the covered cells' formats would overwrite its own.
  FormatCells(colors);
  MergeCells();
  cursor = table_->lastCursorPosition();
  cursor.movePosition(QTextCursor::NextBlock);
  table_ = nullptr;
  rows_.clear();
}

void TableBuilder::FormatCells(const std::vector<QColor>& colors) {
  // A row that never reached EndRow has no definition and stays unformatted.
  int rows = std::min<int>(table_->rows(), rows_.size());
  for (int r = 0; r < rows; ++r) {
    const std::vector<CellDef>& defs = rows_[r].cells;
    int columns = std::min<int>(table_->columns(), defs.size());
    for (int c = 0; c < columns; ++c) {
      const CellDef& d = defs[c];
      QTextTableCell cell = table_->cellAt(r, c);
      QTextTableCellFormat f = cell.format().toTableCellFormat();
      // The line where the piece before ends is its bottom border (its
      // cell's, or its table's): none above the first row here.
      const bool joined = r == 0 && pieceBefore_ &&
                          (Drawn(pieceBefore_->table[Top]) || (c < static_cast<int>(pieceBefore_->cells.size()) &&
                                                               Drawn(pieceBefore_->cells[size_t(c)].sides[Bottom])));
      if (joined) f.setTopBorder(0), f.setTopBorderStyle(QTextFrameFormat::BorderStyle_None);
      for (int side = Left; side <= Bottom; ++side) {
        const Border& b = d.sides[side];
        // An unset side gets no property at all, which differs from style none, stored below as
        // width 0.
        if (!b.set || (side == Top && joined)) continue;
        double width = b.style == QTextFrameFormat::BorderStyle_None ? 0 : b.width;
        QTextFrameFormat::BorderStyle style = b.style;
        QBrush brush = BorderBrush(b, colors);
        bool colored = brush.style() != Qt::NoBrush;
        switch (side) {
          case Left:
            f.setLeftBorder(width), f.setLeftBorderStyle(style);
            if (colored) f.setLeftBorderBrush(brush);
            break;
          case Top:
            f.setTopBorder(width), f.setTopBorderStyle(style);
            if (colored) f.setTopBorderBrush(brush);
            break;
          case Right:
            f.setRightBorder(width), f.setRightBorderStyle(style);
            if (colored) f.setRightBorderBrush(brush);
            break;
          default:
            f.setBottomBorder(width), f.setBottomBorderStyle(style);
            if (colored) f.setBottomBorderBrush(brush);
            break;
        }
      }
      QColor background = ColorAt(colors, d.background);
      if (background.isValid()) f.setBackground(background);
      if (d.valign == 1) f.setVerticalAlignment(QTextCharFormat::AlignMiddle);
      if (d.valign == 2) f.setVerticalAlignment(QTextCharFormat::AlignBottom);
      cell.setFormat(f);
    }
  }
}

void TableBuilder::MergeCells() {
  int rows = std::min<int>(table_->rows(), rows_.size());
  for (int r = 0; r < rows; ++r) {
    const std::vector<CellDef>& defs = rows_[r].cells;
    int columns = std::min<int>(table_->columns(), defs.size());
    for (int c = 0; c < columns; ++c) {
      // Only the first cell of a merge acts, by looking ahead; the cells it takes in are passed
      // over.
      if (defs[c].mergeNext || defs[c].vmergeNext) continue;
      int columnSpan = 1;
      if (defs[c].mergeFirst) {
        while (c + columnSpan < columns && defs[c + columnSpan].mergeNext) ++columnSpan;
      }
      int rowSpan = 1;
      // Rows are followed in the first cell's column only, and a row too short to have that column
      // ends the span.
      if (defs[c].vmergeFirst) {
        while (r + rowSpan < rows && c < static_cast<int>(rows_[r + rowSpan].cells.size()) &&
               rows_[r + rowSpan].cells[c].vmergeNext)
          ++rowSpan;
      }
      if (rowSpan > 1 || columnSpan > 1) table_->mergeCells(r, c, rowSpan, columnSpan);
    }
  }
}

}  // namespace rtf
