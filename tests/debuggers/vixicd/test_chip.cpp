/*
 * Stands in for the library's Pic16 chip class: blocks with flag 0 are queued in programImage,
 * erase and programming mode go straight to target commands, and differing words go to the shared
 * verification results.
 */
#include "test_chip.h"

#include "icd_getpic.h"
#include "icd_pic16.h"
#include "icd_results.h"
#include "icd_target.h"

namespace dbgtest {

bool TestChip::AddMemoryRecord(const icd::memdata& block) {
  if (block.flag != 0) return false;
  programImage.push_back({block.address, block.data});
  return true;
}

void TestChip::EraseChip(bool eraseFlag) {
  if (eraseMode == 0 && eraseFlag) icd::CmdEraseTarget(2);
}

void TestChip::EnterProgramMode() {
  icd::CmdProgrammingVoltageOn(0);
  icd::CmdSetTargetRomAccess(Family(), chipRecord.U8(kx::chip::kProgramming), programMode);
}

void TestChip::ExitProgramMode() { icd::CmdProgrammingVoltageOff(); }

void TestChip::ReportMismatch(const icd::memdata& expected, const icd::memdata& read, uint8_t) {
  // Low byte first: 0x34, 0x12 gives 0x1234. The casts keep a signed char from sign-extending over
  // the high byte.
  auto word = [](const std::string& d, size_t i) { return uint8_t(d[i]) | uint8_t(d[i + 1]) << 8; };
  for (size_t i = 0; i + 1 < expected.data.size(); i += 2)
    if (word(expected.data, i) != word(read.data, i))
      icd::VerificationResultsInstance().AddProblem(expected.address + uint32_t(i / 2), word(expected.data, i), 2,
                                                    word(read.data, i));
}

TestChipFamily::TestChipFamily() {
  icd::RegisterChipFamily(icd::ChipClass::Pic16, [] { return std::make_unique<TestChip>(); });
}

// Puts back Pic16Factory, not whatever was registered before, so nested guards do not restore each
// other.
TestChipFamily::~TestChipFamily() { icd::RegisterChipFamily(icd::ChipClass::Pic16, icd::Pic16Factory()); }

}  // namespace dbgtest
