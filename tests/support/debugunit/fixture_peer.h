#pragma once
// The production line's test fixture on a pseudo-terminal: the board a
// debugger unit or a production programmer sits on while the test station
// checks its pins. It speaks plain bytes at 9600 baud:
//
//   a revision byte  "*" and four pin levels, as the pins of the unit's
//                    last signal-state packet (0x14) read for that
//                    hardware revision; "*????" for a packet or a revision
//                    the fixture does not know
//   "C"              the supply current reading, then CR LF
//   "E"              "E" (the echo)
//   "T" + group      "T" + group + "00", or the two characters of the pin
//                    that fails in that group
//   "P" + pin        fourteen characters about that pin
//
// At any other line rate it understands nothing and stays silent. Its
// table of pin levels is its own, written from the fixture's description.
#include <map>
#include <memory>
#include <string>

#include "debugunit.h"
#include "pty_peer.h"

namespace debugunit {

struct FixtureScript {
  std::string currentReading = "245";
  char echo = 'E';
  // Group letter -> the two characters of its failing pin.
  std::map<char, std::string> failingPins;
  // How the answers go out once `normalAnswers` answers went out as they
  // should: not at all, as garbage of the same length, or one byte short.
  enum class Answer { Normal, Silence, Garbage, Short };
  Answer answer = Answer::Normal;
  int normalAnswers = 0;
};

class FixturePeer : public PumpedPeer {
 public:
  // `unit`: the unit on the fixture, whose pins it reads.
  explicit FixturePeer(std::shared_ptr<Unit> unit);
  ~FixturePeer() override;
  FixturePeer(const FixturePeer&) = delete;
  FixturePeer& operator=(const FixturePeer&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  void Pump() override;
  // Every byte the fixture read, at whatever rate it came.
  const Bytes& Received() const { return received_; }
  uint32_t LineRate() const;
  // True while a program holds the terminal (the lock a serial port takes).
  bool HeldOpen() const;

  FixtureScript script;

 private:
  void Take(uint8_t b);
  void Answer(const Bytes& answer);
  Bytes PinLevels(uint8_t revision) const;

  std::shared_ptr<Unit> unit_;
  std::string slavePath_;  // set by the master's opening
  int master_ = -1;
  Bytes received_;
  Bytes command_;  // a command waiting for its argument
  int answers_ = 0;
};

}  // namespace debugunit
