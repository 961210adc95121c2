// Sessions: opening the port to the unit the settings choose, identifying
// it and starting the session; ending it; reporting on it.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "icd_bodies.h"
#include "icd_frame.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace icd {

const char kDriverName[] = "VOZ-UZA";

namespace {

// Ends in 0, so either session kind picks the first listed unit when the settings name no port.
const char kDefaultPort[] = "Vix Mirelo40";

// What an opening reports for a unit that does not speak the packet
// protocol: the result and the text of each kind of opening.
struct UnusableUnit {
  uint8_t type;
  bool result;
  const char* current;
  const char* older;
};

// The two reload kinds return true with a text, so the opening counts as successful although no
// session starts; the two response failures return false.
const UnusableUnit kUnusableUnits[] = {
    {kFirmwareMustReload, true,
     "The Vix firmware needs to be reloaded. Use the update F/W button the utility to update to the lateste firmware",
     "The Vix firmware needs to be reloaded,Use the update F/W button the utility to update to the lateste firmware"},
    {kBootloaderRunning, true,
     "The Vix firmware needs to be reloaded. Use the update F/W button the utility to update to the lateste firmware",
     "The Vix firmware needs to be reloaded, Use the update F/W button the utility to update to the lateste firmware"},
    {kNoResponse, false,
     "No response from unit. Try reseting the ICD by a power recycle and retry the operation. If the operation fails "
     "after several attempts, the bootloader might be damaged. Contact Vix for reprogramming the unit",
     "No response from unit. Try reseting the unit by a power recycle and retry the operation. If the operation "
     "fails after several attempts the bootloader might be damaged. Contact Vix for reprogramming the unit"},
    {kBadResponse, false,
     "Bad response from icd/brevan. Try reseting the unit by a power recycle and retry the operation. If the "
     "operation fails after several attempts, the bootloader might be damaged. Contact Vix for reprogramming the "
     "unit ",
     "Bad response from icd/brevan. Try reseting the unit by a power recycle and retry the operation. If the "
     "operation fails after several attempts the bootloader might be damaged. Contact Vix for reprogramming the "
     "unit"},
};

// A missing key counts as on; otherwise only "true" in any letter case or "1" turns the switch on.
bool SwitchValue(const plat::IniFile& ini, const char* key) {
  std::string value = plat::LowerCase(ini.ReadString(DriverSectionName(), key, "true"));
  return value == "true" || value == "1";
}

std::vector<TIcdDeviceEntry> ListUnits() {
  // The array has its full size before the call, as the listing fills it in place; afterwards it
  // shrinks to the reported count, capped so that it never grows past the slots provided.
  std::vector<TIcdDeviceEntry> entries(kMaxListedUnits);
  uint32_t count = 0;
  GetDeviceInfoBody(&count, entries.data());
  entries.resize(std::min<uint32_t>(count, kMaxListedUnits));
  return entries;
}

// The number the setting's last character stands for (its code minus the
// code of "0"); 0 for an empty setting.
int LastDigit(const std::string& setting) { return setting.empty() ? 0 : int(uint8_t(setting.back())) - '0'; }

// The two kinds read a trailing digit differently. For Current it is a zero-based position in the
// list, for the other kind 1 to 9 is the device index itself. With a setting ending in 2 and three
// units listed, Current returns units[2].index while the other returns 2. A number after '#' is
// matched by serial in both.
uint32_t ChooseDeviceIndex(SessionKind kind, const std::string& setting, const std::vector<TIcdDeviceEntry>& units) {
  std::optional<size_t> bySerial = UnitBySerial(setting, units);
  bool hasHash = setting.find('#') != std::string::npos;
  if (kind == SessionKind::Current) {
    if (hasHash) return bySerial ? units[*bySerial].index : 0;
    // An empty setting must become -1 here, because LastDigit gives 0 for it, which would select
    // the first unit.
    int d = setting.empty() ? -1 : LastDigit(setting);
    return d >= 0 && size_t(d) < units.size() ? units[size_t(d)].index : 0;
  }
  long d = hasHash ? (bySerial ? long(units[*bySerial].index) : 0) : LastDigit(setting);
  // A last character that is no digit also lands outside this range: 'A' gives 65 - 48 = 17, so
  // the first listed unit is used.
  if (d >= 1 && d <= 9) return uint32_t(d);
  return units.empty() ? 0 : units[0].index;
}

bool ReportUnusableUnit(SessionKind kind, const ErrText& err) {
  DriverState& d = Driver();
  for (const UnusableUnit& u : kUnusableUnits) {
    if (u.type != d.icdType) continue;
    if (u.type == kFirmwareMustReload) d.firmwareVersion = "Unknown";
    if (u.type == kBootloaderRunning) d.firmwareVersion = "Unknownnew";
    err.Set(kind == SessionKind::Current ? u.current : u.older);
    return u.result;
  }
  // A type without a table row fails and leaves the error text untouched.
  return false;
}

}  // namespace

// Compares everything after the first '#' exactly, spaces included, and returns a list position,
// not a device index. With duplicate serials the first entry wins.
std::optional<size_t> UnitBySerial(const std::string& setting, const std::vector<TIcdDeviceEntry>& units) {
  size_t hash = setting.find('#');
  if (hash == std::string::npos) return std::nullopt;
  std::string serial = setting.substr(hash + 1);
  for (size_t i = 0; i < units.size(); ++i)
    if (EntrySerial(units[i]) == serial) return i;
  return std::nullopt;
}

std::string DriverSectionName() {
  std::string name = plat::UpperCase(kDriverName);
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

// Missing keys give the default port and 250000 baud. The option lines call this too, so it
// overwrites a rate that EstablishBody lowered.
void ReadSessionSettings() {
  DriverState& d = Driver();
  plat::IniFile ini(plat::ToInternalPath(d.settingsFilePath));
  std::string section = DriverSectionName();
  d.portSetting = ini.ReadString(section, "PORT", kDefaultPort).substr(0, 255);
  d.linkBaudRate = ini.ReadInteger(section, "BAUD_RATE", 250000);
  d.haltPeripherals = SwitchValue(ini, "HALT_PERIPHERALS");
  d.useExternalOscillator = SwitchValue(ini, "Use_External_Oscillator");
}

// Returns true for a started session and also for a unit that only needs its firmware reloaded, so
// callers must look at icdType to tell them apart. The port object stays in place after a failure
// and is used again by the next call.
bool EstablishBody(SessionKind kind, const std::string& settingsFile, const ErrText& err) {
  RefuseWhileAnotherExportRuns();
  DriverState& d = Driver();
  d.settingsFilePath = settingsFile.substr(0, 255);
  // The firmware start in the link code only sets these flags, so marks of an earlier session must
  // go before the unit is identified.
  d.programmerBootloaderFlag = false;
  d.icdBootloaderFlag = false;
  if (!d.port) {
    try {
      d.port = std::make_unique<TicdDevicePort>();
    } catch (const std::exception& e) {
      err.Set(e.what());
      return false;
    }
    // Set once, when the port object is made; later openings keep the same object and handler.
    d.port->SetReconnectHandler(ResyncUnit);
  }
  ReadSessionSettings();
  d.port->Close();
  // The rate has to follow the close, which leaves it unset.
  d.port->SetBaud(int32_t(d.linkBaudRate));
  d.linkState = TLinkState{0, uint32_t(d.linkBaudRate), 0};
  std::vector<TIcdDeviceEntry> units = ListUnits();
  // The option lines build their port choices from this stored list, so an opening of the other
  // kind leaves them as they were.
  if (kind == SessionKind::Current) d.unitList = units;
  if (!d.port->OpenByIndex(ChooseDeviceIndex(kind, d.portSetting, units))) {
    err.Set("Could not open the USB port. " + d.port->LastErrorText());
    return false;
  }
  d.icdType = IdentifyUnitType();
  if (!IcdTypeUsesPackets()) return ReportUnusableUnit(kind, err);
  bool result = StartUnitSession(kind, err);
  // An older-style opening adjusts the rate even when its session start failed.
  TSlotLoader* loader = result || kind == SessionKind::Older ? GetSlotLoader() : nullptr;
  // A loader slower than the setting lowers both rates: 921600 with a maximum of 460800 becomes
  // 460800. A negative setting is left alone.
  if (loader && d.linkBaudRate >= 0 && loader->MaxBaud() < d.linkBaudRate) {
    d.linkBaudRate = loader->MaxBaud();
    d.linkState.requestedSpeed = loader->MaxBaud();
  }
  return result;
}

// Requires an existing port object, open or not. DTR is dropped while the port can still drive it,
// and the object is freed only after a second's wait.
void DisconnectBody() {
  DriverState& d = Driver();
  d.port->SetDtr(false);
  if (d.port->IsOpen()) d.port->Close();
  SleepPlain(1000);
  d.port.reset();
}

bool GetIcdInfoBody(TIcdInfoRecord* info) {
  if (!info) return false;
  // Cleared before the port check, so a caller that gets false still holds a defined record with
  // its size filled in.
  std::memset(info, 0, sizeof *info);
  info->size = sizeof *info;
  DriverState& d = Driver();
  if (!d.port || !d.port->IsOpen()) return false;
  WriteText(&info->deviceDescription.length, 255, d.port->DescriptionText());
  WriteText(&info->firmwareVersion.length, 32, d.firmwareVersion);
  // Units with a slot loader report their slot block and leave the unit version fields at zero.
  if (TSlotLoader* loader = GetSlotLoader()) {
    info->slotCount = loader->SlotCount();
    std::string block = loader->GetDeviceInfo();
    // The shorter of the two sizes bounds the copy; a short block leaves zeros behind it.
    std::memcpy(info->slotInformation, block.data(), std::min(block.size(), sizeof info->slotInformation));
    return true;
  }
  info->unit.firmwareMajor = d.firmwareMajor;
  info->unit.firmwareMinor = d.firmwareMinor;
  info->unit.hardwareRevision = d.helloRevision;
  return true;
}

bool SetSlotBody(intptr_t slot, const ErrText& err) {
  TSlotLoader* loader = GetSlotLoader();
  if (!loader) {
    // Slot selection needs a slot programmer.
    err.Set(kWrongTypeText);
    return false;
  }
  std::string text;
  bool result = loader->SelectSlot(slot, text);
  // The loader's text is passed on after success as well as failure.
  err.Set(text);
  return result;
}

}  // namespace icd
