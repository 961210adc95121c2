/*
 * Checks the link to the unit at several depths: opening the port, resetting and probing,
 * exchanging raw packets and changing baud rates. The tests work through the driver's one session
 * port, which each opens anew and does not close afterwards. TakeOverPort belongs before them and
 * HandBackPort after them, to synchronise the unit again for normal use.
 */
#include "com_diagnostics.h"

#include "icd_bodies.h"
#include "icd_build.h"
#include "icd_commands.h"
#include "icd_errors.h"
#include "icd_frame.h"
#include "icd_link.h"

namespace icd {

namespace {

// A new session port on the device, at `rate`, its receive side purged.
// False (with the message) when the port could not be opened.
bool OpenForTest(uint32_t deviceIndex, uint32_t rate, std::string& message) {
  return Build().OpenTestPort(deviceIndex, rate, message);
}

// Opens for a test at 250000 baud; false with the failure as the message
// when opening raised.
bool OpenOrReport(uint32_t deviceIndex, std::string& message) {
  try {
    OpenForTest(deviceIndex, 250000, message);
    return true;
  } catch (const std::exception& e) {
    message = e.what();
    return false;
  }
}

// The 900 ms between the reset pulse and the probe give the unit time to start before it has to
// answer.
void ResetAndProbe() {
  PulseUnitReset();
  WaitWithMessages(900);
  ProbeUnit();
}

}  // namespace

// Drops the session port whoever opened it. The catch-all is needed because an exception that
// leaves a destructor ends the program.
TComDiagnostics::~TComDiagnostics() {
  try {
    Driver().port.reset();
  } catch (...) {
  }
}

void TComDiagnostics::TakeOverPort() {
  tookOver_ = static_cast<bool>(Driver().port);
  if (tookOver_) WaitWithMessages(100);
}

void TComDiagnostics::HandBackPort() {
  tookOver_ = false;
  if (!Driver().port) return;
  try {
    ResyncUnit();
  } catch (const EICDException&) {
    // The report already tells what went wrong; the next operation
    // re-synchronises again.
  }
}

void TComDiagnostics::OpenTest(uint32_t deviceIndex, std::string& message) {
  try {
    OpenForTest(deviceIndex, 250000, message);
  } catch (const std::exception& e) {
    message = "Could not open com port: " + std::to_string(deviceIndex) + " " + e.what();
  }
}

void TComDiagnostics::ResetTest(uint32_t deviceIndex, std::string& message) {
  Driver().port.reset();
  if (!OpenOrReport(deviceIndex, message)) return;
  try {
    ResetAndProbe();
  } catch (const EICDException& e) {
    message = e.Message();
  }
}

void TComDiagnostics::PacketTest(uint32_t deviceIndex, std::string& message) {
  if (!OpenOrReport(deviceIndex, message)) return;
  try {
    // A failure here is ignored, since the packet exchange that follows gives the verdict.
    ResetAndProbe();
  } catch (const std::exception&) {
  }
  try {
    WaitWithMessages(1000);
    // Empties the receive side so that TakeAll does not return bytes left over from the probe.
    DevicePort().PurgeRx();
    VixPacket version;
    BuildPacket(version, 0x10, "");
    SendPacket(version, 1000);
    WaitWithMessages(1000);
    VixPacket reply;
    std::string held = DevicePort().TakeAll();
    // The first held byte is dropped and the next one is the length. Five held bytes leave four in
    // data; one or none leaves no data and length 0.
    reply.data = held.size() > 1 ? held.substr(1) : std::string();
    reply.length = reply.data.empty() ? 0 : uint8_t(reply.data[0]);
    uint8_t code = UnpackReply(reply).code;
    // A wrong code does not end the test: the second exchange still runs and its failure is
    // appended, hence the trailing space here and the += in the handlers.
    if (code != 0x90 && code != 0xA1) message = "Response code was invalid. ";
    try {
      ResetAndProbe();
      WaitWithMessages(1000);
      DevicePort().PurgeRx();
    } catch (const std::exception&) {
    }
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

void TComDiagnostics::BaudSweep(uint32_t deviceIndex, std::vector<std::string>& failedRates, std::string& message) {
  try {
    OpenForTest(deviceIndex, 19200, message);
    PulseUnitReset();
    ProbeUnit();
    RunSessionStart(SessionKind::Current, 250000, ErrText{}, true);
  } catch (const std::exception& e) {
    message = std::string("COMM test failed: ") + e.what();
    return;
  }
  // One failed rate does not stop the sweep. Failed rates go into failedRates and not into
  // message, so a caller has to look at both.
  for (uint32_t rate : {9600u, 19200u, 38400u, 57600u, 115200u, 250000u}) {
    try {
      CmdChangeBaudRate(rate, 3500);
      CmdTestRs232Link(1500);
    } catch (const std::exception&) {
      IdentifyUnitType();
      failedRates.push_back(std::to_string(rate));
    }
  }
  // The last change of rate may have failed, so the port is put back to the rate the session was
  // started with.
  DevicePort().SetBaud(250000);
}

}  // namespace icd
