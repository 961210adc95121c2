#pragma once
// The target's data EEPROM as the Data EE window shows it: the contents of
// the last read and the ones before, read through the debug connection once
// a session (and again at Refresh), and cells written while halted. Cells
// are one byte, two on PIC24/dsPIC parts, all inside the image.
#include <cstdint>
#include <functional>
#include <vector>

#include "hex_grid.h"

namespace dbg {

class TDbgSession;

class TDataEeImage : public IHexGrid {
 public:
  explicit TDataEeImage(TDbgSession& session) : session_(session) {}

  // Sized from the session's part; nothing read yet.
  void ActivateSession();
  void SetEepromSize(int bytes);
  void SetCellWidth(int bytes) { cellWidth_ = bytes == 2 ? 2 : 1; }
  int Size() const { return int(image_.size()); }
  int CellWidth() const { return cellWidth_; }
  bool HasEeprom() const { return !image_.empty(); }
  const std::vector<uint8_t>& Bytes() const { return image_; }
  int32_t StartAddress() const { return start_; }
  bool SetWindowWidth(int pixels);
  // Reads unless read already in this session (or `force`); false when
  // there is no EEPROM or the driver refused (reported).
  bool ReadEeprom(bool force);

  // ---- IHexGrid
  int CellsPerRow() const override { return cellsPerRow_; }
  int RowCount() const override { return (CellCount() + cellsPerRow_ - 1) / cellsPerRow_; }
  int CellIndex(int row, int column) const override;
  uint32_t CellValue(int cell) const override { return Value(image_, cell); }
  int CellDigits() const override { return 2 * cellWidth_; }
  bool CellChanged(int cell) const override;
  bool CanEdit() const override;
  bool EditCell(int cell, uint32_t value) override;
  std::string RowAddressText(int row) const override;

  // The window repaints; the hourglass while a read runs.
  std::function<void()> Changed;
  std::function<void(bool busy)> BusyCursor;

 private:
  int CellCount() const { return Size() / cellWidth_; }
  uint32_t Value(const std::vector<uint8_t>& bytes, int cell) const;
  void Notify() {
    if (Changed) Changed();
  }

  TDbgSession& session_;
  std::vector<uint8_t> image_, previous_;
  int cellsPerRow_ = 8, cellWidth_ = 1;
  int32_t start_ = 0;
  bool read_ = false;
};

}  // namespace dbg
