#pragma once
// The target chip behind the simulated unit: program memory, data EEPROM,
// configuration and ID words and the device id, by family, taken from a
// part record of the device database. 12-bit targets also run: they
// execute on the rig's own 12-bit simulator. The other families walk their
// program counter one instruction at a time, following jumps, calls and
// returns. The 14-bit core's data memory is built from the part's RAM and
// register maps as its data sheet lays the banks out.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kx {
struct TChipRecord;
}
namespace pic12 {
class Simulator;
struct Part;
}

namespace debugunit {

class Target {
 public:
  // The part of that name in the current device database; none when unknown.
  static std::unique_ptr<Target> FromDatabase(const std::string& partName);
  explicit Target(const kx::TChipRecord& record);
  // The part as `Target(record)` but answering with another device id.
  void SetDeviceId(uint16_t id) { deviceId_ = id; }
  ~Target();

  const std::string& Name() const { return name_; }
  uint8_t Family() const { return family_; }
  uint16_t DeviceId() const { return deviceId_; }
  // The access modes (command 0x41) of the part's core.
  bool AccessModeOfCore(uint8_t mode) const;

  // Memory by address unit: words for the 12- and 14-bit cores, bytes for
  // PIC18, 16-bit units for the 24-bit family. Unwritten units read erased.
  uint32_t ReadUnit(uint32_t address, bool powered, uint8_t accessMode) const;
  // A write as the programming algorithm of `accessMode` makes it: the
  // "program only" algorithms can only clear bits (the cell must have been
  // erased before), the "program erase" ones erase each row first. 255
  // (none chosen) stores the value as it is. A protected part keeps its
  // code either way.
  void WriteUnit(uint32_t address, uint32_t value, uint8_t accessMode = 255);
  // How long the chip is busy writing `units` units from `address`: its
  // write latches take a row at a time, and each row takes the family's
  // programming time (longer when it erases first).
  uint64_t WriteTimeUs(uint32_t address, uint32_t units, uint8_t accessMode) const;
  // The rows of the part's write latches, in address units.
  uint32_t RowUnits() const;
  static bool ErasesBeforeWriting(uint8_t accessMode);
  uint32_t ErasedValue() const;
  uint32_t UnitBytes() const { return family_ == 3 ? 1 : 2; }
  // 0 program, 1 data EEPROM, 2 everything (the calibration word and the
  // user IDs too, which the programmer must save and restore).
  void Erase(uint8_t kind);
  uint64_t EraseTimeUs() const { return 10000; }
  bool CodeProtected() const;
  // Turns the part's code protection on (in its configuration word).
  void Protect();
  std::vector<uint8_t>& Eeprom() { return eeprom_; }
  // The EEPROM cell a data address reaches.
  uint8_t& EepromAt(uint32_t address) { return eeprom_[address % eeprom_.size()]; }
  // Program memory as the host's commands carry it: bytes by unit, and on
  // the 24-bit core 3 bytes an instruction (its low word at the even unit,
  // its upper byte at the odd one). `count` bytes from `address`, as
  // ReadUnit gives them or, `raw`, as ProgramUnit does.
  std::string ReadBytes(uint32_t address, size_t count, bool powered, uint8_t accessMode, bool raw = false) const;
  // Writes the bytes from `address` (a last odd byte as a unit's low
  // byte); the number of units they fill.
  uint32_t WriteBytes(uint32_t address, const std::string& bytes, uint8_t accessMode = 255);
  // The debug executive's program memory write (breakpoint patches among
  // others): as WriteBytes, and a trap word written here is a breakpoint.
  void WriteBytesDebug(uint32_t address, const std::string& bytes);
  const std::vector<uint8_t>& Eeprom() const { return eeprom_; }
  // The units written since the last erase (configuration, IDs and the
  // calibration word included), by address.
  const std::map<uint32_t, uint32_t>& Memory() const { return memory_; }

  // The unit's own view of program memory: the unit at `address`, erased
  // where nothing was written, whatever the power or access mode.
  uint32_t ProgramUnit(uint32_t address) const;

  // ---- running ----
  void ResetForDebug();
  uint32_t Pc() const;
  void Step();
  bool Running() const { return running_; }
  // Runs until `goAddress` (left first when the target stands on it), a
  // hardware breakpoint, a trap opcode or a patched software breakpoint; RunUntil executes what the elapsed time allows and
  // answers whether the target stopped.
  void Continue(uint32_t goAddress, uint64_t nowUs);
  // Data accesses a test scripts into a walked program: the instruction
  // at the key writes `value` to the RAM `address` when it executes.
  struct DataAccess {
    uint32_t address;
    uint8_t value;
  };
  std::map<uint32_t, DataAccess> dataAccesses;
  // Whether the executive's hardware breakpoint cells or registers hold `pc`.
  bool AtHardwareBreakpoint(uint32_t pc) const;
  bool AtBreakPatch(uint32_t pc) const;
  // Runs the scripted access of the instruction at `pc`, if any; true when
  // a PIC18 data breakpoint in the executive's cells matches it.
  bool DataBreakpointHit(uint32_t pc);
  bool RunUntil(uint64_t nowUs);
  void Halt() { running_ = false; }
  // RAM by its full address as the part's data sheet maps it: bank
  // mirrors and shared RAM reach one cell, unimplemented addresses read 0.
  uint8_t ReadRam(uint32_t address) const;
  void WriteRam(uint32_t address, uint8_t value);
  // Whether the address reaches a cell (the 14-bit core's map).
  bool RamImplemented(uint32_t address) const;
  // The W register: the simulator's on the 12-bit core, else a value tests set.
  uint8_t W() const;
  void SetW(uint8_t w) { w_ = w; }
  // The RAM cell where the unit's debug executive keeps W while the target
  // is stopped (-1: the executive has none on this part); SaveW puts it there.
  int WCell() const { return wCell_; }
  void SaveW();
  // The hardware stack as bytes (the debug executive's stack commands).
  std::vector<uint8_t>& Stack() { return stack_; }
  // What the stack read gives: on a simulated 12-bit core the return
  // addresses, two bytes each (low first), the latest call first, the levels
  // not in use 0xFF; else the bytes of Stack().
  std::vector<uint8_t> StackForRead() const;
  uint16_t trapOpcode = 0x0061;  // 0xE000 on PIC18 and the 24-bit core

 private:
  // The configuration word that holds the part's code protection.
  uint32_t ConfigAddress() const;
  bool InConfiguration(uint32_t address) const;
  uint32_t ReadConfig() const;
  // The instruction word at `pc` and the address units an instruction takes.
  uint32_t OpcodeAt(uint32_t pc) const;
  // Whether the run stops at the trap word at `pc`.
  bool AtTrap(uint32_t pc) const;
  uint32_t InstructionUnits() const { return family_ == 3 || family_ == 6 ? 2 : 1; }
  std::map<uint32_t, uint32_t> ProgramImage() const;
  void BuildDataMap(const kx::TChipRecord& record);
  // The cell an address reaches; -1 for none.
  int DataCell(uint32_t address) const;
  // The program counter after the instruction `word` at `pc` (the walk).
  uint32_t WalkNext(uint32_t pc, uint32_t word);

  std::string name_;
  uint8_t family_ = 0;
  uint32_t programUnits_ = 0;
  uint16_t deviceId_ = 0;
  uint16_t protectMask_ = 0, protectValue_ = 0;  // the part's PROTECT setting
  std::map<uint32_t, uint32_t> memory_;  // written units
  std::vector<uint8_t> eeprom_;
  const pic12::Part* part_ = nullptr;
  std::unique_ptr<pic12::Simulator> sim_;
  bool running_ = false;
  uint32_t walkPc_ = 0;  // the program counter of a target without a simulator
  std::vector<uint32_t> walkStack_;
  // Where the debugger wrote the trap word: on the 12-bit core the same
  // word is CLRF TMR0, which a program's own code stops nowhere.
  std::set<uint32_t> debugTraps_;
  uint32_t goAddress_ = 0;
  uint64_t lastUs_ = 0;
  std::vector<int> dataMap_;        // 14-bit core: address -> cell
  std::map<uint32_t, uint8_t> ram_;  // by cell (or address, where there is no map)
  uint8_t w_ = 0;
  int wCell_ = -1;
  std::vector<uint8_t> stack_;
};

}  // namespace debugunit
