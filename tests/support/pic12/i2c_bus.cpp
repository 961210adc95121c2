/*
 * Turns a port's latch and direction bits into I2C line levels, one turn per call of the circuit's
 * callback. Each turn finds the levels, notes start and stop conditions, lets the device change
 * its pulls, then settles and times the lines. The EEPROM answers clock edges as a state machine,
 * while the scripted master plays a queue of steps filled by Start, Write, Read and Stop. Both act
 * on the lines only through pull_scl_ and pull_sda_.
 */
#include "i2c_bus.h"

#include <algorithm>
#include <cstdio>

namespace pic12 {

std::string I2cBusLog::Joined() const {
  std::string text;
  for (const std::string& event : events) text += (text.empty() ? "" : " ") + event;
  return text;
}

// ---- the bus ---------------------------------------------------------------------

PortCircuit I2cBus::Circuit(int port) {
  return {port, [this](uint8_t latch, uint8_t tris, uint64_t cycles) { return Levels(latch, tris, cycles); }};
}

std::string I2cBus::Byte(uint8_t value, bool acknowledged) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%c", value, acknowledged ? '+' : '-');
  return text;
}

uint8_t I2cBus::Levels(uint8_t latch, uint8_t tris, uint64_t cycles) {
  // A pin: -1 released (an input), else the level its latch drives.
  const auto drive = [&](int bit) { return (tris >> bit & 1) != 0 ? -1 : (latch >> bit) & 1; };
  const auto level = [&](int bit, bool pulled) { return !pulled && drive(bit) != 0; };
  Lines lines{level(scl_bit_, pull_scl_), level(sda_bit_, pull_sda_), false, false, false, false, cycles};
  // Edges are measured against the levels the last turn left, so they must be taken before
  // Conditions overwrites scl_.
  lines.scl_rose = !scl_ && lines.scl;
  lines.scl_fell = scl_ && !lines.scl;
  Conditions(lines.scl, lines.sda, lines.start, lines.stop);
  Device(lines);
  bool start = false, stop = false;  // what the device's own change made
  // Storing the levels after the device's turn also keeps it from seeing its own clock change as
  // an edge next time.
  Conditions(level(scl_bit_, pull_scl_), level(sda_bit_, pull_sda_), start, stop);
  if ((pull_scl_ && drive(scl_bit_) == 1) || (pull_sda_ && drive(sda_bit_) == 1)) ++log_.contentions;
  Time(scl_, cycles);
  uint8_t levels = latch;
  levels = uint8_t((levels & ~(1u << scl_bit_)) | (scl_ ? 1u << scl_bit_ : 0));
  levels = uint8_t((levels & ~(1u << sda_bit_)) | (sda_ ? 1u << sda_bit_ : 0));
  return levels;
}

// Moves the lines to new levels, noting a start or stop condition.
void I2cBus::Conditions(bool scl, bool sda, bool& start, bool& stop) {
  start = scl_ && scl && sda_ && !sda;
  stop = scl_ && scl && !sda_ && sda;
  if (start) Note(in_transfer_ ? "Sr" : "S");
  if (stop) Note("P");
  in_transfer_ = (in_transfer_ || start) && !stop;
  scl_ = scl;
  sda_ = sda;
}

void I2cBus::Time(bool scl, uint64_t cycles) {
  if (scl == timed_scl_) return;
  // A phase is measured when it ends, and only if it began inside a transfer, so the high phase
  // that holds the first start is left out.
  if (phase_counted_) {
    uint64_t& shortest = timed_scl_ ? log_.minSclHigh : log_.minSclLow;
    shortest = std::min(shortest, cycles - scl_since_);
  }
  timed_scl_ = scl;
  scl_since_ = cycles;
  phase_counted_ = in_transfer_;
}

// ---- the EEPROM --------------------------------------------------------------------

void I2cEeprom::Device(const Lines& lines) {
  if (lines.start || lines.stop) {
    phase_ = lines.start ? Phase::kReceive : Phase::kIdle;
    // word_ is not reset, so a word address written before a repeated start is where the read
    // begins.
    bit_ = bytes_ = 0;
    shift_ = 0;
    reading_ = pull_sda_ = false;
    return;
  }
  // Most significant bit first. A 1 is sent by letting go of the line, and so is position 8, where
  // the master acknowledges.
  const auto present = [this] { pull_sda_ = bit_ < 8 && ((shift_ >> (7 - bit_)) & 1) == 0; };
  if (phase_ == Phase::kReceive && lines.scl_rose && bit_ < 8) {
    shift_ = uint8_t(shift_ << 1 | (lines.sda ? 1 : 0));
    ++bit_;
  } else if (phase_ == Phase::kReceive && lines.scl_fell && bit_ == 8) {
    ByteReceived();
  } else if (phase_ == Phase::kReceive && lines.scl_fell && bit_ == 9) {
    // The acknowledge clock is over. After a read address the first data bit has to go out on this
    // same fall, ahead of the next rise.
    pull_sda_ = false;
    bit_ = 0;
    shift_ = 0;
    if (reading_) {
      phase_ = Phase::kTransmit;
      shift_ = memory[word_++];
      present();
    }
  } else if (phase_ == Phase::kTransmit && lines.scl_rose && bit_ == 8) {
    Note(Byte(shift_, !lines.sda));
    if (lines.sda) phase_ = Phase::kIdle;  // no acknowledge: the master ends the read
  } else if (phase_ == Phase::kTransmit && lines.scl_fell) {
    if (bit_ == 8) {
      shift_ = memory[word_++];
      bit_ = 0;
    } else {
      ++bit_;
    }
    present();
  }
}

// The address byte (acknowledged when it names this device), the word
// address, then data stored from the word address on.
void I2cEeprom::ByteReceived() {
  bool acknowledge = true;
  if (++bytes_ == 1) {
    // Bit 0 is the direction: for a device at 0xA0 both A0 and A1 match, and A1 begins a read.
    acknowledge = (shift_ & 0xFE) == device_address_;
    reading_ = (shift_ & 1) != 0;
  } else if (bytes_ == 2) {
    word_ = shift_;
  } else {
    memory[word_++] = shift_;
  }
  Note(Byte(shift_, acknowledge));
  if (!acknowledge) {
    phase_ = Phase::kIdle;
    return;
  }
  pull_sda_ = true;
  // 9 marks the acknowledge as given, so the rise of the ninth clock shifts nothing in and its
  // fall releases SDA.
  bit_ = 9;
}

// ---- the scripted master ----------------------------------------------------------

void I2cScriptedMaster::Start() {
  if (open_) {  // repeated: both lines up again first
    // The step before left SCL low, so raising SDA here makes no stop condition.
    Step(kSda, 1);
    Step(kWait, half_bit_);
    Step(kScl, 1);
    Step(kWaitSclHigh);
    Step(kWait, half_bit_);
  }
  Step(kSda, 0);
  Step(kWait, half_bit_);
  Step(kScl, 0);
  open_ = true;
}

// SCL up (waiting while a slave holds it low), a high phase ending with
// `sample`, SCL down.
void I2cScriptedMaster::ClockPulse(Kind sample, uint64_t value) {
  Step(kWait, half_bit_);
  Step(kScl, 1);
  Step(kWaitSclHigh);
  Step(kWait, half_bit_);
  Step(sample, value);
  Step(kScl, 0);
}

void I2cScriptedMaster::Write(uint8_t byte) {
  for (int bit = 7; bit >= 0; --bit) {
    Step(kSda, (byte >> bit) & 1);
    ClockPulse(kWait);
  }
  Step(kSda, 1);
  ClockPulse(kSampleAck, byte);
}

void I2cScriptedMaster::Read(bool acknowledge) {
  Step(kSda, 1);
  for (int bit = 0; bit < 8; ++bit) ClockPulse(kSample);
  Step(kSda, acknowledge ? 0 : 1);
  ClockPulse(kNote, acknowledge);
}

void I2cScriptedMaster::Stop() {
  // SDA has to go low while SCL is still low, so that its later rise under a high SCL is the stop.
  Step(kSda, 0);
  Step(kWait, half_bit_);
  Step(kScl, 1);
  Step(kWaitSclHigh);
  Step(kWait, half_bit_);
  Step(kSda, 1);
  open_ = false;
}

void I2cScriptedMaster::Device(const Lines& lines) {
  while (!steps_.empty() && Perform(steps_.front(), lines)) {
    const Kind kind = steps_.front().kind;
    steps_.pop_front();
    // Ending the turn puts the master's SDA and SCL changes in separate turns, so Levels sees them
    // in script order and can tell a start or stop from a data change.
    if (kind == kScl || kind == kSda) break;  // one line change a turn
  }
}

// Performs an action; false while it has to wait.
bool I2cScriptedMaster::Perform(const Action& action, const Lines& lines) {
  switch (action.kind) {
    case kScl: pull_scl_ = action.value == 0; return true;
    case kSda: pull_sda_ = action.value == 0; return true;
    case kWait:
      // The deadline is set on the first try and kept while waiting_ holds: a wait of 10 begun at
      // cycle 200 ends on the first turn at 210 or later.
      if (!waiting_) wait_until_ = lines.cycles + action.value;
      waiting_ = lines.cycles < wait_until_;
      return !waiting_;
    case kWaitSclHigh: return lines.scl;
    case kSample: shift_ = uint8_t(shift_ << 1 | (lines.sda ? 1 : 0)); return true;
    case kSampleAck: Note(Byte(uint8_t(action.value), !lines.sda)); return true;
    case kNote:
      received.push_back(shift_);
      Note(Byte(shift_, action.value != 0));
      return true;
  }
  return true;
}

}  // namespace pic12
