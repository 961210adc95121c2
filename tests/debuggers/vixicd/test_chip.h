#pragma once
// A minimal chip family for the sequence tests: word-addressed, every block
// to program memory, memory through WriteMemory and ReadMemory, programming
// mode through programming power and the access-mode command.
#include "icd_chip.h"

namespace dbgtest {

class TestChip : public icd::TFPIC {
 public:
  bool VerifyAfterProgram() override { return true; }
  bool AddMemoryRecord(const icd::memdata& block) override;
  uint32_t ToDeviceAddress(uint32_t address) const override { return address / 2; }
  uint32_t ToByteAddress(uint32_t address) const override { return address > 0x41FF ? address : address * 2; }
  void BeforeProgram() override { EnterProgramMode(); }
  void EraseChip(bool eraseFlag) override;
  void EnterProgramMode() override;
  void ExitProgramMode() override;
  void BeforeRead(uint32_t) override { EnterProgramMode(); }
  void WriteProgramRecord(const icd::memdata& block) override { WriteMemory(block, -1); }
  void ReadProgramBlock(uint32_t address, uint32_t count, icd::memdata& block) override {
    ReadMemory(address, count, block);
  }
  void ReportMismatch(const icd::memdata& expected, const icd::memdata& read, uint8_t kind) override;
  uint16_t Checksum() override { return WordChecksum(); }
};

// Registers TestChip as the maker of 12- and 14-bit chip objects while
// alive; the library's own class comes back afterwards.
struct TestChipFamily {
  TestChipFamily();
  ~TestChipFamily();
};

}  // namespace dbgtest
