/*
 * Writes a firmware image into the unit in 64-byte chunks and reads it back. AddMemoryRecord
 * collects the blocks, then Program splits and translates them, erases or starts a reload as the
 * unit's state requires, writes, verifies and finishes. A cancel while writing raises at once; one
 * while verifying ends the comparison and is reported together with the differences found so far.
 */
#include "fvixicd.h"

#include <cmath>

#include "icd_errors.h"
#include "icd_frame.h"

namespace icd {

namespace {

constexpr size_t kChunk = 64;
constexpr size_t kMaxEraseCount = 255;

int Percent(int start, double step, size_t done) { return start + int(std::lround(step * double(done))); }

}  // namespace

bool TFVixICD::AddMemoryRecord(const memdata& block) {
  if (block.flag != 0) return true;
  uint32_t configAddress = pic18_ ? 0x300000 : 0x400E;
  uint32_t limit = pic18_ ? 0xF00000 : 0x4200;
  // Dropped blocks also return true, so they don't count as load errors. Only the start address is
  // tested: a block that begins below the limit is kept whole.
  if (block.address == configAddress || block.address >= limit) return true;
  programImage.push_back({block.address, block.data});
  return true;
}

void TFVixICD::EraseUnitRom() {
  // One count byte per command: as many commands as the chunks need, each
  // starting where the one before ended.
  uint32_t address = programImage.front().address;
  // 600 chunks give three commands, for 255, 255 and 90 chunks.
  for (size_t left = programImage.size(); left > 0;) {
    size_t count = std::min(left, kMaxEraseCount);
    CmdEraseIcdRom(address, uint8_t(count));
    // Program has already translated the image addresses, so the byte step is converted too.
    address += ToDeviceAddress(uint32_t(count * kChunk));
    left -= count;
  }
}

void TFVixICD::WriteChunks(TProgressCallback progress, bool canCancel, int start, double step) {
  size_t done = 0;
  for (const StoredMem& chunk : programImage) {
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
  for (const StoredMem& chunk : programImage) {
    std::string read = CmdReadIcdRom(chunk.address, uint8_t(chunk.data.size())).data;
    if (read.size() != chunk.data.size())
      Raise<EICDMemoryVerifyFailed>("The ICD did not return the request amount of data");
    // The counter rises only for a differing chunk, and the address is kept only for the first.
    if (read != chunk.data && differing++ == 0) firstDifference = chunk.address;
    done += chunk.data.size();
    if (!Report(progress, Percent(start, step, done), canCancel, "Verify Firmware: " + imageName)) break;
  }
  // A firmware that did not land as written must not pass as updated,
  // nor one whose verify was canceled.
  const bool canceled = done < ProgramBytes();
  if (differing == 0 && canceled) RaiseVerifyCanceled(done, ProgramBytes());
  if (differing == 0) return;
  const std::string differ = (differing == 1 ? std::string("1 block differs") : Format("%d blocks differ", int(differing))) +
                             Format(", the first at %.4X", unsigned(firstDifference));
  if (canceled)
    RaiseF<EICDVerifyCanceled>("Canceled by the user during the verify: %llu of %llu bytes were compared, %s",
                               (unsigned long long)done, (unsigned long long)ProgramBytes(), differ.c_str());
  Raise<EICDMemoryVerifyFailed>("The firmware did not verify: " + differ);
}

void TFVixICD::Program(TProgressCallback progress, bool canCancel, bool verifyCanCancel, int programStart,
                       int programEnd, int, int, bool) {
  // The split comes first because the erase counts image entries as 64-byte chunks and the
  // read-back passes each length in one byte.
  SplitMemoryBlocks(kChunk);
  TranslateAddresses();
  if (programImage.empty()) return;
  // Percent per byte: 0 to 100 over 12800 bytes is 0.0078125, so 6400 bytes show 50. The verify
  // runs through the same range again.
  const double step = double(programEnd - programStart) / double(ProgramBytes() + DataBytes());
  if (!Report(progress, programStart, canCancel, "Update Firmware"))
    Raise<EICDMemoryWriteFailed>("Canceled by the user");
  bool bootloader = Link().icdBootloaderFlag || Link().programmerBootloaderFlag;
  uint8_t type = Link().icdType;
  bool slotOrReload = type == kFirmwareMustReload || type == kBootloaderRunning || type == kSlotProgrammer ||
                      type == kGangProgrammer;
  if (!bootloader && !slotOrReload) CmdStartFirmwareReload(1000);
  if (bootloader) EraseUnitRom();
  WriteChunks(progress, canCancel, programStart, step);
  // Both ways in are read back before the unit is told the reload is done.
  VerifyChunks(progress, verifyCanCancel, programStart, step);
  // The finish isn't the mirror of the start: slot, gang and kFirmwareMustReload units get no
  // start command above but do get this one.
  if (!bootloader && type != kBootloaderRunning) CmdFinishFirmwareReload();
}

}  // namespace icd
