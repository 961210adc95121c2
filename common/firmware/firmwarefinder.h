#pragma once
// Finding and judging the firmware images of the debugger units.
#include <cstdint>
#include <string>

namespace fw {

// Target family bits of a unit's firmware.
enum : uint8_t { kFamilyPic16 = 0x02, kFamilyPic18 = 0x04, kFamilyDsPic = 0x10 };

// " for PIC16 PIC18 DSPIC" for the family bits present; empty when none is.
std::string SupportedTargetsText(uint8_t families);

}  // namespace fw
