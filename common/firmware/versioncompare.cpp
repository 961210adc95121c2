/*
 * Translates header numbers, family bits and unit kinds into the values and names that the
 * firmware choice works with. LegacyNameFits builds on LegacyFirmwareName.
 */
#include "versioncompare.h"

#include "hexcommentinfo.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace fw {

long long HexStrToInt(const std::string& text) {
  const size_t x = text.find('x');
  // An absent setting must count as 0, whereas kx::HexStrToInt would return -1 for an empty text.
  if (plat::Trim(x == std::string::npos ? text : text.substr(x + 1)).empty()) return 0;
  return kx::HexStrToInt(text);
}

std::string TargetFamilyNames(unsigned families) {
  std::string names;
  const char* const kNames[] = {"PIC16", "PIC18", "DSPIC"};
  for (int bit = 0; bit < 3; ++bit)
    if (families & (1u << bit)) names += (names.empty() ? "" : ", ") + std::string(kNames[bit]);
  return names;
}

std::string LegacyFirmwareName(int kind, bool newGeneration) {
  if (kind == kUnknownKind) return "";
  // For the older generation the mask drops the low five bits, so 0x65 becomes 0x60 and takes
  // "vixicd40.hex". A new-generation kind must match a case exactly.
  switch (newGeneration ? kind : kind & 0xE0) {
    case 0x00:
    case 0x80:
      return "vixicd.hex";
    case 0x20:
    case 0x40:
      return "vixicd20.hex";
    case 0x60:
    case 0xA0:
      return "vixicd40.hex";
    case 0xC0:
      return "vixicd64.hex";
    default:
      return "";
  }
}

bool LegacyNameFits(int kind, const std::string& fileName, bool newGeneration) {
  const std::string name = plat::UpperCase(plat::NameOf(fileName));
  // An unknown kind has no legacy name of its own, so these three images are accepted for it here.
  if (kind == kUnknownKind && (name == "VIXICD20.HEX" || name == "VIXICD.HEX" || name == "VIXICD40.HEX"))
    return true;
  const std::string legacy = LegacyFirmwareName(kind, newGeneration);
  return !legacy.empty() && name == plat::UpperCase(legacy);
}

}  // namespace fw
