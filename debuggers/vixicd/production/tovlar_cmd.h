#pragma once
// The command interfaces of the slot programmer and the gang programmer:
// the byte-level dialogue with the unit over the session's port. Packets go
// out without waiting for the link's acknowledgement; the unit answers with
// single acknowledgement bytes, its status frame, or code-9 packets whose
// first payload byte is a result (for the gang: a mask, bit n for slave n).
// Command 0xAB carries the sub-commands.
//
// What a slot device offers the rest of the driver is split into small
// abstract classes; a caller asks for one with dynamic_cast.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbg_api.h"
#include "icd_commands.h"
#include "icd_frame.h"

namespace icd {

class TFPIC;

constexpr size_t kStatusBlockSize = 1292;
constexpr size_t kStatusValidAt = 1288;
constexpr uint8_t kMaxGangSlaves = 32;

// The part's identification a slot device checks its targets against.
struct TTargetChipInfo {
  uint32_t address = 0;
  std::string id;    // one instruction word's bytes
  std::string mask;  // as many bytes
};

// A serial number the unit burns itself (sub-code 0x90).
struct TSerialBurn {
  uint8_t kind = 0;  // 0 a number, 1 a text
  bool inverted = false;
  uint32_t first = 0, last = 0, value = 0;
};

class TSignalStates {
 public:
  virtual ~TSignalStates() = default;
  virtual std::array<uint8_t, 5> ReportSignalStates() = 0;
};

class TGangProductionHook {
 public:
  virtual ~TGangProductionHook() = default;
  virtual uint32_t ProductionTestHook() = 0;
};

class TGangPresence {
 public:
  virtual ~TGangPresence() = default;
  virtual bool CheckPresence() = 0;
};

class TGangLeds {
 public:
  virtual ~TGangLeds() = default;
  // One value per slave: 0 off, 1, 2.
  virtual void SetLeds(const std::vector<uint8_t>& values) = 0;
  virtual uint32_t SlaveCount() const = 0;
};

class TGangResults {
 public:
  virtual ~TGangResults() = default;
  virtual uint8_t EnabledMask() const = 0;
  virtual uint8_t WriteMask() const = 0;
  virtual uint8_t VerifyMask() const = 0;
  virtual uint8_t ProgramMask() const = 0;
  virtual uint32_t SlaveCount() const = 0;
  // 0 no slave at `index`, 6 no answer there, 5 invalid firmware, else 1.
  virtual uint8_t SlaveState(uint32_t index) const = 0;
  virtual void ResetResults() = 0;
  virtual void SetEnabledMask(uint8_t mask) = 0;
  virtual bool ResultsValid() const = 0;
  virtual uint8_t TargetChipMask() const = 0;
};

class TGangTiming {
 public:
  virtual ~TGangTiming() = default;
  virtual void SetSlaveTiming(uint8_t kind, uint16_t value) = 0;
};

class TGangVerify {
 public:
  virtual ~TGangVerify() = default;
  virtual bool VerifyThroughSlaves(uint32_t address, const std::string& data, TFPIC* chip, memdata& block) = 0;
};

class TicdCmdInterface {
 public:
  virtual ~TicdCmdInterface() = default;
  // Reads single bytes for up to 1500 ms until `b` arrives; `found` tells
  // whether it was among the first two.
  virtual void WaitForByte(uint8_t b);
  virtual void SetCompatMode(bool on);
  virtual void Log(const std::string& text);
  virtual void LogBytes(const std::string& bytes, const std::string& prefix);
  // `count` bytes within `timeoutMs`, logged; "" when fewer came.
  virtual std::string ReadBytes(size_t count, uint64_t timeoutMs);

  std::function<void(const std::string&)> logHook;
  uint8_t compatible = 0;
  bool found = false;
  std::string statusBlock = std::string(kStatusBlockSize, '\0');
  bool statusRead = false;
  uint32_t slaveSelection = 0;
};

class TChipCmdInterfaceBase : public TicdCmdInterface, public TSignalStates {
 public:
  virtual void SetTargetRomAccess(uint8_t family, uint8_t algorithm, uint8_t variant);
  // False (nothing sent) outside slot modes 0 and 2; `ok`: acknowledged.
  virtual bool SetTargetChip(const TTargetChipInfo& info, bool& ok);
  virtual void WaitAck();
  virtual double ReadVdd();
  virtual void StartSlaveBootLoader(uint8_t slave);
  // A fresh status block (the kept one when no status frame came).
  virtual std::string RequestInfo();
  // Completes and parses a status frame; true when one was parsed.
  virtual bool ParseStatus(std::string bytes);
  // A reply the link's exchange offers first; true when taken.
  virtual bool HandleStreamByte(uint8_t code, const std::string& payload);
  virtual bool PrepareSlave(uint8_t slave);
  virtual void SelectBootSlave(uint8_t slave);
  virtual void StartFirmware();
  virtual void Reset();
  virtual void SetSlot(uint8_t mode, uint8_t slot);
  virtual void SendCommand(uint8_t code, const std::string& payload);
  virtual void SendAck();
  virtual void InitSlot();
  virtual void PowerOn();
  virtual bool InitAndDownload(const std::string& fileName, uint8_t* debug, TProgressCallback progress,
                               uint8_t mode, const ErrText& err);
  virtual uint8_t SlotState() const { return slotMode; }
  virtual bool IsDefaultSlot() const { return selectedSlot == 255 && slotMode == 1; }
  virtual void PowerOff();
  virtual memdata ReadRom(uint32_t address, uint32_t count);
  virtual uint8_t SupportedFamily();
  virtual void WriteBlock(const memdata& block);
  virtual void SetAddressByte(uint32_t address, uint8_t value);
  virtual bool VerifyBlock(const memdata& block, uint8_t expected);
  virtual uint32_t MaxBaud() const = 0;
  virtual void EnableCompatMode(uint8_t value);
  virtual bool WaitResult();
  virtual void BurnSerial(const TSerialBurn& burn);

  std::array<uint8_t, 5> ReportSignalStates() override;
  bool CompareThroughSlaves(uint32_t address, const std::string& data);
  // The payload of the code-9 packet that must come within `timeoutMs`.
  std::string ResultPacket(uint64_t timeoutMs);
  // Slave `index`'s five bytes of the status block.
  std::string SlaveEntry(uint32_t index) const;
  uint8_t StatusSlaveCount() const { return uint8_t(statusBlock[7]); }

  uint8_t slotMode = 0;        // 0 slaves by mask, 1 default, 2 one memory slot
  uint8_t selectedSlot = 255;  // the memory slot of mode 2
  bool chipBusy = false;       // SetTargetChip is running
};

// The slot programmer's interface.
class TChipCmdInterface : public TChipCmdInterfaceBase {
 public:
  uint32_t MaxBaud() const override { return 921600; }
};

// The gang programmer's interface: results come per slave as masks.
class TGangCmdInterface : public TChipCmdInterfaceBase,
                          public TGangProductionHook,
                          public TGangPresence,
                          public TGangLeds,
                          public TGangResults,
                          public TGangTiming,
                          public TGangVerify {
 public:
  uint32_t MaxBaud() const override { return 250000; }
  void WaitAck() override;
  bool HandleStreamByte(uint8_t code, const std::string& payload) override;
  void SetSlot(uint8_t mode, uint8_t slot) override;
  void InitSlot() override;
  void PowerOn() override;
  void PowerOff() override;
  memdata ReadRom(uint32_t address, uint32_t count) override;
  void WriteBlock(const memdata& block) override;
  bool WaitResult() override;

  uint32_t ProductionTestHook() override { return 0; }
  bool CheckPresence() override;
  void SetLeds(const std::vector<uint8_t>& values) override;
  uint32_t SlaveCount() const override { return StatusSlaveCount(); }
  uint8_t EnabledMask() const override { return enabled_; }
  uint8_t WriteMask() const override { return write_; }
  uint8_t VerifyMask() const override { return verify_; }
  uint8_t ProgramMask() const override { return program_; }
  uint8_t SlaveState(uint32_t index) const override;
  void ResetResults() override;
  void SetEnabledMask(uint8_t mask) override { enabled_ = mask; }
  bool ResultsValid() const override { return valid_; }
  uint8_t TargetChipMask() const override { return targetChip_; }
  void SetSlaveTiming(uint8_t kind, uint16_t value) override;
  bool VerifyThroughSlaves(uint32_t address, const std::string& data, TFPIC* chip, memdata& block) override;
  // Files a result under the phase that runs and shows it on the lamps.
  void SetResult(uint8_t mask);

 private:
  // The production run's power-off and power-on answers: the master's
  // acknowledgement, then the slaves' mask.
  uint8_t PowerResult();

  uint8_t enabled_ = 0;
  uint8_t last_ = 255, write_ = 255, verify_ = 255, program_ = 255, targetChip_ = 255;
  bool valid_ = false;
  bool writing_ = false, verifying_ = false;
};

}  // namespace icd
