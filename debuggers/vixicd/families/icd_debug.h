#pragma once
// TDebugCapable: what a debug session adds to the generic chip. It writes
// and verifies the debug executive of the part's debugger-interface
// record, reads and writes target RAM through the part's address aliases,
// reaches program memory, data EEPROM and the stacks through the running
// executive, carries the target's user stream and waits for a run to stop.
// The family classes supply the breakpoint mechanics and where a run goes.
#include <cstdint>

#include "byte_structures.h"
#include "icd_aliases.h"
#include "icd_chip.h"
#include "icd_link.h"

namespace icd {

class TDebugCapable : public TFPIC {
 public:
  // ---- the family's debug operations ----
  virtual memdata DebugReadData(uint32_t address, uint32_t count);
  // The hardware stack through the debug executive.
  void ReadStackBlock(uint32_t address, uint32_t count, memdata& block) override;
  virtual void StartDebug() = 0;
  // Runs the target until it stops (true, `address` where) or the host
  // halts it (false, `address` where the unit halted it). `mode` non-zero
  // serves the user stream.
  virtual bool Run(uint32_t& address, uint8_t mode) { return RunTarget(address, mode); }
  // A halt asked for while a run export is on its way in, before the run
  // is under way, ends that run as soon as it starts.
  virtual void Halt() {
    haltBeforeRun = runAsked && !running;
    running = false;
  }
  // Brackets a run export (RunTarget takes a halt asked for before it).
  void BeginRunRequest() {
    runAsked = true;
    haltBeforeRun = false;
  }
  void EndRunRequest() {
    runAsked = false;
    haltBeforeRun = false;
  }
  // -1 for no limit.
  virtual int MaxBreakpoints() = 0;
  virtual void MeasureCalibration(uint16_t& calibrationWord, double& frequency);
  virtual bool AddBreakpoint(uint32_t address, uint8_t option1, uint8_t option2) = 0;
  virtual bool RemoveBreakpoint(uint32_t address, uint8_t option) = 0;
  virtual bool AddRamBreakpoint(uint32_t /*address*/, const uint8_t (&/*options*/)[4]) { return false; }
  virtual bool RemoveRamBreakpoint(uint32_t /*address*/, uint8_t /*option*/) { return false; }
  virtual void SetBreakMode(uint8_t mode) = 0;
  // Whether breakpoints are written into program memory now (and so need
  // the unit) rather than kept in the list until the next run.
  bool PatchesBreakpoints() const { return breakMode == 1; }
  void SetDeviceInfo(const kx::TDeviceFileRecord& record) override;

  // ---- the executive ----
  // Raises, naming the part, when the database holds no executive for it.
  void RequireExecutive() const;
  void DownloadExecutive(TProgressCallback progress, bool canCancel, bool verifyCanCancel, int programStart,
                         int programEnd, int verifyStart, int verifyEnd);
  void VerifyExecutive(TProgressCallback progress, bool canCancel, int start, int end, bool readFirst);

  // ---- memories through the executive ----
  void ReadRam(uint32_t address, uint32_t count, uint8_t* buffer);
  void WriteRam(const memdata& block);
  void WriteEepromDebug(const memdata& block);
  void WriteRomDebug(const memdata& block);
  // `count` bytes of program memory from the device address `address`.
  void ReadRomDebug(uint32_t address, uint32_t count, uint8_t* buffer);
  // The status byte the executive keeps (two bytes for 24-bit parts).
  memdata ReadStatusByte();
  uint32_t Step();
  // buffer[a] = 1 for every implemented address a of start .. start + count - 1.
  void ValidRam(uint32_t start, uint32_t count, uint8_t* buffer);

  // ---- the target's stream ----
  // Takes one packet if one is waiting: user-stream messages are served
  // here (false), any other packet is handed to the caller (true).
  bool ServiceTargetPacket(VixPacket& packet);
  void SendTargetInput(uint8_t b) { userStream.PushInput(b); }
  void SetOutputMode(TTargetOutputCallback callback) { userStream.SetOutputCallback(callback); }
  // The bytes the target pushed and has not popped, oldest first.
  uint16_t ReadSoftwareStack(uint8_t* buffer) const;

  double MeasureClock();
  // The configuration a calibration runs with, the word 0x3184; Prepare
  // erases the chip first and keeps the band-gap bits the record holds.
  void SetCalibrationConfig();
  void PrepareCalibrationConfig();

  // ---- what the families that debug share ----
  void WriteDataRecord(const memdata& block) override;
  void ReadDataBlock(uint32_t address, uint32_t count, memdata& block) override;
  void ReadProgramBlock(uint32_t address, uint32_t count, memdata& block) override {
    ReadMemory(address, count, block);
  }
  bool ReadProgramBlocks(const std::vector<ReadRange>& ranges, const BlockTaker& take) override {
    return ReadMemoryBlocks(ranges, take);
  }
  void WriteProgramRecord(const memdata& block) override { WriteMemory(block, ProgramWriteTimeoutMs()); }
  bool WriteProgramRecords(const std::vector<memdata>& blocks, const WriteProgress& written) override {
    return WriteMemoryBlocks(blocks, ProgramWriteTimeoutMs(), written);
  }
  // How long a program memory write may take; -1: the command's 5000 ms.
  virtual int64_t ProgramWriteTimeoutMs() const { return -1; }
  void ExitProgramMode() override;
  // Separate erases, only in erase mode 1 (codes 0 and 1 of 0x43).
  void EraseProgramMemory(uint32_t address, bool eraseFlag) override;
  void EraseDataMemory(uint32_t address, bool eraseFlag) override;

  bool running = false;
  bool runAsked = false, haltBeforeRun = false;
  uint32_t lastStopAddress = 0;
  bool stepOver = false;
  uint8_t breakMode = 0;
  TAliasList aliases;
  TByteStack byteStack;
  TUserStream userStream;

 protected:
  // Where a run goes when no breakpoint gives its address.
  virtual uint32_t NoBreakpointAddress() const = 0;
  uint32_t ExecutiveStart() const { return icdRecord.U32(kx::TIcdRecord::kExecStart); }
  bool RunTarget(uint32_t& address, uint8_t mode);
  void SetConfigWord(uint16_t word);
  // The slot programmer's power-up, else programming power for the unit.
  void PowerUpTarget();
  // "Set target ROM access" for the part's family and algorithm.
  void SetRomAccess();
  // The configuration the target holds with the file's blocks laid over
  // it ("Bad HEX file config bits" for a block outside it); off the default
  // slot of a slot programmer the file's blocks alone.
  void OverlayConfigOnTarget();
  // Verification rows: one per differing byte (`rowKind`), or the byte
  // pairs of a configuration word both ways (kind 2).
  void ReportBytes(const memdata& expected, const memdata& read, uint8_t rowKind);
  void ReportPairs(const memdata& expected, const memdata& read);
  // A blank image: `programBytes` of program memory as `erased` repeats,
  // the data EEPROM as 0xFF; `bySelection` leaves out what is not selected.
  void PrepareBlankImage(const char* name, bool program, bool data, uint32_t programBytes,
                         const std::string& erased, bool bySelection);

 private:
  bool WaitForStatus(uint32_t& address, bool& stillRunning);
  bool PollUntilStopped(uint32_t& address);
  uint32_t HaltRunningTarget(uint8_t mode);
  bool Stopped(uint32_t pc, uint32_t& address);
  void ServeInputRequest();
  MemoryList ExecutiveBlocks() const;
};

// The chip as a debug-capable one; none when it is not.
TDebugCapable* AsDebugCapable(TFPIC* chip);

}  // namespace icd
