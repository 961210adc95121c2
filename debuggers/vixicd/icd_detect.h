#pragma once
// Target detection: the chip object of the part on the target board, taken
// from the part name the host forced or from the device ids of the
// families the unit's firmware supports; the bodies of the detection
// exports; and the small unit measurements they share.
#include <cstdint>
#include <string>

#include "icd_frame.h"

namespace icd {

class TFPIC;

// The chip found, or none with the reason in `err`. Programming power is
// off afterwards unless `keepPower`.
TFPIC* DetectTargetChip(bool keepPower, const ErrText& err);
TFPIC* CurrentTargetChip();

bool TestTargetBody(uint8_t* name, int32_t nameCapacity, const ErrText& err);
bool GetTargetNameBody(uint8_t* name, int32_t nameCapacity, bool keepPower, const ErrText& err);
bool ForceTargetChipBody(const std::string& partName, const ErrText& err);
bool SetJSeriesEntryBody(bool enable);
bool GetSupportedTargetsBody(uint8_t* families, uint8_t* raw, const ErrText& err);
bool ReadDeviceIdsBody(uint8_t families, uint8_t* text, int32_t textCapacity, const ErrText& err);

// ---- unit measurements ----
double TargetVddVolts();
bool TargetVddBelow4V();
// 32 / count * the factor of the unit's revision; a count of 0 raises.
double ClockFrequencyFromCount(uint8_t revision, uint32_t count);
double ClockFrequencyFixedFactor(uint32_t count);
// Erase commands for the memory selection bits (1 program, 2 data, 4 configuration).
void EraseAreas(uint8_t areas, bool wholeChipOnly);
// Programming power for the unit's revision: 3 volts on the oldest units
// unless the target's own supply is checked and high enough.
void SelectProgrammingSupply(uint8_t revision, bool checkVdd);

}  // namespace icd
