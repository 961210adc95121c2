#pragma once
// TFPIC16: the chip class of the 12-bit core (family 0: PIC10, PIC12 and
// PIC16 baseline parts) and the 14-bit core (families 1 and 7: mid-range
// PIC12 and PIC16, and the MCP250XX). It fills in where a file's blocks go,
// the configuration word, the code-protection-aware erase, the band-gap
// calibration bits of four parts and the verification report.
//
// Debugging these parts (the executive, breakpoints, the calibration
// search) waits for the debug-capable layer: until it comes, TFPIC16 sits
// directly on TFPIC and no part is debug-capable.
#include "icd_getpic.h"

namespace icd {

class TFPIC16 : public TFPIC {
 public:
  TFPIC16();

  bool CheckConfigBits() override;
  void ApplyConfigBits() override;
  bool VerifyAfterProgram() override { return true; }
  void BeforeConfigWrite() override;
  void BeforeProgram() override { EnterProgramMode(); }
  void BeforeWrite() override { EnterProgramMode(); }
  void BeforeRead(uint32_t) override { EnterProgramMode(); }
  void BeforeDataRead(uint32_t) override { EnterProgramMode(); }
  void EraseChip(bool eraseFlag) override;
  bool AddMemoryRecord(const memdata& block) override;
  void EraseProgramMemory(uint32_t address, bool eraseFlag) override;
  void EraseDataMemory(uint32_t address, bool eraseFlag) override;
  void WriteProgramRecord(const memdata& block) override { WriteMemory(block, -1); }
  void WriteDataRecord(const memdata& block) override;
  void ReadProgramBlock(uint32_t address, uint32_t count, memdata& block) override {
    ReadMemory(address, count, block);
  }
  void ReadDataBlock(uint32_t address, uint32_t count, memdata& block) override;
  void ExitProgramMode() override;
  void LoadFinished() override;
  void AdjustRecordAddress(uint32_t& address) override;
  void BeforeProgramWrite() override { MergePendingProgram(true); }
  void SaveCalibration() override;
  void RestoreCalibration() override;
  void MaskConfigBits() override;
  void EnterProgramMode() override;
  uint32_t ToDeviceAddress(uint32_t address) const override { return address / 2; }
  uint32_t ToByteAddress(uint32_t address) const override { return address > 0x41FF ? address : address * 2; }
  void ReadConfigFromTarget() override;
  void ReportMismatch(const memdata& expected, const memdata& read, uint8_t kind) override;
  void PrepareBlankAll() override { PrepareBlank("Blank", true, true); }
  void PrepareBlankProgram() override { PrepareBlank("Blank Program", true, false); }
  void PrepareBlankData() override { PrepareBlank("Blank EEPROM", false, true); }
  uint16_t Checksum() override { return WordChecksum(); }
  void DataRecordToFile(const memdata& block, memdata& out) override;
  bool VerifyMaskedWord(const memdata& block, memdata& read, uint16_t mask) override;

  // The word address the target reads its configuration word at.
  uint32_t ConfigWordAddress() const;

 private:
  bool Is12Bit() const { return Family() == kx::kFamily12Bit; }
  bool HasBandGapBits() const;
  // The part's data EEPROM in the file: 0x4200 up to this address.
  uint32_t DataFileEnd() const;
  uint16_t ReadTargetConfigWord();
  void PrepareBlank(const char* name, bool program, bool data);
};

// The maker of TFPIC16 objects, registered for the 12- and 14-bit cores.
ChipFactory Pic16Factory();

}  // namespace icd
