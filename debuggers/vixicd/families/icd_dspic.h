#pragma once
// Tfdspic: the chip class of the 24-bit cores (family 6: dsPIC30F,
// dsPIC33F, PIC24F and PIC24H). Instructions are 3 image bytes in 4 file
// addresses, the data EEPROM sits near the top of the file space, the
// configuration words are three bytes apart and verify under a mask, the
// chip is only bulk erased, data reads in debug mode go in 32-byte pieces,
// and the hardware breakpoint lives in the debug registers from 0xFD0004.
#include "icd_debug.h"
#include "icd_getpic.h"

namespace icd {

class Tfdspic : public TDebugCapable {
 public:
  Tfdspic();

  bool CheckConfigBits() override;
  void ApplyConfigBits() override;
  bool VerifyAfterProgram() override { return true; }
  void BeforeWrite() override { EnterProgramMode(); }
  void BeforeRead(uint32_t) override { EnterProgramMode(); }
  void BeforeDataRead(uint32_t) override { EnterProgramMode(); }
  void EraseChip(bool eraseFlag) override;
  // Separate erases are not used for this family.
  void EraseProgramMemory(uint32_t, bool) override {}
  void EraseDataMemory(uint32_t, bool) override {}
  bool AddMemoryRecord(const memdata& block) override;
  int64_t ProgramWriteTimeoutMs() const override { return programMode == 1 ? 8000 : 5000; }
  void WriteStackRecord(const memdata& block) override;
  void LoadFinished() override;
  void Verify(TProgressCallback progress, bool canCancel, int start, int end, bool verifyConfig,
              bool readFirst) override;
  void BeforeProgramWrite() override { MergePendingProgram(false); }
  void EnterProgramMode() override;
  uint32_t ToDeviceAddress(uint32_t address) const override { return address / 2; }
  uint32_t ToByteAddress(uint32_t address) const override;
  void ReadConfigFromTarget() override;
  void ReportMismatch(const memdata& expected, const memdata& read, uint8_t kind) override;
  void PrepareBlankAll() override { PrepareBlank("Blank", true, true); }
  void PrepareBlankProgram() override { PrepareBlank("Blank Program", true, false); }
  void PrepareBlankData() override { PrepareBlank("Blank EEPROM", false, true); }
  bool VerifyConfigRecord(const memdata& block, memdata& read) override;

  // ---- debugging ----
  memdata DebugReadData(uint32_t address, uint32_t count) override;
  void StartDebug() override;
  bool Run(uint32_t& address, uint8_t mode) override;
  int MaxBreakpoints() override { return breakMode == 1 ? -1 : breakMode == 0 ? 1 : 0; }
  bool AddBreakpoint(uint32_t address, uint8_t option1, uint8_t option2) override;
  bool RemoveBreakpoint(uint32_t address, uint8_t option) override;
  void SetBreakMode(uint8_t mode) override;

 protected:
  uint32_t NoBreakpointAddress() const override { return ExecutiveStart(); }

 private:
  bool Has(const char* part) const { return ChipName().find(part) != std::string::npos; }
  uint32_t ConfigStart() const { return chipRecord.U32(kx::chip::kConfigLocation); }
  uint8_t Algorithm() const { return chipRecord.U8(kx::chip::kProgramming); }
  void PrepareBlank(const char* name, bool program, bool data);
  // The four debug registers of the hardware breakpoint at `address`
  // (cleared when `set` is false).
  void WriteDebugRegisters(uint32_t address, bool set);
  // The instruction at `address` with its low two bytes replaced, in the
  // breakpoint's row (kept as the row's shadow copy) written to the target.
  void WriteRowWith(uint32_t address, const std::string& low);
  StoredMem& ShadowRow(uint32_t address);
};

// The maker of Tfdspic objects, registered for the 24-bit cores.
ChipFactory DspicFactory();

}  // namespace icd
