/*
 * Holds what the chip families share: the in-memory image of a part and the sequences that write
 * it to the target, read it back and compare it. A loaded image is first split into blocks the
 * unit can carry, then its addresses are converted once for the device; the flags split and
 * configTranslated record that state for later calls. Program erases, writes program and data
 * memory and may verify, while WriteConfiguration handles the configuration words separately. The
 * sequences reach the unit through overridable record methods and hooks, which by default send one
 * request after another or use a batch command. Progress callbacks can cancel the long sequences,
 * which then leave program mode and raise an error.
 */
#include "icd_chip.h"

#include <algorithm>
#include <limits>
#include <cmath>

#include "icd_errors.h"
#include "icd_frame.h"
#include "icd_loaders.h"
#include "icd_target.h"
#include "session_state.h"

namespace icd {

// Hands back whatever text the loader puts into error; a null loader is reported as text too, not
// by an exception.
std::string TVirtualChip::LoadFile(IFileLoader* loader) {
  if (!loader) return "Internal error in TVirtualChip.LoadFile";
  std::string error;
  loader->Load(*this, error);
  return error;
}

// Joins blocks that follow each other directly and cuts the result at maxSize bytes. Two 16-byte
// records at 0x00 and 0x10 become one block of 32 bytes with maxSize 64, while a record at 0x30
// would start a new block.
MemoryList SplitMemoryBlocks(const MemoryList& blocks, size_t maxSize, SplitRules rules) {
  MemoryList result;
  // Wider than any 32-bit address, so the first block cannot look like a continuation.
  uint64_t next = ~uint64_t(0);
  auto startBlock = [&](uint64_t address) {
    StoredMem block{uint32_t(address), std::string()};
    // An odd start moves down by one address and gets an erased 0xFF byte in front, so that the
    // data bytes keep their own addresses.
    if (rules.evenStarts && address % 2) block = {uint32_t(address - 1), std::string(1, char(0xFF))};
    result.push_back(block);
  };
  for (const StoredMem& block : blocks) {
    uint64_t address = block.address;
    if (result.empty() || address != next || result.back().data.size() >= maxSize) startBlock(address);
    for (size_t i = 0; i < block.data.size(); ++i) {
      if (result.back().data.size() >= maxSize) startBlock(address);
      result.back().data += block.data[i];
      // With unitsPer3Bytes three bytes take four addresses: six bytes from 0x100 lie at 0x100 to
      // 0x102 and 0x104 to 0x106, and the next free address is 0x108. The count restarts with each
      // input block, so a block has to begin on an instruction.
      address += 1 + (rules.unitsPer3Bytes && i % 3 == 2 ? 1 : 0);
      next = address;
    }
  }
  return result;
}

// ---- TPicHooks ----

TPicHooks::TPicHooks() {
  haltPeripherals = Setup().haltPeripherals;
  externalOscillator = Setup().useExternalOscillator;
}

namespace {
// A negative timeout selects 5 seconds; zero is passed on as zero. A write hook gets the caller's
// value unchanged.
uint64_t WriteTimeoutMs(int64_t timeoutMs) { return timeoutMs < 0 ? 5000 : uint64_t(timeoutMs); }
}  // namespace

void TPicHooks::WriteMemory(const memdata& block, int64_t timeoutMs) {
  if (writeHook) return writeHook(block, timeoutMs);
  CmdWriteTargetRom(block, WriteTimeoutMs(timeoutMs));
}

// The hook, when set, replaces the unit's command completely. Without it the count is passed as 16
// bits, so a request must not exceed 65535.
void TPicHooks::ReadMemory(uint32_t address, uint32_t count, memdata& block) {
  if (readHook) return readHook(address, count, block);
  block = CmdReadTargetRom(address, uint16_t(count));
}

namespace {
// One request at a time, through `read`.
bool ReadEach(const std::vector<ReadRange>& ranges, const BlockTaker& take,
              const std::function<void(uint32_t, uint32_t, memdata&)>& read) {
  for (const ReadRange& range : ranges) {
    // A new block for each request, so that nothing of the previous answer remains if a read fills
    // in less.
    memdata block;
    read(range.address, range.count, block);
    if (!take(block)) return false;
  }
  return true;
}
}  // namespace

// A hook knows only single reads, so its ranges go one by one; the unit's own command takes the
// whole list. Either way a false from take ends the reading and becomes the result.
bool TPicHooks::ReadMemoryBlocks(const std::vector<ReadRange>& ranges, const BlockTaker& take) {
  return readHook ? ReadEach(ranges, take, readHook) : CmdReadTargetRomEach(ranges, take);
}

// The fallback for chips without a batch read: it goes through ReadProgramBlock, so a family that
// overrides just that method is served here too.
bool TVirtualChip::ReadProgramBlocks(const std::vector<ReadRange>& ranges, const BlockTaker& take) {
  return ReadEach(ranges, take, [this](uint32_t a, uint32_t n, memdata& b) { ReadProgramBlock(a, n, b); });
}

namespace {
// One write at a time, through `write`.
bool WriteEach(const std::vector<memdata>& blocks, const WriteProgress& written,
               const std::function<void(const memdata&)>& write) {
  for (size_t i = 0; i < blocks.size(); ++i) {
    write(blocks[i]);
    // Asked after the write, so when the host stops at block i, that block has already been sent.
    if (!written(i)) return false;
  }
  return true;
}
}  // namespace

bool TPicHooks::WriteMemoryBlocks(const std::vector<memdata>& blocks, int64_t timeoutMs,
                                  const WriteProgress& written) {
  if (!writeHook) return CmdWriteTargetRomEach(blocks, WriteTimeoutMs(timeoutMs), written);
  return WriteEach(blocks, written, [&](const memdata& block) { writeHook(block, timeoutMs); });
}

bool TVirtualChip::WriteProgramRecords(const std::vector<memdata>& blocks, const WriteProgress& written) {
  return WriteEach(blocks, written, [this](const memdata& block) { WriteProgramRecord(block); });
}

// ---- TFPIC: records and image ----

TFPIC::TFPIC() = default;

void TFPIC::SetChipRecord(const kx::TDeviceFileRecord& record) {
  chipRecord = kx::TChipRecord(record);
  chipRecordLoaded = true;
}

void TFPIC::SetDeviceInfo(const kx::TDeviceFileRecord& record) {
  icdRecord = kx::TIcdRecord(record);
  icdRecordLoaded = true;
}

void TFPIC::ClearAll() {
  ClearDataMemory();
  ClearProgramMemory();
  // The flags belong to the image that has just been dropped. Left set, they would make
  // SplitMemoryBlocks and TranslateAddresses skip the next file.
  split = configTranslated = false;
  configBlocks.clear();
  executiveImage.clear();
  stackImage.clear();
}

namespace {
uint32_t Bytes(const MemoryList& list) {
  uint32_t total = 0;
  for (const StoredMem& b : list) total += uint32_t(b.data.size());
  return total;
}
}  // namespace

uint32_t TFPIC::ProgramBytes() const { return Bytes(programImage); }
uint32_t TFPIC::DataBytes() const { return Bytes(dataImage); }

// Works on file addresses and therefore has to run before TranslateAddresses, which sets split and
// so turns later calls into no-ops. Data memory is split with the default rules, not with those of
// the program image.
void TFPIC::SplitMemoryBlocks(size_t maxSize) {
  if (split) return;
  programImage = icd::SplitMemoryBlocks(programImage, maxSize, {mode24, Family() == kx::kFamilyPic18});
  dataImage = icd::SplitMemoryBlocks(dataImage, maxSize);
}

// The conversion must happen only once: where it halves addresses, 0x400E becomes 0x2007, and a
// second pass would make that 0x1003. Data memory addresses are left as they are.
void TFPIC::TranslateAddresses() {
  if (split) return;
  for (StoredMem& block : programImage) block.address = ToDeviceAddress(block.address);
  if (!configTranslated) configRecord.address = ToDeviceAddress(configRecord.address);
  split = configTranslated = true;
}

namespace {
// A payload of 0 means that the unit gave no usable size; the block is then 64 bytes, as it is
// when a formula leaves nothing.
size_t OrDefault(uint16_t payload, long size) { return payload == 0 || size <= 0 ? 64 : size_t(size); }
}  // namespace

// Takes 5 bytes off the packet and rounds down to a multiple of 6: a payload of 64 leaves 59,
// which gives blocks of 54 bytes.
size_t TFPIC::ProgramBlockSize(uint16_t p) { return OrDefault(p, long(p) - (long(p) - 5) % 6 - 5); }
// The same with 4 bytes taken off: a payload of 64 gives 60.
size_t TFPIC::ExecutiveBlockSize(uint16_t p) { return OrDefault(p, long(p) - (long(p) - 4) % 6 - 4); }
size_t TFPIC::PendingDataBlockSize(uint16_t p) { return OrDefault(p, long(p) - long(p) % 6 - 4); }
// Rounds the payload down to a multiple of 4 and then takes 4 off: 64 gives 60, and 63 gives 56.
size_t TFPIC::RamReadBlockSize(uint16_t p) { return OrDefault(p, long(p) - long(p) % 4 - 4); }

uint16_t UsablePayload() {
  // The older unit has no packets to ask.
  if (Link().icdType == kNoResponse) return 0;
  uint16_t payload = CmdGetMaxPacketSize();
  // Below 11 the formulas give blocks of no bytes: such a unit gets the
  // size of a unit that does not say.
  return payload < 11 ? 0 : payload;
}

void TFPIC::MergePendingData(size_t blockSize) {
  if (!DataSelected() || pendingData.data.empty()) return;
  size_t index = pendingData.address / blockSize, offset = pendingData.address % blockSize;
  if (index < dataImage.size()) {
    std::string& old = dataImage[index].data;
    std::string rebuilt = old.substr(0, std::min(offset, old.size())) + pendingData.data;
    if (offset + pendingData.data.size() < old.size()) rebuilt += old.substr(offset + pendingData.data.size());
    old = rebuilt;
  } else {
    dataImage.push_back(pendingData);
  }
  // AddPending appends to what is held, so the record is emptied once merged; otherwise the old
  // bytes would precede the next change.
  pendingData = {};
}

void TFPIC::MergePendingProgram(bool wordAddressed) {
  if (pendingProgram.data.empty()) return;
  bool merged = false;
  for (StoredMem& block : programImage) {
    // A word-addressed block of 64 bytes at 0x100 covers addresses 0x100 to 0x11F, and a change at
    // 0x104 starts at byte offset 8.
    uint32_t units = uint32_t(block.data.size()) / (wordAddressed ? 2 : 1);
    if (pendingProgram.address < block.address || pendingProgram.address >= block.address + units) continue;
    size_t offset = (pendingProgram.address - block.address) * (wordAddressed ? 2 : 1);
    std::string rebuilt = block.data.substr(0, offset) + pendingProgram.data;
    if (offset + pendingProgram.data.size() < block.data.size())
      rebuilt += block.data.substr(offset + pendingProgram.data.size());
    block.data = rebuilt;
    merged = true;
  }
  // A change that starts inside none of the blocks becomes a block of its own at the end of the
  // image, so the list need not be in address order afterwards.
  if (!merged) programImage.push_back(pendingProgram);
  pendingProgram = {};
}

// Joins the configuration blocks into one record that starts at the address of the first. A block
// below that address cannot be placed in the record and is refused. Without any block the data is
// empty, and the configuration steps then have nothing to write or compare.
void TFPIC::BuildConfigRecord() {
  configRecord.data.clear();
  // Every image byte takes one file address, or three take four.
  auto fileUnits = [&](size_t bytes) { return uint32_t(mode24 ? bytes / 3 * 4 : bytes); };
  for (size_t i = 0; i < configBlocks.size(); ++i) {
    const StoredMem& block = configBlocks[i];
    if (i == 0) configRecord.address = block.address;
    else if (block.address < configRecord.address) Raise<EICDVixInvalidCheckSum>("Bad HEX file config bits");
    // Words the file leaves out between two blocks stay erased, so that
    // each block keeps its own address.
    const uint32_t end = configRecord.address + fileUnits(configRecord.data.size());
    if (block.address > end) {
      const uint32_t gap = block.address - end;
      // In the 24-bit form four missing file addresses become three erased bytes; otherwise each
      // missing address becomes one byte.
      configRecord.data.append(mode24 ? gap / 4 * 3 : gap, char(0xFF));
    }
    configRecord.data += block.data;
  }
}

std::string DropEveryFourth(const std::string& data) {
  std::string out;
  for (size_t i = 0; i < data.size(); ++i)
    if (i % 4 != 3) out += data[i];
  return out;
}

// Adds up little-endian 16-bit words and keeps the low 16 bits of the sum: the bytes 0x34 0x12
// count as 0x1234. A single byte left at the end of a block is not counted.
uint16_t TFPIC::WordChecksum() const {
  uint32_t sum = 0;
  // The 24-bit core counts its 3-byte image (the file form's zero bytes
  // left out) and only program memory, not what an upload reads beyond it.
  auto add = [&](const std::string& data) {
    const std::string image = mode24 ? DropEveryFourth(data) : data;
    for (size_t i = 0; i + 1 < image.size(); i += 2) sum += uint8_t(image[i]) + 256u * uint8_t(image[i + 1]);
  };
  // Other cores get the largest 32-bit value, so that their blocks are in practice not cut.
  const uint32_t end = mode24 ? UploadProgramBytes() : std::numeric_limits<uint32_t>::max();
  for (const StoredMem& block : programImage)
    if (block.address < end) add(block.data.substr(0, end - block.address));
  // Parts that keep their configuration words at the end of program memory
  // read them with it: each word counts once.
  const uint32_t config = ToByteAddress(configRecord.address);
  // Two configuration bytes at 0x7FFE lie inside a 64-byte block at 0x7FC0, which ends at 0x8000,
  // so they are not added again. The record must lie in one block completely to count as read.
  const bool read = std::any_of(programImage.begin(), programImage.end(), [&](const StoredMem& block) {
    return config >= block.address && config + configRecord.data.size() <= block.address + block.data.size();
  });
  if (!read) add(configRecord.data);
  return uint16_t(sum);
}

// False means that the host wants to stop and is allowed to; a refusal with canCancel false is
// ignored, and without a callback the work goes on.
bool TFPIC::Report(TProgressCallback progress, int percent, bool canCancel, const std::string& caption) {
  if (!progress) return true;
  uint8_t text[256];
  WriteText(text, 255, caption);
  return progress(percent, canCancel, text) || !canCancel;
}

int ScaledPercent(int start, int end, uint64_t done, uint64_t total) {
  if (total == 0) return start;
  // Rounds to the nearest percent: 1 of 4 in the range 50 to 100 gives 50 + 12.5, which becomes
  // 63. The product is formed in double, so large byte counts cannot overflow it.
  return start + int(std::lround(double(done) * (end - start) / double(total)));
}

void TFPIC::ResetIntoDebug() { CmdResetIntoDebugger(haltPeripherals, externalOscillator); }

// ---- the program and verify sequences ----

void TFPIC::ProgramChip(TProgressCallback progress, bool canCancel, bool verifyCanCancel, bool eraseFlag) {
  Program(progress, canCancel, verifyCanCancel, 0, 100, 0, 100, eraseFlag);
}

namespace {

// One erase command in the program-memory bytes the unit writes in the same
// time: an erase takes 10 ms, and in a millisecond a 12-bit part takes one
// byte (a word in 2 ms), a 14-bit part a row of 8 words (16 bytes), a PIC18
// a row of 32 bytes and a 24-bit part a row of 32 instructions (96 bytes).
uint64_t EraseWeight(uint8_t family) {
  switch (family) {
    case kx::kFamily12Bit: return 10;
    case kx::kFamilyPic18: return 320;
    case kx::kFamilyPic24: return 960;
    default: return 160;
  }
}

// The program sequence's percent over the unit's work: the bytes written
// and the erase commands sent, each erase weighing its EraseWeight and
// counted as it is sent. The percent never goes back, also when the image
// grows as it is split and merged.
class TWriteWork {
 public:
  TWriteWork(int start, int end, uint64_t eraseWeight, uint64_t bytes)
      : start_(start), end_(end), eraseWeight_(eraseWeight), bytes_(bytes), percent_(start) {}
  void SetBytes(uint64_t bytes) { bytes_ = bytes; }
  void Erased() { erased_ += eraseWeight_; }
  void Written(uint64_t bytes) { written_ += bytes; }
  uint64_t Bytes() const { return bytes_; }
  uint64_t WrittenBytes() const { return written_; }
  int Percent() {
    // Erases count in both the work done and the total, since their number is not known
    // beforehand. With 1600 bytes and a weight of 160, the first erase gives 160/1760, or 9
    // percent, and the second 320/1920, or 17 percent. A larger total would lower the ratio, which
    // max hides.
    percent_ = std::max(percent_, ScaledPercent(start_, end_, erased_ + written_, erased_ + bytes_));
    return percent_;
  }

 private:
  int start_, end_;
  uint64_t eraseWeight_, bytes_, erased_ = 0, written_ = 0;
  int percent_;
};

}  // namespace

// The callback is set only while Program runs. It can raise when the host cancels, so this call
// may throw although the erase command has already gone out.
void TFPIC::EraseTarget(uint8_t kind) {
  CmdEraseTarget(kind);
  if (erased_) erased_();
}

// Erases, splits, translates, merges and writes, in that order, then verifies if the family asks
// for it. The configuration record gets its address converted here but is written by
// WriteConfiguration.
void TFPIC::Program(TProgressCallback progress, bool canCancel, bool verifyCanCancel, int programStart,
                    int programEnd, int verifyStart, int verifyEnd, bool eraseFlag) {
  BeforeProgram();
  auto selectedBytes = [&] { return (ProgramSelected() ? ProgramBytes() : 0) + (DataSelected() ? DataBytes() : 0); };
  TWriteWork work(programStart, programEnd, EraseWeight(Family()), selectedBytes());
  const std::string caption = "Write Data: " + imageName;
  // Only asks the host and returns its answer; report below turns a refusal into an exception,
  // after leaving program mode.
  auto wanted = [&] { return Report(progress, work.Percent(), canCancel, caption); };
  auto report = [&] {
    if (wanted()) return;
    ExitProgramMode();
    RaiseF<EICDMemoryWriteFailed>(
        "Canceled by the user: %llu of %llu bytes were written; the target does not hold the file",
        static_cast<unsigned long long>(work.WrittenBytes()), static_cast<unsigned long long>(work.Bytes()));
  };
  // The erases take their share of the progress as the unit does them,
  // until the sequence ends, also by an exception.
  struct ErasesReported {
    std::function<void()>& erased;
    // The callback refers to local variables of this call, so it must not outlive it.
    ~ErasesReported() { erased = nullptr; }
  } erases{erased_};
  erased_ = [&] {
    work.Erased();
    report();
  };
  if (ChipName() != "MCP250XX") EraseChip(eraseFlag);
  uint16_t payload = UsablePayload();
  // Splitting comes first because translating marks the image as split and changes the addresses
  // that splitting relies on.
  SplitMemoryBlocks(ProgramBlockSize(payload));
  TranslateAddresses();
  BeforeProgramWrite();
  MergePendingData(PendingDataBlockSize(payload));
  // Splitting and merging can change the number of bytes, so the total is taken again before the
  // first write.
  work.SetBytes(selectedBytes());
  if (ProgramSelected() && !programImage.empty()) {
    // Gives the host a chance to cancel before program memory is erased.
    report();
    EraseProgramMemory(programImage.front().address, eraseFlag);
    std::vector<memdata> records;
    for (const StoredMem& block : programImage) {
      records.push_back(ToBlock(block));
      // Fills up a last half word with an erased byte. Only the record sent is padded; the image
      // and the byte counts stay as they were.
      if (Family() == kx::kFamilyPic18 && records.back().data.size() % 2) records.back().data += char(0xFF);
    }
    // The callback returns the host's wish instead of raising, so that a batch write can end
    // through its own return path. Index i is valid for both lists, since records holds one entry
    // for each image block in the same order.
    const bool whole = WriteProgramRecords(records, [&](size_t i) {
      work.Written(programImage[i].data.size());
      return wanted();
    });
    if (!whole) report();
  }
  if (DataSelected() && !dataImage.empty()) {
    EraseDataMemory(dataImage.front().address, eraseFlag);
    EnterProgramMode();
    for (const StoredMem& block : dataImage) {
      WriteDataRecord(ToBlock(block));
      work.Written(block.data.size());
      report();
    }
    EndDataWrite();
  }
  // Leaves the configuration out of the comparison, because this sequence has not written it.
  if (VerifyAfterProgram()) Verify(progress, verifyCanCancel, verifyStart, verifyEnd, false, false);
}

void TFPIC::VerifyChip(TProgressCallback progress, bool canCancel, bool verifyConfig, bool readFirst) {
  Verify(progress, canCancel, 0, 100, verifyConfig, readFirst);
}

// Compares the lengths first, so that ReportMismatch gets two blocks of equal size. The callers
// here pass kind 0 for data memory, 1 for program memory and 2 for the configuration.
void TFPIC::CheckVerifyRead(const memdata& block, const memdata& read, uint8_t kind) {
  if (read.data.size() != block.data.size())
    Raise<EICDMemoryVerifyFailed>("The ICD did not return the request amount of data");
  ReportMismatch(block, read, kind);
}

void TFPIC::RaiseOutsideMemories(uint32_t address) const {
  // Writing it would reach no memory of the part, or the wrong one.
  Raise<EBadHexFile>("The file holds data at " + Format("%.6X", unsigned(address)) + ", outside the memories of " +
                     ChipName());
}

void TFPIC::Verify(TProgressCallback progress, bool canCancel, int start, int end, bool verifyConfig,
                   bool readFirst) {
  // A loaded file is compared in blocks as large as the unit's packets
  // carry, not record by record (a written image is split already).
  if (const uint16_t payload = UsablePayload()) SplitMemoryBlocks(ProgramBlockSize(payload));
  // Does nothing for an image that Program or a direct write has already prepared, so a verify can
  // follow either without shifting addresses.
  TranslateAddresses();
  MaskConfigBits();
  SaveCalibration();
  if (readFirst && !programImage.empty()) BeforeRead(programImage.front().address);
  // Counts only the selected memories, since only their blocks add to done; otherwise the percent
  // would not reach the end.
  uint64_t total = (DataSelected() ? DataBytes() : 0) + (ProgramSelected() ? ProgramBytes() : 0), done = 0;
  const std::string caption = "Verify Data: " + imageName;
  // A verify the host cancels did not show that the target holds the image.
  auto cancel = [&] {
    ExitProgramMode();
    RaiseVerifyCanceled(done, total);
  };
  // Asks once before the first read, so a cancel at this point costs no access to the program
  // memory blocks.
  if (!Report(progress, start, canCancel, caption)) cancel();
  // One compared block: a difference is listed, the progress shown; false
  // when the host cancels.
  auto compared = [&](const memdata& expected, const memdata& read, bool same, uint8_t kind) {
    if (!same) CheckVerifyRead(expected, read, kind);
    done += expected.data.size();
    return Report(progress, ScaledPercent(start, end, done, total), canCancel, caption);
  };
  if (ProgramSelected() &&
      !VerifyProgramRecords(programImage, [&](const memdata& expected, const memdata& read, bool same) {
        return compared(expected, read, same, 1);
      }))
    cancel();
  if (readFirst && !dataImage.empty()) BeforeDataRead(dataImage.front().address);
  if (DataSelected()) {
    for (const StoredMem& block : dataImage) {
      memdata expected = ToBlock(block), read;
      // Both read and the result come from VerifyDataRecord. This works in any order of argument
      // evaluation, because compared takes read by reference and looks at it only after the call
      // has filled it.
      if (!compared(expected, read, VerifyDataRecord(expected, read), 0)) cancel();
    }
  }
  if (ConfigSelected() && verifyConfig) VerifyConfiguration();
}

// True unless the current loader handles slots and has one other than the default selected.
bool TFPIC::SlotDeviceAllows() {
  auto* slot = dynamic_cast<TSlotCommands*>(GetSlotLoader());
  return !slot || slot->IsDefaultSlot();
}

bool TFPIC::VerifyProgramRecord(const memdata& block, memdata& read) {
  // A gang's slaves compare what they hold; the master reads nothing back.
  TSlotLoader* loader = GetSlotLoader();
  if (loader && loader->VerifiesTargets()) return loader->VerifyTargetRecord(block, read, *this);
  ReadProgramBlock(block.address, uint32_t(block.data.size()), read);
  return read.data == block.data;
}

bool TFPIC::VerifyProgramRecords(const MemoryList& image, const VerifyTaker& each) {
  // A gang's slaves compare what they hold; the master reads nothing back.
  TSlotLoader* loader = GetSlotLoader();
  if (loader && loader->VerifiesTargets()) return VerifyProgramRecordsOneByOne(image, each);
  std::vector<ReadRange> ranges;
  for (const StoredMem& block : image) ranges.push_back({block.address, uint32_t(block.data.size())});
  // Pairs each answer with its image block by position alone, so ReadProgramBlocks has to deliver
  // one block per range, in the order asked.
  size_t next = 0;
  return ReadProgramBlocks(ranges, [&](const memdata& read) {
    const memdata expected = ToBlock(image[next++]);
    return each(expected, read, read.data == expected.data);
  });
}

// The path for loaders that compare on the targets: each block goes through VerifyProgramRecord,
// which hands it to the loader.
bool TFPIC::VerifyProgramRecordsOneByOne(const MemoryList& image, const VerifyTaker& each) {
  for (const StoredMem& block : image) {
    memdata expected = ToBlock(block), read;
    const bool same = VerifyProgramRecord(expected, read);
    if (!each(expected, read, same)) return false;
  }
  return true;
}

bool TFPIC::VerifyDataRecord(const memdata& block, memdata& read) {
  ReadDataBlock(block.address, uint32_t(block.data.size()), read);
  return read.data == block.data;
}

// Compares only the mask's bits of the first little-endian word: with mask 7, 0x3FFF and 0x0007
// are equal. Both blocks must have the same length, but bytes after the first word are not looked
// at.
bool TFPIC::VerifyMaskedWord(const memdata& block, memdata& read, uint16_t mask) {
  ReadProgramBlock(block.address, uint32_t(block.data.size()), read);
  auto word = [](const std::string& d) { return d.size() >= 2 ? uint8_t(d[0]) | uint8_t(d[1]) << 8 : -1; };
  return read.data.size() == block.data.size() && (word(read.data) & mask) == (word(block.data) & mask);
}

bool TFPIC::VerifyConfigRecord(const memdata& block, memdata& read) { return VerifyProgramRecord(block, read); }

// Writes the configuration record and compares it between the family's hooks. With nothing to
// write, AfterConfigWrite still runs, so a family can rely on it as the closing step whenever the
// configuration is selected.
void TFPIC::WriteConfiguration() {
  if (!ConfigSelected()) return;
  if (!configRecord.data.empty()) {
    BeforeConfigWrite();
    WriteProgramRecord(configRecord);
    RestoreConfig();
    uint8_t algorithm = chipRecord.U8(kx::chip::kProgramming);
    // Despite its name, verifyConfigTwice causes a second write, not a second comparison;
    // programming algorithms 14 and 15 get that write in any case.
    if (algorithm == 14 || algorithm == 15 || verifyConfigTwice) WriteProgramRecord(configRecord);
    BeforeConfigVerify();
    VerifyConfiguration();
  }
  AfterConfigWrite();
}

// Chooses the comparison by part: three low bits for MCP250XX, the overridable VerifyConfigRecord
// for the 24-bit family and the normal program compare for the others. An empty record counts as
// nothing to check.
void TFPIC::VerifyConfiguration() {
  if (!ConfigSelected() || configRecord.data.empty()) return;
  memdata read;
  bool same;
  if (ChipName() == "MCP250XX") same = VerifyMaskedWord(configRecord, read, 7);
  else if (Family() == kx::kFamilyPic24) same = VerifyConfigRecord(configRecord, read);
  else same = VerifyProgramRecord(configRecord, read);
  if (!same) CheckVerifyRead(configRecord, read, 2);
}

// ---- direct reads and writes ----

namespace {
constexpr uint32_t kDirectPiece = 16;
}  // namespace

// Asks for at most 16 bytes at a time, so 40 bytes take requests of 16, 16 and 8. A short answer
// moves the loop on by what arrived, and surplus bytes are cut off so that buffer is never
// overrun.
void TFPIC::ReadInPieces(uint32_t address, uint32_t count, uint8_t* buffer, bool program) {
  for (uint32_t done = 0; done < count;) {
    memdata block;
    uint32_t piece = std::min(kDirectPiece, count - done);
    if (program) ReadProgramBlock(address + done, piece, block);
    else ReadDataBlock(address + done, piece, block);
    // A unit that returns nothing would keep this loop asking for ever.
    if (block.data.empty()) Raise<EICDMemoryReadFailed>("The ICD did not return the request amount of data");
    size_t n = std::min<size_t>(block.data.size(), count - done);
    std::copy_n(block.data.begin(), n, buffer + done);
    done += uint32_t(n);
  }
}

// Returns 0 without touching the unit or the buffer when nothing is asked for or program memory is
// not selected; a failed read raises instead of giving a smaller count.
uint32_t TFPIC::ReadRom(uint32_t address, uint32_t count, uint8_t* buffer) {
  if (count == 0 || !ProgramSelected()) return 0;
  BeforeRead(address);
  ReadInPieces(address, count, buffer, true);
  EndRead();
  return count;
}

// Has no result to tell that data memory is not selected; the buffer then keeps its old content.
void TFPIC::ReadEeprom(uint32_t address, uint32_t count, uint8_t* buffer) {
  if (count == 0 || !DataSelected()) return;
  BeforeRead(address);
  ReadInPieces(address, count, buffer, false);
  EndRead();
  ExitProgramMode();
}

// Always lets the host cancel, whatever the sequence around it allows. The direct writes call it
// just before their record goes out.
void TFPIC::CancelIfAsked(TProgressCallback progress, int percent, const std::string& caption) {
  if (!progress || Report(progress, percent, true, caption)) return;
  ExitProgramMode();
  Raise<EICDMemoryWriteFailed>("Canceled by the user");
}

// Replaces the program image with this one block and sends it as a single record, without
// splitting it.
uint32_t TFPIC::WriteRom(TProgressCallback progress, const std::string& caption, const uint8_t* buffer,
                         uint32_t count, uint32_t address) {
  if (!ProgramSelected()) return 0;
  programImage = {{address, std::string(reinterpret_cast<const char*>(buffer), count)}};
  // The address given is used as a device address, so the flags keep a later verify from splitting
  // the block or converting the address.
  split = configTranslated = true;
  BeforeWrite();
  PrepareWrite();
  BeforeRomWrite(address);
  CancelIfAsked(progress, 0, caption);
  WriteProgramRecord(ToBlock(programImage.front()));
  return count;
}

// The counterpart of WriteRom for data memory. The flags are shared by both images, so setting
// them here also marks the program image as prepared.
uint32_t TFPIC::WriteEeprom(TProgressCallback progress, const std::string& caption, const uint8_t* buffer,
                            uint32_t count, uint32_t address) {
  if (!DataSelected()) return 0;
  dataImage = {{address, std::string(reinterpret_cast<const char*>(buffer), count)}};
  split = configTranslated = true;
  BeforeWrite();
  PrepareWrite();
  CancelIfAsked(progress, 0, caption);
  WriteDataRecord(ToBlock(dataImage.front()));
  return count;
}

namespace {
uint32_t AddPending(StoredMem& pending, uint32_t address, uint32_t count, const uint8_t* data) {
  pending.address = address;
  pending.data.append(reinterpret_cast<const char*>(data), count);
  return uint32_t(pending.data.size());
}
}  // namespace

// Sends nothing to the unit: the bytes wait until MergePendingProgram puts them into the image.
// The result is the number of bytes now waiting, not the count of this call, and 0 when program
// memory is not selected.
uint32_t TFPIC::ModifyRom(uint32_t address, uint32_t count, const uint8_t* data) {
  return ProgramSelected() ? AddPending(pendingProgram, address, count, data) : 0;
}

// Waits in the same way for MergePendingData, which Program calls after splitting the image.
uint32_t TFPIC::ModifyEeprom(uint32_t address, uint32_t count, const uint8_t* data) {
  return DataSelected() ? AddPending(pendingData, address, count, data) : 0;
}

// Unlike the direct ROM and EEPROM writes, this asks neither for a selected memory nor for the
// host's consent.
uint32_t TFPIC::WriteStack(uint32_t address, uint32_t count, const uint8_t* data) {
  stackImage = {{address, std::string(reinterpret_cast<const char*>(data), count)}};
  WriteStackRecord(ToBlock(stackImage.front()));
  return count;
}

void TFPIC::ReadStack(uint32_t address, uint32_t count, uint8_t* buffer) {
  memdata block;
  ReadStackBlock(address, count, block);
  // A short answer is accepted here without an error, and the rest of the buffer keeps its
  // content.
  std::copy_n(block.data.begin(), std::min<size_t>(count, block.data.size()), buffer);
}

}  // namespace icd
