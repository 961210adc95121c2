/*
 * Drives the serial link checks as short sequences of driver calls and collects their failures as
 * text lines. The tests clear the memo and lock the window in StartTest, pass their calls through
 * Send, and unlock in EndTest. Send is the single way to the driver, and the window follows the
 * shared memo and flags through the changed callback.
 */
#include "commdiag.h"

#include <algorithm>
#include <cstdio>

#include "driverbinding.h"
#include "drivertext.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "utility.h"

namespace icd {

namespace {

enum : uint8_t { kTakeLink = 0, kGiveLink = 1, kOpenPort = 2, kClosePort = 3, kResetUnit = 4, kSendPacket = 5,
                 kReadReply = 7 };
constexpr uint8_t kBaudCommand = 0x11, kAck = 0x06, kBaudReply = 0x91;

std::string Hex(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", c);
    out += digits;
  }
  return out;
}

}  // namespace

const std::vector<int> TSerialTests::kBaudRates = {9600, 19200, 38400, 57600, 115200};

TSerialTests::TSerialTests(TDriverLibraries& drivers) : drivers_(drivers) {}

// Ports outside the range are pulled to the nearest limit: 0 becomes 1 and 120 becomes 99.
void TSerialTests::SetPort(int port) { port_ = std::clamp(port, kMinPort, kMaxPort); }

uint8_t TSerialTests::RateCode(int rate) {
  switch (rate) {
    case 9600: return 0;
    case 19200: return 1;
    case 38400: return 2;
    case 57600: return 3;
    case 115200: return 6;
    case 250000: return 7;
    default: return 255;
  }
}

std::string TSerialTests::PortScript(int baud) const {
  return "Port=" + std::to_string(port_) + "\n\rBaud=" + std::to_string(baud);
}

void TSerialTests::Changed() {
  if (changed) changed();
}

void TSerialTests::Add(const std::string& line) {
  memo_.push_back(line);
  Changed();
}

void TSerialTests::StartTest() {
  memo_.clear();
  busy_ = true;
  controlsEnabled_ = false;
  Changed();
}

void TSerialTests::EndTest(const std::string& finalText) {
  if (memo_.empty()) memo_.push_back(finalText);
  red_ = true;
  Changed();
  // The window shows red for this half second; busy_ is still set, so CanClose refuses until the
  // wait is over.
  kx::DelaySeconds(0.5);
  red_ = false;
  busy_ = false;
  controlsEnabled_ = true;
  Changed();
}

bool TSerialTests::Send(uint8_t kind, const std::string& script, std::string& response, const std::string& prefix) {
  response.clear();
  // Dbg() is reached only with a bound driver; otherwise the failure becomes a memo line like a
  // driver error.
  if (!drivers_.Bound()) {
    Add(prefix + "No driver is selected");
    return false;
  }
  PascalText in(script), out, err;
  bool ok = drivers_.Dbg().DBG_SEND_LL_COMMAND(kind, in.in(), out.out(), PascalText::kCapacity, err.out(),
                                               PascalText::kCapacity);
  response = out.str();
  if (!ok) Add(prefix + err.str());
  return ok;
}

void TSerialTests::FormShow() {
  StartTest();
  std::string response;
  Send(kTakeLink, "", response);
  EndTest("Troubleshooter initialized");
}

void TSerialTests::FormHide() {
  StartTest();
  std::string response;
  if (Send(kGiveLink, "", response)) Add("Troubleshooter closed");
}

void TSerialTests::PortTest() {
  StartTest();
  std::string response;
  Send(kOpenPort, PortScript(), response);
  Send(kClosePort, PortScript(), response);
  EndTest("Port test finished sucessfully");
}

void TSerialTests::ResetTest() {
  StartTest();
  std::string response;
  Send(kOpenPort, PortScript(), response);
  Send(kResetUnit, PortScript(), response);
  Send(kClosePort, PortScript(), response);
  EndTest("Reset test finished sucessfully");
}

void TSerialTests::BaudRateTest() {
  StartTest();
  std::string response;
  Send(kOpenPort, PortScript(), response);
  Send(kResetUnit, PortScript(), response);
  for (int rate : kBaudRates) BaudTest(rate);
  Send(kClosePort, PortScript(), response);
  EndTest("Baud rate test finished sucessfully");
}

void TSerialTests::BaudTest(int rate) {
  const std::string prefix = "Baud " + std::to_string(rate) + ": ";
  std::string response;
  // The packet is the command byte and the rate code, so 9600 gives 11 00 and 115200 gives 11 06
  // in hex. The braced list keeps the zero byte, which a C string would cut off. A failed send
  // returns before the port is reopened, so it stays at its previous rate.
  if (!Send(kSendPacket, {char(kBaudCommand), char(RateCode(rate))}, response, prefix)) return;
  if (response.empty() || uint8_t(response[0]) != kAck) Add(prefix + "No ack for baud rate command: " + Hex(response));
  std::string reply;
  // A good reply has at least 5 bytes with 91 hex in the third; the length is tested first so that
  // reply[2] exists.
  if (Send(kReadReply, "", reply, prefix) && (reply.size() < 5 || uint8_t(reply[2]) != kBaudReply))
    Add(prefix + "Bad rsp for baud rate command: " + Hex(reply));
  kx::DelaySeconds(0.01);
  // The port is reopened at the new rate only after the reply was read; the next BaudTest then
  // sends its packet at this rate.
  Send(kOpenPort, PortScript(rate), response, prefix);
}

void TSerialTests::SaveResults() {
  kx::FileDialogRequest request;
  request.save = true;
  request.title = "Save Results";
  request.filter = "Text files|*.txt";
  std::string path;
  if (!kx::AskFileName(request, path)) return;
  // Only the last part of the path is searched, so a dot in a folder name does not count:
  // logs.d/run becomes logs.d/run.txt.
  if (plat::NameOf(path).find('.') == std::string::npos) path += ".txt";
  std::string text, error;
  for (const std::string& line : memo_) text += line + "\r\n";
  if (!plat::WriteFileAtomically(path, text, error)) kx::ShowXMessageBox(error, "ICD Error", 1);
}

}  // namespace icd
