// The simulated unit's line and link: bytes in time on both directions of
// the serial line, the unit's frame reader, acknowledgements, resends and
// the reset and baud behaviour.
#include <algorithm>

#include "debugunit.h"
#include "platform/clock.h"

namespace debugunit {

namespace {

constexpr uint8_t kStart = 0x04, kNak = 0x05, kAck = 0x06, kDone = 0x07, kUserStream = 0x08;

// What a byte looks like after crossing a line whose ends disagree on the rate.
uint8_t Garbled(uint8_t b) { return uint8_t(~b ^ 0x24); }

// The checksum covers the length bytes, the code and the payload, but not the start byte. For the
// body 02 07 01 it is 02 ^ 07 ^ 01 = 04.
uint8_t Xor(const Bytes& bytes) {
  uint8_t x = 0;
  for (char c : bytes) x ^= uint8_t(c);
  return x;
}

}  // namespace

Unit::Unit(UnitSettings settings) : settings_(settings), eeprom_(256, 0xFF), rom_(0x20000, 0xFF) {
  eeprom_[0] = settings_.hardwareRevision;
  nowUs_ = createdUs_ = NowUs();
  listening_ = true;
  firmwareRunning_ = !StartsInBootloader();
}

Unit::~Unit() = default;

// The clock ticks in milliseconds while bytes are timed in microseconds, so one tick can cover
// several events, which Service then replays at their own times.
uint64_t Unit::NowUs() const { return plat::GetClock().NowMs() * 1000; }

// This only schedules the greeting; RunTimers sends it once the time is reached. A helloAtUs_ of 0
// means none is due.
void Unit::PowerUp() {
  Service();
  unitBaud_ = 19200;
  helloAtUs_ = nowUs_ + settings_.helloDelayMs * 1000ull;
}

// ---- the line ----

void Unit::HostWrite(const Bytes& bytes) {
  Service();
  if (unplugged_) return;
  size_t keep = bytes.size();
  // The lost bytes come off the end of this write, and one write uses up the whole count: with 10
  // armed, a 4-byte write loses all 4 and the other 6 losses lapse.
  if (Armed(Fault::LoseHostBytes)) {
    keep -= std::min<size_t>(size_t(armed_[Fault::LoseHostBytes]), keep);
    armed_.erase(Fault::LoseHostBytes);
  }
  hostBytes_ += bytes.size();
  // The limit counts lost bytes too, and the write that reaches it is dropped whole.
  if (settings_.unplugAfterBytes && hostBytes_ >= settings_.unplugAfterBytes) {
    Unplug();
    return;
  }
  for (char c : bytes.substr(0, keep)) {
    uint64_t start = std::max(nowUs_, hostLineFreeUs_);
    hostLineFreeUs_ = start + ByteTimeUs(hostBaud_);
    uint8_t b = uint8_t(c);
    // The older unit finds the rate of a "U" at any rate.
    bool autobaud = settings_.personality == Personality::OlderIcd && b == 'U';
    // Whether a byte is garbled is settled when it is sent, so a later rate change on either side
    // does not alter bytes already queued.
    toUnit_.push_back({hostLineFreeUs_, hostBaud_ == unitBaud_ || autobaud ? b : Garbled(b)});
  }
}

// The bridge chip passes received bytes on in USB packets: a full packet
// at once, a partial one when the latency timer runs out after its first
// byte came in.
void Unit::Emit(const Bytes& bytes) {
  constexpr size_t kUsbPayload = 62;
  const uint64_t latencyUs = settings_.latencyMs * 1000ull;
  for (char c : bytes) {
    // A lost byte takes no line time and no place in a USB packet.
    if (TakeFault(Fault::LoseUnitBytes)) continue;
    uint64_t start = std::max(nowUs_, unitLineFreeUs_);
    unitLineFreeUs_ = start + ByteTimeUs(unitBaud_);
    const uint64_t arrival = unitLineFreeUs_;
    // The last test matters when the host has already read part of the open packet. With 10 bytes
    // counted but only 4 left in the queue, the walk back over a full packet would start before
    // the front of the queue, so a new packet begins instead.
    if (openPacket_ == 0 || openPacket_ == kUsbPayload || arrival > packetStartUs_ + latencyUs ||
        openPacket_ > toHost_.size()) {
      openPacket_ = 0;
      packetStartUs_ = arrival;
    }
    ++openPacket_;
    uint8_t b = uint8_t(c);
    // Bytes of a partial packet share one delivery time, the first byte's arrival plus the
    // latency. If the packet fills, the loop below moves all 62 to the arrival of the last one.
    toHost_.push_back({packetStartUs_ + latencyUs, hostBaud_ == unitBaud_ ? b : Garbled(b)});
    if (openPacket_ == kUsbPayload)
      for (auto it = toHost_.end() - long(openPacket_); it != toHost_.end(); ++it) it->atUs = arrival;
  }
}

size_t Unit::HostQueued() {
  Service();
  if (unplugged_) return 0;
  uint64_t now = NowUs();
  return size_t(std::count_if(toHost_.begin(), toHost_.end(), [now](const Timed& t) { return t.atUs <= now; }));
}

Bytes Unit::HostRead(size_t max) {
  // The count covers bytes that are due now, and they are taken from the front, so toHost_ must
  // stay in delivery order.
  size_t n = std::min(max, HostQueued());
  Bytes bytes;
  for (size_t i = 0; i < n; ++i) {
    bytes += char(toHost_.front().byte);
    toHost_.pop_front();
  }
  return bytes;
}

void Unit::SetHostBaud(uint32_t rate) {
  Service();
  hostBaud_ = rate;
  record_.hostBaudRates.push_back(rate);
}

// Dropping DTR is only recorded, and setting it on twice resets nothing; only the change from off
// to on does. Bytes already queued in either direction stay on the line.
void Unit::SetDtr(bool on) {
  Service();
  record_.dtrEdges.push_back(on);
  bool rising = !dtr_ && on;
  dtr_ = on;
  if (!rising) return;
  // DTR back on after a drop resets the unit: it restarts at 19200 baud
  // and says hello.
  ++record_.resets;
  unitBaud_ = 19200;
  record_.baudRates.push_back(unitBaud_);
  ResetParser();
  pendingReply_.clear();
  stopUnacked_ = false;
  // A rate change still waiting from before the reset would otherwise replace the 19200 when its
  // time came.
  baudAfterReply_ = 0;
  reloading_ = false;
  olderLine_.clear();
  olderDataWriting_ = olderIcdWriting_ = false;
  firmwareRunning_ = !StartsInBootloader();
  helloAtUs_ = nowUs_ + settings_.helloDelayMs * 1000ull;
}

// Only bytes that have already reached the host go; those still in flight arrive later. The
// pending reply is kept, so a NAK can still fetch it again.
void Unit::PurgeHostRx() {
  Service();
  stopUnacked_ = false;  // the host threw the unit's report away
  uint64_t now = NowUs();
  toHost_.erase(std::remove_if(toHost_.begin(), toHost_.end(), [now](const Timed& t) { return t.atUs <= now; }),
                toHost_.end());
}

// Nothing is taken back: bytes the host has written count as already on the line.
void Unit::PurgeHostTx() { Service(); }

void Unit::DropLine() {
  Service();
  openPacket_ = 0;
  toHost_.clear();
  toUnit_.clear();
  ResetParser();
  pendingReply_.clear();
  stopUnacked_ = false;
}

void Unit::Arm(Fault fault, int count) {
  Service();
  if (fault == Fault::Unplug) {
    Unplug();
    return;
  }
  if (fault == Fault::None) {
    armed_.clear();
    return;
  }
  // Repeated arming adds up: 2 and then 3 gives five uses.
  if (count > 0) armed_[fault] += count;
}

// The delay starts after whatever is already going out. At time 1000 with the line taken until
// 3000, 10000 more holds later output until 13000. Reception goes on meanwhile.
void Unit::Busy(uint64_t us) {
  unitLineFreeUs_ = std::max(unitLineFreeUs_, nowUs_) + us;
  record_.targetBusyUs += us;
}

void Unit::Unplug() {
  unplugged_ = true;
  openPacket_ = 0;
  toHost_.clear();
  toUnit_.clear();
}

bool Unit::TakeFault(Fault fault) {
  auto it = armed_.find(fault);
  if (it == armed_.end()) return false;
  if (--it->second <= 0) armed_.erase(it);
  return true;
}

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::None: return "none";
    case Fault::LoseHostBytes: return "lose-host-bytes";
    case Fault::LoseUnitBytes: return "lose-unit-bytes";
    case Fault::FlipBit: return "corrupt";
    case Fault::Silence: return "silence";
    case Fault::WrongCode: return "wrong-code";
    case Fault::BadCommandCode: return "bad-command";
    case Fault::Garbage: return "garbage";
    case Fault::UnsolicitedPacket: return "unsolicited";
    case Fault::NakFirstFrame: return "nak";
    case Fault::WithholdAck: return "withhold-ack";
    case Fault::NoReply: return "drop";
    case Fault::ShortRomRead: return "short-rom-read";
    case Fault::WriteNotStick: return "rom-write-lost";
    case Fault::Unplug: return "unplug";
    case Fault::WrongEcho: return "wrong-echo";
    case Fault::TargetWriteLost: return "target-write-lost";
    case Fault::ShortReply: return "short-reply";
    case Fault::ShortStatus: return "short-status";
    case Fault::DebugRomCorrupt: return "debug-rom-corrupt";
  }
  return "?";
}

// ---- running the unit up to the clock ----

void Unit::Service() {
  uint64_t target = NowUs();
  for (;;) {
    // One past the target stands for "nothing due". The earliest event is sought afresh on each
    // pass, because handling one can start, move or cancel others.
    uint64_t next = target + 1;
    if (!toUnit_.empty()) next = std::min(next, toUnit_.front().atUs);
    if (helloAtUs_) next = std::min(next, helloAtUs_);
    if (rx_ != RxState::Idle) next = std::min(next, frameStartUs_ + uint64_t(settings_.stallMs) * 1000);
    if (!pendingReply_.empty()) next = std::min(next, pendingSinceUs_ + uint64_t(settings_.ackTimeoutMs) * 1000);
    if (baudAfterReply_) next = std::min(next, baudAtUs_);
    next = std::min(next, NextStreamUs());
    next = std::min(next, NextButtonPressUs());
    if (next > target) break;
    nowUs_ = std::max(nowUs_, next);
    // The target catches up to the event's time first, so a stop that came before a byte is
    // reported before that byte is handled.
    RunTarget();
    if (!toUnit_.empty() && toUnit_.front().atUs == next) {
      uint8_t b = toUnit_.front().byte;
      toUnit_.pop_front();
      ReceiveByte(b);
    } else if (NextStreamUs() <= nowUs_) {
      SendDueStream();
    } else {
      RunTimers();
    }
  }
  nowUs_ = std::max(nowUs_, target);
  RunTarget();
}

// A running target stops at its go address or a trap and says so.
void Unit::RunTarget() {
  if (target_ && target_->RunUntil(nowUs_)) AnnounceStop();
}

void Unit::AnnounceStop() {
  // W must be in its RAM cell before the host learns of the stop and can read it. The flag set
  // last makes FrameComplete drop frames until an ACK, a purge, a reset, a dropped line or the
  // timeout clears it.
  target_->SaveW();
  ReplyStatus();
  stopUnacked_ = true;
}

uint64_t Unit::NextStreamUs() const {
  // UINT64_MAX stands for "nothing to send", so the minimum in Service passes over it.
  if (!target_ || !target_->Running() || !streamOn_ || nextStream_ >= settings_.userStream.size()) return UINT64_MAX;
  return runStartUs_ + settings_.userStream[nextStream_].afterMs * 1000ull;
}

// Callers must first see a due time from NextStreamUs, which also keeps the index in range.
void Unit::SendDueStream() { Emit(settings_.userStream[nextStream_++].bytes); }

// Several timers can fall due in one pass. Those handled here clear their own condition when they
// fire; otherwise Service would find the same due time again and never leave its loop.
void Unit::RunTimers() {
  if (helloAtUs_ && helloAtUs_ <= nowUs_) {
    helloAtUs_ = 0;
    Hello();
  }
  if (rx_ != RxState::Idle && frameStartUs_ + settings_.stallMs * 1000ull <= nowUs_) {
    // A frame that stopped half-way is refused.
    ResetParser();
    ++record_.naksSent;
    Emit(Bytes(1, char(kNak)));
  }
  // The unit never resends by itself; when the host stays silent it just forgets the reply.
  if (!pendingReply_.empty() && pendingSinceUs_ + settings_.ackTimeoutMs * 1000ull <= nowUs_) {
    pendingReply_.clear();
    stopUnacked_ = false;
  }
  if (baudAfterReply_ && baudAtUs_ <= nowUs_) {
    unitBaud_ = baudAfterReply_;
    record_.baudRates.push_back(unitBaud_);
    baudAfterReply_ = 0;
  }
  SendButtonPresses();
}

// ---- the unit's frame reader ----

void Unit::ReceiveByte(uint8_t b) {
  if (!listening_ || settings_.personality == Personality::Silent) return;
  if (settings_.personality == Personality::OlderIcd) {
    OlderReceive(b);
    return;
  }
  frameStartUs_ = nowUs_;  // the stall time counts from the last byte
  // These two values count as answers only between frames, since inside a frame they are ordinary
  // data.
  if (rx_ == RxState::Idle && !pendingReply_.empty() && (b == kAck || b == kNak)) {
    if (b == kNak) {
      ++record_.naksReceived;
      ++record_.resends;
      pendingSinceUs_ = nowUs_;
      Emit(pendingReply_);
      return;
    }
    pendingReply_.clear();
    stopUnacked_ = false;
    // The new rate waits for the ACK, so the reply and its answer still cross the line at the old
    // one.
    if (baudAfterReply_) baudAtUs_ = nowUs_;
    return;
  }
  switch (rx_) {
    case RxState::Idle:
      if (b == kStart) {
        rx_ = RxState::Length;
        frameStartUs_ = nowUs_;
        body_.clear();
      } else if (b == 0x02 && target_ && target_->Running()) {
        // The raw halt byte; a run that serves the user stream reports it.
        target_->Halt();
        target_->SaveW();
        if (streamOn_) AnnounceStop();
      } else if (b == kUserStream) {
        rx_ = RxState::UserStream;
        frameStartUs_ = nowUs_;
      }
      return;
    case RxState::UserStream:
      // The byte after the marker is data whatever its value, so 0x04 here starts no frame.
      record_.userInput += char(b);
      ResetParser();
      return;
    case RxState::Length:
      // Length bytes go into the body because the checksum includes them.
      body_ += char(b);
      expected_ = b;
      rx_ = b == 0 ? RxState::LongLength1 : RxState::Body;
      return;
    case RxState::LongLength1:
      body_ += char(b);
      rx_ = RxState::LongLength2;
      return;
    case RxState::LongLength2:
      body_ += char(b);
      // The long form is a zero, then the low and the high byte: 00 2C 01 gives 300, the code and
      // 299 payload bytes.
      expected_ = uint8_t(body_[1]) | uint32_t(b) << 8;
      rx_ = expected_ ? RxState::Body : RxState::Checksum;
      return;
    case RxState::Body: {
      body_ += char(b);
      size_t header = uint8_t(body_[0]) == 0 ? 3 : 1;
      if (body_.size() == header + expected_) rx_ = RxState::Checksum;
      return;
    }
    case RxState::Checksum:
      if (Xor(body_) == b) {
        FrameComplete();
      } else {
        ++record_.naksSent;
        Emit(Bytes(1, char(kNak)));
      }
      ResetParser();
      return;
  }
}

void Unit::FrameComplete() {
  size_t header = uint8_t(body_[0]) == 0 ? 3 : 1;
  uint8_t code = uint8_t(body_[header]);
  Bytes payload = body_.substr(header + 1);
  // A frame that comes while the host has not taken in the unit's own
  // stop report is lost: the host sends it again once it has.
  if (stopUnacked_) return;
  if (TakeFault(Fault::WithholdAck)) return;
  if (Armed(Fault::Silence)) return;
  if (TakeFault(Fault::NakFirstFrame)) {
    ++record_.naksSent;
    Emit(Bytes(1, char(kNak)));
    return;
  }
  if (TakeFault(Fault::UnsolicitedPacket)) EmitFrame(0xA0, Bytes(1, '\0'));
  // The ACK is queued before the busy time is added below, so it goes out promptly and only the
  // reply waits.
  Emit(Bytes(1, char(AckFor(code, payload))));
  record_.commands.push_back({code, payload, nowUs_ / 1000});
  // The command is acknowledged and recorded but not carried out.
  if (TakeFault(Fault::NoReply)) return;
  auto busy = settings_.busyMs.find(code);
  uint64_t busyMs = settings_.replyDelayMs + (busy != settings_.busyMs.end() ? busy->second : 0);
  if (busyMs) unitLineFreeUs_ = std::max(unitLineFreeUs_, nowUs_) + busyMs * 1000;
  Execute(code, payload);
}

void Unit::EmitFrame(uint8_t code, const Bytes& payload) {
  Bytes body;
  // The length includes the code, so 254 payload bytes still fit the short form as 0xFF, while 255
  // need the long form 00 00 01. The long field has 16 bits, which limits the payload to 65534
  // bytes.
  if (payload.size() >= 255) {
    uint32_t length = uint32_t(payload.size()) + 1;
    body = Bytes(1, '\0') + char(length & 0xFF) + char(length >> 8);
  } else {
    body = Bytes(1, char(payload.size() + 1));
  }
  body += char(code);
  body += payload;
  Bytes frame = Bytes(1, char(kStart)) + body + char(Xor(body));
  // The intact frame is stored before a bit may be flipped, so a resend after a NAK is correct.
  pendingReply_ = frame;
  pendingSinceUs_ = nowUs_;
  if (TakeFault(Fault::FlipBit)) frame[frame.size() / 2] ^= 0x10;
  Emit(frame);
}

void Unit::Reply(uint8_t code, const Bytes& payload) {
  if (muted_) return;
  if (Armed(Fault::Garbage)) {
    // The armed count is the number of junk bytes, spent in one go. They bypass EmitFrame and so
    // are not kept for a resend.
    Bytes garbage(size_t(std::max(armed_[Fault::Garbage], 1)), char(0x55));
    armed_.erase(Fault::Garbage);
    Emit(garbage);
    return;
  }
  if (TakeFault(Fault::BadCommandCode)) {
    EmitFrame(0xFF, Bytes());
    return;
  }
  // This comes before the bare-byte test, so an empty 0x07 reply turns into the full frame 04 01
  // 08 09.
  if (TakeFault(Fault::WrongCode)) code = uint8_t(code + 1);
  if (code == kDone && payload.empty()) {
    Emit(Bytes(1, char(kDone)));
    return;
  }
  EmitFrame(code, payload);
}

// Going past Reply means that neither muting nor its faults apply, but the frame still becomes the
// pending reply.
void Unit::SendUnsolicited(uint8_t code, const Bytes& payload) {
  Service();
  EmitFrame(code, payload);
}

void Unit::SendRaw(const Bytes& bytes) {
  Service();
  Emit(bytes);
}

namespace {
std::string Marked(uint8_t kind) { return std::string{char(kUserStream), char(kind)}; }
}  // namespace

// The marker precedes every character: "Hi" becomes 08 48 08 69.
std::string StreamText(const std::string& text) {
  std::string bytes;
  for (char c : text) bytes += Marked(uint8_t(c));
  return bytes;
}
std::string StreamInputRequest() { return Marked(1); }
// The pushed byte carries its own marker: 0x41 gives 08 02 08 41.
std::string StreamPush(uint8_t b) { return Marked(2) + Marked(b); }
std::string StreamPop() { return Marked(3); }

}  // namespace debugunit
