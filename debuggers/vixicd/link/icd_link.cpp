/*
 * Exchanges checksummed packets with the unit over the session's device port. A command is framed,
 * written and held until the unit acknowledges it; a reply is checked, then acknowledged, or
 * refused so that the unit sends it again. SendAndExpect repeats whole exchanges, and
 * SendAndExpectEach overlaps a series of commands to save waiting. LinkEntry guards the exchanges
 * against host handlers, and the link session remembers which command codes went out since
 * MarkSent.
 */
#include "icd_link.h"

#include "icd_errors.h"
#include "icd_host.h"
#include "icd_trace.h"
#include "link_session.h"

namespace icd {

const char kNestedExchangeText[] =
    "The ICD is busy with another exchange; the command was not sent";

namespace {

constexpr uint8_t kStart = 0x04, kUnitStart = 0x03, kNak = 0x05, kAck = 0x06, kDone = 0x07, kUserStream = 0x08;

// One exchange on the link at a time: a host handler running inside a
// link wait must not start another one, whose replies would reach the
// wrong caller.
int linkDepth = 0;

class LinkEntry {
 public:
  LinkEntry() {
    // Depth alone is no reason to refuse, since SendAndExpect enters again through SendPacket.
    // Only an entry from inside the host pump is foreign. The check precedes the increment because
    // the destructor does not run when a constructor throws.
    if (linkDepth > 0 && InsideHostPump()) Raise<EICDException>(kNestedExchangeText);
    ++linkDepth;
  }
  ~LinkEntry() { --linkDepth; }
  LinkEntry(const LinkEntry&) = delete;
  LinkEntry& operator=(const LinkEntry&) = delete;
};

// A zero in the length byte marks the long form, whose real length is kept in the packet's length
// field and not in data.
bool IsLongForm(const VixPacket& p) { return !p.data.empty() && uint8_t(p.data[0]) == 0; }

std::string Byte(uint8_t b) { return std::string(1, char(b)); }

void SendControl(TDevicePort& port, uint8_t b) {
  LogSent(Byte(b));
  port.WriteByte(b);
}

uint64_t Now() { return DriverClock().NowMs(); }

// Reads a short packet the unit sent on its own while the host waited for
// an acknowledgement; true when it arrived whole and checked.
bool ReadUnsolicited(TDevicePort& port, uint64_t timeoutMs) {
  // The caller has already consumed the start byte, so reading begins at the length.
  std::string length = ReadCountWithTimeout(port, 1, timeoutMs);
  if (length.empty()) return false;
  std::string body = ReadCountWithTimeout(port, uint8_t(length[0]), timeoutMs);
  if (body.size() != uint8_t(length[0])) return false;
  std::string checksum = ReadCountWithTimeout(port, 1, timeoutMs);
  if (checksum.empty()) return false;
  VixPacket p;
  p.data = length + body;
  p.length = uint8_t(length[0]);
  if (PacketChecksum(p) != uint8_t(checksum[0])) return false;
  LogReceived(Byte(kStart) + p.data + checksum);
  // The unit gets its acknowledgement, but the content goes no further than the log.
  SendControl(port, kAck);
  return true;
}

}  // namespace

// The length counts the code and the payload. Code 0xB0 without payload gives length 1, data 01 B0
// and checksum B1, framed as 04 01 B0 B1. A payload of 254 bytes still fits the length byte as
// 255; from 255 bytes on only the four listed codes may go, in the long form.
void BuildPacket(VixPacket& packet, uint8_t code, const std::string& payload) {
  bool longFormAllowed = code == 0x42 || code == 0x44 || code == 0x48 || code == 0x4A;
  if (payload.size() >= 255 && !longFormAllowed) RaiseF<EICDException>("Packet too long for command %.2X", code);
  if (payload.size() + 1 > 0xFFFF) RaiseF<EICDException>("Packet too long for command %.2X", code);
  packet.length = uint16_t(payload.size() + 1);
  packet.data = Byte(payload.size() >= 255 ? 0 : uint8_t(packet.length)) + Byte(code) + payload;
  packet.checksum = PacketChecksum(packet);
}

uint8_t PacketChecksum(const VixPacket& packet) {
  uint8_t x = 0;
  for (char c : packet.data) x ^= uint8_t(c);
  // The long length is not part of data, so its two bytes are mixed in separately; the zero marker
  // itself changes nothing.
  if (IsLongForm(packet)) x ^= uint8_t(packet.length & 0xFF) ^ uint8_t(packet.length >> 8);
  return x;
}

std::string FramePacket(const VixPacket& packet) {
  std::string frame = Byte(kStart) + packet.data.substr(0, 1);
  // The long length follows the zero marker, low byte first: 256 goes out as 00 00 01.
  if (IsLongForm(packet)) frame += Byte(uint8_t(packet.length & 0xFF)) + Byte(uint8_t(packet.length >> 8));
  return frame + packet.data.substr(1) + Byte(packet.checksum);
}

UnpackedReply UnpackReply(const VixPacket& packet) {
  if (packet.data.size() < 2) Raise<EICDVixInvalidCheckSum>("Packet code 0.2 has a bad checksum");
  size_t length = uint8_t(packet.data[0]) ? uint8_t(packet.data[0]) : packet.length;
  UnpackedReply reply;
  reply.code = uint8_t(packet.data[1]);
  // The length includes the code, hence one less for the payload; substr cuts off at the end of
  // data if the length claims more.
  reply.payload = packet.data.substr(2, length > 0 ? length - 1 : 0);
  return reply;
}

namespace {

// Waits for the unit's acknowledgement of `frame`, already on the wire;
// a refusal and a packet of the unit's own make the frame go again.
void AwaitAck(TDevicePort& port, const std::string& frame, uint8_t code, uint64_t ackTimeoutMs) {
  uint64_t start = Now();
  do {
    // The wait for the byte sleeps while nothing came; an acknowledgement
    // already there is taken at once.
    PumpHostMessages();
    // Each pass may wait the full timeout again, so a stray byte late in the first wait can
    // stretch the total to nearly twice ackTimeoutMs.
    std::string b = ReadCountWithTimeout(port, 1, ackTimeoutMs);
    // Silence ends the wait without a resend; only a refusal or a packet of the unit's own causes
    // one.
    if (b.empty()) break;
    LogReceived(b);
    uint8_t byte = uint8_t(b[0]);
    if (byte == kAck) return;
    if (byte == kNak || (byte == kStart && ReadUnsolicited(port, ackTimeoutMs))) {
      LogSent(frame);
      port.Write(frame);
    }
  } while (Now() - start < ackTimeoutMs);
  LogLine("ERROR: No ACK ");
  if (code == 0x10) Raise<EICDVixNoAck>("Check ICD power");
  RaiseF<EICDVixNoAck>("Did not ack message %.2X", code);
}

uint8_t CommandCode(const VixPacket& packet) { return packet.data.size() > 1 ? uint8_t(packet.data[1]) : 0; }

std::string WriteFrame(TDevicePort& port, const VixPacket& packet) {
  // Recorded before the write, so a command counts as sent even if the write then fails.
  Link().sentCodes.set(CommandCode(packet));
  const std::string frame = FramePacket(packet);
  LogSent(frame);
  port.Write(frame);
  return frame;
}

// Damaged is the only outcome that makes ReceivePacket ask again; Nothing and NoStart end its
// wait.
enum class FrameRead { Whole, Nothing, NoStart, Damaged };

// One try at a packet from the unit. A whole one is logged and
// acknowledged; `seen` keeps the bytes of a damaged one.
FrameRead ReadFrame(TDevicePort& port, uint64_t timeoutMs, VixPacket& packet, std::string& seen) {
  seen = ReadCountWithTimeout(port, 1, timeoutMs);
  if (seen.empty()) return FrameRead::Nothing;
  uint8_t first = uint8_t(seen[0]);
  // This single byte is a complete reply. It is dressed up as the packet 01 07 with checksum 06,
  // so UnpackReply yields code 7 and no payload, and it is not acknowledged.
  if (first == kDone) {
    LogReceived(seen);
    packet.data = Byte(0x01) + Byte(kDone);
    packet.length = 1;
    packet.checksum = kDone ^ 0x01;
    return FrameRead::Whole;
  }
  if (first != kStart && first != kUnitStart) {
    // The foreign bytes are left in the caller's packet although the read fails: the probes tell a
    // bad response from silence by that data.
    packet.data = seen + port.TakeAll();
    LogReceived(packet.data);
    return FrameRead::NoStart;
  }
  // Filled separately, so that a damaged frame leaves the caller's packet as it was.
  VixPacket candidate;
  std::string length = ReadCountWithTimeout(port, 1, timeoutMs);
  seen += length;
  if (length.empty()) return FrameRead::Damaged;
  candidate.length = uint8_t(length[0]);
  if (candidate.length == 0) {
    std::string longLength = ReadCountWithTimeout(port, 2, timeoutMs);
    seen += longLength;
    if (longLength.size() != 2) return FrameRead::Damaged;
    // Low byte first: 00 01 stands for 256.
    candidate.length = uint16_t(uint8_t(longLength[0]) | uint8_t(longLength[1]) << 8);
  }
  std::string body = ReadCountWithTimeout(port, candidate.length, timeoutMs);
  seen += body;
  if (body.size() != candidate.length) return FrameRead::Damaged;
  std::string checksum = ReadCountWithTimeout(port, 1, timeoutMs);
  seen += checksum;
  if (checksum.empty()) return FrameRead::Damaged;
  // Only the one-byte length goes into data, as in BuildPacket, so the checksum and UnpackReply
  // treat both directions alike.
  candidate.data = length + body;
  candidate.checksum = uint8_t(checksum[0]);
  if (PacketChecksum(candidate) != candidate.checksum) return FrameRead::Damaged;
  LogReceived(seen);
  SendControl(port, kAck);
  packet = candidate;
  return FrameRead::Whole;
}

}  // namespace

void SendPacket(const VixPacket& packet, uint64_t ackTimeoutMs) {
  LinkEntry entry;
  TDevicePort& port = DevicePort();
  AwaitAck(port, WriteFrame(port, packet), CommandCode(packet), ackTimeoutMs);
}

// True only for a whole packet. Up to ten damaged frames are refused and asked for again, while
// silence or a foreign first byte returns false at once.
bool ReceivePacket(VixPacket& packet, uint64_t timeoutMs) {
  LinkEntry entry;
  TDevicePort& port = DevicePort();
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::string seen;
    FrameRead read = ReadFrame(port, timeoutMs, packet, seen);
    if (read != FrameRead::Damaged) return read == FrameRead::Whole;
    // The rest of the damaged frame must arrive and be removed before the refusal goes out, or its
    // bytes would be taken for the start of the repeated packet.
    WaitWithMessages(100);
    LogReceived(seen + port.TakeAll());
    SendControl(port, kNak);
  }
  return false;
}

// Waits for either an ordinary packet or a user stream message, and `first` tells the caller which
// came. A stream message is not acknowledged, and packet.data then holds its bytes without the
// leading 0x08.
bool ReceiveReply(VixPacket& packet, uint8_t& first, uint64_t timeoutMs) {
  LinkEntry entry;
  TDevicePort& port = DevicePort();
  uint64_t start = Now();
  do {
    PumpHostMessages();
    if (port.Available()) {
      first = port.Peek(1);
      if (first != kUserStream) return ReceivePacket(packet, timeoutMs);
      std::string message = port.Read(1);
      std::string kind = ReadCountWithTimeout(port, 1, timeoutMs);
      message += kind;
      bool ok = !kind.empty();
      std::string data = kind;
      // Kind 2 carries two more bytes, the first of which must be 0x08 again: 08 02 08 41 gives
      // data 02 08 41. For other kinds the kind byte is all the data, so 08 41 gives 41.
      if (ok && uint8_t(kind[0]) == 2) {
        std::string pushed = ReadCountWithTimeout(port, 2, timeoutMs);
        message += pushed;
        ok = pushed.size() == 2 && uint8_t(pushed[0]) == kUserStream;
        data += pushed;
      }
      LogReceived(message);
      if (ok) packet.data = data;
      return ok;
    }
    SleepPlain(1);
  } while (Now() - start < timeoutMs);
  return false;
}

namespace {

UnpackedReply ReceiveChecked(uint64_t timeoutMs, VixPacket& packet) {
  if (!ReceivePacket(packet, timeoutMs)) RaiseNoResponse("No response from the ICD");
  UnpackedReply reply = UnpackReply(packet);
  // Code 0xFF is the unit's refusal of the command, reported apart from a merely different reply.
  if (reply.code == 0xFF) Raise<EICDVixBadCommand>("Unit in wrong mode or command not supported");
  return reply;
}

}  // namespace

void ExpectReply(uint8_t code, uint64_t timeoutMs, VixPacket& packet) {
  UnpackedReply reply = ReceiveChecked(timeoutMs, packet);
  if (reply.code == code) return;
  LogLine(Format("ERROR: Expect %.2X  Got %.2X", code, reply.code));
  RaiseF<EICDVixDifferentCommand>("An unexpected response %.2X, Need %.2X", reply.code, code);
}

void ExpectReplyFromSet(const CodeSet& codes, uint64_t timeoutMs, VixPacket& packet) {
  UnpackedReply reply = ReceiveChecked(timeoutMs, packet);
  if (codes.test(reply.code)) return;
  LogLine(Format("ERROR: Expect ???  Got %.2X", reply.code));
  // The message has room for two codes: the lowest two of the set are named, and a set of one
  // shows 00 as the second.
  unsigned allowed[2] = {0, 0};
  for (unsigned c = 0, n = 0; c < 256 && n < 2; ++c)
    if (codes.test(c)) allowed[n++] = c;
  RaiseF<EICDVixDifferentCommand>("An unexpected response %.2X, Need %.2X or %.2X", reply.code, allowed[0],
                                  allowed[1]);
}

// Sends the command up to six times until the wanted code comes back. A missing acknowledgement is
// not retried, as SendPacket throws. The exchange also ends normally when OfferReply accepts a
// reply with another code, so `reply` need not hold the code asked for.
void SendAndExpect(const VixPacket& command, uint8_t code, uint64_t timeoutMs, VixPacket& reply) {
  LinkEntry entry;
  bool answered = false;
  // 0xFF stands for "no answer yet" and is also the unit's refusal; `answered` keeps the two apart
  // after the loop.
  uint8_t last = 0xFF;
  for (int attempt = 0; attempt < 6 && last != code; ++attempt) {
    SendPacket(command, 7500);
    answered = ReceivePacket(reply, timeoutMs);
    if (!answered) {
      LogLine("ERROR: No response");
      last = 0xFF;
      continue;
    }
    UnpackedReply unpacked = UnpackReply(reply);
    last = unpacked.code;
    // A slot device may answer for its slaves in a reply of its own.
    if (last != code && OfferReply(last, unpacked.payload)) return;
    if (last == 0xA0) LogLine(Format("ERROR: Expect %.2X  Got button pressed", code));
    else if (last != code) LogLine(Format("ERROR: Expect %.2X  Got %.2X", code, last));
  }
  if (!answered) RaiseNoResponse("No response from the ICD");
  if (last == code) return;
  if (last == 0xFF) Raise<EICDVixBadCommand>("Unit in wrong mode or command not supported");
  LogLine(Format("ERROR: Expect %.2X  Got %.2X", code, last));
  RaiseF<EICDVixDifferentCommand>("An unexpected response %.2X, Need %.2X", last, code);
}

namespace {

// Takes in what the unit still sends (the reply to a command that went
// ahead of one that failed) until the line has been quiet for 100 ms.
void Drain(TDevicePort& port) {
  // The limit of 50 passes, about five seconds of waiting, keeps a unit that never stops sending
  // from holding the caller forever.
  for (int pass = 0; pass < 50; ++pass) {
    WaitWithMessages(100);
    std::string held = port.TakeAll();
    if (held.empty()) return;
    LogReceived(held);
  }
}

}  // namespace

// Sends command i + 1 while the reply to command i is still due. With three commands: 0 is sent
// and acknowledged, 1 is written, reply 0 is read, the acknowledgement of 1 is awaited, then 2 is
// written, and so on. After a doubtful reply, commands i and i + 1 may both reach the unit a
// second time, so the commands must bear repetition. `fits` judges a reply's content, `take`
// consumes it and returns false to stop the series.
bool SendAndExpectEach(const std::vector<VixPacket>& commands, uint8_t code, uint64_t timeoutMs,
                       const ReplyCheck& fits, const ReplyCheck& take) {
  LinkEntry entry;
  TDevicePort& port = DevicePort();
  size_t i = 0;
  bool acknowledged = false;  // command i is on the wire and taken by the unit
  bool ahead = false;         // command i + 1 is on the wire too
  try {
    while (i < commands.size()) {
      if (!acknowledged) SendPacket(commands[i], 7500);
      ahead = i + 1 < commands.size();
      const std::string aheadFrame = ahead ? WriteFrame(port, commands[i + 1]) : std::string();
      VixPacket reply;
      std::string seen;
      const FrameRead read = ReadFrame(port, timeoutMs, reply, seen);
      // The unit answers a command before it acknowledges the next; anything
      // else (the next acknowledgement first, a damaged, missing or foreign
      // reply) leaves unsure which reply is which: the line is left to fall
      // quiet and this command goes alone, with the link's retries.
      if (read != FrameRead::Whole || reply.data.size() < 2 || UnpackReply(reply).code != code || !fits(i, reply)) {
        if (read == FrameRead::Damaged) LogReceived(seen);
        Drain(port);
        // The drain has already taken in whatever the overlapped command caused, so the handler
        // below need not drain again.
        ahead = false;
        SendAndExpect(commands[i], code, timeoutMs, reply);
        acknowledged = false;
        if (!take(i++, reply)) return false;
        continue;
      }
      if (!take(i++, reply)) {
        // The unit still answers the command that went ahead; left on the line, that answer would
        // be taken for the reply to the next exchange.
        if (ahead) Drain(port);
        return false;
      }
      // The index has moved on by now, so it names the overlapped command, whose acknowledgement
      // comes after the reply just read.
      if (ahead) AwaitAck(port, aheadFrame, CommandCode(commands[i]), 7500);
      acknowledged = true;
    }
  } catch (...) {
    if (ahead) Drain(port);
    throw;
  }
  return true;
}

void MarkSent() {
  Link().sentCodes.reset();
  Link().sentOther = false;
}

// Masking out the allowed codes leaves those that should not have gone out. Raw bytes, stream
// bytes and probes have no recorded code, so any of them makes the answer false.
bool OnlySentSinceMark(const CodeSet& codes) { return !Link().sentOther && (Link().sentCodes & ~codes).none(); }

void SendUserStreamByte(uint8_t b) {
  LinkEntry entry;
  Link().sentOther = true;
  std::string bytes = Byte(kUserStream) + Byte(b);
  LogSent(bytes);
  DevicePort().Write(bytes);
}

void SendRawByte(uint8_t b) {
  LinkEntry entry;
  Link().sentOther = true;
  SendControl(DevicePort(), b);
}

void RaiseNoResponse(const std::string& message) {
  std::string text = message;
  if (Link().port) {
    // Gives late bytes time to arrive, so that the message can show what the unit sent instead of
    // a proper reply.
    WaitWithMessages(100);
    std::string held = Link().port->TakeAll();
    if (!held.empty()) {
      std::string dump = HexDump(held.substr(0, 201));
      dump.pop_back();
      text += " Data in buffer: " + dump + (held.size() >= 201 ? "..." : "");
    }
  }
  Raise<EICDVixNoRsp>(text);
}

namespace {

// After a bootloader hello: start the firmware and wait for its hello.
uint8_t StartFirmwareAfterHello(bool& flag, uint64_t timeoutMs, uint8_t success) {
  // Set before the start is tried, so the mark of a bootloader remains even when the firmware does
  // not come up.
  flag = true;
  VixPacket start;
  BuildPacket(start, 0xB0, "");
  try {
    SendPacket(start, 1000);
  } catch (const EICDVixNoAck&) {
    Raise<EICDVixNewFirmwareNeedsReloading>("The Vix firmware needs reloading");
  }
  VixPacket hello;
  if (ReceivePacket(hello, timeoutMs) && UnpackReply(hello).code == success) return success;
  Raise<EICDVixNewFirmwareNeedsReloading>("The Vix firmware needs reloading");
}

}  // namespace

// Reads the hello and returns the code that identifies the unit. A bootloader hello first has its
// firmware started, and the code returned is then that of the firmware's own hello.
uint8_t ProbeUnit() {
  LinkSession& d = Link();
  d.sentOther = true;
  d.slotHelloText.clear();
  VixPacket hello;
  if (!ReceivePacket(hello, 4000)) {
    // Data after a failed read means that something arrived which was no packet.
    if (!hello.data.empty()) Raise<EICDVixBadRsp>("Bad response from the device.");
    RaiseNoResponse("No response from the device.");
  }
  UnpackedReply reply = UnpackReply(hello);
  // The revision is the third payload byte, or 0 when the payload is shorter.
  auto revision = [&] { return reply.payload.size() > 2 ? uint8_t(reply.payload[2]) : uint8_t(0); };
  switch (reply.code) {
    case 0xE1:
      d.helloRevision = revision();
      return StartFirmwareAfterHello(d.programmerBootloaderFlag, 50000, 0xA1);
    case 0xE4:
      d.helloRevision = revision();
      return StartFirmwareAfterHello(d.icdBootloaderFlag, 7000, 0x90);
    case 0x90:
      return 0x90;
    case 0xB1:
      Raise<EICDVixFirmwareNeedsReloading>("The Vix firmware needs reloading");
    case 0xE8: {
      d.slotHelloText = reply.payload;
      // The third character of the hello text separates the two slot devices: '0' means a gang
      // programmer, returned as 0x30, and anything else a slot programmer, returned as 0xE8.
      bool gang = reply.payload.size() > 2 && reply.payload[2] == '0';
      d.icdType = gang ? kGangProgrammer : kSlotProgrammer;
      return gang ? 0x30 : 0xE8;
    }
    default:
      Raise<EICDVixBadRsp>("Bad response from the ICD.");
  }
}

namespace {

// Only checks that the expected bootloader says hello; unlike ProbeUnit it does not start the
// firmware.
uint8_t ProbeBootloader(uint8_t code, const char* bad, const char* none) {
  Link().sentOther = true;
  VixPacket hello;
  if (!ReceivePacket(hello, 1000)) {
    if (!hello.data.empty()) Raise<EICDVixBadRsp>(bad);
    RaiseNoResponse(none);
  }
  if (UnpackReply(hello).code != code) Raise<EICDVixBadRsp>(bad);
  return code;
}

}  // namespace

uint8_t ProbeProgrammerBootloader() {
  return ProbeBootloader(0xE1, "Bad response from the Brevan.", "No response from the Brevan.");
}

uint8_t ProbeIcdBootloader() {
  return ProbeBootloader(0xE4, "Bad response from the ICD.", "No response from the ICD.");
}

// Looks for a button packet for just 3 ms. Any other packet is acknowledged and dropped.
uint8_t PollButtonPress() {
  VixPacket packet;
  if (!ReceivePacket(packet, 3)) return 0;
  UnpackedReply reply = UnpackReply(packet);
  if (reply.code != 0xA0) return 0;
  // The payload is inverted: 0 or none gives 1, and 1 gives 0, the same result as no packet at
  // all.
  return uint8_t(1 - (reply.payload.empty() ? 0 : uint8_t(reply.payload[0])));
}

namespace {
struct BaudCode {
  uint8_t code;
  uint32_t rate;
};
// The codes are not in order of speed, 7 being 250000 and 8 being 230400, and 4 and 5 are not
// assigned, so a rate cannot be computed from its code.
constexpr BaudCode kBaudCodes[] = {{0, 9600},   {1, 19200},  {2, 38400},  {3, 57600},  {6, 115200},
                                   {7, 250000}, {8, 230400}, {9, 460800}, {10, 921600}};
}  // namespace

uint8_t BaudToCode(uint32_t rate) {
  for (const BaudCode& b : kBaudCodes)
    if (b.rate == rate) return b.code;
  // 255 is no code in the table and means that the rate is not supported; CodeToBaud answers an
  // unknown code with 0.
  return 255;
}

uint32_t CodeToBaud(uint8_t code) {
  for (const BaudCode& b : kBaudCodes)
    if (b.code == code) return b.rate;
  return 0;
}

}  // namespace icd
