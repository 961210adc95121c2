#pragma once
// The older ICD's two images: TFMCICD reloads the unit's own firmware from
// an Intel HEX file, its switch code written last; TFMCTARGET programs a
// 14-bit target through the unit. Both take word addresses (HEX byte
// address / 2); their images keep the byte addresses until the generic
// sequences translate them, so that blocks that do not join are never
// taken for joining ones. No verification pass: the older link cannot read.
#include <cstdint>
#include <string>

#include "icd_chip.h"
#include "icd_frame.h"

namespace icd {

class THEXLoader;

class TFMCICD : public TFPIC {
 public:
  bool VerifyAfterProgram() override { return false; }
  bool AddMemoryRecord(const memdata& block) override;
  bool AddMemoryRecord(const memdata& block, const THEXLoader& reader) override;
  uint32_t ToDeviceAddress(uint32_t address) const override { return address / 2; }
  void Program(TProgressCallback progress, bool canCancel, bool verifyCanCancel, int programStart, int programEnd,
               int verifyStart, int verifyEnd, bool eraseFlag) override;

  // Word addresses, from the file's SWITCH_CODE_START and SWITCH_CODE_LENGTH.
  uint32_t switchCodeStart = 0;
  uint32_t switchCodeLength = 0;
};

class TFMCTARGET : public TFPIC {
 public:
  bool VerifyAfterProgram() override { return false; }
  bool AddMemoryRecord(const memdata& block) override;
  uint32_t ToDeviceAddress(uint32_t address) const override { return address / 2; }
  void EraseProgramMemory(uint32_t address, bool eraseFlag) override;
  void WriteProgramRecord(const memdata& block) override;
  void AfterConfigWrite() override;
  void EraseDataMemory(uint32_t address, bool eraseFlag) override;
  void WriteDataRecord(const memdata& block) override;
  void EndDataWrite() override;
  // True while a target program reload is started and not finished.
  bool ReloadOpen() const { return reloadOpen_; }

 private:
  bool reloadOpen_ = false;
};

// Wakes the older unit: its initialise command, and when that is not
// echoed a reset, the link speed and the command again (failures of the
// second attempt are ignored).
void McPrepareIcd();
// The body of the target download for the older unit: false with the text
// when the file cannot be loaded or the unit fails.
bool McDownloadToTarget(const std::string& fileName, uint8_t* debug, TProgressCallback progress, const ErrText& err);

}  // namespace icd
