#pragma once
// The target chip model: the attached part's device records, the image to
// write to it or read from it, the caller's settings, and the family steps
// of every programming operation as virtual operations. TFPIC carries the
// family-independent sequences; the family classes override the steps.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dbg_api.h"
#include "icd_commands.h"
#include "icd_results.h"
#include "kx_chipr.h"

namespace icd {

// The 24-bit core's file form holds four bytes per instruction, the fourth
// 0: the instructions' three bytes each.
std::string DropEveryFourth(const std::string& data);

class IFileLoader;
class THEXLoader;

class TVirtualChip {
 public:
  virtual ~TVirtualChip() = default;

  virtual bool CheckConfigBits() { return false; }
  virtual void ApplyConfigBits() {}
  virtual bool SlotDeviceAllows() = 0;
  virtual bool VerifyAfterProgram() = 0;
  virtual void BeforeConfigWrite() {}
  virtual void BeforeProgram() {}
  virtual void BeforeWrite() {}
  virtual void EraseChip(bool /*eraseFlag*/) {}
  virtual void PrepareWrite() {}
  virtual bool AddMemoryRecord(const memdata& /*block*/) { return true; }
  // A block of an Intel HEX file, handed together with its reader.
  virtual bool AddMemoryRecord(const memdata& block, const THEXLoader& /*reader*/) { return AddMemoryRecord(block); }
  virtual void ClearDataMemory() {}
  virtual void ClearProgramMemory() {}
  virtual void ClearAll() {}
  virtual void EraseProgramMemory(uint32_t /*address*/, bool /*eraseFlag*/) {}
  virtual void BeforeRead(uint32_t /*address*/) {}
  virtual void BeforeRomWrite(uint32_t /*address*/) {}
  virtual void WriteProgramRecord(const memdata& /*block*/) {}
  // The blocks in order, `written` told after each until it returns false
  // (the result is then false).
  virtual bool WriteProgramRecords(const std::vector<memdata>& blocks, const WriteProgress& written);
  virtual void WriteDataRecord(const memdata& /*block*/) {}
  virtual void ReadProgramBlock(uint32_t /*address*/, uint32_t /*count*/, memdata& /*block*/) {}
  virtual void ReadDataBlock(uint32_t /*address*/, uint32_t /*count*/, memdata& /*block*/) {}
  // The ranges of program memory in order, each block handed to `take`
  // until it returns false (the result is then false).
  virtual bool ReadProgramBlocks(const std::vector<ReadRange>& ranges, const BlockTaker& take);
  virtual void AfterConfigWrite() {}
  virtual void EndDataWrite() {}
  virtual void EndRead() {}
  virtual void EndDataRead() {}
  virtual void EraseDataMemory(uint32_t /*address*/, bool /*eraseFlag*/) {}
  virtual void BeforeDataRead(uint32_t /*address*/) {}
  virtual void WriteStackRecord(const memdata& /*block*/) {}
  virtual void ReadStackBlock(uint32_t /*address*/, uint32_t /*count*/, memdata& /*block*/) {}
  virtual void ExitProgramMode() {}
  virtual void LoadFinished() {}
  virtual void AdjustRecordAddress(uint32_t& /*address*/) {}
  virtual void RestoreConfig() {}

  // Loads a program file through `loader`; "" or the reason it failed.
  std::string LoadFile(IFileLoader* loader);

  std::string imageName;
  bool mode24 = false;  // every 3 image bytes take 4 address units
};

class TPicHooks : public TVirtualChip {
 public:
  using WriteHook = std::function<void(const memdata& block, int64_t timeoutMs)>;
  using ReadHook = std::function<void(uint32_t address, uint32_t count, memdata& block)>;

  TPicHooks();
  // The block through the write hook, else command 0x42; -1 waits 5000 ms.
  virtual void WriteMemory(const memdata& block, int64_t timeoutMs);
  virtual void ReadMemory(uint32_t address, uint32_t count, memdata& block);
  // The ranges through the read hook one by one, else with the next
  // command 0x44 on the wire while the unit answers the one before.
  bool ReadMemoryBlocks(const std::vector<ReadRange>& ranges, const BlockTaker& take);
  // The blocks through the write hook one by one, else with the next
  // command 0x42 on the wire while the target writes the one before.
  bool WriteMemoryBlocks(const std::vector<memdata>& blocks, int64_t timeoutMs, const WriteProgress& written);

  WriteHook writeHook;
  ReadHook readHook;
  bool haltPeripherals = false;
  bool externalOscillator = false;
};

class TFPIC : public TPicHooks {
 public:
  TFPIC();

  // ---- the operations TFPIC adds ----
  virtual void Program(TProgressCallback progress, bool canCancel, bool verifyCanCancel, int programStart,
                       int programEnd, int verifyStart, int verifyEnd, bool eraseFlag);
  virtual void BeforeProgramWrite() {}
  virtual void Verify(TProgressCallback progress, bool canCancel, int start, int end, bool verifyConfig,
                      bool readFirst);
  virtual void SetDeviceInfo(const kx::TDeviceFileRecord& record);
  virtual void SaveCalibration() {}
  virtual void RestoreCalibration() {}
  virtual void MaskConfigBits() {}
  virtual void EnterProgramMode() {}
  virtual uint32_t ToDeviceAddress(uint32_t address) const { return address; }
  virtual uint32_t ToByteAddress(uint32_t address) const { return address; }
  virtual void ReadConfigFromTarget() { configRecord.data.clear(); }
  virtual void ReportMismatch(const memdata& /*expected*/, const memdata& /*read*/, uint8_t /*kind*/) {}
  virtual void PrepareBlankAll() {}
  virtual void PrepareBlankProgram() {}
  virtual void PrepareBlankData() {}
  // The sum of the image's little-endian words, every family alike.
  virtual uint16_t Checksum() { return WordChecksum(); }
  virtual void DataRecordToFile(const memdata& block, memdata& out) { out = block; }
  virtual bool VerifyDataRecord(const memdata& block, memdata& read);
  virtual bool VerifyProgramRecord(const memdata& block, memdata& read);
  // Compares the program image with the target block by block, in order:
  // `each` gets the block, what was read and whether they are the same,
  // and returns false to stop (the result is then false). The target's
  // memory is read with the next request on the wire.
  using VerifyTaker = std::function<bool(const memdata& expected, const memdata& read, bool same)>;
  virtual bool VerifyProgramRecords(const MemoryList& image, const VerifyTaker& each);
  // The same through VerifyProgramRecord, one block at a time.
  bool VerifyProgramRecordsOneByOne(const MemoryList& image, const VerifyTaker& each);
  virtual bool VerifyMaskedWord(const memdata& block, memdata& read, uint16_t mask);
  virtual bool VerifyConfigRecord(const memdata& block, memdata& read);
  virtual void BeforeConfigVerify() {}

  // ---- TVirtualChip's operations with TFPIC's bodies ----
  // Whether the chip may read and change the target's configuration
  // itself: on a slot programmer only in its default slot.
  bool SlotDeviceAllows() override;
  void ClearAll() override;
  void ClearDataMemory() override { dataImage.clear(); }
  void ClearProgramMemory() override { programImage.clear(); }
  void LoadFinished() override { configBlocks.clear(); }

  // ---- records ----
  void SetChipRecord(const kx::TDeviceFileRecord& record);
  const kx::TChipRecord& ChipRecord() const { return chipRecord; }
  bool HasChipRecord() const { return chipRecordLoaded; }
  std::string ChipName() const { return chipRecordLoaded ? chipRecord.Name() : std::string(); }
  uint8_t Family() const { return chipRecord.FamilyCode(); }

  // ---- sequences ----
  void ProgramChip(TProgressCallback progress, bool canCancel, bool verifyCanCancel, bool eraseFlag);
  void VerifyChip(TProgressCallback progress, bool canCancel, bool verifyConfig, bool readFirst);
  void WriteConfiguration();
  void VerifyConfiguration();
  uint32_t ReadRom(uint32_t address, uint32_t count, uint8_t* buffer);
  void ReadEeprom(uint32_t address, uint32_t count, uint8_t* buffer);
  uint32_t WriteRom(TProgressCallback progress, const std::string& caption, const uint8_t* buffer, uint32_t count,
                    uint32_t address);
  uint32_t WriteEeprom(TProgressCallback progress, const std::string& caption, const uint8_t* buffer,
                       uint32_t count, uint32_t address);
  uint32_t ModifyRom(uint32_t address, uint32_t count, const uint8_t* data);
  uint32_t ModifyEeprom(uint32_t address, uint32_t count, const uint8_t* data);
  uint32_t WriteStack(uint32_t address, uint32_t count, const uint8_t* data);
  void ReadStack(uint32_t address, uint32_t count, uint8_t* buffer);
  void UploadChip(TProgressCallback progress, bool canCancel, bool readData);
  void SaveUploadAsHex(const std::string& fileName);
  void LoadHexFile(const std::string& fileName, std::string& caption, std::string& errorText);
  void SaveCalibrationWord();
  void RestoreCalibrationWord();
  // Resets the target into the debug executive (command 0x52).
  void ResetIntoDebug();
  // Erase command 0x43 of `kind` (0 program memory, 1 data EEPROM, 2 the
  // whole chip); a program sequence under way reports its progress after it.
  void EraseTarget(uint8_t kind);
  void BuildConfigRecord();
  uint16_t WordChecksum() const;

  // ---- image ----
  uint32_t ProgramBytes() const;
  uint32_t DataBytes() const;
  void SplitMemoryBlocks(size_t maxSize);
  void TranslateAddresses();
  // The block sizes from the unit's largest packet payload.
  static size_t ProgramBlockSize(uint16_t payload);
  static size_t ExecutiveBlockSize(uint16_t payload);
  static size_t PendingDataBlockSize(uint16_t payload);
  static size_t RamReadBlockSize(uint16_t payload);
  void MergePendingData(size_t blockSize);
  // Merges the pending program change into every block whose range holds
  // its address, `unitsPerByte` device units per image byte (0.5 for words).
  void MergePendingProgram(bool wordAddressed);

  uint32_t deviceIdAddress = 0;
  bool verifyConfigTwice = false;
  TBreakPointList breakpoints;
  kx::TChipRecord chipRecord;
  bool chipRecordLoaded = false;
  kx::TIcdRecord icdRecord;
  bool icdRecordLoaded = false;
  uint8_t eraseMode = 0;
  uint8_t programMode = 0;
  uint8_t memorySelection = 7;
  uint16_t savedCalibrationWord = 0;
  MemoryList programImage, dataImage, dspicBreakpoints, executiveImage, stackImage, configBlocks;
  memdata configRecord;
  bool split = false;
  bool configTranslated = false;
  StoredMem pendingProgram, pendingData;
  int bytesPerWord = 2;

 protected:
  bool ProgramSelected() const { return memorySelection & 1; }
  bool DataSelected() const { return memorySelection & 2; }
  bool ConfigSelected() const { return memorySelection & 4; }
  // Reports progress; false when the host asked to cancel and may.
  bool Report(TProgressCallback progress, int percent, bool canCancel, const std::string& caption);
  // The program-memory size in image bytes for an upload.
  uint32_t UploadProgramBytes() const;
  // The file units an upload reads with one request.
  uint32_t ReadPieceUnits() const;
  void CheckVerifyRead(const memdata& block, const memdata& read, uint8_t kind);
  // A loaded block at `address` that no memory of the part holds.
  [[noreturn]] void RaiseOutsideMemories(uint32_t address) const;
  // Program memory or data EEPROM in pieces of at most 16 bytes.
  void ReadInPieces(uint32_t address, uint32_t count, uint8_t* buffer, bool program);
  // Asks the host (which may cancel); a cancel leaves programming mode.
  void CancelIfAsked(TProgressCallback progress, int percent, const std::string& caption);
  void UploadProgramRange(uint32_t fileStart, uint32_t units, uint32_t base, TProgressCallback progress,
                          bool canCancel, uint32_t& done, uint32_t total);

 private:
  // Told after each erase command while a program sequence runs.
  std::function<void()> erased_;
};

// The unit's largest packet payload for the block sizes: 0 (64-byte
// blocks) when the unit does not say or reports one too small to use.
uint16_t UsablePayload();
// The percent between `start` and `end` after `done` of `total`.
int ScaledPercent(int start, int end, uint64_t done, uint64_t total);
inline memdata ToBlock(const StoredMem& m) { return {m.address, m.data, 0}; }

}  // namespace icd
