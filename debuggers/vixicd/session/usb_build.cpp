// The USB build (dll/vixmirelo.so): the unit is a bridge device chosen
// among the listed units by the "PORT" setting.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "com_diagnostics.h"
#include "d2comm.h"
#include "icd_build.h"
#include "icd_frame.h"
#include "icd_slots.h"
#include "llprocessor.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "session_state.h"

namespace icd {

namespace {

const char kDefaultPort[] = "Vix Mirelo40";

// Silence has an entry here, unlike in the serial build, because this build tries no older ICD
// when a unit does not answer.
const UnusableUnit kUnusableUsbUnits[] = {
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

std::vector<TIcdDeviceEntry> ListUnits() {
  // Sized for the longest list, because GetDeviceInfoBody is given no capacity. Its result is not
  // needed: without the library the count is 0, and the resize below also cuts off the text it
  // left in the first entry.
  std::vector<TIcdDeviceEntry> entries(kMaxListedUnits);
  uint32_t count = 0;
  GetDeviceInfoBody(&count, entries.data());
  entries.resize(std::min<uint32_t>(count, kMaxListedUnits));
  return entries;
}

// The number the setting's last character stands for (its code minus the
// code of "0"); 0 for an empty setting.
int LastDigit(const std::string& setting) { return setting.empty() ? 0 : int(uint8_t(setting.back())) - '0'; }

// The same digit means two things. For a current session it is a place in the list of debugger
// units; otherwise 1 to 9 is the library's own device index. With units at indexes 0 and 3, a
// setting ending in "1" opens device 3 in the first case and device 1 in the second. A setting
// with "#" goes by serial number in both.
uint32_t ChooseDeviceIndex(SessionKind kind, const std::string& setting, const std::vector<TIcdDeviceEntry>& units) {
  std::optional<size_t> bySerial = UnitBySerial(setting, units);
  bool hasHash = setting.find('#') != std::string::npos;
  if (kind == SessionKind::Current) {
    if (hasHash) return bySerial ? units[*bySerial].index : 0;
    // An empty setting becomes -1 so that it fails the range test, rather than counting as the
    // digit 0.
    int d = setting.empty() ? -1 : LastDigit(setting);
    return d >= 0 && size_t(d) < units.size() ? units[size_t(d)].index : 0;
  }
  long d = hasHash ? (bySerial ? long(units[*bySerial].index) : 0) : LastDigit(setting);
  // A last letter falls outside the range, as with "Vix Mirelo", where "o" gives 111 - 48 = 63. It
  // then takes the first listed unit, and so does a last "0".
  if (d >= 1 && d <= 9) return uint32_t(d);
  return units.empty() ? 0 : units[0].index;
}

// Reads PORT, BAUD_RATE and the two switches into the session.
void ReadSessionSettings() {
  plat::IniFile ini(plat::ToInternalPath(Settings().settingsFilePath));
  std::string section = DriverSectionName();
  Settings().portSetting = ini.ReadString(section, "PORT", kDefaultPort).substr(0, 255);
  Settings().linkBaudRate = ini.ReadInteger(section, "BAUD_RATE", 250000);
  ReadDebugOptions(ini);
}

// A slot or gang programmer's link runs no faster than the unit allows,
// whatever the settings ask for.
void HoldToSlotDeviceSpeed(TSlotLoader* loader) {
  // With a unit limit of 115200, a setting of 250000 is lowered to 115200 and one of 57600 stays.
  // The requested speed is lowered along with it so that the two agree. A null loader or a
  // negative rate changes nothing.
  if (loader && Settings().linkBaudRate >= 0 && loader->MaxBaud() < Settings().linkBaudRate) {
    Settings().linkBaudRate = loader->MaxBaud();
    Settings().linkState.requestedSpeed = loader->MaxBaud();
  }
}

// Unchecked cast: the session's port must be a TD2Comm, which is what Establish and OpenTestPort
// create.
TD2Comm& UsbPort() { return static_cast<TD2Comm&>(DevicePort()); }

// The unit the port setting names among the listed units, and the serial
// number text the setting gives; an entry past the list is no unit.
const TIcdDeviceEntry* CurrentUnit(const std::string& setting, std::string& serialText) {
  const std::vector<TIcdDeviceEntry>& units = Settings().unitList;
  size_t hash = setting.find('#');
  size_t entry = 0;
  serialText.clear();
  if (hash != std::string::npos) {
    serialText = setting.substr(hash + 1);
    // A serial number that matches no listed unit falls back to the first entry.
    entry = UnitBySerial(setting, units).value_or(0);
  } else if (!setting.empty() && setting.back() >= '1' && setting.back() <= '9') {
    // A last "2" means the third unit, the same counting ChooseDeviceIndex uses for a current
    // session. A "0" or a letter leaves the first.
    entry = size_t(setting.back() - '0');
  }
  // The pointer leads into the session's unit list, so it holds only until the next opening
  // replaces that list.
  return entry < units.size() ? &units[entry] : nullptr;
}

std::string PortLine() {
  std::string serialText;
  const TIcdDeviceEntry* unit = CurrentUnit(Settings().portSetting, serialText);
  // The current unit in the form of its choice, which names it again when
  // it comes back as the setting.
  if (serialText.empty() && unit) serialText = plat::Trim(EntrySerial(*unit));
  // Gives a form such as "Vix BREVAN #A1", or just one of the two parts when the other is missing.
  std::string value =
      plat::Trim((unit ? EntryDescription(*unit) : std::string()) + (serialText.empty() ? "" : " #" + serialText));
  // With neither a unit nor a serial number there is nothing to show, and GetOptions leaves the
  // Port line out.
  if (value.empty()) return std::string();
  std::string choices;
  for (const TIcdDeviceEntry& e : Settings().unitList) choices += EntryDescription(e) + " #" + EntrySerial(e) + ",";
  // Each choice was added with a comma after it, so the last one is taken off.
  if (!choices.empty()) choices.pop_back();
  return "Port;L;" + choices + ";" + value + ";PC USB communications device to be used for the ICD";
}

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

// Establish leaves the port, the unit's type and the settings in Link() and Settings(), and the
// other methods pick them up there. GetOptions and GetIcdInfo therefore describe the unit of the
// last opening.
class TUsbBuild : public TDriverBuild {
 public:
  const char* Name() const override { return "VOZ-UZA"; }

  bool Establish(SessionKind kind, const std::string& settingsFile, const ErrText& err,
                 TargetNamer nameTarget) const override {
    Settings().settingsFilePath = settingsFile.substr(0, 255);
    Link().programmerBootloaderFlag = false;
    Link().icdBootloaderFlag = false;
    if (!Link().port) {
      // Creating the port can throw; the session then still has none, and the next opening tries
      // again.
      try {
        Link().port = SessionPort(new TD2Comm());
      } catch (const std::exception& e) {
        err.Set(e.what());
        return false;
      }
      // Set only when the port is created here; later openings reuse the same object with its
      // handler.
      UsbPort().SetReconnectHandler(ResyncUnit);
    }
    ReadSessionSettings();
    TD2Comm& port = UsbPort();
    // Must come before ListUnits, which opens each device to read its EEPROM. A unit still held
    // open by this session could not be opened a second time and would drop out of the list.
    port.Close();
    port.SetBaud(int32_t(Settings().linkBaudRate));
    Settings().linkState = TLinkState{0, uint32_t(Settings().linkBaudRate), 0};
    std::vector<TIcdDeviceEntry> units = ListUnits();
    // Only a current session replaces the stored list; other kinds choose from the fresh one and
    // leave GetOptions with the earlier list.
    if (kind == SessionKind::Current) Settings().unitList = units;
    if (!port.OpenByIndex(ChooseDeviceIndex(kind, Settings().portSetting, units))) {
      err.Set("Could not open the USB port. " + port.LastErrorText());
      return false;
    }
    Link().icdType = IdentifyUnitType();
    // The table's answer is the result of the opening, with no general text after it as in the
    // serial build.
    if (!IcdTypeUsesPackets()) return ReportUnusableUnit(kUnusableUsbUnits, kind, err);
    bool result = StartUnitSession(kind, err, true, nameTarget);
    // GetSlotLoader may create the loader, so it is asked only after a successful start or for the
    // older kind of session. In other cases the null makes the call do nothing.
    HoldToSlotDeviceSpeed(result || kind == SessionKind::Older ? GetSlotLoader() : nullptr);
    return result;
  }

  bool GetOptions(TOptionLine* lines, int32_t* count) const override {
    OptionLines options(lines, count);
    try {
      // Done first and for every unit type, so that the version listed below is current. A failure
      // returns before an option is added.
      ResyncUnit();
    } catch (const std::exception&) {
      return false;
    }
    options.Add("ICD F/W;SR;;" + Unit().firmwareVersion);
    options.Add("Processor;SR;;" + Setup().targetName);
    ReadSessionSettings();
    // Reading the settings again has brought back the rate they ask for, so the unit's limit has
    // to be applied once more before the rate is listed.
    HoldToSlotDeviceSpeed(GetSlotLoader());
    std::string port = PortLine();
    if (!port.empty()) options.Add(port);
    options.AddCommon(Settings().linkBaudRate);
    options.Add(std::string("Halt Peripherals;B;;") + TrueFalse(Setup().haltPeripherals) +
                ";Halt peripherals on reset");
    options.Add(std::string("Use External Oscillator;B;;") + TrueFalse(Setup().useExternalOscillator) +
                ";Only Measure Speed On Reset");
    return true;
  }

  bool GetIcdInfo(TIcdInfoRecord* info) const override {
    // A false from ClearIcdInfo ends the call before the record is written to here.
    if (!ClearIcdInfo(info)) return false;
    if (!Link().port || !Link().port->IsOpen()) return false;
    WriteText(&info->deviceDescription.length, 255, UsbPort().DescriptionText());
    WriteText(&info->firmwareVersion.length, 32, Unit().firmwareVersion);
    // A slot or gang programmer answers with its slot count and information block and returns
    // early, so the plain unit's version fields below stay cleared.
    if (TSlotLoader* loader = GetSlotLoader()) {
      info->slotCount = loader->SlotCount();
      std::string block = loader->GetDeviceInfo();
      // The smaller of the two sizes bounds the copy: a short block leaves the rest of the field
      // cleared, and a long one is cut.
      std::memcpy(info->slotInformation, block.data(), std::min(block.size(), sizeof info->slotInformation));
      return true;
    }
    info->unit.firmwareMajor = Unit().firmwareMajor;
    info->unit.firmwareMinor = Unit().firmwareMinor;
    info->unit.hardwareRevision = Link().helloRevision;
    return true;
  }

  bool SetSlot(intptr_t slot, const ErrText& err) const override {
    if (!Link().port || !Link().port->IsOpen()) return false;
    TSlotLoader* loader = GetSlotLoader();
    if (!loader) {
      // Slot selection needs a slot programmer.
      err.Set(kWrongTypeText);
      return false;
    }
    std::string text;
    bool result = loader->SelectSlot(slot, text);
    // Passed on after a success as well, since SelectSlot gives a text in both cases.
    err.Set(text);
    return result;
  }

  void ResetUnit() const override {
    TDevicePort& port = DevicePort();
    // The rate is set and both buffers are emptied before DTR goes low, so what the unit sends
    // once it is released stays readable. The port remains open throughout, unlike in the serial
    // build.
    port.SetBaud(19200);
    port.PurgeTx();
    port.PurgeRx();
    WaitWithMessages(100);
    port.SetDtr(false);
    WaitWithMessages(100);
    port.SetDtr(true);
  }

  bool SetupPort(const std::string& script, const ErrText&) const override {
    ScriptLines(script);
    return true;
  }

  bool OpenTestPort(uint32_t number, uint32_t rate, std::string& message) const override {
    Link().port = SessionPort(new TD2Comm());
    TD2Comm& port = UsbPort();
    port.Close();
    bool opened = port.OpenByIndex(number);
    // The rate, the pause and the purge follow even when the opening failed; the result is judged
    // only after them.
    port.SetBaud(int32_t(rate));
    WaitWithMessages(100);
    port.PurgeRx();
    // At 19200 a failed opening is told by the return value alone, at other rates with a text too.
    if (!opened && rate != 19200) message = "Could not open the USB port. " + port.LastErrorText();
    return opened;
  }

  void ReleasePort() const override {
    // Works without a port as well, since resetting an empty pointer does nothing.
    Link().port.reset();
    WaitWithMessages(100);
  }

  // Lets GetSlotLoader call the registered factory when the unit is a slot or gang programmer.
  bool CarriesSlotLoaders() const override { return true; }

  const SelfTestProfile& SelfTest() const override {
    static constexpr SelfTestProfile profile{.fixturePort = 1,
                                             .versionTimeoutMs = 20000,
                                             .vectorReplyMs = 10000,
                                             .pumpWhileReading = true,
                                             .revisionInMismatchText = true,
                                             .powerOffAfterFailedStep = true,
                                             .currentPauseMs = 500,
                                             .currentReplyMs = 500,
                                             .currentLimitMa = 140,
                                             .keepsFixturePort = true,
                                             .forwardsToSlotDevice = true};
    return profile;
  }

  const DiagnosticsProfile& Diagnostics() const override {
    // The sweep ends at 250000, which is also the rate ReadSessionSettings takes when the settings
    // give none.
    static constexpr uint32_t kRates[] = {9600, 19200, 38400, 57600, 115200, 250000};
    static constexpr DiagnosticsProfile profile{.sweepRates = kRates,
                                                .sessionRate = 250000,
                                                .mayRaiseSpeed = true,
                                                .rateAfterSweep = 250000,
                                                .checkRate = 250000,
                                                .checksAvailability = false,
                                                .lineEnd = "\n",
                                                .endsEveryLine = false};
    return profile;
  }

  // The number goes through unchanged, -1 included; this build does not turn it into the session's
  // own port.
  int32_t DiagnosticsPort(int32_t requested) const override { return requested; }

  bool RecoveryNeedsNewSession() const override { return false; }
};

}  // namespace

const TDriverBuild& UsbBuild() {
  static const auto* build = new TUsbBuild;  // never destroyed (see ShutdownDriver)
  return *build;
}

}  // namespace icd
