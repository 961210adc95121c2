/*
 * Carries a debugger unit's own firmware from a HEX file into the unit and checks it there.
 * LoadHexFile fills one block list, which the first ProgramChip call cuts and readdresses in
 * place; erasing, writing and verifying then walk that same list. The image kind has to be set
 * before loading, since both the address filter and the later conversion depend on it. The driver
 * state decides whether an erase or the reload commands accompany the writing. An unopenable or
 * empty file is reported as text, a failed write or verification by an exception.
 */
#include "fvixicd.h"

#include <cmath>

#include "hexfile.h"
#include "icd_errors.h"
#include "icd_frame.h"
#include "platform/paths.h"

namespace icd {

namespace {

constexpr size_t kChunk = 64;
constexpr size_t kMaxEraseCount = 255;

// Reports progress; false when the host asked to cancel and may.
bool Report(TProgressCallback progress, int percent, bool canCancel, const std::string& caption) {
  if (!progress) return true;
  uint8_t text[256];
  WriteText(text, 255, caption);
  // The callback is called even when canceling is not allowed; its answer is then ignored.
  return progress(percent, canCancel, text) || !canCancel;
}

// Working from the running total keeps rounding errors from adding up: three 64-byte chunks report
// 33, 67 and 100.
int Percent(int start, double step, size_t done) { return start + int(std::lround(step * double(done))); }

}  // namespace

std::string TFVixICD::LoadHexFile(const std::string& fileName) {
  THEXLoader loader;
  if (!loader.Open(fileName)) return "Could not open file: " + fileName;
  program_.clear();
  prepared_ = false;
  memdata block;
  while (loader.ReadRecord(false, block) && !block.data.empty()) AddMemoryRecord(block);
  imageName_ = plat::NameOf(fileName);
  // A file without a byte of firmware would "update" nothing.
  if (program_.empty()) return "The file holds no firmware: " + fileName;
  return std::string();
}

void TFVixICD::AddMemoryRecord(const memdata& block) {
  if (block.flag != 0) return;
  uint32_t configAddress = pic18_ ? 0x300000 : 0x400E;
  uint32_t limit = pic18_ ? 0xF00000 : 0x4200;
  // Both limits are file byte addresses, compared with the block's start. For an image that is not
  // PIC18, a block at 0x41F0 is kept and one at 0x4200 dropped.
  if (block.address == configAddress || block.address >= limit) return;
  program_.push_back({block.address, block.data});
}

void TFVixICD::PrepareChunks() {
  // Without this guard a second ProgramChip on the same image would halve the addresses again,
  // 0x1000 to 0x800 and then 0x400.
  if (prepared_) return;
  program_ = SplitMemoryBlocks(program_, kChunk);
  for (StoredMem& chunk : program_) chunk.address = ToDeviceAddress(chunk.address);
  prepared_ = true;
}

void TFVixICD::EraseUnitRom() {
  // One count byte per command: as many commands as the chunks need, each
  // starting where the one before ended.
  uint32_t address = program_.front().address;
  for (size_t left = program_.size(); left > 0;) {
    size_t count = std::min(left, kMaxEraseCount);
    CmdEraseIcdRom(address, uint8_t(count));
    address += ToDeviceAddress(uint32_t(count * kChunk));
    left -= count;
  }
}

void TFVixICD::WriteChunks(TProgressCallback progress, bool canCancel, int start, double step) {
  size_t done = 0;
  for (const StoredMem& chunk : program_) {
    memdata block;
    block.address = chunk.address;
    block.data = chunk.data;
    CmdWriteIcdRom(block);
    done += chunk.data.size();
    if (!Report(progress, Percent(start, step, done), canCancel, "Update Firmware"))
      Raise<EICDMemoryWriteFailed>("Canceled by the user");
  }
}

void TFVixICD::VerifyChunks(TProgressCallback progress, bool canCancel, int start, double step) {
  size_t done = 0, differing = 0;
  uint32_t firstDifference = 0;
  for (const StoredMem& chunk : program_) {
    // The length fits the command's single byte because PrepareChunks has cut the blocks to 64
    // bytes.
    std::string read = CmdReadIcdRom(chunk.address, uint8_t(chunk.data.size())).data;
    if (read.size() != chunk.data.size())
      Raise<EICDMemoryVerifyFailed>("The ICD did not return the request amount of data");
    // The counter moves only on a mismatch, so the address is recorded for the first one alone.
    if (read != chunk.data && differing++ == 0) firstDifference = chunk.address;
    done += chunk.data.size();
    if (!Report(progress, Percent(start, step, done), canCancel, "Verify Firmware: " + imageName_)) return;
  }
  // A firmware that did not land as written must not pass as updated.
  if (differing)
    RaiseF<EICDMemoryVerifyFailed>("The firmware did not verify: %d blocks differ, the first at %.4X", int(differing),
                                   unsigned(firstDifference));
}

void TFVixICD::ProgramChip(TProgressCallback progress, bool canCancel, bool verifyCanCancel) {
  PrepareChunks();
  // An empty image must stop here: the step below divides by the total size, and EraseUnitRom
  // reads the first chunk.
  if (program_.empty()) return;
  size_t total = 0;
  for (const StoredMem& chunk : program_) total += chunk.data.size();
  const double step = 100.0 / double(total);
  if (!Report(progress, 0, canCancel, "Update Firmware")) Raise<EICDMemoryWriteFailed>("Canceled by the user");
  DriverState& d = Driver();
  bool bootloader = d.icdBootloaderFlag || d.programmerBootloaderFlag;
  uint8_t type = d.icdType;
  bool slotOrReload = type == kFirmwareMustReload || type == kBootloaderRunning || type == kSlotProgrammer ||
                      type == kGangProgrammer;
  // Slot and gang programmers and units already waiting for a reload get no start command, yet
  // they still receive the finish command below unless a bootloader flag is set.
  if (!bootloader && !slotOrReload) CmdStartFirmwareReload(1000);
  if (bootloader) EraseUnitRom();
  WriteChunks(progress, canCancel, 0, step);
  // Both ways in are read back before the unit is told the reload is done.
  VerifyChunks(progress, verifyCanCancel, 0, step);
  if (!bootloader && type != kBootloaderRunning) CmdFinishFirmwareReload();
}

}  // namespace icd
