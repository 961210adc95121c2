#pragma once
// The loader of a slot or gang programmer as the session and the unit
// bodies see it. The programmers' own loaders register a factory; without
// one, a slot or gang programmer has no loader and the bodies that need it
// say so.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dbg_api.h"

namespace icd {

class TFPIC;
class TSignalStates;
struct ErrText;
struct SelfTestArgs;
struct memdata;

class TSlotLoader {
 public:
  virtual ~TSlotLoader() = default;
  // Brings the slot device and its slaves back into step with the driver.
  virtual void Resynchronize() = 0;
  // The slot device's 1292-byte information block.
  virtual std::string GetDeviceInfo() = 0;
  virtual uint32_t SlotCount() = 0;
  // The fastest link speed the slot device works at.
  virtual uint32_t MaxBaud() = 0;
  virtual void StartSlotFirmware(uint64_t timeoutMs) = 0;
  // Slot selection with the host's pointer-sized value; a text either way.
  virtual bool SelectSlot(intptr_t slot, std::string& text) = 0;
  // The hardware self-test of DBG_TEST_PRODUCTION, when the slot device
  // runs it whole (the gang programmer): true when it ran, with its outcome
  // in `passed` and `errorText`. Otherwise the driver's own steps run, and
  // reach the signal lines and the programming power through the loader.
  virtual bool RunProductionTest(SelfTestArgs&, std::string& /*errorText*/, bool& /*passed*/) { return false; }
  virtual std::array<uint8_t, 5> ReportSignalStates();
  // Writes firmware held by `chip` into the slot device, or into the slaves
  // of the mask `slaves` (a loader that writes slaves also offers
  // TSlaveImages, tovlar_loaders.h, for their image object).
  virtual void UpdateFirmware(TFPIC& chip, TProgressCallback progress, bool bootloaderImage) = 0;
  virtual void UpdateSlaveFirmware(uint8_t slaves, TFPIC& chip, TProgressCallback progress) = 0;
  // The programming steps a slot programmer takes over: powering the
  // target for programming mode and off again, the target's algorithm,
  // preparing its memory slot before a download and burning the serial
  // numbers after it. The plain commands by default.
  virtual void PowerUpTarget() {}
  virtual void PowerOffTarget();
  virtual void SetTargetAlgorithm(uint8_t family, uint8_t algorithm, uint8_t variant);
  virtual void InitMemSlot() {}
  virtual void BurnSerialNumbers() {}
  // A reply the link's exchange offers the slot device before it checks
  // the code; true when the device took it as the answer.
  virtual bool HandleReply(uint8_t /*code*/, const std::string& /*payload*/) { return false; }
  // Whether the slot device verifies the target's program memory itself
  // (the gang's slaves compare what they hold), and that verification.
  virtual bool VerifiesTargets() { return false; }
  virtual bool VerifyTargetRecord(const memdata& expected, memdata& read, TFPIC& chip);
};

// The services of a slot or gang programmer's loader that the chip
// classes and the power steps ask for with dynamic_cast on the session's
// loader (the programmers' loaders implement them).
class TSlotDevice {
 public:
  virtual ~TSlotDevice() = default;
  // The 40-byte memory-slot record: byte 4 the kind (0 default, 1-4 a
  // memory slot, 5 a single slave), byte 5 its argument.
  virtual bool SetMemSlot(const uint8_t* record) = 0;
  virtual void TakeStatusFrame(const std::string& frame) = 0;
  virtual void PowerUp() = 0;
  virtual uint8_t SupportedFamily() = 0;
  virtual TSignalStates* GetSignalInterface() = 0;
  virtual double ReadVdd() = 0;
  virtual bool HandleStreamByte(uint8_t code, const std::string& payload) = 0;
  virtual void ResetUnit(bool sendAck) = 0;
  virtual uint32_t StartUnitFirmware() = 0;
  virtual bool InitAndDownload(const std::string& fileName, uint8_t* debug, TProgressCallback progress,
                               uint8_t mode, const ErrText& err) = 0;
  virtual memdata ReadRom(uint32_t address, uint32_t count) = 0;
};

class TSlotCommands {
 public:
  virtual ~TSlotCommands() = default;
  virtual void TakeStatusFrame(const std::string& frame) = 0;
  virtual void InitMemSlot() = 0;
  virtual uint8_t SlotState() = 0;
  virtual TSlotDevice* GetSlotDevice() = 0;
  virtual bool IsDefaultSlot() = 0;
  virtual void PowerOff() = 0;
  virtual bool InitAndDownload(const std::string& fileName, uint8_t* debug, TProgressCallback progress,
                               uint8_t mode, const ErrText& err) = 0;
  virtual bool InfoValid() = 0;
  virtual double ClockFactor() = 0;
  virtual uint32_t MaxBaud() = 0;
  virtual void SetTargetAlgorithm(uint8_t family, uint8_t algorithm, uint8_t variant) = 0;
};

using SlotLoaderFactory = std::function<std::unique_ptr<TSlotLoader>(uint8_t icdType)>;
void SetSlotLoaderFactory(SlotLoaderFactory factory);

// The slot loader of the session: created for ICD types 6 and 7 on first
// use, kept while the type is 2 or 5; none otherwise.
TSlotLoader* GetSlotLoader();
// The slot loader, or EICDException when the unit needs one that this
// driver cannot make.
TSlotLoader& RequireSlotLoader();
// Whether the session holds a slot loader now (none is made).
bool HoldsSlotLoader();
// Frees the session's slot loader (its port closed, or the library's stop).
void ReleaseSlotLoader();
// Hands a reply the link did not await to the slot loader; true when taken.
bool TakeSlotReply(uint8_t code, const std::string& payload);

}  // namespace icd
