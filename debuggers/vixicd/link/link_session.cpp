/*
 * Keeps the one link session and gives every exchange on its port the same waits and reads. Port
 * access goes through DevicePort, which raises when the session has no port.
 */
#include "link_session.h"

#include <algorithm>

#include "icd_errors.h"
#include "icd_host.h"

namespace icd {

const char kNoSessionText[] = "No communication has been established";

namespace {
PortClosingHook portClosing = nullptr;
ReplyTaker replyTaker = nullptr;
}  // namespace

void SetPortClosingHook(PortClosingHook hook) { portClosing = hook; }

void SessionPortDeleter::operator()(TDevicePort* port) const {
  // The hook runs while the port still exists, so whatever is bound to it can let go before the
  // delete.
  if (portClosing) portClosing();
  delete port;
}

LinkSession& Link() {
  static auto* session = new LinkSession;  // never destroyed (see above)
  return *session;
}

void ResetLinkSession() {
  Link().port.reset();
  Link() = LinkSession{};
}

void SetReplyTaker(ReplyTaker taker) { replyTaker = taker; }

bool OfferReply(uint8_t code, const std::string& payload) { return replyTaker && replyTaker(code, payload); }

void WaitWithMessages(uint64_t ms) {
  plat::Clock& clock = DriverClock();
  uint64_t start = clock.NowMs();
  for (uint64_t elapsed = 0; elapsed < ms; elapsed = clock.NowMs() - start) {
    // Slices of at most 10 ms keep the host served: 25 ms sleeps 10, 10 and 5 when pumping takes
    // no time.
    clock.SleepMs(std::min<uint64_t>(ms - elapsed, 10));
    PumpHostMessages();
  }
}

void SleepPlain(uint64_t ms) { DriverClock().SleepMs(ms); }

TDevicePort& DevicePort() {
  if (!Link().port) Raise<EICDException>(kNoSessionText);
  return *Link().port;
}

void SetLinkBaud19200() { DevicePort().SetBaud(19200); }

std::string ReadCountWithTimeout(TDevicePort& port, size_t count, uint64_t timeoutMs) {
  // All or nothing: on a time-out no bytes are taken from the port.
  if (!port.WaitForBytes(count, timeoutMs)) return std::string();
  return port.Read(count);
}

std::string ReadPortCount(size_t count, uint64_t timeoutMs) {
  return ReadCountWithTimeout(DevicePort(), count, timeoutMs);
}

}  // namespace icd
