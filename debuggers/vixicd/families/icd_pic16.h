#pragma once
// TFPIC16: the chip class of the 12-bit core (family 0: PIC10, PIC12 and
// PIC16 baseline parts) and the 14-bit core (families 1 and 7: mid-range
// PIC12 and PIC16, and the MCP250XX). It fills in where a file's blocks go,
// the configuration word, the code-protection-aware erase, the band-gap
// calibration bits of four parts, the verification report, and the debug
// session's breakpoints: one in hardware (the address a run goes to) or any
// number of software breakpoints written into program memory.
#include "icd_debug.h"
#include "icd_getpic.h"

namespace icd {

class TFPIC16 : public TDebugCapable {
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
  void DataRecordToFile(const memdata& block, memdata& out) override;
  bool VerifyMaskedWord(const memdata& block, memdata& read, uint16_t mask) override;

  // ---- debugging ----
  void StartDebug() override;
  int MaxBreakpoints() override;
  bool AddBreakpoint(uint32_t address, uint8_t option1, uint8_t option2) override;
  bool RemoveBreakpoint(uint32_t address, uint8_t option) override;
  void SetBreakMode(uint8_t mode) override;
  void MeasureCalibration(uint16_t& calibrationWord, double& frequency) override;

  // The word address the target reads its configuration word at.
  uint32_t ConfigWordAddress() const;

 protected:
  uint32_t NoBreakpointAddress() const override { return ExecutiveStart(); }

 private:
  bool Is12Bit() const { return Family() == kx::kFamily12Bit; }
  static bool Within(const memdata& block, uint32_t start, uint32_t end);
  bool HasBandGapBits() const;
  // The part's data EEPROM in the file: 0x4200 up to this address.
  uint32_t DataFileEnd() const;
  uint16_t ReadTargetConfigWord();
  void PrepareBlank(const char* name, bool program, bool data);
  // Writes the word (2 bytes) at a breakpoint's address through the
  // executive, as the whole write group of the part's algorithm; the word
  // that was there comes back.
  std::string ReplaceBreakpointWord(uint32_t address, const std::string& word);
};

// The maker of TFPIC16 objects, registered for the 12- and 14-bit cores.
ChipFactory Pic16Factory();

}  // namespace icd
