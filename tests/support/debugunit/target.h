#pragma once
// The target chip behind the simulated unit: program memory, data EEPROM,
// configuration and ID words and the device id, by family, taken from a
// part record of the device database. 12-bit targets also run: they
// execute on the rig's own 12-bit simulator. The other families walk their
// program counter one instruction at a time.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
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
  const std::vector<uint8_t>& Eeprom() const { return eeprom_; }
  // The units written since the last erase (configuration, IDs and the
  // calibration word included), by address.
  const std::map<uint32_t, uint32_t>& Memory() const { return memory_; }

  // ---- running ----
  void ResetForDebug();
  uint32_t Pc() const;
  void Step();
  bool Running() const { return running_; }
  // Runs until `goAddress` or a trap opcode; StopIfDue executes what the
  // elapsed time allows and answers whether the target stopped.
  void Continue(uint32_t goAddress, uint64_t nowUs);
  bool RunUntil(uint64_t nowUs);
  void Halt() { running_ = false; }
  uint8_t ReadRam(uint32_t address) const;
  void WriteRam(uint32_t address, uint8_t value);
  uint16_t trapOpcode = 0x0061;  // 0xE000 on PIC18 and the 24-bit core

 private:
  uint32_t ConfigAddress() const;
  uint32_t ReadConfig() const;
  // The instruction word at `pc` and the address units an instruction takes.
  uint32_t OpcodeAt(uint32_t pc) const;
  uint32_t InstructionUnits() const { return family_ == 3 || family_ == 6 ? 2 : 1; }
  std::map<uint32_t, uint32_t> ProgramImage() const;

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
  uint32_t goAddress_ = 0;
  uint64_t lastUs_ = 0;
};

}  // namespace debugunit
