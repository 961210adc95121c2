/*
 * Presents a run of consecutive QTextTable pieces as one table, with rows numbered from the top of
 * the first piece. The constructor collects the pieces and a running total of their rows, and the
 * row methods use that total to turn a table row into a piece and a row inside it. Column edits go
 * to every piece, so that the pieces keep equal columns. The totals are filled once, so row
 * numbers hold only until rows are inserted or removed.
 */
#include "rudmar_tables.h"

#include <algorithm>

#include "rtf_document.h"

namespace rudmar {

WholeTable::WholeTable(QTextTable* piece) : pieces_(rtf::TablePieces(piece)) {
  firstRows_.push_back(0);
  // Pieces of 300, 300 and 50 rows give 0, 300, 600, 650; the last entry is the row count.
  for (QTextTable* p : pieces_) firstRows_.push_back(firstRows_.back() + p->rows());
}

QTextTable* WholeTable::PieceAt(int position, int& firstRow) const {
  for (size_t i = 0; i < pieces_.size(); ++i) {
    if (position >= pieces_[i]->firstPosition() && position <= pieces_[i]->lastPosition()) {
      firstRow = firstRows_[i];
      return pieces_[i];
    }
  }
  return nullptr;
}

size_t WholeTable::PieceOfRow(int row) const {
  // Leaving out the first and last entries keeps the result a valid index. With 0, 300, 600, 650,
  // row 300 gives piece 1, and row 650 gives piece 2.
  const auto after = std::upper_bound(firstRows_.begin() + 1, firstRows_.end() - 1, row);
  return size_t(after - firstRows_.begin() - 1);
}

QTextTableCell WholeTable::CellAt(int row, int column) const {
  const size_t piece = PieceOfRow(row);
  return pieces_[piece]->cellAt(row - firstRows_[piece], column);
}

CellRange WholeTable::Selected(const QTextCursor& cursor) const {
  int firstRow = 0;
  QTextTable* piece = PieceAt(cursor.position(), firstRow);
  if (!piece) return {0, 0, 0, 0};
  CellRange r;
  cursor.selectedTableCells(&r.firstRow, &r.numRows, &r.firstColumn, &r.numColumns);
  // Qt gives -1 when no cells are selected; the cursor's own cell then stands in.
  if (r.firstRow < 0) {
    const QTextTableCell cell = piece->cellAt(cursor.position());
    r = {cell.row(), 1, cell.column(), 1};
  }
  r.firstRow += firstRow;
  return r;
}

QTextCursor WholeTable::Select(const QTextTableCell& first, const QTextTableCell& last) const {
  QTextCursor c = first.firstCursorPosition();
  c.setPosition(last.lastCursorPosition().position(), QTextCursor::KeepAnchor);
  return c;
}

void WholeTable::InsertColumns(int column, int count) {
  for (QTextTable* p : pieces_) p->insertColumns(column, count);
}

void WholeTable::InsertRows(int row, int count) {
  // Into the piece holding the row; after the last row, at the end of the last piece.
  const size_t piece = PieceOfRow(row);
  pieces_[piece]->insertRows(row - firstRows_[piece], count);
}

void WholeTable::SplitCell(int row, int column) {
  const size_t piece = PieceOfRow(row);
  const QTextTableCell cell = pieces_[piece]->cellAt(row - firstRows_[piece], column);
  pieces_[piece]->splitCell(cell.row(), cell.column(), 1, 1);
}

void WholeTable::RemoveColumns(int column, int count) {
  for (QTextTable* p : pieces_) p->removeColumns(column, count);
}

void WholeTable::RemoveRows(int row, int count) {
  // From the last piece, so that the positions of those before stay.
  for (size_t i = pieces_.size(); i-- > 0;) {
    // With pieces of 300 rows, removing 100 rows from 250 takes rows 0 to 49 of the second piece,
    // then 250 to 299 of the first.
    const int from = std::max(row, firstRows_[i]), to = std::min(row + count, firstRows_[i + 1]);
    if (from < to) pieces_[i]->removeRows(from - firstRows_[i], to - from);
  }
}

void WholeTable::Remove() { RemoveRows(0, Rows()); }

}  // namespace rudmar
