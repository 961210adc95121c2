#pragma once
// The image of a debugger unit's own firmware: loaded from an Intel HEX
// file, cut into 64-byte chunks and written into the unit's program memory
// through its firmware-reload commands or its bootloader, then read back.
#include <cstdint>
#include <string>
#include <vector>

#include "dbg_api.h"
#include "icd_commands.h"

namespace icd {

class TFVixICD {
 public:
  // Set: a PIC18-based unit (byte addresses, configuration at 0x300000);
  // clear: HEX byte addresses are twice the unit's word addresses and the
  // configuration word sits at byte address 0x400E.
  void SetPic18Image(bool on) { pic18_ = on; }
  bool Pic18Image() const { return pic18_; }
  // Loads a firmware file; "" or the reason it could not be loaded.
  std::string LoadHexFile(const std::string& fileName);
  const std::string& ImageName() const { return imageName_; }
  // The chunks to write, in unit addresses, once ProgramChip has prepared them.
  const MemoryList& ProgramList() const { return program_; }
  // Writes the image and verifies it (progress from 0 to 100 percent).
  void ProgramChip(TProgressCallback progress, bool canCancel, bool verifyCanCancel);

 private:
  void AddMemoryRecord(const memdata& block);
  uint32_t ToDeviceAddress(uint32_t address) const { return pic18_ ? address : address / 2; }
  void PrepareChunks();
  void EraseUnitRom();
  void WriteChunks(TProgressCallback progress, bool canCancel, int start, double step);
  void VerifyChunks(TProgressCallback progress, bool canCancel, int start, double step);

  bool pic18_ = false;
  bool prepared_ = false;
  MemoryList program_;
  std::string imageName_;
};

}  // namespace icd
