#pragma once
// What the unit layer learns of the attached unit itself.
#include <cstdint>
#include <string>

namespace icd {

struct UnitFacts {
  // Kept by the firmware-version command.
  uint8_t firmwareMajor = 0;
  uint8_t firmwareMinor = 0;
  // The firmware version as the host reads it.
  std::string firmwareVersion = "Unknown";
};

// The facts of the attached unit, created on first use and never destroyed.
UnitFacts& Unit();
// Forgets them (the library's stop).
void ResetUnitFacts();

}  // namespace icd
