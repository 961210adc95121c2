/*
 * Carries a debug session through connecting, downloading, resetting and loading symbols.
 * ConnectToTarget learns the program's part, reaches the target and fills the session's chip
 * record; only when it ends in dsHalted will DownloadProgram or LoadDebugSymbols do anything. The
 * steps pass results to each other through session_: target names, chip record, family, modes and
 * above all the session state, which each step checks on entry and changes as it goes. Connect,
 * download and reset run under Guard, which handles a driver that asks to be unloaded.
 */
#include "target_steps.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "coff_dump_base.h"
#include "debug_settings.h"
#include "hexcommentinfo.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "utility.h"

namespace dbg {

// One set of hooks for the whole program, returned by reference so that it can be filled in from
// outside. A hook may be empty, so it is tested before each call.
FirmwareHooks& Firmware() {
  static FirmwareHooks hooks;
  return hooks;
}

namespace {

constexpr int kYes = 3;
constexpr uint8_t kYesNo = 4 | 8;
constexpr const char* kWarningCaption = "ICD Warning";
constexpr const char* kSerialDriverName = "RAZ-Azerid";
// A report larger than this is no report of a program memory.
constexpr uint32_t kLargestReport = 64u << 20;

// Every answer other than yes counts as a refusal.
bool Ask(const std::string& question, const std::string& caption) {
  return kx::ShowXMessageBox(question, caption, kYesNo) == kYes;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// std::to_chars ignores the locale, so the decimal sign is a point everywhere: 3.456 gives "3.46".
std::string TwoDecimals(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  return std::string(text, result.ptr);
}

// A part that is not in the device database counts as having an id, so a failed detection is
// reported and not bypassed by forcing an unknown name.
bool HasDeviceId(const std::string& part) {
  kx::TDeviceFileRecord record;
  return !kx::FindDeviceRecord(part, record) || kx::TChipRecord(record).U16(kx::chip::kHwMask) != 0;
}

}  // namespace

// Runs `body` and turns an unload request from the driver into dsNotReady. With `reraise` the
// caller sees the request as well; without it the request ends here. Other exceptions pass through
// untouched.
template <typename Body>
void TTargetSteps::Guard(bool reraise, Body&& body) {
  try {
    body();
  } catch (const TRequestUnloadException&) {
    session_.SetSessionState(dsNotReady);
    if (reraise) throw;
  }
}

// The result is false in every case, so a step can report, set the state and leave in one return
// statement.
bool TTargetSteps::Fail(const std::string& text, TDbgSessionState state) {
  session_.ReportError(text);
  session_.SetSessionState(state);
  return false;
}

// ---- connect

bool TTargetSteps::ReadCodeTarget() {
  const std::string base = session_.ProjectBasePath();
  if (session_.ProjectDebugFormat() == 4) {
    const std::string file = base + ".cof";
    try {
      coff::TCoffBase coff;
      coff.LoadFile(file);
      // A COFF file without a device still loads: the name is then empty, and DownloadProgram
      // skips its comparison.
      session_.codeTargetName = coff.DeviceFound() ? coff.DeviceName() : "";
      return true;
    } catch (const std::exception& e) {
      session_.ReportError("Error loading the COF file: \"" + file + "\" (" + e.what() + ")");
      return false;
    }
  }
  const std::string file = base + ".hex";
  kx::THexCommentInfo info;
  if (!info.LoadFromFile(file)) {
    session_.ReportError("Error loading the HEX file: \"" + file + "\"");
    return false;
  }
  session_.codeTargetName = info.GetTarget();
  return true;
}

void TTargetSteps::SaveTargetNameToSettings() {
  TTeskSuiteSettingsIni suite(kx::GetSettingsFileName(), "");
  suite.GetDebugSettings().SetDeviceName(session_.codeTargetName);
}

void TTargetSteps::ConnectToTarget(bool reraise) {
  TDbgProxy* proxy = session_.GetDbgProxy();
  // A damaged device database would name the wrong memories to every window.
  if (!proxy || !kx::DeviceDatabaseUsable() || !ReadCodeTarget()) return;
  // Failing to store the name is reported but does not stop the connect, which works from the
  // session's copy.
  try {
    SaveTargetNameToSettings();
  } catch (const plat::IniFileError& e) {
    session_.ReportError(e.what());
  }
  Guard(reraise, [&] { Connect(*proxy); });
}

void TTargetSteps::Connect(TDbgProxy& proxy) {
  TDebugConfigure& configure = session_.Configure();
  session_.SetSessionState(dsAttaching);
  // Taken before the driver is first called, because the recovery dialogs may restart the session.
  // A different number afterwards means this call belongs to an ended connect and must not touch
  // the new one's state.
  const uint32_t generation = session_.DriverGeneration();
  std::string err;
  // A failed call does not always end the connect: RecoverConnection returns true for errors that
  // may be passed over.
  if (!proxy.EstablishCommunication1(kx::GetSettingsFileName(), err) && !RecoverConnection(err)) return;
  // A recovery that restarted the session ended this connect.
  if (generation != session_.DriverGeneration()) return;
  // A simulator has no part to detect, so the program's own target is forced on it. Either way
  // detectedTargetName is filled on success, and SetUpPart relies on that.
  if (configure.IsSimulator() ? !ForceCodeTarget(proxy) : !DetectTarget(proxy)) return;
  if (!configure.IsSimulator() && !configure.IsMplabSelected() && !CheckFirmware(proxy)) return;
  SetUpPart();
  SizeRamWindow();
  session_.snapshotMonitorMark = 0;
  session_.snapshotLogMark = -1;
  ApplyEraseAndProgramMode();
  // Set after the part, the memory size and the erase mode are known, since dsHalted is what lets
  // the download and the symbol loading start.
  session_.SetSessionState(dsHalted);
  // The capacity comes from the chip record, so this has to follow SetUpPart.
  session_.Slots().SetSlotCapacity(session_.chipRecord.U8(1226));
}

// True lets the connect go on despite `err`. False means it is over: either Fail has reported the
// error and set dsNoCommunication, or a restart of the session was requested. The texts are
// compared exactly, apart from the two partial matches near the end.
bool TTargetSteps::RecoverConnection(const std::string& err) {
  TDebugConfigure& configure = session_.Configure();
  const std::string debugger = configure.GetDebuggerName();
  const bool usb = debugger == kUsbDriverName;
  if (err == kNoSerialResponse) {
    // A missing serial response matters only to the serial driver; with another driver selected
    // the connect continues.
    if (debugger != kSerialDriverName) return true;
    if (!Ask("The current debugger type is serial.Would you like to switch to USB", kWarningCaption))
      return Fail(err, dsNoCommunication);
    const auto& names = configure.DebuggerNames();
    // DebuggerChanged takes a position in this list, so the USB driver is looked up by name. If
    // the list does not hold it, the connect fails with the original error.
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == kUsbDriverName) {
        configure.DebuggerChanged(int(i));
        return false;
      }
    return Fail(err, dsNoCommunication);
  }
  if (err == kDeviceNotFound) return Fail(err, dsNoCommunication);
  if (err == kInvalidHandle) {
    if (!usb) return true;
    if (Ask("Make sure ICD or Brevan control program is not running. Close the program if running. Would you like to "
            "reset and reload",
            kWarningCaption)) {
      // Choosing the driver that is already selected serves as the reset and reload the user
      // agreed to.
      configure.DebuggerChanged(configure.SelectedDebugger());
      return false;
    }
    if (!Ask("Would you like to connect to a another icd unit for debugging a another target", kWarningCaption))
      return Fail(err, dsNoCommunication);
    return OfferOtherUnit(err);
  }
  // An error that matches none of the known texts ends the connect. The two communication errors
  // lead to the choice of another unit on USB and are passed over on other drivers.
  if (!Contains(err, "Bad response from") && !Contains(err, "No response from unit"))
    return Fail(err, dsNoCommunication);
  return usb ? OfferOtherUnit(err) : true;
}

bool TTargetSteps::OfferOtherUnit(const std::string& err) {
  if (!dialogs_.ShowStartConnection()) return Fail(err, dsNoCommunication);
  TDbgSession& session = session_;
  // The session is enabled again from the callback, after the stop. The callback captures the
  // session and not this object, so it does not rely on this object when it runs.
  session.StopDebugger(false, [&session] { session.EnableDebugger(); });
  return false;
}

bool TTargetSteps::DetectTarget(TDbgProxy& proxy) {
  TDebugConfigure& configure = session_.Configure();
  // The option list of the debugger selection, once per enabling.
  if (!session_.TargetOptionsInitialised()) {
    configure.LoadOptions();
    session_.SetTargetOptionsInitialised(true);
    configure.SetOptionValue("Targettype", session_.ProjectPartName());
    configure.RebuildOptionGrid();
  }
  configure.RebuildOptionGrid();
  std::string err;
  const std::string firmware = configure.GetOptionValue("ICD F/W");
  // A 'B' as the fifth character marks the firmware that takes the Brevan calls; the size test
  // comes first because a shorter text has no such character.
  if (configure.GetDebuggerName() == kUsbDriverName && firmware.size() >= 5 && firmware[4] == 'B') {
    if (!proxy.BrevanDeactivate(2, err)) return Fail(err, dsNotReady);
    const std::string supplies = configure.GetOptionValue("Brevan Supplies Vdd");
    // Both values must be known before the target is set. A supply option starting with 'T' and
    // the type "Normal PIC" give SetTarget 'H' and 500; with an empty supply option or another
    // type the call is skipped and detection goes on.
    const char letter = supplies.empty() ? 0 : supplies[0] == 'F' ? 'I' : supplies[0] == 'T' ? 'H' : 0;
    const std::string type = configure.GetOptionValue("Targettype");
    const uint16_t setting = type == "Normal PIC" ? 500 : type == "JSeries PIC" ? 250 : 0;
    if (letter && setting && !proxy.BrevanSetTarget(letter, setting, err)) return Fail(err, dsNotReady);
  }
  if (proxy.GetTargetName(session_.detectedTargetName, 1, err)) return true;
  // A part without a device id cannot be detected: the program names it.
  if (!HasDeviceId(session_.codeTargetName)) return ForceCodeTarget(proxy);
  OfferDiagnostics(err);
  session_.SetSessionState(dsNoCommunication);
  return false;
}

bool TTargetSteps::ForceCodeTarget(TDbgProxy& proxy) {
  std::string err;
  if (!proxy.ForceChip(session_.codeTargetName, err)) return Fail(err, dsNoCommunication);
  // The two names are now equal, so the download does not ask about a mismatch.
  session_.detectedTargetName = session_.codeTargetName;
  return true;
}

void TTargetSteps::OfferDiagnostics(const std::string& err) {
  if (Ask("Target could not be detected. Would you like to run the hardware diagnostics", kWarningCaption))
    dialogs_.ShowTargetDiagnostics();
  else session_.ReportError(SupportedTargetsText(err));
}

std::string TTargetSteps::SupportedTargetsText(const std::string& err) {
  TDbgProxy* proxy = session_.GetDbgProxy();
  uint8_t families = 0, raw = 0;
  std::string ignored;
  // The list of families is an extra: if it cannot be read, the original error is returned alone.
  if (!proxy || !proxy->GetSupportedTargets(families, raw, ignored)) return err;
  std::string text = err + "\n" + "The current ICD firmware supports the following targets:" + "\n";
  // The families are bits and can be combined: a value of 6 lists both PIC16 and PIC18.
  if (families & 2) text += "PIC16 ";
  if (families & 4) text += "PIC18 ";
  return text;
}

// Fails only when the firmware text is missing or does not start with 'V'. An old version, or a
// revision that cannot be read, does not stop the connect.
bool TTargetSteps::CheckFirmware(TDbgProxy& proxy) {
  const std::string firmware = session_.Configure().GetOptionValue("ICD F/W");
  if (firmware.empty() || firmware[0] != 'V') return Fail(kNoFirmware, dsNoCommunication);
  const bool programmer = firmware.size() >= 5 && firmware[4] == 'B';
  // Normally the version is everything from the fifth character on: "V01-2.40" gives "2.40".
  // Programmer firmware has its name there, so the version is what follows the first blank after
  // "BREVAN": "V12 BREVAN 3.0" gives "3.0". Without that blank the version is empty.
  std::string version = firmware.size() > 4 ? firmware.substr(4) : "";
  if (programmer) {
    const size_t brevan = firmware.find("BREVAN");
    const size_t blank = brevan == std::string::npos ? std::string::npos : firmware.find(' ', brevan);
    version = blank == std::string::npos ? "" : firmware.substr(blank + 1);
  }
  uint8_t revision = 0;
  std::string err;
  if (proxy.ReadRevision(revision, err)) {
    // Outside version 2 and the programmer, only the top three bits of the revision are compared:
    // 0x5A becomes 0x40.
    if (version.rfind('2', 0) != 0 && !programmer) revision &= 0xE0;
    if (Firmware().UpdateAvailable && Firmware().UpdateAvailable(revision, 0xFFFF, version))
      session_.ReportError(
          "The ICD unit has an old version of the firmware. Use \"Run ICD Program\" in the Configure tab to update.");
  }
  if (Firmware().DeleteTempFiles) Firmware().DeleteTempFiles();
  return true;
}

void TTargetSteps::SetUpPart() {
  TDebugConfigure& configure = session_.Configure();
  // A processor already chosen in the options takes precedence over the detected one; only an
  // empty option is filled in.
  if (plat::Trim(configure.GetOptionValue("Processor")).empty())
    configure.SetOptionValue("Processor", session_.detectedTargetName);
  std::string part = plat::Trim(configure.GetOptionValue("Processor"));
  if (part.empty()) part = session_.detectedTargetName;
  // Cleared first, so a part missing from the database leaves an empty record and not the values
  // of the previously connected chip.
  session_.chipRecord = kx::TChipRecord();
  kx::TDeviceFileRecord record;
  if (!part.empty() && kx::FindDeviceRecord(part, record)) session_.chipRecord = kx::TChipRecord(record);
  session_.family = session_.chipRecord.FamilyCode();
  if (part.compare(0, 5, "PIC18") == 0 && session_.chipRecord.U8(kx::chip::kFlashAccess) != 5)
    configure.SetOptionValue("Multiple Breakpoints Enabled", "");
  configure.RebuildOptionGrid();
}

void TTargetSteps::SizeRamWindow() {
  const kx::TChipRecord& record = session_.chipRecord;
  switch (record.FamilyCode()) {
    case kx::kFamily12Bit:
    case kx::kFamily14Bit: {
      // The map marks with 0 the bytes the program may use: the highest of
      // them ends the data memory shown.
      int last = int(kx::chip::kRamMapSize) - 1;
      while (last >= 0 && record.U8(kx::chip::kRamMap + size_t(last)) != 0) --last;
      // SetRamSize is given the highest address, not a count: if the last zero in the map is at
      // 127, 127 is passed. A map without a zero gives -1.
      session_.Ram().SetRamSize(last);
      break;
    }
    case kx::kFamilyPic18: session_.Ram().SetRamSize(4095); break;
    case kx::kFamilyPic24: session_.Ram().SetRamSize(int32_t(record.U16(kx::chip::kLastUserRam)) + 2047); break;
    default: break;
  }
}

// Missing or unknown settings mean erase mode 0 and program mode 1. Only "deLimitedErase",
// "deNoErase" and "pmProgramOnly" select other values, whatever their case.
void TTargetSteps::ApplyEraseAndProgramMode() {
  const plat::IniFile settings(kx::GetSettingsFileName());
  const std::string erase = settings.ReadString("EraseSettings", "EraseMode", "deAlwaysErase");
  const std::string program = settings.ReadString("ProgramSettings", "ProgramMode", "pmEraseProgram");
  uint8_t eraseMode = plat::EqualsIgnoreCase(erase, "deLimitedErase") ? 1
                      : plat::EqualsIgnoreCase(erase, "deNoErase")    ? 2
                                                                      : 0;
  uint8_t programMode = plat::EqualsIgnoreCase(program, "pmProgramOnly") ? 0 : 1;
  // The session keeps the modes the settings ask for, even if the driver later gets the substitute
  // pair. CheckFastModeVoltage reads programMode from here.
  session_.eraseMode = eraseMode;
  session_.programMode = programMode;
  TDbgProxy* proxy = session_.GetDbgProxy();
  std::string err;
  if (!proxy || proxy->SetEraseMode(eraseMode, programMode, err)) return;
  // The driver refused the pair, so one other is tried. Erase mode 2 falls back to 0 and 0;
  // otherwise the erase mode stays and the program mode is flipped, so 0 and 1 become 0 and 0.
  if (eraseMode == 2) {
    programMode = 0;
    eraseMode = 0;
  } else {
    programMode = programMode == 1 ? 0 : 1;
  }
  proxy->SetEraseMode(eraseMode, programMode, err);
}

// ---- download

bool TTargetSteps::CheckFastModeVoltage() {
  // Only program mode 0, the fast one, depends on the supply voltage; with mode 1 the driver is
  // not asked to measure it.
  if (session_.programMode == 1) return true;
  double volts = 0;
  std::string err;
  if (!session_.GetDbgProxy()->ReadVdd(0, volts, err)) {
    session_.ReportError(err);
    return false;
  }
  if (volts >= 4.0) return true;
  const std::string message =
      std::string("**WARNING**\n") + "The current program mode is set to fast.\n" +
      "Fast mode only works with 5V devices. The current voltage level is: " + TwoDecimals(volts) + "\n" +
      "There may be problems programming target devices if you don't change it to normal mode.\n" +
      "Use the program modes option from the Advanced screen in the ICD Program to change the mode to normal.\n" +
      "The ICD Program can be launched from \"ICD Program\" toolbar button in the \"Debug Configure\" window.\n" +
      "\n" + "Do you want to continue anyway?";
  // The dialog's result 0 means the user chose to continue.
  return dialogs_.ShowDriverWarning(message, kWarningCaption) == 0;
}

// Numbers below 100 are percentages: 42 shows "Loading 42%". From 100 on the driver's own text is
// shown, and the bar is held at 100.
bool TTargetSteps::ShowDownloadProgress(int32_t number, const std::string& text) {
  session_.SetStateText(number < 100 ? "Loading " + std::to_string(number) + "%" : text);
  session_.ShowEnableStep(number < 100 ? TDbgSession::kDownloadingStep : text, std::min(number, 100));
  session_.SetExecutionMarks();
  return true;
}

void TTargetSteps::DownloadProgram(bool reraise) {
  TDbgProxy* proxy = session_.GetDbgProxy();
  if (!proxy || session_.SessionState() != dsHalted) return;
  Guard(reraise, [&] {
    session_.SetSessionState(dsLoading);
    const std::string& detected = session_.detectedTargetName;
    const std::string& code = session_.codeTargetName;
    // A program that names no part has nothing to compare.
    if (!detected.empty() && !code.empty() && detected != code &&
        !Ask("The detected target name: " + detected + " does not match the code's target: " + code +
                 ". Do you want to continue anyway?",
             "ICD")) {
      // A refusal leaves dsNotReady and not dsHalted, so the symbols are not loaded for a program
      // that never reached the target.
      session_.SetSessionState(dsNotReady);
      return;
    }
    if (session_.Configure().GetOptionValue("Targettype") != "JSeries PIC" && !CheckFastModeVoltage()) {
      session_.SetSessionState(dsNotReady);
      return;
    }
    // The same debug format decides which file ReadCodeTarget took the part name from, so the name
    // and the downloaded code come from one file.
    const std::string file = session_.ProjectBasePath() + (session_.ProjectDebugFormat() == 4 ? ".cof" : ".hex");
    uint8_t kernel = 1;
    std::string err;
    const bool downloaded = proxy->DownloadToTarget(file, kernel, err, [this](int32_t number, bool, const std::string& text) {
      return ShowDownloadProgress(number, text);
    });
    // A download whose words did not verify fails with its report: the
    // report is the message.
    std::string text = downloaded ? kVerificationErrors : err, report;
    // The report is read before `downloaded` is tested, so a failed download can show its details
    // too. Success needs both: a driver that reported no failure and an empty report.
    if (ReadVerificationReport(*proxy, text, report) && downloaded) {
      session_.SetSessionState(dsHalted);
      return;
    }
    // A report shown in the dialog replaces the message, so the user does not get the same failure
    // twice.
    if (!report.empty()) {
      dialogs_.ShowVerificationResults(report);
      text.clear();
    }
    session_.SetSessionState(dsNotReady);
    if (!text.empty()) session_.ReportError(text);
  });
}

// True means the driver has an empty report, that is, nothing failed to verify. False covers a
// failed call, an oversized report, for which `text` is replaced, and a report to show, which is
// put into `report`.
bool TTargetSteps::ReadVerificationReport(TDbgProxy& proxy, std::string& text, std::string& report) {
  uint32_t length = 0;
  // A call without a buffer asks for the length alone.
  if (!proxy.GetVerificationResults(nullptr, 0, "", length)) return false;
  if (length == 0) return true;
  if (length > kLargestReport) {
    text = "The verification report of the ICD is not readable.";
    return false;
  }
  // The additional byte stays as a terminator even if the driver fills the whole stated length.
  std::vector<char> buffer(size_t(length) + 1, 0);
  uint32_t copied = length;
  if (proxy.GetVerificationResults(buffer.data(), int32_t(length + 1), "", copied)) {
    buffer.back() = 0;
    // The text ends at the first zero, so unused space behind it does not reach the dialog.
    report = std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
  }
  return false;
}

// ---- reset

void TTargetSteps::ResetTarget(bool reraise) {
  TDbgProxy* proxy = session_.GetDbgProxy();
  if (!proxy || !session_.IsTargetHalted()) return;
  Guard(reraise, [&] {
    session_.SetSessionState(dsBusy);
    if (ResetBody(*proxy)) session_.SetSessionState(dsHalted);
  });
}

bool TTargetSteps::ResetBody(TDbgProxy& proxy) {
  std::string err;
  // The part is detected again before each reset, so a target that was unplugged or lost power is
  // noticed here.
  if (!proxy.GetTargetName(session_.detectedTargetName, 1, err)) {
    OfferDiagnostics(err);
    session_.SetSessionState(dsNotReady);
    return false;
  }
  if (!proxy.Reset(err)) {
    // Only the oscillator message leads to the clock help; other reset errors are reported as they
    // are.
    if (!Contains(err, " Check the target oscillator and MCLR.")) return Fail(err, dsNotReady);
    // A zero in this byte of the chip record goes straight to the clock help. Otherwise the user
    // is first asked about the special header, as without it the clock is not the likely cause.
    if (session_.chipRecord.U8(137) == 0) dialogs_.ShowClockHelp();
    else if (Ask("The code's target: " + session_.codeTargetName +
                     " needs a special ICD header that support debugging.Are you connected to the special ICD "
                     "header?",
                 "ICD"))
      dialogs_.ShowClockHelp();
    else
      kx::ShowXMessageBox(
          "The regular chip doesnot support debugging. Please contact Microchip about the special ICD "
          "header that support debugging.",
          "ICD", 1);
    session_.SetSessionState(dsNotReady);
    return false;
  }
  switch (session_.family) {
    case kx::kFamily12Bit: session_.pc = 0, session_.w = 0; break;
    // This family is shown at address 1 after a reset, the others at 0.
    case kx::kFamily14Bit: session_.pc = 1, session_.w = 0; break;
    case kx::kFamilyPic18: {
      uint8_t stackPointer = 0;
      // 4092 is 0xFFC, the PIC18 STKPTR register, whose low five bits are the stack depth. A value
      // of 0x40 masks to 0, an empty stack, and one step is made. The address and W that the step
      // returns are dropped, since the session's values are set to 0 below.
      if (!proxy.ReadRam(4092, 1, &stackPointer, err)) return Fail(err, dsNotReady);
      int32_t address = 0;
      uint16_t w = 0;
      if ((stackPointer & 0x1F) == 0 && !proxy.Step2(address, w, 0, err)) return Fail(err, dsNotReady);
      session_.pc = 0, session_.w = 0;
      break;
    }
    case kx::kFamilyPic24: session_.pc = 0, session_.w = 0; break;
    default: break;
  }
  session_.pcBeforeRun = session_.pc;
  // An unknown clock speed is reported but does not fail the reset.
  if (!proxy.GetClockSpeed(false, session_.clockMhz, err)) session_.ReportError(err);
  return session_.family != kx::kFamilyPic18 || ReapplySlots(proxy);
}

bool TTargetSteps::ReapplySlots(TDbgProxy& proxy) {
  const TAdvBreakSlots& slots = session_.Slots();
  if (slots.SlotsUsed() == 0) return true;
  std::string err;
  // Limited to the slot table's own size, since the capacity comes from the chip record and could
  // exceed it.
  const int capacity = std::min<int>(slots.SlotCapacity(), TAdvBreakSlots::kSlotCount);
  // All slots are cleared before the first is set again, so no breakpoint is added while an old
  // one still occupies the hardware. The first refusal ends the work and leaves the remaining
  // slots as they are.
  for (int i = 0; i < capacity; ++i) {
    const TAdvBreakSlot slot = slots.GetAdvBreak(i);
    // The driver counts slots from 1: index 0 is its number 1.
    const uint8_t number = uint8_t(i + 1);
    const bool cleared = slot.Kind == TAdvBreakSlot::kRom   ? proxy.ClearBreak1(int32_t(slot.RomAddress), err, number)
                         : slot.Kind == TAdvBreakSlot::kRam ? proxy.ClearRamBreak(slot.RamAddress, err, number)
                                                            : true;
    if (!cleared) {
      session_.ReportError(err);
      return false;
    }
  }
  for (int i = 0; i < capacity; ++i) {
    const TAdvBreakSlot slot = slots.GetAdvBreak(i);
    const uint8_t number = uint8_t(i + 1);
    // A slot that holds neither kind is unused and counts as done.
    const bool set = slot.Kind == TAdvBreakSlot::kRom
                         ? proxy.SetBreak1(int32_t(slot.RomAddress), err, number, slot.PassCount)
                     : slot.Kind == TAdvBreakSlot::kRam
                         ? proxy.SetRamBreak(slot.RamAddress, slot.Mode, slot.Value, err, number, slot.PassCount)
                         : true;
    if (!set) {
      session_.ReportError(err);
      return false;
    }
  }
  return true;
}

// ---- symbols

void TTargetSteps::LoadDebugSymbols() {
  TWatchProxy* watch = session_.GetWatchProxy();
  if (!watch || session_.SessionState() != dsHalted) return;
  // Marks the target as halted but occupied while the files are read; each way out below sets
  // another state.
  session_.SetSessionState(dsHaltedBusy);
  if (!LoadSymbolFile(*watch)) {
    session_.SetSessionState(dsNotReady);
    return;
  }
  // The ROM window's hex file is not essential: a failure is reported and the symbols are still
  // used.
  try {
    session_.Rom().LoadHexFile(session_.ProjectBasePath() + ".hex", session_.family,
                               session_.chipRecord.ProgramWords());
  } catch (const std::exception& e) {
    session_.ReportError(e.what());
  }
  ReadSourceFiles(*watch);
  // Needs the list that ReadSourceFiles has just rebuilt.
  const std::string misplaced = MisplacedSource();
  if (!misplaced.empty()) {
    session_.ReportError("The debug file " + DebugFileName() + " names the source " + misplaced +
                         ", not the project's: the program was compiled in another folder, or its source was "
                         "moved or deleted since. Compile the project to debug it.");
    session_.SetSessionState(dsNotReady);
    return;
  }
  // Reached only when the symbols are loaded and every source is where it belongs.
  session_.NoteProgramDownloaded();
  session_.SetSessionState(dsHalted);
}

std::string TTargetSteps::DebugFileName() const {
  return session_.ProjectBasePath() + (session_.ProjectDebugFormat() == 4 ? ".cof" : ".cod");
}

// The lines a session shows must be the project's: a source the debug file
// names that is not there, or the program's source named in another folder
// while the project's folder holds its own, would leave the editor and the
// target apart.
std::string TTargetSteps::MisplacedSource() const {
  const std::string base = session_.ProjectBasePath();
  // Made a full path like the entries of sourceFiles, as otherwise equal folders could differ in
  // spelling.
  const std::string folder = plat::FullPath(plat::FolderOf(base));
  for (const std::string& file : session_.sourceFiles) {
    if (!plat::FileExists(file)) return file;
    const std::string name = plat::NameOf(file);
    const std::string stem = name.substr(0, name.rfind('.'));
    if (plat::EqualsIgnoreCase(stem, plat::NameOf(base)) && !plat::EqualsIgnoreCase(plat::FolderOf(file), folder) &&
        plat::FileExists(plat::JoinPath(folder, name)))
      return file;
  }
  return "";
}

bool TTargetSteps::LoadSymbolFile(TWatchProxy& watch) {
  const std::string base = session_.ProjectBasePath();
  switch (session_.ProjectDebugFormat()) {
    case 3:
      switch (watch.VIXWATCH_LOAD_COD(2, (base + ".cod").c_str())) {
        case 1: return true;
        case 2: session_.ReportError("Can not read .COD file: it was not written by this suite's compiler."); break;
        case 3: session_.ReportError("Can not read .COD file: it was written by an older compiler; compile again."); break;
        default: session_.ReportError("Can not read .COD file."); break;
      }
      return false;
    case 4: {
      const std::string file = base + ".cof";
      const uint16_t status = watch.VIXWATCH_LOAD_COFF(file.c_str());
      if (status == 1) return true;
      char number[16];
      std::snprintf(number, sizeof number, "0x%08X", unsigned(status));
      std::string text = std::string("Error loading the COF file (Watch Error #") + number + ") " + file;
      // The high byte is taken as a C error number: status 0x0200 gives 2, and the text of
      // strerror(2) is added. Zero and values above 127 add nothing.
      const int code = status >> 8;
      if (code >= 1 && code <= 127) text += std::string(": ") + std::strerror(code);
      session_.ReportError(text);
      return false;
    }
    default: session_.ReportError("Only Expanded COD or COFF formats are supported by the debugger."); return false;
  }
}

void TTargetSteps::ReadSourceFiles(TWatchProxy& watch) {
  // A library that names more files than any program has is cut off there.
  constexpr uint32_t kMostFiles = 65536;
  std::vector<std::string>& files = session_.sourceFiles;
  // Emptied first, so sources of an earlier program do not remain if the library names none.
  files.clear();
  const std::string folder = plat::FolderOf(session_.ProjectBasePath());
  for (uint32_t i = 0; i < kMostFiles; ++i) {
    char name[256] = {};
    if (watch.VIXWATCH_GET_FILENAME(i, name) != 1) break;
    // Ends a name that fills the whole buffer.
    name[255] = 0;
    const std::string file = plat::ToInternalPath(name);
    // Relative names are taken from the project's folder, not the current directory. Each index
    // adds exactly one entry, so a position in the list equals the library's file number.
    files.push_back(plat::IsAbsolutePath(file) ? plat::FullPath(file) : plat::FullPath(plat::JoinPath(folder, file)));
  }
}

}  // namespace dbg
