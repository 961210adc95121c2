/*
 * Keeps the target's data EEPROM as two byte images, the current one and the one from before the
 * last read, and presents them as a grid of one- or two-byte cells. ActivateSession sizes both
 * images and marks them unread; ReadEeprom then fills the current one through the session's proxy,
 * and EditCell changes a cell there and sends it to the target. Cell numbers become byte offsets
 * by multiplying with the cell width.
 */
#include "data_ee_image.h"

#include <cstdio>

#include "dbg_session.h"

namespace dbg {

void TDataEeImage::ActivateSession() {
  const kx::TChipRecord& record = session_.chipRecord;
  // The record holds the size in units of 16 bytes: 16 there means 256 bytes.
  SetEepromSize(int(record.U16(kx::chip::kDataEeSize16)) * 16);
  SetCellWidth(session_.family == kx::kFamilyPic24 ? 2 : 1);
  start_ = int32_t(record.U16(kx::chip::kDataEeStart));
  read_ = false;
  Notify();
}

void TDataEeImage::SetEepromSize(int bytes) {
  const size_t size = size_t(bytes > 0 ? bytes : 0);
  image_.assign(size, 0);
  previous_.assign(size, 0);
  Notify();
}

bool TDataEeImage::SetWindowWidth(int pixels) {
  const int wanted = CellsPerRowFor(pixels);
  if (wanted == cellsPerRow_) return false;
  cellsPerRow_ = wanted;
  Notify();
  return true;
}

int TDataEeImage::CellIndex(int row, int column) const {
  if (row < 0 || column < 0 || column >= cellsPerRow_) return -1;
  const int cell = row * cellsPerRow_ + column;
  // The last row may be partly filled: with 20 cells, 8 to a row, row 2 column 4 would be cell 20,
  // so the answer is -1.
  return cell < CellCount() ? cell : -1;
}

uint32_t TDataEeImage::Value(const std::vector<uint8_t>& bytes, int cell) const {
  uint32_t value = 0;
  // The low byte comes first in the image, so going down from the top byte turns 34 12 into
  // 0x1234.
  for (int i = cellWidth_ - 1; i >= 0; --i) {
    const size_t at = size_t(cell * cellWidth_ + i);
    value = value << 8 | (at < bytes.size() ? bytes[at] : 0);
  }
  return value;
}

bool TDataEeImage::CellChanged(int cell) const {
  const size_t at = size_t(cell * cellWidth_);
  return at < image_.size() && image_[at] != previous_[at];
}

std::string TDataEeImage::RowAddressText(int row) const {
  char text[16];
  std::snprintf(text, sizeof text, "%02X", unsigned(row * cellsPerRow_) & 0xFFFFF);
  return std::string(text).substr(0, 3);
}

bool TDataEeImage::ReadEeprom(bool force) {
  TDbgProxy* proxy = session_.GetDbgProxy();
  if (!HasEeprom() || !proxy) return false;
  const TDbgSessionState state = session_.SessionState();
  session_.SetSessionState(dsBusy);
  bool result = true;
  if (force || !read_) {
    if (BusyCursor) BusyCursor(true);
    try {
      // Taken before the read overwrites image_, so that CellChanged has the earlier contents to
      // compare with.
      previous_ = image_;
      std::string err;
      if (proxy->ReadEeprom(true, uint16_t(start_), uint16_t(Size()), image_.data(), err)) {
        read_ = true;
        Notify();
      } else {
        session_.ReportError(err);
        result = false;
      }
    } catch (const TRequestUnloadException&) {
      result = false;
    }
    if (BusyCursor) BusyCursor(false);
  }
  // When the session has lost its proxy during the read, the saved state no longer applies and is
  // not put back.
  if (session_.GetDbgProxy()) session_.SetSessionState(state);
  return result;
}

bool TDataEeImage::CanEdit() const { return HasEeprom() && session_.SessionState() == dsHalted; }

bool TDataEeImage::EditCell(int cell, uint32_t value) {
  // The shift rejects values too wide for the cell: 0x100 for one byte, 0x10000 for two.
  if (!CanEdit() || cell < 0 || cell >= CellCount() || value >> (8 * cellWidth_) != 0) return false;
  uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
  for (int i = 0; i < cellWidth_; ++i) image_[size_t(cell * cellWidth_ + i)] = bytes[i];
  // The cell's own address, where the read found it.
  const uint16_t address = uint16_t(start_ + cell * cellWidth_);
  try {
    std::string err;
    TDbgProxy* proxy = session_.GetDbgProxy();
    if (!proxy) return false;
    if (!proxy->WriteEeprom(true, address, uint16_t(cellWidth_), bytes, err)) {
      session_.ReportError(err);
      return false;
    }
  } catch (const TRequestUnloadException&) {
    return false;
  }
  Notify();
  return true;
}

}  // namespace dbg
