/*
 * Runs diagnostics scripts straight on the session's port, below the command layer.
 * SendLowLevelBody hands a script to the one TLLProcessor, whose Execute picks the operation by
 * kind and turns an EICDException from a step into an error text and false. Detaching moves the
 * port out of the session into the processor and restoring moves it back, so the processor has to
 * outlive the single call. While no port is in the session, the raw operations raise through
 * RawPort.
 */
#include "llprocessor.h"

#include <vector>

#include "icd_bodies.h"
#include "icd_build.h"
#include "icd_errors.h"
#include "icd_link.h"
#include "icd_trace.h"
#include "platform/text.h"

namespace icd {

std::vector<std::string> ScriptLines(const std::string& script) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The equal case lets a last empty line through: "a\r\n" gives "a" and "", and an empty script
  // gives one empty line.
  while (start <= script.size()) {
    size_t end = script.find_first_of("\r\n", start);
    if (end == std::string::npos) end = script.size();
    lines.push_back(script.substr(start, end - start));
    // At the end of the script the comparison sees an empty text, so the step is 1 and `start`
    // passes the size, which ends the loop.
    start = end + (script.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

uint64_t ScriptValue(const std::string& script, const char* name, std::optional<uint64_t> def) {
  for (const std::string& line : ScriptLines(script)) {
    size_t eq = line.find('=');
    // The name is compared with its spaces, so "Port =2" sets no Port, while the value is trimmed
    // before parsing. The first matching line wins.
    if (eq == std::string::npos || !plat::EqualsIgnoreCase(line.substr(0, eq), name)) continue;
    std::string text = line.substr(eq + 1);
    long long value = 0;
    if (!plat::ParseInteger(plat::Trim(text), value) || value < 0)
      Raise<EICDException>("'" + text + "' is not a valid value for " + name);
    return uint64_t(value);
  }
  if (!def) Raise<EICDException>(std::string("The script has no value for ") + name);
  return *def;
}

namespace {

constexpr uint8_t kAck = 0x06;
constexpr size_t kMaxResponse = 255;

// The driver's port for a raw operation; `what` names it when there is none.
TDevicePort& RawPort(const char* what) {
  if (!Link().port) Raise<EICDException>(std::string(what) + ": the port was not opened");
  return *Link().port;
}

void WriteRaw(TDevicePort& port, const std::string& bytes) {
  Link().sentOther = true;  // nobody knows what the bytes did to the target
  LogSent(bytes);
  port.Write(bytes);
}

}  // namespace

namespace {
std::unique_ptr<TLLProcessor>& SessionProcessor() {
  // Never destroyed: the library's stop runs after static destructors.
  static auto* processor = new std::unique_ptr<TLLProcessor>;
  return *processor;
}
}  // namespace

TLLProcessor& GetLLProcessor() {
  std::unique_ptr<TLLProcessor>& processor = SessionProcessor();
  if (!processor) processor = std::make_unique<TLLProcessor>();
  return *processor;
}

void ReleaseLLProcessor() { SessionProcessor().reset(); }

void TLLProcessor::DetachPort() { keptPort_ = std::move(Link().port); }

void TLLProcessor::RestorePort() { Link().port = std::move(keptPort_); }

void TLLProcessor::SendPacket(const std::string& script, bool readResponse, std::string& response) {
  TDevicePort& port = RawPort("Cannot send");
  if (script.empty()) Raise<EICDException>("Internal error");
  VixPacket packet;
  // The first byte of the script is the packet's code and the rest its payload, so a script of one
  // byte sends a packet with an empty payload.
  BuildPacket(packet, uint8_t(script[0]), script.substr(1));
  WriteRaw(port, FramePacket(packet));
  // One byte is read here; the rest of a longer answer is left for a read script of kind 7 or 8.
  if (readResponse) response = ReadCountWithTimeout(port, 1, 1000);
}

void TLLProcessor::ReadLoop(const std::string& script, bool paced, std::string& response) {
  TDevicePort& port = RawPort("Cannot read");
  uint64_t timeout = ScriptValue(script, "TimeOut", 500);
  uint64_t maxChars = ScriptValue(script, "MaxChars", 0);
  // A unit that keeps sending ends the loop at the length a response can have.
  size_t limit = maxChars ? std::min<uint64_t>(maxChars, kMaxResponse) : kMaxResponse;
  // MaxChars of 0 or none gives a limit of 255, 10 gives 10 and 1000 gives 255. An empty read
  // means the timeout passed; it ends the loop normally with what has arrived.
  while (response.size() < limit) {
    std::string byte = ReadCountWithTimeout(port, 1, timeout);
    if (byte.empty()) break;
    LogReceived(byte);
    response += byte;
    if (paced) WaitWithMessages(100);
  }
  // The paced form acknowledges once at the end, even when nothing was received.
  if (paced) WriteRaw(port, std::string(1, char(kAck)));
}

bool TLLProcessor::Execute(uint8_t kind, const std::string& script, std::string& response, const ErrText& err) {
  response.clear();
  try {
    // The top bit of the kind is dropped: 130 runs the same step as 2.
    switch (kind % 128) {
      case 0: DetachPort(); return true;
      case 1: RestorePort(); return true;
      case 2: return Build().SetupPort(script, err);
      case 3: Link().port.reset(); return true;
      case 4:
        // Called for its check alone, so that a missing port gives a text before the reset is
        // tried.
        RawPort("Cannot reset");
        PulseUnitReset();
        ProbeUnit();
        return true;
      case 5: SendPacket(script, true, response); return true;
      case 6: SendPacket(script, false, response); return true;
      case 7: ReadLoop(script, true, response); return true;
      case 8: ReadLoop(script, false, response); return true;
      case 9: WriteRaw(RawPort("Cannot acknowledge"), std::string(1, char(kAck))); return true;
      case 10: RawPort("Cannot purge").PurgeRx(); return true;
      default: return false;
    }
  } catch (const EICDException& e) {
    err.Set(e.Message());
    return false;
  }
}

bool SendLowLevelBody(uint8_t kind, const std::string& script, uint8_t* response, int32_t responseCapacity,
                      const ErrText& err) {
  std::string reply;
  bool result = GetLLProcessor().Execute(kind, script, reply, err);
  // Written after a failure too, with the bytes that came in before it, so the host never sees an
  // old response.
  WriteText(response, responseCapacity, reply.substr(0, kMaxResponse));
  return result;
}

}  // namespace icd
