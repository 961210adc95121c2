/*
 * Writes the labels around a hex grid: with 8 cells a row, row 2 starts at cell 16 and reads
 * "010", and column 3 reads "3/B".
 */
#include "hex_grid.h"

#include <cstdio>

namespace dbg {

std::string IHexGrid::RowAddressText(int row) const {
  char text[16];
  std::snprintf(text, sizeof text, "%03X", unsigned(row * CellsPerRow()) & 0xFFFFF);
  return text;
}

std::string IHexGrid::ColumnHeading(int column) const {
  static const char digits[] = "0123456789ABCDEF";
  const int perRow = CellsPerRow();
  if (column < 0 || column >= perRow) return "";
  if (perRow == 16) return std::string(1, digits[column]);
  return std::string(1, digits[column]) + "/" + digits[column + 8];
}

}  // namespace dbg
