/*
 * Runs the communication checks on the unit's serial port: opening it, resetting the unit,
 * exchanging packets and sweeping baud rates. Each check opens a port through the build's
 * diagnostics profile and works through the shared Link(), reporting failures as message text.
 * SaveDevicePort comes before the checks, because they replace the link's port; RestoreDevicePort
 * or KeepCheckPort afterwards decides which port the session goes on with.
 */
#include "com_diagnostics.h"

#include "comport.h"
#include "icd_bodies.h"
#include "icd_build.h"
#include "icd_commands.h"
#include "icd_errors.h"
#include "icd_frame.h"
#include "icd_link.h"

namespace icd {

namespace {

const DiagnosticsProfile& Profile() { return Build().Diagnostics(); }

// A new session port on the unit's port at `rate`, its receive side
// purged; false (with the message) when it could not be opened.
bool OpenForTest(uint32_t port, uint32_t rate, std::string& message) {
  return Build().OpenTestPort(port, rate, message);
}

// Opens for a check; false with the failure as the message when opening
// raised.
bool OpenOrReport(uint32_t port, std::string& message) {
  try {
    OpenForTest(port, Profile().checkRate, message);
    return true;
  } catch (const std::exception& e) {
    message = e.what();
    return false;
  }
}

void ResetAndProbe() {
  PulseUnitReset();
  WaitWithMessages(900);
  ProbeUnit();
}

}  // namespace

std::string ExceptionClassName(const std::exception& e) {
  if (auto* driver = dynamic_cast<const EICDException*>(&e)) return driver->ClassName();
  if (dynamic_cast<const TComException*>(&e)) return TComException::kClassName;
  return "Exception";
}

void TComDiagnostics::SaveDevicePort() {
  setAside_ = std::move(Link().port);
  if (!setAside_) return;
  setAside_->Close();
  WaitWithMessages(100);
}

void TComDiagnostics::RestoreDevicePort() {
  // The check's port is freed before the old one reopens, since both may stand for the same serial
  // port. With nothing set aside, the link ends up without a port.
  Link().port.reset();
  if (!setAside_) return;
  Link().port = std::move(setAside_);
  try {
    Link().port->Reopen();
    ResyncUnit();
  } catch (const std::exception&) {
    // The report already tells what went wrong; the next operation
    // re-synchronises again.
  }
}

void TComDiagnostics::KeepCheckPort() { setAside_.reset(); }

void TComDiagnostics::OpenTest(uint32_t port, std::string& message) {
  if (Profile().checksAvailability && !IsComPortAvailable(int(port))) {
    message = "Port number: " + std::to_string(port) + " is not avalible";
    return;
  }
  try {
    OpenForTest(port, Profile().checkRate, message);
  } catch (const std::exception& e) {
    message = "Could not open com port: " + std::to_string(port) + " " + e.what();
  }
}

// Only driver exceptions from the reset and probe become the message; any other type passes on to
// the caller.
void TComDiagnostics::ResetTest(uint32_t port, std::string& message) {
  Link().port.reset();
  if (!OpenOrReport(port, message)) return;
  try {
    ResetAndProbe();
  } catch (const EICDException& e) {
    message = e.Message();
  }
}

// Two rounds with the same version packet: the first looks at the raw bytes received, the second
// goes through the normal reply wait. A wrong code in the first round does not end the check, so
// the second can append its own text to the message.
void TComDiagnostics::PacketTest(uint32_t port, std::string& message) {
  if (!OpenOrReport(port, message)) return;
  try {
    ResetAndProbe();
  } catch (const std::exception&) {}
  try {
    WaitWithMessages(1000);
    DevicePort().PurgeRx();
    VixPacket version;
    BuildPacket(version, 0x10, "");
    SendPacket(version, 1000);
    WaitWithMessages(1000);
    VixPacket reply;
    std::string held = DevicePort().TakeAll();
    // The first received byte is dropped so that the packet starts at its length byte: 5 held
    // bytes give 4 bytes of data, the first of them the length. With fewer than two bytes the
    // packet stays empty with length 0.
    reply.data = held.size() > 1 ? held.substr(1) : std::string();
    reply.length = reply.data.empty() ? 0 : uint8_t(reply.data[0]);
    uint8_t code = UnpackReply(reply).code;
    if (code != 0x90 && code != 0xA1) message = "Response code was invalid. ";
    try {
      ResetAndProbe();
      WaitWithMessages(1000);
      DevicePort().PurgeRx();
    } catch (const std::exception&) {}
    CodeSet codes;
    codes.set(0x90).set(0xA1).set(0xA3);
    SendPacket(version, 1000);
    ExpectReplyFromSet(codes, 200, reply);
  } catch (const EICDVixNoAck&) {
    message += "No Acknowledgment";
  } catch (const std::exception& e) {
    message += e.what();
  }
}

// A failure before the loop sets the message and leaves failedRates untouched; a failure at one
// rate only adds that rate to the list, and the sweep goes on.
void TComDiagnostics::BaudSweep(uint32_t port, std::vector<std::string>& failedRates, std::string& message) {
  const DiagnosticsProfile& profile = Profile();
  try {
    OpenForTest(port, 19200, message);
  } catch (const std::exception& e) {
    message = e.what();
    return;
  }
  try {
    PulseUnitReset();
    ProbeUnit();
    RunSessionStart(SessionKind::Current, profile.sessionRate, ErrText{}, profile.mayRaiseSpeed);
  } catch (const std::exception& e) {
    message = std::string("COMM test failed: ") + e.what();
    return;
  }
  for (uint32_t rate : profile.sweepRates) {
    try {
      CmdChangeBaudRate(rate, 3500);
      CmdTestRs232Link(1500);
    } catch (const std::exception&) {
      // The unit is identified again before the next rate is tried.
      IdentifyUnitType();
      failedRates.push_back(std::to_string(rate));
    }
  }
  if (profile.rateAfterSweep) DevicePort().SetBaud(int32_t(profile.rateAfterSweep));
}

}  // namespace icd
