// The bodies that work on the unit itself: re-synchronising the link,
// identifying the unit after a reset, the session start, the unit tests,
// the revision byte and the bootloader start.
#include "com_diagnostics.h"
#include "icd_bodies.h"
#include "icd_build.h"
#include "icd_commands.h"
#include "icd_errors.h"
#include "icd_frame.h"
#include "icd_link.h"
#include "icd_trace.h"
#include "platform/text.h"
#include "session_state.h"

namespace icd {

namespace {

const char kVixcodeReloadText[] =
    "The Vix firmware needs to be reloaded. Use the update F/W button the utility to update to the lateste firmware";
constexpr uint32_t kFastRate = 921600;

// The reconnect handler of the port calls ResyncUnit, which uses the port:
// a lost connection inside it must not start it again.
bool resyncRunning = false;

class ResyncScope {
 public:
  ResyncScope() { resyncRunning = true; }
  ~ResyncScope() { resyncRunning = false; }
  ResyncScope(const ResyncScope&) = delete;
  ResyncScope& operator=(const ResyncScope&) = delete;
};

void AskFirmwareVersion(uint64_t replyTimeoutMs) {
  VixPacket command, reply;
  BuildPacket(command, 0x10, "");
  SendPacket(command, 1000);
  CodeSet codes;
  codes.set(0x90).set(0xA1).set(0xA3);
  ExpectReplyFromSet(codes, replyTimeoutMs, reply);
}

// Resets the unit, probes it, runs `work` and puts the link back to `baud`.
template <typename F>
void RunAfterReset(uint32_t baud, F&& work) {
  PulseUnitReset();
  ProbeUnit();
  work();
  CmdChangeBaudRate(baud, 500);
}

uint32_t PortBaud() { return uint32_t(DevicePort().Baud()); }

std::string VersionText(const char* prefix) { return prefix + CmdReportFirmwareVersion(); }

}  // namespace

void ResyncUnit() {
  if (resyncRunning) return;
  ResyncScope scope;
  if (TSlotLoader* loader = GetSlotLoader()) {
    loader->Resynchronize();
    return;
  }
  uint32_t baud = PortBaud();
  try {
    AskFirmwareVersion(750);
    return;
  } catch (const EICDVixDifferentCommand&) {
    Unit().firmwareVersion = "Unknown";
    return;
  } catch (const EICDException&) {
  }
  try {
    PulseUnitReset();
    ProbeUnit();
    CmdChangeBaudRate(baud, 1000);
  } catch (const EICDVixFirmwareNeedsReloading&) {
    Unit().firmwareVersion = "Unknown";
  } catch (const EICDVixNewFirmwareNeedsReloading&) {
    Unit().firmwareVersion = "Unknownnew";
  }
}

bool ResetUnitBody() {
  if (GetSlotLoader()) {
    PulseUnitReset();
    return true;
  }
  RunAfterReset(PortBaud(), [] {});
  return true;
}

uint8_t IdentifyUnitType() {
  PulseUnitReset();
  WaitWithMessages(900);
  if (HoldsSlotLoader()) return kSlotProgrammer;
  try {
    switch (ProbeUnit()) {
      case 0xA1:
        return kProductionProgrammer;
      case 0x30:
      case 0xE8:
        // The probe stored the type; the loader belongs to it. A build that
        // carries no slot loaders asks for new firmware instead.
        if (!Build().CarriesSlotLoaders()) return kBootloaderRunning;
        GetSlotLoader();
        return Link().icdType;
      default:
        return kIcd;
    }
  } catch (const EICDVixLinkLevel&) {
    return kNoResponse;
  } catch (const EICDVixBadRsp&) {
    return kBadResponse;
  } catch (const EICDVixFirmwareNeedsReloading&) {
    return kFirmwareMustReload;
  } catch (const EICDVixNewFirmwareNeedsReloading&) {
    return kBootloaderRunning;
  }
}

namespace {

// Step 2 of the session start; false when a slot device's firmware did not
// start, which ends the start with the reload request.
bool ReadSessionVersion(SessionKind kind, const ErrText& err) {
  bool older = kind == SessionKind::Older;
  switch (Link().icdType) {
    case kIcd: Unit().firmwareVersion = VersionText("Vix "); return true;
    case kProductionProgrammer:
      if (Link().programmerBootloaderFlag) Unit().firmwareVersion = VersionText("Vix BREVAN ");
      return true;
    case kSlotProgrammer:
    case kGangProgrammer:
      break;
    default:
      return true;
  }
  if (older) {
    if (Link().icdType == kSlotProgrammer && Link().programmerBootloaderFlag)
      Unit().firmwareVersion = VersionText("Vix TOVLAR ");
    return true;
  }
  TSlotLoader& loader = RequireSlotLoader();
  std::string info = loader.GetDeviceInfo();
  auto byte = [&](size_t i) { return i < info.size() ? int(uint8_t(info[i])) : 0; };
  Unit().firmwareVersion = "Vix TOVLAR " + std::to_string(byte(4)) + "." + std::to_string(byte(5));
  SleepPlain(1000);
  try {
    loader.StartSlotFirmware(7000);
  } catch (const EICDException&) {
    Link().icdType = kFirmwareMustReload;
    Link().icdBootloaderFlag = true;
    err.Set(kVixcodeReloadText);
    Unit().firmwareVersion = "Unknown";
    return false;
  }
  SleepPlain(3500);
  SleepPlain(3000);
  return true;
}

// Step 3: the fast rate for units whose firmware and hardware take it. The
// older opening compares the major byte alone with 2.5 and 0.7.
bool TakesFastRate(SessionKind kind) {
  uint8_t major = Unit().firmwareMajor, minor = Unit().firmwareMinor;
  bool current = kind == SessionKind::Current;
  if (Link().icdType == kIcd) {
    bool firmwareTakesIt = current ? major > 2 || (major == 2 && minor >= 0x50) : major >= 3;
    return firmwareTakesIt && (ReadUnitRevisionByte() & 0xE0) == 0xC0;
  }
  return current ? minor >= 0x70 || major >= 1 : major >= 1;
}

}  // namespace

bool RunSessionStart(SessionKind kind, uint32_t requestedRate, const ErrText& err, bool mayRaiseSpeed) {
  DevicePort().PurgeRx();
  Setup().jSeriesEntry = false;
  if (!ReadSessionVersion(kind, err)) return false;
  uint32_t rate = mayRaiseSpeed && TakesFastRate(kind) ? kFastRate : requestedRate;
  CmdChangeBaudRate(rate, kind == SessionKind::Current ? 7500 : 1000);
  Settings().linkState.currentSpeed = rate;
  Settings().linkState.speedRaised = rate != requestedRate;
  return true;
}

bool StartUnitSession(SessionKind kind, const ErrText& err, bool mayRaiseSpeed, TargetNamer nameTarget) {
  try {
    if (RunSessionStart(kind, Settings().linkState.requestedSpeed, err, mayRaiseSpeed)) {
      Setup().targetName.clear();
      if (kind == SessionKind::Older && Link().icdType == kIcd && nameTarget) Setup().targetName = nameTarget();
    }
    return true;
  } catch (const std::exception& e) {
    Link().port.reset();
    err.Set(e.what());
    return false;
  }
}

uint8_t ReadUnitRevisionByte() {
  if (Link().programmerBootloaderFlag || Link().icdBootloaderFlag) return Link().helloRevision;
  memdata read = CmdReadIcdEeprom(0, 1);
  if (read.data.empty()) Raise<EICDException>("Invalid packet length returned from the ICD");
  return uint8_t(read.data[0]);
}

bool TestIcdLink(const ErrText& err) {
  try {
    ResyncUnit();
    CmdReportFirmwareVersion();
    CmdTestRs232Link(3000);
    return true;
  } catch (const std::exception& e) {
    err.Set(std::string("ICD test failed: ") + e.what());
    return false;
  }
}

bool TestIcdIdentity(uint8_t* identity, int32_t identityCapacity, const ErrText& err) {
  try {
    if (TSlotLoader* loader = GetSlotLoader()) {
      loader->Resynchronize();
      WriteText(identity, identityCapacity, "");
    } else {
      ResyncUnit();
    }
    switch (Link().icdType) {
      case kIcd: WriteText(identity, identityCapacity, VersionText("Vix ")); break;
      case kProductionProgrammer: WriteText(identity, identityCapacity, VersionText("Vix BREVAN ")); break;
      case kSlotProgrammer: WriteText(identity, identityCapacity, VersionText("Vix TOVLAR ")); break;
      default: break;
    }
    CmdTestRs232Link(3000);
    return true;
  } catch (const std::exception& e) {
    err.Set(std::string("ICD test failed: ") + e.what());
    return false;
  }
}

namespace {

std::string ResultLine(const char* name, const std::string& message) {
  return std::string(name) + " result: " + (message.empty() ? "ok" : message);
}

std::string ReportText(const std::vector<std::string>& lines, const DiagnosticsProfile& profile) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (profile.endsEveryLine || i + 1 < lines.size()) text += profile.lineEnd;
  }
  return text;
}

}  // namespace

bool RunPortDiagnostics(int32_t comPort, const ErrText& err) {
  const DiagnosticsProfile& profile = Build().Diagnostics();
  const uint32_t port = uint32_t(Build().DiagnosticsPort(comPort));
  // The session's own port number (-1: none, or one the build does not number).
  const int32_t sessionPort = Build().DiagnosticsPort(-1);
  std::vector<std::string> lines;
  bool allPassed = true;
  TComDiagnostics diagnostics;
  auto afterCheck = [&] {
    Link().port.reset();
    WaitWithMessages(100);
  };
  try {
    diagnostics.SaveDevicePort();
    std::vector<std::string> failed;
    std::string message;
    diagnostics.BaudSweep(port, failed, message);
    afterCheck();
    if (!failed.empty()) message += "Baud rates that failed:";
    for (const std::string& rate : failed) message += " " + rate;
    allPassed = plat::Trim(message).empty();
    lines.push_back(allPassed ? "Baud result: ok for all rates" : "Baud result: " + message);
    using Check = void (TComDiagnostics::*)(uint32_t, std::string&);
    const std::pair<const char*, Check> checks[] = {{"Port", &TComDiagnostics::OpenTest},
                                                    {"Reset", &TComDiagnostics::ResetTest},
                                                    {"Packet", &TComDiagnostics::PacketTest}};
    for (const auto& [name, check] : checks) {
      message.clear();
      (diagnostics.*check)(port, message);
      allPassed = allPassed && message.empty();
      lines.push_back(ResultLine(name, message));
      afterCheck();
    }
    message.clear();
    diagnostics.OpenTest(port, message);
    // The port checked last carries on the session only when it is the
    // session's own: a check of another port leaves the session as it was.
    const bool sessionsPort = diagnostics.HadSessionPort() && (sessionPort == -1 || uint32_t(sessionPort) == port);
    if (message.empty() && sessionsPort) diagnostics.KeepCheckPort();
    else diagnostics.RestoreDevicePort();
    err.Set(ReportText(lines, profile));
    // The report is the text either way; a failed check is no success.
    return allPassed;
  } catch (const std::exception& e) {
    // Also a port that went away mid-check (the port's own exception):
    // the report so far, and the session's port back in place.
    afterCheck();
    diagnostics.RestoreDevicePort();
    lines.push_back("Interrupted by exception: " + ExceptionClassName(e));
    err.Set(ReportText(lines, profile));
    return false;
  }
}

bool ReadUnitRevision(uint8_t* revision, const ErrText& err) {
  std::string read;
  try {
    uint32_t baud = PortBaud();
    bool resynced = true;
    try {
      ResyncUnit();
    } catch (const EICDException&) {
      resynced = false;
    }
    if (resynced) {
      try {
        read = CmdReadIcdEeprom(0, 1).data;
      } catch (const EICDException&) {
        // An unreadable revision reads as 255.
      }
    } else {
      RunAfterReset(baud, [&] { read = CmdReadIcdEeprom(0, 1).data; });
    }
  } catch (const EICDException& e) {
    err.Set("Could not read the revision number: " + e.Message());
    return false;
  }
  if (revision) *revision = read.empty() ? 255 : uint8_t(read[0]);
  return true;
}

bool WriteUnitRevision(uint8_t revision, const ErrText& err) {
  memdata block;
  block.data = std::string(1, char(revision));
  try {
    uint32_t baud = PortBaud();
    try {
      CmdWriteIcdEeprom(block);
    } catch (const EICDException&) {
      RunAfterReset(baud, [&] { CmdWriteIcdEeprom(block); });
    }
    return true;
  } catch (const EICDException& e) {
    err.Set("Could not write the revision number: " + e.Message());
    return false;
  }
}

bool StartUnitBootloader(const ErrText& err) {
  try {
    ResyncUnit();
    CmdStartFirmwareReload(1000);
    return true;
  } catch (const EICDException& e) {
    err.Set(e.Message());
    return false;
  }
}

}  // namespace icd
