#pragma once
// Tables of the RTF reader: row definitions (\trowd ... \cellx) and the
// cells filled while reading, turned into one QTextTable.
#include <QColor>
#include <QTextCursor>
#include <QTextFrameFormat>
#include <optional>
#include <vector>

class QTextTable;

namespace rtf {

// Twips in a screen pixel (at 96 pixels an inch).
constexpr double kTwipsPerPixel = 15;

struct Border {
  bool set = false;
  double width = 1;  // pixels
  QTextFrameFormat::BorderStyle style = QTextFrameFormat::BorderStyle_Solid;
  int color = 0;  // colour table index, 0 = automatic
};
enum Side { Left, Top, Right, Bottom };

struct CellDef {
  int right = 0;  // twips
  bool mergeFirst = false, mergeNext = false;
  bool vmergeFirst = false, vmergeNext = false;
  Border sides[4];
  int background = 0;
  int valign = 0;  // 0 top, 1 centre, 2 bottom
};

struct RowDef {
  std::vector<CellDef> cells;
  CellDef pending;  // the cell whose \cellx has not come yet
  int gap = 0;      // \trgaph, twips
  Border table[4];
};

// True for a table that goes on from the table just before it (a piece of
// a long table after the first).
bool ContinuesTable(const QTextTable& table);

// A long table becomes consecutive tables of at most kRowsPerTable rows,
// split only where no cell continues a vertical merge: the text engine lays
// out a table in one piece, each time a window shows or resizes it. Where
// two pieces meet, the line between them is drawn once, as the bottom
// border of the first.
class TableBuilder {
 public:
  static constexpr int kRowsPerTable = 256;
  bool Open() const { return table_ != nullptr; }
  bool InCell() const { return inCell_; }
  // Puts `cursor` into the current cell of the row defined by `row`
  // (making the table, its rows and columns as needed); entering a new
  // cell clears `needBlock`.
  void EnterCell(QTextCursor& cursor, bool& needBlock, const RowDef& row, const std::vector<QColor>& colors);
  void EndCell();
  void EndRow(const RowDef& def);
  // Applies merges, widths, borders and backgrounds and puts `cursor` into
  // the block after the table.
  void Close(QTextCursor& cursor, const std::vector<QColor>& colors);
  // A row asked for more columns than a table can have.
  bool ColumnsCut() const { return columnsCut_; }

 private:
  void FormatCells(const std::vector<QColor>& colors);
  void MergeCells();
  QTextTable* table_ = nullptr;
  int row_ = 0;
  int usedRows_ = 0;  // rows a cell was entered in; the table holds more while it grows
  int column_ = 0;
  bool inCell_ = false;
  bool columnsCut_ = false;
  std::vector<RowDef> rows_;
  // The last row of the piece before, while the table goes on in a new piece.
  std::optional<RowDef> pieceBefore_;
  double borderBefore_ = 0;  // the frame border of the table closed last
};

}  // namespace rtf
