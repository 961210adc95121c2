#pragma once
// The IDE's image of the target's data memory, as the RAM window shows it
// and every other debug window reads it: the values of the last full read
// and the ones before it (for the change colouring), the driver's flags of
// real (not aliased) memory, and the watch cache that serves the watch
// library's reads during an evaluation in 16-byte chunks.
//
// The watch cache keeps each byte as the target gave it (`fetched`), apart
// from the byte an evaluation may write through the pointer it was handed,
// so that an evaluation's write-back touches only the bytes it changed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hex_grid.h"

namespace plat {
class IniFile;
}

namespace dbg {

class IDebugSession;

class TRamImage : public IHexGrid {
 public:
  // Memory planes of RamByte.
  enum Plane : int { kImage = 0, kPrevious = 1, kValid = 2, kWatchState = 3, kWatchCache = 4, kFetched = 5 };
  static constexpr int kChunk = 16;

  explicit TRamImage(IDebugSession& session) : session_(session) {}

  // ---- size and layout
  // The highest data address; every array gets last + 1 entries.
  void SetRamSize(int32_t lastAddress);
  int32_t LastAddress() const { return last_; }
  int Size() const { return int(image_.size()); }
  int BytesPerRow() const { return bytesPerRow_; }
  // The width switch: true when the row width changed.
  bool SetWindowWidth(int pixels);
  // The address of a byte cell (row and column from 0), -1 past the end.
  int CellAddress(int row, int column) const;

  // ---- IHexGrid
  int CellsPerRow() const override { return bytesPerRow_; }
  int RowCount() const override { return (Size() + bytesPerRow_ - 1) / bytesPerRow_; }
  int CellIndex(int row, int column) const override { return CellAddress(row, column); }
  bool CellShown(int cell) const override { return cell >= 0 && Valid(cell); }
  uint32_t CellValue(int cell) const override { return Byte(cell, kImage); }
  bool CellChanged(int cell) const override { return Differs(cell); }
  bool EditCell(int cell, uint32_t value) override { return value <= 0xFF && EditByte(cell, uint8_t(value)); }

  // ---- the session
  // Asks the driver which addresses are real memory; false (reported) when
  // it cannot say, and quietly at the end of a session.
  bool ActivateSession();
  void DeactivateSession() { cacheCurrent_ = false; }
  // A full read unless the cache is current (or `force`); false when the
  // driver refused (reported).
  bool ReadAllRam(bool force);
  // After a run, step or register edit: the next refresh and every next
  // evaluation read the target again.
  void InvalidateRamCache();
  bool IsRamCacheStale() const { return !cacheCurrent_; }
  // The window's refresh after a stop: a read when "Auto Read" is on.
  void Refresh();
  bool autoRead = true;

  // A byte of a plane; nullptr outside the arrays or for another plane.
  uint8_t* RamByte(int address, int plane);
  uint8_t Byte(int address, int plane) const;
  bool Valid(int address) const { return Byte(address, kValid) != 0; }
  bool Differs(int address) const { return Byte(address, kImage) != Byte(address, kPrevious); }

  // ---- evaluations
  void BeginWatchReads() {}
  // Bytes handed to an evaluation go into the image, coloured as changed
  // when the evaluation changed them.
  void MergeWatchReads();
  // An evaluation whose changes are not kept: every cached byte is the
  // target's again.
  void DiscardWatchWrites();
  // The watch library's read callback (TReadRamCallback); `userData` is the
  // image.
  static bool ReadMemoryForWatch(void* userData, uint16_t address, uint16_t count, uint8_t** data);

  // ---- editing
  bool CanEdit() const override;
  // A byte typed into the grid: into the image and the watch cache and to
  // the target; false when refused or the driver failed (reported).
  bool EditByte(int address, uint8_t value);

  void LoadSettings(const plat::IniFile& ini);
  void SaveSettings(plat::IniFile& ini) const;

  // The window repaints.
  std::function<void()> Changed;
  // The hourglass while a full read runs.
  std::function<void(bool busy)> BusyCursor;
  // After an edit the windows showing the target's values read it again.
  std::function<void()> ValuesStale;

 private:
  bool FetchChunk(int start, int end);
  void Notify() {
    if (Changed) Changed();
  }

  IDebugSession& session_;
  int32_t last_ = -1;
  int bytesPerRow_ = 8;
  bool cacheCurrent_ = false;
  std::vector<uint8_t> image_, previous_, valid_, watchState_, watchCache_, fetched_;
};

}  // namespace dbg
