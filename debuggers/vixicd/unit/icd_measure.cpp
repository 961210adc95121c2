// The unit readings that detection and the operation bodies share.
#include "icd_measure.h"

#include "icd_commands.h"
#include "icd_errors.h"
#include "icd_target.h"

namespace icd {

// Element 3 of the signal-state reply counts steps of 0.026195 V, so a reading of 191 is about
// 5.00 V.
double TargetVddVolts() { return CmdReportSignalStates()[3] * 0.026195; }

// The limit falls between readings 152 (3.98 V) and 153 (4.01 V).
bool TargetVddBelow4V() { return TargetVddVolts() < 4; }

namespace {
double FrequencyFromCount(uint32_t count, double factor) {
  if (count == 0)
    Raise<EICDException>(
        "Invalid clock value from the debugger. Debugger may not be properly communicating to the target. Check to "
        "make sure that the target is connected properly to the icd jack and the clock is running and match the "
        "clock fuse.");
  return 32.0 / double(count) * factor;
}
}  // namespace

double ClockFrequencyFromCount(uint8_t revision, uint32_t count) {
  static const double kFactors[8] = {3.68, 20, 20, 40, 3.68, 40, 64, 3.68};
  // The top three bits of the revision pick the factor, so the index stays within 0 to 7: revision
  // 0x25 gives 20, and a count of 32 then yields 20.
  return FrequencyFromCount(count, kFactors[revision >> 5]);
}

double ClockFrequencyFixedFactor(uint32_t count) { return FrequencyFromCount(count, 40); }

void EraseAreas(uint8_t areas, bool wholeChipOnly, const std::function<void(uint8_t)>& erase) {
  // Selection 7 sends the bulk erase first and, unless wholeChipOnly is set, the two single erases
  // after it.
  if ((areas & 7) == 7) erase(2);
  if ((areas & 1) && !wholeChipOnly) erase(0);
  if ((areas & 2) && !wholeChipOnly) erase(1);
}

void SelectProgrammingSupply(uint8_t revision, bool checkVdd) {
  if (checkVdd && !TargetVddBelow4V()) return CmdProgrammingVoltageOn(0);
  CmdProgrammingVoltageOn(revision < 0x20 ? 1 : 0);
}

}  // namespace icd
