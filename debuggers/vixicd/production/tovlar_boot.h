#pragma once
// The boot loaders of the slot and gang programmers: the master's, which
// takes the unit's own firmware, and the slaves', which take a slave's
// firmware through sub-commands of the master; and the chip objects that
// write through a command interface.
#include <cstdint>

#include "icd_chip.h"
#include "tovlar_cmd.h"

namespace icd {

class TbootLoaderBase {
 public:
  virtual ~TbootLoaderBase() = default;
};

class TpicbootLoader : public TbootLoaderBase {
 public:
  virtual uint8_t SlaveByte() const = 0;
  virtual void SetSlaveByte(uint8_t slaves) = 0;
  // Writes `chip`'s image; `bootloaderImage` forbids cancelling.
  virtual void Program(TFPIC& chip, TProgressCallback progress, bool bootloaderImage) = 0;
};

class TPicMasterBootLoader : public TpicbootLoader {
 public:
  explicit TPicMasterBootLoader(TChipCmdInterfaceBase& cmd) : cmd_(cmd) {}
  uint8_t SlaveByte() const override { return 0; }
  void SetSlaveByte(uint8_t) override {}
  void Program(TFPIC& chip, TProgressCallback progress, bool bootloaderImage) override;

 private:
  TChipCmdInterfaceBase& cmd_;
};

class TpicSlaveBootLoader : public TpicbootLoader {
 public:
  explicit TpicSlaveBootLoader(TChipCmdInterfaceBase& cmd) : cmd_(cmd) {}
  uint8_t SlaveByte() const override { return slaves_; }
  void SetSlaveByte(uint8_t slaves) override { slaves_ = slaves; }
  void Program(TFPIC& chip, TProgressCallback progress, bool bootloaderImage) override;

 private:
  TChipCmdInterfaceBase& cmd_;
  uint8_t slaves_ = 0;
};

// A firmware image written through a slot device's command interface.
class TicdCmdChip : public TFPIC {
 public:
  void SetCommandInterface(TChipCmdInterfaceBase* cmd) { cmd_ = cmd; }
  virtual void SetPic18(bool on) = 0;

 protected:
  TChipCmdInterfaceBase& Cmd();

 private:
  TChipCmdInterfaceBase* cmd_ = nullptr;
};

// A slave's firmware, written and verified through the slave boot loader.
class TpicSlaveBootLoaderChip : public TicdCmdChip {
 public:
  void SetPic18(bool on) override { pic18_ = on; }
  void SetSlaveByte(uint8_t slaves) { slaves_ = slaves; }
  bool AddMemoryRecord(const memdata& block) override;
  uint32_t ToDeviceAddress(uint32_t address) const override { return pic18_ ? address : address / 2; }
  bool VerifyAfterProgram() override { return false; }
  bool VerifyProgramRecord(const memdata& block, memdata& read) override;
  bool VerifyProgramRecords(const MemoryList& image, const VerifyTaker& each) override {
    return VerifyProgramRecordsOneByOne(image, each);
  }
  void Program(TProgressCallback progress, bool canCancel, bool verifyCanCancel, int programStart, int programEnd,
               int verifyStart, int verifyEnd, bool eraseFlag) override;

 private:
  bool pic18_ = false;
  uint8_t slaves_ = 0;
};

}  // namespace icd
