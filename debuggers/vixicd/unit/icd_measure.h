#pragma once
// The small unit measurements that detection and the operation bodies
// share, and the erase and programming-supply steps built on them.
#include <cstdint>
#include <functional>

#include "icd_target.h"

namespace icd {

double TargetVddVolts();
bool TargetVddBelow4V();
// 32 / count * the factor of the unit's revision; a count of 0 raises.
double ClockFrequencyFromCount(uint8_t revision, uint32_t count);
double ClockFrequencyFixedFactor(uint32_t count);
// Erase commands for the memory selection bits (1 program, 2 data, 4
// configuration), each sent through `erase` (the erase kind of 0x43).
void EraseAreas(uint8_t areas, bool wholeChipOnly, const std::function<void(uint8_t)>& erase = CmdEraseTarget);
// Programming power for the unit's revision: 3 volts on the oldest units
// unless the target's own supply is checked and high enough.
void SelectProgrammingSupply(uint8_t revision, bool checkVdd);

}  // namespace icd
