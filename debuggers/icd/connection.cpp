/*
 * Finds and opens the link to a device programmer, over a serial port or USB, and records what was
 * found. RunConnection passes a request string such as "COM3", "USB*" or "EXIT" between
 * ConnectSerial and ConnectUsb; each returns the next request, while connected_ tells whether the
 * link is up. Questions go through ConnectionDialog, which builds a numbered dialog and adds
 * details, or cancels at once in an unattended run. After success FillRecord asks the driver for
 * its options, saves the choice in the settings file and publishes the shared connection record.
 */
#include "connection.h"

#include "driver_options.h"
#include "driverbinding.h"
#include "drivertext.h"
#include "icddirs.h"
#include "icdmessages.h"
#include "icdstartup.h"
#include "kx_chipr.h"
#include "kx_dirs.h"
#include "platform/debug_output.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "taskdialog.h"
#include "usbsetup.h"
#include "utility.h"

namespace icd {

namespace {

const char* const kSettingsSection = "CALDRA-DEBUGGER";
const char* const kSerialSection = "RAZ-AZERID";
const char* const kUsbSection = "VOZ-UZA";
const char* const kPortsContent =
    "The following is a list of the available COM ports on this PC.  Select a port and click OK.";
const char* const kNotConnected = "Can not connect to device programmer";
constexpr int kLastComPort = 31;
// Dialog 100's answers.
constexpr int kComPortAnswer = 1, kUsbPortAnswer = 2;

std::string MissingFileContent(const std::string& kind) {
  return "There is a problem with the software installation.  A required file is missing or could not be loaded to "
         "begin " +
         kind + " communication.";
}

std::string Description(const TIcdDeviceEntry& unit) { return FromPascal(&unit.description.length); }
std::string Serial(const TIcdDeviceEntry& unit) { return FromPascal(&unit.serialNumber.length); }

// The text may be in either case but `c` must be upper case: "com3" matches 'C'. Empty text never
// matches.
bool StartsWith(const std::string& text, char c) { return !text.empty() && plat::ToUpperAscii(text[0]) == c; }

// The COM number in the fourth and fifth characters of a request; 0 when
// they hold none.
int RequestedPort(const std::string& request) {
  // "COM3" gives 3 and "COM12" gives 12. Two characters are enough because AvailablePorts stops at
  // 31, and the size test keeps substr from throwing on a short request.
  long long number = 0;
  return plat::ParseInteger(plat::Trim(request.size() > 3 ? request.substr(3, 2) : ""), number) ? int(number) : 0;
}

// Names are kept per serial number, so a unit with serial 1234 is looked up under the key SN1234;
// an empty result means that no name was saved.
std::string SavedName(const plat::IniFile& settings, const std::string& serial) {
  return settings.ReadString(kUsbSection, "SN" + serial, "");
}

}  // namespace

Tconnectioninfo& ConnectionInfo() {
  static Tconnectioninfo info;
  return info;
}

// Each line is a descriptor whose field 1 is the option's name and field 4 its value. The first
// match wins, and an unknown name gives an empty string, just like an empty value.
std::string OptionValue(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& line : lines)
    if (kx::DescriptorField(line, 1) == name) return kx::DescriptorField(line, 4);
  return "";
}

void ReadConnectionOptions(const std::vector<std::string>& lines, Tconnectioninfo& info) {
  // Reloading is the assumption until the firmware text proves otherwise, so an empty option list
  // ends up here as well.
  info.FirmwareState = kReloadFirmware;
  if (!lines.empty()) {
    long long speed = 0;
    info.Speed = plat::ParseInteger(OptionValue(lines, "Baud Rate"), speed) ? int(speed) : 0;
    info.TargetName = OptionValue(lines, "Processor");
    info.FirmwareText = OptionValue(lines, "ICD F/W");
    // The first character selects the firmware state and the fifth the hardware traits. "V1.2B"
    // gives kMakerFirmware and a production programmer, and "M1.22" gives kMicrochipFirmware and a
    // new generation unit. "UNKNOWNNEW" keeps the reload state but still marks the new generation.
    const std::string text = plat::UpperCase(info.FirmwareText);
    const bool unknown = text == "UNKNOWN" || text == "UNKNOWNNEW";
    if (!unknown && StartsWith(text, 'V')) info.FirmwareState = kMakerFirmware;
    if (!unknown && StartsWith(text, 'M')) info.FirmwareState = kMicrochipFirmware;
    info.ProductionProgrammer = text.size() > 4 && text[4] == 'B';
    info.NewGeneration = (text.size() > 4 && text[4] == '2') || text == "UNKNOWNNEW";
  }
  // Replaces the speed read from the options, so a record in the reload state carries 19200
  // whatever the driver listed.
  if (info.FirmwareState == kReloadFirmware) info.Speed = 19200;
}

std::string ProgrammerName(const std::string& typed) {
  // Upper-cases the text and drops each character outside the kept set, so "Lab unit #2" becomes
  // "LABUNIT2". The result can be empty, which AskProgrammerName treats as a refusal.
  std::string name;
  for (char c : plat::UpperCase(typed))
    if (c == '+' || c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) name += c;
  return name;
}

std::string CaldraIniPath() { return kx::GetInstallDir() + "caldra.ini"; }

// The number selects the whole layout, and callers compare the answer with the button codes given
// here, so a changed button needs a matching change where that number is asked. `text` is used
// only by some numbers: the port in 111, the error in 112 and 122, the device list in 144.
TTaskDialog MakeConnectionDialog(int number, const std::string& text, const std::vector<std::string>& items) {
  TTaskDialog d;
  d.title = "Device Programmer Connection Dialog #" + std::to_string(number);
  if (number == 110 || number == 111 || number == 120) d.items = items;
  const TTaskButton ok{"OK", kTaskOther}, cancel{"Cancel", kTaskCancel}, retry{"Retry", kTaskRetry};
  // The buttons with kTaskChosen belong to dialogs with a list; the callers read the chosen index
  // only after that answer.
  const TTaskButton okChoice{"OK", kTaskChosen, true};
  switch (number) {
    case 100:
      d.icon = TaskIcon::Question;
      d.instruction = "How is your device programmer connected to the PC";
      d.items = {"USB Port", "COM Port (RS-232)"};
      // Runs parallel to the items above: USB stands first in the list but answers 2, COM second
      // but answers 1. Reordering one list means reordering the other.
      d.itemAnswers = {kUsbPortAnswer, kComPortAnswer};
      d.buttons = {okChoice, cancel};
      break;
    case 101:
    case 102:
    case 103:
    case 104:
    case 105: {
      // Both tables are indexed by number - 101. For 102 that is entry 1: the text speaks of USB
      // and the extra button reads "Use RS232". 103 and 104 have a null entry in kOther and so get
      // no button to switch.
      static const char* const kKinds[] = {"RS232", "USB", "", "", "USB"};
      static const char* const kOther[] = {"USB", "RS232", nullptr, nullptr, "RS232"};
      d.icon = TaskIcon::Error;
      d.instruction = "Software Driver Not Found";
      d.content = MissingFileContent(kKinds[number - 101]) +
                  (number == 105 ? "  Reinstallation of the VIX USB Drivers for Windows is recomended.  Use the link "
                                   "at the bottom of this window to find the drivers."
                                 : "  Reinstallation of the software is recomended.");
      if (kOther[number - 101]) d.buttons.push_back({std::string("Use ") + kOther[number - 101], kTaskOther});
      d.buttons.push_back(retry);
      d.buttons.push_back(cancel);
      break;
    }
    case 110:
    case 111:
      d.icon = number == 110 ? TaskIcon::Question : TaskIcon::Error;
      d.instruction = number == 110 ? "Select communications port" : "Can not open " + text;
      d.content = kPortsContent;
      d.buttons = {{"Switch to USB", kTaskOther}, okChoice, cancel, retry};
      break;
    case 112:
    case 122:
      d.icon = TaskIcon::Error;
      d.instruction = kNotConnected;
      d.content = text;
      d.buttons = {retry, cancel};
      break;
    case 120:
      d.icon = TaskIcon::Question;
      d.instruction = "Select Programmer";
      d.content = "The following is a list of the available programmers on this PC.  Select a programmer and click OK.";
      d.buttons = {{"Switch to RS-232", kTaskOther}, okChoice, cancel};
      break;
    case 140:
      d.icon = TaskIcon::Information;
      d.instruction = "Attempting to identify device - UNPLUG";
      d.content =
          "If the device programmer is plugged in unplug it now and click OK.\r\n\r\nWindows may start a driver "
          "pre-install dialog with you.  Click Continue, OK... to complete the pre-install.";
      d.buttons = {ok, cancel};
      break;
    case 141:
      d.icon = TaskIcon::Information;
      d.instruction = "Attempting to identify device - PLUG IN";
      d.content =
          "Plug in the device programmer now and click OK.  If the new device wizard appears, go through the "
          "process with the default options to install the device.";
      d.buttons = {ok, cancel};
      break;
    case 143:
      d.icon = TaskIcon::Error;
      d.instruction = "No new device was found";
      d.content = "Check the USB cable, if good the device programmer is probably not operating.";
      // Cancel is the only way out because IdentifyUsbDevice gives up after this dialog whatever
      // the answer is; 144 works the same way.
      d.buttons = {cancel};
      break;
    case 144:
      d.icon = TaskIcon::Error;
      d.instruction = "Unable to identify the device";
      d.content =
          "More than one device appeared when the device programmer was plugged in.  This software can not "
          "determine what the correct device is.\r\n\r\n" +
          text;
      d.buttons = {cancel};
      break;
    case 145:
      d.icon = TaskIcon::Error;
      d.instruction = "Attempting to identify device";
      d.content =
          "If the Wizard came up, click on OK below.  If the Wizard did not come up, click on RETRY and when "
          "the device manager pops up click on DRIVER > UNINSTALL.  Then unplug and reinsert the device "
          "programmer.";
      d.buttons = {ok, cancel, retry};
      break;
    default:  // 121: the common parts only
      d.buttons = {ok};
      break;
  }
  return d;
}

// ---- The dialogs ----

std::vector<std::string> TConnectionSearch::DetailLines(int number, const std::string& text) const {
  std::vector<std::string> lines;
  if (number >= 101 && number <= 105 && !text.empty())
    lines.push_back("The file that could not be loaded is: \"" + text + "\"");
  if (number == 105) {
    lines.push_back("An administrator lets users open the units with:");
    for (const std::string& command : UdevRuleCommands(kx::GetInstallDir() + "udev/60-vix-debuggers.rules"))
      lines.push_back("  " + command);
  }
  lines.push_back("Software version: " + kx::GetExeVersionText());
  for (const char* name : {"vixicd", "vixmirelo"}) {
    const std::string path = DriverLibraryPath(name);
    // Stays in the line if GetFileVersionText leaves it untouched.
    std::string version = "???";
    if (plat::FileExists(path)) {
      kx::GetFileVersionText(path, version);
      lines.push_back("V" + version + " of " + path);
    } else {
      lines.push_back("Not found: " + path);
    }
  }
  if (!udevRule_.empty()) lines.push_back("udev rule: " + udevRule_);
  if (!activeDebugger_.empty()) lines.push_back("Active Debugger: " + activeDebugger_);
  // 140 is left out, as the user is only then being asked to unplug the unit; from 141 on the list
  // shows what is present.
  if (number >= 141 && number <= 145) {
    lines.push_back("Devices:");
    std::vector<std::string> devices;
    ListFtdiDevices(devices, kListPresent);
    for (const std::string& id : devices) lines.push_back("  " + FtdiDeviceLine(id));
  }
  return lines;
}

int TConnectionSearch::ConnectionDialog(int number, const std::string& text, const std::vector<std::string>& items,
                                        int* chosen) {
  TTaskDialog dialog = MakeConnectionDialog(number, text, items);
  if (unattended_) {
    // A batch run waits for nobody: the question counts as cancelled, and
    // what it would have said is the failure the run reports.
    if (errorText_.empty()) errorText_ = dialog.instruction + (dialog.content.empty() ? "" : ": " + dialog.content);
    // The search takes this answer as "EXIT" or as failure, so its retry loops end instead of
    // asking forever. `chosen` is left as the caller set it.
    return kTaskCancel;
  }
  dialog.details = DetailLines(number, text);
  const plat::IniFile settings(kx::GetSettingsFileName());
  dialog.footer = settings.ReadString(kSettingsSection, "DownloadPage", "");
  Windows().ShowTaskDialog(dialog);
  if (chosen) *chosen = dialog.Chosen();
  return dialog.Answer();
}

void TConnectionSearch::ShowDeviceProperties(const std::string& id) {
  TTaskDialog dialog;
  dialog.title = "Device Properties";
  dialog.icon = TaskIcon::Information;
  dialog.instruction = id;
  for (const std::string& line : DeviceProperties(id)) dialog.content += line + "\r\n";
  dialog.buttons = {{"OK", kTaskOther}};
  Windows().ShowTaskDialog(dialog);
}

// ---- The search ----

void TConnectionSearch::RunConnection(const std::string& portRequest, Tconnectioninfo& info) {
  connected_ = false;
  info.Connected = false;
  // The shared record is cleared along with the caller's, so an early return below leaves both
  // marked as not connected.
  ConnectionInfo().Connected = false;
  if (!drivers_.LoadDriverLibraries()) {
    ShowPlainMessage(kErrorLoadingText);
    return;
  }
  std::string request = portRequest;
  try {
    const plat::IniFile settings(kx::GetSettingsFileName());
    const long long kind = settings.ReadInteger(kSettingsSection, "ICD-KIND", 255);
    // 255 is the default for a missing entry and means nothing was saved. Kind 0 restores the last
    // serial port, or "COM*" when there is none, and other kinds restore "USB*".
    const std::string saved = kind == 255 ? ""
                              : kind == 0 ? settings.ReadString(kSerialSection, "PORT", "COM*")
                                          : "USB*";
    const std::string database = kx::GetDeviceFileName(true);
    if (!plat::FileExists(database)) {
      ConnectionDialog(104, database);
      return;
    }
    kx::SetDeviceFile(database);
    if (!kx::DeviceDatabaseUsable()) return;
    // Must be known before a USB attempt, because ConnectUsb and IdentifyUsbDevice choose their
    // dialogs by whether it is empty.
    udevRule_ = FindUdevRule();
    if (request.empty()) {
      // The first attempt uses the saved choice with interactive off. A serial attempt that fails
      // returns a request such as "COM3", so the USB attempt is skipped and the loop below repeats
      // the port with dialogs. Without a saved serial choice USB is tried, and an empty return
      // leads to dialog 100.
      if (StartsWith(saved, 'C')) request = ConnectSerial(saved, false);
      if (request == "EXIT") return;
      if (!connected_ && request.empty()) request = ConnectUsb("USB*", false);
    }
    // "?" skips the attempt with the saved choice, since that needs an empty request, and goes
    // straight to the question in the loop.
    if (request == "?") request.clear();
    while (!connected_ && request != "EXIT") {
      // The order lets a switch from USB to serial happen within one pass, while a switch from
      // serial to USB takes another. Each call replaces the request, so the tests that follow work
      // on its answer and not on the original.
      if (StartsWith(request, 'U')) request = ConnectUsb(request, true);
      if (!connected_ && StartsWith(request, 'C')) request = ConnectSerial(request, true);
      // A request that still names a kind of link is tried again without dialog 100; the loop
      // condition ends the search on success or "EXIT".
      if (connected_ || request == "EXIT" || StartsWith(request, 'U') || StartsWith(request, 'C')) continue;
      const int kindAnswer = ConnectionDialog(100, "");
      // An answer that is neither of the two ports, such as Cancel, ends the search.
      request = kindAnswer == kComPortAnswer ? "COM*" : kindAnswer == kUsbPortAnswer ? "USB*" : "EXIT";
    }
    if (connected_) FillRecord(request, info);
  } catch (const plat::IniFileError&) {
    kx::ShowXMessageBox(
        "Could not write to the ini file. Make sure " + kx::GetSettingsFileName() + " is not read-only.", "ICD Error",
        1);
    // FillRecord may already have set both records to connected, or the caller's alone, before a
    // write failed, so both are reset here.
    info.Connected = false;
    ConnectionInfo().Connected = false;
  }
}

void TConnectionSearch::FillRecord(const std::string& request, Tconnectioninfo& info) {
  // Built in a local record so that nothing from an earlier connection survives in the caller's
  // copy.
  Tconnectioninfo record;
  record.Connected = true;
  record.PortSpec = request;
  drivers_.Dbg().DBG_SET_DIRECTORY(PascalText().in());
  std::vector<std::string> lines;
  drivers_.ListDriverOptions(lines);
  ReadConnectionOptions(lines, record);
  // The target families are asked for only with kMakerFirmware; in the other states the record
  // keeps its initial values.
  if (record.FirmwareState == kMakerFirmware) {
    PascalText err;
    bool known = drivers_.Dbg().DBG_GET_SUPPORTED_TARGETS(&record.Families, &record.RawFamilies, err.out(),
                                                          PascalText::kCapacity);
    if (!known)
      known = drivers_.Dbg().DBG_GET_SUPPORTED_TARGETS(&record.Families, &record.RawFamilies, err.out(),
                                                       PascalText::kCapacity);
    if (!known) {
      // Fallback values for when the driver refused the query twice.
      record.Families = 0x16;
      record.RawFamilies = 7;
    }
  }
  record.PortName = request;
  record.ErrorText = errorText_;
  info = record;
  // Saving comes before the shared record is replaced, so if the settings file can't be written
  // the shared record never becomes connected.
  SaveConnection(record);
  ConnectionInfo() = record;
}

void TConnectionSearch::SaveConnection(const Tconnectioninfo& info) {
  plat::IniFile settings(kx::GetSettingsFileName());
  PascalText name;
  drivers_.Dbg().DBG_NAME(name.out());
  // The section depends on the name the selected driver reports, so each driver name can keep its
  // own port and speed. The right driver must still be selected at this point.
  const std::string section = kx::DebuggerIniSection(name.str());
  settings.WriteString(section, "PORT", info.PortName);
  settings.WriteInteger(section, "BAUD_RATE", info.Speed);
  settings.WriteInteger(kSettingsSection, "ICD-KIND", drivers_.CurrentDriver());
  if (drivers_.CurrentDriver() != kSerialDriver) return;
  // The driver's configuration launcher reads the serial choice back from
  // here; without it the launcher falls back to its defaults.
  try {
    plat::IniFile caldra(CaldraIniPath());
    caldra.WriteInteger("CONNECTION", "Port", RequestedPort(info.PortName));
    caldra.WriteInteger("CONNECTION", "Baud", info.Speed);
  } catch (const plat::IniFileError& e) {
    // A failure here is only logged, since the connection itself is up; a failure on the main
    // settings file above goes on to RunConnection, which reports it and drops the connection.
    plat::DebugOutput(std::string("icd: ") + e.what());
  }
}

bool TConnectionSearch::SetActiveDebugger(int driver) {
  // Cleared first, so that after a failed selection the dialog details don't name the previous
  // driver.
  activeDebugger_.clear();
  if (!drivers_.SelectDriver(driver)) return false;
  PascalText name, version;
  drivers_.Dbg().DBG_NAME(name.out());
  drivers_.Dbg().DBG_DLL_VERSION(version.out());
  activeDebugger_ = name.str() + " : " + version.str();
  return true;
}

bool TConnectionSearch::Establish() {
  PascalText err;
  // The driver is handed the settings file's name but no port, so the callers write their choice
  // into that file before they call this. The error text is replaced on every attempt, also on a
  // successful one.
  connected_ = drivers_.Dbg().DBG_ESTABLISH_COMMUNICATION1(PascalText(kx::GetSettingsFileName()).in(), err.out(),
                                                           PascalText::kCapacity);
  errorText_ = err.str();
  return connected_;
}

std::vector<int> TConnectionSearch::AvailablePorts() {
  std::vector<int> ports;
  for (int port = 1; port <= kLastComPort; ++port)
    if (drivers_.IsComPortAvailable(port)) ports.push_back(port);
  return ports;
}

// Dialog 110 or 111 until a port, "USB*" or "EXIT"; Retry lists the ports again.
std::string TConnectionSearch::ChooseComPort(int number, const std::string& port) {
  while (true) {
    const std::vector<int> ports = AvailablePorts();
    std::vector<std::string> items;
    for (int p : ports) items.push_back("COM" + std::to_string(p));
    int chosen = 0;
    switch (ConnectionDialog(number, port, items, &chosen)) {
      case kTaskOther: return "USB*";
      // The index refers to the list built in this pass, so ports and items must not be refreshed
      // between the dialog and this line.
      case kTaskChosen: return items[size_t(chosen)];
      case kTaskRetry: continue;
      default: return "EXIT";
    }
  }
}

std::string TConnectionSearch::ConnectSerial(const std::string& portRequest, bool interactive) {
  // Returns the request to go on with: the port on success or for another try, "USB*" to switch,
  // or "EXIT". With interactive off a failure gives the request back without an error dialog, and
  // the loop in RunConnection repeats it with dialogs.
  std::string request = portRequest;
  if (!SetActiveDebugger(kSerialDriver)) {
    if (!interactive) return request;
    return ConnectionDialog(101, DriverLibraryPath(kDriverLibraryNames[kSerialDriver])) == kTaskOther ? "USB*" : "EXIT";
  }
  // A star in fourth place, as in "COM*", means that no port is chosen yet. The picker can also
  // answer "USB*" or "EXIT", which go straight back to RunConnection.
  if (request.size() > 3 && request[3] == '*') {
    request = ChooseComPort(110, "");
    if (!StartsWith(request, 'C')) return request;
  }
  // The ports are listed again even after a choice, as the port may have gone since, or may come
  // from an old setting. A missing one leads to dialog 111, which offers the ports that are there
  // now.
  std::vector<int> ports = AvailablePorts();
  auto available = [&](int port) { return std::find(ports.begin(), ports.end(), port) != ports.end(); };
  if (!available(RequestedPort(request))) {
    if (!interactive) return request;
    request = ChooseComPort(111, request);
    if (!StartsWith(request, 'C')) return request;
  }
  plat::IniFile settings(kx::GetSettingsFileName());
  settings.WriteInteger(kSettingsSection, "ICD-KIND", 0);
  // Saved before the attempt and kept even if it fails, because the driver is given only the
  // settings file and because the next run starts from this port.
  settings.WriteString(kSerialSection, "PORT", request);
  if (Establish() || !interactive) return request;
  // Retry tries the same port again; the search goes on from there.
  return ConnectionDialog(112, errorText_) == kTaskRetry ? request : "EXIT";
}

std::string TConnectionSearch::ConnectUsb(const std::string& portRequest, bool interactive) {
  // Beyond its first letter the incoming request has no say in which unit is opened: the units are
  // listed afresh and the request is rebuilt from that list.
  std::string request = portRequest;
  if (!SetActiveDebugger(kUsbDriver)) {
    if (!interactive) return "";
    return ConnectionDialog(102, DriverLibraryPath(kDriverLibraryNames[kUsbDriver])) == kTaskOther ? "COM*" : "EXIT";
  }
  std::vector<TIcdDeviceEntry> units;
  while (true) {
    uint32_t count = 0;
    drivers_.GetUsbDeviceList(count, units);
    if (count == 0) {
      if (!interactive) return "";
      // With a count of 0 the first entry can still carry a message in its description. This one
      // says the USB library is missing, which plugging the unit in again would not cure, so the
      // dialog names the library instead.
      if (!units.empty() && Description(units[0]) == "DLL NOT LOADED" && udevRule_.empty()) {
        const int answer = ConnectionDialog(105, "libftdi1.so.2");
        return answer == kTaskOther ? "COM*" : answer == kTaskRetry ? "USB*" : "EXIT";
      }
      if (!IdentifyUsbDevice()) return "EXIT";
    }
    if (!StartsWith(request, 'U')) return request;
    // After a successful identification the units are listed again, as the new one is not in the
    // list that was just read.
    if (count == 0) continue;
    units.resize(count);
    // A single unit is taken without asking; with more, the user picks one. Serial 1234 gives
    // "USB#1234".
    request = units.size() == 1 ? "USB#" + Serial(units[0]) : ChooseProgrammer(units);
    break;
  }
  // Lets "COM*" and "EXIT" from ChooseProgrammer through, so neither is saved as a USB port.
  if (request.rfind("USB#", 0) != 0) return request;
  plat::IniFile settings(kx::GetSettingsFileName());
  settings.WriteInteger(kSettingsSection, "ICD-KIND", 1);
  // The file is opened after ChooseProgrammer has returned, so a name typed there is found here.
  // With SN1234 saved as BENCH, "USB#1234" becomes "USB#BENCH", and this is the form that is
  // stored.
  const std::string name = SavedName(settings, request.substr(4));
  if (!name.empty()) request = "USB#" + name;
  settings.WriteString(kUsbSection, "PORT", request);
  if (Establish() || !interactive) return request;
  return ConnectionDialog(122, errorText_) == kTaskRetry ? request : "EXIT";
}

std::string TConnectionSearch::ChooseProgrammer(const std::vector<TIcdDeviceEntry>& units) {
  const plat::IniFile settings(kx::GetSettingsFileName());
  std::vector<std::string> items;
  for (const TIcdDeviceEntry& unit : units) {
    const std::string name = SavedName(settings, Serial(unit));
    // The user's own name is shown where there is one and the serial number otherwise, so two
    // units with the same description can be told apart.
    items.push_back(Description(unit) + " (" + (name.empty() ? Serial(unit) : name) + ")");
  }
  int chosen = 0;
  const int answer = ConnectionDialog(120, "", items, &chosen);
  if (answer == kTaskOther) return "COM*";
  if (answer != kTaskChosen) return "EXIT";
  const std::string serial = Serial(units[size_t(chosen)]);
  // A name is asked for only while none is saved. Cancelling saves nothing, so the unit goes on
  // under its serial and the question comes back at the next choice.
  if (SavedName(settings, serial).empty()) {
    const std::string name = AskProgrammerName(serial);
    if (!name.empty()) plat::IniFile(kx::GetSettingsFileName()).WriteString(kUsbSection, "SN" + serial, name);
  }
  ConnectionDialog(121, "");
  // Gives the serial and not the name, since ConnectUsb uses it as the key to look the name up.
  return "USB#" + serial;
}

// The user's name for a unit, as it is saved; empty when the user cancels.
std::string TConnectionSearch::AskProgrammerName(const std::string& serial) {
  // Starts from the serial, so accepting the proposal gives a usable name if the serial has
  // letters or digits. A refused text stays in the box for correction.
  std::string typed = serial;
  while (
      kx::InputTextBox("Please enter a name for this device:", "Enter a easy to remember name for this unit", typed)) {
    const std::string name = ProgrammerName(typed);
    if (!name.empty()) return name;
    kx::ShowXMessageBox("\"" + typed +
                            "\" holds no character a name can keep: use letters, digits, \"+\", \"-\" or "
                            "\"_\".",
                        "ICD", 1);
  }
  return "";
}

bool TConnectionSearch::IdentifyUsbDevice() {
  // Without a udev rule the unplug and plug-in steps are skipped; any answer but Cancel makes
  // ConnectUsb list the units again.
  if (udevRule_.empty())
    return ConnectionDialog(105, kx::GetInstallDir() + "udev/60-vix-debuggers.rules") != kTaskCancel;
  if (ConnectionDialog(140, "") == kTaskCancel) return false;
  std::vector<std::string> devices;
  // The steps depend on their order: list while the unit is unplugged, have it plugged in, wait
  // three seconds for the system to notice it, then ask for new devices only. Exactly one new
  // device counts as identified.
  ListFtdiDevices(devices, kListPresent);
  if (ConnectionDialog(141, "") == kTaskCancel) return false;
  kx::DelaySeconds(3);
  ListFtdiDevices(devices, kListNew);
  if (devices.empty()) {
    ConnectionDialog(143, "");
    return false;
  }
  if (devices.size() > 1) {
    ConnectionDialog(144, devices[0] + "\r\n" + devices[1]);
    return false;
  }
  while (true) {
    const int answer = ConnectionDialog(145, "");
    if (answer == kTaskOther) return true;
    if (answer == kTaskCancel) return false;
    // Retry shows the device's properties and asks again; only OK or Cancel leaves the loop.
    ShowDeviceProperties(devices[0]);
  }
}

}  // namespace icd
