#pragma once
// The packet link to the packet-protocol units: framing with the XOR
// check, acknowledgements, resends, reply checks, the user stream and the
// probe of what answers after a unit reset. Works on the session's port.
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace icd {

struct VixPacket {
  std::string data;    // length byte, code, payload
  uint8_t checksum = 0;
  uint16_t length = 0; // payload length + 1
};

struct UnpackedReply {
  uint8_t code = 0;
  std::string payload;
};

using CodeSet = std::bitset<256>;

void BuildPacket(VixPacket& packet, uint8_t code, const std::string& payload);
uint8_t PacketChecksum(const VixPacket& packet);
// The bytes on the wire: start byte, length byte(s), code, payload, checksum.
std::string FramePacket(const VixPacket& packet);
UnpackedReply UnpackReply(const VixPacket& packet);

void SendPacket(const VixPacket& packet, uint64_t ackTimeoutMs = 1000);
bool ReceivePacket(VixPacket& packet, uint64_t timeoutMs);
bool ReceiveReply(VixPacket& packet, uint8_t& first, uint64_t timeoutMs);
void ExpectReply(uint8_t code, uint64_t timeoutMs, VixPacket& packet);
void ExpectReplyFromSet(const CodeSet& codes, uint64_t timeoutMs, VixPacket& packet);
void SendAndExpect(const VixPacket& command, uint8_t code, uint64_t timeoutMs, VixPacket& reply);
// Whether a reply belongs to command `index`, or takes it in.
using ReplyCheck = std::function<bool(size_t index, const VixPacket& reply)>;
// The commands in order, each answered by a reply of `code`, with the next
// command on the wire while the unit answers the one before. `fits` must
// tell a reply from the next command's (by its echo): one that does not
// fit, is damaged or does not come ends the overlap, and that command goes
// alone through SendAndExpect. `take` gets every reply in order (also one
// that SendAndExpect got, which `fits` did not see); false from it stops
// the exchanges, and the result is false. The link is left in step.
bool SendAndExpectEach(const std::vector<VixPacket>& commands, uint8_t code, uint64_t timeoutMs,
                       const ReplyCheck& fits, const ReplyCheck& take);
void SendUserStreamByte(uint8_t b);
// One byte outside any frame (the raw halt of a running target).
void SendRawByte(uint8_t b);

// What went to the unit since the last MarkSent: true while that was only
// commands of `codes` (no other command, no byte outside a frame, no probe
// after a unit reset). False before the first mark.
void MarkSent();
bool OnlySentSinceMark(const CodeSet& codes);

uint8_t ProbeUnit();
uint8_t ProbeProgrammerBootloader();
uint8_t ProbeIcdBootloader();
uint8_t PollButtonPress();

uint8_t BaudToCode(uint32_t rate);  // 255 for a rate without a code
uint32_t CodeToBaud(uint8_t code);  // 0 for a code without a rate

// EICDVixNoRsp with what the port still holds.
[[noreturn]] void RaiseNoResponse(const std::string& message);

extern const char kNestedExchangeText[];

}  // namespace icd
