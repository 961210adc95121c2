#pragma once
// The link's own state: the session's port, the kind of unit that answers
// on it and what the last probe of the link left; and the waits and reads
// that every exchange on the port uses.
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

#include "device_port.h"

namespace icd {

// The kind of the attached unit.
enum TIcdType : uint8_t {
  kNoResponse = 0,
  kIcd = 1,
  kFirmwareMustReload = 2,
  kBadResponse = 3,
  kProductionProgrammer = 4,
  kBootloaderRunning = 5,
  kSlotProgrammer = 6,
  kGangProgrammer = 7,
};

// Runs before the session's port is freed (set by the layer that keeps
// something bound to the port).
using PortClosingHook = void (*)();
void SetPortClosingHook(PortClosingHook hook);

// The session's port: freeing it runs the port-closing hook first.
struct SessionPortDeleter {
  void operator()(TDevicePort* port) const;
};
using SessionPort = std::unique_ptr<TDevicePort, SessionPortDeleter>;

struct LinkSession {
  SessionPort port;
  uint8_t icdType = kNoResponse;
  // Left by the last probe of the link.
  bool programmerBootloaderFlag = false;
  bool icdBootloaderFlag = false;
  uint8_t helloRevision = 0;
  std::string slotHelloText;
  // What went to the unit since the link's MarkSent (icd_link.h): the
  // command codes, and whether anything went otherwise (true before a mark).
  std::bitset<256> sentCodes;
  bool sentOther = true;
};

// The one link session, created on first use and never destroyed (the
// library's stop runs after the process has destroyed static objects).
LinkSession& Link();
// Frees the port and forgets what the link knew.
void ResetLinkSession();

// Takes a reply that is not the awaited one before the link looks at it
// (a slot device answering for its slaves); true when taken.
using ReplyTaker = bool (*)(uint8_t code, const std::string& payload);
void SetReplyTaker(ReplyTaker taker);
bool OfferReply(uint8_t code, const std::string& payload);

// Waits, processing the host's messages; 0 ms returns at once.
void WaitWithMessages(uint64_t ms);
// Waits without pumping.
void SleepPlain(uint64_t ms);
void SetLinkBaud19200();
std::string ReadCountWithTimeout(TDevicePort& port, size_t count, uint64_t timeoutMs);
std::string ReadPortCount(size_t count, uint64_t timeoutMs);
// The session's port; "No communication has been established" without one.
TDevicePort& DevicePort();

extern const char kNoSessionText[];

}  // namespace icd
