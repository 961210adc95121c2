#pragma once
// The Intel HEX document of the IDE's editor area without its window: the
// file's data as a sparse table of cells (one program word or byte each,
// grouped by the compiler family the IDE has chosen), the grid's rows that
// hold data, cell edits, and the save that writes the cells back into the
// file's own records, keeping every other line as it was.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// How the file's bytes make cells.
struct CellLayout {
  int size = 1;         // bytes a cell
  int step = 1;         // cell addresses a cell
  bool halved = false;  // file byte addresses are halved
  int BytesPerRow() const { return size == 4 ? 32 : size == 2 ? 16 : 8; }
};
// By the IDE's family index: 0, 1 (12- and 14-bit) two-byte cells on halved
// addresses; 3, 4 (PIC18) two-byte cells at even addresses; 2, 5, 6, 7
// (PIC24 and the others) four-byte cells on halved addresses; -1 (no
// family) one byte a cell.
CellLayout LayoutOfFamily(int familyIndex);

// 64 consecutive cell addresses.
struct TcellBlock {
  uint32_t first = 0;
  std::array<uint32_t, 64> values{};
  std::array<bool, 64> present{};
};

// The blocks the file touches, sorted by address, never overlapping.
class TcellDataTable {
 public:
  void SetCell(uint32_t address, uint32_t value);
  uint32_t GetCell(uint32_t address) const;  // 0 where no block is
  uint32_t* CellRef(uint32_t address);       // nullptr where no block is
  bool HasCellData(uint32_t address) const;
  uint64_t CellSpan() const;  // last block's last address - first block's first
  const std::vector<TcellBlock>& Blocks() const { return blocks_; }

 private:
  const TcellBlock* Find(uint32_t address) const;
  std::vector<TcellBlock> blocks_;
};

class HexDocumentModel {
 public:
  explicit HexDocumentModel(CellLayout layout) : layout_(layout) {}

  // Reads the file's text into the table and builds the rows; false with
  // `error` naming the line when a data or address record cannot be read
  // (the table is then empty).
  bool Load(const std::string& text, std::string& error);
  // The file's text with every data record rewritten from the table
  // (uppercase digits, a new checksum); comment lines, other records and
  // ":" lines too short to read stay as they are.
  std::string SaveText(const std::string& fileText) const;

  const CellLayout& Layout() const { return layout_; }
  const TcellDataTable& Table() const { return table_; }
  bool Modified() const { return modified_; }
  void ClearModified() { modified_ = false; }

  // Grid: row 0 holds the headings; rows 1.. the rows that hold data;
  // column 0 the row's address, columns 1..8 its cells.
  static constexpr int kCells = 8;
  int RowCount() const { return int(rows_.size()) + 1; }
  std::string Heading(int column) const;
  std::string CellText(int row, int column) const;  // empty for a cell without data
  bool CellShown(int row, int column) const;
  // An edit of a shown cell: hexadecimal digits that fit the cell; false
  // (nothing changed) otherwise.
  bool SetCellText(int row, int column, const std::string& text);
  uint32_t CellAddress(int row, int column) const;

 private:
  void BuildRows();
  CellLayout layout_;
  TcellDataTable table_;
  std::vector<uint32_t> rows_;  // first cell address of each listed row
  bool modified_ = false;
};

// The document's file routines: Load reads the file, Save writes the
// rewritten text through a temporary file and a rename and clears the
// modified flag; false with `error` naming the file.
bool LoadHexDocument(HexDocumentModel& model, const std::string& path, std::string& error);
bool SaveHexDocument(HexDocumentModel& model, const std::string& path, std::string& error);

}  // namespace tools
