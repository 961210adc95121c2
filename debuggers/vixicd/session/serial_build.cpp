// The serial build (dll/vixicd.so): the unit hangs on a COM port named by
// the "PORT" setting; the unit is reset by a low pulse of DTR; units that
// do not speak the packet protocol are tried as the older ICD.
#include "com_diagnostics.h"
#include "comport.h"
#include "icd_build.h"
#include "icd_frame.h"
#include "icd_older.h"
#include "llprocessor.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "session_state.h"

namespace icd {

namespace {

const char kNoPortText[] = "COMM port does not exist";
const char kReloadText[] =
    "The VIX firmware needs to be reloaded, Use the update F/W button the utility to update to the lateste firmware";

// A unit that gives no response has no entry, because Establish sends it to the older ICD's
// detection before this table is asked.
const UnusableUnit kUnusableUnits[] = {
    {kFirmwareMustReload, true, kReloadText,
     "The VIX firmware needs to be reloaded,Use the update F/W button the utility to update to the lateste firmware"},
    {kBootloaderRunning, true, kReloadText, kReloadText},
    {kBadResponse, false,
     "Bad response from icd. Try reseting the icd by a power recycle and retry the operation. If the operation fails "
     "after several attempts the bootloader might be damaged. Contact VIX for reprogramming the unit ",
     "Bad response from icd. Try reseting the unit by a power recycle and retry the operation. If the operation "
     "fails after several attempts the bootloader might be damaged. Contact VIX for reprogramming the unit "},
};
const char kUnsupportedText[] =
    "The current ICD firmware is not supported. Try reseting the ICD by a power recycle and retry the operation";

// The cast is unchecked, so the session's port must be a TComPort. Establish, SetupPort and
// OpenTestPort keep to that when they create one.
TComPort& ComPort() { return static_cast<TComPort&>(DevicePort()); }

// The number after "COM" (any case) of a PORT setting; -1 when the setting
// is no COM port.
int ComNumber(const std::string& setting) {
  std::string text = plat::Trim(setting);
  long long number = 0;
  // The sign is tested apart from the parse, so "COM+3" is refused even if the parser takes a
  // sign. "com12" gives 12, while "COM", "COM0" and "LPT1" give -1.
  if (text.size() < 4 || !plat::StartsWithIgnoreCase(text, "COM") || !plat::ParseInteger(text.substr(3), number) ||
      number < 1 || number > 999999 || text[3] == '+' || text[3] == '-')
    return -1;
  return int(number);
}

// Reads PORT, BAUD_RATE and the debug switches into the session; false
// with the text for a setting that cannot be used.
bool ReadConnectionSettings(int& portNumber, const ErrText& err) {
  plat::IniFile ini(plat::ToInternalPath(Settings().settingsFilePath));
  std::string section = DriverSectionName();
  Settings().portSetting = ini.ReadString(section, "PORT", "Com1").substr(0, 255);
  std::string baud = plat::Trim(ini.ReadString(section, "BAUD_RATE", "115200"));
  ReadDebugOptions(ini);
  portNumber = ComNumber(Settings().portSetting);
  // The port is judged before the rate, so settings wrong in both report the port, and the session
  // keeps its former rate.
  if (portNumber < 0) {
    err.Set(kNoPortText);
    return false;
  }
  long long rate = 0;
  // The upper bound is the largest signed 32-bit number, so the rate fits the 32-bit speeds of the
  // link state below.
  if (!plat::ParseInteger(baud, rate) || rate <= 0 || rate > 0x7FFFFFFF) {
    err.Set("Invalid baud rate " + baud);
    return false;
  }
  Settings().linkBaudRate = rate;
  // Starts the speeds afresh: none running yet, `rate` asked for and not raised.
  Settings().linkState = TLinkState{0, uint32_t(rate), 0};
  return true;
}

// Steps 5 and 6 of an opening: select the port, then open it afresh.
bool OpenSessionPort(int portNumber, const ErrText& err) {
  TComPort& port = ComPort();
  try {
    // Closed first, because the port may still be open from an earlier session when its number
    // changes.
    port.SetOpen(false);
    port.SetPortNumber(portNumber);
  } catch (const std::exception&) {
    err.Set(kNoPortText);
    return false;
  }
  // Stored once the port has taken the number, before it is opened, so GetOptions names this port
  // even when the opening then fails.
  Settings().comPortNumber = portNumber;
  try {
    port.SetOpen(false);
    WaitWithMessages(100);
    port.SetOpen(true);
  } catch (const TComException& e) {
    // The narrower handler stands first so that the port's own text reaches the host; other
    // exceptions get the fixed text below.
    err.Set(e.what());
    return false;
  } catch (const std::exception&) {
    err.Set("Could not open COM port");
    return false;
  }
  return true;
}

// The class has no data of its own and its methods are const: what an opening changes lives in
// Link(), Settings() and the port. That is why one shared object can serve session after session.
class TSerialBuild : public TDriverBuild {
 public:
  const char* Name() const override { return "RAZ-Azerid"; }

  bool Establish(SessionKind kind, const std::string& settingsFile, const ErrText& err,
                 TargetNamer nameTarget) const override {
    Settings().settingsFilePath = settingsFile.substr(0, 255);
    Link().programmerBootloaderFlag = false;
    Link().icdBootloaderFlag = false;
    if (!Link().port) Link().port = SessionPort(new TComPort());
    int portNumber = 0;
    // The settings come first, since the port number and the rate are taken from them; when they
    // fail, the port is not touched by OpenSessionPort.
    if (!ReadConnectionSettings(portNumber, err) || !OpenSessionPort(portNumber, err)) {
      // The port object stays in the session, closed, and the next Establish uses it again.
      Link().port->Close();
      return false;
    }
    Link().icdType = IdentifyUnitType();
    SleepPlain(1);
    // The order of these tests matters. Silence leads to the older ICD's detection, a unit that
    // speaks packets gets a full session, and only what is left is looked up in the table of
    // unusable units.
    if (Link().icdType == kNoResponse) return DetectOlderIcd(err);
    if (IcdTypeUsesPackets()) return StartUnitSession(kind, err, false, nameTarget);
    // A true from the table ends the opening as a success although StartUnitSession did not run.
    if (ReportUnusableUnit(kUnusableUnits, kind, err)) return true;
    // A bad response has its own texts in the table, so the general text must not replace them.
    if (Link().icdType != kBadResponse)
      err.Set(kind == SessionKind::Current ? std::string(kUnsupportedText) + "." : std::string(kUnsupportedText));
    return false;
  }

  bool GetOptions(TOptionLine* lines, int32_t* count) const override {
    OptionLines options(lines, count);
    // Only units that speak packets or wait for a firmware reload are brought into step first. For
    // others the stored values are listed without contacting the unit, and a failed resync returns
    // before an option is added.
    if (IcdTypeUsesPackets() || Link().icdType == kFirmwareMustReload || Link().icdType == kBootloaderRunning) {
      try {
        ResyncUnit();
      } catch (const std::exception&) {
        return false;
      }
    }
    std::string choices;
    for (int n = 1; n <= 9; ++n)
      if (IsComPortAvailable(n)) choices += ",Com" + std::to_string(n);
    // Each found port was added with a comma before it: ports 1 and 3 give ",Com1,Com3", which
    // becomes "Com1,Com3".
    if (!choices.empty()) choices.erase(0, 1);
    options.Add("ICD F/W;SR;;" + Unit().firmwareVersion + ";The version of the firmware in the ICD unit");
    options.Add("Processor;SR;;" + Setup().targetName + ";The target microcontroller part number");
    // The current port stands in its own field after the choices, so it shows even when it is not
    // among them; port 12, for one, is beyond the nine that are probed.
    options.Add("Port;L;" + choices + ";Com" + std::to_string(Settings().comPortNumber) +
                ";PC Serial communications port to be used for the ICD");
    options.AddCommon(Settings().linkBaudRate);
    return true;
  }

  bool GetIcdInfo(TIcdInfoRecord* info) const override {
    // Cleared even though the answer is false, so the host finds no leftovers in the record.
    ClearIcdInfo(info);
    return false;
  }

  bool SetSlot(intptr_t, const ErrText&) const override { return false; }

  void ResetUnit() const override {
    // The rate is changed before the pulse, so the link already runs at 19200 when the unit starts
    // again.
    SetLinkBaud19200();
    TComPort& port = ComPort();
    port.PurgeOutput();
    port.PurgeInput();
    port.SetOpen(false);
    port.SetOpen(true);
    WaitWithMessages(100);
    port.SetDtr(false);
    WaitWithMessages(100);
    // Emptied while DTR is still low: this drops what came in before and during the reset, and
    // keeps what the unit sends after its release.
    port.PurgeInput();
    port.SetDtr(true);
  }

  bool SetupPort(const std::string& script, const ErrText& err) const override {
    try {
      if (!Link().port) Link().port = SessionPort(new TComPort());
      TComPort& port = ComPort();
      // Neither value has a default, so a script without Port or Baud ends in false with the text
      // of what is missing. "Port=3" and "Baud=19200" on two lines open COM3 at 19200.
      port.SetPortNumber(int(ScriptValue(script, "Port", std::nullopt)));
      port.SetBaudRate(uint32_t(ScriptValue(script, "Baud", std::nullopt)));
      port.SetOpen(true);
      return true;
    } catch (const std::exception& e) {
      err.Set(e.what());
      return false;
    }
  }

  bool OpenTestPort(uint32_t number, uint32_t rate, std::string&) const override {
    // Replaces the port the session held. Errors while opening are not caught here but go to the
    // caller, so a return from this method means the port is open and `message` is left as it was.
    Link().port = SessionPort(new TComPort());
    TComPort& port = ComPort();
    port.SetPortNumber(int(number));
    port.SetBaudRate(rate);
    port.SetOpen(true);
    WaitWithMessages(100);
    port.PurgeInput();
    return true;
  }

  void ReleasePort() const override {
    // The pointer is used without a test, so call this only while the session has a port.
    Link().port->Close();
    // Waits in up to ten steps of 100 for the port to report itself closed, then goes on and frees
    // the object either way.
    for (int i = 0; i < 10 && Link().port->IsOpen(); ++i) WaitWithMessages(100);
    WaitWithMessages(100);
    Link().port.reset();
    WaitWithMessages(100);
  }

  // This keeps GetSlotLoader from calling the factory, so a slot or gang programmer on this build
  // has no loader.
  bool CarriesSlotLoaders() const override { return false; }

  const SelfTestProfile& SelfTest() const override {
    static constexpr SelfTestProfile profile{.fixturePort = 2,
                                             .versionTimeoutMs = 500,
                                             .vectorReplyMs = 1000,
                                             .pumpWhileReading = false,
                                             .revisionInMismatchText = false,
                                             .powerOffAfterFailedStep = false,
                                             .currentPauseMs = 50,
                                             .currentReplyMs = 1000,
                                             .currentLimitMa = 120,
                                             .keepsFixturePort = false,
                                             .forwardsToSlotDevice = false};
    return profile;
  }

  const DiagnosticsProfile& Diagnostics() const override {
    static constexpr uint32_t kRates[] = {9600, 19200, 38400, 57600, 115200};
    static constexpr DiagnosticsProfile profile{.sweepRates = kRates,
                                                .sessionRate = 115200,
                                                .mayRaiseSpeed = false,
                                                .rateAfterSweep = 0,
                                                .checkRate = 19200,
                                                .checksAvailability = true,
                                                .lineEnd = "\r\n",
                                                .endsEveryLine = true};
    return profile;
  }

  // Port -1 is the session's own.
  int32_t DiagnosticsPort(int32_t requested) const override {
    // With a session port on COM4, -1 gives 4; without a port, -1 is returned unchanged, as is any
    // other number.
    return requested == -1 && Link().port ? ComPort().GetPortNumber() : requested;
  }

  bool RecoveryNeedsNewSession() const override { return true; }
};

}  // namespace

const TDriverBuild& SerialBuild() {
  static const auto* build = new TSerialBuild;  // never destroyed (see ShutdownDriver)
  return *build;
}

}  // namespace icd
