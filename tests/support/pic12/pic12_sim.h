#pragma once
// A small simulator of the 12-bit PIC core: the 33 baseline instructions,
// STATUS, FSR (indirect access and bank selection through bits 5..7), PCL
// (computed jumps clear PC bit 8), page selection through STATUS bits 5 and
// 6, OPTION and TRIS, the hardware stack (2 levels, as on every part of
// the core, unless a test asks for more) and a cycle counter.
// Peripherals are plain registers: TMR0 counts only when asked
// (timer0Counts) and port reads give back what was written, unless outside
// circuitry is attached to the port (PortCircuit). The self-written data memory of the parts that have one
// is modelled as their data sheets describe it (see FlashData).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pic12_parts.h"

namespace pic12 {

// What a run left behind, from this simulator or from gpsim.
struct RunResult {
  bool ok = false;                // the run took place (false: see error)
  std::string error;
  bool reachedStop = false;       // stopped at the stop address
  bool sleeping = false;          // stopped by SLEEP (own simulator only)
  std::vector<uint8_t> ram;       // RAM by full address 0 .. RamSize()-1, as read
  uint8_t w = 0;
  uint16_t pc = 0;
  uint64_t cycles = 0;            // instruction cycles from the reset word on
  // Calls that pushed out a return address: counted by the own simulator
  // only; gpsim reports no overflow of the 12-bit stack, so its runs leave
  // this empty (see RunInBoth).
  std::optional<int> stackOverflows;
};

struct RunOptions {
  std::optional<uint16_t> stopAddress;  // stop before executing this address
  uint64_t maxCycles = 100000;          // guard
  // Register values (full RAM address -> value) set before the first
  // instruction runs; meant for general-purpose registers.
  std::map<uint16_t, uint8_t> initialRam;
  // gpsim script lines given before the run (stimuli on pins, say); the
  // own simulator ignores them.
  std::string gpsimSetup;
};

inline RunOptions StopAt(uint16_t address, uint64_t maxCycles = 100000) {
  RunOptions options;
  options.stopAddress = address;
  options.maxCycles = maxCycles;
  return options;
}

// Outside circuitry on the pins of one port. After every instruction (and
// when attached) it is given the port's latch, its direction bits (1 for an
// input) and the cycle count, and answers with the levels of the pins,
// which reads of the port return until the next answer.
struct PortCircuit {
  int port = 6;  // the port's register
  std::function<uint8_t(uint8_t latch, uint8_t tris, uint64_t cycles)> levels;
};

class Simulator {
 public:
  explicit Simulator(const Part& part, int stackLevels = 2);

  // Loads the program (blank words read 0xFFF) and resets. A program without
  // a word at the reset address gets the part's default reset word.
  void Load(const ProgramWords& words);
  // What starts the core again. Power-up clears RAM and sets TO and PD.
  // The MCLR pin and a watchdog time-out (also the one that ends a sleep)
  // keep the general-purpose registers and the arithmetic flags and clear
  // the page and wake-up bits; TO and PD as the reset tables of the data
  // sheets have them: MCLR leaves both while running, gives TO 1, PD 0 in
  // sleep; the watchdog clears TO and leaves PD while running, clears both
  // in sleep.
  enum class Cause { PowerUp, Mclr, Watchdog };
  void Reset(Cause cause = Cause::PowerUp);
  // Executes one instruction; false when the core sleeps.
  bool Step();
  RunResult Run(const RunOptions& options);
  // Attaches circuitry to a port (one at a time); it stays across Reset.
  void Attach(PortCircuit circuit);

  // The last instruction skips the next one, whose cycle is still to come.
  bool SkipPending() const { return skipNext_; }
  // Register access by full RAM address, as an instruction would see it
  // (bank mirrors of 0x00..0x0F resolved).
  uint8_t ReadRegister(int address) const;
  void WriteRegister(int address, uint8_t value);
  std::vector<uint8_t> Ram() const;

  const Part& part() const { return part_; }
  uint8_t w = 0;
  uint16_t pc = 0;
  uint64_t cycles = 0;
  uint8_t option = 0xFF;
  std::array<uint8_t, 10> tris{};     // TRIS registers by port register address
  std::vector<uint16_t> stack;  // the top first
  int stackOverflows = 0;
  // The return addresses held now (the first ones of `stack`).
  int CallDepth() const { return callDepth_; }
  int deepestCall = 0;  // the most return addresses held at once
  bool sleeping = false;
  // TMR0 counts instruction cycles while OPTION selects the internal clock
  // (T0CS clear), through the prescaler when OPTION gives it to TMR0 (PSA
  // clear); a write clears the prescaler and holds the count for the two
  // cycles after it. Off unless set, as gpsim's runs compare registers
  // with programs that never expect it to move.
  bool timer0Counts = false;
  // The data memory of a part with flashData: 64 bytes, erased (0xFF) at
  // construction and kept across Reset. A read (RD) is immediate; a write
  // or a row erase (WREN, then WR; FREE for the erase of the 8-byte row)
  // holds WR set for kFlashWriteCycles, ignores further WR requests
  // meanwhile, programs the address and data latched at its start, and
  // only 1 -> 0 bits, as flash does.
  static constexpr uint64_t kFlashWriteCycles = 2000;
  std::array<uint8_t, 64> flashData{};

 private:
  int MapAddress(int address) const;    // bank mirrors, -1 for unimplemented
  int DirectAddress(int f) const;       // 5-bit field -> full address (INDF -> FSR)
  uint8_t Read(int f) const;            // through the 5-bit field of an instruction
  void Write(int f, uint8_t value);
  void SetFlags(uint8_t mask, uint8_t values);
  uint16_t PageBits() const;
  void Push(uint16_t address);
  void ExecuteFileOp(uint16_t word);
  void ExecuteBitOp(uint16_t word);
  void ExecuteLiteralOp(uint16_t word);
  void ExecuteControlOp(uint16_t word);
  bool IsFlashDataRegister(int address) const;
  void WriteFlashControl(uint8_t value);
  void FinishFlashWrite();
  void UpdatePins();
  void CountTimer0(uint64_t from, uint64_t to);

  const Part& part_;
  std::vector<uint16_t> program_;
  std::vector<uint8_t> ram_;
  uint8_t status_ = 0x18;
  uint8_t fsr_ = 0;
  bool skipNext_ = false;
  int callDepth_ = 0;
  uint64_t flashWriteEnd_ = 0;  // cycle at which the running write ends; 0 when none runs
  int flashWriteAddress_ = 0;   // the address and data latched when it started
  uint8_t flashWriteData_ = 0;
  int prescaler_ = 0;
  uint64_t timer0HeldUntil_ = 0;
  PortCircuit circuit_;
  uint8_t pinLevels_ = 0;  // the circuit's last answer
};

// Runs the program in the rig's own simulator.
RunResult RunInSimulator(const Part& part, const ProgramWords& words, const RunOptions& options);

}  // namespace pic12
