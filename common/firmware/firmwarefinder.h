#pragma once
// Finding and judging the firmware images of the debugger units: which
// files of the firmware folder (plain ".hex" images and the ".hex" members
// of ".fw" archives) are for which unit and target families, what they are
// called and which is newest.
//
// An image describes itself in its comment header's settings
// FIRMWARE_MAJOR, FIRMWARE_MINOR, FIRMWARE_TYPES (the unit kinds) and
// TARGET_TYPES (family bits 1 PIC16, 2 PIC18, 4 dsPIC); older images are
// known by their file names alone.
#include <cstdint>
#include <string>
#include <vector>

namespace fw {

// Target family bits of a unit's firmware, as the driver reports them.
enum : uint8_t { kFamilyPic16 = 0x02, kFamilyPic18 = 0x04, kFamilyDsPic = 0x10 };
constexpr uint16_t kAllFamilies = 0xFFFF;

// " for PIC16 PIC18 DSPIC" for the family bits present; empty when none is.
std::string SupportedTargetsText(uint8_t families);

// Whether a comma-separated list of hexadecimal kind codes holds `kind`.
bool ListsKind(const std::string& typeList, int kind);

struct TFirmwareInfo {
  bool IsMakerImage = false;
  std::string VersionText;  // "02.15"
  std::string Description;
  uint16_t Families = 0;    // header family bits
  std::string TypeList;     // "60,A0"
  bool IsLegacy = false;
};

// The finder holds no state: every call reads the headers again. Archive
// members are extracted through ArchiveAccess() and stay until its
// DeleteTempFiles. Archive failures leave as fw::ArchiveError.
class TFirmwareFinder {
 public:
  // The firmware folder (the debugger folder of the installation).
  static std::string FirmwareFolder();

  // Every "*.hex" of the folder, then each ".hex" member of every "*.fw",
  // files sorted by name; a missing folder gives none.
  void ListFirmwareFiles(const std::string& folder, std::vector<std::string>& list);
  std::string DescribeFirmware(const std::string& reference);
  void DescribeList(const std::vector<std::string>& references, std::vector<std::string>& descriptions);
  TFirmwareInfo ReadFirmwareInfo(const std::string& reference);
  // The maker's images of the firmware folder for `kind` whose families
  // lie within `familyMask`.
  void FirmwareForKind(int kind, uint16_t familyMask, std::vector<std::string>& list);
  std::string NewestFirmware(int kind, uint16_t familyMask);
  // The newest image per target family (one family each), repeats removed.
  void LatestPerFamily(int kind, std::vector<std::string>& list);
  bool FirmwareFits(const std::string& reference, int kind, bool newGeneration, uint16_t familyMask);
  // Whether the newest image for `kind` is newer than `versionText` ("2.15").
  bool FirmwareUpdateAvailable(int kind, uint16_t familyMask, const std::string& versionText);
  std::string MplabFirmwarePath(int kind);
  bool MplabFirmwareInstalled() { return !MplabFirmwarePath(0).empty(); }

 private:
  void MakerFirmware(std::vector<std::string>& list);
};

TFirmwareFinder& FirmwareFinder();

// "02.15" split at its first "." and both halves read as hexadecimal.
struct TVersion {
  long long major = 0, minor = 0;
  bool NewerThan(const TVersion& other) const {
    return major > other.major || (major == other.major && minor > other.minor);
  }
};
TVersion SplitVersion(const std::string& versionText);

}  // namespace fw
