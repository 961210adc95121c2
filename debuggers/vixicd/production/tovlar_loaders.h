#pragma once
// The loaders of the slot programmer (TTovlar, ICD type 6) and the gang
// programmer (TGangLoader, type 7): one per session, created on first use,
// owning its command interface. They serve the session through TSlotLoader
// and the chip classes and exports through the services below, which a
// caller asks for with dynamic_cast on the session's loader.
#include <cstdint>
#include <memory>
#include <string>

#include "icd_production.h"
#include "icd_slots.h"
#include "tovlar_boot.h"
#include "tovlar_cmd.h"

namespace icd {

constexpr size_t kMemorySlotRecordSize = 40;
constexpr size_t kSerialRequestSize = 932;

// What the host's software supports, as the host last set it: until then a
// zeroed record with its size and the host's version. Created on first use;
// the library's stop forgets it.
TSwSupportInfo& SoftwareSupport();

// The image object of a slave's firmware.
class TSlaveImages {
 public:
  virtual ~TSlaveImages() = default;
  virtual std::unique_ptr<TFPIC> SlaveChip() = 0;
};

class TSerialNumbers {
 public:
  virtual ~TSerialNumbers() = default;
  // The 932-byte serial-number request and its mode: 0 the numbers go into
  // the target's image, 1-4 the unit burns them.
  virtual bool SetSerialRecord(const uint8_t* request, int32_t mode) = 0;
  virtual void BurnSerialNumbers() = 0;
};

class TGangTests {
 public:
  virtual ~TGangTests() = default;
  virtual bool ProductionTest(SelfTestArgs& args, std::string& errorText) = 0;
  virtual bool TestLeds(std::string& errorText) = 0;
  virtual bool TestPresence(std::string& errorText) = 0;
};

class TGangStatus {
 public:
  virtual ~TGangStatus() = default;
  virtual bool GetSlaveStatus(TSlaveStatusRecord& record, int32_t mode) = 0;
};

class TGangSlaveTiming {
 public:
  virtual ~TGangSlaveTiming() = default;
  virtual void SetSlaveTiming(uint8_t kind, uint16_t value) = 0;
};

class TSlotVerify {
 public:
  virtual ~TSlotVerify() = default;
  virtual bool VerifyRecord(uint32_t address, const std::string& data, TFPIC* chip, memdata& block) = 0;
};

class TmemSlotsDev : public TSlotLoader, public TSlotDevice, public TSlotCommands, public TSlaveImages {
 public:
  // ---- TSlotLoader ----
  std::string GetDeviceInfo() override;
  uint32_t SlotCount() override { return cmd_->StatusSlaveCount(); }
  uint32_t MaxBaud() override { return cmd_->MaxBaud(); }
  void StartSlotFirmware(uint64_t) override { StartUnitFirmware(); }
  bool SelectSlot(intptr_t slot, std::string& text) override;
  std::array<uint8_t, 5> ReportSignalStates() override { return cmd_->ReportSignalStates(); }
  void PowerUpTarget() override { PowerUp(); }
  void PowerOffTarget() override { PowerOff(); }
  void SetTargetAlgorithm(uint8_t family, uint8_t algorithm, uint8_t variant) override;
  void UpdateFirmware(TFPIC& chip, TProgressCallback progress, bool bootloaderImage) override;
  void UpdateSlaveFirmware(uint8_t slaves, TFPIC& chip, TProgressCallback progress) override;
  std::unique_ptr<TFPIC> SlaveChip() override;
  bool HandleReply(uint8_t code, const std::string& payload) override { return HandleStreamByte(code, payload); }
  bool VerifiesTargets() override;
  bool VerifyTargetRecord(const memdata& expected, memdata& read, TFPIC& chip) override;

  // ---- TSlotDevice and TSlotCommands ----
  void TakeStatusFrame(const std::string& frame) override;
  void PowerUp() override;
  uint8_t SupportedFamily() override { return cmd_->SupportedFamily(); }
  TSignalStates* GetSignalInterface() override { return cmd_.get(); }
  double ReadVdd() override { return cmd_->ReadVdd(); }
  bool HandleStreamByte(uint8_t code, const std::string& payload) override {
    return cmd_->HandleStreamByte(code, payload);
  }
  bool InitAndDownload(const std::string& fileName, uint8_t* debug, TProgressCallback progress, uint8_t mode,
                       const ErrText& err) override {
    return cmd_->InitAndDownload(fileName, debug, progress, mode, err);
  }
  memdata ReadRom(uint32_t address, uint32_t count) override { return cmd_->ReadRom(address, count); }
  uint8_t SlotState() override { return cmd_->SlotState(); }
  TSlotDevice* GetSlotDevice() override { return this; }
  bool IsDefaultSlot() override { return cmd_->IsDefaultSlot(); }
  void PowerOff() override { cmd_->PowerOff(); }
  bool InfoValid() override;
  double ClockFactor() override { return 40.0; }

  // The self-test's hook of the production programmers: test 255 asks it.
  void BaseProductionTest(const SelfTestArgs& args);
  TChipCmdInterfaceBase& Cmd() { return *cmd_; }
  void Log(const std::string& text);

 protected:
  explicit TmemSlotsDev(std::unique_ptr<TChipCmdInterfaceBase> cmd);
  virtual void DownloadFirmware(TFPIC& chip, TProgressCallback progress, bool bootloaderImage);
  virtual void DownloadSlaveFirmware(uint8_t slaves, TFPIC& chip, TProgressCallback progress);
  std::unique_ptr<TpicbootLoader> CreateMasterBootLoader();
  std::unique_ptr<TpicbootLoader> CreateSlaveBootLoader();

  std::unique_ptr<TChipCmdInterfaceBase> cmd_;
};

class TLoaderBase : public TmemSlotsDev, public TSerialNumbers {
 public:
  uint32_t LastStartState() const { return lastStart_; }
  std::string GetDeviceInfo() override;
  void Resynchronize() override;
  bool SetMemSlot(const uint8_t* record) override;
  void InitMemSlot() override { cmd_->InitSlot(); }
  void ResetUnit(bool sendAck) override;
  uint32_t StartUnitFirmware() override;
  bool SetSerialRecord(const uint8_t* request, int32_t mode) override;
  void BurnSerialNumbers() override;

 protected:
  using TmemSlotsDev::TmemSlotsDev;
  // Serial numbers into the target image (mode 0) or burnt by the unit.
  virtual bool ApplySerialNumbers(const std::string& request, uint8_t& mask);
  // The kept record's kind and argument.
  uint8_t SlotKind() const { return uint8_t(memSlot_[4]); }
  uint8_t SlotArgument() const { return uint8_t(memSlot_[5]); }
  void SelectByRecord(uint8_t kind, uint8_t argument);

  uint32_t lastStart_ = 0;
  std::string memSlot_ = std::string(kMemorySlotRecordSize, '\0');
  std::string serialRequest_;
  int32_t serialMode_ = 0;
};

class TTovlar : public TLoaderBase {
 public:
  TTovlar();
};

class TGangLoader : public TLoaderBase,
                    public TGangTests,
                    public TGangStatus,
                    public TGangSlaveTiming,
                    public TSlotVerify {
 public:
  TGangLoader();
  bool SetMemSlot(const uint8_t* record) override;
  void InitMemSlot() override;
  bool RunProductionTest(SelfTestArgs& args, std::string& errorText, bool& passed) override;
  bool ProductionTest(SelfTestArgs& args, std::string& errorText) override;
  bool TestLeds(std::string& errorText) override;
  bool TestPresence(std::string& errorText) override;
  bool GetSlaveStatus(TSlaveStatusRecord& record, int32_t mode) override;
  void SetSlaveTiming(uint8_t kind, uint16_t value) override { Gang().SetSlaveTiming(kind, value); }
  bool VerifyRecord(uint32_t address, const std::string& data, TFPIC* chip, memdata& block) override {
    return Gang().VerifyThroughSlaves(address, data, chip, block);
  }
  bool VerifiesTargets() override;

 protected:
  void DownloadFirmware(TFPIC& chip, TProgressCallback progress, bool bootloaderImage) override;
  void DownloadSlaveFirmware(uint8_t slaves, TFPIC& chip, TProgressCallback progress) override;
  bool ApplySerialNumbers(const std::string& request, uint8_t& mask) override;

 private:
  TGangCmdInterface& Gang() { return static_cast<TGangCmdInterface&>(*cmd_); }
  bool TestVectors(SelfTestArgs& args, std::string& errorText);
  bool DownloadsRun() const { return gangState_ == 5 && downloadAllowed_; }

  uint8_t gangState_ = 0;
  uint8_t slaveByte_ = 0;
  bool downloadAllowed_ = true;
};

// The loader for a slot or gang programmer; none for other units.
std::unique_ptr<TSlotLoader> MakeSlotLoader(uint8_t icdType);
// Makes the session create these loaders (the USB build, at library start).
void RegisterSlotLoaders();

}  // namespace icd
