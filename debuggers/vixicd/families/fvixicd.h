#pragma once
// The image of a packet-protocol unit's own firmware: loaded from an Intel
// HEX file, cut into 64-byte chunks and written into the unit's program
// memory through its firmware-reload commands or its bootloader, then read
// back.
#include <cstdint>
#include <string>

#include "icd_chip.h"

namespace icd {

class TFVixICD : public TFPIC {
 public:
  // Set: a PIC18-based unit (byte addresses, configuration at 0x300000);
  // clear: HEX byte addresses are twice the unit's word addresses and the
  // configuration word sits at byte address 0x400E.
  void SetPic18Image(bool on) { pic18_ = on; }
  bool Pic18Image() const { return pic18_; }

  bool VerifyAfterProgram() override { return false; }
  bool AddMemoryRecord(const memdata& block) override;
  uint32_t ToDeviceAddress(uint32_t address) const override { return pic18_ ? address : address / 2; }
  // Writes the image and reads it back (progress from the first to the
  // second percent); `verifyCanCancel` lets the host stop the reading.
  void Program(TProgressCallback progress, bool canCancel, bool verifyCanCancel, int programStart, int programEnd,
               int verifyStart, int verifyEnd, bool eraseFlag) override;

 private:
  void EraseUnitRom();
  void WriteChunks(TProgressCallback progress, bool canCancel, int start, double step);
  void VerifyChunks(TProgressCallback progress, bool canCancel, int start, double step);

  bool pic18_ = false;
};

}  // namespace icd
