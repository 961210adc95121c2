#pragma once
// A table as the user sees it: a long table is read as several tables of
// a few hundred rows that follow each other (rtf::TablePieces); the table
// actions work on all of them, rows numbered through the pieces.
#include <QTextCursor>
#include <QTextTable>
#include <vector>

namespace rudmar {

struct CellRange {
  int firstRow, numRows, firstColumn, numColumns;
};

class WholeTable {
 public:
  // The table `piece` belongs to.
  explicit WholeTable(QTextTable* piece);
  int Rows() const { return firstRows_.back(); }
  int Columns() const { return pieces_.front()->columns(); }
  QTextTableCell CellAt(int row, int column) const;
  // The cells the cursor selects, or its cell. (A selection from one piece
  // into another takes in whole pieces, as text: the text engine selects
  // cells within one table only.)
  CellRange Selected(const QTextCursor& cursor) const;
  // A cursor selecting from the first cell to the last, in the document's
  // order.
  QTextCursor Select(const QTextTableCell& first, const QTextTableCell& last) const;
  void InsertRows(int row, int count);
  void InsertColumns(int column, int count);
  void RemoveColumns(int column, int count);
  void RemoveRows(int row, int count);
  // Removes the table.
  void Remove();
  // Splits the merged cell at the row and column into single cells.
  void SplitCell(int row, int column);

 private:
  // The index of the piece holding `row` (the last piece for the row after the last).
  size_t PieceOfRow(int row) const;
  // The piece holding `position` (nullptr when none) and its first row.
  QTextTable* PieceAt(int position, int& firstRow) const;
  std::vector<QTextTable*> pieces_;
  std::vector<int> firstRows_;  // of each piece, then the number of rows
};

}  // namespace rudmar
