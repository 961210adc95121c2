/*
 * Reads the comment headers of firmware images and uses them to describe an image, test it against
 * a unit kind and family mask, or choose the newest one. ReadHeader is the common entry: it has
 * archive members extracted and keeps the few settings the rest judges. The choosing calls form a
 * chain, with ListFirmwareFiles feeding MakerFirmware, that feeding FirmwareForKind, and
 * NewestFirmware and LatestPerFamily picking from its result. Each stage reads the headers afresh,
 * so NewestFirmware loads a candidate image three times.
 */
#include "firmwarefinder.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "fwarchiveaccess.h"
#include "hexcommentinfo.h"
#include "kx_dirs.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "versioncompare.h"

namespace fw {

namespace {

// The settings of an image's header, keys upper-cased.
struct Header {
  std::string name;  // the image's file name (an archive member's own)
  bool selfDescribing = false;
  std::string major, minor, types, targets;
};

// The name comes from the reference and not from the file that is read, because an extracted
// member lies under a temporary "icd" name that no legacy rule would match. A file that cannot be
// loaded leaves the settings empty, so it is then judged by its name alone.
Header ReadHeader(const std::string& reference) {
  Header header;
  header.name = plat::NameOf(IsArchiveReference(reference) ? LastPart(reference) : reference);
  kx::THexCommentInfo info;
  info.LoadFromFile(ArchiveAccess().GetFile(reference));
  info.Setting("FIRMWARE_MAJOR", header.major);
  info.Setting("FIRMWARE_MINOR", header.minor);
  info.Setting("TARGET_TYPES", header.targets);
  // The presence of the key decides, not its value: "FIRMWARE_TYPES=" with nothing after it still
  // marks the image as self-describing.
  header.selfDescribing = info.Setting("FIRMWARE_TYPES", header.types);
  return header;
}

// An empty text gives no items, but an empty place between commas is kept: "60,,A0" gives "60", ""
// and "A0".
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  size_t from = 0;
  for (size_t comma; (comma = text.find(',', from)) != std::string::npos; from = comma + 1)
    items.push_back(text.substr(from, comma - from));
  if (!text.empty()) items.push_back(text.substr(from));
  return items;
}

uint16_t Families(const Header& header) {
  uint16_t families = 0;
  for (const std::string& item : SplitList(header.targets)) {
    const long long value = HexStrToInt(item);
    // HexStrToInt returns -1 for an unreadable item; without this test the cast would turn it into
    // 0xFFFF and claim all sixteen families. "1,2" gives 3.
    if (value > 0) families |= uint16_t(value);
  }
  return families;
}

// At least two upper-case hexadecimal digits.
std::string Hex2(long long value) {
  char text[24];
  // The clamp prints an unreadable number (-1) as "00" instead of a row of F digits.
  std::snprintf(text, sizeof text, "%02llX", std::max(0LL, value));
  return text;
}

// The halves are read and printed as hexadecimal, so the header's digits survive: "0x2" and "0x15"
// give "v02.15".
std::string VersionSuffix(const Header& header) {
  return "v" + Hex2(HexStrToInt(header.major)) + "." + Hex2(HexStrToInt(header.minor));
}

std::string AfterX(const std::string& text) {
  const size_t x = text.find('x');
  return x == std::string::npos ? text : text.substr(x + 1);
}

// Null for a code that is not listed, including the -1 of an unreadable one; Describe passes over
// such codes.
const char* KindToken(long long code) {
  switch (code) {
    case 0x00: case 0x80: return "CALDRA";
    case 0x02: case 0x03: case 0x04: return "BREVAN";
    case 0x20: return "CALDRA-20";
    case 0x40: return "MIRELO";
    case 0x60: case 0x61: case 0x63: case 0x64: case 0x65: return "MIRELO-40";
    case 0xA0: case 0xA3: return "CALDRA-40";
    case 0xC0: case 0xC1: return "MIRELO-64";
    default: return nullptr;
  }
}

// The "VIX" at the start of a result is more than display text, since MakerFirmware selects images
// by it. With types "60", targets "3" and version 0x02, 0x15 the result is "VIX MIRELO-40 for
// PIC16, PIC18 targets v02.15". An image without FIRMWARE_TYPES and with an unknown name gets an
// empty text.
std::string Describe(const Header& header) {
  if (header.selfDescribing) {
    std::string tokens;
    bool caldra = false;
    for (const std::string& code : SplitList(header.types)) {
      const char* token = KindToken(HexStrToInt(code));
      // The flag is exchanged only when the token is CALDRA, so the codes "00,80" yield that word
      // once.
      if (!token || (std::string(token) == "CALDRA" && std::exchange(caldra, true))) continue;
      tokens += (tokens.empty() ? "" : " or ") + std::string(token);
    }
    return "VIX " + tokens + " for " + TargetFamilyNames(Families(header)) + " targets " + VersionSuffix(header);
  }
  const std::string name = plat::LowerCase(header.name);
  if (name == "mpl876.hex") return "Microchip MPLAB Firmware";
  if (name == "vixicd.hex") return "VIX CALDRA Firmware " + VersionSuffix(header);
  if (name == "vixicd20.hex") return "VIX CALDRA-20 or MIRELO Firmware " + VersionSuffix(header);
  if (name == "vixicd40.hex") return "VIX MIRELO-40 Firmware " + VersionSuffix(header);
  return "";
}

// Refuses a half that could not be read (-1) and the version 0.0, which is also what an image
// without version settings yields.
bool ValidVersion(const TVersion& v) { return v.major >= 0 && v.minor >= 0 && (v.major || v.minor); }

}  // namespace

// Compares numbers, not texts, so "0x60" and "60" both match kind 0x60.
bool ListsKind(const std::string& typeList, int kind) {
  for (const std::string& code : SplitList(typeList))
    if (HexStrToInt(code) == kind) return true;
  return false;
}

std::string SupportedTargetsText(uint8_t families) {
  std::string text;
  if (families & kFamilyPic16) text += " PIC16";
  if (families & kFamilyPic18) text += " PIC18";
  if (families & kFamilyDsPic) text += " DSPIC";
  return text.empty() ? text : " for" + text;
}

// "02.15" gives major 2 and minor 0x15, which is 21. Without a "." the whole text is the major
// half and the minor is 0; "MPL" gives major -1, as M is no hexadecimal digit.
TVersion SplitVersion(const std::string& versionText) {
  const size_t dot = versionText.find('.');
  return {HexStrToInt(versionText.substr(0, dot)),
          dot == std::string::npos ? 0 : HexStrToInt(versionText.substr(dot + 1))};
}

std::string TFirmwareFinder::FirmwareFolder() { return kx::GetCaldraDir(); }

// Appends to the list without clearing it. An archive that cannot be read ends the listing with
// its ArchiveError, leaving in the list what was added before it.
void TFirmwareFinder::ListFirmwareFiles(const std::string& folder, std::vector<std::string>& list) {
  if (!plat::DirectoryExists(folder)) return;
  for (std::string name : plat::ListFilesWithSuffix(folder, ".hex")) list.push_back(plat::JoinPath(folder, name));
  for (std::string name : plat::ListFilesWithSuffix(folder, ".fw")) {
    const std::string archive = plat::JoinPath(folder, name);
    std::vector<std::string> members;
    ArchiveAccess().ListMembers(archive, members, true);
    for (const std::string& member : members) list.push_back(archive + "|" + member);
  }
}

std::string TFirmwareFinder::DescribeFirmware(const std::string& reference) { return Describe(ReadHeader(reference)); }

void TFirmwareFinder::DescribeList(const std::vector<std::string>& references, std::vector<std::string>& descriptions) {
  descriptions.clear();
  for (const std::string& reference : references) descriptions.push_back(DescribeFirmware(reference));
}

TFirmwareInfo TFirmwareFinder::ReadFirmwareInfo(const std::string& reference) {
  const Header header = ReadHeader(reference);
  TFirmwareInfo info;
  info.Description = Describe(header);
  // Joins the header's digits as text with their "0x" removed, so "0x02" and "0x15" become
  // "02.15", which SplitVersion can read back.
  const std::string version = AfterX(header.major) + "." + AfterX(header.minor);
  if (header.selfDescribing) {
    info.IsMakerImage = true;
    info.Families = Families(header);
    info.TypeList = header.types;
    info.VersionText = version;
    return info;
  }
  const std::string name = plat::LowerCase(header.name);
  // These images carry no FIRMWARE_TYPES, so the table supplies the kind codes in the same
  // comma-separated form that ListsKind expects.
  static const std::pair<const char*, const char*> kLegacy[] = {
      {"vixicd.hex", "00,80"}, {"vixicd20.hex", "20,40"}, {"vixicd40.hex", "60,A0"}};
  for (const auto& [legacy, types] : kLegacy) {
    if (name != legacy) continue;
    info.IsMakerImage = info.IsLegacy = true;
    info.Families = 3;
    info.TypeList = types;
    info.VersionText = version;
  }
  // IsMakerImage stays false here, which keeps this image out of FirmwareForKind.
  if (name == "mpl876.hex") {
    info.IsLegacy = true;
    info.Families = 1;
    info.TypeList = "00";
    info.VersionText = "MPL";
  }
  return info;
}

void TFirmwareFinder::MakerFirmware(std::vector<std::string>& list) {
  std::vector<std::string> all;
  ListFirmwareFiles(FirmwareFolder(), all);
  for (const std::string& reference : all)
    if (DescribeFirmware(reference).starts_with("VIX")) list.push_back(reference);
}

void TFirmwareFinder::FirmwareForKind(int kind, uint16_t familyMask, std::vector<std::string>& list) {
  std::vector<std::string> maker;
  MakerFirmware(maker);
  for (const std::string& reference : maker) {
    const TFirmwareInfo info = ReadFirmwareInfo(reference);
    // The image's families must all lie in the mask: families 3 pass mask 7 but fail mask 1, since
    // 3 & 1 is 1. An image with no families passes any mask.
    if (!info.IsMakerImage || (info.Families & familyMask) != info.Families || !ListsKind(info.TypeList, kind))
      continue;
    // The caller's list may already hold entries; they stay, and a reference among them is not
    // added twice.
    if (std::find(list.begin(), list.end(), reference) == list.end()) list.push_back(reference);
  }
}

std::string TFirmwareFinder::NewestFirmware(int kind, uint16_t familyMask) {
  std::vector<std::string> selected;
  FirmwareForKind(kind, familyMask, selected);
  TVersion best;
  std::string result;
  for (const std::string& reference : selected) {
    const TVersion version = SplitVersion(ReadFirmwareInfo(reference).VersionText);
    // Of two equal versions the one listed first stays, because NewerThan is strict; plain ".hex"
    // files are listed before archive members. With no valid version the result is empty.
    if (ValidVersion(version) && version.NewerThan(best)) {
      best = version;
      result = reference;
    }
  }
  return result;
}

void TFirmwareFinder::LatestPerFamily(int kind, std::vector<std::string>& list) {
  struct TFirmwareEntry {
    std::string Description, FileName;
    TVersion version;
    bool Used = false;
  } slots[16];
  std::vector<std::string> selected;
  FirmwareForKind(kind, kAllFamilies, selected);
  for (const std::string& reference : selected) {
    const TFirmwareInfo info = ReadFirmwareInfo(reference);
    const TVersion version = SplitVersion(info.VersionText);
    for (int bit = 0; bit < 16; ++bit) {
      TFirmwareEntry& slot = slots[bit];
      // An image moves on to its next family bit when this slot holds an equal or newer version.
      // The break below then ends the search, so one image fills one slot at most.
      if (!(info.Families & (1u << bit)) || (slot.Used && !version.NewerThan(slot.version))) continue;
      slot = {info.Description, reference, version, true};
      break;
    }
  }
  list.clear();
  for (const TFirmwareEntry& slot : slots)
    if (slot.Used && std::find(list.begin(), list.end(), slot.FileName) == list.end()) list.push_back(slot.FileName);
}

// An image without FIRMWARE_TYPES is judged by kind, name and generation, and the family mask
// plays no part. For a self-describing one the generation is not consulted.
bool TFirmwareFinder::FirmwareFits(const std::string& reference, int kind, bool newGeneration, uint16_t familyMask) {
  const Header header = ReadHeader(reference);
  if (!header.selfDescribing) return LegacyNameFits(kind, header.name, newGeneration);
  const uint16_t families = Families(header);
  return ListsKind(header.types, kind) && (families & familyMask) == families;
}

// Both sides are compared as hexadecimal halves: a file 02.16 against "2.15" compares 22 with 21
// and is newer, while equal versions give false.
bool TFirmwareFinder::FirmwareUpdateAvailable(int kind, uint16_t familyMask, const std::string& versionText) {
  const std::string newest = NewestFirmware(kind, familyMask);
  if (newest.empty()) return false;
  const Header header = ReadHeader(newest);
  const TVersion file{HexStrToInt(header.major), HexStrToInt(header.minor)};
  return file.NewerThan(SplitVersion(versionText));
}

// Kinds from 0x20 up get an empty path before the registry is asked. The path returned is the one
// found on disk, whose letter case may differ from the name searched for.
std::string TFirmwareFinder::MplabFirmwarePath(int kind) {
  if (!MplabCapable(kind)) return "";
  const std::string programs =
      plat::Registry::ReadString(plat::RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                 "ProgramFilesDir", plat::FolderOf(plat::WithoutTrailingSlash(kx::GetInstallDir())));
  const auto path = plat::FindPathIgnoringCase(plat::JoinPath(programs, "MPLAB/MPL876.HEX"));
  return path && plat::FileExists(*path) ? *path : "";
}

TFirmwareFinder& FirmwareFinder() {
  static TFirmwareFinder finder;
  return finder;
}

}  // namespace fw
