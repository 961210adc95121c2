#pragma once
// The snapshot dialog's choices: where a snapshot goes, when it is taken
// and what it holds; kept in snapshot profiles (*.sna) and in the
// "snapshot" section of debug profiles (*.dbg).
#include <cstdint>
#include <string>

namespace plat {
class IniFile;
}

namespace dbg {

struct TSnapshotSettings {
  enum Where : int { kPrinter = 0, kAppend = 1, kUnique = 2, kOverwrite = 3 };
  int where = kAppend;
  std::string fileName = "debuglog.txt";
  bool whenBreak = false, whenStep = false;
  bool status = true, watches = true, breaks = false, ram = false, romPc = true, romPcPm6 = false,
       romRange = false, perifs = false, eeprom = false, stack = false, eval = false, monitorAll = false,
       monitorNew = false, logAll = false, logNew = false, config = false, errors = false, lastC = false,
       nextC = false;
  uint16_t ramStart = 0, ramEnd = 255, romStart = 0, romEnd = 8191;

  // "Last C line executed" can be changed only while single steps take
  // snapshots; its tick is kept either way.
  bool LastCEnabled() const { return whenStep; }
  // The file name and "Append comment" show unless the snapshot is printed.
  bool FileShown() const { return where != kPrinter; }
  // Where the file is: a name without a folder lies in the project's
  // folder `projectFolder` (empty: no project, the name as it is).
  std::string FilePath(const std::string& projectFolder) const;

  // Section "snapshot"; a missing key reads as off, 0-8191, 0-255,
  // "Printer" and "debuglog.txt".
  void Load(const plat::IniFile& ini);
  void Save(plat::IniFile& ini) const;
};

// The check boxes and range fields by their profile keys, in the
// dialog's order.
struct TSnapshotBox {
  const char* key;
  bool TSnapshotSettings::*member;
};
struct TSnapshotRange {
  const char* key;
  uint16_t TSnapshotSettings::*member;
  uint16_t profileDefault;
};
extern const TSnapshotBox kSnapshotBoxes[21];
extern const TSnapshotRange kSnapshotRanges[4];

}  // namespace dbg
