#pragma once
// TFPIC18: the chip class of the PIC18 core (family 3). Byte-addressed
// images, the data EEPROM at 0xF00000 in files, configuration bytes with
// temporary values while they are written, the processor-mode warning and
// switch before an erase, the code-protection-aware erase, and the debug
// session's breakpoints: three in hardware and data breakpoints kept in the
// executive's RAM, or software breakpoints patched into 64-byte rows.
#include "icd_debug.h"
#include "icd_getpic.h"

namespace icd {

class TFPIC18 : public TDebugCapable {
 public:
  TFPIC18();

  bool CheckConfigBits() override;
  void ApplyConfigBits() override;
  bool VerifyAfterProgram() override { return true; }
  void BeforeConfigWrite() override;
  void RestoreConfig() override;
  void BeforeWrite() override { EnterProgramMode(); }
  void BeforeRead(uint32_t) override { EnterProgramMode(); }
  void BeforeDataRead(uint32_t) override { EnterProgramMode(); }
  void EraseChip(bool eraseFlag) override;
  bool AddMemoryRecord(const memdata& block) override;
  int64_t ProgramWriteTimeoutMs() const override { return programMode == 1 ? 8000 : 5000; }
  void WriteStackRecord(const memdata& block) override;
  void LoadFinished() override;
  void BeforeProgramWrite() override { MergePendingProgram(false); }
  void EnterProgramMode() override;
  void ReadConfigFromTarget() override;
  void ReportMismatch(const memdata& expected, const memdata& read, uint8_t kind) override;
  void PrepareBlankAll() override { PrepareBlank("Blank", true, true); }
  void PrepareBlankProgram() override { PrepareBlank("Blank Program", true, false); }
  void PrepareBlankData() override { PrepareBlank("Blank EEPROM", false, true); }
  void DataRecordToFile(const memdata& block, memdata& out) override;

  // ---- debugging ----
  void StartDebug() override;
  int MaxBreakpoints() override;
  bool AddBreakpoint(uint32_t address, uint8_t kind, uint8_t passCount) override;
  bool RemoveBreakpoint(uint32_t address, uint8_t kind) override;
  // options: kind, enable (pass count), set, value.
  bool AddRamBreakpoint(uint32_t address, const uint8_t (&options)[4]) override;
  bool RemoveRamBreakpoint(uint32_t address, uint8_t set) override;
  void SetBreakMode(uint8_t mode) override;

  // Parts with J configuration (configuration words in program memory).
  bool IsJPart() const { return ChipName().find('J') != std::string::npos; }

 protected:
  uint32_t NoBreakpointAddress() const override { return chipRecord.ProgramWords() * 2; }

 private:
  uint32_t ConfigStart() const { return chipRecord.U32(kx::chip::kConfigLocation); }
  uint32_t ConfigBytes() const;
  uint8_t Algorithm() const { return chipRecord.U8(kx::chip::kProgramming); }
  bool KeepsByteOne() const;
  // The processor-mode warning before an erase ("Canceled by the user"
  // when the host's callback answers 1).
  void WarnOfProcessorMode();
  void PrepareBlank(const char* name, bool program, bool data);
  bool WriteCells(uint32_t address, const std::string& bytes);
  // Writes the 64-byte row holding `address` with `word` at the address,
  // reading it back up to 10 times; the 2 bytes that were there come back
  // in `old`. False when the row never read back as written.
  bool PatchRow(uint32_t address, const std::string& word, std::string& old, const char* logWhat);

  uint8_t keptByte1_ = 0, keptByte11_ = 0;
};

// The maker of TFPIC18 objects, registered for the PIC18 core.
ChipFactory Pic18Factory();

}  // namespace icd
