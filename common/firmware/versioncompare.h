#pragma once
// The rules that tie a unit's kind code (its revision byte, or the unit
// chosen by the user) to firmware: hexadecimal texts of the image headers,
// the family names, and the legacy file names of the older firmware.
#include <cstdint>
#include <string>

namespace fw {

// Kind codes that stand for "the revision is not known" / "Other".
constexpr int kUnknownKind = 0xFF;

// A hexadecimal text of an image header: what follows the first lower-case
// "x" (all of it without one), trimmed; 0 when that is empty, -1 when it
// holds anything but hexadecimal digits (so "0X1F" is -1).
long long HexStrToInt(const std::string& text);

// "PIC16, PIC18, DSPIC" for the header's family bits 1, 2 and 4.
std::string TargetFamilyNames(unsigned families);

// The legacy image a unit of `kind` takes ("vixicd.hex" ...); empty when
// none does.
std::string LegacyFirmwareName(int kind, bool newGeneration);
bool LegacyNameFits(int kind, const std::string& fileName, bool newGeneration);

// Codes E0 to FF mark a unit whose revision is not recorded.
inline bool RevisionKnown(int kind) { return kind < 0xE0; }
// Units that can run the Microchip MPLAB firmware.
inline bool MplabCapable(int kind) { return kind < 0x20; }

}  // namespace fw
