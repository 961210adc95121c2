/*
 * Moves the snapshot choices between a TSnapshotSettings object and the "snapshot" section of an
 * ini file, and works out the output file's path. Load and Save both walk the same two tables of
 * key and member pointer, so a table row is enough to have a setting both read and written. The
 * destination and the file name are not in the tables and are handled by hand in both methods.
 */
#include "snapshot_settings.h"

#include "platform/ini_file.h"
#include "platform/paths.h"

namespace dbg {

namespace {

constexpr const char* kSnapshotSection = "snapshot";

}  // namespace

// The array size is fixed here and in the header: a new check box needs both changed.
const TSnapshotBox kSnapshotBoxes[21] = {
    {"whenbreak", &TSnapshotSettings::whenBreak}, {"whenstep", &TSnapshotSettings::whenStep},
    {"status", &TSnapshotSettings::status},       {"watches", &TSnapshotSettings::watches},
    {"breaks", &TSnapshotSettings::breaks},       {"ram", &TSnapshotSettings::ram},
    {"rompc", &TSnapshotSettings::romPc},         {"rompcpm6", &TSnapshotSettings::romPcPm6},
    {"romrange", &TSnapshotSettings::romRange},   {"perifs", &TSnapshotSettings::perifs},
    {"eeprom", &TSnapshotSettings::eeprom},       {"stack", &TSnapshotSettings::stack},
    {"eval", &TSnapshotSettings::eval},           {"monitorall", &TSnapshotSettings::monitorAll},
    {"monitornew", &TSnapshotSettings::monitorNew}, {"logall", &TSnapshotSettings::logAll},
    {"lognew", &TSnapshotSettings::logNew},       {"config", &TSnapshotSettings::config},
    {"errors", &TSnapshotSettings::errors},       {"lastc", &TSnapshotSettings::lastC},
    {"nextc", &TSnapshotSettings::nextC},
};
const TSnapshotRange kSnapshotRanges[4] = {{"romstart", &TSnapshotSettings::romStart, 0},
                               {"romend", &TSnapshotSettings::romEnd, 8191},
                               {"ramstart", &TSnapshotSettings::ramStart, 0},
                               {"ramend", &TSnapshotSettings::ramEnd, 255}};

void TSnapshotSettings::Load(const plat::IniFile& ini) {
  for (const TSnapshotBox& box : kSnapshotBoxes) this->*box.member = ini.ReadBool(kSnapshotSection, box.key, false);
  // The cast keeps the low 16 bits, so a stored 65536 loads as 0 and -1 as 65535.
  for (const TSnapshotRange& range : kSnapshotRanges)
    this->*range.member = uint16_t(ini.ReadInteger(kSnapshotSection, range.key, range.profileDefault));
  // Checked at full width before it is narrowed to int: a stored 7 falls back to kPrinter.
  const long long w = ini.ReadInteger(kSnapshotSection, "where", kPrinter);
  where = w >= kPrinter && w <= kOverwrite ? int(w) : kPrinter;
  fileName = ini.ReadString(kSnapshotSection, "filename", "debuglog.txt");
}

std::string TSnapshotSettings::FilePath(const std::string& projectFolder) const {
  // An empty name stays empty; joined, it would yield the project's folder itself.
  if (projectFolder.empty() || fileName.empty() || plat::HasRootPart(fileName)) return fileName;
  return plat::JoinPath(projectFolder, fileName);
}

void TSnapshotSettings::Save(plat::IniFile& ini) const {
  for (const TSnapshotBox& box : kSnapshotBoxes) ini.WriteBool(kSnapshotSection, box.key, this->*box.member);
  for (const TSnapshotRange& range : kSnapshotRanges) ini.WriteInteger(kSnapshotSection, range.key, this->*range.member);
  ini.WriteInteger(kSnapshotSection, "where", where);
  ini.WriteString(kSnapshotSection, "filename", fileName);
}

}  // namespace dbg
