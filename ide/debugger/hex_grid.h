#pragma once
// A memory image as a grid of hexadecimal cells, eight or sixteen to a row
// by the window's width: what the RAM and Data EE windows share.
#include <cstdint>
#include <string>

namespace dbg {

class IHexGrid {
 public:
  static constexpr int kWideWidth = 435;  // 16 cells a row from this window width on

  virtual ~IHexGrid() = default;
  virtual int CellsPerRow() const = 0;
  // Data rows (the grid adds its heading row).
  virtual int RowCount() const = 0;
  // The cell of a row and column (both from 0), -1 outside the image.
  virtual int CellIndex(int row, int column) const = 0;
  // A cell that is no memory of the part shows nothing.
  virtual bool CellShown(int cell) const { return cell >= 0; }
  virtual uint32_t CellValue(int cell) const = 0;
  virtual int CellDigits() const { return 2; }
  // Red when the last read changed it, else blue.
  virtual bool CellChanged(int cell) const = 0;
  virtual bool CanEdit() const = 0;
  // A value typed into a cell; false when refused or the driver failed.
  virtual bool EditCell(int cell, uint32_t value) = 0;

  // "000", "008" ...: a row's first cell as at least three digits.
  virtual std::string RowAddressText(int row) const;
  // "0/8" ... "7/F" for 8 cells a row, "0" ... "F" for 16.
  std::string ColumnHeading(int column) const;
  static int CellsPerRowFor(int pixels) { return pixels >= kWideWidth ? 16 : 8; }
};

}  // namespace dbg
