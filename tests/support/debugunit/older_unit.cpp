// The older unit's personality: 16-bit command words as "$XXXX" CR, one
// 16-bit answer each (high byte first) that the host acknowledges with "$",
// "U" answered "u" at the line rate, its own memory and a 14-bit target.
#include <cstdio>

#include "debugunit.h"

namespace debugunit {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void Unit::OlderReceive(uint8_t b) {
  if (b == 'U' && olderLine_.empty()) {
    // The unit takes the rate of the "U" it hears.
    unitBaud_ = hostBaud_;
    record_.baudRates.push_back(unitBaud_);
    if (settings_.olderBaudAnswer) Emit(Bytes(1, char(settings_.olderBaudAnswer)));
    return;
  }
  if (b == '$') {
    // Every "$" but the one that starts a command acknowledges a reply.
    if (!olderLine_.empty()) ++record_.olderAcks;
    olderLine_.assign(1, '$');
    return;
  }
  if (olderLine_.empty()) return;  // noise between commands
  if (b != '\r') {
    olderLine_ += char(b);
    return;
  }
  uint32_t word = 0;
  bool good = olderLine_.size() == 5;
  for (size_t i = 1; good && i < 5; ++i) {
    int digit = HexDigit(olderLine_[i]);
    good = digit >= 0;
    word = word << 4 | uint32_t(digit < 0 ? 0 : digit);
  }
  olderLine_.clear();
  if (!good) return;
  record_.olderCommands.push_back({uint16_t(word), nowUs_ / 1000});
  OlderReply(OlderExecute(uint16_t(word)));
}

uint16_t Unit::OlderExecute(uint16_t word) {
  if (olderIcdWriting_) {
    if (word == 0x6308) {
      olderIcdWriting_ = false;
    } else {
      rom_[(olderIcdAddress_ * 2) % rom_.size()] = uint8_t(word);
      rom_[(olderIcdAddress_ * 2 + 1) % rom_.size()] = uint8_t(word >> 8);
      ++olderIcdAddress_;
    }
    return word;
  }
  if (word >= 0x8000) {
    uint16_t value = word & 0x7FFF;
    if (olderDataWriting_) {
      uint8_t b = uint8_t(value);
      if (target_) target_->Eeprom()[olderTargetAddress_ % target_->Eeprom().size()] = b;
      ++olderTargetAddress_;
      return uint16_t(0x3F00 | b);
    }
    if (target_) target_->WriteUnit(olderTargetAddress_, value & 0x3FFF);
    ++olderTargetAddress_;
    return value;
  }
  if (word >= 0x2000 && word < 0x4000) {
    olderTargetAddress_ = word & 0x1FFF;
    return word;
  }
  if (word >= 0x4000 && word < 0x6000) {
    olderIcdAddress_ = word & 0x1FFF;
    return word;
  }
  switch (word) {
    case 0x7005: olderDataWriting_ = false; break;
    case 0x7006: olderDataWriting_ = true; break;
    case 0x7001: olderDataWriting_ = false; break;
    case 0x6365: olderIcdWriting_ = true; break;
    case 0x7F00: return uint16_t(settings_.major << 8 | settings_.minor);
    case 0x7000:
    case 0x7020: return 0;
    default: break;
  }
  return word;
}

void Unit::OlderReply(uint16_t word) {
  if (Armed(Fault::Silence)) return;
  if (Armed(Fault::Garbage)) {
    Bytes garbage(size_t(std::max(armed_[Fault::Garbage], 1)), char(0xA5));
    armed_.erase(Fault::Garbage);
    OlderEmit(garbage);
  }
  if (TakeFault(Fault::WrongCode)) ++word;
  Bytes reply{char(word >> 8), char(word & 0xFF)};
  if (TakeFault(Fault::ShortReply)) reply.resize(1);
  OlderEmit(reply);
}

void Unit::OlderEmit(const Bytes& bytes) {
  for (char c : bytes) {
    record_.rtsAtReplyBytes.push_back(rts_);
    Emit(Bytes(1, c));
  }
}

}  // namespace debugunit
