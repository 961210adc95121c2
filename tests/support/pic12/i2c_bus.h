#pragma once
// An I2C bus on two pins of one port for the rig's own simulator: both
// lines pulled up, the program's pins driving them through their latch and
// direction bits, and one device on them - a serial EEPROM (a slave to the
// program's master routines) or a scripted master (for its slave
// routines). The bus writes down what passed on it and how long the clock
// stayed in each phase.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "pic12_sim.h"

namespace pic12 {

struct I2cBusLog {
  // "S", "Sr" (a start inside a transfer), "P", and each byte in hex with
  // the receiver's acknowledge: "A0+" acknowledged, "C5-" not.
  std::vector<std::string> events;
  // The shortest SCL high and low phases between the first start and the
  // last stop, in instruction cycles.
  uint64_t minSclHigh = UINT64_MAX, minSclLow = UINT64_MAX;
  // Instructions after which a pin drove a line high that the device pulled low.
  int contentions = 0;
  std::string Joined() const;
};

class I2cBus {
 public:
  I2cBus(int scl_bit, int sda_bit) : scl_bit_(scl_bit), sda_bit_(sda_bit) {}
  virtual ~I2cBus() = default;
  I2cBus(const I2cBus&) = delete;
  I2cBus& operator=(const I2cBus&) = delete;

  // The circuit to attach to the simulator (the bus must outlive it).
  PortCircuit Circuit(int port);
  const I2cBusLog& log() const { return log_; }
  // Whether the device has nothing left to do.
  virtual bool Finished() const { return true; }

 protected:
  // The lines as the device finds them after an instruction, with what
  // changed since its last turn.
  struct Lines {
    bool scl, sda;
    bool scl_rose, scl_fell;
    bool start, stop;  // SDA fell or rose while SCL stayed high
    uint64_t cycles;
  };
  // The device's turn after each instruction; it sets pull_scl_ and pull_sda_.
  virtual void Device(const Lines& lines) = 0;
  void Note(const std::string& event) { log_.events.push_back(event); }
  static std::string Byte(uint8_t value, bool acknowledged);
  bool pull_scl_ = false, pull_sda_ = false;  // the device holds the line low

 private:
  uint8_t Levels(uint8_t latch, uint8_t tris, uint64_t cycles);
  void Conditions(bool scl, bool sda, bool& start, bool& stop);
  void Time(bool scl, uint64_t cycles);

  int scl_bit_, sda_bit_;
  I2cBusLog log_;
  bool scl_ = true, sda_ = true;  // the lines after the last turn
  bool in_transfer_ = false;      // between a start and a stop
  bool timed_scl_ = true;         // the level of the running SCL phase
  bool phase_counted_ = false;    // it began inside a transfer
  uint64_t scl_since_ = 0;
};

// A serial EEPROM with one address byte (the 24xx kind): write with its
// word address, random read through a repeated start or after a stop,
// sequential reads; a write is stored at once.
class I2cEeprom : public I2cBus {
 public:
  I2cEeprom(int scl_bit, int sda_bit, uint8_t device_address = 0xA0)
      : I2cBus(scl_bit, sda_bit), memory(256, 0xFF), device_address_(device_address) {}
  std::vector<uint8_t> memory;

 private:
  void Device(const Lines& lines) override;
  void ByteReceived();

  uint8_t device_address_;
  enum class Phase { kIdle, kReceive, kTransmit } phase_ = Phase::kIdle;
  int bit_ = 0;  // bits of the byte clocked so far; 8 = the acknowledge clock
  uint8_t shift_ = 0;
  int bytes_ = 0;  // bytes since the start
  bool reading_ = false;
  uint8_t word_ = 0;
};

// A master that runs a script: each phase of the clock at least `half_bit`
// cycles, waiting while a slave stretches the clock.
class I2cScriptedMaster : public I2cBus {
 public:
  I2cScriptedMaster(int scl_bit, int sda_bit, uint64_t half_bit, uint64_t first_wait)
      : I2cBus(scl_bit, sda_bit), half_bit_(half_bit) {
    Step(kWait, first_wait);
  }
  void Start();
  void Write(uint8_t byte);
  void Read(bool acknowledge);
  void Stop();
  bool Finished() const override { return steps_.empty(); }
  std::vector<uint8_t> received;

 private:
  enum Kind { kScl, kSda, kWait, kWaitSclHigh, kSample, kSampleAck, kNote };
  struct Action {
    Kind kind;
    uint64_t value;
    std::string note;
  };
  void Step(Kind kind, uint64_t value = 0, const std::string& note = "") { steps_.push_back({kind, value, note}); }
  void ClockPulse(Kind sample, uint64_t value = 0);
  void Device(const Lines& lines) override;
  bool Perform(const Action& action, const Lines& lines);

  uint64_t half_bit_;
  std::deque<Action> steps_;
  bool open_ = false;  // a start was scripted and no stop yet
  bool waiting_ = false;
  uint64_t wait_until_ = 0;
  uint8_t shift_ = 0;
};

}  // namespace pic12
