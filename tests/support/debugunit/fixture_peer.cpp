/*
 * Plays the fixture's side of the serial line on the master end of a pseudo-terminal. Pump drains
 * what the program wrote and hands it byte by byte to Take, which collects a command and sends its
 * reply through Answer, where scripted faults are applied. Pin levels come from matching the
 * unit's recorded signal packet against a fixed table, so the unit must have taken that packet
 * before the revision byte is read.
 */
#include "fixture_peer.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace debugunit {

namespace {

constexpr uint32_t kFixtureRate = 9600;

// The fixture's pin levels: hardware revision, the signal-state packet
// (directions and data of ports A, B, C) and what the fixture then reads.
struct PinRow {
  int revision;
  const char* packet;
  const char* levels;
};

// The packet text must have the form HexOf produces, upper-case pairs with single spaces, since
// PinLevels compares strings. For example, revision 0x60 with bytes 0B 00 99 24 06 02 reads
// "*UUUP".
const PinRow kPinRows[] = {
    {0x60, "0B 00 99 24 06 02", "*UUUP"}, {0x60, "0F 00 91 20 06 20", "*ULUL"}, {0x60, "2B 02 88 04 04 00", "*LULH"},
    {0x60, "2F 02 80 00 04 20", "*LLLL"}, {0xA0, "0B 00 99 24 06 02", "*UUUP"}, {0xA0, "0F 00 91 20 06 20", "*ULUL"},
    {0xA0, "2B 02 88 04 04 00", "*LULH"}, {0xA0, "2F 02 80 00 04 20", "*LLLL"}, {0x64, "2F 00 81 00 06 0A", "*LHUP"},
    {0x64, "2F 00 81 00 06 18", "*HHUH"}, {0x64, "2F 00 81 00 06 00", "*LLUH"}, {0x64, "2F 02 80 00 04 10", "*HLLH"},
    {0x64, "2F 02 80 00 04 20", "*LLLL"}, {0x65, "2F 02 80 00 04 11", "*HLHH"}, {0x65, "2F 02 80 00 04 0A", "*LHLP"},
    {0x65, "2F 02 80 00 04 19", "*HHHH"}, {0x65, "2F 02 80 00 04 08", "*LHLH"}, {0x65, "2F 02 80 00 04 20", "*LLLL"},
    {0x66, "DB FF 84 00 00 51", "*HLHH"}, {0x66, "DB FF 84 00 00 4A", "*LHLP"}, {0x66, "DB FF 84 00 00 59", "*HHHH"},
    {0x66, "DB FF 84 00 00 48", "*LHLH"}, {0x66, "DB FF 84 00 00 68", "*LHLL"}, {0x66, "DB FF 84 00 00 60", "*LLLL"},
};

std::string HexOf(const Bytes& bytes) {
  std::string text;
  for (char c : bytes) {
    char hex[4];
    // The uint8_t cast prevents sign extension: a negative char such as 0xDB would otherwise print
    // as FFFFFFDB and be cut off by the four-byte buffer.
    std::snprintf(hex, sizeof hex, "%s%02X", text.empty() ? "" : " ", unsigned(uint8_t(c)));
    text += hex;
  }
  return text;
}

}  // namespace

// slavePath_ is declared before master_, so it is already constructed when the opening call fills
// it in; swapping the two members would break this.
FixturePeer::FixturePeer(std::shared_ptr<Unit> unit)
    : unit_(std::move(unit)), master_(OpenPseudoTerminal(slavePath_, kFixtureRate)) {}

FixturePeer::~FixturePeer() { close(master_); }

uint32_t FixturePeer::LineRate() const {
  termios2 t{};
  return ioctl(master_, TCGETS2, &t) == 0 ? t.c_ospeed : 0;
}

bool FixturePeer::HeldOpen() const {
  int fd = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // flock locks belong to the open file description, so this second opening conflicts with a
  // holder's lock even within one process. If the probe gets the lock itself, close releases it.
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

Bytes FixturePeer::PinLevels(uint8_t revision) const {
  const std::string packet = HexOf(unit_->GetRecord().signalStates);
  for (const PinRow& row : kPinRows)
    if (row.revision == revision && packet == row.packet) return row.levels;
  return "*????";
}

void FixturePeer::Answer(const Bytes& answer) {
  Bytes out = answer;
  // With normalAnswers at 2, answers 0 and 1 go out intact and the third is the first one altered.
  // Silenced answers count too.
  if (answers_++ >= script.normalAnswers) {
    switch (script.answer) {
      case FixtureScript::Answer::Normal: break;
      case FixtureScript::Answer::Silence: return;
      case FixtureScript::Answer::Garbage: out.assign(answer.size(), char(0xA5)); break;
      case FixtureScript::Answer::Short: out.pop_back(); break;
    }
  }
  if (write(master_, out.data(), out.size()) != ssize_t(out.size())) return;  // a full terminal drops it
}

void FixturePeer::Take(uint8_t b) {
  command_ += char(b);
  const char kind = command_[0];
  // "T" waits for one argument byte and "P" for two; until then the partial command stays in
  // command_ across calls.
  if ((kind == 'T' && command_.size() < 2) || (kind == 'P' && command_.size() < 3)) return;
  Bytes command = command_;
  command_.clear();
  switch (kind) {
    case 'C': Answer(script.currentReading + "\r\n"); return;
    case 'E': Answer(Bytes(1, script.echo)); return;
    case 'T': {
      auto failing = script.failingPins.find(command[1]);
      Answer(command + (failing == script.failingPins.end() ? "00" : failing->second.substr(0, 2)));
      return;
    }
    case 'P': Answer(command.substr(1, 2) + " NO CONTACT "); return;
    default: Answer(PinLevels(uint8_t(kind)));
  }
}

void FixturePeer::Pump() {
  char buffer[256];
  ssize_t n;
  while ((n = read(master_, buffer, sizeof buffer)) > 0) {
    received_.append(buffer, size_t(n));
    // The bytes stay in received_ but never reach Take, so a half-collected command is kept as it
    // was.
    if (LineRate() != kFixtureRate) continue;  // bytes at another rate mean nothing here
    for (ssize_t i = 0; i < n; ++i) Take(uint8_t(buffer[i]));
  }
}

}  // namespace debugunit
