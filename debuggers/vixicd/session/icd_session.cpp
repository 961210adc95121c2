// Session pieces both builds share: the settings section, the debug
// switches, what an opening reports for a unit it cannot use, the option
// lines, the end of a session and the unit information record.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "icd_bodies.h"
#include "icd_build.h"
#include "icd_frame.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "session_state.h"

namespace icd {

namespace {

bool SwitchValue(const plat::IniFile& ini, const char* key) {
  // A missing key counts as on. Case does not matter, but a value other than "true" or "1", such
  // as "yes", switches the option off.
  std::string value = plat::LowerCase(ini.ReadString(DriverSectionName(), key, "true"));
  return value == "true" || value == "1";
}

}  // namespace

std::optional<size_t> UnitBySerial(const std::string& setting, const std::vector<TIcdDeviceEntry>& units) {
  size_t hash = setting.find('#');
  if (hash == std::string::npos) return std::nullopt;
  // Everything after the first "#" belongs to the serial number, so a later "#" is part of it, and
  // the comparison is exact.
  std::string serial = setting.substr(hash + 1);
  for (size_t i = 0; i < units.size(); ++i)
    if (EntrySerial(units[i]) == serial) return i;
  return std::nullopt;
}

std::string DriverSectionName() {
  std::string name = plat::UpperCase(Build().Name());
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

void ReadDebugOptions(const plat::IniFile& ini) {
  Setup().haltPeripherals = SwitchValue(ini, "HALT_PERIPHERALS");
  Setup().useExternalOscillator = SwitchValue(ini, "Use_External_Oscillator");
}

bool ReportUnusableUnit(std::span<const UnusableUnit> table, SessionKind kind, const ErrText& err) {
  for (const UnusableUnit& u : table) {
    if (u.type != Link().icdType) continue;
    // These units have no version to read, so a fixed text takes its place, whichever kind of
    // opening asks.
    if (u.type == kFirmwareMustReload) Unit().firmwareVersion = "Unknown";
    if (u.type == kBootloaderRunning) Unit().firmwareVersion = "Unknownnew";
    err.Set(kind == SessionKind::Current ? u.current : u.older);
    // An entry's own result may be false as well, so false alone does not tell whether the type
    // was in the table.
    return u.result;
  }
  return false;
}

OptionLines::OptionLines(TOptionLine* lines, int32_t* count) : lines_(lines), count_(count) {
  if (count_) *count_ = 0;
}

void OptionLines::Add(const std::string& line) {
  // Without an array the lines are only counted. The array's size is not known here, so the caller
  // must provide room for every line added.
  if (lines_) WriteText(&lines_[added_].length, 255, line);
  ++added_;
  if (count_) *count_ = added_;
}

void OptionLines::AddCommon(int64_t baudRate) {
  Add("Baud Rate;I;;" + std::to_string(baudRate) + ";Speed for the serial communications from the PC to the ICD");
  Add("CPU Fuse Warning;B;;True;Warns when the CCP2MX is set to Microprocessor mode");
  Add("Low Voltage Warning;B;;True;Warns when the current settings are not compatible with 3V programming");
}

void DisconnectBody() {
  // The session must still have its port object; only the device behind it may already be closed.
  if (Link().port->IsOpen()) {
    try {
      // DTR goes low before the close, while the line can still be driven.
      Link().port->SetDtr(false);
    } catch (const std::exception&) {
      // A device that went away is closed all the same.
    }
    Link().port->Close();
  }
  // The pause of a second applies to a port found closed too, and the port object is freed only
  // after it.
  SleepPlain(1000);
  Link().port.reset();
}

bool ClearIcdInfo(TIcdInfoRecord* info) {
  if (!info) return false;
  // The size is set after the zero fill, which would otherwise wipe it.
  std::memset(info, 0, sizeof *info);
  info->size = sizeof *info;
  return true;
}

}  // namespace icd
